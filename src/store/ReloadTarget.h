#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include "platform/TextColumn.h"

namespace store {

// What a list reload fills: a window's list box, seen from the store without its widgets.
class ReloadTarget {
public:
    virtual ~ReloadTarget() = default;
    virtual void clear() = 0;
    virtual void addItems(const platform::TextColumn& items) = 0;
    // One entry changed in place, the list left as a refill leaves it: nothing chosen, and the
    // first entries shown.
    virtual void removeItem(qsizetype index) = 0;
    virtual void replaceItem(qsizetype index, QByteArrayView utf8) = 0;
};

}  // namespace store
