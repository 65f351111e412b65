// Options that name something (a file, a base, a list of tanks): an empty name is refused with
// `need`, never taken for the option not given.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace kst::tools {

inline CLI::Option* nameOption(CLI::Option* option, const std::string& need) {
    return option->check(CLI::Validator(
        [need](std::string& text) { return text.empty() ? need : std::string(); }, "", "name"));
}

}  // namespace kst::tools
