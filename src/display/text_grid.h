// The text grid: formatted texts placed on an MFD drawing surface by character cell. The
// grid keeps no picture of its own; the surface's current drawing position is its only
// cursor, and a colour stays selected on the surface until the next one.
#pragma once

#include "host/host.h"

// Lets the compiler check a print's values against its format.
#if defined(__GNUC__)
#define KST_PRINTF_FORMAT(formatIndex, firstValue) \
    __attribute__((format(printf, formatIndex, firstValue)))
#else
#define KST_PRINTF_FORMAT(formatIndex, firstValue)
#endif

namespace kst {

// Character cell size in pixels, one pair for the whole module; zero until the first
// initTextGrid, which every redraw calls before anything else.
extern int cellWidth;
extern int cellHeight;

// The display colours, as the surface takes them (0x00BBGGRR).
constexpr host::Colour kGreen = 0x00C000;
constexpr host::Colour kDarkGreen = 0x008000;
constexpr host::Colour kRed = 0x0000FF;
constexpr host::Colour kDarkRed = 0x0000C0;
constexpr host::Colour kYellow = 0x00FFFF;
constexpr host::Colour kAmber = 0x00C0C0;
constexpr host::Colour kCyan = 0xC0C000;
constexpr host::Colour kTeal = 0x808000;
constexpr host::Colour kGrey = 0x808080;
constexpr host::Colour kSilver = 0xC0C0C0;

// Room for one formatted text: 251 characters and the terminating zero. Longer texts are cut.
constexpr int kPrintBufferBytes = 252;

struct Cell {
    int column = 0;
    int row = 0;
};

// Sets the cell size, turns on drawing at (and advancing) the current position, and moves to
// cell (0, 0). Returns the cell of the position before the move.
Cell initTextGrid(host::Surface& surface, int cellWidthPx, int cellHeightPx);

// The surface's current position; it is the same afterwards.
host::Point currentPosition(host::Surface& surface);

// Moves the current position to the cell's top-left corner, half a cell in from its left
// edge. A negative column keeps the current x, a negative row the current y. Returns the cell
// of the position before the move.
Cell moveToCell(host::Surface& surface, int column, int row);

// Transparent background, then the text colour.
void selectTextColor(host::Surface& surface, host::Colour colour);

// Formats printf-style, moves to the cell and draws the text there. Returns the cell of the
// position before the move.
Cell printAtCell(host::Surface& surface, int column, int row, const char* format, ...)
    KST_PRINTF_FORMAT(4, 5);

}  // namespace kst
