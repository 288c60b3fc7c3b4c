#pragma once

#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/Error.h"

namespace store {

// One column of a table held while a list is built or a check runs, numbered from 1.
// It grows with the table; slots above those last filled keep what they held.
template <typename T>
class SlotArray {
public:
    // A slot below 1 (a list's index -1, plus one, when nothing is chosen) is an error for the
    // caller's trap; the slots stay as they are.
    T& operator()(qsizetype slot) {
        if (slot < 1) {
            throw platform::Error(QStringLiteral("Subscript out of range: slot %1.").arg(slot));
        }
        const auto index = static_cast<std::size_t>(slot - 1);
        if (index >= m_slots.size()) {
            m_slots.resize(index + 1);
        }
        return m_slots[index];
    }

    // An empty value for a slot never filled, or one below 1.
    const T& at(qsizetype slot) const {
        static const T empty{};
        return slot >= 1 && slot <= size() ? m_slots[static_cast<std::size_t>(slot - 1)] : empty;
    }

    // Slots 1 to the count of the values become the values, in one step; the slots above keep
    // what they held. Gives back the values replaced, for the caller to let go where it likes.
    [[nodiscard]] std::vector<T> assign(std::vector<T> values) {
        if (values.size() < m_slots.size()) {
            values.insert(values.end(),
                          std::make_move_iterator(m_slots.begin() +
                                                  static_cast<std::ptrdiff_t>(values.size())),
                          std::make_move_iterator(m_slots.end()));
        }
        return std::exchange(m_slots, std::move(values));
    }

    qsizetype size() const { return static_cast<qsizetype>(m_slots.size()); }
    void reserve(qsizetype count) { m_slots.reserve(static_cast<std::size_t>(count)); }

private:
    std::vector<T> m_slots;
};

}  // namespace store
