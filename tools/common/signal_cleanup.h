// What a terminating signal (SIGINT, SIGTERM, SIGHUP) must not leave behind: unfinished files
// (.part names) and worker processes. The handler removes the files, stops the workers (a
// stopped one is continued; one not gone within half a second is killed) and waits for them,
// ends an open progress line, then dies of the signal as it would have. All of it lives in
// fixed storage, so the handler neither allocates nor locks.
#pragma once

#include <sys/types.h>

#include <string>

namespace kst::tools {

// Installs the handler for every terminating signal not ignored at the start.
void cleanUpOnSignal();

// The exit status of a run that ran out of memory.
inline constexpr int kOutOfMemoryStatus = 2;

// A std::bad_alloc that cannot be caught where it is thrown (out of a destructor, through code
// that may not throw) would abort the process: instead it cleans up as a terminating signal
// does, writes `message` (if not null) to standard error and exits with kOutOfMemoryStatus.
// Any other uncaught exception ends the process as before.
void exitOnUncaughtOutOfMemory(const char* message);

// A name removed on a terminating signal, and by the destructor unless kept. Where the
// storage is full (more than a thousand at once) the name is still removed by the destructor.
class RemovedOnSignal {
public:
    RemovedOnSignal() = default;
    explicit RemovedOnSignal(const std::string& path);
    ~RemovedOnSignal();  // removes the file unless kept
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

    const std::string& path() const { return path_; }
    // The file now stands for itself (renamed into place, or written in place): no longer
    // removed by anyone.
    void keep();

private:
    std::string path_;
    int slot_ = -1;
};

// A worker process the handler stops (SIGTERM) and waits for before the parent dies.
void stopOnSignal(pid_t worker);
// The worker has ended, or is about to be waited for: the handler leaves it alone.
void forgetWorker(pid_t worker);
// In a child right after fork: the parent's workers are not its own.
void forgetAllWorkers();

// Whether standard error holds an unfinished progress line (carriage-return updates).
void setProgressLineOpen(bool open);

}  // namespace kst::tools
