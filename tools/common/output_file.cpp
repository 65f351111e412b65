#include "common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

namespace kst::tools {
namespace fs = std::filesystem;
namespace {

// Follows symlinks to the name that is finally written; a dangling link gives its target, a
// loop the error.
std::string followLinks(const std::string& path) {
    constexpr int kMaxLinks = 40;
    fs::path current = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec))) return current.string();
        const fs::path target = fs::read_symlink(current, ec);
        if (ec) return current.string();
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    throw OutputError(cannotWrite(path, ELOOP));
}

struct FileId {
    dev_t device;
    ino_t inode;
    mode_t mode;
};

std::optional<FileId> fileId(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino, st.st_mode};
}

std::optional<FileId> descriptorId(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino, st.st_mode};
}

bool sameFile(const FileId& a, const FileId& b) { return a.device == b.device && a.inode == b.inode; }

std::string normalised(const std::string& path) {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(fs::absolute(path, ec), ec);
    // `weakly_canonical` also takes paths whose last parts do not exist yet, as an output's often
    // do not.
    return (ec ? fs::absolute(path).lexically_normal() : canonical).string();
}

// /dev/null or a terminal takes any number of outputs without harm.
bool sharesHarmlessly(const std::string& path) {
    const auto id = fileId(path);
    return id && S_ISCHR(id->mode);
}

// Where an output's bytes go. The type is taken from the path as the system resolves it, so
// that /dev/stdout or /proc/self/fd/1 (links that name no file) find the pipe or terminal
// behind them.
struct Destination {
    std::string target;  // the file finally written: a symlink's target
    std::string part;    // where it is written until whole; empty: written in place
};

Destination destinationOf(const std::string& path) {
    if (path.empty()) throw OutputError("an output file needs a name");
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) throw OutputError(cannotWrite(path, errno));
        const std::string target = followLinks(path);  // a new name, or a dangling link's target
        return {target, target + ".part"};
    }
    if (S_ISDIR(st.st_mode)) throw OutputError(cannotWrite(path, EISDIR));
    if (!S_ISREG(st.st_mode)) return {path, ""};
    const FileId id{st.st_dev, st.st_ino, st.st_mode};
    // Renaming over the file standard output goes to would lose what is printed there.
    for (const auto& [fd, name] : {std::pair{STDOUT_FILENO, "standard output"}, {STDERR_FILENO, "standard error"}}) {
        const auto stream = descriptorId(fd);
        if (stream && sameFile(*stream, id)) {
            throw OutputError("cannot write '" + path + "': it is the file " + name + " goes to");
        }
    }
    const std::string target = followLinks(path);
    const auto targetId = fileId(target);
    if (!targetId || !sameFile(*targetId, id)) {
        throw OutputError("cannot write '" + path + "': the link leads to a file without a name to rename to");
    }
    return {target, target + ".part"};
}

}  // namespace

std::string cannotWrite(const std::string& path, int error) {
    return "cannot write '" + path + "': " + std::strerror(error);
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
    const Destination destination = destinationOf(path);
    target_ = destination.target;
    partPath_ = destination.part;
    if (partPath_.empty()) {
        file_ = std::fopen(target_.c_str(), "w");
        if (file_ == nullptr) throw OutputError(cannotWrite(path_, errno));
        return;
    }
    const int fd = ::open(partPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) throw OutputError(cannotWrite(path_, errno));
    part_.emplace(partPath_);
    file_ = ::fdopen(fd, "w");
    if (file_ == nullptr) {
        const int error = errno;
        ::close(fd);
        part_.reset();
        throw OutputError(cannotWrite(path_, error));
    }
}

OutputFile::~OutputFile() { abandon(); }

void OutputFile::write(std::string_view text) {
    if (file_ == nullptr) throw OutputError(cannotWrite(path_, EBADF));
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) fail(errno);
}

void OutputFile::check() {
    if (file_ == nullptr) throw OutputError(cannotWrite(path_, EBADF));
    if (std::ferror(file_) != 0) fail(errno != 0 ? errno : EIO);
}

void OutputFile::commit() {
    if (file_ == nullptr) throw OutputError(cannotWrite(path_, EBADF));
    // `ferror` does not set errno, so a leftover value could be reported as the cause; when it
    // stays 0, EIO stands in.
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_) != 0) fail(errno != 0 ? errno : EIO);
    // Data a full disk would refuse can be accepted by write() and lost later: make sure.
    if (!partPath_.empty() && ::fsync(::fileno(file_)) != 0) fail(errno);
    std::FILE* file = file_;
    // Cleared before closing: even a failed `fclose` ends the stream, and the destructor must not
    // close it again.
    file_ = nullptr;
    if (std::fclose(file) != 0) {
        const int error = errno;
        part_.reset();
        throw OutputError(cannotWrite(path_, error));
    }
    if (!partPath_.empty() && std::rename(partPath_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        part_.reset();
        throw OutputError(cannotWrite(path_, error));
    }
    // After the rename the ".part" name is gone, so its guard is told to keep before it is
    // dropped.
    if (part_) part_->keep();
    part_.reset();
}

// Does nothing after a commit or an earlier abandon, so the destructor can call it in every case.
void OutputFile::abandon() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    part_.reset();  // removes the .part
}

void OutputFile::fail(int error) {
    abandon();
    throw OutputError(cannotWrite(path_, error));
}

namespace {

// A file as the checks below compare it: by device and inode where it exists, else by name.
struct Named {
    std::string path;
    std::optional<FileId> id;
    std::string normal;
};

Named named(const std::string& path) { return {path, fileId(path), normalised(path)}; }

bool same(const Named& a, const Named& b) {
    if (a.id && b.id) return sameFile(*a.id, *b.id);
    return a.normal == b.normal;
}

// An output and, where it is written under a temporary name, that name too.
struct OutputNames {
    Named final;
    std::optional<Named> part;
};

OutputNames outputNames(const std::string& path) {
    OutputNames names{named(path), std::nullopt};
    try {
        const Destination destination = destinationOf(path);
        if (!destination.part.empty()) names.part = named(destination.part);
    } catch (const OutputError&) {
        // Opening it will say what is wrong.
    }
    return names;
}

void refuseSharedOutputs(const OutputNames& a, const OutputNames& b) {
    if (same(a.final, b.final) && !sharesHarmlessly(a.final.path)) {
        throw OutputError("outputs '" + a.final.path + "' and '" + b.final.path + "' are the same file");
    }
    for (const auto& [one, other] : {std::pair{&a, &b}, {&b, &a}}) {
        if (one->part && (same(*one->part, other->final) || (other->part && same(*one->part, *other->part)))) {
            throw OutputError("output '" + other->final.path + "' is the temporary file ('" + one->part->path +
                              "') of output '" + one->final.path + "'");
        }
    }
}

void refuseOutputOverInput(const OutputNames& output, const Named& input) {
    if (same(output.final, input)) {
        throw OutputError("output '" + output.final.path + "' is the input file '" + input.path + "'");
    }
    if (output.part && same(*output.part, input)) {
        throw OutputError("the temporary file ('" + output.part->path + "') of output '" + output.final.path +
                          "' is the input file '" + input.path + "'");
    }
}

}  // namespace

void refuseSharedPaths(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs) {
    std::vector<OutputNames> outs;
    std::vector<Named> ins;
    for (const std::string& o : outputs) {
        if (!o.empty()) outs.push_back(outputNames(o));
    }
    for (const std::string& i : inputs) {
        if (!i.empty()) ins.push_back(named(i));
    }
    for (std::size_t i = 0; i < outs.size(); ++i) {
        for (std::size_t j = i + 1; j < outs.size(); ++j) refuseSharedOutputs(outs[i], outs[j]);
        for (const Named& input : ins) refuseOutputOverInput(outs[i], input);
    }
}

namespace {

// Standard output through a buffer of our own, which keeps the reason of the first write that
// failed: once the stream only says it went bad, errno may long tell of something else.
class StandardOutputBuffer : public std::streambuf {
public:
    StandardOutputBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    bool drain() {
        const char* data = pbase();
        std::size_t left = static_cast<std::size_t>(pptr() - pbase());
        setp(buffer_, buffer_ + sizeof buffer_);
        if (error_ != 0) return false;
        while (left > 0) {
            const ssize_t n = ::write(STDOUT_FILENO, data, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error_ = n < 0 ? errno : EIO;
                return false;
            }
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        return true;
    }

    char buffer_[65536];
    int error_ = 0;
};

// Never destroyed: the standard streams are flushed at exit, after every other static is gone.
StandardOutputBuffer* standardOutput = nullptr;

}  // namespace

void keepStandardOutputErrors() {
    if (standardOutput != nullptr) return;
    standardOutput = new StandardOutputBuffer;
    std::cout.rdbuf(standardOutput);
}

bool finishStandardOutput(const char* program) {
    errno = 0;
    std::cout.flush();
    int error = standardOutput != nullptr ? standardOutput->error() : 0;
    const bool lost = error != 0 || std::cout.bad() || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (!lost) return true;
    if (error == 0) error = errno != 0 ? errno : EIO;
    std::cerr << program << ": cannot write standard output: " << std::strerror(error) << "\n";
    return false;
}

}  // namespace kst::tools
