#include "replay/screen_view.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace kst::replay {
namespace {

constexpr int kCellWidthPx = 9;
constexpr int kCellHeightPx = 11;
constexpr int kFontAdvancePx = 9;
constexpr const char* kColourReset = "\x1b[0m";
// Drawn for a byte the terminal should not be handed as it stands (control codes could move
// its cursor; a byte of a longer character would take a cell of its own in the page but not
// on the terminal). One column wide, like every other cell.
constexpr const char* kUnshownByte = "\xEF\xBF\xBD";

using Row = GlyphRow;

std::optional<host::Colour> colourOf(const Call& call) {
    if (call.args.empty()) return std::nullopt;
    const auto* text = std::get_if<std::string>(&call.args[0]);
    if (text != nullptr) return static_cast<host::Colour>(std::strtoul(text->c_str(), nullptr, 16));
    if (const auto* number = std::get_if<int>(&call.args[0])) return static_cast<host::Colour>(*number);
    return std::nullopt;
}

void place(std::vector<Row>& rows, const Call& call, std::optional<host::Colour> colour) {
    if (call.args.empty() || !call.x || !call.y || *call.y < 0) return;
    const auto* text = std::get_if<std::string>(&call.args[0]);
    if (text == nullptr) return;
    const std::size_t row = static_cast<std::size_t>(*call.y / kCellHeightPx);
    for (std::size_t k = 0; k < text->size(); ++k) {
        const long left = *call.x + static_cast<long>(k) * kFontAdvancePx;
        if (left < 0) continue;
        const std::size_t column = static_cast<std::size_t>(left / kCellWidthPx);
        if (rows.size() <= row) rows.resize(row + 1);
        if (rows[row].size() <= column) rows[row].resize(column + 1);
        rows[row][column] = Glyph{(*text)[k], colour};
    }
}

}  // namespace

std::vector<GlyphRow> layOutCells(const std::vector<Call>& drawing) {
    std::vector<Row> rows;
    std::optional<host::Colour> colour;
    for (const Call& call : drawing) {
        if (call.call == "SetTextColor") {
            if (auto selected = colourOf(call)) colour = selected;
        } else if (call.call == "TextOutA") {
            place(rows, call, colour);
        }
    }
    return rows;
}

namespace {

std::string ansiColour(host::Colour colour) {
    char code[32];
    std::snprintf(code, sizeof code, "\x1b[38;2;%u;%u;%um", colour & 0xFFu, (colour >> 8) & 0xFFu,
                  (colour >> 16) & 0xFFu);
    return code;
}

void appendByte(std::string& out, char byte) {
    const unsigned char b = static_cast<unsigned char>(byte);
    if (b >= 0x20 && b < 0x7F) {
        out += byte;
    } else {
        out += kUnshownByte;
    }
}

std::string renderRow(const Row& row, bool colour) {
    std::size_t end = row.size();
    while (end > 0 && row[end - 1].byte == ' ') --end;
    std::string out;
    std::optional<host::Colour> shown;
    for (std::size_t i = 0; i < end; ++i) {
        const Glyph& glyph = row[i];
        if (colour && glyph.colour && glyph.colour != shown && glyph.byte != ' ') {
            out += ansiColour(*glyph.colour);
            shown = glyph.colour;
        }
        appendByte(out, glyph.byte);
    }
    if (shown) out += kColourReset;
    return out;
}

}  // namespace

// One line per row, up to the last row that shows a character. A text that starts left of
// the page is left out whole: its first cells would be missing.
std::string renderScreen(const std::vector<Call>& drawing, bool colour) {
    std::vector<Call> onPage;
    for (const Call& call : drawing) {
        if (call.call != "TextOutA" || !call.x || *call.x >= 0) onPage.push_back(call);
    }
    std::vector<std::string> lines;
    for (const Row& row : layOutCells(onPage)) lines.push_back(renderRow(row, colour));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string screen;
    for (const std::string& line : lines) {
        screen += line;
        screen += '\n';
    }
    return screen;
}

}  // namespace kst::replay
