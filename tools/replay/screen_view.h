// A terminal view of one MFD redraw: the texts it drew, laid into 9 x 11-pixel cells, row by
// row, in the page's colours when the terminal takes colour.
#pragma once

#include <string>
#include <vector>

#include "replay/script_host.h"

namespace kst::replay {

// `drawing` holds the drawing-surface calls of one redraw (SetTextColor, TextOutA with its
// position, ...), in order. With `colour`, each character carries the text colour selected
// when it was drawn (ANSI 24-bit colour codes); without, plain text.
std::string renderScreen(const std::vector<Call>& drawing, bool colour);

}  // namespace kst::replay
