#pragma once

#include <CLI/CLI.hpp>

namespace kst::tools {

// Registers `kst fly`; the command's exit status is written to `status`.
void addFlyCommand(CLI::App& app, int& status);

}  // namespace kst::tools
