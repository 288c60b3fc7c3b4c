/*
 * Puts an icon with a tool tip and a menu on the session bus, where a desktop's tray host reads
 * and clicks it. The constructor exports two objects and a service name, then announces that name
 * to the watcher and asks whether a host is there; the answer sets the shown state. Both steps are
 * repeated when a new watcher appears. The host's calls arrive at the adaptor, which passes them
 * to the item; changes go out as signals without data, after which the host reads the properties
 * again.
 */
#include "platform/desktop/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QImage>
#include <QMenu>
#include <QTimer>
#include <QtEndian>
#include <utility>

#include "platform/desktop/DBusMenuExporter.h"

namespace platform {

// An icon at one size, as the host reads it: (iiay), ARGB32 in network byte order.
struct StatusNotifierPixmap {
    int width = 0;
    int height = 0;
    // Four bytes a pixel, row after row with no padding: width * height * 4 bytes in all.
    QByteArray argb;
};
using StatusNotifierPixmaps = QList<StatusNotifierPixmap>;
// (sa(iiay)ss): an icon's name, its pixmaps, a title and a text.
struct StatusNotifierToolTip {
    QString iconName;
    StatusNotifierPixmaps pixmaps;
    QString title;
    QString text;
};

// Found by argument-dependent lookup, as QtDBus marshals the types.
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap) {
    // The order of the fields is the wire format (iiay); the reading operator below has to follow
    // the same order.
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}

// This item only sends the type, but registering it with QtDBus takes both operators.
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& tip) {
    argument.beginStructure();
    argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& tip) {
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

}  // namespace platform

// The macro specializes a template of the global namespace, which is why the platform namespace is
// closed before it and opened again after.
Q_DECLARE_METATYPE(platform::StatusNotifierPixmap)
Q_DECLARE_METATYPE(platform::StatusNotifierPixmaps)
Q_DECLARE_METATYPE(platform::StatusNotifierToolTip)

namespace platform {

namespace {

// Serves as the watcher's service name and as the name of its interface.
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
// The adaptor's Menu property tells the host this path, and the menu's object is registered at it.
const QString kMenuPath = QStringLiteral("/MenuBar");

// Renders the icon at several sizes for the host to choose from. An icon with nothing to draw
// gives an empty list.
StatusNotifierPixmaps pixmapsOf(const QIcon& icon) {
    StatusNotifierPixmaps pixmaps;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        const QImage image =
            icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) {
            continue;
        }
        // The size is the image's own, as an icon may give a pixmap of another size than the one
        // asked for.
        StatusNotifierPixmap pixmap{.width = image.width(), .height = image.height(), .argb = {}};
        // The cast comes first so that the product is reckoned in qsizetype; a 16 by 16 image
        // takes 1024 bytes.
        pixmap.argb.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
        char* out = pixmap.argb.data();
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x, out += 4) {
                // A pixel is a number in the machine's own byte order: 0x80FF0000, a
                // half-transparent red, must go out as the bytes 80 FF 00 00 on any processor.
                qToBigEndian(line[x], out);
            }
        }
        pixmaps << pixmap;
    }
    return pixmaps;
}

}  // namespace

// The item's properties and methods on the bus, as org.kde.StatusNotifierItem names them.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ noName)
    Q_PROPERTY(platform::StatusNotifierPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ noName)
    Q_PROPERTY(platform::StatusNotifierPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ noName)
    Q_PROPERTY(platform::StatusNotifierPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ noName)
    Q_PROPERTY(platform::StatusNotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
public:
    // The adaptor is a child of `object`, which deletes it and through which its interface is
    // exported.
    StatusNotifierItemAdaptor(StatusNotifierItem& item, QObject* object)
        : QDBusAbstractAdaptor(object), m_item(item) {}

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return m_item.id(); }
    QString title() const { return m_item.title(); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    // An empty name leaves the host to use the pixmaps instead.
    QString noName() const { return {}; }
    // Answers from the images kept by iconChanged(), so a host that reads often causes no new
    // rendering; empty until an icon is set.
    StatusNotifierPixmaps iconPixmap() const { return m_pixmaps; }
    StatusNotifierPixmaps noPixmaps() const { return {}; }
    StatusNotifierToolTip toolTip() const {
        return {.iconName = {}, .pixmaps = {}, .title = m_item.title(), .text = m_item.toolTip()};
    }
    // Tells the host that a click should call Activate rather than open the menu.
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(kMenuPath); }

    void iconChanged() {
        // Rendered before the signal goes out, because a host answers NewIcon by reading
        // IconPixmap again.
        m_pixmaps = pixmapsOf(m_item.icon());
        emit NewIcon();
    }
    void toolTipChanged() { emit NewToolTip(); }

public slots:
    // QtDBus exports these slots under their C++ names, so names and argument types are part of
    // the interface the host calls.
    void Activate(int x, int y) { m_item.activate(x, y); }
    void SecondaryActivate(int x, int y) { m_item.activate(x, y); }
    void ContextMenu(int x, int y) { m_item.showMenuAt(x, y); }
    void Scroll(int /*delta*/, const QString& /*orientation*/) {}
    void ProvideXdgActivationToken(const QString& token) { m_item.provideActivationToken(token); }

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    StatusNotifierItem& m_item;
    StatusNotifierPixmaps m_pixmaps;
};

StatusNotifierItem::StatusNotifierItem(const QString& id, const QString& title, QMenu& menu,
                                       QObject* parent)
    : QObject(parent), m_id(id), m_title(title), m_menu(menu) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a bus no adaptor is made, which is why setIcon() and setToolTip() test for null.
    if (!bus.isConnected()) {
        return;
    }
    // QtDBus can marshal these types only once they are registered, so this comes before the
    // objects that use them are exported.
    qDBusRegisterMetaType<StatusNotifierPixmap>();
    qDBusRegisterMetaType<StatusNotifierPixmaps>();
    qDBusRegisterMetaType<StatusNotifierToolTip>();
    DBusMenuExporter::registerTypes();
    m_adaptor = new StatusNotifierItemAdaptor(*this, &m_itemObject);
    m_menuExporter = new DBusMenuExporter(m_menu, &m_menuObject);
    // The process id keeps copies of the program apart: process 4242 takes
    // org.kde.StatusNotifierItem-4242-1.
    const QString service =
        QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
    // The name comes last, so that whoever sees it finds both objects in place. The first failure
    // skips the rest, and what was registered is taken back.
    if (!bus.registerObject(kItemPath, &m_itemObject) ||
        !bus.registerObject(kMenuPath, &m_menuObject) || !bus.registerService(service)) {
        bus.unregisterObject(kItemPath);
        bus.unregisterObject(kMenuPath);
        return;
    }
    // Set only when all three registrations have succeeded.
    m_service = service;
    // Watching starts before the first registration below, so that a watcher that comes in between
    // is not missed.
    m_watcherWatch =
        new QDBusServiceWatcher(kWatcher, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcherWatch, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                // An empty new owner means that the watcher has left the bus, and the icon with
                // it.
                if (owner.isEmpty()) {
                    setShown(false);
                } else {
                    // A watcher came, or came back: it knows no item yet.
                    registerWithWatcher();
                    lookForWatcher();
                }
            });
    // A watcher that had no host learns of one.
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
        // The slot is found by its name at run time, so the compiler does not notice if
        // lookForWatcher() is renamed.
        bus.connect(kWatcher, kWatcherPath, kWatcher, QLatin1String(signal), this,
                    SLOT(lookForWatcher()));
    }
    // The watch above reports only changes of owner; a watcher that is already running has to be
    // told here.
    registerWithWatcher();
    lookForWatcher();
}

StatusNotifierItem::~StatusNotifierItem() {
    if (!isOnTheBus()) {
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The name goes first, so the host sees the item leave before its objects stop answering.
    bus.unregisterService(m_service);
    bus.unregisterObject(kItemPath);
    bus.unregisterObject(kMenuPath);
}

void StatusNotifierItem::setIcon(const QIcon& icon) {
    // Kept even with no adaptor, and stored before the adaptor is told to render it.
    m_icon = icon;
    if (m_adaptor != nullptr) {
        m_adaptor->iconChanged();
    }
}

void StatusNotifierItem::setToolTip(const QString& text) {
    m_toolTip = text;
    if (m_adaptor != nullptr) {
        m_adaptor->toolTipChanged();
    }
}

// The token is taken out at the click, not when the timer fires, and leaves an empty one behind,
// so a later click that brings no token does not send this one again.
void StatusNotifierItem::activate(int /*x*/, int /*y*/) {
    // Answered first: the host does not wait for the window to come.
    QTimer::singleShot(
        0, this, [this, token = std::exchange(m_activationToken, {})] { emit activated(token); });
}

void StatusNotifierItem::showMenuAt(int x, int y) {
    // Put off to the event loop, as in activate(), so that the host's call is answered before the
    // menu opens.
    QTimer::singleShot(0, &m_menu, [this, x, y] { m_menu.popup(QPoint(x, y)); });
}

void StatusNotifierItem::registerWithWatcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kWatcher, kWatcherPath, kWatcher, QStringLiteral("RegisterStatusNotifierItem"));
    call << m_service;
    // Sent without waiting, and a failure goes unseen here; whether the icon shows is learned from
    // lookForWatcher().
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
}

void StatusNotifierItem::lookForWatcher() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcher, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
    // Asked asynchronously, so a slow or absent watcher does not hold up the GUI. As a child of
    // the item, the pending call goes with it if the item is destroyed first.
    auto* answer = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                // Deleted later, since the object is still sending the signal that runs this.
                call->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *call;
                // An error, as when no watcher runs, counts as not shown, just as a watcher
                // without a host does.
                setShown(!reply.isError() && reply.value().variant().toBool());
                // Sent after every answer, also when the shown state stays as it was and
                // shownChanged() is silent.
                emit looked();
            });
}

void StatusNotifierItem::setShown(bool shown) {
    // Repeated answers are common, as each host signal asks again; two in a row that say true send
    // shownChanged() once at most.
    if (shown != m_shown) {
        m_shown = shown;
        emit shownChanged(shown);
    }
}

}  // namespace platform

#include "StatusNotifierItem.moc"
