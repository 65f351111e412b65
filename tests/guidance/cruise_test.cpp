// Cruise: altitude schedule, speed hold, speed-dependent horizon level and elevator, orbit
// limiters and the descent start.
#include "case_name.h"
#include "mode_fixture.h"

namespace kst::testing {
namespace {

// Each test sets the scripted vessel's readings, runs single frames with frame(kCruise) and checks
// the logged host calls and the autopilot state. The defaults are neutral: 250 knots lies between
// 240, below which horizon level is switched, and 260, where the elevator drops to zero. At 1000
// km and 200 m/s the cutoff time is 1000000 / 200 / 60 - 2, about 81, far above the 5 below which
// the descent is due. The call log covers the latest frame only, while vessel readings carry over
// to the next.
class CruiseTest : public ModeTest {
protected:
    void SetUp() override {
        ModeTest::SetUp();
        host.bases = {{"North", {replay::ScriptPad{0.0, 0.1, 0, std::nullopt}}}};
        setDistanceToBase(1000000.0);
        setSpeeds(0.0, 0.0, 200.0);
        v.airspeed = airspeedFor(250.0);
    }
};

// Altitude bands in feet, upper bound included: Low up to 3000, Climb up to 100000, Upper up to
// 200000, UpperNoTrim beyond. The two upper bands differ only in the trim they expect.
enum class Band { Low, Climb, Upper, UpperNoTrim };

struct ScheduleCase {
    double feet;
    Band band;
};

class CruiseSchedule : public CruiseTest, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(CruiseSchedule, BandFollowsAltitudeInFeet) {
    const ScheduleCase c = GetParam();
    v.altitude = altitudeFor(c.feet);
    v.mainLevel = 0.5;   // levels the steps can move
    v.hoverLevel = 0.5;
    setPitchDeg(5.0);
    frame(kCruise);
    const bool low = c.band == Band::Low;
    // Hold altitude is released every frame in the low band only (250 knots: no horizon-level
    // switch by speed).
    EXPECT_EQ(navmodeSwitches(), low ? std::vector<std::string>{"-7"} : std::vector<std::string>{});
    if (c.band == Band::Climb) {
        // Comparing the whole list also proves that the frame sent exactly one step, not just that
        // the step was among the calls.
        EXPECT_EQ(levels("IncThrusterGroupLevel", kHoverGroup), std::vector<double>{-0.0005});
        EXPECT_DOUBLE_EQ(lastTrim().value(), 25.0);
        EXPECT_EQ(levels("IncEngineLevel", kMainEngine), std::vector<double>{0.002});
    }
    if (c.band == Band::Upper || c.band == Band::UpperNoTrim) {
        EXPECT_TRUE(levels("IncThrusterGroupLevel", kHoverGroup).empty());
        EXPECT_EQ(levels("IncEngineLevel", kMainEngine), std::vector<double>{0.002});
        // value() throws when no trim was sent, so above 200000 ft an explicit zero is required;
        // silence would not pass.
        EXPECT_DOUBLE_EQ(lastTrim().value(), c.band == Band::Upper ? -4.0 : 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Bounds, CruiseSchedule,
                         ::testing::Values(ScheduleCase{3000.0, Band::Low},
                                           ScheduleCase{3000.5, Band::Climb},
                                           ScheduleCase{100000.0, Band::Climb},
                                           ScheduleCase{100000.5, Band::Upper},
                                           ScheduleCase{200000.0, Band::Upper},
                                           ScheduleCase{200000.5, Band::UpperNoTrim}),
    [](const auto& info) {
        // GoogleTest needs unique names within a suite, and altitude is the only field that
        // differs in all six cases.
        return caseName("at", info.param.feet, "ft");
    });

// Below 3000 ft trim and hover are set outright from the climb rate in feet per minute. 5 m/s is
// about 984 ft/min, which gives a trim of 3000 - 984 = 2016 and a hover level of (2550 - 984) /
// 100, about 15.7. The commands are checked as sent, not limited to the range 0 to 1.
TEST_F(CruiseTest, LowBandClimbsOnTrimAndHoverFromTheClimbRate) {
    v.altitude = 300.0;
    setSpeeds(0.0, 5.0, 100.0);
    const double fpm = 5.0 * kFeetPerMetre * 60;
    frame(kCruise);
    // Releasing hold altitude has to be the first switch of the frame; other switches may follow
    // it.
    EXPECT_EQ(navmodeSwitches().front(), "-7");
    EXPECT_DOUBLE_EQ(lastTrim().value(), 3000.0 - fpm);
    EXPECT_DOUBLE_EQ(lastHover().value(), (2550.0 - fpm) / 100);
}

// One frame of the speed hold. An empty `set` means that no absolute level may be sent at all,
// which is different from sending zero.
struct SpeedHoldCase {
    int latchBefore;
    double kts;
    double mainLevel;
    int latchAfter;
    std::optional<double> set;  // SetEngineLevel on the main engine
    bool spoolUp;               // IncEngineLevel(+0.002)
};

class CruiseSpeedHold : public CruiseTest, public ::testing::WithParamInterface<SpeedHoldCase> {};

// The latch sets above 247 knots and releases below 200, so between those speeds the outcome
// depends on latchBefore. While latched and above 220 knots the engine is set to (252 - knots) /
// 10: 247.5 gives 0.45, 262 gives -1.0 and 230 gives 2.2. At 220 and below the latch may still be
// held, but the engine is stepped up instead.
TEST_P(CruiseSpeedHold, LatchAndMainEngine) {
    const SpeedHoldCase c = GetParam();
    speedHoldLatch = c.latchBefore;
    v.altitude = 300.0;
    v.airspeed = airspeedFor(c.kts);
    v.mainLevel = c.mainLevel;
    frame(kCruise);
    EXPECT_EQ(speedHoldLatch, c.latchAfter);
    if (c.set) {
        // A missing command becomes NaN, which fails the comparison and is reported like any wrong
        // level, where value() would throw.
        EXPECT_NEAR(lastMain().value_or(NAN), *c.set, 1e-9);
    } else {
        EXPECT_FALSE(lastMain());
    }
    // In the low band the step up stops once the main level is past one half: 0.5 still gets a
    // step, 0.51 gets none.
    EXPECT_EQ(levels("IncEngineLevel", kMainEngine),
              c.spoolUp ? std::vector<double>{0.002} : std::vector<double>{});
}

INSTANTIATE_TEST_SUITE_P(
    Bands, CruiseSpeedHold,
    ::testing::Values(SpeedHoldCase{0, 247.0, 0.0, 0, std::nullopt, true},   // 247 does not latch
                      SpeedHoldCase{0, 247.5, 0.0, 1, 0.45, false},
                      SpeedHoldCase{1, 262.0, 0.0, 1, -1.0, false},
                      SpeedHoldCase{1, 230.0, 0.0, 1, 2.2, false},            // latch held
                      SpeedHoldCase{1, 220.0, 0.0, 1, std::nullopt, true},    // 220 spools up
                      SpeedHoldCase{1, 200.0, 0.5, 1, std::nullopt, true},    // 200 keeps it
                      SpeedHoldCase{1, 199.0, 0.2, 0, std::nullopt, true},
                      SpeedHoldCase{0, 230.0, 0.51, 0, std::nullopt, false}),
    [](const auto& info) {
        const SpeedHoldCase& c = info.param;
        return caseName(c.latchBefore != 0 ? "latched" : "unlatched", "at", c.kts, "kts main", c.mainLevel);
    });

// horizonLevel lists all the navigation mode switches expected in the frame, and an empty elevator
// means that no elevator command is sent.
struct SpeedCase {
    double kts;
    std::vector<std::string> horizonLevel;
    std::optional<double> elevator;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// SpeedCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.kts << " kts"; }

class CruiseBySpeed : public CruiseTest, public ::testing::WithParamInterface<SpeedCase> {};

// Horizon level goes on below 140 knots, off from 140 to just under 240, and is left alone from
// 240. The elevator is 1.0 below 260 knots and 0.0 from there to just under 300; from 300 it gets
// no command.
TEST_P(CruiseBySpeed, HorizonLevelAndElevator) {
    const SpeedCase c = GetParam();
    v.altitude = altitudeFor(50000.0);  // climb band: no navigation mode switch of its own
    v.airspeed = airspeedFor(c.kts);
    frame(kCruise);
    EXPECT_EQ(navmodeSwitches(), c.horizonLevel);
    // Both sides are optionals, so this one comparison covers the value as well as the case where
    // nothing may be sent.
    EXPECT_EQ(last("SetControlSurfaceLevel", kElevator), c.elevator);
}

INSTANTIATE_TEST_SUITE_P(Bounds, CruiseBySpeed,
                         ::testing::Values(SpeedCase{139.9, {"+2"}, 1.0},
                                           SpeedCase{140.0, {"-2"}, 1.0},
                                           SpeedCase{239.9, {"-2"}, 1.0},
                                           SpeedCase{240.0, {}, 1.0},
                                           SpeedCase{260.0, {}, 0.0},
                                           SpeedCase{299.9, {}, 0.0},
                                           SpeedCase{300.0, {}, std::nullopt}),
    [](const auto& info) {
        return caseName("at", info.param.kts, "kts");
    });

// Cruise wraps the heading error before scaling it: 359 against a bearing of 0 counts as -1
// degree, and a tenth of that is -0.1. Without the wrap the yaw would be 35.9, a turn almost all
// the way round.
TEST_F(CruiseTest, YawFollowsTheHeadingErrorTheShortWayRound) {
    v.altitude = 5000.0;
    setHeadingDeg(359.0);  // the pad due north: bearing 0
    frame(kCruise);
    EXPECT_NEAR(lastYaw().value(), -0.1, 1e-9);
}

// A step that cannot move the level is not sent: hosts that do not limit increments would
// keep it.
struct StepGuardCase {
    // `why` serves both as the test name and as the text printed on failure, so it has to be
    // unique in the suite.
    const char* why;
    double altitude_ft;
    double mainReading;
    double hoverReading;
    bool mainStep;   // IncEngineLevel(+0.002)
    bool hoverStep;  // IncThrusterGroupLevel(-0.0005)
};

void PrintTo(const StepGuardCase& c, std::ostream* os) { *os << c.why; }

class CruiseStepGuard : public CruiseTest, public ::testing::WithParamInterface<StepGuardCase> {};

// The main engine is stepped up only while its reading is under 1.0, and hover is stepped down
// only while its reading is over 0.0. In the upper band the hover step is absent even at 0.5,
// because that band never steps hover.
TEST_P(CruiseStepGuard, StepsOnlyWhileTheyCanMoveTheLevel) {
    const StepGuardCase c = GetParam();
    v.altitude = altitudeFor(c.altitude_ft);
    v.mainLevel = c.mainReading;
    v.hoverLevel = c.hoverReading;
    frame(kCruise);
    EXPECT_EQ(levels("IncEngineLevel", kMainEngine),
              c.mainStep ? std::vector<double>{0.002} : std::vector<double>{});
    EXPECT_EQ(levels("IncThrusterGroupLevel", kHoverGroup),
              c.hoverStep ? std::vector<double>{-0.0005} : std::vector<double>{});
}

// The nearest doubles to the two limits. They pin the guards to exact comparisons: a tolerance
// around 1.0 or 0.0 would suppress these steps and fail the case.
const double kJustBelowFull = std::nextafter(1.0, 0.0);
const double kJustAboveZero = std::nextafter(0.0, 1.0);

INSTANTIATE_TEST_SUITE_P(
    Levels, CruiseStepGuard,
    ::testing::Values(StepGuardCase{"climb, main full, hover off", 50000.0, 1.0, 0.0, false, false},
                      StepGuardCase{"climb, just below full, just above zero", 50000.0,
                                    kJustBelowFull, kJustAboveZero, true, true},
                      StepGuardCase{"upper, main full", 150000.0, 1.0, 0.5, false, false},
                      StepGuardCase{"upper, just below full", 150000.0, kJustBelowFull, 0.5, true,
                                    false}),
    [](const auto& info) {
        return caseName(info.param.why);
    });

// The periapsis limiter starts above 4000000. The expected levels, 0.05 at 50 over and 0.042 at 58
// over, follow (100 - excess) / 1000.
TEST_F(CruiseTest, OrbitLimitersOverrideTheMainEngineInOrder) {
    v.altitude = 30000.0;
    v.peDist = 4000050.0;
    frame(kCruise);
    EXPECT_NEAR(lastMain().value(), 0.05, 1e-12);
    v.apDist = 6451001.0;
    frame(kCruise);
    // Both limiters write the engine level in this frame, and the last write counts. Periapsis
    // must therefore come before apoapsis, or the cut to zero would be overwritten by 0.05.
    EXPECT_EQ(levels("SetEngineLevel", kMainEngine).size(), 2u);
    EXPECT_EQ(lastMain(), 0.0);
}

// A state in which the descent is due: more than 1000 m up with a cutoff time below 5. What still
// holds it back is the main engine, which must first be stepped down from its level to zero.
class CruiseDescentStart : public CruiseTest {
protected:
    void SetUp() override {
        CruiseTest::SetUp();
        v.altitude = 30000.0;
        setSpeeds(0.0, 0.0, 2000.0);
        setDistanceToBase(500000.0);  // cutoff time 500000 / 2000 / 60 - 2, about 2.2
        v.mainLevel = 0.6;
    }

public:
    // Public forwarders for stepDownToDescent, a free function that cannot reach the protected
    // members of the fixture.
    void frameForTest() { frame(kCruise); }
    std::vector<double> mainIncrements() const { return levels("IncEngineLevel", kMainEngine); }
    std::optional<double> mainSet() const { return lastMain(); }
};

// Runs cruise frames until the mode changes (at most `limit`); each frame must lower the main
// engine by one step and raise it by none, and the mode must change on the very frame the level
// reads zero. Returns the number of frames flown.
int stepDownToDescent(CruiseDescentStart& t, replay::ScriptVessel& v, int limit) {
    for (int n = 1; n <= limit; ++n) {
        // Taken before the frame, because the scripted vessel applies the step to mainLevel while
        // the frame runs.
        const double before = v.mainLevel;
        t.frameForTest();
        EXPECT_EQ(t.mainIncrements(), std::vector<double>{-0.002}) << "frame " << n;
        if (autopilot.APpreset == kDescent) {
            // The last frame must start one step above zero; a larger value here would mean that
            // the mode changed too early. The tolerance absorbs the rounding of many subtractions.
            EXPECT_NEAR(before, 0.002, 1e-9);
            EXPECT_EQ(t.mainSet(), 0.0);
            return n;
        }
        EXPECT_NEAR(v.mainLevel, before - 0.002, 1e-12) << "frame " << n;
        // Zero without a mode change is a failure, since the handover belongs to the frame that
        // reaches it.
        EXPECT_GT(v.mainLevel, 0.0);
    }
    // One more than the limit, so that a run without a handover cannot match a caller's expected
    // count.
    return limit + 1;
}

struct StepDownCase {
    const char* band;
    double altitude_m;
};

void PrintTo(const StepDownCase& c, std::ostream* os) { *os << c.band; }

class CruiseStepDown : public CruiseDescentStart,
                       public ::testing::WithParamInterface<StepDownCase> {};

// 0.5 in steps of 0.002 takes 250 frames, and the limit of 300 leaves room to report a late
// handover as a count. The altitudes are about 98400, 150000 and 229700 ft, one for each band
// above the low one.
TEST_P(CruiseStepDown, MainEngineWindsDownAndTheDescentStarts) {
    v.altitude = GetParam().altitude_m;
    v.mainLevel = 0.5;
    EXPECT_EQ(stepDownToDescent(*this, v, 300), 250);
}

INSTANTIATE_TEST_SUITE_P(Bands, CruiseStepDown,
                         ::testing::Values(StepDownCase{"climb", 30000.0},
                                           StepDownCase{"upper", 45720.0},
                                           StepDownCase{"upper, no trim", 70000.0}),
    [](const auto& info) {
        return caseName(info.param.band);
    });

// Each case misses exactly one condition for the descent, and by the smallest margin: the altitude
// or the cutoff time sits on its bound.
struct NotDueCase {
    const char* why;
    double altitude_m;
    double distance_m;
};

void PrintTo(const NotDueCase& c, std::ostream* os) { *os << c.why; }

class CruiseDescentNotDue : public CruiseDescentStart,
                            public ::testing::WithParamInterface<NotDueCase> {};

// Both bounds are exclusive. 840000 / 2000 / 60 - 2 is exactly 5 and not yet due, and 1000 m is
// not high enough. As 1000 m is about 3281 ft, that case is already in the climb band, so the step
// up is expected there too.
TEST_P(CruiseDescentNotDue, ClimbStillRaisesTheMainEngine) {
    const NotDueCase c = GetParam();
    v.altitude = c.altitude_m;
    setDistanceToBase(c.distance_m);
    frame(kCruise);
    EXPECT_EQ(mainIncrements(), std::vector<double>{0.002});
    EXPECT_EQ(autopilot.APpreset, kCruise);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, CruiseDescentNotDue,
    ::testing::Values(NotDueCase{"at 1000 m", 1000.0, 500000.0},
                      NotDueCase{"cutoff time exactly 5, climb band", 30000.0, 840000.0},
                      NotDueCase{"cutoff time exactly 5, upper band", 45720.0, 840000.0}),
    [](const auto& info) {
        return caseName(info.param.why);
    });

TEST_F(CruiseDescentStart, HandsOverAfterAShallowPeriapsisCut) {
    // One frame just over the periapsis limit leaves the engine at 0.042; with the periapsis
    // back under the limit the step-down carries on from there.
    v.peDist = 4000058.0;
    frame(kCruise);
    // The limiter brings 0.6 down to 0.042, and the step-down then takes its 0.002 in the same
    // frame.
    EXPECT_NEAR(v.mainLevel, 0.040, 1e-9);
    EXPECT_EQ(autopilot.APpreset, kCruise);
    v.peDist = 3999000.0;
    // 0.040 / 0.002 is 20 more frames.
    EXPECT_EQ(stepDownToDescent(*this, v, 40), 20);
}

// Riding the periapsis limit, the limiter would set the level anew each frame; once the
// descent is due it only lowers it, so the step-down still reaches zero.
TEST_F(CruiseDescentStart, RidingThePeriapsisLimitStillHandsOver) {
    v.peDist = 4000058.0;  // limiter level 0.042 every frame
    v.mainLevel = 0.042;
    // 0.042 / 0.002 is 21 frames. If the limiter restored 0.042 each time, the level would never
    // get below 0.040 and the helper would return 41.
    EXPECT_EQ(stepDownToDescent(*this, v, 40), 21);
}

struct LimiterCase {
    const char* why;
    double distance_m;  // 500 km: descent due; 1000 km: not due
    double levelBefore;
    double levelAfter;
};

void PrintTo(const LimiterCase& c, std::ostream* os) { *os << c.why; }

class CruisePeriapsisLimiter : public CruiseDescentStart,
                               public ::testing::WithParamInterface<LimiterCase> {};

// While the descent is due the limiter acts as a ceiling before the step: 0.5 becomes 0.05 and
// then 0.048, but 0.02 just steps to 0.018. At 1000 km the cutoff time is about 6.3, not due, and
// the limiter sets 0.05 even from below.
TEST_P(CruisePeriapsisLimiter, RaisesTheLevelOnlyWhileNoDescentIsDue) {
    const LimiterCase c = GetParam();
    setDistanceToBase(c.distance_m);
    v.peDist = 4000050.0;  // limiter level 0.05
    v.mainLevel = c.levelBefore;
    frame(kCruise);
    EXPECT_NEAR(v.mainLevel, c.levelAfter, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, CruisePeriapsisLimiter,
    ::testing::Values(LimiterCase{"due, level below the limit: not raised", 500000.0, 0.02, 0.018},
                      LimiterCase{"due, level above the limit: lowered", 500000.0, 0.5, 0.048},
                      LimiterCase{"not due: set as ever", 1000000.0, 0.02, 0.05}),
    [](const auto& info) {
        return caseName(info.param.why);
    });

// The cut to zero stands in for the step-down: the frame in which the limiter stops the engine,
// here from 0.6, is also the frame of the handover.
TEST_F(CruiseDescentStart, StartsOnceTheApoapsisLimiterHasCutTheEngine) {
    v.apDist = 6460000.0;
    frame(kCruise);
    EXPECT_EQ(autopilot.APpreset, kDescent);
    EXPECT_EQ(lastMain(), 0.0);
}

TEST_F(CruiseDescentStart, NeedsMoreThanOneThousandMetresAndAFiniteCutoff) {
    v.mainLevel = 0.0;
    v.altitude = 1000.0;
    frame(kCruise);
    EXPECT_EQ(autopilot.APpreset, kCruise);
    v.altitude = 30000.0;
    // The division by zero speed yields infinity, which is not below 5, so a vessel at rest never
    // counts as due.
    setSpeeds(0.0, 0.0, 0.0);  // standing still: cutoff time infinite
    frame(kCruise);
    EXPECT_EQ(autopilot.APpreset, kCruise);
}

// The low-fuel check changes the mode early in the frame but does not return. A descent start
// later in the same frame therefore overwrites the emergency landing.
TEST_F(CruiseDescentStart, LowFuelGivesWayToADescentStartInTheSameFrame) {
    v.propellant = 5.0;  // 0.5 per cent
    frame(kCruise);
    EXPECT_EQ(autopilot.APpreset, kEmergencyLanding);
    EXPECT_TRUE(lastYaw().has_value());  // the frame went on
    // In the first frame the running engine held the descent back; the apoapsis limiter now cuts
    // it to zero and so meets the last condition.
    v.apDist = 6460000.0;
    frame(kCruise);
    EXPECT_EQ(autopilot.APpreset, kDescent);
}

// With the announcements off, stage 3 is kept, not skipped, so the welcome stays pending. Playing
// it moves the stage to 4, which stops it from repeating. 3000 ft is the highest altitude still in
// the low band.
TEST_F(CruiseTest, WelcomeInTheLowBandWithTheAnnouncementsOn) {
    v.altitude = altitudeFor(3000.0);
    autopilot.announceStage = 3;
    autopilot.stewardessOn = 0;
    frame(kCruise);
    EXPECT_TRUE(played().empty());
    EXPECT_EQ(autopilot.announceStage, 3);
    autopilot.stewardessOn = 1;  // key S pressed: the welcome plays on the next frame
    frame(kCruise);
    EXPECT_EQ(played(), std::vector<int>{4});
    EXPECT_EQ(autopilot.announceStage, 4);
    frame(kCruise);
    EXPECT_TRUE(played().empty());
}

}  // namespace
}  // namespace kst::testing
