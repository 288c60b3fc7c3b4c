/*
 * Keeps one tray icon alive through two routes: the StatusNotifierItem, and a QSystemTrayIcon made
 * only when the item is not shown. Signals from the item and the call to show() all lead to
 * followTheHosts(), which decides afresh which route is visible. Both routes share one menu, and a
 * click on either ends in activated(), which asks for the current window. The waiting flag picks
 * the picture and tool tip for both.
 */
#include "platform/desktop/TrayIcon.h"

#include <QGuiApplication>
#include <QPainter>
#include <functional>

#include "platform/desktop/ActivationToken.h"

namespace platform {

namespace {

// The icon with a round mark in its lower right corner, outlined so that it shows on a light
// tray as on a dark one.
QIcon markedIcon(const QIcon& icon) {
    // An icon may give a picture smaller than asked, so the mark is measured from the picture
    // itself. At 64 wide the side is 28.8, the mark starts at 34.2 and the outline is 4 thick.
    constexpr int kSize = 64;
    QPixmap picture = icon.pixmap(kSize, kSize);
    // An icon without a picture still gets its mark, on a transparent ground, since QPainter
    // cannot draw on a null pixmap.
    if (picture.isNull()) {
        picture = QPixmap(kSize, kSize);
        picture.fill(Qt::transparent);
    }
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = picture.width() * 0.45;
    const QRectF mark(picture.width() - side - 1, picture.height() - side - 1, side, side);
    painter.setPen(QPen(Qt::white, picture.width() / 16.0));
    painter.setBrush(QColor(220, 30, 30));
    painter.drawEllipse(mark);
    return QIcon(picture);
}

}  // namespace

TrayIcon::TrayIcon(const QIcon& icon, const QString& name, const QString& appId,
                   DesktopRequests requests, QObject* parent)
    : QObject(parent),
      m_icon(icon),
      m_marked(markedIcon(icon)),
      m_name(name),
      m_requests(std::move(requests)),
      m_item(appId, name, m_menu) {
    // Makes a menu handler from a pointer to one of the request members. The member is tested at
    // the click, as calling an empty std::function throws; an unset request does nothing.
    const auto request = [this](std::function<void()> DesktopRequests::*which) {
        return [this, which] {
            if (m_requests.*which) {
                (m_requests.*which)();
            }
        };
    };
    m_menu.addAction(QStringLiteral("Show %1").arg(name), this,
                     request(&DesktopRequests::showCurrentWindow));
    m_menu.addAction(QStringLiteral("View Updates"), this, request(&DesktopRequests::viewUpdates));
    m_menu.addAction(QStringLiteral("Update Now"), this, request(&DesktopRequests::updateNow));
    m_menu.addAction(QStringLiteral("More options…"), this, request(&DesktopRequests::moreOptions));
    m_menu.addAction(QStringLiteral("Exit"), this, request(&DesktopRequests::exitProgram));
    m_item.setIcon(m_icon);
    connect(&m_item, &StatusNotifierItem::activated, this, &TrayIcon::activated);
    connect(&m_item, &StatusNotifierItem::shownChanged, this, &TrayIcon::followTheHosts);
    connect(&m_item, &StatusNotifierItem::looked, this, [this] {
        // Set whether or not the look found a host: from here on the X11 icon may stand in.
        m_looked = true;
        followTheHosts();
    });
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::show() {
    m_shown = true;
    followTheHosts();
}

void TrayIcon::followTheHosts() {
    // On Wayland there is no X11 tray, and Qt's icon would be a second item beside this one; a
    // screen that is no desktop's has no tray at all.
    const QString platform = QGuiApplication::platformName();
    // While the bus is there but the first look is still running, this stays false and no X11 icon
    // is made. Without a bus there is no look to wait for.
    const bool x11Tray = m_shown && !m_item.isShown() && (m_looked || !m_item.isOnTheBus()) &&
                         platform != QLatin1String("wayland") &&
                         platform != QLatin1String("offscreen") &&
                         platform != QLatin1String("minimal");
    // Made once at most; when a host takes over, the icon is only hidden, ready to return if that
    // host goes.
    if (x11Tray && !m_x11) {
        m_x11 = std::make_unique<QSystemTrayIcon>(icon());
        m_x11->setToolTip(toolTip());
        m_x11->setContextMenu(&m_menu);
        connect(
            m_x11.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Other reasons, such as the right click that opens the menu, must not bring up
                // the window as well. This tray gives no token, so an empty one is passed.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                    activated(QString());
                }
            });
    }
    if (m_x11) {
        m_x11->setVisible(x11Tray);
    }
}

void TrayIcon::activated(const QString& activationToken) {
    // Handed on before the request, which may bring up the window at once.
    passActivationToken(activationToken);
    if (m_requests.showCurrentWindow) {
        m_requests.showCurrentWindow();
    }
}

QString TrayIcon::toolTip() const {
    return m_waiting ? m_name + QStringLiteral("\nNew Updates") : m_name;
}

void TrayIcon::setUpdatesWaiting(bool waiting) {
    if (waiting == m_waiting) {
        return;
    }
    // Must change before the calls below, because icon() and toolTip() read it. The item already
    // carries the name as its title, so its tip holds only the news, while the X11 tip has both.
    m_waiting = waiting;
    m_item.setIcon(icon());
    m_item.setToolTip(waiting ? QStringLiteral("New Updates") : QString());
    if (m_x11) {
        m_x11->setIcon(icon());
        m_x11->setToolTip(toolTip());
    }
}

}  // namespace platform
