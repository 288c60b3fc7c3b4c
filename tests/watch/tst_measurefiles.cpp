#include <unistd.h>

#include <QThreadPool>
#include <QtTest>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/Error.h"
#include "support/FakeSystem.h"
#include "watch/MeasureFiles.h"

using platform::FileFacts;
using watch::LinkSnapshot;
using watch::MeasureFiles;

namespace {

// Files that are only names: "<n>" has the length n and changed at n * 10; a name that ends
// in "gone" is missing, one that ends in "fails" cannot be looked at. Every look is counted
// by name and by thread, from whichever thread takes it.
class NamedFiles : public testsupport::FakeSystem {
public:
    // How long each look takes, as on a slow disk.
    std::chrono::microseconds lookTakes{0};

    std::optional<FileFacts> fileFacts(QByteArrayView storedPath) override {
        const QString path = QString::fromUtf8(storedPath);
        std::this_thread::sleep_for(lookTakes);
        {
            const std::lock_guard guard(m_guard);
            m_looked.push_back(path);
            m_threads.insert(std::this_thread::get_id());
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
    std::size_t threads() {
        const std::lock_guard guard(m_guard);
        return m_threads.size();
    }

private:
    std::mutex m_guard;
    QStringList m_looked;
    std::set<std::thread::id> m_threads;
};

// The path of file i, in a folder named in several scripts; every seventh is missing.
QString pathOf(int i) {
    const QString folder = QStringLiteral("fïles ✓ ファイル/");
    return i % 7 == 3 ? folder + QStringLiteral("%1 gone").arg(i) : folder + QString::number(i);
}

// Files 0 to count - 1 in blocks as the store's read makes them.
std::vector<std::unique_ptr<LinkSnapshot::Block>> blocksOf(int count) {
    std::vector<std::unique_ptr<LinkSnapshot::Block>> blocks;
    for (int i = 0; i < count; ++i) {
        if (i % LinkSnapshot::kBlockLinks == 0) {
            blocks.push_back(std::make_unique<LinkSnapshot::Block>());
        }
        blocks.back()->append(i, "link", pathOf(i).toUtf8(), "0");
    }
    return blocks;
}

// Lets the threads of Qt's pool go back to waiting. Qt is not built for the thread checker,
// which cannot see a thread that is just done take the next helper from the pool's queue.
void settlePool() {
    QThreadPool::globalInstance()->waitForDone();
}

// Measures the files and checks each fact at its place.
void measureAndCheck(NamedFiles& files, int count) {
    settlePool();
    std::vector<std::unique_ptr<LinkSnapshot::Block>> blocks = blocksOf(count);
    MeasureFiles looks(files);
    for (const auto& block : blocks) {
        looks.add(*block);
    }
    looks.finish();
    for (int i = 0; i < count; ++i) {
        const auto place = std::div(i, static_cast<int>(LinkSnapshot::kBlockLinks));
        const LinkSnapshot::Block& block = *blocks[static_cast<std::size_t>(place.quot)];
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
    void cleanup() { settlePool(); }
    void eachFileIsLookedAtOnceAndItsFactsStandAtItsPlace_data();
    void eachFileIsLookedAtOnceAndItsFactsStandAtItsPlace();
    void blocksAreLookedAtWhileTheNextAreRead();
    void noThreadSpendsProcessorTimeAfterTheLooks();
    void failedLookReachesTheCallerAndTheOthersGoOn();
    void looksLeftBeforeAllBlocksAreInEnd();
};

void TestMeasureFiles::eachFileIsLookedAtOnceAndItsFactsStandAtItsPlace_data() {
    QTest::addColumn<int>("count");
    // None, one block, one more than a block, and many blocks.
    for (const int count : {0, 1, 128, 129, 1000, 61 * 1024 + 5}) {
        QTest::addRow("%d files", count) << count;
    }
}

void TestMeasureFiles::eachFileIsLookedAtOnceAndItsFactsStandAtItsPlace() {
    QFETCH(int, count);
    NamedFiles files;
    measureAndCheck(files, count);
    const QStringList looked = files.looked();
    QCOMPARE(looked.size(), count);
    const std::set<QString> distinct(looked.begin(), looked.end());
    QCOMPARE(distinct.size(), static_cast<std::size_t>(count));
    // The caller and one fewer than the cores at most.
    QVERIFY(files.threads() <= static_cast<std::size_t>(std::max(1, QThread::idealThreadCount())));
}

void TestMeasureFiles::blocksAreLookedAtWhileTheNextAreRead() {
    if (QThread::idealThreadCount() < 2) {
        QSKIP("one core: the caller looks at every file itself once all are in");
    }
    NamedFiles files;
    std::vector<std::unique_ptr<LinkSnapshot::Block>> blocks = blocksOf(5 * 128);
    MeasureFiles looks(files);
    for (std::size_t k = 0; k < 4; ++k) {
        looks.add(*blocks[k]);
    }
    // Those files are looked at before the caller hands in the last block.
    QTRY_COMPARE(files.looked().size(), 4 * LinkSnapshot::kBlockLinks);
    looks.add(*blocks[4]);
    looks.finish();
    QCOMPARE(files.looked().size(), 5 * 128);
}

// Between passes nothing of them looks out for work: a thread that stays asleep until the pool
// ends it costs nothing, one that spins or yields for work would.
void TestMeasureFiles::noThreadSpendsProcessorTimeAfterTheLooks() {
    if (!QFileInfo::exists(QStringLiteral("/proc/self/schedstat"))) {
        QSKIP("the system does not tell a thread's processor time");
    }
    NamedFiles files;
    files.lookTakes = std::chrono::microseconds(20);  // long enough for every thread to join in
    measureAndCheck(files, 5000);
    QVERIFY(files.threads() > 1 || QThread::idealThreadCount() < 2);
    const std::map<QString, qint64> after = othersProcessorTime();
    QTest::qSleep(200);
    for (const auto& [thread, spent] : othersProcessorTime()) {
        const auto before = after.find(thread);
        if (before != after.end()) {
            QVERIFY2(spent - before->second < 1'000'000,
                     qPrintable(QStringLiteral("thread %1 spent %2 ns")
                                    .arg(thread)
                                    .arg(spent - before->second)));
        }
    }
}

void TestMeasureFiles::failedLookReachesTheCallerAndTheOthersGoOn() {
    NamedFiles files;
    {
        std::vector<std::unique_ptr<LinkSnapshot::Block>> blocks = blocksOf(500);
        blocks[2]->append(9999, "link", "321 fails", "0");
        MeasureFiles looks(files);
        for (const auto& block : blocks) {
            looks.add(*block);
        }
        QVERIFY_THROWS_EXCEPTION(platform::Error, looks.finish());
        // Every other block was looked at all the same.
        QCOMPARE(files.looked().size(), 501);
    }
    measureAndCheck(files, 500);
}

void TestMeasureFiles::looksLeftBeforeAllBlocksAreInEnd() {
    NamedFiles files;
    std::vector<std::unique_ptr<LinkSnapshot::Block>> blocks = blocksOf(1000);
    {
        MeasureFiles looks(files);
        for (std::size_t k = 0; k < 3; ++k) {
            looks.add(*blocks[k]);
        }
    }
    // Only files of blocks that were in were looked at, and none twice; nothing looks later.
    const QStringList looked = files.looked();
    QVERIFY(looked.size() <= 3 * LinkSnapshot::kBlockLinks);
    QCOMPARE(static_cast<qsizetype>(std::set<QString>(looked.begin(), looked.end()).size()),
             looked.size());
    QTest::qWait(20);
    QCOMPARE(files.looked().size(), looked.size());
    measureAndCheck(files, 1000);
}

QTEST_GUILESS_MAIN(TestMeasureFiles)
#include "tst_measurefiles.moc"
