// Running the built kst command from a test: where it is, a shell command's output and
// status, and a file's bytes.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kst::testing {

struct CommandRun {
    int status = -1;  // -1: ended by a signal
    std::string out;  // standard output
    std::string err;  // standard error, where the test collected it
};

// The kst binary of the build under test; empty where KST_BUILD_DIR is not set.
inline std::string kstBinary() {
    const char* buildDir = std::getenv("KST_BUILD_DIR");
    return buildDir == nullptr ? std::string() : std::string(buildDir) + "/tools/kst";
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a shell command; its standard output is the run's output.
inline CommandRun shell(const std::string& command) {
    CommandRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 4096> chunk{};
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) run.out.append(chunk.data(), n);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

}  // namespace kst::testing
