#include <QtTest>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "platform/Error.h"
#include "support/FakeSystem.h"
#include "watch/MeasureFiles.h"

using platform::FileFacts;
using watch::MeasureFiles;

namespace {

// Files that are only names: "<n>" has the length n and changed at n * 10; a name that ends
// in "gone" is missing, one that ends in "fails" cannot be looked at. Every look is counted
// by name, from whichever thread takes it.
class NamedFiles : public testsupport::FakeSystem {
public:
    std::optional<FileFacts> fileFacts(QByteArrayView storedPath) override {
        const QString path = QString::fromUtf8(storedPath);
        {
            const std::lock_guard guard(m_guard);
            m_looked.push_back(path);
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

private:
    std::mutex m_guard;
    QStringList m_looked;
};

// The path of file i: the same folder name in other scripts, so that every path crosses
// from text to bytes and back; every seventh is missing.
QString pathOf(int i) {
    const QString folder = QStringLiteral("fïles ✓ ファイル/");
    return i % 7 == 3 ? folder + QStringLiteral("%1 gone").arg(i) : folder + QString::number(i);
}

// Hands in the files, half as text and half as bytes, and checks each fact at its place.
void measureAndCheck(NamedFiles& files, int count) {
    MeasureFiles looks(files, static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 0) {
            looks.add(pathOf(i));
        } else {
            looks.add(QByteArrayView(pathOf(i).toUtf8()));
        }
    }
    const std::vector<std::optional<FileFacts>> facts = looks.facts();
    QCOMPARE(facts.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::optional<FileFacts>& fact = facts[static_cast<std::size_t>(i)];
        if (i % 7 == 3) {
            QVERIFY2(!fact, qPrintable(QStringLiteral("file %1").arg(i)));
        } else {
            QVERIFY2(fact && fact->length == i && fact->modified == i * 10LL,
                     qPrintable(QStringLiteral("file %1").arg(i)));
        }
    }
}

}  // namespace

class TestMeasureFiles : public QObject {
    Q_OBJECT
private slots:
    void eachFileIsLookedAtOnceAndItsFactsStandAtItsPlace_data();
    void eachFileIsLookedAtOnceAndItsFactsStandAtItsPlace();
    void manyRoundsBackToBackKeepTheirOwnFiles();
    void failedLookReachesTheCallerAndTheHelpersGoOn();
    void roundLeftBeforeAllFilesAreInEnds();
};

void TestMeasureFiles::eachFileIsLookedAtOnceAndItsFactsStandAtItsPlace_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("helpersWokenFirst");
    // Around the sizes where the files are shared out differently: none, one block for the
    // caller alone, one more than a block, the most files a block takes, and many blocks.
    for (const int count : {0, 1, 16, 17, 1000, 61 * 1024 + 5}) {
        QTest::addRow("%d files, helpers asleep", count) << count << false;
        QTest::addRow("%d files, helpers woken", count) << count << true;
    }
}

void TestMeasureFiles::eachFileIsLookedAtOnceAndItsFactsStandAtItsPlace() {
    QFETCH(int, count);
    QFETCH(bool, helpersWokenFirst);
    NamedFiles files;
    if (helpersWokenFirst) {
        MeasureFiles::standBy();
    }
    measureAndCheck(files, count);
    const QStringList looked = files.looked();
    QCOMPARE(looked.size(), count);
    const std::set<QString> distinct(looked.begin(), looked.end());
    QCOMPARE(distinct.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        QVERIFY(distinct.count(pathOf(i)) == 1);
    }
}

// A helper that comes late to one round must not look at the files of the next.
void TestMeasureFiles::manyRoundsBackToBackKeepTheirOwnFiles() {
    NamedFiles files;
    qsizetype handedIn = 0;
    for (int round = 0; round < 300; ++round) {
        if (round % 3 != 0) {
            MeasureFiles::standBy();
        }
        const int count = 17 + round % 5 * 40;
        measureAndCheck(files, count);
        handedIn += count;
        if (QTest::currentTestFailed()) {
            QFAIL(qPrintable(QStringLiteral("round %1").arg(round)));
        }
    }
    QCOMPARE(files.looked().size(), handedIn);
}

void TestMeasureFiles::failedLookReachesTheCallerAndTheHelpersGoOn() {
    NamedFiles files;
    MeasureFiles::standBy();
    {
        MeasureFiles looks(files, 500);
        for (int i = 0; i < 500; ++i) {
            looks.add(i == 321 ? QStringLiteral("321 fails") : QString::number(i));
        }
        QVERIFY_THROWS_EXCEPTION(platform::Error, looks.facts());
    }
    measureAndCheck(files, 500);
}

void TestMeasureFiles::roundLeftBeforeAllFilesAreInEnds() {
    NamedFiles files;
    MeasureFiles::standBy();
    {
        MeasureFiles looks(files, 1000);
        for (int i = 0; i < 400; ++i) {
            looks.add(pathOf(i));
        }
    }
    // Only files of blocks that were in were looked at, and none twice.
    const QStringList looked = files.looked();
    QVERIFY(looked.size() <= 400);
    QCOMPARE(static_cast<qsizetype>(std::set<QString>(looked.begin(), looked.end()).size()),
             looked.size());
    measureAndCheck(files, 1000);
}

QTEST_GUILESS_MAIN(TestMeasureFiles)
#include "tst_measurefiles.moc"
