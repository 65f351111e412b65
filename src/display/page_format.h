// The pages' texts formatted as vsnprintf formats them, without its cost where it can be
// spared: the C library's formatting was the better part of a redraw.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace kst {

// As std::vsnprintf(out, size, format, values) (size at least 1), for the conversions the
// pages use: %s, %i and %d with a width, %.0f of numbers below 2^32 in size, and %%. The
// other %f go to the C library one by one; a format with any other conversion, flag or
// length modifier goes to vsnprintf whole.
void formatPageText(char* out, std::size_t size, const char* format, std::va_list values);

}  // namespace kst
