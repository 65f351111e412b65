/*
 * Forks a child per trip, keeps a limited number running at once, and gathers what they send over
 * pipes. flyTripsInWorkers starts the children, polls their pipes and appends the bytes that
 * arrive to the matching Worker. At end of file it reaps the child and stores a TripRun at that
 * trip's own index, so the order of finishing does not matter. A child's message is one JSON
 * object holding a result or an error.
 */
#include "fly/trips_runner.h"

#include "common/signal_cleanup.h"
#include "fly/report.h"

#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <string_view>
#include <thread>

namespace kst::tools {

namespace {

struct Worker {
    std::size_t trip = 0;
    pid_t pid = -1;
    int fd = -1;
    std::string received;
};

// A pipe may take only part of the data, so writing goes on from where the last call stopped. An
// interrupted call is tried again; false means the data was not sent whole.
bool writeAll(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// What a worker out of memory sends: made without allocating.
constexpr std::string_view kOutOfMemory = R"({"error": "out of memory"})";

// In the child: fly the trip, send what came of it, and leave without running the parent's
// exit handlers.
[[noreturn]] void flyInChild(std::size_t number, TripSetup setup, const TripHooks& hooks, int fd) {
    bool sent = false;
    try {
        nlohmann::json message;
        try {
            TripResult r;
            {
                if (hooks.prepare) hooks.prepare(number, setup);
                Trip trip(std::move(setup));
                r = trip.run();
                if (hooks.finish) hooks.finish(number, trip, r);
            }
            message["result"] = resultToJson(r);
        } catch (const std::bad_alloc&) {
            // bad_alloc is a std::exception too, so it has to be caught first: making an error
            // message of it would need memory again.
            throw;
        } catch (const std::exception& e) {
            message["error"] = e.what();
        }
        sent = writeAll(fd, message.dump());
    } catch (const std::bad_alloc&) {
        // If dump ran out of memory, nothing has been written yet, so this fixed text is the whole
        // message and not the tail of a broken one.
        sent = writeAll(fd, kOutOfMemory);
    }
    ::close(fd);
    ::_exit(sent ? 0 : 3);
}

// The terminating signals, held back while a worker is started and registered, so that the
// handler always knows every worker there is.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    // For the child: flyInChild does not return, so the destructor would not run there and the
    // signals would stay blocked for the whole trip.
    void release() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

// In the child: a worker whose parent dies without stopping it (SIGKILL) is sent SIGTERM,
// whose handler removes what the run left unfinished. A parent already gone before the
// request was made is caught by the check after it.
void dieWithParent(pid_t parent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent) ::_exit(4);
}

Worker start(std::size_t trip, TripSetup setup, const TripHooks& hooks) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t parent = ::getpid();
    SignalsHeld held;
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        throw std::runtime_error(std::string("cannot start a worker: ") + std::strerror(error));
    }
    if (pid == 0) {
        // The child inherits the parent's list of workers. It is emptied while the signals are
        // still held, so that a signal to this child does not stop its siblings.
        forgetAllWorkers();
        exitOnUncaughtOutOfMemory(nullptr);  // the parent tells which trip ran out
        dieWithParent(parent);
        held.release();
        ::close(fds[0]);
        flyInChild(trip, std::move(setup), hooks, fds[1]);
    }
    // Once the child is registered, the parent closes its write end. A copy left open, here or in
    // a child forked later, would keep the read end from reaching end of file.
    stopOnSignal(pid);
    ::close(fds[1]);
    return {trip, pid, fds[0], {}};
}

// Empty means a plain exit with status 0, and only then is the message parsed. Status 3 comes from
// a message that was not sent.
std::string exitProblem(int status) {
    if (WIFSIGNALED(status)) {
        return std::string("the worker flying it was killed by signal ") + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemoryStatus) return "out of memory";
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        return "the worker flying it exited with status " + std::to_string(WEXITSTATUS(status));
    }
    return "";
}

TripRun finish(Worker& w) {
    ::close(w.fd);
    // Forgotten before the wait: once the child is reaped, its pid may go to another process,
    // which the signal handler must not hit.
    forgetWorker(w.pid);
    int status = 0;
    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    TripRun run;
    run.error = exitProblem(status);
    if (!run.error.empty()) return run;
    try {
        const nlohmann::json message = nlohmann::json::parse(w.received);
        if (message.contains("error")) {
            run.error = message.at("error").get<std::string>();
        } else {
            run.result = resultFromJson(message.at("result"));
            run.flown = true;
        }
    } catch (const std::exception& e) {
        run.error = std::string("the worker's result could not be read: ") + e.what();
    }
    return run;
}

// Reads what is ready; false once the worker has closed its end.
bool receive(Worker& w) {
    char buffer[65536];
    const ssize_t n = ::read(w.fd, buffer, sizeof buffer);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    w.received.append(buffer, static_cast<std::size_t>(n));
    return true;
}

}  // namespace

int availableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask may allow fewer processors than the machine has. If it cannot be read,
    // hardware_concurrency is used, which may give 0 for unknown.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

std::vector<TripRun> flyTripsInWorkers(std::vector<TripSetup> setups, int jobs, bool progress,
                                       const TripHooks& hooks) {
    const std::size_t trips = setups.size();
    std::vector<TripRun> runs(trips);
    std::vector<Worker> active;
    std::size_t next = 0, done = 0;
    const std::size_t limit = static_cast<std::size_t>(std::max(1, jobs));
    while (done < trips) {
        while (active.size() < limit && next < trips) {
            active.push_back(start(next, std::move(setups[next]), hooks));
            ++next;
        }
        std::vector<pollfd> fds;
        for (const Worker& w : active) fds.push_back({w.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("cannot wait for the workers: ") + std::strerror(errno));
        }
        // Goes backwards because erase moves later workers down. With three active, removing index
        // 2 leaves 0 and 1 still in step with fds.
        for (std::size_t i = fds.size(); i-- > 0;) {
            // Without an event, reading the empty pipe would block and hold up the other workers.
            // A hang-up is an event too, so a silent end is noticed.
            if (fds[i].revents == 0 || receive(active[i])) continue;
            runs[active[i].trip] = finish(active[i]);
            active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
            ++done;
            if (progress) {
                std::fprintf(stderr, "\r  %zu of %zu trips flown", done, trips);
                setProgressLineOpen(true);
            }
        }
    }
    if (progress) std::fprintf(stderr, "\n");
    setProgressLineOpen(false);
    return runs;
}

}  // namespace kst::tools
