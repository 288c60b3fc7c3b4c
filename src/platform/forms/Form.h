#pragma once

#include <QList>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <utility>

#include "platform/forms/Timer.h"

class QIcon;
class QPushButton;

namespace platform {
class System;
}

namespace platform::forms {

class FormRegistry;

// A window that loads, shows, hides and unloads. Each load is a fresh object: the registry
// makes it, runs its load handler and opens its record sets; an unload runs the unload handler
// once, stops the timers, closes the record sets and lets the object go.
//
// Its handlers take one of three forms. Steps with a trap: trapped(steps, trap), where the
// trap runs on a failure. Steps without a trap, connected through on(): a failure that escapes
// gives one message box naming what failed, and the window stays usable. Steps whose failures
// are ignored one by one: ignoringErrors({...}).
class Form : public QWidget {
    Q_OBJECT
public:
    Form(FormRegistry& registry, const QString& name, platform::System& system);

    FormRegistry& registry() const { return m_registry; }
    platform::System& system() const { return m_system; }
    bool isUnloading() const { return m_unloading; }
    QPushButton* defaultButton() const { return m_defaultButton; }

    // Restores a minimised window; a hidden one stays hidden and comes back normal.
    void setWindowStateNormal();
    void setWindowStateMinimised();
    bool isWindowMinimised() const;

    // Runs steps as a handler without a trap of this window, as the dispatcher lets a Press run.
    // `what` names them for the operator when they fail.
    void runHandler(const QString& what, const std::function<void()>& steps,
                    const Timer* ticking = nullptr);
    // Connects a signal of one of the window's controls, also on a page of its own, to steps
    // without a trap.
    template <typename Sender, typename Signal>
    void on(Sender* sender, Signal signal, const QString& what, std::function<void()> steps) {
        connect(sender, signal, this,
                [this, what, steps = std::move(steps)] { runHandler(what, steps); });
    }
    // A button's click; the button's caption names it when it fails.
    void onClick(QPushButton* button, std::function<void()> steps);

    // Runs the steps; on a failure, the trap's steps instead of the rest.
    static void trapped(const std::function<void()>& steps, const std::function<void()>& trap);
    // Runs each step; one that fails is skipped and the next runs.
    static void ignoringErrors(std::initializer_list<std::function<void()>> steps);

protected:
    enum class Background { Standard, LightGrey };

    // The set-up every window shares: its caption, a client area of the given twips behind a
    // fixed single border with the close box only, its background and its icon.
    void setUpWindow(const QString& caption, int widthTwips, int heightTwips, const QIcon& icon,
                     Background background = Background::Standard);
    // The button that Enter presses unless another button has the focus.
    void setDefaultButton(QPushButton* button);
    // What opens after each load and closes at the unload, such as a record set: the toolkit
    // runs the two steps and knows nothing else of it.
    struct RecordsetHook {
        std::function<void()> open;
        std::function<void()> close;
    };
    void addRecordsetHook(RecordsetHook hook);
    // A record set that opens after each load, on its first record, and closes at the unload.
    template <typename Records>
    void addRecordset(Records& records) {
        addRecordsetHook({[&records] { records.open(); }, [&records] { records.close(); }});
    }
    // The same, opened its own way (off the GUI thread, say).
    template <typename Records>
    void addRecordset(Records& records, std::function<void()> open) {
        addRecordsetHook({std::move(open), [&records] { records.close(); }});
    }

    // Places the window in the middle of its screen by its outer size, and once more when a
    // frame first changes that size.
    void centreOnScreen();

    // A timer owned by this window, stopped when it unloads.
    Timer& addTimer(const QString& name);

    // A timer's tick.
    void onTick(Timer& timer, std::function<void()> steps);

    virtual void Form_Load() {}
    virtual void Form_Unload() {}

    // The first show fits the font to the captions once the window is mapped, so that finding
    // the desktop's fonts to measure them does not hold back the window's coming up.
    void setVisible(bool visible) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class FormRegistry;
    void runLoad();
    void runUnload();
    void openRecordsets();
    void centreAgainIfFramed();
    void fitCaptionsOnce();
    void runHandlerNow(const QString& what, const std::function<void()>& steps,
                       const Timer* ticking);

    FormRegistry& m_registry;
    platform::System& m_system;
    QList<Timer*> m_timers;
    QList<RecordsetHook> m_recordsets;
    QPushButton* m_defaultButton = nullptr;
    bool m_unloading = false;
    bool m_centrePending = false;
    bool m_captionsFitted = false;
    bool m_minimiseOnceShown = false;
    QSize m_centredOuterSize;
};

}  // namespace platform::forms
