#pragma once

#include <QString>

namespace ui::windows {

inline const QString main = QStringLiteral("main");
inline const QString allLinks = QStringLiteral("all_link");
inline const QString updates = QStringLiteral("updates");
inline const QString linkMenu = QStringLiteral("L_Menu");
inline const QString config = QStringLiteral("config");
inline const QString help = QStringLiteral("help");
inline const QString about = QStringLiteral("about");
// The options of the program's own.
inline const QString moreOptions = QStringLiteral("more_options");
// How the links are watched between passes, reached from it.
inline const QString linkHealth = QStringLiteral("link_health");

}  // namespace ui::windows
