/*
 * Checks the drive, folder and file lists, and the path functions beneath them, against real
 * folders on disk. The path functions get tables of plain strings, so their results do not depend
 * on the machine. The widget tests mostly build a Tree first, which makes a temporary folder the
 * current one, and then a list, which takes its starting path from that current folder; the order
 * matters. Where the user's action has to run as a handler, the list sits in a HostWindow, and a
 * FakeSystem collects the messages that a failure raises.
 */
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform/Error.h"
#include "platform/forms/DriveList.h"
#include "platform/forms/FileList.h"
#include "platform/forms/FolderList.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormRegistry.h"
#include "platform/forms/Volumes.h"
#include "support/FakeSystem.h"
#include "support/ListEntries.h"

using platform::forms::DriveList;
using platform::forms::FileList;
using platform::forms::FolderList;

namespace {

// A backslash on Windows and a slash elsewhere. The lists give their paths in native form, so the
// tests compare with this instead of a fixed slash.
const QString kSeparator = QDir::separator();

// A folder tree of the tests' own, made the current folder while the test runs, as the folder
// the program was started in.
struct Tree {
    // Remembers the old current folder before changing it, so that the destructor can put it back
    // for the next test.
    Tree() {
        QVERIFY(dir.isValid());
        previous = QDir::currentPath();
        // The canonical path has symbolic links resolved. The system reports the current folder in
        // that form too, so a list that starts there compares equal to root even where the
        // temporary folder is reached through a link.
        root = QDir::toNativeSeparators(QDir(dir.path()).canonicalPath());
        QDir::setCurrent(root);
    }
    // Runs before the members are destroyed, so the process has left the folder by the time dir
    // deletes it. Windows refuses to delete a folder that is some process's current one.
    ~Tree() { QDir::setCurrent(previous); }

    // Takes a relative path written with slashes and gives the full native one. Nothing is created
    // or looked up, so it also serves for paths that are meant not to exist.
    QString path(const QString& relative) const {
        return QDir::toNativeSeparators(root + u'/' + relative);
    }
    // Makes missing parents as well, and an existing folder is no error, so tests may name nested
    // folders in any order.
    QString folder(const QString& relative) const {
        QDir().mkpath(path(relative));
        return path(relative);
    }
    // The parent folder has to exist already, since opening a file does not make it. A file that
    // is there is overwritten. A failure ends the whole run through qFatal, because the QVERIFY
    // macros return without a value and cannot be used in a function that returns a path.
    QString file(const QString& relative, const QByteArray& content = "12345") const {
        QFile file(path(relative));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
            qFatal("cannot write a test file");
        }
        return path(relative);
    }

    // Deletes the whole tree when it is destroyed.
    QTemporaryDir dir;
    QString previous;
    // Native and canonical, without a trailing separator; the expected paths in the tests are
    // built from it.
    QString root;
};

// The folders from the root down to a folder, as the folder list names them.
QStringList namesDownTo(const QString& folder) {
    // Climbs from the folder to the root and puts each name in front of those found so far. For
    // /tmp/t/board it collects board, then t, then tmp, and last the root, giving "/", "tmp", "t",
    // "board".
    QStringList names;
    QDir dir(folder);
    while (!dir.isRoot()) {
        names.prepend(dir.dirName());
        // Cuts the last part off the path as text: /tmp/t becomes /tmp. The loop ends because each
        // pass shortens the path until a root is left.
        dir.setPath(QFileInfo(dir.path()).path());
    }
    // A root has no last part to serve as its name, so it is listed by its path, "/" or a drive
    // such as "C:\".
    names.prepend(QDir::toNativeSeparators(dir.path()));
    return names;
}

// A window of the program to hold a list, so that what the user does in it runs as a handler.
class HostWindow : public platform::forms::Form {
public:
    // The list must come from new: the window becomes its parent and deletes it. The registry and
    // the system are passed on by reference, so the tests declare them before the window, which is
    // then destroyed first.
    HostWindow(platform::forms::FormRegistry& registry, platform::System& system, QWidget* list)
        : Form(registry, QStringLiteral("host"), system) {
        // The title "Host" comes back as the title of the message in the test of a folder that
        // cannot be read.
        setUpWindow(QStringLiteral("Host"), 4000, 4000, QIcon());
        list->setParent(this);
        (new QVBoxLayout(this))->addWidget(list);
    }
};

}  // namespace

// A slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once per row. The class has no fields, so no state passes from one test to the next and the
// slots may be reordered.
class TestFileLists : public QObject {
    Q_OBJECT
private slots:
    void volumesOfferedAsDrives_data();
    void volumesOfferedAsDrives();
    void driveOfAPath_data();
    void driveOfAPath();
    void pathInFolderHasOneSeparator_data();
    void pathInFolderHasOneSeparator();
    void driveListStartsOnTheCurrentFoldersDrive();
    void settingTheDriveRaisesChange();
    void folderListShowsTheWayDownThenTheSubfolders();
    void folderPathEndsInTheSeparatorOnlyAtARoot();
    void openingAnEntryMakesItThePath();
    void folderThatCannotBeReadLeavesTheListAsItWas();
    void driveValueGivesThatDrivesCurrentFolder();
    void fileListShowsTheFilesByName();
    void oddNamesAreListedExactly();
    void nameThatIsNotTextIsListedAndMarked();
    void fileListChoicesAndClicks();
    void everyEntryIsReachableByItsText();
};

// Each row is a mount point, its file system type and whether it is offered when the home folder
// is /home/me. Neither place nor type decides alone: ext4 is offered at /mnt/data and refused at
// /boot, while /mnt takes ext4 and refuses tmpfs.
void TestFileLists::volumesOfferedAsDrives_data() {
    QTest::addColumn<QString>("root");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("offered");
    QTest::newRow("root file system") << "/" << QByteArray("ext4") << true;
    // The root folder is offered here with a type that belongs to no disk of its own, as in a
    // container. Without it such a system might have no drive to offer.
    QTest::newRow("root on overlay") << "/" << QByteArray("overlay") << true;
    QTest::newRow("usb stick") << "/media/me/STICK" << QByteArray("vfat") << true;
    QTest::newRow("udisks media") << "/run/media/me/DISC" << QByteArray("iso9660") << true;
    QTest::newRow("mounted disk") << "/mnt/data" << QByteArray("ext4") << true;
    QTest::newRow("mac volume") << "/Volumes/Backup" << QByteArray("apfs") << true;
    // This row and the next belong together: a disk mounted somewhere below the home folder is a
    // drive, but the partition that holds the home folder itself is not.
    QTest::newRow("disk inside home") << "/home/me/archive" << QByteArray("xfs") << true;
    QTest::newRow("home partition") << "/home/me" << QByteArray("ext4") << false;
    QTest::newRow("proc") << "/proc" << QByteArray("proc") << false;
    QTest::newRow("tmpfs") << "/tmp" << QByteArray("tmpfs") << false;
    QTest::newRow("tmpfs under mnt") << "/mnt/wslg" << QByteArray("tmpfs") << false;
    QTest::newRow("snap") << "/snap/core/1" << QByteArray("squashfs") << false;
    QTest::newRow("boot") << "/boot" << QByteArray("ext4") << false;
    QTest::newRow("bind of a system file") << "/etc/hosts" << QByteArray("ext4") << false;
    // Volumes are mounted below /media; the folder above them does not count as one.
    QTest::newRow("media itself") << "/media" << QByteArray("ext4") << false;
}

void TestFileLists::volumesOfferedAsDrives() {
#ifdef Q_OS_WIN
    // Ends the test before the table's values are used, since the rows hold Unix mount points.
    QSKIP("Every drive letter is offered on Windows.");
#endif
    QFETCH(QString, root);
    QFETCH(QByteArray, type);
    QFETCH(bool, offered);
    // The home folder is passed in, not asked of the system, so the rows give the same result for
    // whichever user runs them.
    QCOMPARE(platform::forms::offeredAsDrive({root, type}, QStringLiteral("/home/me")), offered);
}

void TestFileLists::driveOfAPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("drive");
#ifdef Q_OS_WIN
    QTest::newRow("drive root") << "C:\\"
                                << "C:";
    // The drive comes out in upper case and without a separator, however the path was written.
    QTest::newRow("folder") << "d:\\news\\board"
                            << "D:";
#else
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("system folder") << "/usr/share"
                                   << "/";
    QTest::newRow("volume root") << "/media/usb"
                                 << "/media/usb";
    QTest::newRow("inside a volume") << "/media/usb/news/a.txt"
                                     << "/media/usb";
    // Three of the listed drives contain this path: "/", "/media/usb" and "/media/usb/inner". The
    // deepest one is its drive, so taking the first match would be wrong.
    QTest::newRow("longest volume wins") << "/media/usb/inner/x"
                                         << "/media/usb/inner";
    // "/media/usb2" starts with the characters of "/media/usb" but is another folder. A match has
    // to end at a separator, so only "/" remains.
    QTest::newRow("a name that only begins alike") << "/media/usb2/x"
                                                   << "/";
#endif
}

void TestFileLists::driveOfAPath() {
    QFETCH(QString, path);
    QFETCH(QString, drive);
    // The drives are made up and nothing is read from disk. The Windows rows expect letters that
    // are not in this list, so there the drive has to come from the path itself.
    const QStringList drives = {QStringLiteral("/"), QStringLiteral("/media/usb"),
                                QStringLiteral("/media/usb/inner")};
    QCOMPARE(platform::forms::driveOf(path, drives), drive);
}

// A root already ends in the separator and other folders do not. Plain joining would give
// "//news.txt" for the first or "/srv/bbsnews.txt" for the second.
void TestFileLists::pathInFolderHasOneSeparator_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
#ifdef Q_OS_WIN
    QTest::newRow("file at a root") << "C:\\"
                                    << "C:\\news.txt";
    QTest::newRow("file in a subfolder") << "C:\\bbs\\files"
                                         << "C:\\bbs\\files\\news.txt";
#else
    QTest::newRow("file at a root") << "/"
                                    << "/news.txt";
    QTest::newRow("file in a subfolder") << "/srv/bbs"
                                         << "/srv/bbs/news.txt";
    // Outside Windows a backslash is an ordinary character in a name, so it must be neither turned
    // into a slash nor taken for a separator.
    QTest::newRow("a backslash is part of a name") << "/srv/a\\b"
                                                   << "/srv/a\\b/news.txt";
#endif
}

void TestFileLists::pathInFolderHasOneSeparator() {
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QCOMPARE(platform::forms::pathInFolder(folder, QStringLiteral("news.txt")), path);
}

// The tree comes first, so that the current folder is known when the list picks its starting
// drive.
void TestFileLists::driveListStartsOnTheCurrentFoldersDrive() {
    const Tree tree;
    DriveList list;
    // Read separately from the list's own reading. The entries must match one by one and in the
    // same order, so the two readings have to see the same volumes.
    const QStringList drives = platform::forms::drives();
    QVERIFY(!drives.isEmpty());
    QCOMPARE(list.count(), drives.size());
    for (int i = 0; i < drives.size(); ++i) {
        QCOMPARE(list.itemText(i), drives[i]);
    }
#ifndef Q_OS_WIN
    QCOMPARE(drives.front(), QStringLiteral("/"));
    QVERIFY(!drives.contains(QStringLiteral("/proc")));
#endif
    QCOMPARE(list.Drive(), platform::forms::driveOf(tree.root, drives));
    // The drive to fall back on has to be one that the list really offers, or choosing it would
    // fail.
    QVERIFY(drives.contains(platform::forms::fallbackDrive()));
}

// Counts the Change signals through a run of steps, so each expected number includes those before
// it. The extra entry makes sure that there are two drives to switch between on a machine with
// only one.
void TestFileLists::settingTheDriveRaisesChange() {
    DriveList list;
    list.addItem(QStringLiteral("a:"));  // a drive of this test's own
    QSignalSpy changes(&list, &DriveList::Change);
    list.setDrive(QStringLiteral("a:"));
    QCOMPARE(list.Drive(), QStringLiteral("a:"));
    QCOMPARE(changes.size(), 1);
    // Set again to the same drive, as a fallback does: a change all the same.
    list.setDrive(QStringLiteral("a:"));
    // A combo box reports a new index only when the index differs, so setDrive has to raise Change
    // itself in this case.
    QCOMPARE(changes.size(), 2);
    // The user's choice raises it too.
    list.setCurrentIndex(0);
    QCOMPARE(changes.size(), 3);
    // A name that is not among the entries is refused before anything changes: the drive stays at
    // entry 0 and the count stays at 3.
    QVERIFY_THROWS_EXCEPTION(platform::Error, list.setDrive(QStringLiteral("no such drive")));
    QCOMPARE(list.Drive(), list.itemText(0));
    QCOMPARE(changes.size(), 3);

    // Dropping the list down reads the drives again and keeps the choice.
    list.setDrive(QStringLiteral("a:"));
    list.showPopup();
    list.hidePopup();
    QCOMPARE(list.Drive(), QStringLiteral("a:"));
    // The fourth change comes from the setDrive above. Dropping the list down adds none, although
    // it reads the drives again and has to find the chosen entry afterwards.
    QCOMPARE(changes.size(), 4);
}

// The subfolders are made out of order, next to a hidden folder and a plain file, so that the
// expected entries show both the sorting and what is left out.
void TestFileLists::folderListShowsTheWayDownThenTheSubfolders() {
    const Tree tree;
    const QString current = tree.folder(QStringLiteral("board/files"));
    tree.folder(QStringLiteral("board/files/zeta"));
    tree.folder(QStringLiteral("board/files/Alpha"));
    tree.folder(QStringLiteral("board/files/beta"));
    tree.folder(QStringLiteral("board/files/.hidden"));
    tree.file(QStringLiteral("board/files/not a folder.txt"));

    FolderList list;
    QCOMPARE(list.Path(), tree.root);  // where the program started
    QSignalSpy changes(&list, &FolderList::Change);
    list.setPath(current);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(list.Path(), current);
    const QStringList down = namesDownTo(current);
    QCOMPARE(testsupport::entryTexts(list), down + QStringList({"Alpha", "beta", "zeta"}));
    // The current folder is the one marked, and each entry stands for its folder.
    const auto here = static_cast<int>(down.size()) - 1;
    // The way down and the subfolders share one numbering. If the root were /tmp/t, the way down
    // would be "/", "tmp", "t", "board", "files", so the current folder is entry 4, board is 3 and
    // Alpha is 5.
    QCOMPARE(list.ListIndex(), here);
    QCOMPARE(list.entryPath(0), QDir::toNativeSeparators(QDir::rootPath()));
    QCOMPARE(list.entryPath(here - 1), tree.path(QStringLiteral("board")));
    QCOMPARE(list.entryPath(here + 1), tree.path(QStringLiteral("board/files/Alpha")));

    // A path with a trailing separator, a dot or a relative part names the same folder.
    list.setPath(current + kSeparator);
    QCOMPARE(list.Path(), current);
    // A relative path starts from the process's current folder, here the tree's root, and not from
    // the folder the list shows. The ".." then takes back the step into zeta.
    list.setPath(QStringLiteral("board/./files/zeta/.."));
    QCOMPARE(list.Path(), current);
}

// At a root the separator is the whole name or part of it and must stay. Code that joins Path()
// with a file name therefore has to cope with both forms, as pathInFolder does.
void TestFileLists::folderPathEndsInTheSeparatorOnlyAtARoot() {
    const Tree tree;
    FolderList list;
    const QString root = QDir::toNativeSeparators(QDir::rootPath());
    list.setPath(root);
    QCOMPARE(list.Path(), root);
    QVERIFY(list.Path().endsWith(kSeparator));
    QCOMPARE(list.List(0), root);
    QCOMPARE(list.ListIndex(), 0);
    list.setPath(tree.folder(QStringLiteral("sub")));
    QVERIFY(!list.Path().endsWith(kSeparator));
}

void TestFileLists::openingAnEntryMakesItThePath() {
    const Tree tree;
    const QString current = tree.folder(QStringLiteral("a/b"));
    tree.folder(QStringLiteral("a/b/inner"));
    platform::forms::FormRegistry registry(QStringLiteral("host"));
    testsupport::FakeSystem system;
    auto* list = new FolderList;
    HostWindow window(registry, system, list);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Done before the spy exists, so that this change is not counted.
    list->setPath(current);
    QSignalSpy changes(list, &FolderList::Change);

    // A single click only marks an entry.
    const int inner = list->ListCount() - 1;
    // The subfolders follow the way down and a/b has one, so the last entry is "inner".
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, testsupport::entryCentre(*list, inner));
    QCOMPARE(list->ListIndex(), inner);
    QCOMPARE(list->Path(), current);
    QCOMPARE(changes.size(), 0);

    // A double-click opens it.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       testsupport::entryCentre(*list, inner));
    QCOMPARE(list->Path(), tree.path(QStringLiteral("a/b/inner")));
    QCOMPARE(changes.size(), 1);

    // Enter opens the marked entry: here the folder two above.
    list->setFocus();
    // The list now ends in a, b, inner, and inner has no subfolders. Three from the end is
    // therefore "a".
    list->setListIndex(list->ListCount() - 3);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(list->Path(), tree.path(QStringLiteral("a")));
    QCOMPARE(changes.size(), 2);
    QVERIFY(system.messages.isEmpty());
}

// The same failure takes two routes: setPath called by code throws to its caller, while an entry
// opened by the user turns the error into a message. Both must leave the path, the entries and the
// Change count alone.
void TestFileLists::folderThatCannotBeReadLeavesTheListAsItWas() {
    const Tree tree;
    const QString current = tree.folder(QStringLiteral("top"));
    const QString gone = tree.folder(QStringLiteral("top/gone"));
    platform::forms::FormRegistry registry(QStringLiteral("host"));
    testsupport::FakeSystem system;
    auto* list = new FolderList;
    HostWindow window(registry, system, list);
    list->setPath(current);
    const QStringList before = testsupport::entryTexts(*list);
    QSignalSpy changes(list, &FolderList::Change);

    // By code: an error, and nothing changes.
    QVERIFY_THROWS_EXCEPTION(platform::Error,
                             list->setPath(tree.path(QStringLiteral("no such folder"))));
    // A plain file is no folder to list either. It is made in the tree's root, outside the folder
    // shown, so the entries compared below do not depend on it.
    QVERIFY_THROWS_EXCEPTION(platform::Error,
                             list->setPath(tree.file(QStringLiteral("a file.txt"))));
    QCOMPARE(list->Path(), current);
    QCOMPARE(testsupport::entryTexts(*list), before);

    // By the user: the subfolder went after it was listed. One clear message, in the window.
    QVERIFY(QDir(gone).removeRecursively());
    list->setFocus();
    // The list has not been read again, so the deleted folder is still its last entry.
    list->setListIndex(list->ListCount() - 1);
    QTest::keyClick(list, Qt::Key_Enter);
    QCOMPARE(system.messages.size(), 1);
    QCOMPARE(system.messages.front().code, 48);
    QCOMPARE(system.messages.front().title, QStringLiteral("Host"));
    // The first paragraph names the step that failed and the second gives the error's own text.
    // Only the beginning is compared, so the reason after the colon may differ between platforms.
    QVERIFY(system.messages.front().prompt.startsWith(
        QStringLiteral("Opening the folder \"gone\" failed.\n\nCannot read the folder \"%1\": ")
            .arg(gone)));
    QCOMPARE(list->Path(), current);
    QCOMPARE(testsupport::entryTexts(*list), before);
    QCOMPARE(changes.size(), 0);
}

void TestFileLists::driveValueGivesThatDrivesCurrentFolder() {
    const Tree tree;
    const QString elsewhere = tree.folder(QStringLiteral("elsewhere"));
    FolderList list;
    list.setPath(elsewhere);
    // The drive that holds the tree's root, which is the current folder of this process.
    const QString startDrive = platform::forms::driveOf(tree.root, platform::forms::drives());
    // The drive the program started on: the folder it started in, wherever the list went.
    list.setPathToDrive(startDrive);
    // The list had been pointed at "elsewhere", yet the result is the process's current folder. So
    // the list's path and the current folder are separate, and setPath does not change the latter.
    QCOMPARE(list.Path(), tree.root);
#ifndef Q_OS_WIN
    // Another drive, here a volume of the test's own: its root.
    const QString other = tree.folder(QStringLiteral("volume"));
    // The folder is not among the drives of the machine, so the argument is taken as a drive by
    // its path alone.
    list.setPathToDrive(other);
    QCOMPARE(list.Path(), other);
    // A drive without a medium makes setting the path fail.
    QVERIFY_THROWS_EXCEPTION(platform::Error,
                             list.setPathToDrive(tree.path(QStringLiteral("no medium"))));
    QCOMPARE(list.Path(), other);
#endif
}

// Mirrors the folder list's rules for files: sorted by name, without hidden files and without
// subfolders.
void TestFileLists::fileListShowsTheFilesByName() {
    const Tree tree;
    const QString folder = tree.folder(QStringLiteral("news"));
    tree.file(QStringLiteral("news/b.txt"));
    tree.file(QStringLiteral("news/A.TXT"));
    tree.file(QStringLiteral("news/c"));
    tree.file(QStringLiteral("news/.hidden"));
    tree.folder(QStringLiteral("news/a folder"));

    FileList list;
    QCOMPARE(list.Path(), tree.root);  // where the program started
    list.setPath(folder);
    QCOMPARE(list.Path(), folder);
    QCOMPARE(testsupport::entryTexts(list), (QStringList{"A.TXT", "b.txt", "c"}));
    QCOMPARE(list.ListCount(), 3);
    QCOMPARE(list.List(1), QStringLiteral("b.txt"));  // the name without its folder
    // Minus one stands for no choice, and the file name is then empty.
    QCOMPARE(list.ListIndex(), -1);
    QCOMPARE(list.FileName(), QString());

    // A folder that cannot be read: an error, and the list stays as it was.
    QVERIFY_THROWS_EXCEPTION(platform::Error, list.setPath(tree.path(QStringLiteral("gone"))));
    QCOMPARE(list.Path(), folder);
    QCOMPARE(list.ListCount(), 3);

    // An empty folder lists nothing.
    list.setPath(tree.folder(QStringLiteral("empty")));
    QCOMPARE(list.ListCount(), 0);
}

// Names that a careless split, trim or re-encoding would damage: double blanks, quotes, a line
// break, characters beyond ASCII, one beyond the 16-bit range, and characters special to a shell.
void TestFileLists::oddNamesAreListedExactly() {
    const Tree tree;
    const QString folder = tree.folder(QStringLiteral("odd"));
    const QStringList names = {QStringLiteral("with blanks  and 'quotes' \"too\".txt"),
                               QStringLiteral("line\nbreak.txt"),
                               QStringLiteral("Ærø straße ñandú 日本語 🙂.txt"),
                               QStringLiteral("semi;colon & dollar$ star*.txt")};
    for (const QString& name : names) {
        tree.file(QStringLiteral("odd/") + name);
    }
    FileList list;
    list.setPath(folder);
    QCOMPARE(list.ListCount(), names.size());
    for (int i = 0; i < list.ListCount(); ++i) {
        // The place of each name depends on the sorting, so the test asks for the right number of
        // entries and for each entry to be a known name.
        QVERIFY2(names.contains(list.List(i)), qPrintable(list.List(i)));
        QVERIFY(list.isNameText(i));
        // The path made from what is listed names that very file.
        QVERIFY(QFileInfo::exists(platform::forms::pathInFolder(folder, list.List(i))));
    }
}

void TestFileLists::nameThatIsNotTextIsListedAndMarked() {
#ifndef Q_OS_UNIX
    QSKIP("File names are text on this platform.");
#else
    const Tree tree;
    const QString folder = tree.folder(QStringLiteral("bytes"));
    tree.file(QStringLiteral("bytes/good.txt"));
    // A literal replacement character is valid text, and its own file.
    tree.file(QStringLiteral("bytes/bad\uFFFD.txt"));
    // The byte FF does not occur in UTF-8, so no QString stands for this name and it has to be
    // built from bytes. The escape ends at the dot, which is no hex digit. The guard below is
    // declared after the tree and so runs before it, while the folder is still there.
    const QByteArray badName = QFile::encodeName(folder) + "/bad\xff.txt";
    const int fd = ::open(badName.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    // Qt cannot name it to remove it with the rest.
    const auto removeBadName = qScopeGuard([&badName] { ::unlink(badName.constData()); });

    FileList list;
    list.setPath(folder);
    // Both odd files must be listed even if they look alike on screen.
    QCOMPARE(list.ListCount(), 3);
    int notText = 0;
    for (int i = 0; i < list.ListCount(); ++i) {
        notText += list.isNameText(i) ? 0 : 1;
        if (list.List(i) == QStringLiteral("good.txt")) {
            QVERIFY(list.isNameText(i));
        }
    }
    // One of the two is real text that happens to hold a replacement character, so isNameText
    // cannot merely search the shown text for that character.
    QCOMPARE(notText, 1);
    QCOMPARE(list.List(2), QStringLiteral("good.txt"));
#endif
}

void TestFileLists::fileListChoicesAndClicks() {
    const Tree tree;
    const QString folder = tree.folder(QStringLiteral("f"));
    tree.file(QStringLiteral("f/one"));
    tree.file(QStringLiteral("f/two"));
    FileList list;
    list.setPath(folder);
    list.resize(200, 200);
    list.show();
    // The list must be laid out before an entry's position can be asked for and clicked.
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy clicks(&list, &FileList::Click);
    const QPoint two = testsupport::entryCentre(list, 1);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, two);
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(list.ListIndex(), 1);
    QCOMPARE(list.FileName(), QStringLiteral("two"));
    // The chosen file clicked again, as to link it once more.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, two);
    QCOMPARE(clicks.size(), 2);
    // Pointed at a folder again, no file is chosen, and no click is raised.
    list.setPath(folder);
    // The same folder was set again, so even then the list is filled anew and drops its choice.
    QCOMPARE(list.ListIndex(), -1);
    QCOMPARE(list.FileName(), QString());
    QCOMPARE(clicks.size(), 2);
}

// Reads the three lists as a screen reader would, through Qt's accessibility interfaces. No path
// is set, so the folder and file lists show the tree's root, where they started.
void TestFileLists::everyEntryIsReachableByItsText() {
    const Tree tree;
    tree.folder(QStringLiteral("Sub folder"));
    tree.file(QStringLiteral("a file.txt"));
    QWidget window;
    auto* drives = new DriveList(&window);
    auto* folders = new FolderList(&window);
    auto* files = new FileList(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(drives);
    layout->addWidget(folders);
    layout->addWidget(files);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Collects the accessible name of each child in order. Qt owns the interfaces it hands out, so
    // nothing is deleted here.
    const auto childTexts = [](QWidget* widget) {
        QStringList texts;
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(widget);
        for (int i = 0; i < list->childCount(); ++i) {
            texts << list->child(i)->text(QAccessible::Name);
        }
        return texts;
    };
    // Looks for single entries, because the names above the temporary folder differ between
    // machines. The file list below holds just one known file and is compared whole.
    QVERIFY(childTexts(folders).contains(QStringLiteral("Sub folder")));
    QVERIFY(childTexts(folders).contains(QDir::toNativeSeparators(QDir::rootPath())));
    QCOMPARE(childTexts(files), QStringList{QStringLiteral("a file.txt")});

    // The drive list reads as its chosen drive, then offers every drive as an entry.
    QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(drives);
    QCOMPARE(combo->text(QAccessible::Value), drives->Drive());
    QStringList driveTexts;
    // The first child of a combo box's interface is its list, whose children are the entries.
    QAccessibleInterface* popup = combo->child(0);
    QVERIFY(popup != nullptr);
    for (int i = 0; i < popup->childCount(); ++i) {
        driveTexts << popup->child(i)->text(QAccessible::Name);
    }
    QCOMPARE(driveTexts, platform::forms::drives());
}

// Builds the application object that widgets need and runs the slots. The moc file is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestFileLists)
#include "tst_filelists.moc"
