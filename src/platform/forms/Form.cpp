#include "platform/forms/Form.h"

#include <QCloseEvent>

#include "platform/forms/FormRegistry.h"
#include "platform/forms/Geometry.h"

namespace platform::forms {

Form::Form(FormRegistry& registry, const QString& name) : m_registry(registry) {
    setObjectName(name);
    setAttribute(Qt::WA_QuitOnClose, false);
}

Timer& Form::addTimer(const QString& name) {
    auto* timer = new Timer(this);
    timer->setObjectName(name);
    m_timers << timer;
    return *timer;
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

void Form::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    centreAgainIfFramed();
}

void Form::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    centreAgainIfFramed();
}

void Form::centreAgainIfFramed() {
    // A window manager frames the window only once it is mapped, which changes its outer size
    // after the load centred it; the first such change puts it in the middle again.
    if (m_centrePending && isVisible() && frameGeometry().size() != m_centredOuterSize) {
        m_centrePending = false;
        platform::forms::centreOnScreen(*this);
    }
}

void Form::closeEvent(QCloseEvent* event) {
    // The close box unloads the window; the registry decides when the program ends.
    event->ignore();
    m_registry.unload(this);
}

void Form::runLoad() {
    Form_Load();
    openRecordsets();
}

void Form::runUnload() {
    m_unloading = true;
    Form_Unload();
    for (Timer* timer : std::as_const(m_timers)) {
        timer->stop();
    }
    closeRecordsets();
    hide();
}

}  // namespace platform::forms
