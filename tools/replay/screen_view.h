// A terminal view of one MFD redraw: the texts it drew, laid into 9 x 11-pixel cells, row by
// row, in the page's colours when the terminal takes colour.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "replay/script_host.h"

namespace kst::replay {

struct Glyph {
    char byte = ' ';
    std::optional<host::Colour> colour;  // empty: the page selected none before drawing it
};
using GlyphRow = std::vector<Glyph>;

// The texts of one redraw laid into 9 x 11-pixel cells: a character whose left edge is at
// pixel (x, y) lands in column x div 9 and row y div 11, every character 9 pixels wide, and a
// later character, a blank included, replaces an earlier one in the same cell.
std::vector<GlyphRow> layOutCells(const std::vector<Call>& drawing);

// `drawing` holds the drawing-surface calls of one redraw (SetTextColor, TextOutA with its
// position, ...), in order. With `colour`, each character carries the text colour selected
// when it was drawn (ANSI 24-bit colour codes); without, plain text.
std::string renderScreen(const std::vector<Call>& drawing, bool colour);

}  // namespace kst::replay
