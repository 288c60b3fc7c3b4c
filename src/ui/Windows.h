#pragma once

namespace platform {
class System;
namespace db {
class Database;
}
namespace forms {
class FormRegistry;
}
}  // namespace platform

namespace ui {

// Defines every window of the program in the registry, each on the one store connection and
// the one system.
void defineWindows(platform::forms::FormRegistry& forms, platform::db::Database& db,
                   platform::System& system);

}  // namespace ui
