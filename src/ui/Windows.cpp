#include "ui/Windows.h"

#include "platform/forms/FormRegistry.h"
#include "ui/WindowNames.h"
#include "ui/links/LinkMenuWindow.h"
#include "ui/main/MainWindow.h"

namespace ui {

void defineWindows(platform::forms::FormRegistry& forms, platform::db::Database& db,
                   platform::System& system) {
    using platform::forms::FormRegistry;
    forms.define(windows::main,
                 [&](FormRegistry& registry) { return new MainWindow(registry, db, system); });
    forms.define(windows::linkMenu,
                 [&](FormRegistry& registry) { return new LinkMenuWindow(registry, db, system); });
}

}  // namespace ui
