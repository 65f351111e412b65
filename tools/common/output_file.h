// Output files of the kst command. A regular file (or a name not yet taken) is written to
// PATH.part and renamed to PATH only once every byte is written, flushed and closed; a
// failure leaves no file under PATH and removes the .part. A target that is not a regular
// file (/dev/null, a FIFO, a terminal) is written in place and never renamed over. A symlink
// is followed: its target is written (by rename, if a regular file) and the link stays; a
// link that loops is refused. A regular file that standard output or standard error goes to
// (/dev/stdout into a file) is refused: the rename would lose what is printed there.
// Every failure throws OutputError naming the file and the reason.
#pragma once

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/signal_cleanup.h"

namespace kst::tools {

struct OutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class OutputFile {
public:
    // Opens the file for writing; throws OutputError (a directory, no permission, ...).
    explicit OutputFile(const std::string& path);
    ~OutputFile();  // unfinished: closes and removes the .part
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // For fprintf and the like; call check() after writing through it.
    std::FILE* stream() { return file_; }
    void write(std::string_view text);
    // Throws if any write through stream() has failed so far.
    void check();
    // Flushes, closes and gives the file its name. Throws OutputError on any failure,
    // after removing the .part.
    void commit();
    // Closes and removes the .part (a target written in place keeps what it got).
    void abandon();

    const std::string& path() const { return path_; }

private:
    [[noreturn]] void fail(int error);

    std::string path_;       // as given, for messages
    std::string target_;     // the file that ends up written (a symlink's target)
    std::string partPath_;   // empty: written in place
    std::FILE* file_ = nullptr;
    std::optional<RemovedOnSignal> part_;  // the .part, removed unless renamed
};

// The message every output failure gives: "cannot write 'PATH': REASON".
std::string cannotWrite(const std::string& path, int error);

// Refuses (throws OutputError) an output named twice, an output that is another's temporary
// file (NAME.part), or an output or its temporary file that is one of the inputs: by device
// and inode where the file exists, and by the normalised path otherwise. Empty names are
// skipped.
void refuseSharedPaths(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs);

// Sends std::cout through a buffer that keeps the reason of the first failed write, for
// finishStandardOutput to tell (a full disk is not an I/O error). Call before any output.
void keepStandardOutputErrors();

// Flushes standard output; false (and a message on standard error, prefixed by `program`)
// when anything written to it was lost, e.g. to a full disk.
bool finishStandardOutput(const char* program);

}  // namespace kst::tools
