// Writing the effect log of `kst replay`: one JSON object per line, numbers that read back
// exactly, non-finite numbers as strings, byte texts as UTF-8 with U+FFFD for bad bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/autopilot_state.h"
#include "replay/script_host.h"

namespace kst::replay {

// Shortest text that reads back as the same double; "inf", "-inf", "nan" (quoted) when not
// finite. An integral value keeps a ".0" so that it reads back as a floating-point number.
std::string jsonNumber(double value);
// The same text, appended to `out` (no string of its own: for writers of many numbers).
void appendJsonNumber(std::string& out, double value);
// A JSON string of the bytes of `text`; each byte that is not part of valid UTF-8 is U+FFFD.
std::string jsonString(std::string_view text);

std::string callLine(const Call& call);
std::string screenLine(int at, const std::vector<std::string>& rows);
std::string buttonsLine(int at, int display, const ButtonView& view);
std::string stateLine(int at, const AutopilotState& state, int speedHold, int nearBase);

}  // namespace kst::replay
