// The module-wide autopilot record: the pilot's selections and switches and the flight's
// progress. One record for the whole module, zero at load, shared by the time step, the key
// commands and every display.
#pragma once

#include <array>
#include <limits>

namespace kst {

struct AutopilotState {
    int APmasterOnOff = 0;     // master switch, 0 or 1
    int APpreset = 0;          // flight mode number (see FlightMode)
    int baseticker = 0;        // selected base, zero-based index into Earth's bases
    int padticker = 0;         // selected pad of that base, zero-based
    int stewardessOn = 0;      // cabin announcements enabled
    int cabinOn = 0;           // cabin atmosphere loop enabled
    int dataPageOn = 0;        // MFD shows the data page instead of the status page
    int landingclearance = 0;  // final alignment over the pad within tolerance on both axes
    int announceStage = 0;     // position in the cabin announcement sequence
    double takeoffTime = 0.0;  // simulation time of the last engage on the ground
    double landingTime = 0.0;  // simulation time of the last recorded touchdown
    int alertLinesShown = 0;   // row of the last alert slot taken on the last status page
    int mfdModeId = 0;         // MFD mode id the host returned at registration

    // The engage checks. The last engage on the ground that the hover could not lift, with
    // the load and the selection it was refused with: the status page says so while they
    // stand. And the range the load allowed at the last engage on the ground, against the
    // trip's length (km; an infinite range: no estimate).
    int engageRefused = 0;
    double refusedMass_kg = 0.0;
    double refusedLift_kg = 0.0;   // what the hover could lift there
    int refusedBaseticker = 0;
    int refusedPadticker = 0;
    int engageRangeShort = 0;
    double engageRange_km = 0.0;
    double engageTrip_km = 0.0;
};

extern AutopilotState autopilot;

// Flight-mode latches, module-wide, zero at load and never reset.
extern int speedHoldLatch;  // cruise speed hold (set above 247 kts, cleared below 200)
extern int nearBaseLatch;   // descent braking (set within 5 km, cleared beyond 50 km)
// Hold altitude's target as the module last set it: a height above the ground, m.
extern double holdTargetAboveGround_m;

// The control surfaces' levels as the module last commanded them, limited to -1..1 as the host
// limits them; NaN where it has commanded none since it was loaded. The host's scenario keeps no
// line for the surfaces, so a save keeps these and the first frame after a load commands them
// again, before the mode's own law runs.
constexpr int kSurfaceTypes = 6;
constexpr double kNotCommanded = std::numeric_limits<double>::quiet_NaN();
extern std::array<double, kSurfaceTypes> commandedSurfaceLevel;

// What a loaded scenario leaves for the first frame after it: the host keeps no navigation
// mode in a scenario, so the frame switches on again those the saved flight had on.
struct ResumeAfterLoad {
    bool navModesPending = false;  // a block with the master switch on was loaded: the navigation
                                   // modes and the commanded surface levels are due again
    bool horizonLevel = false;
    bool holdAltitude = false;
    bool hasHoldTarget = false;
    double holdTarget_m = 0.0;     // hold altitude's target, above the ground
    bool blockLoaded = false;      // a block was loaded since the last frame or simulation end:
                                   // a second one then is a second block of the same file
};
extern ResumeAfterLoad resumeAfterLoad;

// The host's time acceleration as the host last announced it; 1 until it does.
extern double hostTimeAcceleration;
// The mode whose time-acceleration guard ran last (-1: none yet); the mode whose limit last
// brought the time acceleration down, and that limit (-1 and 0 until a guard lowers it).
extern int timeAccelGuardMode;
extern int timeAccelLimitedMode;
extern double timeAccelLimit;

enum FlightMode : int {
    kDisengage = 0,
    kLiftoff = 1,
    kTurnToBase = 2,
    kCruise = 3,
    kDescent = 4,
    kEmergencyLanding = 5,
    kBaseHeadingCapture = 6,
    kPadApproach = 7,
    kPadHeadingCapture = 8,
    kPadLanding = 9,
    kTouchdown = 99,
};

// Host values used throughout.
constexpr int kMainEngine = 0;
constexpr int kHoverGroup = 2;
constexpr int kElevator = 0;
constexpr int kAilerons = 2;
constexpr int kSpeedBrake = 3;
constexpr int kElevatorTrim = 4;
constexpr int kPitchAxis = 0;
constexpr int kYawAxis = 1;
constexpr int kBankAxis = 2;
constexpr int kSidewaysAxis = 0;
constexpr int kVerticalAxis = 1;
constexpr int kForwardAxis = 2;
constexpr int kHorizonLevel = 2;
constexpr int kHoldAltitude = 7;
constexpr int kNavReceiver = 0;

}  // namespace kst
