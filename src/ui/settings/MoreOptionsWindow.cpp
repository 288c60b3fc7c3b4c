/*
 * Builds a settings window out of the store's list of options rather than from a fixed set of
 * controls. The constructor collects the group names, lays out a heading and a frame for each, and
 * notes every control beside its option in m_controls, which reading and saving both walk. A
 * record set hook reads the stored values off the GUI thread and fills the controls. Saving
 * gathers the control values, writes them off the GUI thread too, tells the watch status and
 * unloads the window. A failed read disables the Save button, and a failed write leaves the window
 * open.
 */
#include "ui/settings/MoreOptionsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/Error.h"
#include "platform/db/Database.h"
#include "platform/forms/FormRegistry.h"
#include "platform/forms/Geometry.h"
#include "platform/forms/OffGuiThread.h"
#include "platform/system/System.h"
#include "ui/Controls.h"
#include "ui/Pictures.h"
#include "ui/WindowNames.h"
#include "watch/WatchStatus.h"

namespace ui {

namespace {

using platform::forms::twipsRect;

const QString kTitle = QStringLiteral("More options");

constexpr int kWidth = 5775;
constexpr int kMargin = 120;
// In twips: 5775 - 2 * 120 = 5535.
constexpr int kInnerWidth = kWidth - 2 * kMargin;
constexpr int kHeadingHeight = 255;
constexpr int kRowHeight = 375;
constexpr int kButtonWidth = 1335;
constexpr int kButtonHeight = 375;
constexpr int kNumberWidth = 1815;

// A control's name: the option's, as a name of code writes it ("keep_changes").
QString controlName(const store::MoreOption& option) {
    // Works on a new QString, since replace changes the string it is called on.
    return QString(option.name).replace(u'-', u'_');
}

}  // namespace

MoreOptionsWindow::MoreOptionsWindow(platform::forms::FormRegistry& registry,
                                     platform::db::Database& db, platform::System& system,
                                     watch::WatchStatus& watchStatus)
    : WindowOver(registry, windows::moreOptions, system), m_db(db), m_watchStatus(watchStatus) {
    // The groups in the order their first option comes in.
    QStringList groups;
    for (const store::MoreOption& option : store::moreOptions()) {
        // Options of one group need not stand together in the list: addGroup gathers all that bear
        // a heading, so a heading must be laid out only once.
        if (!groups.contains(option.group)) {
            groups << option.group;
        }
    }
    int top = kMargin;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        // Each group returns the top of the next, and after the last one top is where the buttons
        // go.
        top = addGroup(groups[i], i + 1, top);
    }

    // Save starts at 5775 - 2 * (120 + 1335) = 2865 and ends at 4200, one margin before Back at
    // 4320.
    m_save = addButton(
        this, QStringLiteral("save"), QStringLiteral("Save"),
        twipsRect(kWidth - 2 * (kMargin + kButtonWidth), top, kButtonWidth, kButtonHeight));
    m_back =
        addButton(this, QStringLiteral("back"), QStringLiteral("Back"),
                  twipsRect(kWidth - kMargin - kButtonWidth, top, kButtonWidth, kButtonHeight));
    // As in the settings window, Enter leaves without writing unless Save has the focus.
    setDefaultButton(m_back);
    onClick(m_save, [this] { Save_Click(); });
    onClick(m_back, [this] { Back_Click(); });

    setUpWindow(kTitle, kWidth, top + kButtonHeight + kMargin, iconOf(pictures::config));
    // The options are read after each load, as a record set would be: the windows repaint
    // while another program holds the store.
    addRecordsetHook({[this] { readOptions(); }, [] {}});
}

int MoreOptionsWindow::addGroup(const QString& heading, qsizetype place, int top) {
    const QString number = QString::number(place);
    auto* label = new QLabel(heading, this);
    label->setObjectName(QStringLiteral("heading_") + number);
    label->setGeometry(twipsRect(kMargin, top, kInnerWidth, kHeadingHeight));
    top += kHeadingHeight + 45;

    // These pointers end up in m_controls for the window's life, so the options that
    // store::moreOptions() gives must outlast the window and stay in place.
    std::vector<const store::MoreOption*> options;
    for (const store::MoreOption& option : store::moreOptions()) {
        if (option.group == heading) {
            options.push_back(&option);
        }
    }
    // The watch's group leads to how the links are watched now, below its options.
    const bool watchGroup = std::any_of(
        options.begin(), options.end(),
        [](const store::MoreOption* option) { return option->name == store::option::watch; });
    // The link health button takes a row of its own. A watch group of two options has 3 rows and
    // is 120 + 3 * 375 = 1245 high; any other group of two is 870.
    const int rows = static_cast<int>(options.size()) + (watchGroup ? 1 : 0);
    const int height = kMargin + rows * kRowHeight;
    QFrame* frame = addFrame(this, QStringLiteral("group_") + number,
                             twipsRect(kMargin, top, kInnerWidth, height));
    // The frame bears no caption; the heading above it names the group for a screen reader.
    frame->setAccessibleName(heading);
    int row = kMargin;
    for (const store::MoreOption* option : options) {
        addOption(frame, *option, row);
        row += kRowHeight;
    }
    if (watchGroup) {
        // Placed within the frame at 5535 - 120 - 1815 = 3600 from its left, the same as the
        // number boxes of addOption, so they line up.
        QPushButton* health =
            addButton(frame, QStringLiteral("link_health"), QStringLiteral("Link health…"),
                      twipsRect(kInnerWidth - kMargin - kNumberWidth, row - 30, kNumberWidth,
                                kButtonHeight - 30));
        health->setToolTip(
            QStringLiteral("How the links are watched now: at once, polled, "
                           "missing, unreadable or not a file."));
        onClick(health, [this] { LinkHealth_Click(); });
    }
    return top + height + kMargin;
}

void MoreOptionsWindow::addOption(QFrame* group, const store::MoreOption& option, int top) {
    // Just one of onOff and number gets set below. showValues and Save_Click test onOff to learn
    // which, so a new kind of control needs a branch in both.
    Control control{&option};
    if (option.kind == store::MoreOption::Kind::OnOff) {
        control.onOff = new QCheckBox(option.caption, group);
        control.onOff->setObjectName(controlName(option));
        control.onOff->setGeometry(twipsRect(kMargin, top, kInnerWidth - 2 * kMargin, 255));
        control.onOff->setToolTip(option.help);
        control.onOff->setAccessibleDescription(option.help);
        // The default only stands until readOptions has put the stored value in its place.
        control.onOff->setChecked(option.defaultValue != 0);
    } else {
        auto* label = new QLabel(option.caption, group);
        label->setObjectName(controlName(option) + QStringLiteral("_label"));
        label->setGeometry(
            twipsRect(kMargin, top + 30, kInnerWidth - 3 * kMargin - kNumberWidth, 255));
        control.number = new QSpinBox(group);
        control.number->setObjectName(controlName(option));
        control.number->setGeometry(
            twipsRect(kInnerWidth - kMargin - kNumberWidth, top, kNumberWidth, 315));
        // The range must be set before the value: a spin box starts with 0 to 99 and would cut a
        // default of 300 down to 99. The option's limits have to fit in an int.
        control.number->setRange(static_cast<int>(option.lowest), static_cast<int>(option.highest));
        control.number->setSuffix(u' ' + option.unit);
        control.number->setValue(static_cast<int>(option.defaultValue));
        control.number->setToolTip(option.help);
        control.number->setAccessibleName(option.caption);
        control.number->setAccessibleDescription(option.help);
        label->setBuddy(control.number);
    }
    m_controls.push_back(control);
}

void MoreOptionsWindow::readOptions() {
    try {
        // Only the read runs off the GUI thread. Its result is handed back here, and showValues
        // then sets the widgets outside that call.
        showValues(
            platform::forms::runOffGuiThread([this] { return store::readMoreOptions(m_db); }));
    } catch (const platform::Error&) {
        // What the window shows is not what the store holds: saving it would lose the options.
        m_save->setEnabled(false);
        // Passed on to whoever ran the hook, as no message is shown here.
        throw;
    }
}

void MoreOptionsWindow::showValues(const store::MoreOptionValues& values) {
    for (const Control& control : m_controls) {
        const qint64 value = values.value(control.option->name);
        if (control.onOff != nullptr) {
            control.onOff->setChecked(value != 0);
        } else {
            // The spin box brings a stored number outside its range to the nearest limit: with a
            // highest of 3600, a stored 5000 shows as 3600, and saving then writes 3600.
            control.number->setValue(static_cast<int>(value));
        }
    }
}

void MoreOptionsWindow::Save_Click() {
    std::vector<std::pair<const store::MoreOption*, qint64>> values;
    // Takes every option, changed or not, so the write does not depend on what was read before.
    for (const Control& control : m_controls) {
        // A ticked box is saved as 1 and an empty one as 0; showValues takes any value but 0 as
        // ticked.
        values.emplace_back(control.option, control.onOff != nullptr
                                                ? qint64{control.onOff->isChecked()}
                                                : qint64{control.number->value()});
    }
    // The write captures values by reference, which relies on the call not returning before the
    // write is done.
    try {
        // The windows repaint while another program holds the store.
        platform::forms::runOffGuiThread(
            [this, &values] { store::writeMoreOptions(m_db, values); });
    } catch (const platform::Error& error) {
        // The window stays as it is, so the operator may try again or leave without saving.
        system().messageBox(
            QStringLiteral("The options could not be saved in the store, so it keeps the ones "
                           "it had.\n\n%1")
                .arg(error.message()),
            platform::msgbox::kExclamationOk, kTitle);
        // Leaves before the watch is told, which must not be given options the store did not take.
        return;
    }
    tellTheWatch(values);
    registry().unload(this);
}

void MoreOptionsWindow::tellTheWatch(
    const std::vector<std::pair<const store::MoreOption*, qint64>>& saved) {
    // Off and 0 seconds are what the watch is told if the saved list lacks the option concerned.
    bool watchOn = false;
    qint64 pollSeconds = 0;
    for (const auto& [option, value] : saved) {
        if (option->name == store::option::watch) {
            watchOn = value != 0;
        } else if (option->name == store::option::pollSeconds) {
            pollSeconds = value;
        }
    }
    m_watchStatus.optionsSaved(watchOn, std::chrono::seconds(pollSeconds));
}

// This window is hidden, not unloaded, and going there saves nothing.
void MoreOptionsWindow::LinkHealth_Click() {
    showOver(registry(), windows::linkHealth, *this);
}

void MoreOptionsWindow::Back_Click() {
    registry().unload(this);
}

// The stored values are not read here but in the hook the constructor adds.
void MoreOptionsWindow::Form_Load() {
    centreOnScreen();
}

void showMoreOptions(platform::forms::FormRegistry& windows, platform::forms::Form& from) {
    // The parameter does not hide the namespace of the same name here, because a name before :: is
    // looked up among namespaces and types, not variables.
    showOver(windows, windows::moreOptions, from);
}

}  // namespace ui
