#include "platform/forms/Form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <exception>
#include <utility>

#include "platform/Error.h"
#include "platform/forms/Accessibility.h"
#include "platform/forms/CaptionFit.h"
#include "platform/forms/Colours.h"
#include "platform/forms/Dispatcher.h"
#include "platform/forms/FormRegistry.h"
#include "platform/forms/Geometry.h"
#include "platform/forms/HandlerScope.h"
#include "platform/system/System.h"

namespace platform::forms {

Form::Form(FormRegistry& registry, const QString& name, platform::System& system)
    : m_registry(registry), m_system(system) {
    setObjectName(name);
    setAttribute(Qt::WA_QuitOnClose, false);
    announceWindowsAsFrames();
}

void Form::setUpWindow(const QString& caption, int widthTwips, int heightTwips, const QIcon& icon,
                       Background background) {
    setWindowTitle(caption);
    setWindowIcon(icon);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(twipsSize(widthTwips, heightTwips));
    if (background == Background::LightGrey) {
        fixBackground(*this, QPalette::Window, QColor(192, 192, 192));
    }
}

void Form::setDefaultButton(QPushButton* button) {
    if (m_defaultButton != nullptr) {
        m_defaultButton->setDefault(false);
    }
    m_defaultButton = button;
    if (button != nullptr) {
        button->setDefault(true);
    }
}

void Form::addRecordsetHook(RecordsetHook hook) {
    m_recordsets << std::move(hook);
}

Timer& Form::addTimer(const QString& name) {
    auto* timer = new Timer(this);
    timer->setObjectName(name);
    m_timers << timer;
    return *timer;
}

void Form::onClick(QPushButton* button, std::function<void()> steps) {
    connect(button, &QPushButton::clicked, this, [this, button, steps = std::move(steps)] {
        const QString caption = button->text().isEmpty() ? button->objectName() : button->text();
        runHandler(QStringLiteral("\"%1\"").arg(caption), steps);
    });
}

void Form::onTick(Timer& timer, std::function<void()> steps) {
    connect(&timer, &Timer::tick, this, [this, &timer, steps = std::move(steps)] {
        runHandler(timer.objectName(), steps, &timer);
    });
}

void Form::runHandler(const QString& what, const std::function<void()>& steps,
                      const Timer* ticking) {
    // While a handler's box is open the window's other controls take no action, also when
    // pressed by a screen reader, which the box's modality does not hold back; a press that is
    // no input event, as through the accessibility bus, waits for a long handler as held input
    // does.
    dispatch(Entry::Press, this,
             [this, what, steps, ticking] { runHandlerNow(what, steps, ticking); });
}

void Form::runHandlerNow(const QString& what, const std::function<void()>& steps,
                         const Timer* ticking) {
    {
        const HandlerScope handler;
        try {
            steps();
        } catch (const platform::Error& error) {
            m_system.messageBox(QStringLiteral("%1 failed.\n\n%2").arg(what, error.message()),
                                msgbox::kExclamationOk, windowTitle());
        } catch (const std::exception& error) {
            m_system.messageBox(
                QStringLiteral("%1 failed.\n\n%2").arg(what, QString::fromLocal8Bit(error.what())),
                msgbox::kExclamationOk, windowTitle());
        }
    }
    // A handler may have changed what the window's quickest timers look at.
    for (Timer* timer : std::as_const(m_timers)) {
        if (timer != ticking) {
            timer->rearm();
        }
    }
}

void Form::trapped(const std::function<void()>& steps, const std::function<void()>& trap) {
    try {
        steps();
    } catch (const platform::Error&) {
        trap();
    }
}

void Form::ignoringErrors(std::initializer_list<std::function<void()>> steps) {
    for (const std::function<void()>& step : steps) {
        try {
            step();
        } catch (const platform::Error&) {
            // This step is skipped; the next one runs.
        }
    }
}

void Form::setWindowStateNormal() {
    const Qt::WindowStates state = windowState() & ~Qt::WindowMinimized;
    if (isVisible() && isMinimized()) {
        setWindowState(state | Qt::WindowActive);
        showNormal();
        raise();
        activateWindow();
    } else {
        setWindowState(state);
    }
}

void Form::setWindowStateMinimised() {
    // Wayland has no minimised start: the compositor's first word on the window (which Qt
    // reads as a normal state) comes first, then it is asked to minimise the window.
    if (!isVisible() && QGuiApplication::platformName() == QLatin1String("wayland")) {
        m_minimiseOnceShown = true;
    }
    setWindowState(windowState() | Qt::WindowMinimized);
}

bool Form::isWindowMinimised() const {
    return (windowState() & Qt::WindowMinimized) != 0;
}

void Form::centreOnScreen() {
    platform::forms::centreOnScreen(*this);
    m_centredOuterSize = frameGeometry().size();
    m_centrePending = true;
}

void Form::setVisible(bool visible) {
    QWidget::setVisible(visible);
    if (visible) {
        fitCaptionsOnce();
    }
}

void Form::fitCaptionsOnce() {
    // Qt gives up the minimised state of a window it moves or resizes, so a window shown
    // minimised takes its size and place once it is restored.
    if (m_captionsFitted || isWindowMinimised()) {
        return;
    }
    m_captionsFitted = true;
    const QSize made = size();
    fitFontToCaptions(*this);
    // A window that had to grow for its captions stands in the middle again.
    if (size() != made && m_centredOuterSize.isValid()) {
        centreOnScreen();
    }
}

void Form::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    centreAgainIfFramed();
}

void Form::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    centreAgainIfFramed();
}

void Form::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isVisible() && !isWindowMinimised()) {
        if (std::exchange(m_minimiseOnceShown, false)) {
            QTimer::singleShot(0, this, [this] { setWindowStateMinimised(); });
            return;
        }
        fitCaptionsOnce();
        centreAgainIfFramed();
    }
}

void Form::centreAgainIfFramed() {
    // A window manager frames the window only once it is mapped, which changes its outer size
    // after the load centred it; the first such change puts it in the middle again (for a
    // window shown minimised, once it is restored).
    if (m_centrePending && isVisible() && !isWindowMinimised() &&
        frameGeometry().size() != m_centredOuterSize) {
        m_centrePending = false;
        platform::forms::centreOnScreen(*this);
    }
}

void Form::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // As in a dialog: the button with the focus, or else the default button.
            auto* focused = qobject_cast<QPushButton*>(focusWidget());
            QPushButton* pressed = focused != nullptr ? focused : m_defaultButton;
            if (pressed != nullptr && pressed->isEnabled() && pressed->isVisible()) {
                pressed->click();
            }
            event->accept();
            return;
        }
        case Qt::Key_Escape:
            // What the close box does, by the same road.
            close();
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void Form::closeEvent(QCloseEvent* event) {
    // The close box unloads the window; the registry decides when the program ends.
    event->ignore();
    m_registry.unload(this);
}

void Form::runLoad() {
    // Every control has been made by now, in whatever order the window built them.
    orderTabsByPlace(*this);
    Form_Load();
    openRecordsets();
}

void Form::openRecordsets() {
    QStringList failures;
    for (const RecordsetHook& records : std::as_const(m_recordsets)) {
        try {
            records.open();
        } catch (const platform::Error& error) {
            failures << error.message();
        }
    }
    if (!failures.isEmpty()) {
        m_system.messageBox(QStringLiteral("The store could not be read, so this window cannot "
                                           "show or change it.\n\n%1")
                                .arg(failures.join(u'\n')),
                            msgbox::kExclamationOk, windowTitle());
    }
}

void Form::runUnload() {
    m_unloading = true;
    runHandler(QStringLiteral("Closing the window"), [this] { Form_Unload(); });
    for (Timer* timer : std::as_const(m_timers)) {
        timer->stop();
    }
    for (const RecordsetHook& records : std::as_const(m_recordsets)) {
        records.close();
    }
    hide();
}

}  // namespace platform::forms
