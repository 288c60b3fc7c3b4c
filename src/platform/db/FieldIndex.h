#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace platform::db {

// The case of an ASCII letter folded, as the store folds it; other letters keep their case.
inline char16_t foldAscii(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

// Whether the store takes two names for one.
inline bool sameName(QStringView a, QStringView b) {
    if (a.size() != b.size()) {
        return false;
    }
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (x[i] != y[i] && foldAscii(x[i]) != foldAscii(y[i])) {
            return false;
        }
    }
    return true;
}

// A record set's field names, each found at its place as the store finds it. Made from the
// fields the record set opened with, it holds until the record set opens again.
class FieldIndex {
public:
    void assign(const QStringList& names);
    void clear();
    // The place of the named field, or -1 when there is none.
    qsizetype find(const QString& name) const;
    const QStringList& names() const { return m_names; }
    qsizetype size() const { return m_names.size(); }

private:
    struct Slot {
        QStringView name;  // into m_names
        qsizetype place = -1;
    };

    QStringList m_names;
    // Open addressing over a power of two; a place of -1 marks an empty slot.
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
};

}  // namespace platform::db
