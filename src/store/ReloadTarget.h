#pragma once

#include <QStringList>

namespace store {

// What a list reload fills: a window's list box, seen from the store without its widgets.
class ReloadTarget {
public:
    virtual ~ReloadTarget() = default;
    virtual void clear() = 0;
    virtual void addItems(const QStringList& items) = 0;
};

}  // namespace store
