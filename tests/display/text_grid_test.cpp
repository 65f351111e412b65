/*
 * Checks the text grid against a surface that records its calls: how cells map to pixels, how the
 * position moves, and what text comes out. Each test starts with cells of 9 by 11 pixels, so
 * column c begins at x = 9c + 4 and row r at y = 11r. printAtCell passes its formatted text to the
 * surface, whose notes the tests then read, with snprintf as the reference for the widest
 * formatting checks.
 */
#include "display/text_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "grid_surface.h"

namespace kst::test {
namespace {

class TextGridTest : public ::testing::Test {
protected:
    // Setting up the grid makes surface calls of its own, so a test that compares the whole log
    // must clear it first.
    void SetUp() override { initTextGrid(surface, 9, 11); }
    GridSurface surface;
};

TEST_F(TextGridTest, InitSetsTheCellSizeAndStartsHalfACellIn) {
    EXPECT_EQ(cellWidth, 9);
    EXPECT_EQ(cellHeight, 11);
    EXPECT_EQ(surface.log.front(), "align");
    EXPECT_EQ(surface.position.x, 4);
    EXPECT_EQ(surface.position.y, 0);
    const Cell was = moveToCell(surface, 3, 3);
    EXPECT_EQ(was.column, 0);
    EXPECT_EQ(was.row, 0);
}

TEST_F(TextGridTest, CurrentPositionLeavesThePositionWhereItWas) {
    moveToCell(surface, 5, 7);
    const host::Point p = currentPosition(surface);
    EXPECT_EQ(p.x, 49);
    EXPECT_EQ(p.y, 77);
    EXPECT_EQ(surface.position.x, 49);
    EXPECT_EQ(surface.position.y, 77);
}

TEST_F(TextGridTest, NegativeColumnOrRowKeepsThatCoordinate) {
    struct Case {
        int column, row;
        int x, y;
    };
    const Case cases[] = {
        {-1, 3, 49, 33},
        {2, -1, 22, 77},
        {-1, -1, 49, 77},
        {-7, 0, 49, 0},
        {0, 0, 4, 0},
    };
    for (const Case& c : cases) {
        // The case before has moved the position, so each one starts again from (5, 7); a kept
        // coordinate then shows as 49 or 77.
        moveToCell(surface, 5, 7);  // (49, 77)
        const Cell was = moveToCell(surface, c.column, c.row);
        EXPECT_EQ(surface.position.x, c.x) << c.column << "," << c.row;
        EXPECT_EQ(surface.position.y, c.y) << c.column << "," << c.row;
        EXPECT_EQ(was.column, 5);
        EXPECT_EQ(was.row, 7);
    }
}

TEST_F(TextGridTest, PrintDrawsAtTheCellAndReportsWhereThePreviousTextEnded) {
    Cell was = printAtCell(surface, 25, 14, "%s", "x");
    EXPECT_EQ(surface.drawnAt.back().x, 229);
    EXPECT_EQ(surface.drawnAt.back().y, 154);
    EXPECT_EQ(was.column, 0);

    printAtCell(surface, 0, 0, "%i%s", 123, "ab");
    was = moveToCell(surface, 0, 1);
    EXPECT_EQ(was.column, 5);  // (49 - 4) / 9: counted from the end of the text
    EXPECT_EQ(was.row, 0);
    was = printAtCell(surface, -1, -1, "%.1f", 2.5);
    EXPECT_EQ(was.column, 0);
    EXPECT_EQ(was.row, 1);
    EXPECT_EQ(surface.texts.back(), "2.5");
}

TEST_F(TextGridTest, EmptyTextDrawsNothingButMovesToTheCell) {
    printAtCell(surface, 13, 1, "%s", "");
    // The text call is still made, with length 0, so an empty string is noted and x stays at 13 *
    // 9 + 4 = 121.
    EXPECT_EQ(surface.texts.back(), "");
    EXPECT_EQ(surface.drawnAt.back().x, 121);
    EXPECT_EQ(surface.position.x, 121);
    EXPECT_EQ(surface.position.y, 11);
}

TEST_F(TextGridTest, ColourComesAfterTheTransparentBackground) {
    surface.log.clear();
    selectTextColor(surface, kAmber);
    ASSERT_EQ(surface.log.size(), 2u);
    EXPECT_EQ(surface.log[0], "transparent");
    EXPECT_EQ(surface.log[1], "colour " + std::to_string(0x00C0C0));
}

TEST_F(TextGridTest, FormatsBeforeMovingAndMovesBeforeDrawing) {
    surface.log.clear();
    printAtCell(surface, 1, 1, "%i", 7);
    // The surface draws at its current position and ignores the x and y given to textOut, so a
    // move after the text would misplace it.
    const std::vector<std::string> expected = {"move", "move", "move", "text"};
    EXPECT_EQ(surface.log, expected);
}

TEST_F(TextGridTest, OverlongTextIsCutToTheBuffer) {
    const std::string long300(300, 'a');
    printAtCell(surface, 0, 0, "%s", long300.c_str());
    EXPECT_EQ(surface.texts.back(), std::string(251, 'a'));

    // 1e300 has 301 digits before the point, so the number overruns the buffer by itself; the
    // front of the text must survive.
    printAtCell(surface, 0, 0, "apoapsisALT %.4f KM AGL", 1e300);
    const std::string cut = surface.texts.back();
    EXPECT_EQ(cut.size(), 251u);
    EXPECT_EQ(cut.rfind("apoapsisALT 1000000000", 0), 0u);
}

TEST_F(TextGridTest, NonFiniteNumbersPrintAsTheLibraryWritesThem) {
    const double inf = std::numeric_limits<double>::infinity();
    printAtCell(surface, 0, 0, "%.0f km : %.2f", inf, -inf);
    EXPECT_EQ(surface.texts.back(), "inf km : -inf");
    printAtCell(surface, 0, 0, "%.4f", std::nan(""));
    // Libraries may put a sign before nan, so only the word is looked for.
    EXPECT_NE(surface.texts.back().find("nan"), std::string::npos);
}

// The page's own formatting must write what vsnprintf writes: halves to even, the sign of a
// negative zero, widths, large and non-finite numbers, and the cut at the buffer's end.
TEST_F(TextGridTest, FormatsAsTheCLibraryDoes) {
    const double inf = std::numeric_limits<double>::infinity();
    // Values where a shortcut in rounding shows: 0.5 and 2.5 go to 0 and 2, while
    // 0.49999999999999994 + 0.5 rounds up to 1 in a double although the answer is 0. Others lie
    // around the 32-bit unsigned limit and 2^52, above which doubles have no fraction.
    const double numbers[] = {0.0,    -0.0,   0.5,     1.5,   2.5,    -2.5,   -0.3,  0.49999999999999994,
                              1234.5, 4294967294.5, 4294967295.5, 1e15 + 0.5, 4503599627370495.5, 4503599627370497.0, 1e300, -7.25,
                              99.995, 0.125,  inf,     -inf,  std::nan("")};
    const char* floatFormats[] = {"%.0f km", "ETA = %.0f minutes", "%.1f", "%.2f", "%.4f", "%f", "%7.0f|", "%3.2f",
                                  "%05.0f", "%-6.0f|", "%+.0f", "%.f"};
    // Has the size of the print buffer, so snprintf cuts 1e300 where printAtCell must cut it;
    // another size would make long results differ.
    char expected[kPrintBufferBytes];
    for (const char* format : floatFormats) {
        for (double value : numbers) {
            printAtCell(surface, 0, 0, format, value);
            std::snprintf(expected, sizeof expected, format, value);
            EXPECT_EQ(surface.texts.back(), expected) << format << " " << value;
        }
    }
    // Includes the lowest int, whose negation does not fit in an int.
    const int integers[] = {0, 7, -7, 42, 123, -2147483647 - 1, 2147483647};
    for (const char* format : {"Pad #%i :", "%2i|", "%d", "%5d|", "%-3i|", "%02i", "%i%%"}) {
        for (int value : integers) {
            printAtCell(surface, 0, 0, format, value);
            std::snprintf(expected, sizeof expected, format, value);
            EXPECT_EQ(surface.texts.back(), expected) << format << " " << value;
        }
    }
    printAtCell(surface, 0, 0, "%s / %12s|%-4s|", "Habana", "x", "ab");
    EXPECT_EQ(surface.texts.back(), "Habana /            x|ab  |");
    const std::string long200(200, 'b');
    // The first three pieces and their blanks take 200 + 1 + 8 + 1 = 210 characters, so the second
    // string is cut after 41 and the 9 is never reached.
    printAtCell(surface, 0, 0, "%s %.0f %s %i", long200.c_str(), 12345678.0, long200.c_str(), 9);
    std::snprintf(expected, sizeof expected, "%s %.0f %s %i", long200.c_str(), 12345678.0, long200.c_str(), 9);
    EXPECT_EQ(surface.texts.back(), expected);
    EXPECT_EQ(surface.texts.back().size(), 251u);
}

}  // namespace
}  // namespace kst::test
