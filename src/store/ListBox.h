#pragma once

#include <QStringList>

namespace store {

// What a list reload needs of a window's list box.
class ListBox {
public:
    virtual ~ListBox() = default;
    virtual void clear() = 0;
    virtual void addItems(const QStringList& items) = 0;
};

}  // namespace store
