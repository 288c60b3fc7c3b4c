#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <utility>

#include "platform/Error.h"
#include "platform/TextColumn.h"

namespace store {

// One column of a table held while a list is built, numbered from 1: a text in each slot. It
// grows with the table; slots above those last filled keep what they held.
class SlotArray {
public:
    // A slot below 1 (a list's index -1, plus one, when nothing is chosen) is an error for the
    // caller's trap; the slots stay as they are. Slots between the last and this one are empty.
    void set(qsizetype slot, const QString& text) { replace(slot, QByteArrayView(text.toUtf8())); }

    // An empty text for a slot never filled, or one below 1.
    QString at(qsizetype slot) const {
        return slot >= 1 && slot <= size() ? m_slots.at(slot - 1) : QString();
    }

    // Slots 1 to the count of the values become the values, in one step; the slots above keep
    // what they held. Gives back the texts replaced, for the caller to let go where it likes.
    [[nodiscard]] platform::TextColumn assign(platform::TextColumn values) {
        values.appendFrom(m_slots, values.size());
        return std::exchange(m_slots, std::move(values));
    }

    // The slots above this one move down one, as a list's entries do when one goes; the last
    // slot keeps what it held.
    void moveDownOver(qsizetype slot) {
        requireSlot(slot);
        if (slot <= size()) {
            m_slots.moveDownOver(slot - 1);
        }
    }
    void replace(qsizetype slot, QByteArrayView utf8) {
        requireSlot(slot);
        while (m_slots.size() < slot) {
            m_slots.append(QByteArrayView());
        }
        m_slots.replace(slot - 1, utf8);
    }

    // The slots' texts in order, slot 1 first.
    const platform::TextColumn& texts() const { return m_slots; }
    qsizetype size() const { return m_slots.size(); }

private:
    static void requireSlot(qsizetype slot) {
        if (slot < 1) {
            throw platform::Error(QStringLiteral("Subscript out of range: slot %1.").arg(slot));
        }
    }

    platform::TextColumn m_slots;
};

}  // namespace store
