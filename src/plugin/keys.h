// The pilot's key commands. They change the autopilot record only; the time step acts on it
// from the next frame.
#pragma once

#include "host/host.h"

namespace kst {

// Host key codes (PC scan codes, set 1) of the keys the mode takes.
namespace key {
constexpr unsigned k1 = 0x02;  // 1..9 follow on
constexpr unsigned k9 = 0x0A;
constexpr unsigned k0 = 0x0B;
constexpr unsigned O = 0x18;
constexpr unsigned P = 0x19;
constexpr unsigned S = 0x1F;
constexpr unsigned D = 0x20;
constexpr unsigned G = 0x22;
constexpr unsigned C = 0x2E;
constexpr unsigned V = 0x2F;
constexpr unsigned B = 0x30;
constexpr unsigned Space = 0x39;
}  // namespace key

constexpr double kFarBaseMetres = 20000.0;  // from here on the trip gets announcements

// Runs the command of `keyCode` for the display of `vessel`; false for a key it does not take.
bool runKeyCommand(host::Vessel* vessel, unsigned keyCode);

}  // namespace kst
