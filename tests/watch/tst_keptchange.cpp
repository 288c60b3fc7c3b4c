#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/system/FileFacts.h"
#include "watch/KeptChange.h"

using store::FileLook;
using store::KeptText;

namespace {

constexpr qint64 kKiB = 1024;

// What the process has read from files so far, as the kernel counts it.
qint64 bytesReadSoFar() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar: ")) {
            return line.mid(7).toLongLong();
        }
    }
    return -1;
}

// A folder of files that change the ways watched files change, and the looks a pass takes.
struct Files {
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes, bool append = false) const {
        QFile file(path(name));
        QVERIFY(file.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    platform::FileFacts facts(const QString& name) const {
        return platform::fileFacts(path(name).toUtf8()).value();
    }
    FileLook look(const QString& name) const {
        return watch::lookAt(path(name).toUtf8(), facts(name));
    }
    // What the pass keeps of the change since `before`, with the length stored before it.
    KeptText change(const QString& name, qint64 lengthBefore, const std::optional<FileLook>& before,
                    FileLook* after = nullptr) const {
        FileLook look;
        KeptText kept =
            watch::readChange(path(name).toUtf8(), facts(name), lengthBefore, before, look);
        if (after != nullptr) {
            *after = look;
        }
        return kept;
    }
};

QByteArray lines(int count, char mark) {
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        text += QByteArray("line ") + mark + ' ' + QByteArray::number(i) + '\n';
    }
    return text;
}

}  // namespace

class TestKeptChange : public QObject {
    Q_OBJECT
private slots:
    void whatEachWayOfChangingKeeps_data();
    void whatEachWayOfChangingKeeps();
    void aLongChangeKeepsItsFirstAndLastHalf();
    void aFileGrownByGigabytesIsReadNoFurtherThanItsKeptBytes();
    void aFileThatGrowsMeanwhileIsReadToTheLengthLogged();
    void aFileTurnedIntoAFifoIsNotWaitedFor();
    void theLookAfterIsWhatTheNextPassComparesWith();
};

void TestKeptChange::whatEachWayOfChangingKeeps_data() {
    // The file before (its look kept, unless `looked` is false), then how it changes.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("looked");
    QTest::addColumn<QString>("how");  // append, truncate, copytruncate, rename, rewrite
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<qint64>("count");
    const int added = int(KeptText::Kind::Added);
    const int rewritten = int(KeptText::Kind::Rewritten);
    const QByteArray log = lines(3, 'a');
    QTest::newRow("appended") << log << true << "append" << QByteArray("new line\n") << added
                              << QByteArray("new line\n") << false << qint64{9};
    QTest::newRow("appended, no look before")
        << log << false << "append" << QByteArray("new line\n") << added << QByteArray("new line\n")
        << false << qint64{9};
    QTest::newRow("appended past the first 4 KiB")
        << lines(50, 'a') << true << "append" << lines(300, 'b') << added << lines(300, 'b')
        << false << qint64{lines(300, 'b').size()};
    QTest::newRow("truncated") << log << true << "truncate" << QByteArray("short\n") << rewritten
                               << QByteArray("short\n") << false << qint64{6};
    QTest::newRow("truncated, no look before")
        << log << false << "truncate" << QByteArray("short\n") << rewritten << QByteArray("short\n")
        << false << qint64{6};
    // logrotate's copytruncate: the same file, emptied, then written anew past its old length.
    QTest::newRow("copytruncate, then longer")
        << log << true << "copytruncate" << lines(5, 'c') << rewritten << lines(5, 'c') << false
        << qint64{lines(5, 'c').size()};
    // logrotate's create, and an editor's save: another file under the same name.
    QTest::newRow("renamed into place, longer")
        << log << true << "rename" << log + QByteArray("and more\n") << rewritten
        << log + QByteArray("and more\n") << false << qint64{log.size() + 9};
    QTest::newRow("rewritten, same length")
        << log << true << "rewrite" << lines(3, 'z') << rewritten << lines(3, 'z') << false
        << qint64{log.size()};
    QTest::newRow("bytes that are no UTF-8 kept as they are")
        << log << true << "append" << QByteArray("caf\xe9 \xff\xfe\n") << added
        << QByteArray("caf\xe9 \xff\xfe\n") << false << qint64{8};
    QTest::newRow("binary") << log << true << "append"
                            << QByteArray(
                                   "\x7f"
                                   "ELF\0\0\x01",
                                   7)
                            << added << QByteArray() << true << qint64{7};
    QTest::newRow("emptied") << log << true << "truncate" << QByteArray() << rewritten
                             << QByteArray() << false << qint64{0};
}

void TestKeptChange::whatEachWayOfChangingKeeps() {
    QFETCH(QByteArray, before);
    QFETCH(bool, looked);
    QFETCH(QString, how);
    QFETCH(QByteArray, after);
    QFETCH(int, kind);
    QFETCH(QByteArray, kept);
    QFETCH(bool, binary);
    QFETCH(qint64, count);
    Files files;
    const QString name = QStringLiteral("board.log");
    files.write(name, before);
    const std::optional<FileLook> look = looked ? std::optional(files.look(name)) : std::nullopt;
    if (how == QLatin1String("append")) {
        files.write(name, after, true);
    } else if (how == QLatin1String("rename")) {
        files.write(QStringLiteral("new"), after);
        QVERIFY(::rename(qPrintable(files.path(QStringLiteral("new"))),
                         qPrintable(files.path(name))) == 0);
    } else {
        // truncate, copytruncate and rewrite all write in place, keeping the inode.
        files.write(name, after);
    }
    if (look) {
        // Written in place, the file keeps its inode; renamed into place, it is another file.
        QCOMPARE(files.facts(name).inode == look->inode, how != QLatin1String("rename"));
    }

    const KeptText change = files.change(name, before.size(), look);
    QCOMPARE(int(change.kind), kind);
    QCOMPARE(change.text, kept);
    QCOMPARE(change.binary, binary);
    QCOMPARE(change.count, count);
    QCOMPARE(change.leftOut, qint64{0});
    QVERIFY2(change.note.isEmpty(), qPrintable(change.note));
}

void TestKeptChange::aLongChangeKeepsItsFirstAndLastHalf() {
    Files files;
    const QString name = QStringLiteral("big.log");
    files.write(name, QByteArray(100, 'h'));
    const FileLook look = files.look(name);
    QByteArray added;
    for (int i = 0; added.size() < 200 * kKiB; ++i) {
        added += QByteArray::number(i) + ' ';
    }
    files.write(name, added, true);
    const KeptText change = files.change(name, 100, look);
    QCOMPARE(change.kind, KeptText::Kind::Added);
    QCOMPARE(change.count, added.size());
    QCOMPARE(change.text, added.first(32 * kKiB) + added.last(32 * kKiB));
    QCOMPARE(change.leftOut, added.size() - 64 * kKiB);

    // Exactly the most an update keeps is kept whole.
    files.write(name, QByteArray(100, 'h'));
    const FileLook again = files.look(name);
    files.write(name, QByteArray(64 * kKiB, 'x'), true);
    const KeptText whole = files.change(name, 100, again);
    QCOMPARE(whole.text, QByteArray(64 * kKiB, 'x'));
    QCOMPARE(whole.leftOut, qint64{0});
}

void TestKeptChange::aFileGrownByGigabytesIsReadNoFurtherThanItsKeptBytes() {
    Files files;
    const QString name = QStringLiteral("sparse.dat");
    const QString path = files.path(name);
    // 10 GiB that take no room, grown by 5 GiB of holes between a text at each end.
    constexpr qint64 kGiB = kKiB * kKiB * kKiB;
    files.write(name, "start\n");
    QVERIFY(::truncate(qPrintable(path), 10 * kGiB) == 0);
    const FileLook look = files.look(name);
    const QByteArray first = lines(4000, 'f').first(32 * kKiB);
    const QByteArray last = lines(4000, 'l').first(32 * kKiB);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(10 * kGiB));
    QCOMPARE(file.write(first), first.size());
    QVERIFY(file.seek(15 * kGiB - last.size()));
    QCOMPARE(file.write(last), last.size());
    file.close();

    const qint64 readBefore = bytesReadSoFar();
    const KeptText change = files.change(name, 10 * kGiB, look);
    const qint64 read = bytesReadSoFar() - readBefore;
    // The first bytes, to know the file, and the two halves kept; the rest is the reading of
    // the kernel's count itself.
    QVERIFY2(read >= 68 * kKiB && read <= 69 * kKiB, qPrintable(QString::number(read)));
    QCOMPARE(change.kind, KeptText::Kind::Added);
    QCOMPARE(change.count, 5 * kGiB);
    QCOMPARE(change.text, first + last);
    QCOMPARE(change.leftOut, 5 * kGiB - 64 * kKiB);
    QVERIFY(!change.binary);

    // Holes read as NULs: a growth of holes alone is binary, and keeps its count.
    QVERIFY(::truncate(qPrintable(path), 20 * kGiB) == 0);
    const KeptText holes = files.change(name, 15 * kGiB, files.look(name));
    QVERIFY(holes.binary);
    QVERIFY(holes.text.isEmpty());
    QCOMPARE(holes.count, 5 * kGiB);
}

void TestKeptChange::aFileThatGrowsMeanwhileIsReadToTheLengthLogged() {
    Files files;
    const QString name = QStringLiteral("busy.log");
    files.write(name, "one\n");
    const FileLook look = files.look(name);
    files.write(name, "two\n", true);
    const platform::FileFacts logged = files.facts(name);
    files.write(name, "three, after the look\n", true);
    FileLook after;
    const KeptText change = watch::readChange(files.path(name).toUtf8(), logged, 4, look, after);
    QCOMPARE(change.text, QByteArray("two\n"));
    QCOMPARE(after.length, qint64{8});
}

void TestKeptChange::aFileTurnedIntoAFifoIsNotWaitedFor() {
    Files files;
    const QString name = QStringLiteral("turned.log");
    files.write(name, "text\n");
    const FileLook look = files.look(name);
    files.write(name, "more\n", true);
    const platform::FileFacts logged = files.facts(name);
    // Between the look and the read another program puts a FIFO in its place, with no writer:
    // an opening that waited for one would never come back.
    QVERIFY(QFile::remove(files.path(name)));
    QVERIFY(::mkfifo(qPrintable(files.path(name)), 0600) == 0);
    FileLook after;
    const KeptText change = watch::readChange(files.path(name).toUtf8(), logged, 5, look, after);
    QCOMPARE(change.note,
             QStringLiteral("The text could not be read: it is no longer a regular file."));
    QVERIFY(change.text.isEmpty());
    QCOMPARE(change.kind, KeptText::Kind::Added);
    QCOMPARE(change.count, qint64{5});
    // Gone altogether, it says why too.
    QVERIFY(QFile::remove(files.path(name)));
    const KeptText gone = watch::readChange(files.path(name).toUtf8(), logged, 5, look, after);
    QCOMPARE(gone.note, QStringLiteral("The text could not be read: No such file or directory."));
}

void TestKeptChange::theLookAfterIsWhatTheNextPassComparesWith() {
    Files files;
    const QString name = QStringLiteral("board.log");
    files.write(name, "first\n");
    FileLook look = files.look(name);
    const platform::FileFacts first = files.facts(name);
    QCOMPARE(look.length, qint64{6});
    QCOMPARE(look.inode, first.inode);
    QCOMPARE(look.modifiedNs, first.modifiedNs);
    QCOMPARE(look.headLength, qint64{6});
    // A file that only grows is added to at each pass, with each look taken then.
    for (const char* more : {"second\n", "third\n"}) {
        const qint64 length = files.facts(name).length;
        files.write(name, more, true);
        FileLook after;
        const KeptText change = files.change(name, length, look, &after);
        QCOMPARE(change.kind, KeptText::Kind::Added);
        QCOMPARE(change.text, QByteArray(more));
        QVERIFY(after != look);
        QCOMPARE(after.headLength, files.facts(name).length);
        look = after;
    }
    // Once its first line is rewritten, the next growth is a rewrite.
    files.write(name, "FIRST\nsecond\nthird\nfourth\n");
    QCOMPARE(files.change(name, 19, look).kind, KeptText::Kind::Rewritten);
}

QTEST_GUILESS_MAIN(TestKeptChange)
#include "tst_keptchange.moc"
