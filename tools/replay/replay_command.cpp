#include "replay/replay_command.h"

#include <iostream>

namespace kst::tools {

void addReplayCommand(CLI::App& app, int& status) {  // placeholder
    CLI::App* replay = app.add_subcommand("replay", "Run the module in a scripted host");
    replay->callback([&status] {
        std::cerr << "kst replay: not built yet\n";
        status = 2;
    });
}

}  // namespace kst::tools
