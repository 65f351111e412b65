/*
 * Runs a headless Chromium as a child process and drives it with JSON messages over two pipes.
 * call() sends a command under a fresh id and reads until the reply with that id comes; events
 * that arrive meanwhile go into events_. waitFor() searches that list from the mark eventsSeen_
 * before it reads more, while pageErrors() scans the whole list. openPage() comes first, as the
 * page methods need the session id it returns.
 */
#include "browser/devtools.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace kst::testing {

using nlohmann::json;
namespace fs = std::filesystem;

std::optional<std::string> findChromium() {
    // Taken as it is, without a look at the disk: with a wrong path the browser's exec fails, and
    // the first call() throws because the pipe is closed.
    if (const char* set = std::getenv("KST_CHROMIUM"); set != nullptr && *set != '\0') return std::string(set);
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        for (const char* name : {"chromium", "chromium-browser"}) {
            const fs::path candidate = fs::path(dir) / name;
            // The full path is returned because execve, unlike a shell, does not search PATH.
            if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        }
    }
    return std::nullopt;
}

namespace {

// The environment with the home, the temporary folder and the XDG folders moved into `folder`:
// the browser's crash reports, settings and socket files stay out of the user's folders.
// (The folder's path must be short: the browser's sockets go in its tmp.)
std::vector<std::string> environmentIn(const fs::path& folder) {
    const std::pair<const char*, fs::path> moved[] = {
        {"HOME", folder / "home"},
        {"TMPDIR", folder / "tmp"},
        {"XDG_CONFIG_HOME", folder / "home" / ".config"},
        {"XDG_CACHE_HOME", folder / "home" / ".cache"},
        {"XDG_DATA_HOME", folder / "home" / ".local" / "share"},
        {"XDG_RUNTIME_DIR", folder / "tmp"},
    };
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const bool replaced = std::any_of(std::begin(moved), std::end(moved), [&](const auto& m) {
            // The "=" makes the whole name count: HOME=/x is replaced, while HOMEPAGE=/x is kept.
            return entry.starts_with(std::string(m.first) + "=");
        });
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [name, path] : moved) {
        fs::create_directories(path);
        env.push_back(std::string(name) + "=" + path.string());
    }
    return env;
}

// The pointers lead into the strings themselves, so `texts` must outlive the result and stay
// unchanged. The null at the end is how execve finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> all;
    for (std::string& t : texts) all.push_back(t.data());
    all.push_back(nullptr);
    return all;
}

}  // namespace

TemporaryFolder::TemporaryFolder() {
    // mkdtemp writes the chosen letters over the six X's, so it needs a string of its own that it
    // may change.
    std::string name = (fs::temp_directory_path() / "kst-browser-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    path = name;
}

TemporaryFolder::~TemporaryFolder() {
    // With an error code remove_all reports a failure instead of throwing, which a destructor must
    // not do.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

Browser::Browser(const std::string& executable, const fs::path& profile) {
    ::signal(SIGPIPE, SIG_IGN);  // a browser gone shows as a failed write, not a dead test
    // Index 0 is a pipe's reading end and 1 its writing end: the browser gets commands[0] and
    // replies[1], this process keeps the other two.
    int commands[2], replies[2];
    if (::pipe(commands) != 0 || ::pipe(replies) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> args = {executable, "--headless", "--remote-debugging-pipe", "--disable-gpu",
                                     "--disable-quic", "--no-first-run", "--disable-background-networking",
                                     "--disable-component-update", "--disable-sync", "--hide-scrollbars",
                                     "--user-data-dir=" + profile.string(), "about:blank"};
    // The sandbox will not start as root; users' runs keep it.
    if (::geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
    // The lists are built before the fork, so the child has nothing left to allocate and goes
    // through plain system calls to execve.
    std::vector<char*> argv = pointers(args);
    std::vector<std::string> env = environmentIn(folder_.path);
    std::vector<char*> envp = pointers(env);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // The browser reads commands on fd 3 and writes replies on fd 4.
        ::dup2(commands[0], 3);
        ::dup2(replies[1], 4);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        // Closes the child's copies of the pipe ends among other inherited descriptors. If it kept
        // the writing end of its own command pipe, it would not see that pipe end when this
        // process closes it.
        for (int fd = 5; fd < 256; ++fd) ::close(fd);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(commands[0]);
    ::close(replies[1]);
    // The browser's ends are closed here by now, so a read returns 0 once the browser is gone,
    // instead of waiting out the time limit.
    toBrowser_ = commands[1];
    fromBrowser_ = replies[0];
}

// Asks the browser to close, shuts the pipes, and waits up to 5 seconds (50 times 100 ms) before
// it kills the process. The process is reaped either way before folder_, destroyed after this
// body, removes the files it was using.
Browser::~Browser() {
    if (pid_ <= 0) return;
    // send() throws if the browser has already gone, and an exception must not leave a destructor.
    try {
        send({{"id", nextId_++}, {"method", "Browser.close"}});
    } catch (...) {
    }
    ::close(toBrowser_);
    ::close(fromBrowser_);
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        ::usleep(100000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

void Browser::send(const json& message) {
    // The zero byte ends the message. Inside the JSON text a zero character is escaped, so it
    // cannot cut a message short.
    const std::string text = message.dump() + '\0';
    std::size_t done = 0;
    while (done < text.size()) {
        // A write may take part of the text, so the loop goes on from what was taken.
        const ssize_t n = ::write(toBrowser_, text.data() + done, text.size() - done);
        if (n <= 0) throw std::runtime_error("the browser closed its pipe");
        done += static_cast<std::size_t>(n);
    }
}

json Browser::receive() {
    // One time limit covers the whole message, however many reads it takes to arrive.
    const auto deadline = std::chrono::steady_clock::now() + timeout_;
    while (true) {
        // A read may bring several messages or half of one. What follows the first zero byte stays
        // in pending_ for the next call, so this looks there before it waits.
        const std::size_t end = pending_.find('\0');
        if (end != std::string::npos) {
            json message = json::parse(pending_.substr(0, end));
            pending_.erase(0, end + 1);
            return message;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw std::runtime_error("the browser did not answer in time");
        pollfd p{fromBrowser_, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the deadline decides
        // whether to give up.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[65536];
        const ssize_t n = ::read(fromBrowser_, chunk, sizeof chunk);
        if (n <= 0) throw std::runtime_error("the browser closed its pipe");
        pending_.append(chunk, static_cast<std::size_t>(n));
    }
}

// The time limit is receive()'s and starts anew with each message, so events that keep coming
// lengthen the wait for the reply.
json Browser::call(const std::string& method, const json& params, const std::string& session) {
    const int id = nextId_++;
    json message = {{"id", id}, {"method", method}, {"params", params}};
    if (!session.empty()) message["sessionId"] = session;
    send(message);
    while (true) {
        json reply = receive();
        if (!reply.contains("id")) {
            // eventsSeen_ is left alone, so a later waitFor() still finds an event that came in
            // ahead of this reply.
            events_.push_back(std::move(reply));
            continue;
        }
        // A reply with another id belongs to a command no longer waited for, such as one whose
        // call() timed out.
        if (reply["id"] != id) continue;
        if (reply.contains("error")) throw std::runtime_error(method + ": " + reply["error"].dump());
        return reply.value("result", json::object());
    }
}

json Browser::waitFor(const std::string& method, const std::string& session) {
    auto matches = [&](const json& e) { return e.value("method", "") == method && e.value("sessionId", "") == session; };
    // The mark moves past events that do not match as well, so a later waitFor() will not find
    // them; they stay in events_ for pageErrors(). An empty session matches events that carry no
    // session id.
    for (; eventsSeen_ < events_.size(); ++eventsSeen_) {
        if (matches(events_[eventsSeen_])) return events_[eventsSeen_++].value("params", json::object());
    }
    while (true) {
        json message = receive();
        if (message.contains("id")) continue;
        events_.push_back(message);
        eventsSeen_ = events_.size();
        if (matches(message)) return message.value("params", json::object());
    }
}

std::string Browser::openPage(int width_px, int height_px) {
    const std::string target = call("Target.createTarget", {{"url", "about:blank"}})["targetId"];
    // With `flatten`, the page's messages travel on the same pipe and are told apart by their
    // sessionId, which call() adds and waitFor() compares.
    const std::string session = call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}})["sessionId"];
    // The browser sends a domain's events once it is enabled: navigate() relies on Page for the
    // load event, pageErrors() on Runtime and Log.
    for (const char* domain : {"Runtime.enable", "Log.enable", "Page.enable"}) call(domain, json::object(), session);
    call("Emulation.setDeviceMetricsOverride",
         {{"width", width_px}, {"height", height_px}, {"deviceScaleFactor", 1}, {"mobile", false}}, session);
    return session;
}

void Browser::navigate(const std::string& session, const std::string& url) {
    // Skips the events already received, so the load of an earlier page is not taken for this one.
    // It must come before the call, as the new load event may arrive ahead of the reply.
    eventsSeen_ = events_.size();
    const json result = call("Page.navigate", {{"url", url}}, session);
    // A failed load comes back as an ordinary result with this field, not as a protocol error, so
    // call() does not throw for it.
    if (result.contains("errorText")) throw std::runtime_error("cannot load " + url + ": " + result["errorText"].dump());
    waitFor("Page.loadEventFired", session);
}

json Browser::evaluate(const std::string& session, const std::string& expression) {
    const json result =
        call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, session);
    if (result.contains("exceptionDetails")) throw std::runtime_error("script failed: " + result["exceptionDetails"].dump());
    // An expression that yields undefined has no value field and gives a JSON null.
    return result["result"].value("value", json());
}

// `key` is sent as the physical key's code too, which suits keys where both have the same name,
// such as ArrowRight; for a letter they differ ("a" and "KeyA").
void Browser::pressKey(const std::string& session, const std::string& key, int keyCode) {
    for (const char* type : {"keyDown", "keyUp"}) {
        call("Input.dispatchKeyEvent",
             {{"type", type}, {"key", key}, {"code", key}, {"windowsVirtualKeyCode", keyCode}}, session);
    }
}

void Browser::click(const std::string& session, double x_px, double y_px) {
    for (const char* type : {"mousePressed", "mouseReleased"}) {
        call("Input.dispatchMouseEvent",
             {{"type", type}, {"x", x_px}, {"y", y_px}, {"button", "left"}, {"clickCount", 1}}, session);
    }
}

std::string Browser::screenshotPng(const std::string& session) {
    return base64Decode(call("Page.captureScreenshot", {{"format", "png"}}, session)["data"]);
}

// Covers the events read from the pipe so far, from every session, whether or not waitFor() has
// passed them; it does not read any more itself.
std::vector<std::string> Browser::pageErrors() const {
    std::vector<std::string> errors;
    for (const json& e : events_) {
        const std::string method = e.value("method", "");
        const json& p = e.contains("params") ? e["params"] : json::object();
        if (method == "Runtime.exceptionThrown" ||
            (method == "Runtime.consoleAPICalled" && (p.value("type", "") == "error" || p.value("type", "") == "assert")) ||
            (method == "Log.entryAdded" && p["entry"].value("level", "") == "error")) {
            errors.push_back(e.dump());
        }
    }
    return errors;
}

// Each character adds 6 bits, and a byte is taken out as soon as 8 are there. "UE5H" has the
// values 20, 4, 57 and 7: after "UE" there are 12 bits, whose upper 8 give 80, "P"; the 4 left
// over and the next 6 give 78, "N"; the last 8 give 71, "G".
std::string base64Decode(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const std::size_t value = alphabet.find(c);
        if (value == std::string::npos) continue;  // padding and line breaks
        // Bits already used are not cleared: they move up and fall off the unsigned value, and the
        // mask below keeps them out of the byte.
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    // Fewer than 8 bits left over are dropped: "UA==" gives "P" and leaves 4 filler bits.
    return out;
}

}  // namespace kst::testing
