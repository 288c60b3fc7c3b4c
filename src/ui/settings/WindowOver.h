#pragma once

#include <QString>

#include "platform/forms/Form.h"

namespace ui {

// A window of the program's own opened over another, which hides until it goes: its unload
// shows that window again, or the main window where that one is no longer loaded.
class WindowOver : public platform::forms::Form {
    Q_OBJECT
public:
    using Form::Form;

    void returnTo(const QString& window) { m_returnTo = window; }

protected:
    void Form_Unload() override;

private:
    QString m_returnTo;
};

// Opens the window of that name over the one given, which hides until it returns.
void showOver(platform::forms::FormRegistry& windows, const QString& name,
              platform::forms::Form& from);

}  // namespace ui
