/*
 * Converts between the module-wide autopilot globals and the item lines of a scenario. A save
 * takes one snapshot of the globals, the host clock and the focus vessel, and writes it out line
 * by line. A load parses the block into a record, checks it against this host's bases and pads,
 * and only then copies it into the globals, so a refused block leaves the selections and switches
 * as they were. Navigation modes and surfaces are not commanded here: their values wait in shared
 * state for the first frame.
 */
#include "plugin/scenario_state.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "guidance/engage_check.h"
#include "host/host.h"
#include "state/autopilot_state.h"
#include "state/saved_block.h"

namespace kst {
namespace {

using saved::Fault;
using saved::SavedRecord;

constexpr const char* kLogPrefix = "KST: ";
constexpr int kNameBytes = 64;
constexpr const char* kMfdEnd = "END_MFD";
constexpr const char* kPageItem = "PAGE";
constexpr const char* kStatusPage = "STATUS";
constexpr const char* kDataPage = "DATA";

// Looked up afresh at each call, so no object handle outlives a scenario.
host::ObjectHandle earth() { return host::hostApi().objectByName("Earth"); }

std::string baseName(int index) {
    host::Host& api = host::hostApi();
    char name[kNameBytes] = {};
    // The buffer starts zeroed and the host is offered 63 of its 64 bytes, so the last one stays a
    // terminator.
    api.objectName(api.baseByIndex(earth(), index), name, kNameBytes - 1);
    return name;
}

// Index of the base with exactly this name on Earth, -1 when the host has none.
int findBase(const std::string& name) {
    const int count = host::hostApi().baseCount(earth());
    for (int index = 0; index < count; ++index) {
        // The comparison is case-sensitive, and of two bases with the same name the lower index
        // wins.
        if (baseName(index) == name) return index;
    }
    return -1;
}

// The index is not checked here; selectionOf counts 0 pads for a negative one instead of calling.
int padCount(int base) {
    host::Host& api = host::hostApi();
    return api.basePadCount(api.baseByIndex(earth(), base));
}

void writeLine(void* scenario, const std::string& line) {
    host::hostApi().writeScenarioLine(scenario, line.c_str());
}

const char* nextLine(void* scenario) { return host::hostApi().readScenarioLine(scenario); }

void writeLog(const std::string& line) { host::hostApi().writeLog((kLogPrefix + line).c_str()); }

// A block that cannot be trusted: nothing of it is used and the autopilot is off.
void refuse(const Fault& fault, const std::string& context = "") {
    // Only the switch, the mode and the pending resume are reset; base, pad, page and latches keep
    // their values.
    autopilot.APmasterOnOff = 0;
    autopilot.APpreset = kDisengage;
    resumeAfterLoad.navModesPending = false;
    const std::string what = fault.item.empty() ? fault.reason : fault.item + ": " + fault.reason;
    writeLog("saved state not used (" + what + context + "); the autopilot is off");
}

// An item absent from the block keeps the field's present value, which is not the same as an item
// saved as 0.
template <typename Field, typename Value>
void take(Field& field, const std::optional<Value>& value) {
    if (value) field = *value;
}

std::optional<double> commanded(int surface) {
    const double level = commandedSurfaceLevel[static_cast<std::size_t>(surface)];
    // NaN means never commanded and leaves the item empty, while 0.0 is a real command and is
    // kept. The test needs isnan because NaN equals nothing, itself included.
    return std::isnan(level) ? std::nullopt : std::optional<double>(level);
}

SavedRecord currentRecord() {
    host::Host& api = host::hostApi();
    SavedRecord s;
    s.version = saved::kVersion;
    s.master = autopilot.APmasterOnOff;
    s.preset = autopilot.APpreset;
    // The index may lie outside the list, for instance when Earth has no bases; then no name is
    // asked for and only the number is recorded.
    if (autopilot.baseticker >= 0 && autopilot.baseticker < api.baseCount(earth())) {
        s.baseName = baseName(autopilot.baseticker);
    }
    s.baseticker = autopilot.baseticker;
    // Pads count from one in the block and from zero in memory: padticker 0 is saved as 1.
    s.pad = autopilot.padticker + 1;
    s.stewardessOn = autopilot.stewardessOn;
    s.cabinOn = autopilot.cabinOn;
    s.dataPageOn = autopilot.dataPageOn;
    s.landingclearance = autopilot.landingclearance;
    s.announceStage = autopilot.announceStage;
    s.alertLinesShown = autopilot.alertLinesShown;
    s.speedHoldLatch = speedHoldLatch;
    s.nearBaseLatch = nearBaseLatch;
    // Saved as the reference for the two times below, which mean nothing against another clock.
    s.simTime = api.simTime();
    s.takeoffTime = autopilot.takeoffTime;
    s.landingTime = autopilot.landingTime;
    const host::Vessel* vessel = api.focusVessel();
    s.horizonLevel = vessel != nullptr && vessel->navmodeActive(kHorizonLevel) ? 1 : 0;
    s.holdAltitude = vessel != nullptr && vessel->navmodeActive(kHoldAltitude) ? 1 : 0;
    s.holdTarget = holdTargetAboveGround_m;
    s.elevatorLevel = commanded(kElevator);
    s.aileronLevel = commanded(kAilerons);
    s.speedBrakeLevel = commanded(kSpeedBrake);
    s.elevatorTrimLevel = commanded(kElevatorTrim);
    return s;
}

// The selection a block names, checked against this host's bases: false with the fault.
struct Selection {
    int base;
    int pad;
};
bool selectionOf(const SavedRecord& s, Selection* selection, Fault* fault) {
    // Starts from the present selection, so a block that names neither base nor pad keeps it.
    selection->base = autopilot.baseticker;
    selection->pad = autopilot.padticker;
    // The name goes before the number, since the same index can mean another base where the host's
    // list differs.
    if (s.baseName) {
        selection->base = findBase(*s.baseName);
        if (selection->base < 0) {
            *fault = {saved::item::kBaseName, "no base \"" + *s.baseName + "\" on Earth in this host"};
            return false;
        }
        // The old pad belonged to the old base, so it falls back to the first unless the block
        // names one.
        selection->pad = 0;
    } else if (s.baseticker) {
        if (*s.baseticker >= host::hostApi().baseCount(earth())) {
            *fault = {saved::item::kBaseticker, "out of range: " + saved::wholeText(*s.baseticker)};
            return false;
        }
        selection->base = *s.baseticker;
        selection->pad = 0;
    }
    if (s.pad) {
        const int pads = selection->base >= 0 ? padCount(selection->base) : 0;
        // With 2 pads, a saved 3 is refused as "3 of 2 pads", while a saved 2 passes and becomes
        // index 1.
        if (*s.pad > pads) {
            *fault = {saved::item::kPad, "out of range: " + saved::wholeText(*s.pad) + " of " +
                                             saved::wholeText(pads) + " pads"};
            return false;
        }
        selection->pad = *s.pad - 1;
    }
    return true;
}

// Expects a selection that selectionOf has accepted; nothing is checked from here on.
void apply(const SavedRecord& s, const Selection& selection) {
    autopilot.baseticker = selection.base;
    autopilot.padticker = selection.pad;
    take(autopilot.APpreset, s.preset);
    take(autopilot.stewardessOn, s.stewardessOn);
    take(autopilot.cabinOn, s.cabinOn);
    take(autopilot.dataPageOn, s.dataPageOn);
    take(autopilot.landingclearance, s.landingclearance);
    take(autopilot.announceStage, s.announceStage);
    take(autopilot.alertLinesShown, s.alertLinesShown);
    take(speedHoldLatch, s.speedHoldLatch);
    take(nearBaseLatch, s.nearBaseLatch);
    take(holdTargetAboveGround_m, s.holdTarget);
    const std::pair<int, const std::optional<double>*> surfaces[] = {
        {kElevator, &s.elevatorLevel}, {kAilerons, &s.aileronLevel}, {kSpeedBrake, &s.speedBrakeLevel},
        {kElevatorTrim, &s.elevatorTrimLevel}};
    // Unlike the items above, an absent level is reset to not commanded, so a level left from an
    // earlier scenario is not commanded again.
    for (const auto& [surface, level] : surfaces) {
        commandedSurfaceLevel[static_cast<std::size_t>(surface)] = level->value_or(kNotCommanded);
    }
    // Times count on from this host's clock: the host may start a loaded scenario at another time.
    const double shift_s = s.simTime ? host::hostApi().simTime() - *s.simTime : 0.0;
    // Saved at 500 s with a takeoff at 200 s and loaded at 0 s, the shift is -500 and the takeoff
    // becomes -300: still 300 s ago.
    if (s.takeoffTime) autopilot.takeoffTime = *s.takeoffTime + shift_s;
    if (s.landingTime) autopilot.landingTime = *s.landingTime + shift_s;
    // A block without the master item switches the autopilot off instead of leaving it as it was.
    autopilot.APmasterOnOff = s.master.value_or(0);
    resumeAfterLoad.navModesPending = autopilot.APmasterOnOff == 1;
    resumeAfterLoad.horizonLevel = s.horizonLevel == 1;
    resumeAfterLoad.holdAltitude = s.holdAltitude == 1;
    // Kept apart from the value, so that a target of 0 m differs from no target.
    resumeAfterLoad.hasHoldTarget = s.holdTarget.has_value();
    resumeAfterLoad.holdTarget_m = s.holdTarget.value_or(0.0);
}

// A lift-off saved on the ground meets the engage's lift check when it resumes: the host's
// auto-refuel fills the tanks of a vessel it places on a pad, which may leave it heavier
// than its hover lifts. Such a flight is not resumed, and the status page says why.
void checkGroundResume() {
    if (autopilot.APmasterOnOff != 1 || autopilot.APpreset != kLiftoff) return;
    host::Vessel* vessel = host::hostApi().focusVessel();
    if (vessel == nullptr || !vessel->groundContact() || hoverLiftsForEngage(*vessel)) return;
    // The mode and selection stay, so the pilot can engage again once the vessel is lighter. The
    // pending flag, just set by apply, must go too, or the frame would still have modes to
    // restore.
    autopilot.APmasterOnOff = 0;
    resumeAfterLoad.navModesPending = false;
    writeLog("the saved lift-off not resumed: the hover cannot lift the vessel here; the autopilot is off");
}

}  // namespace

void saveModuleState(void* scenario) {
    for (const std::string& line : saved::blockLines(currentRecord())) writeLine(scenario, line);
}

void loadModuleState(void* scenario) {
    const saved::ReadResult result = saved::readBlock(nextLine, scenario);
    // Noted before any refusal, so a refused first block still counts and a later one cannot
    // switch the autopilot on.
    const bool second = resumeAfterLoad.blockLoaded;
    resumeAfterLoad.blockLoaded = true;
    if (second) return refuse({"", "a second BEGIN_KST block in the scenario"});
    if (result.fault) return refuse(*result.fault);
    const SavedRecord& s = result.record;
    Selection selection{};
    Fault fault;
    if (!selectionOf(s, &selection, &fault)) return refuse(fault);
    // Only a block that would resume a flight must be complete; with the master off, missing items
    // are simply left alone.
    if (s.master == 1) {
        if (const auto missing = saved::missingForFlight(s)) {
            const std::string version =
                *s.version != saved::kVersion
                    ? " in a block of version " + saved::wholeText(*s.version) + " (this KST writes " +
                          saved::wholeText(saved::kVersion) + ")"
                    : "";
            return refuse({*missing, "missing"}, version);
        }
    }
    apply(s, selection);
    // Must follow apply, since it judges the switch and mode that apply has just set.
    checkGroundResume();
}

void writeMfdLines(void* scenario) {
    const char* page = autopilot.dataPageOn == 1 ? kDataPage : kStatusPage;
    writeLine(scenario, std::string("  ") + kPageItem + " " + page);
}

void readMfdLines(void* scenario) {
    std::string name;
    std::string value;
    // Ends at END_MFD or when the host has no more lines. Other items are skipped, and if PAGE
    // occurs twice the last valid one counts.
    while (const char* raw = nextLine(scenario)) {
        saved::splitItem(raw, &name, &value);
        if (name == kMfdEnd) return;
        if (name != kPageItem) continue;
        if (value == kStatusPage) {
            autopilot.dataPageOn = 0;
        } else if (value == kDataPage) {
            autopilot.dataPageOn = 1;
        } else {
            writeLog("MFD line PAGE \"" + value + "\" names no page (STATUS or DATA); the page stays as it was");
        }
    }
}

}  // namespace kst
