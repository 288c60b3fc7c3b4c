#pragma once

#include "store/ReloadTarget.h"

namespace testsupport {

// A reload target that keeps its entries as plain text.
class RecordingReloadTarget : public store::ReloadTarget {
public:
    QStringList entries;
    int clears = 0;

    void clear() override {
        entries.clear();
        ++clears;
    }
    void addItems(const QStringList& items) override { entries << items; }
};

}  // namespace testsupport
