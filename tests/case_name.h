// Names for the cases of value-parameterised tests, so that a case reads as what it tests
// ("Bounds/CruiseSchedule.BandFollowsAltitudeInFeet/at_3000p5_ft_climb") and not as the bytes
// of its parameter. gtest takes letters, digits and '_' in a name.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

namespace kst::testing {

// A figure as a word: its sign and point spelt out ("-0.5" -> "minus0p5"), "inf" as it is.
inline std::string figure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    std::string word;
    for (const char c : std::string_view(text)) {
        if (c == '-') word += "minus";
        else if (c == '.') word += 'p';
        else if (c != '+') word += c;
    }
    return word;
}

// The words of a text joined by '_', everything but letters and digits dropped.
inline std::string words(std::string_view text) {
    std::string joined;
    bool gap = false;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            gap = true;
            continue;
        }
        if (gap && !joined.empty()) joined += '_';
        joined += c;
        gap = false;
    }
    return joined;
}

namespace detail {
inline std::string namePart(std::string_view text) { return words(text); }
inline std::string namePart(const char* text) { return text != nullptr ? words(text) : std::string(); }
inline std::string namePart(const std::string& text) { return words(text); }
template <class Number, std::enable_if_t<std::is_arithmetic_v<Number> && !std::is_same_v<Number, bool>, int> = 0>
std::string namePart(Number value) {
    return figure(static_cast<double>(value));
}
}  // namespace detail

// The parts (texts and figures) joined by '_': caseName("at", 3000.5, "ft") -> "at_3000p5_ft".
template <class... Parts>
std::string caseName(const Parts&... parts) {
    std::string name;
    const auto add = [&name](const std::string& part) {
        if (part.empty()) return;
        if (!name.empty()) name += '_';
        name += part;
    };
    (add(detail::namePart(parts)), ...);
    return name;
}

}  // namespace kst::testing
