#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace platform::db {
class Database;
}

namespace store {

// The options of the program's own, beyond the three of `ops`: each is listed once, in
// MoreOptions.cpp, and the command line, the "More options" window and the pass all take it
// from there. They live in a table of their own, made when an option is first written, so that
// a store whose options were never set is exactly as it was; a missing table, row or value
// that cannot be read stands for the option's default.
struct MoreOption {
    enum class Kind { OnOff, WholeNumber };

    QString name;  // as the command line writes it: "keep-changes"
    Kind kind;
    qint64 defaultValue;  // on/off: 1 is on
    qint64 lowest = 0;    // a whole number's bounds and unit
    qint64 highest = 0;
    QString unit;
    QString group;    // the heading it stands under in the "More options" window
    QString caption;  // its control's caption there
    QString help;     // one line, for --help and the window's tooltips
};

// The names the program's code asks for.
namespace option {
inline const QString keepChanges = QStringLiteral("keep-changes");
inline const QString keptTextLimit = QStringLiteral("kept-text-limit");
inline const QString sameLength = QStringLiteral("same-length");
inline const QString watch = QStringLiteral("watch");
inline const QString pollSeconds = QStringLiteral("poll-seconds");
}  // namespace option

// Every option, in the order the window and --options list them.
std::span<const MoreOption> moreOptions();
// The option of that name, exactly as written; none for a name that is not an option's.
const MoreOption* findMoreOption(QStringView name);

// A value as the command line shows it and the table keeps it: "on" or "off", or the number's
// decimal digits.
QString valueText(const MoreOption& option, qint64 value);
// The value a text gives, or why it gives none, as one sentence for the operator.
struct ReadValue {
    std::optional<qint64> value;
    QString mistake;
};
ReadValue readValue(const MoreOption& option, QStringView text);

// The value of every option, as the store holds them now.
class MoreOptionValues {
public:
    MoreOptionValues();
    qint64 value(const QString& name) const;
    bool isOn(const QString& name) const { return value(name) != 0; }
    void set(const QString& name, qint64 value);

private:
    std::vector<qint64> m_values;  // in the order of moreOptions()
};

// What the table holds; every option it does not hold, or holds in a form that cannot be read,
// has its default. Throws platform::Error when the store cannot be read.
MoreOptionValues readMoreOptions(platform::db::Database& db);
// Writes the values given in one write transaction, making the table when it is missing.
// Throws platform::Error with nothing written.
void writeMoreOptions(platform::db::Database& db,
                      const std::vector<std::pair<const MoreOption*, qint64>>& values);

}  // namespace store
