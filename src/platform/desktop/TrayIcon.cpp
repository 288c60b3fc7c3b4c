#include "platform/desktop/TrayIcon.h"

#include <QPainter>

namespace platform {

namespace {

// The icon with a round mark in its lower right corner, outlined so that it shows on a light
// tray as on a dark one.
QIcon markedIcon(const QIcon& icon) {
    constexpr int kSize = 64;
    QPixmap picture = icon.pixmap(kSize, kSize);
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

TrayIcon::TrayIcon(const QIcon& icon, const QString& name, DesktopRequests requests,
                   QObject* parent)
    : QObject(parent),
      m_icon(icon),
      m_marked(markedIcon(icon)),
      m_name(name),
      m_requests(std::move(requests)) {
    m_menu.addAction(QStringLiteral("Show %1").arg(name), this,
                     [this] { m_requests.showCurrentWindow(); });
    m_menu.addAction(QStringLiteral("More options…"), this, [this] { m_requests.moreOptions(); });
    m_menu.addAction(QStringLiteral("Exit"), this, [this] { m_requests.exitProgram(); });
    m_tray.setContextMenu(&m_menu);
    connect(&m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                    m_requests.showCurrentWindow();
                }
            });
    m_tray.setIcon(m_icon);
    m_tray.setToolTip(m_name);
}

void TrayIcon::setUpdatesWaiting(bool waiting) {
    if (waiting == m_waiting) {
        return;
    }
    m_waiting = waiting;
    m_tray.setIcon(waiting ? m_marked : m_icon);
    m_tray.setToolTip(waiting ? m_name + QStringLiteral("\nNew Updates") : m_name);
}

}  // namespace platform
