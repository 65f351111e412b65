#include "plugin/keys.h"

#include <cmath>
#include <limits>

#include "guidance/engage_check.h"
#include "state/autopilot_state.h"

namespace kst {
namespace {

int toggled(int flag) { return flag == 1 ? 0 : 1; }

int baseCount() {
    host::Host& api = host::hostApi();
    return api.baseCount(api.objectByName("Earth"));
}

// Pads of the selected base; 0 when the selection lies outside Earth's list.
int padCount() {
    host::Host& api = host::hostApi();
    host::ObjectHandle earth = api.objectByName("Earth");
    const int bases = api.baseCount(earth);
    if (autopilot.baseticker < 0 || autopilot.baseticker >= bases) return 0;
    return api.basePadCount(api.baseByIndex(earth, autopilot.baseticker));
}

// Steps a selection through a list of `count` entries with wrap-around. An empty list
// leaves the selection at 0, and a selection left beyond a list that has shrunk comes back
// inside it, so no index outside the list is ever used.
int nextIndex(int index, int count) {
    ++index;
    return (index >= count || index < 0) ? 0 : index;
}

int previousIndex(int index, int count) {
    --index;
    if (index < 0 || index >= count) index = count - 1;
    return index < 0 ? 0 : index;
}

// Straight-line distance from the vessel to the selected base; with no such base it counts
// as far away.
double distanceToSelectedBase(const host::Vessel& vessel) {
    host::Host& api = host::hostApi();
    host::ObjectHandle earth = api.objectByName("Earth");
    if (autopilot.baseticker < 0 || autopilot.baseticker >= api.baseCount(earth)) {
        return std::numeric_limits<double>::infinity();
    }
    const host::Vec3 p = vessel.relativePosition(api.baseByIndex(earth, autopilot.baseticker));
    return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}

// Engage, or start the disengage. The master switch only goes off through Disengage, so a
// second press before that changes nothing more. On the ground the engage checks come first.
void spaceBar(host::Vessel* vessel) {
    const double distance =
        vessel ? distanceToSelectedBase(*vessel) : std::numeric_limits<double>::infinity();
    if (autopilot.APmasterOnOff == 1) {
        autopilot.APpreset = kDisengage;
        return;
    }
    if (vessel && vessel->groundContact()) {
        engageOnGround(*vessel, distance < kFarBaseMetres ? 0 : 1);
        return;
    }
    autopilot.APmasterOnOff = 1;
}

}  // namespace

bool runKeyCommand(host::Vessel* vessel, unsigned keyCode) {
    // A new selection ends what the page says of an engage refused for the old one.
    if (keyCode == key::B || keyCode == key::V || keyCode == key::P || keyCode == key::O) {
        autopilot.engageRefused = 0;
    }
    if (keyCode >= key::k1 && keyCode <= key::k9) {
        autopilot.APpreset = static_cast<int>(keyCode - key::k1) + 1;
        return true;
    }
    switch (keyCode) {
        case key::k0: autopilot.APpreset = kDisengage; return true;
        case key::S: autopilot.stewardessOn = toggled(autopilot.stewardessOn); return true;
        case key::D: autopilot.dataPageOn = toggled(autopilot.dataPageOn); return true;
        case key::C: autopilot.cabinOn = toggled(autopilot.cabinOn); return true;
        case key::B:
            autopilot.baseticker = nextIndex(autopilot.baseticker, baseCount());
            autopilot.padticker = 0;
            return true;
        case key::V:
            autopilot.baseticker = previousIndex(autopilot.baseticker, baseCount());
            autopilot.padticker = 0;
            return true;
        case key::P: autopilot.padticker = nextIndex(autopilot.padticker, padCount()); return true;
        case key::O: autopilot.padticker = previousIndex(autopilot.padticker, padCount()); return true;
        case key::Space: spaceBar(vessel); return true;
        default: return false;
    }
}

}  // namespace kst
