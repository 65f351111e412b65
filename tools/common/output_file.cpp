/*
 * Writes output files so that a regular file appears under its name only when complete. The
 * constructor opens a ".part" file beside the target, `write` fills it, and `commit` flushes,
 * syncs, closes and renames it; without a commit the destructor abandons it. `file_` is null once
 * the file is closed, and later writes throw. Separate helpers compare paths before anything is
 * opened and check standard output at the end.
 */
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

// Follows symlinks to the name that is finally written; a dangling link gives its target.
std::string followLinks(const std::string& path) {
    // Ends the walk on links that form a loop.
    constexpr int kMaxLinks = 40;
    fs::path current = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec))) return current.string();
        const fs::path target = fs::read_symlink(current, ec);
        if (ec) return current.string();
        // A relative target counts from the link's own directory: /a/link pointing to b/out gives
        // /a/b/out.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current.string();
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

}  // namespace

std::string cannotWrite(const std::string& path, int error) {
    return "cannot write '" + path + "': " + std::strerror(error);
}

// Works on the link's target, so the final rename replaces the file and leaves the link in place.
// Devices and pipes are opened directly, as they cannot be replaced by a rename; `partPath_` stays
// empty for them.
OutputFile::OutputFile(const std::string& path) : path_(path), target_(followLinks(path)) {
    if (path.empty()) throw OutputError("an output file needs a name");
    struct stat st {};
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) throw OutputError(cannotWrite(path_, EISDIR));
    if (exists && !S_ISREG(st.st_mode)) {
        file_ = std::fopen(target_.c_str(), "w");
        if (file_ == nullptr) throw OutputError(cannotWrite(path_, errno));
        return;
    }
    // In the target's own directory, because a rename cannot cross file systems.
    partPath_ = target_ + ".part";
    const int fd = ::open(partPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) throw OutputError(cannotWrite(path_, errno));
    part_.emplace(partPath_);
    file_ = ::fdopen(fd, "w");
    if (file_ == nullptr) {
        // Saved first, since `close` may change errno.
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

// Device and inode catch two names of one file, such as hard links. If either is missing, only the
// normalised names can be compared.
bool same(const Named& a, const Named& b) {
    if (a.id && b.id) return a.id->device == b.id->device && a.id->inode == b.id->inode;
    return a.normal == b.normal;
}

}  // namespace

void refuseSharedPaths(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs) {
    std::vector<Named> outs, ins;
    for (const std::string& o : outputs) {
        if (!o.empty()) outs.push_back(named(o));
    }
    for (const std::string& i : inputs) {
        if (!i.empty()) ins.push_back(named(i));
    }
    for (std::size_t i = 0; i < outs.size(); ++i) {
        for (std::size_t j = i + 1; j < outs.size(); ++j) {
            if (!same(outs[i], outs[j]) || sharesHarmlessly(outs[i].path)) continue;
            throw OutputError("outputs '" + outs[i].path + "' and '" + outs[j].path + "' are the same file");
        }
        for (const Named& input : ins) {
            // No exception for devices here: /dev/null as both output and input is refused, though
            // two outputs may share it.
            if (!same(outs[i], input)) continue;
            throw OutputError("output '" + outs[i].path + "' is the input file '" + input.path + "'");
        }
    }
}

bool finishStandardOutput(const char* program) {
    errno = 0;
    std::cout.flush();
    // The C++ stream is flushed first, as its text may pass through `stdout`, which is flushed
    // next.
    const bool lost = std::cout.bad() || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (!lost) return true;
    const int error = errno != 0 ? errno : EIO;
    std::cerr << program << ": cannot write standard output: " << std::strerror(error) << "\n";
    return false;
}

}  // namespace kst::tools
