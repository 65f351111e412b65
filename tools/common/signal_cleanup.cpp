#include "common/signal_cleanup.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace kst::tools {
namespace {

// A trips report holds one unfinished page per trip (at most a thousand) and its index;
// pages of the storage never used stay unmapped.
constexpr int kNameSlots = 1024;
constexpr std::size_t kPathMax = 4096;
std::array<std::array<char, kPathMax>, kNameSlots> names{};
volatile std::sig_atomic_t nameUsed[kNameSlots] = {};

constexpr int kWorkerSlots = 1024;  // --jobs is at most that
volatile std::sig_atomic_t workers[kWorkerSlots] = {};  // 0: free

volatile std::sig_atomic_t progressLineOpen = 0;

constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP};

int claimSlot(const std::string& path) {
    if (path.size() >= kPathMax) return -1;
    for (int i = 0; i < kNameSlots; ++i) {
        if (nameUsed[i] != 0) continue;
        std::memcpy(names[i].data(), path.c_str(), path.size() + 1);
        nameUsed[i] = 1;
        return i;
    }
    return -1;
}

// Workers first: one still writing would otherwise leave a file behind the parent's removal.
void stopWorkers() {
    for (int i = 0; i < kWorkerSlots; ++i) {
        if (workers[i] != 0) ::kill(static_cast<pid_t>(workers[i]), SIGTERM);
    }
    for (int i = 0; i < kWorkerSlots; ++i) {
        if (workers[i] == 0) continue;
        while (::waitpid(static_cast<pid_t>(workers[i]), nullptr, 0) < 0 && errno == EINTR) {
        }
        workers[i] = 0;
    }
}

extern "C" void onTerminatingSignal(int signal) {
    const int savedErrno = errno;
    stopWorkers();
    for (int i = 0; i < kNameSlots; ++i) {
        if (nameUsed[i] != 0) ::unlink(names[i].data());
    }
    if (progressLineOpen != 0) {
        const ssize_t ignored = ::write(STDERR_FILENO, "\n", 1);
        (void)ignored;
    }
    errno = savedErrno;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void cleanUpOnSignal() {
    struct sigaction action {};
    action.sa_handler = onTerminatingSignal;
    sigemptyset(&action.sa_mask);
    // One clean-up at a time: a second signal waits until the first has run.
    for (int signal : kTerminatingSignals) sigaddset(&action.sa_mask, signal);
    for (int signal : kTerminatingSignals) {
        struct sigaction previous {};
        // A signal ignored by whoever started us (nohup, a shell's background job) stays ignored.
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

RemovedOnSignal::RemovedOnSignal(const std::string& path) : path_(path), slot_(claimSlot(path)) {}

RemovedOnSignal::~RemovedOnSignal() {
    if (path_.empty()) return;
    ::unlink(path_.c_str());
    keep();
}

void RemovedOnSignal::keep() {
    if (slot_ >= 0) nameUsed[slot_] = 0;
    slot_ = -1;
    path_.clear();
}

void stopOnSignal(pid_t worker) {
    for (int i = 0; i < kWorkerSlots; ++i) {
        if (workers[i] == 0) {
            workers[i] = worker;
            return;
        }
    }
}

void forgetWorker(pid_t worker) {
    for (int i = 0; i < kWorkerSlots; ++i) {
        if (workers[i] == worker) workers[i] = 0;
    }
}

void forgetAllWorkers() {
    for (int i = 0; i < kWorkerSlots; ++i) workers[i] = 0;
}

void setProgressLineOpen(bool open) { progressLineOpen = open ? 1 : 0; }

}  // namespace kst::tools
