/*
 * Flies one trip from a checked setup to its result. The constructor builds the simulation, opens
 * the outputs, lets the pilot engage and records the starting state; after that each frame()
 * changes the time acceleration if due, lets the pilot act, steps the simulation and records what
 * came of it. One sample per frame feeds the flight recorder, which together with a refused engage
 * decides when the trip is finished. Display pages arrive on their own path, through onPage. The
 * telemetry and page files are committed in finishRecording(), while a saved scenario is committed
 * as soon as it is written.
 */
#include "fly/trip.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "fly/record.h"
#include "fly/scenario_save.h"
#include "sim/earth.h"

namespace kst::tools {
namespace {

// XRSound's DisableAutopilotsTimeAccThreshold as it ships.
constexpr double kXrsoundAutopilotsOffAbove = 100.0;

constexpr double kProgressEvery_s = 0.25;
constexpr double kGearUpAbove_m = 10.0;  // an airborne start lower than this has its gear down
// The same -1 is used when the module's state cannot be read; FrameSample::modeKnown tells the two
// apart.
constexpr int kMasterOff = -1;
// A refused engage ends the trip once the display has been redrawn with the refusal.
constexpr double kRefusalShown_s = 1.0;

// Taken from the steady clock, so setting the computer's clock during a trip does not bend the
// differences.
double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The part after the last separator of either kind, or the whole path when it has none:
// "Sound/Kst/a.wav" gives "a.wav".
std::string fileName(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    const char* fwd = std::strrchr(path, '/');
    const char* last = slash > fwd ? slash : fwd;
    return last != nullptr ? last + 1 : path;
}

// A null result stands for an output that was not asked for; the code below tests for it before
// writing.
std::unique_ptr<OutputFile> openOutput(const std::string& path) {
    return path.empty() ? nullptr : std::make_unique<OutputFile>(path);
}

// A scenario's start is taken as it is. Otherwise the user's degrees are converted to radians
// here, while a pad's longitude and latitude are in radians already. The pad branch indexes
// without a check, so checkPlace must have passed setup.from before.
sim::StartState startState(const TripSetup& s) {
    if (s.scenarioStart) return s.start;
    sim::StartState start;
    if (s.airborne) {
        start.landed = false;
        start.latitude = s.air.latitudeDeg * sim::kDegToRad;
        start.longitude = s.air.longitudeDeg * sim::kDegToRad;
        start.altitude_m = s.air.altitude_m;
        start.heading = s.air.headingDeg * sim::kDegToRad;
        start.airspeed_mps = s.air.airspeed_mps;
        // In flight the gear is up, unless the pilot never raises it or the start is down on
        // the ground.
        start.gearLeverDown = !s.pilot.raisesGear || s.air.altitude_m < kGearUpAbove_m;
        start.gearPosition = start.gearLeverDown ? 1.0 : 0.0;
    } else {
        const sim::Pad& pad = s.bases[static_cast<std::size_t>(s.from.base)].pads[static_cast<std::size_t>(s.from.pad)];
        start.landed = true;
        start.longitude = pad.longitude;
        start.latitude = pad.latitude;
        start.heading = s.startHeadingDeg * sim::kDegToRad;
    }
    return start;
}

// Must run before a place is used as an index. `what` names the place in the message, "start" or
// "destination".
void checkPlace(const std::vector<sim::Base>& bases, const Place& place, const char* what) {
    if (place.base < 0 || place.base >= static_cast<int>(bases.size())) {
        throw std::runtime_error(std::string(what) + " base index out of range");
    }
    const auto& pads = bases[static_cast<std::size_t>(place.base)].pads;
    if (place.pad < 0 || place.pad >= static_cast<int>(pads.size())) {
        throw std::runtime_error(std::string(what) + " pad " + std::to_string(place.pad) + " does not exist at " +
                                 bases[static_cast<std::size_t>(place.base)].name + " (pads 0-" +
                                 std::to_string(pads.size() - 1) + ")");
    }
}

}  // namespace

std::string telemetryCell(double value, int decimals) {
    // Fixed notation this large would run to hundreds of digits.
    constexpr double kFixedBelow = 1e15;
    if (!std::isfinite(value)) return "";
    // Room enough for a sign, the digits of a number below 1e15 and the few decimals asked for
    // here; snprintf would cut a longer text rather than overrun the buffer.
    char text[64];
    std::snprintf(text, sizeof text, std::fabs(value) < kFixedBelow ? "%.*f" : "%.*e", decimals, value);
    return text;
}

// Angles are in radians. The second point becomes a GroundPlace, which takes the cosine of its
// latitude ready made, and is asked how far the first one is.
double surfaceDistance(double lng1, double lat1, double lng2, double lat2) {
    return GroundPlace{lng2, lat2, std::cos(lat2), sim::kEarthRadius_m}.distanceFrom_m(lng1, lat1);
}

// The initialisers read setup_, not setup, which has been moved from by then; setup_ is declared
// first in the class and is therefore ready for them.
Trip::Trip(TripSetup setup)
    : setup_(std::move(setup)), pilot_(setup_.pilot), timeAccelPilot_(setup_.timeAccel), recorder_(setup_.timeLimit_s) {
    // An airborne start has no pad to stand on, so setup_.from is left unchecked and must not be
    // used as an index in that case.
    if (!setup_.airborne) checkPlace(setup_.bases, setup_.from, "start");
    checkPlace(setup_.bases, setup_.to, "destination");
    // The negated comparisons here and for the time limit also refuse a NaN.
    if (!(setup_.step_s > 0.0 && setup_.step_s <= 0.1)) throw std::runtime_error("frame step must be in (0, 0.1] s");
    if (!(setup_.timeLimit_s > 0.0)) throw std::runtime_error("time limit must be positive");
    if (setup_.airborne && (setup_.airborneMode < 0 || setup_.airborneMode > 9)) {
        throw std::runtime_error("airborne mode must be a digit key 0-9");
    }
    const sim::Base& to = setup_.bases[static_cast<std::size_t>(setup_.to.base)];
    const sim::Pad& pad = to.pads[static_cast<std::size_t>(setup_.to.pad)];
    // Kept as a member because every FrameSample carries a pointer to it.
    pad_ = {pad.longitude, pad.latitude, std::cos(pad.latitude), sim::kEarthRadius_m};
    result_.toName = to.name;
    result_.toPad = setup_.to.pad;
    const sim::StartState start = startState(setup_);
    result_.fromName = setup_.airborne ? "airborne" : setup_.bases[static_cast<std::size_t>(setup_.from.base)].name;
    result_.fromPad = setup_.fromOnPad ? setup_.from.pad : -1;
    // Measured from the start state rather than from a pad, so it holds for scenario, airborne and
    // pad starts alike.
    result_.tripDistance_m = surfaceDistance(start.longitude, start.latitude, pad_.longitude, pad_.latitude);

    sim::SimulationConfig config;
    config.vessel = setup_.vessel;
    config.bases = setup_.bases;
    config.start = start;
    config.step_s = setup_.step_s;
    config.stepJitter_s = setup_.stepJitter_s;
    if (setup_.xrsound) config.xrsoundAutopilotsOffAbove = kXrsoundAutopilotsOffAbove;
    config.hostGeneration = setup_.host;
    config.scenario = setup_.scenario;
    // Building the simulation and loading the scenario are kept apart so that the recorder's
    // moduleLoaded() can run between the two calls below.
    config.deferScenarioLoad = true;
    // The recorder has to exist before the simulation, whose configuration takes a plain pointer
    // to it as the interposer.
    if (!setup_.recordPath.empty() || !setup_.effectsPath.empty()) {
        recording_ = std::make_unique<ScriptRecorder>(RecordSetup{
            setup_.recordPath, setup_.effectsPath,
            "kst fly: " + result_.fromName + (setup_.airborne || result_.fromPad < 0 ? "" : " pad " + std::to_string(result_.fromPad)) +
                " -> " + result_.toName + " pad " + std::to_string(result_.toPad)});
        config.interposer = recording_.get();
    }
    sim_ = std::make_unique<sim::Simulation>(config);
    if (recording_) recording_->moduleLoaded();
    sim_->loadScenario(setup_.scenario);
    telemetry_ = openOutput(setup_.telemetryPath);
    mfd_ = openOutput(setup_.mfdPath);
    save_ = openOutput(setup_.savePath);
    // The 35 column names must stay in step with the cells of writeTelemetry(), which are written
    // by position.
    if (telemetry_ != nullptr) {
        telemetry_->write("time_s,mode,lat_deg,lng_deg,alt_m,airspeed_mps,ground_speed_mps,vsi_mps,heading_deg,pitch_deg,"
                   "bank_deg,aoa_deg,slip_deg,main,retro,hover,elevator,aileron,speedbrake,trim,propellant_kg,"
                   "dist_to_pad_m,contact,rcs_pitch,rcs_yaw,rcs_bank,rate_pitch,rate_yaw,rate_roll,navmodes,apoapsis_m,periapsis_m,gear,retro_covers,"
                   "height_m\n");
    }

    // Connected after mfd_ is open and before the pilot engages, so that pages drawn from here on
    // reach both. The host keeps `this` as the context, which ties the listener to this object's
    // address.
    sim_->host().setPageListener(&Trip::onPage, this);
    // Guards the reads of the module's state in this class: without a plugin or its state the trip
    // still flies, with its modes reported as unknown.
    modesKnown_ = sim_->plugin() != nullptr && sim_->plugin()->state() != nullptr;
    wallStart_s_ = wallSeconds();
    Engagement target;
    target.base = setup_.to.base;
    target.baseCount = static_cast<int>(setup_.bases.size());
    target.pad = setup_.to.pad;
    target.padCount = static_cast<int>(setup_.bases[static_cast<std::size_t>(setup_.to.base)].pads.size());
    if (setup_.airborne) target.modeDigit = setup_.airborneMode;
    if (!setup_.scenario.displays.empty()) target.openDisplay = setup_.scenario.displays.front().display;
    // Addresses into the module's state, not copies, so a read through them gives the value of
    // that moment.
    if (modesKnown_) {
        target.shownBase = &sim_->plugin()->state()->baseticker;
        target.shownPad = &sim_->plugin()->state()->padticker;
    }
    // Mass and hover propellant are read before the pilot's engage call, so they belong to the
    // start of the trip.
    const sim::SimVessel& vessel = sim_->vessel();
    result_.engageMass_kg = vessel.mass();
    result_.engageHoverPropellant_kg = vessel.groupThrusterPropellant(sim::kGroupHover, 0);
    // A saved flight resumed from a scenario flies on as the module's block left it: the pilot
    // only works the gear.
    const bool resumed = modesKnown_ && sim_->plugin()->state()->APmasterOnOff == 1;
    if (!resumed) pilot_.engage(sim_->host(), sim_->vessel(), target);
    result_.coversClosed = pilot_.coversClosed();
    // The engage must be judged before record(), which looks at refusedAt_s_. That first record()
    // also gives the recorder the starting state and sets lastMode_ for the first frame's time
    // acceleration.
    noteEngage();
    record();
}

// What the module made of the engage: a refusal, or a range it warned of.
void Trip::noteEngage() {
    const AutopilotState* state = modesKnown_ ? sim_->plugin()->state() : nullptr;
    if (state == nullptr || setup_.airborne) return;
    // Both conditions are needed: the master not on, and the module saying that it refused. The
    // time noted here starts the countdown in record(); a refusal at 0 s ends the trip at the
    // first frame at or after 1 s.
    if (state->APmasterOnOff != 1 && state->engageRefused == 1) {
        refusedAt_s_ = sim_->time();
        result_.engageLift_kg = state->refusedLift_kg;
        return;
    }
    result_.rangeWarning = state->engageRangeShort == 1;
    if (result_.rangeWarning) {
        result_.range_km = state->engageRange_km;
        result_.rangeTrip_km = state->engageTrip_km;
    }
}

// Outputs not yet committed (a trip cut short) leave no file behind.
Trip::~Trip() = default;

// A save that was asked for but never came due fails the call before the other files are
// committed. With a recording, take result() first: it reads the host's log through sim_, which no
// longer exists afterwards.
bool Trip::finishRecording(std::string& error) {
    if (save_ != nullptr && !saved_) {
        error = "the trip ended at " + telemetryCell(sim_->time(), 1) + " s, before --save-at's time; '" +
                save_->path() + "' not written";
        return false;
    }
    try {
        if (telemetry_ != nullptr) telemetry_->commit();
        if (mfd_ != nullptr) mfd_->commit();
    } catch (const OutputError& e) {
        error = e.what();
        return false;
    }
    telemetry_.reset();
    mfd_.reset();
    if (!recording_) return true;
    // The simulation is destroyed before the recording is finished, so that what happens while it
    // closes down can still reach the recorder.
    sim_.reset();
    return recording_->finish(error);
}

// The order matters. The time acceleration is chosen from the mode the previous record() saw and
// is set before the step it applies to; recording and saving come after the step and see the state
// it left. Once the trip is finished a call does nothing.
void Trip::frame() {
    if (finished_) return;
    if (const std::optional<double> factor = timeAccelPilot_.act(sim_->time(), lastMode_, sim_->timeAcceleration())) {
        sim_->setTimeAcceleration(*factor);
    }
    pilot_.act(sim_->time(), sim_->vessel());
    sim_->frame();
    record();
    saveIfDue();
}

// Between two frames, as the host saves: the state the next frame starts from.
void Trip::saveIfDue() {
    if (save_ == nullptr || saved_ || sim_->time() < setup_.saveAt_s) return;
    // Pads are counted from 0 in the setup, so pad 0 appears as pad 1 in this description.
    save_->write(savedScenarioText(*sim_, "Saved by kst fly at " + telemetryCell(sim_->time(), 4) + " s: " +
                                              result_.fromName + " -> " + result_.toName + " pad " +
                                              std::to_string(result_.toPad + 1) + " (as the MFD counts pads)."));
    // Committed at once, so the saved scenario remains even if the trip is cut short later.
    save_->commit();
    saved_ = true;
}

double Trip::distanceToPad() const {
    const sim::FlightState& f = sim_->vessel().flight();
    return pad_.distanceFrom_m(f.longitude, f.latitude);
}

// finished_ is settled before the outputs run, because the telemetry, the observer's last frame
// and the progress line belong to the same sample, and two of them treat the last frame specially.
void Trip::record() {
    const FrameSample s = sample();
    lastMode_ = s.mode;
    recorder_.observe(s);
    finished_ = recorder_.finished() || (refusedAt_s_ >= 0 && s.time_s >= refusedAt_s_ + kRefusalShown_s);
    writeTelemetry();
    if (mfd_ != nullptr) mfd_->check();
    showFrame(s);
    if (setup_.progress) showProgress();
}

// One NaN or infinity in the position, velocity, attitude or rotation is enough to mark the sample
// as diverged.
static bool finiteBody(const sim::RigidBodyState& b) {
    return b.position_m.allFinite() && b.velocity_mps.allFinite() && b.attitude.coeffs().allFinite() &&
           b.angularVelocity_radps.allFinite();
}

// Every field written, in one piece: a sample zeroed first and then filled costs a block
// clear each frame.
FrameSample Trip::sample() const {
    const sim::SimVessel& v = sim_->vessel();
    const sim::FlightState& f = v.flight();
    const AutopilotState* state = modesKnown_ ? sim_->plugin()->state() : nullptr;
    // The horizon airspeed has x east, y up and z north, so the sink rate is y negated.
    // padDistance_m stays 0 here; the sample carries the pad and the position instead. The mode is
    // APpreset only while APmasterOnOff is 1.
    return {.time_s = sim_->time(),
            .contact = v.groundContact(),
            .atRest = v.landed(),
            .stateFinite = finiteBody(v.body()),
            .altitude_m = f.altitude_m,
            .heightAboveGround_m = v.heightAboveGround(),
            .airspeed_mps = f.airspeed_mps,
            .sink_mps = -f.horizonAirspeed_mps.y(),
            .eastSpeed_mps = f.horizonAirspeed_mps.x(),
            .northSpeed_mps = f.horizonAirspeed_mps.z(),
            .pitch_rad = f.pitch,
            .bank_rad = f.bank,
            .propellant_kg = v.propellantMass(),
            .gearDown = v.gearFullyDown(),
            .padDistance_m = 0.0,
            .pad = &pad_,
            .longitude = f.longitude,
            .latitude = f.latitude,
            .mode = state == nullptr ? -1 : state->APmasterOnOff == 1 ? state->APpreset : kMasterOff,
            .modeKnown = state != nullptr};
}

void Trip::writeTelemetry() {
    if (telemetry_ == nullptr) return;
    const long frame = sim_->frameCount();
    if (setup_.telemetryInterval_s > 0.0) {
        // The small addition keeps rounding from losing a sample: 0.3 / 0.1 comes out just under 3
        // and would otherwise be floored to 2.
        const long sample = static_cast<long>(std::floor(sim_->time() / setup_.telemetryInterval_s + 1e-9));
        // The first and the last frame are written whatever the interval.
        if (frame != 0 && sample < nextTelemetrySample_ && !finished_) return;
        // Counted on from the sample just written, so a long step leaves no backlog. With a 1 s
        // interval, a jump from 2.1 s to 7.4 s gives one row, and the next is due at 8 s.
        nextTelemetrySample_ = sample + 1;
    }
    sim::SimVessel& v = sim_->vessel();
    const sim::FlightState& f = v.flight();
    // Factor from radians to degrees. In the cells below, each rcs figure is one thruster group
    // less its opposite, which gives it a sign, and navmodes packs two flags into one number: 2
    // for mode 2, 70 for mode 7, 72 for both.
    constexpr double d = 180.0 / sim::kPi;
    // Each figure with its decimals, in the order of the header.
    const std::pair<double, int> cells[] = {
        {sim_->time(), 4}, {lastMode_, 0}, {f.latitude * d, 7}, {f.longitude * d, 7}, {f.altitude_m, 3},
        {f.airspeed_mps, 3}, {std::hypot(f.horizonAirspeed_mps.x(), f.horizonAirspeed_mps.z()), 3},
        {f.horizonAirspeed_mps.y(), 3}, {f.heading * d, 3}, {f.pitch * d, 3}, {f.bank * d, 3},
        {f.angleOfAttack * d, 3}, {f.slipAngle * d, 3}, {v.engineLevel(0), 4}, {v.thrusterGroupLevel(1), 4},
        {v.thrusterGroupLevel(2), 4}, {v.controlSurfaceLevel(0), 4}, {v.controlSurfaceLevel(2), 4},
        {v.controlSurfaceLevel(3), 4}, {v.controlSurfaceLevel(4), 4}, {v.propellantMass(), 3}, {distanceToPad(), 2},
        {v.groundContact() ? 1 : 0, 0}, {v.thrusterGroupLevel(3) - v.thrusterGroupLevel(4), 4},
        {v.thrusterGroupLevel(5) - v.thrusterGroupLevel(6), 4}, {v.thrusterGroupLevel(8) - v.thrusterGroupLevel(7), 4},
        {f.angularVelocity_radps.x(), 5}, {f.angularVelocity_radps.y(), 5}, {f.angularVelocity_radps.z(), 5},
        {(v.navmodeActive(2) ? 2 : 0) + (v.navmodeActive(7) ? 70 : 0), 0}, {f.apoapsis_m, 0}, {f.periapsis_m, 0},
        {v.gearPosition(), 3}, {v.retroCoverPosition(), 3}, {v.heightAboveGround(), 3},
    };
    std::string row;
    for (const auto& [value, decimals] : cells) {
        if (!row.empty()) row += ',';
        row += telemetryCell(value, decimals);
    }
    row += '\n';
    telemetry_->write(row);
    telemetry_->check();
}

void Trip::showFrame(const FrameSample& s) {
    if (setup_.observer == nullptr) return;
    const sim::FlightState& f = sim_->vessel().flight();
    constexpr double d = 180.0 / sim::kPi;
    setup_.observer->frame({s.time_s, s.mode, f.latitude * d, f.longitude * d, s.altitude_m, s.groundSpeed_mps(), s.contact,
                            sim_->vessel().terrainElevation_m()});
}

void Trip::showProgress() {
    // The clock is looked at only on every 256th frame, and the line is then redrawn at most four
    // times a second. The last frame passes both tests, so the final figures are shown.
    if ((sim_->frameCount() & 255) != 0 && !finished_) return;
    const double now = wallSeconds();
    if (now - lastProgressWall_s_ < kProgressEvery_s && !finished_) return;
    lastProgressWall_s_ = now;
    const sim::FlightState& f = sim_->vessel().flight();
    // The carriage return redraws the line in place, and the blanks at its end cover what a longer
    // line left behind. The newline comes only with the last frame.
    std::fprintf(stderr, "\r  t %7.0f s  mode %3d  height %8.0f m  speed %6.0f m/s  to go %8.1f km   %s",
                 sim_->time(), lastMode_, sim_->vessel().heightAboveGround(), f.airspeed_mps, distanceToPad() / 1000.0,
                 finished_ ? "\n" : "");
    std::fflush(stderr);
    setProgressLineOpen(!finished_);
}

void Trip::onPage(void* context, int display, const sim::TextSurface& page) {
    // The listener is a plain function, so the trip comes back through the context given to
    // setPageListener. The pilot is shown the page before the observer and the page file.
    auto* self = static_cast<Trip*>(context);
    self->pilot_.seePage(self->sim_->time(), page);
    if (self->setup_.observer != nullptr) self->setup_.observer->page(self->sim_->time(), display, page);
    if (self->mfd_ == nullptr) return;
    // A failed write is seen by the check after the frame.
    std::fprintf(self->mfd_->stream(), "== t %.1f s, display %d\n", self->sim_->time(), display);
    page.writeTo(self->mfd_->stream());
}

TripResult Trip::run() {
    while (!finished_) frame();
    return result();
}

TripResult Trip::result() {
    // The recorder's result is the base, and the figures it cannot know are laid over it from
    // result_. Nothing is consumed, so this may be called while the trip is still under way.
    TripResult r = recorder_.result();
    r.fromName = result_.fromName;
    r.toName = result_.toName;
    r.fromPad = result_.fromPad;
    r.toPad = result_.toPad;
    r.tripDistance_m = result_.tripDistance_m;
    r.engageMass_kg = result_.engageMass_kg;
    r.engageHoverPropellant_kg = result_.engageHoverPropellant_kg;
    r.engageLift_kg = result_.engageLift_kg;
    r.rangeWarning = result_.rangeWarning;
    r.range_km = result_.range_km;
    r.rangeTrip_km = result_.rangeTrip_km;
    // A refused engage overrides whatever outcome the recorder arrived at.
    if (refusedAt_s_ >= 0) r.outcome = Outcome::NotEngaged;
    r.coversClosed = result_.coversClosed;
    r.hostLog = sim_->host().logLines();
    r.wallTime_s = wallSeconds() - wallStart_s_;
    const sim::SoundAddon& sound = sim::SoundAddon::instance();
    const sim::SoundEvent* events = sound.events();
    std::string slotFile[16];
    bool looping[16] = {};
    // Goes through the sound events in order, keeping a file name and a looping flag for each of
    // 16 slots; events for other slots are passed over. Kind 0 stores the name, kind 1 adds an
    // announcement, kind 2 clears the flag. On one slot the kinds 0, 1, 1, 2, 1 with mode 1 give
    // two announcements, as the second 1 finds the loop still on.
    for (int i = 0; events != nullptr && i < sound.eventCount(); ++i) {
        const sim::SoundEvent& e = events[i];
        if (e.slot < 0 || e.slot >= 16) continue;
        const std::size_t slot = static_cast<std::size_t>(e.slot);
        if (e.kind == 0) slotFile[slot] = fileName(e.path);
        if (e.kind == 2) looping[slot] = false;
        if (e.kind != 1) continue;
        // A loop already sounding is not heard again when it is asked to play once more.
        if (looping[slot]) continue;
        looping[slot] = e.mode == 1;
        // The name stored for the slot is preferred; the event's own path serves when none was
        // stored.
        r.announcements.push_back({e.simTime, e.slot, slotFile[slot].empty() ? fileName(e.path) : slotFile[slot]});
    }
    return r;
}

}  // namespace kst::tools
