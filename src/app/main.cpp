#include <QApplication>

#include "app/Program.h"
#include "store/Store.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    return app::run(application, store::storePath());
}
