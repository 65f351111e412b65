// Input lines of the kst command's text files (trip lists, host scripts): a cap on a line's
// length, so that /dev/zero or a file without newlines cannot grow a line without bound, and
// no NUL bytes, which would otherwise end the text silently.
#pragma once

#include <cstddef>
#include <fstream>
#include <istream>
#include <stdexcept>
#include <streambuf>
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

// Standard input read with read(2): a read error (a directory, a closed descriptor) throws
// InputError "cannot read standard input: REASON" rather than passing for the end.
class StandardInput : public std::streambuf {
public:
    // Throws InputError where standard input is closed or a directory, before anything is read.
    StandardInput();

protected:
    int_type underflow() override;

private:
    char buffer_[65536];
};

}  // namespace kst::tools
