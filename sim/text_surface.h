// A drawing surface that keeps what is drawn as text: a fixed-pitch font 9 px wide, each
// text placed by its pixel position. Rows are the distinct y positions drawn at, in order;
// within a row a character falls in column x / 9. Later text overwrites earlier text, and
// each character keeps the colour it was drawn in.
// Holds no heap memory, so redraws do not allocate.
#pragma once

#include <array>
#include <cstdio>
#include <string>

#include "host/host.h"

namespace kst::sim {

class TextSurface final : public host::Surface {
public:
    static constexpr int kCharWidth_px = 9;
    static constexpr int kColumns = 64;
    static constexpr int kRows = 64;

    void clear();
    std::string text() const;  // one line per row, trailing blanks cut
    // The row drawn at y (within half a character height), or an empty view.
    std::string line(int y) const;
    bool contains(const char* needle) const;
    void writeTo(std::FILE* file) const;  // as text(), without building a string

    // The drawn rows, in order of y: their y, characters (blank: ' ') and colours.
    struct RowView {
        int y;
        const char* chars;
        const host::Colour* colours;
    };
    int rowCount() const { return rowCount_; }
    RowView row(int i) const { return {rows_[i].y, rows_[i].chars.data(), rows_[i].colours.data()}; }

    void setTextAlign(host::TextAlign align) override { (void)align; }
    host::Point moveTo(int x, int y) override;
    void setBackgroundMode(host::BackgroundMode mode) override { (void)mode; }
    void setTextColour(host::Colour colour) override { colour_ = colour; }
    void textOut(int x, int y, const char* text, int length) override;
    int textLength(const char* text) const override;

private:
    struct Row {
        int y = 0;
        std::array<char, kColumns> chars{};
        std::array<host::Colour, kColumns> colours{};
    };
    Row* rowAt(int y);

    host::Point position_{};
    int lastRow_ = 0;  // where rowAt last found or made a row
    host::Colour colour_ = 0;
    std::array<Row, kRows> rows_{};
    int rowCount_ = 0;
};

}  // namespace kst::sim
