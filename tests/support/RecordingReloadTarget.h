#pragma once

#include "store/ReloadTarget.h"

namespace testsupport {

// A reload target that keeps its entries as plain text.
class RecordingReloadTarget : public store::ReloadTarget {
public:
    QStringList entries;
    int clears = 0;
    // Entries changed in place rather than by a refill.
    int changedInPlace = 0;

    void clear() override {
        entries.clear();
        ++clears;
    }
    void addItems(const platform::TextColumn& items) override {
        for (qsizetype i = 0; i < items.size(); ++i) {
            entries << items.at(i);
        }
    }
    void removeItem(qsizetype index) override {
        entries.removeAt(index);
        ++changedInPlace;
    }
    void replaceItem(qsizetype index, QByteArrayView utf8) override {
        entries[index] = QString::fromUtf8(utf8);
        ++changedInPlace;
    }
};

}  // namespace testsupport
