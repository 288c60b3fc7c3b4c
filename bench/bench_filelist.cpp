// Filling the file list from a large folder against a bare listing of the same folder set as the
// rows of a QStringListModel under a QListView with uniform item sizes, in one batch, on a
// desktop of their own (a virtual screen, openbox, the session and accessibility buses).
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "platform/forms/FileList.h"
#include "support/BenchSupport.h"
#include "support/Desktop.h"

int main(int argc, char* argv[]) {
    const bench::DesktopSession desktop;
    QApplication application(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("files"));
    QDir().mkpath(folder);
    bench::makeFiles(folder, count, 8);

    std::unique_ptr<platform::forms::FileList> File1;
    std::unique_ptr<bench::BareList> bareList;
    const bench::Turns listing = bench::timedByTurns(
        11, [&] { File1->setPath(folder); },
        [&] { bareList->model.setStringList(QDir(folder).entryList(QDir::Files)); },
        [&] {
            File1 = std::make_unique<platform::forms::FileList>();
            bareList = std::make_unique<bench::BareList>();
        });
    // Both do the whole work.
    File1 = std::make_unique<platform::forms::FileList>();
    bareList = std::make_unique<bench::BareList>();
    File1->setPath(folder);
    bareList->model.setStringList(QDir(folder).entryList(QDir::Files));
    if (File1->ListCount() != count || bareList->model.rowCount() != count) {
        qFatal("the lists do not hold every file");
    }
    bench::printRow(QStringLiteral("file list, folder of %1 files").arg(count), listing.ours,
                    listing.baseline, QStringLiteral("ms"), 1.5);
    return 0;
}
