#include "common/signal_cleanup.h"

#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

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

// A worker told to stop has this long to remove its own files; a stopped one (SIGSTOP) is
// continued first, and one still running after it is killed.
constexpr long kWorkerGrace_ns = 500'000'000;
constexpr long kPollEvery_ns = 10'000'000;

long long nowNs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

// Reaps the workers that have ended; true when none is left.
bool reapEnded() {
    bool left = false;
    for (int i = 0; i < kWorkerSlots; ++i) {
        if (workers[i] == 0) continue;
        const pid_t ended = ::waitpid(static_cast<pid_t>(workers[i]), nullptr, WNOHANG);
        if (ended == 0 || (ended < 0 && errno == EINTR)) {
            left = true;
        } else {
            workers[i] = 0;  // ended, or not ours to wait for
        }
    }
    return !left;
}

// Workers first: one still writing would otherwise leave a file behind the parent's removal.
void stopWorkers() {
    for (int i = 0; i < kWorkerSlots; ++i) {
        if (workers[i] == 0) continue;
        ::kill(static_cast<pid_t>(workers[i]), SIGTERM);
        ::kill(static_cast<pid_t>(workers[i]), SIGCONT);
    }
    const long long until = nowNs() + kWorkerGrace_ns;
    while (!reapEnded() && nowNs() < until) {
        const timespec pause{0, kPollEvery_ns};
        ::nanosleep(&pause, nullptr);
    }
    for (int i = 0; i < kWorkerSlots; ++i) {
        if (workers[i] == 0) continue;
        ::kill(static_cast<pid_t>(workers[i]), SIGKILL);
        while (::waitpid(static_cast<pid_t>(workers[i]), nullptr, 0) < 0 && errno == EINTR) {
        }
        workers[i] = 0;
    }
}

// What neither a terminating signal nor running out of memory may leave behind.
void cleanUp() {
    stopWorkers();
    for (int i = 0; i < kNameSlots; ++i) {
        if (nameUsed[i] != 0) ::unlink(names[i].data());
    }
    if (progressLineOpen != 0) {
        const ssize_t ignored = ::write(STDERR_FILENO, "\n", 1);
        (void)ignored;
    }
}

extern "C" void onTerminatingSignal(int signal) {
    const int savedErrno = errno;
    cleanUp();
    errno = savedErrno;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

const char* outOfMemoryMessage = nullptr;
std::terminate_handler previousTerminate = nullptr;

bool outOfMemory(std::exception_ptr exception) {
    if (!exception) return false;
    try {
        std::rethrow_exception(exception);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
    }
    return false;
}

[[noreturn]] void onTerminate() {
    if (!outOfMemory(std::current_exception())) {
        if (previousTerminate != nullptr) previousTerminate();
        std::abort();
    }
    cleanUp();
    if (outOfMemoryMessage != nullptr) {
        const ssize_t ignored = ::write(STDERR_FILENO, outOfMemoryMessage, std::strlen(outOfMemoryMessage));
        (void)ignored;
    }
    ::_exit(kOutOfMemoryStatus);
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

void exitOnUncaughtOutOfMemory(const char* message) {
    outOfMemoryMessage = message;
    const std::terminate_handler previous = std::set_terminate(onTerminate);
    if (previous != onTerminate) previousTerminate = previous;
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
