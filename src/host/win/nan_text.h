// The UCRT writes a NaN as "nan(ind)" or "nan(snan)"; glibc and the C99 form write "nan". The
// module's texts are the same on every host, so KST.dll's formatter drops the detail.
#pragma once

#include <cstddef>

namespace kst::win {

inline bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Removes a parenthesised part that follows the word "nan", in place (a part cut off by the
// end of the text goes too). Returns how many bytes were taken out.
inline int dropNanDetail(char* text) {
    int dropped = 0;
    char* out = text;
    for (const char* in = text; *in != '\0';) {
        const bool afterNan = out - text >= 3 && out[-3] == 'n' && out[-2] == 'a' && out[-1] == 'n' &&
                              (out - text == 3 || !isLetter(out[-4]));
        if (afterNan && *in == '(') {
            const char* close = in;
            while (*close != '\0' && *close != ')') ++close;
            const char* next = *close == ')' ? close + 1 : close;
            dropped += static_cast<int>(next - in);
            in = next;
            continue;
        }
        *out++ = *in++;
    }
    *out = '\0';
    return dropped;
}

// The C99 snprintf result for a whole formatted text: the text without its NaN details, cut to
// `count` bytes with the terminator, and its length as if nothing had been cut. `whole` is
// changed in place.
inline int cutWithoutNanDetail(char* whole, char* buffer, std::size_t count) {
    int length = 0;
    while (whole[length] != '\0') ++length;
    length -= dropNanDetail(whole);
    if (buffer != nullptr && count > 0) {
        const std::size_t kept = static_cast<std::size_t>(length) < count ? static_cast<std::size_t>(length) : count - 1;
        for (std::size_t i = 0; i < kept; ++i) buffer[i] = whole[i];
        buffer[kept] = '\0';
    }
    return length;
}

}  // namespace kst::win
