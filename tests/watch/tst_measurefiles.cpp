#include <unistd.h>

#include <QtTest>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/Error.h"
#include "support/FakeSystem.h"
#include "watch/MeasureFiles.h"

using platform::FileFacts;
using watch::LinkBlock;
using watch::LinkBlocks;
using watch::MeasureFiles;

Q_DECLARE_METATYPE(MeasureFiles::Caller)

namespace {

// Files that are only names: "<n>" has the length n and changed at n * 10; a name that ends
// in "gone" is missing, one that ends in "fails" cannot be looked at. Every look is counted
// by name and by thread, from whichever thread takes it.
class NamedFiles : public testsupport::FakeSystem {
public:
    // How long each look takes, as on a slow disk, and what runs before it.
    std::chrono::microseconds lookTakes{0};
    std::function<void(const QString& path)> beforeLook;

    std::optional<FileFacts> fileFacts(QByteArrayView storedPath) override {
        const QString path = QString::fromUtf8(storedPath);
        if (beforeLook) {
            beforeLook(path);
        }
        {
            const std::lock_guard guard(m_guard);
            m_looked.push_back(path);
            m_threads.insert(std::this_thread::get_id());
            ++m_byThread[std::this_thread::get_id()];
            m_mostAtOnce = std::max(m_mostAtOnce, ++m_atOnce);
        }
        std::this_thread::sleep_for(lookTakes);
        {
            const std::lock_guard guard(m_guard);
            --m_atOnce;
        }
        if (path.endsWith(QLatin1String("fails"))) {
            throw platform::Error(QStringLiteral("Cannot look at %1.").arg(path));
        }
        if (path.endsWith(QLatin1String("gone"))) {
            return std::nullopt;
        }
        const qint64 length = path.section(u'/', -1).toLongLong();
        return FileFacts{length, length * 10};
    }
    QStringList looked() {
        const std::lock_guard guard(m_guard);
        return m_looked;
    }
    // The threads that looked, and the most that looked at the same time.
    std::size_t threads() {
        const std::lock_guard guard(m_guard);
        return m_threads.size();
    }
    // The looks that the thread given made.
    int lookedBy(std::thread::id thread) {
        const std::lock_guard guard(m_guard);
        return m_byThread[thread];
    }
    int mostAtOnce() {
        const std::lock_guard guard(m_guard);
        return m_mostAtOnce;
    }

private:
    std::mutex m_guard;
    QStringList m_looked;
    std::set<std::thread::id> m_threads;
    std::map<std::thread::id, int> m_byThread;
    int m_atOnce = 0;
    int m_mostAtOnce = 0;
};

// The path of file i, in a folder named in several scripts; every seventh is missing.
QString pathOf(int i) {
    const QString folder = QStringLiteral("fïles ✓ ファイル/");
    return i % 7 == 3 ? folder + QStringLiteral("%1 gone").arg(i) : folder + QString::number(i);
}

// Files 0 to count - 1 in blocks as the store's read makes them.
LinkBlocks blocksOf(int count) {
    LinkBlocks blocks;
    for (int i = 0; i < count; ++i) {
        if (i % LinkBlock::kLinks == 0) {
            blocks.push_back(std::make_unique<LinkBlock>());
        }
        blocks.back()->append(i, pathOf(i).toUtf8(), "0");
    }
    return blocks;
}

// Measures the files on the threads given and checks each fact at its place.
void measureAndCheck(NamedFiles& files, int count, int threads,
                     MeasureFiles::Caller caller = MeasureFiles::Caller::Looks) {
    LinkBlocks blocks = blocksOf(count);
    MeasureFiles looks(files, threads, caller);
    for (const auto& block : blocks) {
        looks.add(*block);
    }
    looks.finish();
    for (int i = 0; i < count; ++i) {
        const auto place = std::div(i, static_cast<int>(LinkBlock::kLinks));
        const LinkBlock& block = *blocks[static_cast<std::size_t>(place.quot)];
        const std::optional<FileFacts>& fact = block.facts[static_cast<std::size_t>(place.rem)];
        if (i % 7 == 3) {
            QVERIFY2(!fact, qPrintable(QStringLiteral("file %1").arg(i)));
        } else {
            QVERIFY2(fact && fact->length == i && fact->modified == i * 10LL,
                     qPrintable(QStringLiteral("file %1").arg(i)));
        }
    }
}

// The processor time each thread of this process but the calling one has spent, in
// nanoseconds, by thread, where the system tells it.
std::map<QString, qint64> othersProcessorTime() {
    const QString self = QString::number(gettid());
    std::map<QString, qint64> spent;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedule(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (task != self && schedule.open(QIODevice::ReadOnly)) {
            spent[task] = schedule.readAll().split(' ').value(0).toLongLong();
        }
    }
    return spent;
}

}  // namespace

class TestMeasureFiles : public QObject {
    Q_OBJECT
private slots:
    void eachFileIsLookedAtOnceAndItsFactsStandAtItsPlace_data();
    void eachFileIsLookedAtOnceAndItsFactsStandAtItsPlace();
    void fewLinksAreLookedAtOnTheCallersThreadAlone();
    void callerThatOnlyWaitsWaitsNoLongerThanItsDeadline_data();
    void callerThatOnlyWaitsWaitsNoLongerThanItsDeadline();
    void callerThatMayLookAtLastTakesItsShare();
    void blocksAreLookedAtWhileTheNextAreRead();
    void noThreadSpendsProcessorTimeAfterTheLooks();
    void failedLookReachesTheCallerAndTheOthersGoOn_data();
    void failedLookReachesTheCallerAndTheOthersGoOn();
    void looksLeftBeforeAllBlocksAreInEnd();
};

void TestMeasureFiles::eachFileIsLookedAtOnceAndItsFactsStandAtItsPlace_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("threads");
    QTest::addColumn<MeasureFiles::Caller>("caller");
    // None, one block, one more than a block, and many blocks, on one thread and on several,
    // with the caller among them or waiting only.
    for (const MeasureFiles::Caller caller :
         {MeasureFiles::Caller::Looks, MeasureFiles::Caller::OnlyWaits}) {
        for (const int threads : {1, 2, 4}) {
            for (const int count : {0, 1, 128, 129, 1000, 61 * 1024 + 5}) {
                QTest::addRow("%d files, %d threads, the caller %s", count, threads,
                              caller == MeasureFiles::Caller::Looks ? "looking" : "waiting")
                    << count << threads << caller;
            }
        }
    }
}

void TestMeasureFiles::eachFileIsLookedAtOnceAndItsFactsStandAtItsPlace() {
    QFETCH(int, count);
    QFETCH(int, threads);
    QFETCH(MeasureFiles::Caller, caller);
    NamedFiles files;
    measureAndCheck(files, count, threads, caller);
    const QStringList looked = files.looked();
    QCOMPARE(looked.size(), count);
    const std::set<QString> distinct(looked.begin(), looked.end());
    QCOMPARE(distinct.size(), static_cast<std::size_t>(count));
    // Qt's pool may hand each block to another of the threads it keeps, but never more at once.
    QVERIFY2(files.mostAtOnce() <= threads, qPrintable(QString::number(files.mostAtOnce())));
    if (caller == MeasureFiles::Caller::OnlyWaits) {
        QCOMPARE(files.lookedBy(std::this_thread::get_id()), 0);
    }
}

// A pass over few links starts no thread: starting one costs more than the looks it would share.
void TestMeasureFiles::fewLinksAreLookedAtOnTheCallersThreadAlone() {
    NamedFiles files;
    const int few = 1000;
    measureAndCheck(files, few, MeasureFiles::threadsFor(few, false));
    QCOMPARE(files.threads(), 1u);
    for (const bool soonAfterAnother : {false, true}) {
        QCOMPARE(MeasureFiles::threadsFor(0, soonAfterAnother), 1);
        // Many links are shared among threads, never more than the cores; threads that are
        // kept cost less than new ones, so a pass soon after another takes no fewer.
        const int many = MeasureFiles::threadsFor(1'000'000, soonAfterAnother);
        QVERIFY(many >= std::min(2, QThread::idealThreadCount()));
        QVERIFY(many <= std::max(1, QThread::idealThreadCount()));
        for (const qsizetype links : {1000, 10'000, 100'000}) {
            QVERIFY(MeasureFiles::threadsFor(links, true) >=
                    MeasureFiles::threadsFor(links, false));
        }
    }
}

void TestMeasureFiles::callerThatOnlyWaitsWaitsNoLongerThanItsDeadline_data() {
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("three threads") << 3;
}

// A caller that must keep the windows painting looks at no file and waits for a look that does
// not end no longer than its deadline; once it may wait longer, every file is looked at once.
void TestMeasureFiles::callerThatOnlyWaitsWaitsNoLongerThanItsDeadline() {
    QFETCH(int, threads);
    NamedFiles files;
    std::promise<void> diskWakes;
    const std::shared_future<void> woken = diskWakes.get_future().share();
    files.beforeLook = [woken](const QString& path) {
        if (path.endsWith(QLatin1String("/130"))) {
            woken.wait();  // a disk that spins up as it is first read
        }
    };
    const int count = 300;
    LinkBlocks blocks = blocksOf(count);
    MeasureFiles looks(files, threads, MeasureFiles::Caller::OnlyWaits);
    for (const auto& block : blocks) {
        looks.add(*block);
    }
    QVERIFY(!looks.finish(QDeadlineTimer(20)));
    QCOMPARE(files.lookedBy(std::this_thread::get_id()), 0);
    diskWakes.set_value();
    QVERIFY(looks.finish());
    const QStringList looked = files.looked();
    QCOMPARE(looked.size(), count);
    QCOMPARE(static_cast<qsizetype>(std::set<QString>(looked.begin(), looked.end()).size()), count);
    for (int i = 0; i < count; ++i) {
        const std::optional<FileFacts>& fact =
            blocks[static_cast<std::size_t>(i / LinkBlock::kLinks)]
                ->facts[static_cast<std::size_t>(i % LinkBlock::kLinks)];
        QCOMPARE(fact.has_value(), i % 7 != 3);
    }
}

// One that goes on on a thread that may look takes its share of what is left.
void TestMeasureFiles::callerThatMayLookAtLastTakesItsShare() {
    NamedFiles files;
    files.lookTakes = std::chrono::microseconds(200);
    LinkBlocks blocks = blocksOf(20 * 128);
    MeasureFiles looks(files, 1, MeasureFiles::Caller::OnlyWaits);
    for (const auto& block : blocks) {
        looks.add(*block);
    }
    looks.callerMayLook();
    QVERIFY(looks.finish());
    QCOMPARE(files.looked().size(), 20 * 128);
    QVERIFY(files.lookedBy(std::this_thread::get_id()) > 0);
}

void TestMeasureFiles::blocksAreLookedAtWhileTheNextAreRead() {
    NamedFiles files;
    LinkBlocks blocks = blocksOf(5 * 128);
    MeasureFiles looks(files, 2, MeasureFiles::Caller::Looks);
    for (std::size_t k = 0; k < 4; ++k) {
        looks.add(*blocks[k]);
    }
    // Those files are looked at before the caller hands in the last block.
    QTRY_COMPARE(files.looked().size(), 4 * LinkBlock::kLinks);
    looks.add(*blocks[4]);
    looks.finish();
    QCOMPARE(files.looked().size(), 5 * 128);
}

// Between passes the threads that looked wait in Qt's pool for the next pass, or end, and spend
// no processor time meanwhile: none looks out for work.
void TestMeasureFiles::noThreadSpendsProcessorTimeAfterTheLooks() {
    if (!QFileInfo::exists(QStringLiteral("/proc/self/schedstat"))) {
        QSKIP("the system does not tell a process's threads");
    }
    NamedFiles files;
    files.lookTakes = std::chrono::microseconds(20);  // long enough for every thread to join in
    {
        LinkBlocks blocks = blocksOf(5000);
        MeasureFiles looks(files, 4, MeasureFiles::Caller::Looks);
        for (const auto& block : blocks) {
            looks.add(*block);
        }
        looks.finish();
    }
    QVERIFY(files.threads() > 1);
    const std::map<QString, qint64> after = othersProcessorTime();
    QTest::qSleep(200);
    for (const auto& [thread, spent] : othersProcessorTime()) {
        const auto earlier = after.find(thread);
        if (earlier != after.end()) {
            QVERIFY2(spent - earlier->second < 1'000'000,
                     qPrintable(QStringLiteral("thread %1 spent %2 ns")
                                    .arg(thread)
                                    .arg(spent - earlier->second)));
        }
    }
}

void TestMeasureFiles::failedLookReachesTheCallerAndTheOthersGoOn_data() {
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("four threads") << 4;
}

void TestMeasureFiles::failedLookReachesTheCallerAndTheOthersGoOn() {
    QFETCH(int, threads);
    NamedFiles files;
    {
        LinkBlocks blocks = blocksOf(500);
        blocks[2]->append(9999, "321 fails", "0");
        MeasureFiles looks(files, threads, MeasureFiles::Caller::Looks);
        for (const auto& block : blocks) {
            looks.add(*block);
        }
        QVERIFY_THROWS_EXCEPTION(platform::Error, looks.finish());
        // Every other block was looked at all the same.
        QCOMPARE(files.looked().size(), 501);
    }
    measureAndCheck(files, 500, threads);
}

void TestMeasureFiles::looksLeftBeforeAllBlocksAreInEnd() {
    NamedFiles files;
    files.lookTakes = std::chrono::microseconds(50);
    LinkBlocks blocks = blocksOf(1000);
    {
        MeasureFiles looks(files, 2, MeasureFiles::Caller::Looks);
        for (std::size_t k = 0; k < 6; ++k) {
            looks.add(*blocks[k]);
        }
    }
    // Only files of blocks that were in were looked at, and none twice; nothing looks later.
    const QStringList looked = files.looked();
    QVERIFY(looked.size() <= 6 * LinkBlock::kLinks);
    QCOMPARE(static_cast<qsizetype>(std::set<QString>(looked.begin(), looked.end()).size()),
             looked.size());
    QTest::qWait(20);
    QCOMPARE(files.looked().size(), looked.size());
    measureAndCheck(files, 1000, 2);
}

QTEST_GUILESS_MAIN(TestMeasureFiles)
#include "tst_measurefiles.moc"
