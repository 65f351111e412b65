#include "fly/fly_command.h"

#include <iostream>

namespace kst::tools {

void addFlyCommand(CLI::App& app, int& status) {  // placeholder until the simulator lands
    CLI::App* fly = app.add_subcommand("fly", "Fly a whole trip on the simulated host");
    fly->callback([&status] {
        std::cerr << "kst fly: not built yet\n";
        status = 2;
    });
}

}  // namespace kst::tools
