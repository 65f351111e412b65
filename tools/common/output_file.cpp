#include "common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

namespace kst::tools {
namespace fs = std::filesystem;
namespace {

// The .part names a signal handler may remove: fixed storage, no allocation in the handler.
// A trips report holds one open page per trip; pages of the storage never used stay unmapped.
constexpr int kPartSlots = 1024;
constexpr std::size_t kPartPathMax = 4096;
std::array<std::array<char, kPartPathMax>, kPartSlots> partNames{};
volatile std::sig_atomic_t partUsed[kPartSlots] = {};
volatile std::sig_atomic_t progressLineOpen = 0;

int claimPartSlot(const std::string& part) {
    if (part.size() >= kPartPathMax) return -1;
    for (int i = 0; i < kPartSlots; ++i) {
        if (partUsed[i] != 0) continue;
        std::memcpy(partNames[i].data(), part.c_str(), part.size() + 1);
        partUsed[i] = 1;
        return i;
    }
    return -1;  // not removed on a signal; still removed on every ordinary path
}

void releasePartSlot(int& slot) {
    if (slot >= 0) partUsed[slot] = 0;
    slot = -1;
}

extern "C" void onTerminatingSignal(int signal) {
    for (int i = 0; i < kPartSlots; ++i) {
        if (partUsed[i] != 0) ::unlink(partNames[i].data());
    }
    if (progressLineOpen != 0) {
        const ssize_t ignored = ::write(STDERR_FILENO, "\n", 1);
        (void)ignored;
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Follows symlinks to the name that is finally written; a dangling link gives its target.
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
    return (ec ? fs::absolute(path).lexically_normal() : canonical).string();
}

bool sameFile(const std::string& a, const std::string& b) {
    const auto idA = fileId(a), idB = fileId(b);
    if (idA && idB) return idA->device == idB->device && idA->inode == idB->inode;
    return normalised(a) == normalised(b);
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
    partPath_ = target_ + ".part";
    const int fd = ::open(partPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) throw OutputError(cannotWrite(path_, errno));
    partSlot_ = claimPartSlot(partPath_);
    file_ = ::fdopen(fd, "w");
    if (file_ == nullptr) {
        const int error = errno;
        ::close(fd);
        ::unlink(partPath_.c_str());
        releasePartSlot(partSlot_);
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
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_) != 0) fail(errno != 0 ? errno : EIO);
    // Data a full disk would refuse can be accepted by write() and lost later: make sure.
    if (!partPath_.empty() && ::fsync(::fileno(file_)) != 0) fail(errno);
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) {
        const int error = errno;
        if (!partPath_.empty()) ::unlink(partPath_.c_str());
        releasePartSlot(partSlot_);
        throw OutputError(cannotWrite(path_, error));
    }
    if (!partPath_.empty() && std::rename(partPath_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        ::unlink(partPath_.c_str());
        releasePartSlot(partSlot_);
        throw OutputError(cannotWrite(path_, error));
    }
    releasePartSlot(partSlot_);
}

void OutputFile::abandon() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    if (!partPath_.empty()) ::unlink(partPath_.c_str());
    releasePartSlot(partSlot_);
}

void OutputFile::fail(int error) {
    abandon();
    throw OutputError(cannotWrite(path_, error));
}

void refuseSharedPaths(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].empty()) continue;
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            if (outputs[j].empty() || !sameFile(outputs[i], outputs[j]) || sharesHarmlessly(outputs[i])) continue;
            throw OutputError("outputs '" + outputs[i] + "' and '" + outputs[j] + "' are the same file");
        }
        for (const std::string& input : inputs) {
            if (input.empty() || !sameFile(outputs[i], input)) continue;
            throw OutputError("output '" + outputs[i] + "' is the input file '" + input + "'");
        }
    }
}

bool finishStandardOutput(const char* program) {
    errno = 0;
    std::cout.flush();
    const bool lost = std::cout.bad() || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (!lost) return true;
    const int error = errno != 0 ? errno : EIO;
    std::cerr << program << ": cannot write standard output: " << std::strerror(error) << "\n";
    return false;
}

void removePartsOnSignal() {
    struct sigaction action {};
    action.sa_handler = onTerminatingSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        // A signal ignored by whoever started us (nohup, a shell's background job) stays ignored.
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

void setProgressLineOpen(bool open) { progressLineOpen = open ? 1 : 0; }

}  // namespace kst::tools
