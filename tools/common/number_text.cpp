/*
 * Checks, converts and prints numbers under one grammar. `isNumberText` walks the text once with
 * an index; `parseNumber` converts only what it accepts, and `parseWholeNumber` narrows that
 * result further, so the wider forms `strtod` knows do not get through. `numberText` goes the
 * other way and also has words for infinities and nan, which the parsers refuse as text.
 */
#include "common/number_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kst::tools {
namespace {

bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Skips a run of digits from `i`; false when there is none.
bool digits(std::string_view text, std::size_t& i) {
    const std::size_t start = i;
    while (i < text.size() && digit(text[i])) ++i;
    return i > start;
}

}  // namespace

const char* const kNumberSyntaxHelp =
    "Numbers, in options and trips lines as in the vessel and world files, are written as in JSON: an optional "
    "minus, digits, an optional fraction and exponent (-12, 0.5, 1e3); no plus sign, hexadecimal, inf or nan. "
    "Counts and pads are whole numbers (1e3 is 1000).";

bool isNumberText(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    // A leading zero stands alone: in "012" the index stops at 1, so the comparison with the
    // length at the end fails.
    if (i < text.size() && text[i] == '0') {
        ++i;
    } else if (!digits(text, i)) {
        return false;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits(text, i)) return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits(text, i)) return false;
    }
    return i == text.size();
}

std::optional<double> parseNumber(std::string_view text) {
    if (!isNumberText(text)) return std::nullopt;
    const std::string copy(text);  // strtod wants a terminated string; the syntax is checked
    return std::strtod(copy.c_str(), nullptr);
}

std::optional<long long> parseWholeNumber(std::string_view text) {
    const std::optional<double> value = parseNumber(text);
    // 2^63 and beyond do not fit; below it every double that is whole converts exactly.
    constexpr double kLimit = 9223372036854775808.0;
    // Infinity equals its own floor, so 1e999 is turned away by the limit; 0.5 already differs
    // from its floor, 0.
    if (!value || *value != std::floor(*value) || !(std::fabs(*value) < kLimit)) return std::nullopt;
    return static_cast<long long>(*value);
}

std::string numberText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[32];
    // `to_chars` writes no terminator, so the string is built up to `end`.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

}  // namespace kst::tools
