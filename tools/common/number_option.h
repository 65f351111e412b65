// Number options of the kst command in the one number syntax (common/number_text.h): the text
// as typed is checked before CLI11 converts it, so that CLI11's own wider syntax (hexadecimal,
// a plus sign, "inf") never applies.
#pragma once

#include <cmath>
#include <string>

#include <CLI/CLI.hpp>

#include "common/number_text.h"

namespace kst::tools {

inline constexpr const char* kNumberExamples = "numbers are written as in JSON: -12, 0.5, 1e3";

// A number beyond the doubles would reach the bounds checks as "inf": it is refused here, as
// typed.
inline CLI::Option* numberOption(CLI::Option* option) {
    return option->transform(CLI::Validator(
        [](std::string& text) {
            if (!isNumberText(text)) return "'" + text + "' is not a number (" + kNumberExamples + ")";
            if (!std::isfinite(parseNumber(text).value_or(0.0))) {
                return "'" + text + "' is out of range (numbers go up to about 1.8e308)";
            }
            return std::string();
        },
        "", "number"));
}

// A count: a whole number in that syntax ("1e3" is 1000), handed on to CLI11 as digits.
inline CLI::Option* wholeNumberOption(CLI::Option* option) {
    return option->transform(CLI::Validator(
        [](std::string& text) {
            const auto value = parseWholeNumber(text);
            if (!value) return "'" + text + "' is not a whole number (" + kNumberExamples + ")";
            text = std::to_string(*value);
            return std::string();
        },
        "", "whole number"));
}

}  // namespace kst::tools
