// Numbers as the kst command reads and shows them. One syntax everywhere a number is typed
// (options, trips lines) and in the JSON files: a JSON number, that is an optional minus,
// digits without a leading zero, an optional fraction and an optional exponent. No plus
// sign, hexadecimal, blanks, "inf" or "nan". Counts (jobs, modes, pads) are whole numbers in
// that syntax ("1e3" is 1000).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kst::tools {

// The syntax rule above, said once for --help.
extern const char* const kNumberSyntaxHelp;

bool isNumberText(std::string_view text);
// The value of a number in that syntax (±inf beyond the doubles); nothing for other text.
std::optional<double> parseNumber(std::string_view text);
// A whole number in that syntax within long long; nothing otherwise.
std::optional<long long> parseWholeNumber(std::string_view text);
// The shortest text that reads back to the same double, for messages.
std::string numberText(double value);

}  // namespace kst::tools
