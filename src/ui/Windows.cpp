/*
 * Ties each window name to a factory that builds that window from the registry it is handed. The
 * factories hold references to the one database and system, so both must outlive them. State that
 * has to survive a window being loaded again is created once here and captured by the factories
 * that need it.
 */
#include "ui/Windows.h"

#include <memory>

#include "platform/forms/FormRegistry.h"
#include "ui/WindowNames.h"
#include "ui/help/AboutWindow.h"
#include "ui/help/HelpWindow.h"
#include "ui/links/LinkMenuWindow.h"
#include "ui/main/MainWindow.h"
#include "ui/main/UnseenUpdates.h"
#include "ui/settings/ConfigWindow.h"
#include "ui/settings/LinkHealthWindow.h"
#include "ui/settings/MoreOptionsWindow.h"
#include "ui/viewers/AllLinksWindow.h"
#include "ui/viewers/UpdatesWindow.h"
#include "watch/WatchStatus.h"

namespace ui {

void defineWindows(platform::forms::FormRegistry& forms, platform::db::Database& db,
                   platform::System& system) {
    using platform::forms::FormRegistry;
    // Kept by the main window's definition, so that each load of it finds them.
    auto unseen = std::make_shared<UnseenUpdates>();
    // The watch between passes as the windows see it, kept while the main window loads again.
    auto* watchStatus = new watch::WatchStatus(&forms);
    forms.define(windows::main, [&db, &system, unseen, watchStatus](FormRegistry& registry) {
        return new MainWindow(registry, db, system, *unseen, *watchStatus);
    });
    // The captures by reference here and below reach only db and system, which are themselves
    // references to the caller's objects and so stay valid after this function returns. A local
    // captured this way would dangle: unseen and watchStatus are therefore captured by value.
    forms.define(windows::config,
                 [&](FormRegistry& registry) { return new ConfigWindow(registry, db, system); });
    // Copies the same pointer as the main window's factory, so both windows work on one
    // WatchStatus.
    forms.define(windows::moreOptions, [&db, &system, watchStatus](FormRegistry& registry) {
        return new MoreOptionsWindow(registry, db, system, *watchStatus);
    });
    forms.define(windows::linkHealth, [&system, watchStatus](FormRegistry& registry) {
        return new LinkHealthWindow(registry, system, *watchStatus);
    });
    forms.define(windows::help,
                 [&](FormRegistry& registry) { return new HelpWindow(registry, system); });
    forms.define(windows::about,
                 [&](FormRegistry& registry) { return new AboutWindow(registry, system); });
    forms.define(windows::allLinks,
                 [&](FormRegistry& registry) { return new AllLinksWindow(registry, db, system); });
    forms.define(windows::updates,
                 [&](FormRegistry& registry) { return new UpdatesWindow(registry, db, system); });
    forms.define(windows::linkMenu,
                 [&](FormRegistry& registry) { return new LinkMenuWindow(registry, db, system); });
}

}  // namespace ui
