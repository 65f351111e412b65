// The vessel the module is handed while it is recorded.
#include <algorithm>

#include "fly/record_state.h"

namespace kst::tools {

using namespace recorder;

namespace {

// The script host's reading of an engine or hover group after a setter: moved by the change
// the setter made to the level, which it then holds.
double shifted(double reading, double& level, double newLevel) {
    // The reading keeps its distance from the level that was set. With a reading of 0.5 and a
    // level of 0.4, a new level of 0.7 gives about 0.8. From a reading of 0.9 the same change
    // would give 1.2, which is held to 1.0.
    const double moved = clampLevel(reading + newLevel - level, 0.0, 1.0);
    // `level` refers to the caller's `mainSet` or `hoverSet`. It may change only after the line
    // above has used its old value, or the change would come out as zero.
    level = newLevel;
    return moved;
}

}  // namespace

// The record carries the height above the ground as the script host takes it: the altitude
// above the mean radius and the ground's elevation, whose difference it answers.
double RecordingVessel::heightAboveGround() const {
    // The module gets the vessel's own height, while the record gets the two figures it is derived
    // from. With an altitude of 1200 and an elevation of 200 the replay would answer 1000, so the
    // vessel's own answer is checked against that difference.
    const double answer = s_.vessel->heightAboveGround();
    const double altitude = s_.read(kAltitude, s_.vessel->flight().altitude_m, "GetAltitude");
    const double elevation = s_.read(kElevation, s_.vessel->terrainElevation_m(), "GetAltitude");
    s_.fixedAnswer(answer, altitude - elevation, "GetAltitude (height above the ground)");
    return answer;
}
// The plain queries follow this pattern: ask the simulated vessel, pass the answer with its field
// and query name to `read`, and return what `read` gives back.
double RecordingVessel::airspeed() const { return s_.read(kAirspeed, s_.vessel->airspeed(), "GetAirspeed"); }
host::Vec3 RecordingVessel::horizonAirspeed() const {
    return s_.read(kHorizonAirspeed, s_.vessel->horizonAirspeed(), "GetHorizonAirspeedVector");
}
host::Vec3 RecordingVessel::angularVelocity() const {
    return s_.read(kAngularVel, s_.vessel->angularVelocity(), "GetAngularVel");
}
double RecordingVessel::pitch() const { return s_.read(kPitch, s_.vessel->pitch(), "GetPitch"); }
double RecordingVessel::bank() const { return s_.read(kBank, s_.vessel->bank(), "GetBank"); }
double RecordingVessel::angleOfAttack() const { return s_.read(kAoa, s_.vessel->angleOfAttack(), "GetAOA"); }
double RecordingVessel::slipAngle() const { return s_.read(kSlip, s_.vessel->slipAngle(), "GetSlipAngle"); }

// Relative to a base, the answer is the base's own entry; relative to anything else, the
// entry every other object shares.
host::Vec3 RecordingVessel::relativePosition(host::ObjectHandle object) const {
    const host::Vec3 answer = s_.vessel->relativePosition(object);
    // A negative index means that the object is not one of Earth's known bases. `readBase` returns
    // nothing, so the vessel's own answer is handed back in that case.
    const int base = s_.baseIndex(object);
    if (base < 0) return s_.read(kRelPos, answer, "GetRelativePos");
    s_.readBase(base, answer);
    return answer;
}

double RecordingVessel::apoapsisDistance() const {
    return s_.read(kApDist, s_.vessel->apoapsisDistance(), "GetApDist");
}
double RecordingVessel::periapsisDistance() const {
    return s_.read(kPeDist, s_.vessel->periapsisDistance(), "GetPeDist");
}
double RecordingVessel::propellantMass() const {
    return s_.read(kPropellant, s_.vessel->propellantMass(), "GetTotalPropellantMass");
}
double RecordingVessel::maxFuelMass() const { return s_.read(kMaxFuel, s_.vessel->maxFuelMass(), "GetMaxFuelMass"); }
double RecordingVessel::propellantFlowRate() const {
    return s_.read(kFlowrate, s_.vessel->propellantFlowRate(), "GetTotalPropellantFlowrate");
}
bool RecordingVessel::groundContact() const {
    const bool answer = s_.vessel->groundContact();
    // Slots hold numbers, so a yes or no is recorded as 1.0 or 0.0, while the module gets the bool
    // itself.
    s_.read(kGroundContact, answer ? 1.0 : 0.0, "GroundContact");
    return answer;
}
bool RecordingVessel::navmodeActive(int mode) const {
    const bool answer = s_.vessel->navmodeActive(mode);
    // Each mode has its own slot, and the count of 1 says that just the first of the three numbers
    // matters. Mode 5 found active is written in the vessel line as "navmodes":{"5":true}.
    s_.read(s_.navmodes.at(mode, {}), {answer ? 1.0 : 0.0, 0.0, 0.0}, 1, "GetNavmodeState");
    return answer;
}
int RecordingVessel::navReceiverChannel(int receiver) const {
    const int answer = s_.vessel->navReceiverChannel(receiver);
    // The record has one receiver field, for receiver 0. The replay answers 0 for the others, so a
    // different channel there cannot be carried and is checked instead.
    if (receiver == 0) {
        s_.read(kNavRecv, answer, "GetNavRecv");
    } else {
        s_.fixedAnswer(answer, 0.0, "GetNavRecv of another receiver");
    }
    return answer;
}
double RecordingVessel::engineLevel(int engine) const {
    const double answer = s_.vessel->engineLevel(engine);
    // Engine 0 is the main engine, the one engine whose level has a field; the others are expected
    // to read 0.
    if (engine == 0) return s_.read(kMainLevel, answer, "GetEngineLevel");
    s_.fixedAnswer(answer, 0.0, "GetEngineLevel of another engine");
    return answer;
}
double RecordingVessel::thrusterGroupLevel(int group) const {
    const double answer = s_.vessel->thrusterGroupLevel(group);
    // Group 2 is the hover group, here and in the thruster queries below. The other groups have no
    // field, so their answers are checked against 0.
    if (group == 2) return s_.read(kHoverLevel, answer, "GetThrusterGroupLevel");
    s_.fixedAnswer(answer, 0.0, "GetThrusterGroupLevel of another group");
    return answer;
}
double RecordingVessel::controlSurfaceLevel(int surface) const {
    const double answer = s_.vessel->controlSurfaceLevel(surface);
    s_.read(s_.surfaces.at(surface, {}), {answer, 0.0, 0.0}, 1, "GetControlSurfaceLevel");
    return answer;
}

double RecordingVessel::mass() const { return s_.read(kMass, s_.vessel->mass(), "GetMass"); }
host::Vec3 RecordingVessel::weight() const { return s_.read(kWeight, s_.vessel->weight(), "GetWeightVector"); }
// The script host has thrusters in the hover group only.
int RecordingVessel::groupThrusterCount(int group) const {
    const int answer = s_.vessel->groupThrusterCount(group);
    if (group == 2) {
        s_.read(kHoverCount, answer, "GetGroupThrusterCount");
    } else {
        s_.fixedAnswer(answer, 0.0, "GetGroupThrusterCount of another group");
    }
    return answer;
}
double RecordingVessel::groupThrusterMaxThrust(int group, int index) const {
    const double answer = s_.vessel->groupThrusterMaxThrust(group, index);
    if (group == 2) {
        // Slots are keyed by the thruster's index within the hover group, so thrusters 0 and 1 are
        // recorded side by side under the one key.
        s_.read(s_.hoverThrust.at(index, {}), {answer, 0.0, 0.0}, 1, "GetThrusterMax");
    } else {
        s_.fixedAnswer(answer, 0.0, "GetThrusterMax of another group");
    }
    return answer;
}
host::Vec3 RecordingVessel::groupThrusterDirection(int group, int index) const {
    const host::Vec3 answer = s_.vessel->groupThrusterDirection(group, index);
    if (group == 2) {
        s_.read(s_.hoverDir.at(index, {}), {answer.x, answer.y, answer.z}, 3, "GetThrusterDir");
    } else {
        // Each component is checked by itself, so a direction such as (0, 0, 1) in another group
        // is caught by its z alone.
        for (double v : {answer.x, answer.y, answer.z}) s_.fixedAnswer(v, 0.0, "GetThrusterDir of another group");
    }
    return answer;
}
double RecordingVessel::groupThrusterPropellant(int group, int index) const {
    const double answer = s_.vessel->groupThrusterPropellant(group, index);
    if (group == 2) {
        s_.read(s_.hoverPropellant.at(index, {}), {answer, 0.0, 0.0}, 1, "GetPropellantMass");
    } else {
        s_.fixedAnswer(answer, 0.0, "GetPropellantMass of another group's thruster");
    }
    return answer;
}
void RecordingVessel::touchdownPoints(host::Vec3& first, host::Vec3& second, host::Vec3& third) const {
    // The vessel fills the caller's three points first; the loop then reads them back through
    // pointers. They are recorded under the indices 0, 1 and 2, so their order is part of the
    // record.
    s_.vessel->touchdownPoints(first, second, third);
    const host::Vec3* points[] = {&first, &second, &third};
    for (int i = 0; i < 3; ++i) {
        const host::Vec3& p = *points[i];
        s_.read(s_.touchdown.at(i, {}), {p.x, p.y, p.z}, 3, "GetTouchdownPoints");
    }
}

// Commands also move the script host's answers as that host would: see its setters.
void RecordingVessel::setEngineLevel(int engine, double level) {
    // The effect log takes the level as the module gave it, before any limit: a command of 1.5 is
    // noted as 1.5, though the level kept below becomes 1.0.
    s_.logVessel("SetEngineLevel", engine, level);
    s_.vessel->setEngineLevel(engine, level);
    if (engine != 0) return;
    Slot& main = s_.fields[kMainLevel];
    // With a reading of 0.45 and a set level of 0.4, a command of 0.6 moves the reading to about
    // 0.65, and a negative one is taken as 0 and moves it to about 0.05. NaN fails both
    // comparisons, so it reaches the last branch, which leaves `mainSet` alone as well; passed
    // through `shifted`, it would stay in the level and spoil later readings.
    if (level >= 0) {
        s_.commanded(main, shifted(main.value[0], s_.mainSet, std::min(level, 1.0)));
    } else if (level < 0) {
        s_.commanded(main, shifted(main.value[0], s_.mainSet, 0.0));
    } else {
        s_.commanded(main, main.value[0]);  // a NaN level leaves the reading where it was
    }
}
void RecordingVessel::incEngineLevel(int engine, double delta) {
    s_.logVessel("IncEngineLevel", engine, delta);
    s_.vessel->incEngineLevel(engine, delta);
    Slot& main = s_.fields[kMainLevel];
    // The step starts from the level last set, not from the reading. A set level of 0.9 raised by
    // 0.3 becomes 1.0, or 1.2 when `levelsUnlimited` holds; the reading is kept within 0 to 1
    // either way. `stepped` is evaluated before `shifted` changes `mainSet`, so both work from the
    // old level.
    if (engine == 0) s_.commanded(main, shifted(main.value[0], s_.mainSet, s_.stepped(s_.mainSet, delta)));
}
void RecordingVessel::setThrusterGroupLevel(int group, double level) {
    s_.logVessel("SetThrusterGroupLevel", group, level);
    s_.vessel->setThrusterGroupLevel(group, level);
    Slot& hover = s_.fields[kHoverLevel];
    // Unlike the main engine's setter, this has no separate case for a negative level: the clamp
    // takes it to 0, and anything above 1 to 1.
    if (group == 2) s_.commanded(hover, shifted(hover.value[0], s_.hoverSet, clampLevel(level, 0.0, 1.0)));
}
void RecordingVessel::incThrusterGroupLevel(int group, double delta) {
    s_.logVessel("IncThrusterGroupLevel", group, delta);
    s_.vessel->incThrusterGroupLevel(group, delta);
    Slot& hover = s_.fields[kHoverLevel];
    // This works as in `incEngineLevel`, but on `hoverSet`. The two set levels are kept apart so
    // that a hover command does not shift the main engine's reading.
    if (group == 2) s_.commanded(hover, shifted(hover.value[0], s_.hoverSet, s_.stepped(s_.hoverSet, delta)));
}
void RecordingVessel::setControlSurfaceLevel(int surface, double level) {
    s_.logVessel("SetControlSurfaceLevel", surface, level);
    s_.vessel->setControlSurfaceLevel(surface, level);  // the record's surfaces do not read back
}
// None of the queries above reads an attitude level back, so these two commands are noted and
// passed on without moving an answer.
void RecordingVessel::setAttitudeRotLevel(int axis, double level) {
    s_.logVessel("SetAttitudeRotLevel", axis, level);
    s_.vessel->setAttitudeRotLevel(axis, level);
}
void RecordingVessel::setAttitudeLinLevel(int axis, double level) {
    s_.logVessel("SetAttitudeLinLevel", axis, level);
    s_.vessel->setAttitudeLinLevel(axis, level);
}
void RecordingVessel::activateNavmode(int mode) {
    s_.logVessel("ActivateNavmode", mode);
    s_.vessel->activateNavmode(mode);
    // This is the slot `navmodeActive` reads, with the same 1.0 for on and 0.0 for off, so a later
    // query is compared with the state the command left.
    s_.commanded(s_.navmodes.at(mode, {}), 1.0);
}
void RecordingVessel::deactivateNavmode(int mode) {
    s_.logVessel("DeactivateNavmode", mode);
    s_.vessel->deactivateNavmode(mode);
    s_.commanded(s_.navmodes.at(mode, {}), 0.0);
}
// The script host answers no query from the target: the record has nothing to fix.
void RecordingVessel::setHoverHoldAltitude(double target_m, bool aboveGround) {
    s_.logVessel("SetHoverHoldAltitude", target_m, replay::BoolArg{aboveGround});
    s_.vessel->setHoverHoldAltitude(target_m, aboveGround);
}
void RecordingVessel::setNavReceiver(int receiver, int channel) {
    s_.logVessel("SetNavRecv", receiver, channel);
    s_.vessel->setNavReceiver(receiver, channel);
    // As in `navReceiverChannel`, just receiver 0 has a field. Setting receiver 1 to channel 300
    // reaches the vessel and the effect log, but a later query of receiver 1 is still checked
    // against 0.
    if (receiver == 0) s_.commanded(s_.fields[kNavRecv], channel);
}

}  // namespace kst::tools
