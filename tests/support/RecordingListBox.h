#pragma once

#include "store/ListBox.h"

namespace testsupport {

// A list box that keeps its entries as plain text.
class RecordingListBox : public store::ListBox {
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
