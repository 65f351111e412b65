#include "display/page_format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace kst {
namespace {

// Added to a number below it and taken away again, this leaves the number rounded to a whole
// one as the rounding mode rounds (halves to even): as %.0f rounds it.
constexpr double kRoundingShift = 4503599627370496.0;  // 2^52
// %.0f of larger numbers goes to the C library (their digits would want 64-bit divisions,
// which a 32-bit KST.dll takes from a runtime it does not have).
constexpr double kWholeNumberLimit = 4294967295.0;  // 2^32 - 1
// The largest precision and width formatPageText takes; larger ones go to vsnprintf whole.
constexpr int kMaxPrecision = 40;
constexpr int kMaxWidth = 99;

struct Conversion {
    int width = 0;
    int precision = -1;  // none given
    char type = 0;       // s, i, d, f or %; 0: one left to vsnprintf
    const char* end = nullptr;  // just after it
};

int readNumber(const char*& p) {
    int n = 0;
    while (*p >= '0' && *p <= '9' && n <= kMaxPrecision + kMaxWidth) n = n * 10 + (*p++ - '0');
    return n;
}

// The conversion whose '%' is at `at`. A leading 0 is a flag, which is left to vsnprintf.
Conversion readConversion(const char* at) {
    Conversion c;
    const char* p = at + 1;
    if (*p >= '1' && *p <= '9') c.width = readNumber(p);
    if (*p == '.') {
        ++p;
        c.precision = readNumber(p);
    }
    c.end = p + 1;
    if (c.width > kMaxWidth || c.precision > kMaxPrecision) return c;
    switch (*p) {
        case 's':
        case 'i':
        case 'd':
            if (c.precision < 0) c.type = *p;
            break;
        case 'f': c.type = 'f'; break;
        case '%':
            if (c.width == 0 && c.precision < 0) c.type = '%';
            break;
        default: break;
    }
    return c;
}

// The next '%' from `p` on, or the terminator. (KST.dll takes few C functions from the host's
// runtime: strchr is not among them.)
const char* nextPercent(const char* p) {
    while (*p != '\0' && *p != '%') ++p;
    return p;
}

bool allHandled(const char* format) {
    for (const char* p = nextPercent(format); *p != '\0'; p = nextPercent(p)) {
        const Conversion c = readConversion(p);
        if (c.type == 0) return false;
        p = c.end;
    }
    return true;
}

// Appends as vsnprintf writes: what does not fit before the terminator is cut.
class Text {
public:
    Text(char* out, std::size_t size) : out_(out), room_(size - 1) {}
    ~Text() { out_[length_] = '\0'; }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    void put(const char* text, std::size_t length) {
        const std::size_t n = length < room_ - length_ ? length : room_ - length_;
        std::memcpy(out_ + length_, text, n);
        length_ += n;
    }
    // Right-aligned in `width` characters, as printf pads without flags.
    void putPadded(const char* text, std::size_t length, int width) {
        for (std::size_t i = length; i < static_cast<std::size_t>(width); ++i) put(" ", 1);
        put(text, length);
    }

private:
    char* out_;
    std::size_t room_;
    std::size_t length_ = 0;
};

// The digits of a whole number, written backwards from `end`; returns where they start.
char* wholeDigits(std::uint32_t value, char* end) {
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

void putInteger(Text& text, int value, int width) {
    char digits[24];
    char* end = digits + sizeof digits;
    const std::uint32_t magnitude = value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    char* first = wholeDigits(magnitude, end);
    if (value < 0) *--first = '-';
    text.putPadded(first, static_cast<std::size_t>(end - first), width);
}

// %.0f rounds the number's exact value to a whole number, halves to even; a negative number
// that rounds to zero keeps its sign ("-0").
void putFixed(Text& text, double value, const Conversion& c) {
    const int precision = c.precision < 0 ? 6 : c.precision;
    const double size = std::fabs(value);
    if (precision == 0 && size < kWholeNumberLimit) {
        const double whole = (size + kRoundingShift) - kRoundingShift;
        char digits[24];
        char* end = digits + sizeof digits;
        char* first = wholeDigits(static_cast<std::uint32_t>(whole), end);
        if (std::signbit(value)) *--first = '-';
        text.putPadded(first, static_cast<std::size_t>(end - first), c.width);
        return;
    }
    // Room for any double at the largest precision and width taken here.
    char piece[512];
    const int written = std::snprintf(piece, sizeof piece, "%*.*f", c.width, precision, value);
    if (written > 0) text.put(piece, static_cast<std::size_t>(written));
}

}  // namespace

void formatPageText(char* out, std::size_t size, const char* format, std::va_list values) {
    if (!allHandled(format)) {
        if (std::vsnprintf(out, size, format, values) < 0) out[0] = '\0';
        return;
    }
    Text text(out, size);
    for (const char* p = format; *p != '\0';) {
        const char* percent = nextPercent(p);
        text.put(p, static_cast<std::size_t>(percent - p));
        if (*percent == '\0') break;
        const Conversion c = readConversion(percent);
        switch (c.type) {
            case 's': {
                const char* s = va_arg(values, const char*);
                if (s == nullptr) s = "(null)";
                text.putPadded(s, std::strlen(s), c.width);
                break;
            }
            case 'i':
            case 'd': putInteger(text, va_arg(values, int), c.width); break;
            case 'f': putFixed(text, va_arg(values, double), c); break;
            default: text.put("%", 1); break;
        }
        p = c.end;
    }
}

}  // namespace kst
