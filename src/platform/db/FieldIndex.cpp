#include "platform/db/FieldIndex.h"

namespace platform::db {

namespace {

// Of the length and the folded ends only: the names of a table are short and few, and the
// slot found is checked by comparing the whole name.
std::size_t foldedHash(QStringView name) {
    if (name.isEmpty()) {
        return 0;
    }
    const auto first = static_cast<std::size_t>(foldAscii(name.front().unicode()));
    const auto last = static_cast<std::size_t>(foldAscii(name.back().unicode()));
    return (first * 31 + last) * 31 + static_cast<std::size_t>(name.size());
}

}  // namespace

void FieldIndex::assign(const QStringList& names) {
    m_names = names;
    std::size_t size = 2;
    while (size < 2 * static_cast<std::size_t>(names.size())) {
        size *= 2;
    }
    m_slots.assign(size, {});
    m_mask = size - 1;
    for (qsizetype place = 0; place < m_names.size(); ++place) {
        if (find(m_names[place]) < 0) {
            std::size_t slot = foldedHash(m_names[place]) & m_mask;
            while (m_slots[slot].place >= 0) {
                slot = (slot + 1) & m_mask;
            }
            m_slots[slot] = {m_names[place], place};
        }
    }
}

void FieldIndex::clear() {
    m_slots.clear();
    m_names.clear();
    m_mask = 0;
}

qsizetype FieldIndex::find(const QString& name) const {
    if (m_slots.empty()) {
        return -1;
    }
    for (std::size_t slot = foldedHash(name) & m_mask;; slot = (slot + 1) & m_mask) {
        const Slot& entry = m_slots[slot];
        if (entry.place < 0 || sameName(entry.name, name)) {
            return entry.place;
        }
    }
}

}  // namespace platform::db
