// The bare side of the start-up benchmark: a Qt Widgets window of the size given, in device
// independent pixels, with one captioned button placed as the main window's "Update Now". It links
// Qt Widgets alone, so what it pays is what any Qt program with text on its window pays.
#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <cstdlib>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const int width = argc > 2 ? std::atoi(argv[1]) : 337;
    const int height = argc > 2 ? std::atoi(argv[2]) : 158;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Baseline"));
    window.setFixedSize(width, height);
    // The button's place and size in the main window's proportions (1455 x 375 of 5055 wide).
    QPushButton button(QStringLiteral("Update Now"), &window);
    button.setGeometry(width * 1800 / 5055, width * 720 / 5055, width * 1455 / 5055,
                       width * 375 / 5055);
    window.show();
    return QApplication::exec();
}
