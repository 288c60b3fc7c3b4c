#pragma once

#include <QString>
#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace platform::forms {
class ListBox;
}

// The controls and steps that the All Links and Updates windows share.
namespace ui::viewers {

// Frame1: a frame without caption that fills the window.
QFrame* addFrame(QWidget& window, int widthTwips, int heightTwips);

// List1: the unsorted list at the frame's top left; the window's caption names it.
platform::forms::ListBox* addList(QFrame* frame, int heightTwips, const QString& caption);

QPushButton* addButton(QFrame* frame, const QString& name, const QString& caption, int left,
                       int top, int width, bool enabled);

// Label1 "Path :" and the locked path box beside it, named by the window.
struct PathRow {
    QLabel* label;
    QLineEdit* box;
};
PathRow addPathRow(QFrame* frame, const QString& boxName, int topTwips);

// Sets the window's font to the largest, up to its own, at which the caption of every button
// and label fits its control: the places and sizes are fixed, and some desktops' fonts are
// wider than others.
void fitFontToCaptions(QWidget& window);

// One tick of a list window's Timer1: the list loads on the first tick only, and a load that
// fails leaves the list as it is, without a word.
void loadListOnce(int& ListPending, const std::function<void()>& ReloadList);

}  // namespace ui::viewers
