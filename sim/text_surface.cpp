/*
 * Builds a text picture of drawing calls. textOut writes characters at the current position,
 * taking its row from rowAt, and moveTo sets that position; the readers below then walk the sorted
 * rows from top to bottom. Blanks never overwrite, so call clear before a redraw or characters of
 * the old picture show through.
 */
#include "sim/text_surface.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace kst::sim {

void TextSurface::clear() {
    // The row contents stay: rowAt blanks a row when it takes it into use, and checks lastRow_
    // against rowCount_ before trusting it.
    rowCount_ = 0;
    position_ = {};
}

host::Point TextSurface::moveTo(int x, int y) {
    const host::Point old = position_;
    position_ = {x, y};
    return old;
}

// Null when y is new and every row is taken. A later insertion shifts the rows, so the pointer is
// for immediate use.
TextSurface::Row* TextSurface::rowAt(int y) {
    // Texts mostly follow one another along a row: the row drawn last is looked at first.
    if (lastRow_ < rowCount_ && rows_[lastRow_].y == y) return &rows_[lastRow_];
    // Rows stay sorted by y.
    int i = 0;
    while (i < rowCount_ && rows_[i].y < y) ++i;
    lastRow_ = i;
    if (i < rowCount_ && rows_[i].y == y) return &rows_[i];
    if (rowCount_ == kRows) return nullptr;
    // With rows at y 10 and 30, a new y of 20 gets i = 1 and the row at 30 moves to index 2.
    std::move_backward(rows_.begin() + i, rows_.begin() + rowCount_, rows_.begin() + rowCount_ + 1);
    rows_[i].y = y;
    rows_[i].chars.fill(' ');
    rows_[i].colours.fill(0);
    ++rowCount_;
    return &rows_[i];
}

// Text goes to the current position, which moves to the end of the text.
void TextSurface::textOut(int x, int y, const char* text, int length) {
    (void)x;
    (void)y;
    if (length <= 0) return;
    Row* row = rowAt(position_.y);
    if (row != nullptr) {
        // The characters that fall in the row's columns.
        const int first = position_.x / kCharWidth_px;
        // At x = 558 the first column is 62, so only two characters of a longer text fit; at x =
        // -18 it is -2 and the loop starts at the third character.
        const int end = std::min(length, kColumns - first);
        for (int i = std::max(0, -first); i < end; ++i) {
            if (text[i] == ' ') continue;
            row->chars[first + i] = text[i];
            row->colours[first + i] = colour_;
        }
    }
    position_.x += length * kCharWidth_px;
}

int TextSurface::textLength(const char* text) const { return static_cast<int>(std::strlen(text)); }

std::string TextSurface::text() const {
    std::string out;
    for (int i = 0; i < rowCount_; ++i) {
        std::string line(rows_[i].chars.begin(), rows_[i].chars.end());
        // For an all-blank row the search gives npos, and npos + 1 wraps to 0: the whole line goes
        // and just its newline remains.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        out += '\n';
    }
    return out;
}

void TextSurface::writeTo(std::FILE* file) const {
    for (int i = 0; i < rowCount_; ++i) {
        const auto& c = rows_[i].chars;
        int end = kColumns;
        while (end > 0 && c[end - 1] == ' ') --end;
        std::fwrite(c.data(), 1, static_cast<std::size_t>(end), file);
        std::fputc('\n', file);
    }
}

std::string TextSurface::line(int y) const {
    for (int i = 0; i < rowCount_; ++i) {
        if (rows_[i].y == y) {
            std::string line(rows_[i].chars.begin(), rows_[i].chars.end());
            line.erase(line.find_last_not_of(' ') + 1);
            return line;
        }
    }
    return {};
}

// Searches one row at a time, so a text split over two rows is not found.
bool TextSurface::contains(const char* needle) const {
    const std::string_view wanted(needle);
    for (int i = 0; i < rowCount_; ++i) {
        const auto& c = rows_[i].chars;
        if (std::string_view(c.data(), c.size()).find(wanted) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace kst::sim
