// The simulated host's global queries, world files and display handling.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_dir.h"
#include "sim/earth.h"
#include "sim/simulation.h"

namespace kst::sim {
namespace {

// Builds simulations without a module, started at one Canaveral pad, and questions the host
// directly. The queries compare its answers with known bases, pads and distances, while the world
// file test writes its own JSON and reads it back. The display test registers a mode through a
// plain function that carries no context, so the mode reports into one global recorder, which has
// to be cleared before the simulation is built.
SimulationConfig hostOnly() {
    SimulationConfig config;
    config.loadModule = false;
    config.start.longitude = -80.6759 * kDegToRad;
    config.start.latitude = 28.52276 * kDegToRad;
    return config;
}

TEST(HostQueries, BasesPadsAndBeacons) {
    Simulation sim(hostOnly());
    host::Host& h = sim.host();
    host::ObjectHandle earth = h.objectByName("Earth");
    ASSERT_EQ(h.baseCount(earth), 12);
    struct Beacon {
        int base, pad;
        int channel;  // 0: no transmitter
    };
    for (const Beacon b : {Beacon{4, 0, 560}, Beacon{4, 3, 566}, Beacon{1, 2, 481}, Beacon{1, 9, 495},
                           Beacon{2, 5, 428}, Beacon{0, 0, 382}, Beacon{0, 1, 0}, Beacon{11, 7, 16}}) {
        // Labels a failure with base and pad in one number: base 4, pad 3 shows as 403.
        SCOPED_TRACE(b.base * 100 + b.pad);
        host::NavHandle nav = h.basePadNav(h.baseByIndex(earth, b.base), b.pad);
        EXPECT_EQ(nav == nullptr, b.channel == 0);
        if (nav != nullptr) {
            EXPECT_EQ(h.navChannel(nav), b.channel);
            // Channels count 0.05 MHz steps above 108 MHz, so channel 560 is 136.0 MHz.
            EXPECT_NEAR(h.navFrequency(nav), 108.0 + 0.05 * b.channel, 1e-4);
        }
    }
    host::ObjectHandle habana = h.baseByIndex(earth, 4);
    // The 7s are sentinels: a refused query must leave the caller's longitude as it was.
    double lng = 7, lat = 7, radius = 7;
    EXPECT_FALSE(h.basePadEquPos(habana, 4, &lng, &lat, &radius));
    EXPECT_EQ(lng, 7.0);
    ASSERT_TRUE(h.basePadEquPos(habana, 1, &lng, &lat, &radius));
    EXPECT_NEAR(lng, -82.39883 * kDegToRad, 1e-12);
    EXPECT_EQ(radius, kEarthRadius_m);
    // Starts at a value the query does not report here, so the 0 checked below proves that it was
    // written.
    int status = -1;
    EXPECT_TRUE(h.basePadStatus(habana, 0, &status));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(h.basePadStatus(habana, -1, &status));
}

TEST(HostQueries, NameFillingTheBufferGetsNoTerminator) {
    Simulation sim(hostOnly());
    host::Host& h = sim.host();
    char buffer[24];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    // The name is exactly 20 characters long, the size passed in. The buffer is larger, so a
    // terminator written past that size would overwrite the '#' at index 20. The result is
    // therefore not a C string, and the check builds its string with an explicit length.
    h.objectName(h.baseByIndex(h.objectByName("Earth"), 7), buffer, 20);
    EXPECT_EQ(std::string(buffer, 20), "Palmdale AF Plant 42");
    EXPECT_EQ(buffer[20], '#');
}

TEST(HostQueries, DistanceToABaseIsTheStraightLineToItsReferencePoint) {
    Simulation sim(hostOnly());
    host::Host& h = sim.host();
    host::ObjectHandle canaveral = h.baseByIndex(h.objectByName("Earth"), 1);
    const host::Vec3 d = sim.vessel().relativePosition(canaveral);
    // Both stand on the ground 3 m above the mean radius.
    const Vector3d pad = surfacePoint(-80.6759 * kDegToRad, 28.52276 * kDegToRad, kEarthRadius_m + 3.0 + 2.57);
    // The base point lies on the ground itself; the extra 2.57 m above belongs to the vessel,
    // whose reference point stands that high on its gear.
    const Vector3d base = surfacePoint(-80.65165 * kDegToRad, 28.58438 * kDegToRad, kEarthRadius_m + 3.0);
    // Comparing lengths keeps the check independent of the axes in which the host gives the
    // vector.
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), (pad - base).norm(), 1e-3);
    // y is along Earth's axis: the pad lies south of the base.
    EXPECT_LT(d.y, 0.0);
}

TEST(WorldFile, LoadsBasesAndNamesItsProblems) {
    const kst::testing::ScratchDir dir;
    const std::string path = (dir / "world.json").string();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // file is loaded.
    std::ofstream(path) << R"({"bases": [{"name": "Strip", "lng": 10, "lat": 20, "elevation": 1190,
        "pads": [{"lng": 10.001, "lat": 20, "freq": 110.5, "status": 2}]}]})";
    const std::vector<Base> bases = loadBases(path);
    ASSERT_EQ(bases.size(), 1u);
    EXPECT_EQ(bases[0].elevation_m, 1190.0);
    EXPECT_EQ(bases[0].pads[0].status, 2);
    // (110.5 − 108) / 0.05 = 50.
    EXPECT_EQ(navChannel(bases[0].pads[0].frequency_MHz), 50);
    std::ofstream(path) << R"({"bases": [{"name": "Strip", "lng": 10, "lat": 20, "pads": []}]})";
    try {
        loadBases(path);
        FAIL() << "a base without pads loaded";
    } catch (const std::runtime_error& e) {
        // The message has to name the offending base, as a world file may hold many.
        EXPECT_NE(std::string(e.what()).find("Strip"), std::string::npos) << e.what();
    }
    std::remove(path.c_str());
    EXPECT_THROW(loadBases(path), std::runtime_error);
}

// A display mode of the test's own that records what the host does with it.
struct Recorder {
    std::vector<unsigned> messages;
    int redraws = 0;
    std::vector<unsigned> keys;
    int cellHeight = 0;
};
// Shared by the mode and its procedure, and outlives both; stale entries would break the exact
// comparisons of messages and redraws.
Recorder recorder;

class RecordingMfd final : public host::Mfd {
public:
    using Mfd::Mfd;
    void update(host::Surface& surface) override {
        ++recorder.redraws;
        surface.textOut(0, 0, "x", 1);
    }
    bool consumeKeyBuffered(unsigned key) override {
        recorder.keys.push_back(key);
        // Only this key counts as handled; the host passes the answer on as the result of
        // pressKey.
        return key == 0x39;
    }
    // Copies the inherited cell height at the moment of the call, which shows that the host has
    // set it by then.
    void recallStatus() override { recorder.cellHeight = cellHeight; }
};

host::Mfd* recordingProc(unsigned message, unsigned, std::uint32_t sizeWord, host::Vessel* vessel) {
    recorder.messages.push_back(message);
    if (message != 1) return nullptr;
    // The size word packs the width in its low 16 bits and the height in its high 16: 0x01000200
    // gives 512 by 256.
    return new RecordingMfd(static_cast<int>(sizeWord & 0xFFFF), static_cast<int>(sizeWord >> 16), vessel);
}

TEST(Displays, OpenedThroughTheModeRedrawnTwiceASecondAndHandedKeys) {
    recorder = {};
    Simulation sim(hostOnly());
    SimHost& h = sim.host();
    const int mode = h.registerMfdMode({"REC", 0x22, &recordingProc});
    ASSERT_GT(mode, 0);
    EXPECT_FALSE(h.openDisplay(0, 0x23));  // no mode on that key
    ASSERT_TRUE(h.openDisplay(0, 0x22));
    // The refused key sent the mode nothing; both messages come from the successful opening, with
    // 4 ahead of the creating message 1.
    EXPECT_EQ(recorder.messages, (std::vector<unsigned>{4, 1}));
    // Multiplies before dividing, since 9 / 200 alone is 0 in integers.
    EXPECT_EQ(recorder.cellHeight, SimHost::kMfdHeight_px * 9 / 200);
    EXPECT_TRUE(h.pressKey(0, 0x39));
    EXPECT_FALSE(h.pressKey(0, 0x22));
    for (int i = 0; i < 600; ++i) sim.frame();
    // One redraw per 30 frames, however often the simulation steps.
    EXPECT_EQ(recorder.redraws, 20);
    EXPECT_TRUE(h.unregisterMfdMode(mode));  // closes its displays
    EXPECT_EQ(recorder.messages.back(), 2u);
    EXPECT_FALSE(h.displayOpen(0));
}

}  // namespace
}  // namespace kst::sim
