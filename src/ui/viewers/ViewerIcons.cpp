/*
 * Builds an icon afresh on each call from a BMP resource, without probing other formats.
 */
#include "ui/viewers/ViewerIcons.h"

#include "ui/main/Pictures.h"

namespace ui {

QIcon allLinksIcon() {
    return QIcon(bitmapResource(QStringLiteral(":/images/viewers/all_link.bmp")));
}

QIcon updatesIcon() {
    return QIcon(bitmapResource(QStringLiteral(":/images/viewers/updates.bmp")));
}

}  // namespace ui
