// kst: fly the autopilot on the simulated host, or replay a host script.
#include <CLI/CLI.hpp>

#include "common/output_file.h"
#include "fly/fly_command.h"
#include "replay/replay_command.h"

int main(int argc, char** argv) {
    kst::tools::keepStandardOutputErrors();
    CLI::App app{"kst: base-to-base autopilot for winged VTOL vessels"};
    app.require_subcommand(1);
    int status = 0;
    kst::tools::addFlyCommand(app, status);
    kst::tools::addReplayCommand(app, status);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    return status;
}
