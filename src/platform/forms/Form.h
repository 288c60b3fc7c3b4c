#pragma once

#include <QList>
#include <QWidget>

#include "platform/forms/Timer.h"

namespace platform::forms {

class FormRegistry;

// A window that loads, shows, hides and unloads. Each load is a fresh object: the registry
// makes it, runs its load handler and opens its record sets; an unload runs the unload handler
// once, stops the timers, closes the record sets and lets the object go.
class Form : public QWidget {
    Q_OBJECT
public:
    Form(FormRegistry& registry, const QString& name);

    FormRegistry& registry() const { return m_registry; }
    bool isUnloading() const { return m_unloading; }

    // Restores a minimised window; a hidden one stays hidden and comes back normal.
    void setWindowStateNormal();
    void setWindowStateMinimised();
    bool isWindowMinimised() const;

protected:
    // Places the window in the middle of its screen by its outer size, and once more when a
    // frame first changes that size.
    void centreOnScreen();

    // A timer owned by this window, stopped when it unloads.
    Timer& addTimer(const QString& name);

    virtual void Form_Load() {}
    virtual void openRecordsets() {}
    virtual void closeRecordsets() {}
    virtual void Form_Unload() {}

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    friend class FormRegistry;
    void runLoad();
    void runUnload();
    void centreAgainIfFramed();

    FormRegistry& m_registry;
    QList<Timer*> m_timers;
    bool m_unloading = false;
    bool m_centrePending = false;
    QSize m_centredOuterSize;
};

}  // namespace platform::forms
