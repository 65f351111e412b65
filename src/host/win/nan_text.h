// The UCRT writes a NaN as "nan(ind)" or "nan(snan)"; glibc and the C99 form write "nan". The
// module's texts are the same on every host, so KST.dll's formatter drops the detail.
#pragma once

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

}  // namespace kst::win
