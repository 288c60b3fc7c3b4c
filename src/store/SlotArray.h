#pragma once

#include <QtGlobal>
#include <vector>

namespace store {

// One column of a table held while a list is built or a check runs, numbered from 1.
// It grows with the table; slots above those last filled keep what they held.
template <typename T>
class SlotArray {
public:
    T& operator()(qsizetype slot) {
        const auto index = static_cast<std::size_t>(slot - 1);
        if (index >= m_slots.size()) {
            m_slots.resize(index + 1);
        }
        return m_slots[index];
    }

    // An empty value for a slot never filled.
    const T& at(qsizetype slot) const {
        static const T empty{};
        const auto index = static_cast<std::size_t>(slot - 1);
        return slot >= 1 && index < m_slots.size() ? m_slots[index] : empty;
    }

    qsizetype size() const { return static_cast<qsizetype>(m_slots.size()); }
    void reserve(qsizetype count) { m_slots.reserve(static_cast<std::size_t>(count)); }

private:
    std::vector<T> m_slots;
};

}  // namespace store
