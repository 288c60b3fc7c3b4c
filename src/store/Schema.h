#pragma once

#include <QString>

namespace store {

// The tables of the store and their fields, as the program names them.
namespace table {
inline const QString link = QStringLiteral("link");
inline const QString updates = QStringLiteral("updates");
inline const QString ops = QStringLiteral("ops");
inline const QString temp = QStringLiteral("temp");
}  // namespace table

namespace field {
inline const QString Desc = QStringLiteral("Desc");
inline const QString desc = QStringLiteral("desc");
inline const QString path = QStringLiteral("path");
inline const QString dato = QStringLiteral("dato");
inline const QString tid = QStringLiteral("tid");
inline const QString SE = QStringLiteral("SE");
inline const QString pou = QStringLiteral("pou");
inline const QString bou = QStringLiteral("bou");
inline const QString ny = QStringLiteral("ny");
}  // namespace field

// The new-updates flag and the yes/no codes, as stored.
namespace flag {
inline const QString noNewUpdates = QStringLiteral("1");
inline const QString newUpdates = QStringLiteral("2");
}  // namespace flag

}  // namespace store
