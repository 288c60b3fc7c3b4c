#pragma once

#include <QAbstractButton>
#include <QTest>
#include <QWidget>

#include "support/RepaintWatcher.h"
#include "support/StoreFixture.h"

namespace testsupport {

// Clicks the button while another program holds the store, let go after 300 ms or kept past the
// store's wait (cut to 300 ms), and counts how often a window kept on the screen repaints
// meanwhile; -1 when the click came back before a hold to be let go was.
inline int paintsWhileClickedOnAHeldStore(QAbstractButton* button, StoreFixture& store,
                                          bool letGo) {
    QWidget onScreen;
    onScreen.show();
    if (!QTest::qWaitForWindowExposed(&onScreen)) {
        return -1;
    }
    RepaintWatcher watcher(&onScreen);
    if (letGo) {
        const HoldLetGoLater hold(store.storeFile(), 300);
        button->click();
        if (hold.isHeld()) {
            return -1;
        }
    } else {
        store.waitAtMost(300);
        const StoreHolder hold(store.storeFile());
        button->click();
    }
    return watcher.paints;
}

}  // namespace testsupport
