// The terminal view of a redraw.
#include "replay/screen_view.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "display_fixture.h"

namespace kst::test {
namespace {

replay::Call colourCall(const char* colour) {
    replay::Call call;
    call.call = "SetTextColor";
    call.args = {std::string(colour)};
    return call;
}

replay::Call textCall(const std::string& text, int x, int y) {
    replay::Call call;
    call.call = "TextOutA";
    call.args = {text};
    call.x = x;
    call.y = y;
    return call;
}

TEST(ScreenViewTest, LaysTextsIntoCellsWithLaterCharactersOnTop) {
    const std::vector<replay::Call> drawing = {
        colourCall("0x000000FF"),     textCall("ABC", 4, 0),
        colourCall("0x0000C000"),     textCall(" X", 13, 0),   // blank over B, X over C
        textCall("tail   ", 22, 24),  // row 2, trailing blanks cut
        textCall("   ", 4, 44),       // a row of blanks only is not shown
        textCall("neg", -5, 11),
    };
    EXPECT_EQ(replay::renderScreen(drawing, false), "A X\n\n  tail\n");
    EXPECT_EQ(replay::renderScreen(drawing, true),
              "\x1b[38;2;255;0;0mA \x1b[38;2;0;192;0mX\x1b[0m\n"  // blanks need no colour
              "\n"
              "  \x1b[38;2;0;192;0mtail\x1b[0m\n");
    EXPECT_EQ(replay::renderScreen({}, true), "");
}

TEST(ScreenViewTest, ControlAndHighBytesTakeOneHarmlessCellEach) {
    const std::vector<replay::Call> drawing = {textCall(std::string("a\x1b[2Jb\xC3\xA9"), 4, 0)};
    EXPECT_EQ(replay::renderScreen(drawing, false),
              "a\xEF\xBF\xBD[2Jb\xEF\xBF\xBD\xEF\xBF\xBD\n");
}

// Plain, the view of a real redraw is the host's screen rows, one per line.
TEST_F(DisplayTest, PlainViewOfARedrawIsItsScreen) {
    for (int page : {0, 1}) {
        autopilot.dataPageOn = page;
        const std::vector<std::string> screen = redraw();
        std::string expected;
        for (const std::string& row : screen) expected += row + "\n";
        EXPECT_EQ(replay::renderScreen(host.lastDrawing(), false), expected);
    }
    // In colour, the status page's header is dark green and its separators teal.
    autopilot.dataPageOn = 0;
    redraw();
    std::istringstream lines(replay::renderScreen(host.lastDrawing(), true));
    std::string header, blank, separator;
    std::getline(lines, header);
    std::getline(lines, blank);
    std::getline(lines, separator);
    EXPECT_EQ(header, "\x1b[38;2;0;128;0mAutopilot OFF\x1b[0m");
    EXPECT_EQ(separator, "\x1b[38;2;0;128;128m-------------------------------------\x1b[0m");
}

}  // namespace
}  // namespace kst::test
