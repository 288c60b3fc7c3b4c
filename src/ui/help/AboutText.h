#pragma once

#include <QString>
#include <array>

namespace ui::about {

// The about window's text, each line ending in a carriage return and a line feed.
QString aboutText();

// The four labels of the about window, by index: the web line, the year and the maker, four
// lines of programmers' credits, the e-mail line.
std::array<QString, 4> labelTexts();

}  // namespace ui::about
