/*
 * Builds and fills a window that tells how links are being watched: a line of state text above a
 * two-column tree of groups. The constructor lays out the controls from top to bottom and ties the
 * status object's changed signal to a single-shot timer, whose timeout dispatches a request that
 * runs showHealth. showHealth rebuilds the tree from the status each time, and loading the form
 * calls it directly, so the window opens filled. Unloading stops the timer before the base class
 * brings back the window beneath.
 */
#include "ui/settings/LinkHealthWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "platform/forms/Dispatcher.h"
#include "platform/forms/FormRegistry.h"
#include "platform/forms/Geometry.h"
#include "ui/Controls.h"
#include "ui/Pictures.h"
#include "ui/WindowNames.h"
#include "watch/WatchStatus.h"

namespace ui {

namespace {

using platform::forms::twipsRect;
using watch::LinkHealth;
using watch::WatchStatus;

const QString kTitle = QStringLiteral("Link health");

constexpr int kWidth = 7935;
constexpr int kMargin = 120;
// In twips, like the other lengths here: 7935 - 2 * 120 = 7695.
constexpr int kInnerWidth = kWidth - 2 * kMargin;
constexpr int kStateHeight = 495;
constexpr int kTreeHeight = 4215;
constexpr int kButtonWidth = 1335;
constexpr int kButtonHeight = 375;
constexpr int kFollowMs = 250;

QString stateText(WatchStatus::State state) {
    // Watching leaves the switch for the return below it, so that every path yields a text.
    switch (state) {
        case WatchStatus::State::Off:
            return QStringLiteral(
                "\"Notice changes at once\" is off: the links are looked at by "
                "the passes of the schedule and \"Update Now\" only.");
        case WatchStatus::State::Unloaded:
            return QStringLiteral(
                "Nothing is watched while the main window is unloaded (Links "
                "Menu or Config open). The links as the watch last saw them:");
        case WatchStatus::State::Starting:
            return QStringLiteral("The watch starts with the main window's next pass.");
        case WatchStatus::State::Watching:
            break;
    }
    return QStringLiteral("The links as the watch sees them now:");
}

QString linksText(qsizetype count) {
    return count == 1 ? QStringLiteral("1 link") : QStringLiteral("%1 links").arg(count);
}

// The caption carries the group's full count while the rows come from group.first, so there can be
// fewer rows than the caption says. An empty group still gets its caption row.
void addGroup(QTreeWidget& tree, const QString& caption, const LinkHealth::Group& group) {
    auto* item = new QTreeWidgetItem(&tree, {caption});
    // Takes effect only on an item already in the tree, which the parent given above sees to.
    // Without the span a long caption would be cut at the first column's edge.
    item->setFirstColumnSpanned(true);
    for (const LinkHealth::Link& link : group.first) {
        auto* named = new QTreeWidgetItem(item, {link.description, link.path});
        named->setToolTip(1, link.path);
    }
    item->setExpanded(true);
}

// The leading space and the brackets belong to the result, so a caption closes up without a gap
// when there is no reason.
QString because(const LinkHealth::Group& group) {
    return group.reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(group.reason);
}

}  // namespace

LinkHealthWindow::LinkHealthWindow(platform::forms::FormRegistry& registry,
                                   platform::System& system, watch::WatchStatus& status)
    : WindowOver(registry, windows::linkHealth, system), m_status(status) {
    // Runs down the window as controls are placed: the tree starts at 120 + 495 + 60 = 675, the
    // button at 675 + 4215 + 120 = 5010, and the window is 5010 + 375 + 120 = 5505 high.
    int top = kMargin;
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("watch_state"));
    m_state->setGeometry(twipsRect(kMargin, top, kInnerWidth, kStateHeight));
    m_state->setWordWrap(true);
    top += kStateHeight + 60;

    m_health = new QTreeWidget(this);
    m_health->setObjectName(QStringLiteral("health"));
    m_health->setGeometry(twipsRect(kMargin, top, kInnerWidth, kTreeHeight));
    m_health->setColumnCount(2);
    m_health->setHeaderLabels({QStringLiteral("Links"), QStringLiteral("Path")});
    m_health->setAccessibleName(kTitle);
    m_health->setRootIsDecorated(true);
    m_health->setUniformRowHeights(true);
    // Reads the tree's width, so it has to come after setGeometry.
    m_health->header()->resizeSection(0, m_health->width() * 2 / 5);
    m_health->header()->setAccessibleName(QStringLiteral("Links and paths"));
    top += kTreeHeight + kMargin;

    m_back =
        addButton(this, QStringLiteral("back"), QStringLiteral("Back"),
                  twipsRect(kWidth - kMargin - kButtonWidth, top, kButtonWidth, kButtonHeight));
    setDefaultButton(m_back);
    onClick(m_back, [this] { Back_Click(); });

    setUpWindow(kTitle, kWidth, top + kButtonHeight + kMargin, iconOf(pictures::config));

    m_follow.setSingleShot(true);
    m_follow.setInterval(kFollowMs);
    // Read between the handlers only: a pass's plan is made on another thread meanwhile.
    connect(&m_follow, &QTimer::timeout, this, [this] {
        platform::forms::dispatch(platform::forms::Entry::Request, this, [this] { showHealth(); });
    });
    connect(&m_status, &WatchStatus::changed, this, [this] {
        // A timer already running is not started again: changes within the same 250 ms share one
        // refresh, and a steady stream of them cannot keep putting it off.
        if (!m_follow.isActive()) {
            m_follow.start();
        }
    });
}

void LinkHealthWindow::showHealth() {
    m_state->setText(stateText(m_status.state()));
    const LinkHealth health = m_status.health();
    // Cleared before the test for Off, or rows of an earlier state would stay below a text that
    // says the watch is off.
    m_health->clear();
    if (m_status.state() == WatchStatus::State::Off) {
        return;
    }
    addGroup(*m_health,
             QStringLiteral("Watched at once: %1 in %2 %3")
                 .arg(linksText(health.atOnce.count))
                 .arg(health.folders)
                 .arg(health.folders == 1 ? QStringLiteral("folder") : QStringLiteral("folders")),
             health.atOnce);
    // Both strings go into one arg call, so a percent sign and digit inside the reason stay text
    // and are not taken for a place marker.
    addGroup(*m_health,
             QStringLiteral("Polled, on a filesystem that tells a watch nothing%1: %2")
                 .arg(because(health.polledFilesystem), linksText(health.polledFilesystem.count)),
             health.polledFilesystem);
    addGroup(*m_health,
             QStringLiteral("Polled, past the system's limit of watches: %1")
                 .arg(linksText(health.polledLimit.count)),
             health.polledLimit);
    addGroup(*m_health,
             QStringLiteral("Polled, as no watch could be had%1: %2")
                 .arg(because(health.polledOther), linksText(health.polledOther.count)),
             health.polledOther);
    addGroup(*m_health, QStringLiteral("Missing: %1").arg(linksText(health.missing.count)),
             health.missing);
    addGroup(*m_health, QStringLiteral("Unreadable: %1").arg(linksText(health.unreadable.count)),
             health.unreadable);
    addGroup(*m_health, QStringLiteral("Not a file: %1").arg(linksText(health.notAFile.count)),
             health.notAFile);
}

void LinkHealthWindow::Back_Click() {
    registry().unload(this);
}

void LinkHealthWindow::Form_Load() {
    centreOnScreen();
    showHealth();
}

void LinkHealthWindow::Form_Unload() {
    // Drops a refresh still waiting, so it does not run for a window that is going. The base call
    // must follow, as it shows the window to return to.
    m_follow.stop();
    WindowOver::Form_Unload();
}

}  // namespace ui
