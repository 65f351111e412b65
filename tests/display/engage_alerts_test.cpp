// The engage on the ground and what the status page says about it: a vessel the hover cannot
// lift is not engaged and the page says why while its load and selection stand; a load whose
// range falls plainly short of the trip is warned of and still engages; the gear prompts ask
// for what the gear is not.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "display/text_grid.h"
#include "display_fixture.h"
#include "guidance/engage_check.h"
#include "plugin/keys.h"

namespace kst::test {
namespace {

constexpr double kGravity = 9.8;
const host::Vec3 kUp{0.0, 1.0, 0.0};
const host::Vec3 kWheels[] = {{0, -2.57, 10}, {-3.5, -2.57, -1}, {3.5, -2.57, -1}};
const host::Vec3 kHull[] = {{0, -1.5, 9}, {-6, -0.8, -5}, {3, -1.2, -5}};

class EngageTest : public DisplayTest {
protected:
    // On its pad, 64 km from the base, with one hover thruster of `thrust_N` pushing along
    // `direction` from a tank of `tank_kg`.
    void standOnPad(double mass_kg, double thrust_N, double tank_kg = 10000.0, host::Vec3 direction = kUp) {
        replay::ScriptVessel& v = vessel();
        v.altitude = 2.6;
        v.horizonAirspeed = {};
        v.airspeed = 0.0;
        v.groundContact = true;
        v.mass = mass_kg;
        v.weight = {0.0, -mass_kg * kGravity, 0.0};
        v.hoverCount = 1;
        v.hoverThrust[0] = thrust_N;
        v.hoverDir[0] = direction;
        v.hoverPropellant[0] = tank_kg;
    }
    void gear(const host::Vec3 (&points)[3]) {
        for (int i = 0; i < 3; ++i) vessel().touchdown[i] = points[i];
    }
    void pressSpace() { ASSERT_TRUE(host.key(1, key::Space)); }

    // The alert lines of a fresh status page, with their colours.
    std::vector<std::pair<std::string, host::Colour>> alerts() {
        redraw();
        std::vector<std::pair<std::string, host::Colour>> lines;
        bool inList = false;
        for (const Drawn& d : drawn()) {
            if (d.text.rfind("---", 0) == 0) {
                if (inList) break;
                inList = true;
            } else if (inList && d.row() > 2) {
                lines.emplace_back(d.text, d.colour.value_or(0xFFFFFFFF));
            }
        }
        return lines;
    }
};

using Lines = std::vector<std::pair<std::string, host::Colour>>;

TEST_F(EngageTest, HoverLiftDecidesTheEngageWithItsMargin) {
    struct Case {
        const char* name;
        double mass_kg, thrust_N, tank_kg;
        host::Vec3 direction;
        bool engages;
        const char* refusal;
    };
    const double weight20t = 20000.0 * kGravity;
    const Case cases[] = {
        {"light", 18000.0, 232333.0, 10400.0, kUp, true, ""},
        {"full stock vessel, easy model", 24500.0, 232333.0, 12900.0, kUp, false, "Too heavy: 24.5 t, hover lifts 23.7 t"},
        {"at the margin", 20000.0, 1.01 * weight20t, 1000.0, kUp, true, ""},
        {"just under it", 20000.0, 1.0099 * weight20t, 1000.0, kUp, false, "Too heavy: 20.0 t, hover lifts 20.2 t"},
        {"tank dry", 15000.0, 232333.0, 0.0, kUp, false, "Too heavy: 15.0 t, hover lifts 0.0 t"},
        {"thrust half sideways", 20000.0, 232333.0, 5000.0, {0.866025, 0.5, 0.0}, false,
         "Too heavy: 20.0 t, hover lifts 11.9 t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        standOnPad(c.mass_kg, c.thrust_N, c.tank_kg, c.direction);
        autopilot.APpreset = kCruise;
        pressSpace();
        EXPECT_EQ(autopilot.APmasterOnOff, c.engages ? 1 : 0);
        EXPECT_EQ(autopilot.APpreset, c.engages ? kLiftoff : kCruise);
        const Lines lines = alerts();
        if (c.engages) {
            EXPECT_EQ(autopilot.takeoffTime, host.simTime());
            EXPECT_EQ(lines.size(), 1u);  // the gear prompt at the engage, gear unknown
        } else {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0], std::make_pair(std::string(c.refusal), kRed));
            EXPECT_EQ(textAt(0, 0)->text, "Autopilot OFF");
        }
    }
}

TEST_F(EngageTest, HostWithoutTheFiguresEngagesAsBefore) {
    vessel().groundContact = true;  // mass, weight and thrusters all zero
    pressSpace();
    EXPECT_EQ(autopilot.APmasterOnOff, 1);
    EXPECT_EQ(autopilot.APpreset, kLiftoff);
}

TEST_F(EngageTest, RefusalStandsUntilTheLoadOrTheSelectionChanges) {
    const replay::ScriptPad pad{0.0, 0.0, 0, replay::ScriptNav{110.0, 40}};
    host.bases = {{"Default", {pad}}, {"Other", {pad}}};
    standOnPad(24500.0, 232333.0);
    pressSpace();
    ASSERT_EQ(alerts().size(), 1u);
    pressSpace();  // the same load: refused again
    EXPECT_EQ(autopilot.APmasterOnOff, 0);
    EXPECT_EQ(alerts().size(), 1u);

    ASSERT_TRUE(host.key(1, key::B));
    EXPECT_TRUE(alerts().empty());
    ASSERT_TRUE(host.key(1, key::V));  // back to the base it was refused for: still gone
    EXPECT_TRUE(alerts().empty());

    pressSpace();
    ASSERT_EQ(alerts().size(), 1u);
    vessel().mass = 20000.0;  // propellant drained: the engage key works again
    vessel().weight = {0.0, -20000.0 * kGravity, 0.0};
    EXPECT_TRUE(alerts().empty());
    pressSpace();
    EXPECT_EQ(autopilot.APmasterOnOff, 1);
}

TEST_F(EngageTest, ShortRangeIsWarnedBeforeTheEngageWhichStillEngages) {
    struct Case {
        const char* name;
        double tank_kg;
        bool onGround;
        const char* warning;  // empty: none
    };
    // 20 t, the base 64 km away (0.01 rad along the surface).
    const Case cases[] = {
        {"a tenth of the mass", 2000.0, true, "Low range: 26 km for 64 km trip"},
        {"a twentieth", 1000.0, true, "Low range: 0 km for 64 km trip"},
        {"a fifth", 4000.0, true, ""},
        {"in flight", 1000.0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        standOnPad(20000.0, 232333.0, c.tank_kg);
        vessel().groundContact = c.onGround;
        const Lines lines = alerts();
        if (*c.warning == '\0') {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], std::make_pair(std::string(c.warning), kAmber));
        pressSpace();
        EXPECT_EQ(autopilot.APmasterOnOff, 1);
        EXPECT_EQ(autopilot.engageRangeShort, 1);
        EXPECT_NEAR(autopilot.engageTrip_km, 63.7, 0.1);
        for (const auto& line : alerts()) EXPECT_NE(line.first.rfind("Low range", 0), 0u) << line.first;
    }
}

TEST_F(EngageTest, RangeTableRisesWithTheShareAndKnowsNothingPastItsEnd) {
    EXPECT_EQ(rangeOfShare_km(0.0), 0.0);
    double last = 0.0;
    for (double share = 0.05; share < 0.45; share += 0.01) {
        const double km = rangeOfShare_km(share);
        EXPECT_GE(km, last) << share;
        last = km;
    }
    EXPECT_TRUE(std::isinf(rangeOfShare_km(0.5)));
    EXPECT_TRUE(std::isinf(rangeOfShare_km(std::nan(""))));
}

TEST_F(EngageTest, GearPromptsAskForWhatTheGearIsNot) {
    struct Case {
        const char* name;
        int mode;
        const host::Vec3 (*points)[3];  // null: the host gives none
        Lines lines;
    };
    const char* const emergency = "!! Emergency auto-landing engaged !!";
    const Case cases[] = {
        {"descent, gear down", kDescent, &kWheels, {}},
        {"descent, gear up", kDescent, &kHull, {{"CHECK GEAR DOWN", kAmber}}},
        {"descent, no points", kDescent, nullptr, {{"CHECK GEAR DOWN", kAmber}}},
        {"cruise, gear down", kCruise, &kWheels, {{"CHECK GEAR UP", kRed}}},
        {"cruise, gear up", kCruise, &kHull, {}},
        {"emergency, gear down", kEmergencyLanding, &kWheels, {{emergency, kRed}}},
        {"emergency, gear up", kEmergencyLanding, &kHull, {{"CHECK GEAR DOWN", kAmber}, {emergency, kRed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        if (c.points != nullptr) gear(*c.points);
        autopilot.APmasterOnOff = 1;
        autopilot.APpreset = c.mode;
        setGroundSpeed(50.0);
        EXPECT_EQ(alerts(), c.lines);
    }
}

}  // namespace
}  // namespace kst::test
