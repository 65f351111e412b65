/*
 * Sets up the replay subcommand and, once the command line is parsed, runs the script from a file
 * or standard input with the effect log on standard output. The work is done in the callback,
 * which checks the arguments, fills ReplayOptions, opens the input and passes it to runReplay. Bad
 * arguments, or an input that cannot be opened, give status 2 before any of the script runs.
 */
#include "replay/replay_command.h"

#include <unistd.h>

#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <string>

#include "common/line_reader.h"
#include "common/name_option.h"
#include "common/number_option.h"
#include "common/output_file.h"
#include "common/signal_cleanup.h"
#include "replay/replay_runner.h"

namespace kst::tools {

void addReplayCommand(CLI::App& app, int& status) {
    CLI::App* replay = app.add_subcommand("replay", "Run the module in a scripted host");
    // The option values are shared because the callback runs after this function has returned.
    // status is held by reference, so the caller's variable must outlive the parse.
    auto file = std::make_shared<std::string>("-");
    auto screen = std::make_shared<bool>(false);
    nameOption(replay->add_option("FILE", *file,
                                  "Host script, one JSON object per line of at most 1 MiB ('-' or none: standard input)"),
               "a script file needs a name");
    replay->add_flag("--screen", *screen, "After each redraw, also print the page as the pilot sees it");
    auto from = std::make_shared<double>(-std::numeric_limits<double>::infinity());
    numberOption(replay->add_option("--from", *from, "Print nothing for lines run before the host's time reaches SECONDS"))
        ->option_text("SECONDS");
    // Extra arguments are let through here so that the callback can list them in its own message.
    replay->allow_extras();
    replay->callback([&status, file, screen, from, replay] {
        exitOnUncaughtOutOfMemory("kst replay: out of memory\n");
        if (!replay->remaining().empty()) {
            std::string extra;
            for (const std::string& arg : replay->remaining()) extra += " " + arg;
            std::cerr << "kst replay: unexpected arguments:" << extra << '\n';
            status = 2;
            return;
        }
        replay::ReplayOptions options;
        options.screen = *screen;
        options.from_s = *from;
        options.colour = *screen && isatty(STDOUT_FILENO) == 1;
        if (*file == "-") {
            // Made inside the try but used after it, hence the pointer. It must outlive the stream
            // that reads through it.
            std::unique_ptr<StandardInput> input;
            try {
                input = std::make_unique<StandardInput>();
            } catch (const InputError& e) {
                std::cerr << "kst replay: " << e.what() << '\n';
                status = 2;
                return;
            }
            std::istream in(input.get());
            status = replay::runReplay(in, std::cout, std::cerr, options);
        } else {
            std::ifstream in;
            try {
                openInput(in, *file, "script");
            } catch (const InputError& e) {
                std::cerr << "kst replay: " << e.what() << '\n';
                status = 2;
                return;
            }
            status = replay::runReplay(in, std::cout, std::cerr, options);
        }
        // A run that went well still ends with 2 if its output could not be finished. A status of
        // 2 is left alone.
        if (status != 2 && !finishStandardOutput("kst replay")) status = 2;
    });
}

}  // namespace kst::tools
