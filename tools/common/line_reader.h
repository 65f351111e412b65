// Input lines of the kst command's text files (trip lists, host scripts): a cap on a line's
// length, so that /dev/zero or a file without newlines cannot grow a line without bound, and
// no NUL bytes, which would otherwise end the text silently.
#pragma once

#include <cstddef>
#include <fstream>
#include <istream>
#include <stdexcept>
#include <string>

namespace kst::tools {

struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the next line (without its newline) into `line`; false at the end of the input.
// Throws InputError for a line over `maxBytes`, a NUL byte or a read error.
bool readLine(std::istream& in, std::string& line, std::size_t maxBytes);

// Opens a file for reading; throws InputError naming it and the reason (a directory too).
void openInput(std::ifstream& in, const std::string& path, const std::string& what);

}  // namespace kst::tools
