#pragma once

#include <CLI/CLI.hpp>

namespace kst::tools {

// Registers `kst replay [FILE]`; the command's exit status is written to `status`.
void addReplayCommand(CLI::App& app, int& status);

}  // namespace kst::tools
