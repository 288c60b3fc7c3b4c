#include <QApplication>
#include <QMessageBox>

#include "store/Store.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvick Viewer V3.0"));
    QApplication::setQuitOnLastWindowClosed(false);

    try {
        auto db = store::openStore(store::storePath());
    } catch (const store::StoreError& error) {
        QMessageBox::warning(nullptr, QStringLiteral("Morvick Viewer V3.0"), error.message());
        return 1;
    }
    return 0;
}
