// A headless browser driven over its DevTools protocol on a pipe (--remote-debugging-pipe):
// commands and events are JSON messages ended by a zero byte, on the browser's fds 3 and 4.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kst::testing {

// The browser to test with: $KST_CHROMIUM, else chromium on PATH; none if neither is there.
std::optional<std::string> findChromium();

// A folder of its own in the temporary folder, removed with everything in it at the end.
struct TemporaryFolder {
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    std::filesystem::path path;
};

class Browser {
public:
    // Starts the browser headless with a fresh profile in `profile`, and its home and temporary
    // folder in a temporary folder of its own, removed when it is closed; throws if it will not
    // start.
    Browser(const std::string& executable, const std::filesystem::path& profile);
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // Sends a command and waits for its reply; throws on a protocol error or a timeout.
    nlohmann::json call(const std::string& method, const nlohmann::json& params = nlohmann::json::object(),
                        const std::string& session = {});
    // Waits for an event of this method (one already received counts), and returns its params.
    nlohmann::json waitFor(const std::string& method, const std::string& session = {});
    // Every event received so far, as {method, params, sessionId}.
    const std::vector<nlohmann::json>& events() const { return events_; }

    // A page of its own, attached, with its runtime, log and page events on: the session id.
    std::string openPage(int width_px, int height_px);
    // Loads a URL and waits for its load event.
    void navigate(const std::string& session, const std::string& url);
    // Evaluates a script expression in the page and returns its value; throws on an exception.
    nlohmann::json evaluate(const std::string& session, const std::string& expression);
    void pressKey(const std::string& session, const std::string& key, int keyCode);
    void click(const std::string& session, double x_px, double y_px);
    std::string screenshotPng(const std::string& session);
    // Console errors, uncaught exceptions and error log entries seen so far, as text.
    std::vector<std::string> pageErrors() const;

private:
    void send(const nlohmann::json& message);
    nlohmann::json receive();  // the next message

    TemporaryFolder folder_;  // first: it outlives the browser
    pid_t pid_ = -1;
    int toBrowser_ = -1, fromBrowser_ = -1;
    int nextId_ = 1;
    std::string pending_;
    std::vector<nlohmann::json> events_;
    std::size_t eventsSeen_ = 0;
    std::chrono::seconds timeout_{20};
};

std::string base64Decode(const std::string& text);

}  // namespace kst::testing
