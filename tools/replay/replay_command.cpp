#include "replay/replay_command.h"

#include <unistd.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "replay/replay_runner.h"

namespace kst::tools {

void addReplayCommand(CLI::App& app, int& status) {
    CLI::App* replay = app.add_subcommand("replay", "Run the module in a scripted host");
    auto file = std::make_shared<std::string>("-");
    auto screen = std::make_shared<bool>(false);
    replay->add_option("FILE", *file, "Host script, one JSON object per line ('-' or none: standard input)");
    replay->add_flag("--screen", *screen, "After each redraw, also print the page as the pilot sees it");
    replay->callback([&status, file, screen] {
        replay::ReplayOptions options;
        options.screen = *screen;
        options.colour = *screen && isatty(STDOUT_FILENO) == 1;
        if (*file == "-") {
            status = replay::runReplay(std::cin, std::cout, std::cerr, options);
            return;
        }
        std::ifstream in(*file);
        if (!in) {
            std::cerr << "kst replay: cannot open " << *file << '\n';
            status = 2;
            return;
        }
        status = replay::runReplay(in, std::cout, std::cerr, options);
    });
}

}  // namespace kst::tools
