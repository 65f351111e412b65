/*
 * Splits input into lines byte by byte and turns failures into InputError. openInput prepares a
 * named file and StandardInput wraps descriptor 0; a stream over either can feed readLine, called
 * until it returns false.
 */
#include "common/line_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kst::tools {

bool readLine(std::istream& in, std::string& line, std::size_t maxBytes) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    if (buffer == nullptr || !in.good()) return false;
    using Traits = std::istream::traits_type;
    bool any = false;
    for (;;) {
        int c = Traits::eof();
        try {
            // Called on the buffer itself: the stream's own extraction functions would catch an
            // exception and only set badbit.
            c = buffer->sbumpc();
        } catch (const InputError&) {
            // Keeps the reason StandardInput::underflow gave.
            throw;
        } catch (...) {
            throw InputError("read error");
        }
        if (c == Traits::eof()) {
            in.setstate(std::ios::eofbit);
            // A last line without a newline still counts; the next call then stops at the eofbit.
            return any;
        }
        any = true;
        if (c == '\n') return true;
        if (c == '\0') throw InputError("a NUL byte at column " + std::to_string(line.size() + 1));
        // Tested before appending, newline not counted: with maxBytes 3, "abc" passes and a fourth
        // byte throws.
        if (line.size() >= maxBytes) {
            throw InputError("line longer than " + std::to_string(maxBytes) + " bytes");
        }
        line += static_cast<char>(c);
    }
}

void openInput(std::ifstream& in, const std::string& path, const std::string& what) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        throw InputError("cannot open " + what + " '" + path + "': " + std::strerror(errno));
    }
    // Opening a directory for reading can succeed on Linux and fail only at the first read.
    if (S_ISDIR(st.st_mode)) throw InputError("cannot read " + what + " '" + path + "': " + std::strerror(EISDIR));
    in.open(path, std::ios::binary);
    if (!in) throw InputError("cannot open " + what + " '" + path + "': " + std::strerror(errno));
}

namespace {

[[noreturn]] void cannotReadStandardInput(int error) {
    throw InputError(std::string("cannot read standard input: ") + std::strerror(error));
}

}  // namespace

StandardInput::StandardInput() {
    struct stat st {};
    if (::fstat(STDIN_FILENO, &st) != 0) cannotReadStandardInput(errno);
    if (S_ISDIR(st.st_mode)) cannotReadStandardInput(EISDIR);
}

StandardInput::int_type StandardInput::underflow() {
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) cannotReadStandardInput(errno);
        if (n == 0) return traits_type::eof();
        setg(buffer_, buffer_, buffer_ + n);
        // The conversion keeps a 0xFF byte distinct from eof.
        return traits_type::to_int_type(buffer_[0]);
    }
}

}  // namespace kst::tools
