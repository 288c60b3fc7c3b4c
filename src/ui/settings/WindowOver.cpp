/*
 * Opens one window over another by hiding the lower one and noting its name, then shows that one
 * again when the upper one unloads.
 */
#include "ui/settings/WindowOver.h"

#include "platform/forms/FormRegistry.h"

namespace ui {

void WindowOver::Form_Unload() {
    platform::forms::FormRegistry& forms = registry();
    if (!m_returnTo.isEmpty() && forms.isLoaded(m_returnTo)) {
        forms.show(m_returnTo);
    } else {
        forms.BackToMain(this);
    }
}

void showOver(platform::forms::FormRegistry& windows, const QString& name,
              platform::forms::Form& from) {
    auto* over = qobject_cast<WindowOver*>(windows.load(name));
    // A window opened from itself must not become its own way back.
    if (over != nullptr && over != &from) {
        over->returnTo(from.objectName());
        from.hide();
    }
    windows.show(name);
}

}  // namespace ui
