// `kst fly --trips` under faults: its workers end with it however it ends, a report directory
// holds the pages of one run only and never its inputs, and a trips file from a pipe that
// never ends is read within bounds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kst_command.h"
#include "scratch_dir.h"

namespace kst::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// In orbit with the autopilot off, in small steps: a trip that flies for minutes.
constexpr const char* kEndlessTrip = "--airborne 0,0,1000000,90,6817 --mode 0 --step 0.001 --time-limit 86400";
// An upper bound for polling, not a fixed wait: a check goes on soon after its condition holds, so
// a slow machine gets time and a fast one loses little.
constexpr auto kPatience = std::chrono::seconds(20);

// The processes whose parent is `parent`.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        // The command name stands in parentheses and may hold blanks or parentheses itself, so the
        // fields are read from the last one on: in "812 (kst) S 800" the state is S and the parent
        // 800.
        const std::size_t close = text.rfind(')');
        // A process may end between the listing and the reading. Its text is then empty, no
        // parenthesis is found, and it is passed over.
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent && state != 'Z') {
            children.push_back(static_cast<pid_t>(std::stoi(name)));
        }
    }
    return children;
}

// Running, not a zombie waiting to be reaped.
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    // A process that was reaped has no stat file any more, so it counts as not running.
    if (!std::getline(stat, text)) return false;
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// Polls /proc instead of calling waitpid, so it also serves for workers, which are not children of
// the test, and it leaves a run's exit status to be collected afterwards.
bool endsWithin(pid_t pid, Clock::duration patience) {
    for (const auto until = Clock::now() + patience; Clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
        if (!running(pid)) return true;
    }
    return false;
}

std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs kst either to its end, with kst(), or in the background, with startFly(). Processes of the
// second kind and the workers found under them are noted in started_, so TearDown can kill them
// after an assertion that left the test early.
class TripsRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (kstBinary().empty()) GTEST_SKIP() << "KST_BUILD_DIR is not set";
        ASSERT_TRUE(fs::exists(kstBinary())) << kstBinary();
        ASSERT_FALSE(scratch_.path().empty());
    }
    void TearDown() override {
        // Whatever a failed check left running.
        for (pid_t pid : started_) {
            if (running(pid)) ::kill(pid, SIGKILL);
        }
    }
    fs::path at(const std::string& name) const { return scratch_ / name; }
    fs::path dir(const std::string& name) const {
        fs::create_directories(at(name));
        return at(name);
    }
    CommandRun kst(const std::string& args) const { return shell(kstBinary() + " " + args + " 2>&1"); }

    // `kst fly ARGS` in the background, its output to a file.
    pid_t startFly(const std::vector<std::string>& args) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int out = ::open(at("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
            // argv borrows the strings of `args`, which live until execv replaces the process, and
            // ends with the null pointer execv needs. If execv returns, it failed, and the child
            // leaves with 127 without running the test's own exit handlers.
            std::vector<char*> argv{const_cast<char*>("kst"), const_cast<char*>("fly")};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(kstBinary().c_str(), argv.data());
            ::_exit(127);
        }
        started_.push_back(pid);
        return pid;
    }
    // Waits until `parent` has `count` workers; records them for the clean-up.
    std::vector<pid_t> workersOf(pid_t parent, std::size_t count) {
        std::vector<pid_t> workers;
        for (const auto until = Clock::now() + kPatience; Clock::now() < until && workers.size() < count;
             std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
            // Replaces the list instead of adding to it, so a worker is not counted twice. When
            // the time runs out the list may be short, which is why callers assert its size.
            workers = childrenOf(parent);
        }
        started_.insert(started_.end(), workers.begin(), workers.end());
        return workers;
    }
    fs::path endlessTrips() const {
        const fs::path trips = at("endless.txt");
        // Two trips, so that two jobs both have work. The unnamed stream closes at the end of the
        // statement, so the file is complete before a run opens it.
        std::ofstream(trips) << "Kourou:0 Kourou:3 " << kEndlessTrip << "\nKourou:0 Kourou:3 " << kEndlessTrip << "\n";
        return trips;
    }

private:
    ScratchDir scratch_;
    std::vector<pid_t> started_;
};

TEST_F(TripsRun, TerminatingSignalStopsTheWorkersBeforeTheRunEnds) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const fs::path report = dir("report-" + std::to_string(signal));
        const pid_t run = startFly({"--trips", endlessTrips().string(), "--jobs", "2", "--report", report.string()});
        const std::vector<pid_t> workers = workersOf(run, 2);
        ASSERT_EQ(workers.size(), 2u) << signal;
        ::kill(run, signal);
        int raw = 0;
        ASSERT_EQ(::waitpid(run, &raw, 0), run);
        // The run has to die of the signal itself; an exit with a code of its own would fail here.
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == signal) << signal;
        // Checked at once, with no patience: the workers have to be gone by the time the run
        // itself ends.
        for (pid_t worker : workers) EXPECT_FALSE(running(worker)) << "worker " << worker << ", signal " << signal;
        EXPECT_TRUE(fs::is_empty(report)) << signal;
    }
}

// A stopped worker (SIGSTOP) cannot hold the run's end: it is continued, or killed after a
// short grace, and the run dies of the signal with nothing left.
TEST_F(TripsRun, TerminatingSignalEndsTheRunWhileAWorkerIsStopped) {
    const fs::path report = dir("report");
    const pid_t run = startFly({"--trips", endlessTrips().string(), "--jobs", "2", "--report", report.string()});
    const std::vector<pid_t> workers = workersOf(run, 2);
    ASSERT_EQ(workers.size(), 2u);
    ::kill(workers.front(), SIGSTOP);
    ::kill(run, SIGTERM);
    // waitpid would block on a run that hangs, so the end is first awaited within a limit.
    EXPECT_TRUE(endsWithin(run, kPatience)) << "the run waits for its stopped worker";
    int raw = 0;
    ::kill(run, SIGKILL);  // a run that did not end, so that the test itself ends
    ASSERT_EQ(::waitpid(run, &raw, 0), run);
    // A run that has already ended keeps its status until it is reaped, so the SIGKILL above does
    // not alter it: SIGTERM here means it ended before that.
    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGTERM);
    for (pid_t worker : workers) EXPECT_FALSE(running(worker)) << "worker " << worker;
    EXPECT_TRUE(fs::is_empty(report));
}

TEST_F(TripsRun, WorkersOfAKilledRunEndPromptlyAndLeaveNothing) {
    const fs::path report = dir("report");
    const pid_t run = startFly({"--trips", endlessTrips().string(), "--jobs", "2", "--report", report.string()});
    const std::vector<pid_t> workers = workersOf(run, 2);
    ASSERT_EQ(workers.size(), 2u);
    ::kill(run, SIGKILL);
    ASSERT_EQ(::waitpid(run, nullptr, 0), run);
    // SIGKILL cannot be caught, so the run had no chance to stop its workers. They have to end
    // without its help, and get some time for it.
    for (pid_t worker : workers) EXPECT_TRUE(endsWithin(worker, kPatience)) << "worker " << worker;
    EXPECT_TRUE(fs::is_empty(report)) << filesIn(report).front();
}

TEST_F(TripsRun, ReportDirectoryBeingWrittenIsRefused) {
    const fs::path report = dir("report");
    const fs::path trips = at("trips.txt");
    std::ofstream(trips) << "Kourou:0 Kourou:3 --time-limit 1\n";
    // The lock belongs to this open descriptor, so kst is turned away from the directory until it
    // is closed.
    const int lock = ::open(report.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);  // as a run writing it holds it
    const CommandRun refused = kst("fly --trips " + trips.string() + " --report " + report.string());
    EXPECT_EQ(refused.status, 2) << refused.out;
    EXPECT_NE(refused.out.find("report directory '" + report.string() + "' is being written by another kst fly run"),
              std::string::npos)
        << refused.out;
    EXPECT_TRUE(fs::is_empty(report));
    ::close(lock);

    const CommandRun written = kst("fly --trips " + trips.string() + " --report " + report.string());
    // One second is too short to land, hence status 1 and not 0; the report is written all the
    // same.
    EXPECT_EQ(written.status, 1) << written.out;
    EXPECT_EQ(filesIn(report), (std::vector<std::string>{"index.html", "trip-01.html"}));
}

// An input that is also a name the report would write: refused before anything flies.
TEST_F(TripsRun, ReportNeverWritesOverItsInputs) {
    const std::string vessel = R"({"emptyMass": 11000})";
    const std::string world = R"({"bases": [{"name": "Kourou", "lng": -52.8, "lat": 5.2, "pads": [)"
                              R"({"lng": -52.8, "lat": 5.2}, {"lng": -52.79, "lat": 5.2}, {"lng": -52.78, "lat": 5.2},)"
                              R"({"lng": -52.77, "lat": 5.2}]}]})";
    struct Case {
        const char* name;
        std::string trips;  // list.txt unless the input is the trips file
        const char* input;  // in the report directory
        std::string inputText;
    };
    const Case cases[] = {
        {"trips file as the index", "", "index.html", "Kourou:0 Kourou:3\n"},
        {"vessel file as a page", "Kourou:0 Kourou:3 --vessel trip-01.html\n", "trip-01.html", vessel},
        {"world file as a page", "Kourou:0 Kourou:3\nKourou:0 Kourou:3 --world trip-02.html\n", "trip-02.html", world},
    };
    for (const Case& c : cases) {
        const fs::path report = dir(std::string("report-") + c.input);
        std::ofstream(report / c.input) << c.inputText;
        // An empty `trips` means the input is itself the trips file. Otherwise the list lies
        // beside the input, which it names without a directory.
        const fs::path trips = c.trips.empty() ? report / c.input : report / "list.txt";
        if (!c.trips.empty()) std::ofstream(trips) << c.trips;
        const CommandRun run = kst("fly --trips " + trips.string() + " --report " + report.string());
        const std::string named = (report / c.input).string();
        EXPECT_EQ(run.status, 2) << c.name << "\n" << run.out;
        EXPECT_NE(run.out.find("output '" + named + "' is the input file '" + named + "'"), std::string::npos)
            << c.name << "\n" << run.out;
        EXPECT_EQ(readFile(report / c.input), c.inputText) << c.name;
    }
}

// Feeds a FIFO with `line` until the reader leaves or `most` lines are written.
class EndlessLines {
public:
    EndlessLines(const fs::path& fifo, std::string line, long most) {
        ::mkfifo(fifo.c_str(), 0600);
        writer_ = std::thread([fifo, line, most] {
            // Opening for writing blocks until a reader opens the other end, so the lines start to
            // flow when kst opens the file.
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            for (long i = 0; fd >= 0 && i < most; ++i) {
                if (::write(fd, line.data(), line.size()) < 0) break;
            }
            if (fd >= 0) ::close(fd);
        });
    }
    // Waits for the writer to finish, so a reader has to open the FIFO during this object's life.
    ~EndlessLines() { writer_.join(); }

private:
    std::thread writer_;
};

TEST_F(TripsRun, TripsFileFromAPipeIsReadWithinBounds) {
    struct Case {
        const char* line;
        long most;  // lines the writer gives up after, far beyond the bounds
        const char* named;
    };
    // The error names the first line past the bound, 1001 or 100001. Comments count as lines but
    // not as trips, so 100000 of them do not touch the limit of 1000 trips.
    const Case cases[] = {
        {"Kourou:0 Kourou:3 --time-limit 0.1\n", 2000, "endless.fifo:1001: more than 1000 trips"},
        {"# a comment\n", 200000, "endless.fifo:100001: more than 100000 lines"},
    };
    // With SIGPIPE ignored, a write after the reader has gone returns an error, which ends the
    // writer's loop, instead of killing the test.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);  // the writer sees the reader leave
    for (const Case& c : cases) {
        const fs::path fifo = at("endless.fifo");
        // Both cases use one path, and mkfifo fails where something exists.
        fs::remove(fifo);
        CommandRun run;
        {
            // The block ends the writer before the checks and before the next case removes the
            // FIFO.
            EndlessLines lines(fifo, c.line, c.most);
            run = kst("fly --no-wall-clock --trips " + fifo.string());
        }
        EXPECT_EQ(run.status, 2) << c.line << run.out.substr(0, 2000);
        EXPECT_NE(run.out.find(c.named), std::string::npos) << c.line << run.out.substr(0, 2000);
    }
    std::signal(SIGPIPE, previous);
}

TEST_F(TripsRun, ByteOrderMarkOpensATripsFileUnseen) {
    const fs::path trips = at("marked.txt");
    std::ofstream(trips) << "\xEF\xBB\xBFKourou:0 Kourou:3\n";
    const CommandRun run = kst("fly --trips " + trips.string());
    // The mark must not be taken for part of the base's name, which would keep the trip from being
    // flown.
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("\xEF\xBB\xBF"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace kst::testing
