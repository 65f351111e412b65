/*
 * Turns cell coordinates into pixels and draws formatted text there; initTextGrid must set a
 * nonzero cell size first, because moveToCell divides by it.
 */
#include "display/text_grid.h"

#include <cstdarg>

#include "display/page_format.h"

namespace kst {

int cellWidth = 0;
int cellHeight = 0;

Cell initTextGrid(host::Surface& surface, int cellWidthPx, int cellHeightPx) {
    cellWidth = cellWidthPx;
    cellHeight = cellHeightPx;
    surface.setTextAlign(host::TextAlign::UpdateCurrentPosition);
    return moveToCell(surface, 0, 0);
}

host::Point currentPosition(host::Surface& surface) {
    // moveTo returns the position it leaves, so a throwaway move to the origin reads it and the
    // next move restores it.
    const host::Point was = surface.moveTo(0, 0);
    surface.moveTo(was.x, was.y);
    return was;
}

Cell moveToCell(host::Surface& surface, int column, int row) {
    const host::Point was = currentPosition(surface);
    const int x = column >= 0 ? column * cellWidth + cellWidth / 2 : was.x;
    const int y = row >= 0 ? row * cellHeight : was.y;
    surface.moveTo(x, y);
    // With cells 10 pixels wide, column 3 gives x = 35, and (35 - 5) / 10 gives 3 again.
    return {(was.x - cellWidth / 2) / cellWidth, was.y / cellHeight};
}

void selectTextColor(host::Surface& surface, host::Colour colour) {
    surface.setBackgroundMode(host::BackgroundMode::Transparent);
    surface.setTextColour(colour);
}

Cell printAtCell(host::Surface& surface, int column, int row, const char* format, ...) {
    // As vsnprintf: a text that does not fit is cut, and it is always terminated; a
    // formatting error leaves nothing worth drawing.
    char text[kPrintBufferBytes];
    std::va_list values;
    va_start(values, format);
    formatPageText(text, sizeof text, format, values);
    va_end(values);

    const Cell was = moveToCell(surface, column, row);
    // The zeros are not the target: under initTextGrid's alignment the text starts at the current
    // position, just set by moveToCell.
    surface.textOut(0, 0, text, surface.textLength(text));
    return was;
}

}  // namespace kst
