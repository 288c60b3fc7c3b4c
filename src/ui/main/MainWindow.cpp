#include "ui/main/MainWindow.h"

#include <QApplication>
#include <QDebug>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "platform/Error.h"
#include "platform/forms/Colours.h"
#include "platform/forms/Dispatcher.h"
#include "platform/forms/FormRegistry.h"
#include "platform/forms/Geometry.h"
#include "platform/forms/HandlerScope.h"
#include "platform/forms/OffGuiThread.h"
#include "platform/system/System.h"
#include "store/MoreOptions.h"
#include "store/NumericValue.h"
#include "store/Schema.h"
#include "ui/Controls.h"
#include "ui/Credits.h"
#include "ui/Pictures.h"
#include "ui/StoreOffGuiThread.h"
#include "ui/WindowNames.h"
#include "ui/main/DesktopRequestHandlers.h"
#include "ui/main/UnseenUpdates.h"
#include "ui/viewers/KeptTextView.h"
#include "watch/WatchBetweenPasses.h"
#include "watch/WatchStatus.h"

namespace ui {

namespace {

using platform::forms::twipsRect;

const QString kTitle = QStringLiteral("Morvick Viewer V3.0");

// The banner's line for each of its twelve steps.
QString bannerLine(int step) {
    // Steps that share a case hold their line longer: at six seconds a step, the programmer line
    // of steps 3 to 5 stays for 18 seconds. Steps 1, 2 and 6 fall to the default line, and a full
    // round takes 72 seconds.
    switch (step) {
        case 3:
        case 4:
        case 5:
            return QStringLiteral("Programmer : ") + QLatin1String(credits::kProgrammers);
        case 7:
        case 8:
            return QStringLiteral("WWW : ") + QLatin1String(credits::kWeb);
        case 9:
        case 10:
            return QStringLiteral("E-Mail : ") + QLatin1String(credits::kEmail);
        case 11:
        case 12:
            return QStringLiteral("BBS : %1 %2")
                .arg(QLatin1String(credits::kBoardName), QLatin1String(credits::kBoardTelephone));
        default:
            return QStringLiteral("Morvick Viewer V3.0 from Taskerel's");
    }
}

// Each entry shows for one tick of Timer2, two seconds, so the repeated last entry stays for four.
// The list must not be empty, because Timer2_Timer divides by its size.
const QStringList kScanCaptions = {
    QStringLiteral("Morvick Viewer V3.0"),
    QStringLiteral("Is in Scan mode Now"),
    QStringLiteral("You can config it"),
    QStringLiteral("to Popup on updates"),
    QStringLiteral("and/or beep on updates."),
    QStringLiteral("Taskerel's"),
    QStringLiteral("Taskerel's"),
};

// The notification's text: how many updates, and what the first of them are.
QString updatesNotice(const watch::UpdatesAlert& alert) {
    constexpr qsizetype kLongest = 80;
    const qsizetype count = alert.count;
    if (count == 0) {
        return QStringLiteral("Updates were logged.");
    }
    QStringList lines{count == 1 ? QStringLiteral("1 update logged:")
                                 : QStringLiteral("%1 updates logged:").arg(count)};
    for (const watch::UpdatesAlert::Update& update : alert.first) {
        QString line = update.description.simplified();
        // What it added, where updates keep their text.
        if (update.kept) {
            const QString added = KeptTextView::firstLineOf(*update.kept);
            if (!added.isEmpty()) {
                line += QStringLiteral(": ") + added;
            }
        }
        if (line.size() > kLongest) {
            line = line.left(kLongest - 1) + QChar(0x2026);
        }
        lines << line;
    }
    const auto named = static_cast<qsizetype>(alert.first.size());
    if (count > named) {
        lines << QStringLiteral("and %1 more").arg(count - named);
    }
    return lines.join(u'\n');
}

// The notification of links gone missing: each by its description and path, and the rest
// counted.
QString missingNotice(const QList<watch::LinkHealth::Link>& named, qsizetype more) {
    QStringList lines;
    for (const watch::LinkHealth::Link& link : named) {
        lines << QStringLiteral("%1 (%2)").arg(link.description.simplified(), link.path);
    }
    if (more > 0) {
        lines << (named.isEmpty() ? QStringLiteral("%1 links").arg(more)
                                  : QStringLiteral("and %1 more").arg(more));
    }
    return lines.join(u'\n');
}

constexpr int kBannerSteps = 12;
constexpr int kBannerMs = 6000;
constexpr int kCaptionMs = 2000;
constexpr int kScheduleMs = 900;
// Each of these ticks also reads the flag from the store, so the store is asked about four times a
// second.
constexpr int kBlinkMs = 250;

}  // namespace

MainWindow::MainWindow(platform::forms::FormRegistry& registry, platform::db::Database& db,
                       platform::System& system, UnseenUpdates& unseen,
                       watch::WatchStatus& watchStatus)
    : Form(registry, windows::main, system),
      m_system(system),
      m_unseen(unseen),
      m_watchStatus(watchStatus),
      Timer1(addTimer(QStringLiteral("Timer1"))),
      Timer2(addTimer(QStringLiteral("Timer2"))),
      Timer3(addTimer(QStringLiteral("Timer3"))),
      Timer4(addTimer(QStringLiteral("Timer4"))),
      Data3(db, store::table::link),
      Data4(db, store::table::updates),
      Data5(db, store::table::ops),
      Data6(db, store::table::temp) {
    setUpWindow(kTitle, 5055, 2370, programIcon(), Background::LightGrey);
    for (platform::db::Recordset* records : {&Data3, &Data4, &Data5, &Data6}) {
        // A load that comes back from another window waits for a held store with the windows
        // repainting. At the program's start no window is on the screen yet, and the start is
        // quicker without the hop to the pool.
        addRecordset(*records, [records] {
            if (platform::forms::handlerRunning()) {
                openOffGuiThread(*records);
            } else {
                records->open();
            }
        });
    }

    // The watch runs while the window is loaded, from the options the store holds once it is.
    addRecordsetHook({[this] { readWatchOptions(); }, [this] { stopWatch(); }});

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Frame1->setGeometry(twipsRect(0, 0, 5055, 2175));

    Image1 = new QLabel(Frame1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(twipsRect(120, 120, 4815, 510));
    showStretched(*Image1, pictures::banner);
    Image1->setAccessibleName(kTitle);

    Command1 = addButton(Frame1, QStringLiteral("Command1"), QStringLiteral("View All links"),
                         twipsRect(120, 720, 1455, 375));
    Command2 = addButton(Frame1, QStringLiteral("Command2"), QStringLiteral("View Updates"),
                         twipsRect(120, 1200, 1455, 375));
    // Its caption blinks and may stay blank; what it does keeps one name.
    Command2->setAccessibleName(QStringLiteral("View Updates"));
    Command3 = addButton(Frame1, QStringLiteral("Command3"), QStringLiteral("Links Menu"),
                         twipsRect(120, 1680, 1455, 375));
    Command4 = addButton(Frame1, QStringLiteral("Command4"), QStringLiteral("Update Now"),
                         twipsRect(1800, 720, 1455, 375));
    Command7 = addButton(Frame1, QStringLiteral("Command7"), QStringLiteral("Help"),
                         twipsRect(1800, 1200, 1455, 375));
    Command8 = addButton(Frame1, QStringLiteral("Command8"), QStringLiteral("Scan Mode"),
                         twipsRect(1800, 1680, 1455, 375));
    Command9 = addButton(Frame1, QStringLiteral("Command9"), QStringLiteral("Config"),
                         twipsRect(3480, 720, 1455, 375));
    Command12 = addButton(Frame1, QStringLiteral("Command12"), QStringLiteral("Exit"),
                          twipsRect(3480, 1680, 1455, 375));

    onClick(Command1, [this] { Command1_Click(); });
    onClick(Command2, [this] { Command2_Click(); });
    onClick(Command3, [this] { Command3_Click(); });
    onClick(Command4, [this] { Command4_Click(); });
    onClick(Command7, [this] { Command7_Click(); });
    onClick(Command8, [this] { Command8_Click(); });
    onClick(Command9, [this] { Command9_Click(); });
    onClick(Command12, [this] { Command12_Click(); });

    // The windows a button opens come with their own work; until then it stays disabled.
    const std::pair<QPushButton*, QString> opens[] = {{Command1, windows::allLinks},
                                                      {Command2, windows::updates},
                                                      {Command3, windows::linkMenu},
                                                      {Command7, windows::help},
                                                      {Command9, windows::config}};
    for (const auto& [button, window] : opens) {
        button->setEnabled(registry.isDefined(window));
    }

    lb_text = new QLabel(QStringLiteral("Loading data"), this);
    lb_text->setObjectName(QStringLiteral("lb_text"));
    lb_text->setGeometry(twipsRect(0, 2160, 5055, 225));
    lb_text->setAlignment(Qt::AlignCenter);
    lb_text->setFrameStyle(QFrame::Box | QFrame::Plain);
    platform::forms::fixBackground(*lb_text, QPalette::Window, Qt::black);

    onTick(Timer1, [this] { Timer1_Timer(); });
    onTick(Timer2, [this] { Timer2_Timer(); });
    onTick(Timer3, [this] { Timer3_Timer(); });
    onTick(Timer4, [this] { Timer4_Timer(); });
}

MainWindow::~MainWindow() = default;

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // The other windows' Escape goes back here; here it would end the program and its watch,
    // which only "Exit" and the close box do.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    Form::keyPressEvent(event);
}

void MainWindow::Form_Load() {
    centreOnScreen();
    Timer1.setInterval(kBannerMs);
    Timer2.setInterval(kCaptionMs);
    Timer3.setInterval(kScheduleMs);
    Timer4.setInterval(kBlinkMs);
    // The counters start at 1, not 0: bannerLine numbers its steps from 1, and Timer2_Timer
    // subtracts 1 to index the captions. They are set at load because the window can be unloaded
    // and loaded again, and each load starts the rounds afresh.
    BannerStep = 1;
    CaptionStep = 1;
    schedule.FirstCheckPending = 1;
    check.UpdatesFound = 1;
    BlinkPhase = 1;
}

void MainWindow::reportStoreFailure(const QString& what, const QString& reason) {
    m_system.messageBox(what + QStringLiteral("\n\n") + reason, platform::msgbox::kExclamationOk,
                        kTitle);
}

void MainWindow::CheckForUpdates() {
    watch::CheckForUpdates(m_records, check, m_system, *this);
    // The watch follows the links as the pass left them, as another program may have added or
    // deleted some.
    if (m_watch) {
        m_watch->plan();
    }
}

void MainWindow::readWatchOptions() {
    m_watchOptions = connect(&m_watchStatus, &watch::WatchStatus::watchOptionsSaved, this,
                             &MainWindow::watchOptionsSaved);
    std::optional<store::MoreOptionValues> values;
    try {
        const auto read = [this] { return store::readMoreOptions(Data3.database()); };
        // Back from another window, the windows repaint while another program holds the store.
        values =
            platform::forms::handlerRunning() ? platform::forms::runOffGuiThread(read) : read();
    } catch (const platform::Error& error) {
        qWarning().noquote() << QStringLiteral(
                                    "The options of the program's own could not be read (%1), so "
                                    "no change is noticed between passes until the main window "
                                    "loads again.")
                                    .arg(error.message());
        return;
    }
    if (values->isOn(store::option::watch)) {
        startWatch(std::chrono::seconds(values->value(store::option::pollSeconds)));
    } else {
        m_watchStatus.watchStopped(false);
    }
}

void MainWindow::startWatch(std::chrono::seconds pollInterval) {
    m_watch = std::make_unique<watch::WatchBetweenPasses>(
        m_records, check, m_system, *this, m_watchStatus,
        [this](QObject* context, std::function<void()> steps) {
            enterFromWatch(context, std::move(steps));
        },
        [this] { CheckForUpdates(); });
    m_watch->setPollInterval(pollInterval);
    connect(m_watch.get(), &watch::WatchBetweenPasses::wentMissing, this, &MainWindow::tellMissing);
}

void MainWindow::stopWatch() {
    disconnect(m_watchOptions);
    m_watch.reset();
}

void MainWindow::enterFromWatch(QObject* context, std::function<void()> steps) {
    platform::forms::dispatch(platform::forms::Entry::Request, context,
                              [this, steps = std::move(steps)] {
                                  runHandler(QStringLiteral("Noticing a change"), steps);
                              });
}

void MainWindow::watchOptionsSaved(bool watchOn, std::chrono::seconds pollInterval) {
    // Once the window of options has saved and gone.
    QTimer::singleShot(0, this, [this, watchOn, pollInterval] {
        enterFromWatch(this, [this, watchOn, pollInterval] {
            if (!watchOn) {
                m_watch.reset();
                m_watchStatus.watchStopped(false);
            } else if (m_watch) {
                m_watch->setPollInterval(pollInterval);
            } else {
                startWatch(pollInterval);
                m_watch->plan();
            }
        });
    });
}

void MainWindow::tellMissing(const QList<watch::LinkHealth::Link>& named, qsizetype more) {
    const qsizetype count = named.size() + more;
    m_system.notifyProblem(count == 1 ? QStringLiteral("A linked file is missing")
                                      : QStringLiteral("%1 linked files are missing").arg(count),
                           missingNotice(named, more));
}

void MainWindow::ExitProgram() {
    registry().End();
}

void MainWindow::setWindowStateNormal() {
    Form::setWindowStateNormal();
}

void MainWindow::execNestedLoop(QEventLoop& loop) {
    platform::forms::HandlerScope::execNestedLoop(loop);
}

void MainWindow::storeIsDamaged(const QString& reason) {
    reportStoreFailure(QStringLiteral("The store is damaged, so checks cannot run until it is "
                                      "mended; the windows show what can still be read."),
                       reason);
}

void MainWindow::updatesAlerted(const watch::UpdatesAlert& alert) {
    // The body counts every update not yet seen, not those of this pass alone.
    m_system.notify(QStringLiteral("New Updates"), updatesNotice(m_unseen.add(alert)));
    if (QApplication::activeWindow() == nullptr) {
        if (platform::forms::Form* current = currentWindow(registry())) {
            m_system.requestAttention(*current);
        }
    }
    m_system.showUpdatesWaiting(true);
}

// With unloadFirst the main window is unloaded and must be loaded anew on return; otherwise it is
// only hidden and keeps its state. An error from showing the new window is passed on after the
// main window is back.
void MainWindow::openWindow(const QString& name, bool unloadFirst) {
    // The registry is fetched before the unload, and nothing after it uses a member of this
    // window. Keep it so, since the window may be gone by then.
    platform::forms::FormRegistry& forms = registry();
    if (unloadFirst) {
        forms.unload(this);
    } else {
        hide();
    }
    try {
        forms.show(name);
    } catch (const platform::Error&) {
        // The operator is not left without a window: the main window comes back first.
        forms.show(windows::main);
        throw;
    }
}

void MainWindow::Command1_Click() {
    // The main window is only hidden, so its timers and counters are still there when the operator
    // comes back.
    openWindow(windows::allLinks, false);
}

void MainWindow::Command2_Click() {
    try {
        // The GUI thread paints while another program holds the store (SQLITE_BUSY).
        platform::forms::runOffGuiThread([this] {
            Data6.Edit();
            Data6.setField(store::field::ny, store::flag::noNewUpdates);
            Data6.Update();
        });
    } catch (const platform::Error& error) {
        Data6.CancelUpdate();
        reportStoreFailure(
            QStringLiteral("The store could not be written, so the updates are still marked new."),
            error.message());
        return;
    }
    Command2->setAccessibleDescription(QString());
    m_unseen.seen();
    openWindow(windows::updates, false);
}

void MainWindow::Command3_Click() {
    // The main window is unloaded here, not hidden, so Form_Load runs again when it returns.
    openWindow(windows::linkMenu, true);
}

void MainWindow::Command4_Click() {
    // Runs the same check as the schedule, without waiting for its time.
    CheckForUpdates();
}

void MainWindow::Command7_Click() {
    openWindow(windows::help, false);
}

void MainWindow::Command8_Click() {
    // Being minimised is all there is to scan mode here: Timer2_Timer sees that state and starts
    // turning the captions.
    setWindowStateMinimised();
}

void MainWindow::Command9_Click() {
    openWindow(windows::config, true);
}

void MainWindow::Command12_Click() {
    ExitProgram();
}

void MainWindow::Timer1_Timer() {
    lb_text->setText(bannerLine(BannerStep));
    // The remainder wraps the step within 1 to 12: 11 gives 12, and 12 gives 0 + 1 = 1.
    BannerStep = BannerStep % kBannerSteps + 1;
}

void MainWindow::Timer2_Timer() {
    // A restored window gets its plain title back at the next tick, within two seconds.
    // CaptionStep is left alone, so the next time it is minimised the captions go on from where
    // they stopped.
    if (!isWindowMinimised()) {
        setWindowTitle(kTitle);
        return;
    }
    setWindowTitle(kScanCaptions[CaptionStep - 1]);
    // With seven captions, step 7 gives 0 + 1 = 1, so the index above stays within 0 to 6.
    CaptionStep = CaptionStep % static_cast<int>(kScanCaptions.size()) + 1;
}

void MainWindow::Timer3_Timer() {
    // The tick reads the interval once for each code: one look at the store serves them.
    const platform::db::LookAtTheFileFirst oneLook(Data5.database());
    watch::ScheduleTick(schedule, Data5, m_system, [this] { CheckForUpdates(); });
}

void MainWindow::Timer4_Timer() {
    try {
        // A store another program holds keeps the flag as last read, until a later tick.
        if (const auto flag = platform::db::unlessBusy(Data6.database(), [this] {
                return store::numericValue(Data6.field(store::field::ny));
            })) {
            UpdatesWaiting = *flag == 2;
            // Seen here or by another program that set the flag back.
            if (!UpdatesWaiting) {
                m_unseen.seen();
            }
        }
    } catch (const platform::Error&) {
        // Without the flag there is nothing to blink; the store's trouble shows elsewhere.
        UpdatesWaiting = false;
    }
    // The tray follows the flag too, also as another program sets it.
    m_system.showUpdatesWaiting(UpdatesWaiting);
    if (!UpdatesWaiting) {
        return;
    }
    // A screen reader hears what the blink shows, also while the caption is blank.
    Command2->setAccessibleDescription(QStringLiteral("New Updates"));
    if (BlinkPhase == 1) {
        Command2->setText(QStringLiteral("New Updates"));
        BlinkPhase = 2;
    } else {
        Command2->setText(QString());
        BlinkPhase = 1;
    }
}

}  // namespace ui
