// The bare programs the list windows are measured against, as a Qt developer would write them:
// a window with one button that opens a list window of the same size as ours, whose QListView
// (uniform item sizes) over a QStringListModel shows every record's description, read in one
// query; "Remove it" deletes the chosen record by its row id and takes its row out of the model.
//     bench_list_baseline updates|links STORE MAIN_WIDTH MAIN_HEIGHT LIST_WIDTH LIST_HEIGHT
//     bench_list_baseline timer WIDTH HEIGHT     a window with a 250 ms timer, at rest
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace {

// A place given in twips of a window of the size in twips, on a window of the size in pixels.
QRect scaled(const QSize& pixels, const QSize& twips, int left, int top, int width, int height) {
    const double x = pixels.width() / static_cast<double>(twips.width());
    const double y = pixels.height() / static_cast<double>(twips.height());
    return {static_cast<int>(left * x), static_cast<int>(top * y), static_cast<int>(width * x),
            static_cast<int>(height * y)};
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString mode = arguments.value(1);
    if (mode == QLatin1String("timer")) {
        QWidget window;
        window.setWindowTitle(QStringLiteral("Bare timer"));
        window.setFixedSize(arguments.value(2).toInt(), arguments.value(3).toInt());
        QTimer timer;
        int ticks = 0;
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(250);
        window.show();
        return QApplication::exec();
    }
    const bool updates = mode == QLatin1String("updates");
    SQLite::Database store(arguments.value(2).toStdString(), SQLite::OPEN_READWRITE);
    store.exec("PRAGMA synchronous = FULL");
    const QSize mainSize(arguments.value(3).toInt(), arguments.value(4).toInt());
    const QSize listSize(arguments.value(5).toInt(), arguments.value(6).toInt());

    QWidget main;
    main.setWindowTitle(QStringLiteral("Bare list program"));
    main.setFixedSize(mainSize);
    QPushButton open(updates ? QStringLiteral("View Updates") : QStringLiteral("View All links"),
                     &main);
    open.setGeometry(scaled(mainSize, {5055, 2370}, 120, updates ? 1200 : 720, 1455, 375));

    const QSize listTwips = updates ? QSize(6495, 2535) : QSize(5175, 3135);
    QWidget window;
    window.setWindowTitle(updates ? QStringLiteral("Updates") : QStringLiteral("All Link's"));
    window.setFixedSize(listSize);
    QListView list(&window);
    list.setUniformItemSizes(true);
    list.setGeometry(scaled(listSize, listTwips, 120, 240, 4935, updates ? 1815 : 2010));
    QStringListModel model;
    list.setModel(&model);
    QPushButton remove(QStringLiteral("Remove it"), &window);
    remove.setGeometry(scaled(listSize, listTwips, 5160, 1560, 1215, 375));
    remove.setVisible(updates);

    std::vector<qint64> rowids;
    QObject::connect(&open, &QPushButton::clicked, [&] {
        main.hide();
        window.show();
        SQLite::Statement query(store, updates ? "SELECT rowid, desc FROM updates"
                                               : "SELECT rowid, \"Desc\" FROM link");
        QStringList descriptions;
        while (query.executeStep()) {
            rowids.push_back(query.getColumn(0).getInt64());
            descriptions << QString::fromUtf8(query.getColumn(1).getText());
        }
        model.setStringList(descriptions);
    });
    QObject::connect(&remove, &QPushButton::clicked, [&] {
        const int row = list.currentIndex().row();
        if (row < 0) {
            return;
        }
        SQLite::Statement erase(store, "DELETE FROM updates WHERE rowid = ?");
        erase.bind(1, static_cast<int64_t>(rowids[static_cast<std::size_t>(row)]));
        erase.exec();
        rowids.erase(rowids.begin() + row);
        model.removeRows(row, 1);
    });
    main.show();
    return QApplication::exec();
}
