#include "ui/settings/ConfigWindow.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <optional>

#include "platform/Error.h"
#include "platform/forms/FormRegistry.h"
#include "platform/forms/Geometry.h"
#include "platform/forms/OffGuiThread.h"
#include "platform/forms/OptionButton.h"
#include "platform/system/System.h"
#include "store/NumericValue.h"
#include "store/Schema.h"
#include "ui/Controls.h"
#include "ui/Pictures.h"
#include "ui/StoreOffGuiThread.h"
#include "ui/WindowNames.h"
#include "ui/settings/MoreOptionsWindow.h"

namespace ui {

namespace {

using platform::forms::twipsRect;

const QString kTitle = QStringLiteral("Config Morvick Viewer V3.0");

constexpr int kWidth = 3135;
// The window grows below its designed controls for the button to the program's own options.
constexpr int kHeight = 3270;
constexpr int kHeadingTop = 240;
constexpr int kHeadingHeight = 495;
// A heading runs from 240 to 735, so a group that starts at 720 overlaps it by 15 twips and no gap
// shows between them.
constexpr int kGroupTop = 720;
constexpr int kOptionLeft = 120;
constexpr int kOptionHeight = 195;

}  // namespace

ConfigWindow::ConfigWindow(platform::forms::FormRegistry& registry, platform::db::Database& db,
                           platform::System& system)
    : Form(registry, windows::config, system), Data1(db, store::table::ops) {
    setUpWindow(kTitle, kWidth, kHeight, iconOf(pictures::config));

    Frame1 = addFrame(this, QStringLiteral("Frame1"), twipsRect(0, 0, 3135, 2655));

    Label1 = addHeading(QStringLiteral("Label1"), QStringLiteral("Check Avery"), 120, 1215);
    Label2 = addHeading(QStringLiteral("Label2"), QStringLiteral("Pop-up on Updates"), 1320, 855);
    Label3 = addHeading(QStringLiteral("Label3"), QStringLiteral("Beep on Updates"), 2160, 855);
    Frame2 = addGroup(QStringLiteral("Frame2"), Label1->text(), 120, 1215, 1815);
    Frame3 = addGroup(QStringLiteral("Frame3"), Label2->text(), 1320, 855, 615);
    Frame4 = addGroup(QStringLiteral("Frame4"), Label3->text(), 2160, 855, 615);

    // Option1 to Option11 in turn; choosing one sets the code to the value. As designed: 12
    // hours, pop-up and beep on.
    const struct {
        QFrame* group;
        const char* caption;
        int top;
        int width;
        double& code;
        double value;
        bool designed;
    } options[] = {
        {Frame2, "10 Min.", 120, 855, IntervalCode, 1, false},
        {Frame2, "30 Min.", 360, 855, IntervalCode, 2, false},
        {Frame2, "1 Hour", 600, 855, IntervalCode, 3, false},
        {Frame2, "2 Hour", 840, 855, IntervalCode, 4, false},
        {Frame2, "4 Hour", 1080, 855, IntervalCode, 5, false},
        {Frame2, "12 Hour", 1320, 975, IntervalCode, 6, true},
        {Frame2, "24 Hour", 1560, 975, IntervalCode, 7, false},
        {Frame3, "Yes", 120, 615, PopupCode, 1, true},
        {Frame3, "No", 360, 615, PopupCode, 2, false},
        {Frame4, "Yes", 120, 615, BeepCode, 1, true},
        {Frame4, "No", 360, 615, BeepCode, 2, false},
    };
    int number = 0;
    for (const auto& option : options) {
        addOption(option.group, ++number, QLatin1String(option.caption), option.top, option.width,
                  option.code, option.value, option.designed);
    }

    Command1 = addButton(Frame1, QStringLiteral("Command1"), QStringLiteral("Save"),
                         twipsRect(1560, 1560, 1335, 375));
    Command2 = addButton(Frame1, QStringLiteral("Command2"), QStringLiteral("Back to Main"),
                         twipsRect(1560, 2040, 1335, 375));
    setDefaultButton(Command2);
    onClick(Command1, [this] { Command1_Click(); });
    onClick(Command2, [this] { Command2_Click(); });
    // Hidden while "More options" is shown, so that what is chosen here stays chosen.
    MoreOptions = addButton(this, QStringLiteral("more_button"), QStringLiteral("More options…"),
                            twipsRect(1560, 2775, 1335, 375));
    onClick(MoreOptions, [this] { showMoreOptions(this->registry(), *this); });

    Data1Caption = new QLabel(this);
    Data1Caption->setObjectName(QStringLiteral("Data1"));
    Data1Caption->setGeometry(twipsRect(kWidth + 240, 120, 1140, 345));
    Data1Caption->hide();
    Data1.onReposition = [this] { Data1_Reposition(); };
    Data1.onValidate = [this] { Data1_Validate(); };
    addRecordset(Data1, [this] { openOffGuiThread(Data1); });
}

QLabel* ConfigWindow::addHeading(const QString& name, const QString& caption, int left, int width) {
    auto* heading = new QLabel(caption, Frame1);
    heading->setObjectName(name);
    heading->setGeometry(twipsRect(left, kHeadingTop, width, kHeadingHeight));
    heading->setFrameStyle(QFrame::Box | QFrame::Plain);
    heading->setAlignment(Qt::AlignCenter);
    // The two narrow columns are 855 twips, 57 pixels at 96 dots per inch, so their longer
    // captions need more than one line.
    heading->setWordWrap(true);
    return heading;
}

QFrame* ConfigWindow::addGroup(const QString& name, const QString& heading, int left, int width,
                               int height) {
    QFrame* group = addFrame(Frame1, name, twipsRect(left, kGroupTop, width, height));
    // The frame bears no caption; the heading above it names the group for a screen reader.
    group->setAccessibleName(heading);
    return group;
}

// The number must lie between 1 and 11: it makes the object name and, less one, the index into
// m_options.
void ConfigWindow::addOption(QFrame* group, int number, const QString& caption, int top, int width,
                             double& code, double value, bool designed) {
    // Each frame is the parent of its own options, so they exclude each other and no others.
    auto* option = new platform::forms::OptionButton(caption, group);
    option->setObjectName(QStringLiteral("Option%1").arg(number));
    option->setGeometry(twipsRect(kOptionLeft, top, width, kOptionHeight));
    // The design's choice is made before the code follows the option: the codes stay empty
    // until the record is read.
    option->setChecked(designed);
    // The capture binds to the member that the parameter refers to, so it stays good after this
    // call for as long as the window lives.
    on(option, &platform::forms::OptionButton::Click, QStringLiteral("\"%1\"").arg(caption),
       [&code, value] { code = value; });
    m_options[static_cast<std::size_t>(number - 1)] = option;
}

void ConfigWindow::Form_Load() {
    centreOnScreen();
}

void ConfigWindow::Form_Unload() {
    registry().BackToMain(this);
}

void ConfigWindow::Data1_Reposition() {
    using store::numericValue;
    // The fields are read off the GUI thread, which paints while another program holds the
    // store; a field that cannot be read stays unread, and its code as it was.
    std::array<std::optional<QString>, 3> read;
    platform::forms::runOffGuiThread([this, &read] {
        Form::ignoringErrors({
            [this, &read] { read[0] = Data1.field(store::field::SE); },
            [this, &read] { read[1] = Data1.field(store::field::pou); },
            [this, &read] { read[2] = Data1.field(store::field::bou); },
        });
    });
    const auto take = [](const std::optional<QString>& text, double& code) {
        if (text) {
            code = numericValue(*text);
        }
    };
    Form::ignoringErrors({
        [this] {
            Data1Caption->setText(QStringLiteral("Record: %1").arg(Data1.AbsolutePosition() + 1));
        },
        [&] { take(read[0], IntervalCode); },
        [&] { take(read[1], PopupCode); },
        [&] { take(read[2], BeepCode); },
        [this] {
            for (int k = 1; k <= 7; ++k) {
                if (IntervalCode == k) {
                    Option(k)->setChecked(true);
                }
            }
        },
        [this] {
            if (PopupCode == 1) {
                Option(8)->setChecked(true);
            } else if (PopupCode == 2) {
                Option(9)->setChecked(true);
            }
        },
        [this] {
            if (BeepCode == 1) {
                Option(10)->setChecked(true);
            } else if (BeepCode == 2) {
                Option(11)->setChecked(true);
            }
        },
    });
}

void ConfigWindow::Data1_Validate() {
    // Every move and save of the record set goes ahead.
}

void ConfigWindow::Command1_Click() {
    try {
        // The GUI thread paints while another program holds the store (SQLITE_BUSY).
        platform::forms::runOffGuiThread([this] {
            Data1.Edit();
            Data1.setField(store::field::SE, store::decimalText(IntervalCode));
            Data1.setField(store::field::pou, store::decimalText(PopupCode));
            Data1.setField(store::field::bou, store::decimalText(BeepCode));
            Data1.Update();
        });
    } catch (const platform::Error& error) {
        // The window stays as it is, so the operator may try again or leave without saving.
        Data1.CancelUpdate();
        system().messageBox(
            QStringLiteral("The options could not be saved in the store, so it keeps the ones "
                           "it had.\n\n%1")
                .arg(error.message()),
            platform::msgbox::kExclamationOk, kTitle);
        return;
    }
    registry().BackToMain(this);
}

// Writes nothing, so options clicked since the last save do not reach the store.
void ConfigWindow::Command2_Click() {
    registry().BackToMain(this);
}

}  // namespace ui
