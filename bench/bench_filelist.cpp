// Filling the file list from a large folder against a bare listing of the same folder put into
// a list widget in one batch.
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>
#include <memory>

#include "platform/forms/FileList.h"
#include "support/BenchSupport.h"

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("files"));
    QDir().mkpath(folder);
    bench::makeFiles(folder, count, 8);

    std::unique_ptr<platform::forms::FileList> File1;
    std::unique_ptr<QListWidget> bareList;
    const bench::Turns listing = bench::timedByTurns(
        11, [&] { File1->setPath(folder); },
        [&] { bareList->addItems(QDir(folder).entryList(QDir::Files)); },
        [&] {
            File1 = std::make_unique<platform::forms::FileList>();
            bareList = std::make_unique<QListWidget>();
        });
    // Both do the whole work.
    File1 = std::make_unique<platform::forms::FileList>();
    bareList = std::make_unique<QListWidget>();
    File1->setPath(folder);
    bareList->addItems(QDir(folder).entryList(QDir::Files));
    if (File1->ListCount() != count || bareList->count() != count) {
        qFatal("the lists do not hold every file");
    }
    bench::printRow(QStringLiteral("file list, folder of %1 files").arg(count), listing.ours,
                    listing.baseline, QStringLiteral("ms"), 1.5);
    return 0;
}
