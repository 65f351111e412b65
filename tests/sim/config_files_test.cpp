// Vessel and world files as a careless or hostile user writes them: every bad value is refused
// with a message naming the file and the key at fault; the aerodynamic tables are safe for any
// angle, NaN included.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include "sim/aerodynamics.h"
#include "sim/bases.h"
#include "sim/json_fields.h"
#include "sim/vessel_config.h"

namespace kst::sim {
namespace {

using kst::testing::ScratchDir;

// The fragment is searched for as a substring, so a case can ask for the key alone or for the key
// together with the reason.
struct BadFile {
    const char* text;
    const char* named;  // what the message must name
};

// Gives the message of the refusal, or an empty string when the text was accepted; a search for
// any fragment then fails. Only std::runtime_error counts as a refusal: another exception type
// passes through and fails the test.
std::string refusal(const std::function<void(std::istream&)>& read, const std::string& text) {
    std::istringstream in(text);
    try {
        read(in);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(VesselFile, BadValuesAreRefusedNamingTheFileAndTheKey) {
    // 18446744073709551615 is 2^64 − 1, which would become −1 if narrowed to an int. 1e400 is
    // beyond a double, and there only the file has to be named. An empty hover group is refused in
    // its own right, so the cases with a faulty thruster fill that group to leave a single fault.
    const BadFile cases[] = {
        // Values that would index out of bounds or divide by zero in flight.
        {R"({"surfaces": [{"type": 99, "pos": [0, 0, -7], "area": 1}]})", "surfaces[0].type: 99"},
        {R"({"surfaces": [{"type": -3, "pos": [0, 0, -7], "area": 1}]})", "surfaces[0].type: -3"},
        {R"({"surfaces": [{"type": 18446744073709551615, "pos": [0, 0, 0], "area": 1}]})", "surfaces[0].type"},
        {R"({"surfaces": [{"type": 2.5, "pos": [0, 0, 0], "area": 1}]})", "surfaces[0].type: must be an integer"},
        {R"({"surfaces": [{"pos": [0, 0, 0], "area": 1}]})", "surfaces[0].type"},
        {R"({"pmi": [1e-9, 22, 7]})", "pmi[0]"},
        {R"({"wing": {"aspect": 0}})", "wing.aspect"},
        {R"({"fin": {"efficiency": 0}})", "fin.efficiency"},
        {R"({"thrusters": [{"pos": [0, 0, 0], "dir": [0, 0, 0], "thrust": 1}], "groups": {"hover": [0]}})",
         "thrusters[0].dir"},
        // Values that make no sense.
        {R"({"emptyMass": -1})", "emptyMass"},
        {R"({"emptyMass": 1e400})", "vessel file"},
        {R"({"tanks": [{"capacity": -5}]})", "tanks[0].capacity"},
        {R"({"tanks": [{"capacity": 5, "initial": 6}]})", "tanks[0].initial"},
        {R"({"tanks": []})", "tanks"},
        {R"({"thrusters": [{"pos": [0, 0, 0], "dir": [0, 1, 0], "thrust": -1}], "groups": {"hover": [0]}})",
         "thrusters[0].thrust"},
        {R"({"thrusters": [{"pos": [0, 0, 0], "dir": [0, 1, 0], "thrust": 1, "tank": 7}], "groups": {"hover": [0]}})",
         "thrusters[0].tank"},
        {R"({"thrusters": [{"pos": [0, 0, 0], "dir": [0, 1, 0], "thrust": 1}], "groups": {"hover": [1]}})",
         "groups.hover[0]"},
        {R"({"thrusters": [], "groups": {"hover": []}})", "hover thrusters"},
        {R"({"wing": {"area": -90}})", "wing.area"},
        {R"({"wing": {"table": {"angleDeg": [0, -10], "lift": [0, 1]}}})", "wing.table.angleDeg"},
        {R"({"wing": {"table": {"angleDeg": [0, 0], "lift": [0, 1]}}})", "wing.table.angleDeg"},
        {R"({"wing": {"table": {"angleDeg": [-10, 200], "lift": [0, 1]}}})", "wing.table.angleDeg[1]"},
        {R"({"wing": {"table": {"angleDeg": [-10, 10], "lift": [0]}}})", "wing.table.lift"},
        {R"({"touchdown": [{"pos": [0, 0, 0]}]})", "touchdown"},
        {R"({"surfaces": [{"type": 0, "pos": [0, 0, 0], "area": 1, "axis": "up"}]})", "surfaces[0].axis"},
        // Unknown, misspelt and repeated keys; types.
        {R"({"emptyMas": 11000})", "unknown key 'emptyMas'"},
        {R"({"wing": {"cord": 5}})", "unknown key 'wing.cord'"},
        {R"({"thrusters": [], "groups": {"hovr": []}})", "groups.hovr"},
        {R"({"emptyMass": 11000, "emptyMass": 12000})", "duplicate key 'emptyMass'"},
        {R"({"emptyMass": "heavy"})", "emptyMass: must be a number, got string"},
        {R"({"pmi": [1, 2]})", "pmi: must hold 3"},
        {R"({"name": 5})", "name: must be a string"},
        {R"([1, 2])", "must be an object"},
        {"{\"emptyMass\": 1", "vessel file"},
    };
    for (const BadFile& c : cases) {
        // The name passed in only labels the messages; the text comes from the string stream, and
        // no v.json has to exist.
        const std::string message = refusal([](std::istream& in) { readVessel(in, "v.json"); }, c.text);
        EXPECT_NE(message.find("vessel file 'v.json'"), std::string::npos) << c.text << "\n" << message;
        EXPECT_NE(message.find(c.named), std::string::npos) << c.text << "\n" << message;
    }
}

TEST(VesselFile, GoodValuesAreKeptAndLeftOutKeysKeepTheDefaults) {
    std::istringstream in(R"({"emptyMass": 9000, "wing": {"aspect": 2, "table": {"angleDeg": [-20, 0, 20],
        "lift": [-1, 0, 1]}}, "surfaces": [{"type": 5, "pos": [0, 0, -7], "area": 0.5, "axis": "yneg"}]})");
    const VesselSpec spec = readVessel(in, "v.json");
    EXPECT_EQ(spec.emptyMass_kg, 9000.0);
    EXPECT_EQ(spec.wing.aspectRatio, 2.0);
    EXPECT_EQ(spec.wing.table.angle.size(), 3u);
    // The stock vessel has surfaces of its own, so a count of one shows that a list in the file
    // replaces the default list instead of extending it.
    ASSERT_EQ(spec.surfaces.size(), 1u);
    EXPECT_EQ(spec.surfaces[0].type, 5);
    // Compared with defaultVessel() and not with a number, so the stock fin can change without
    // breaking this test.
    EXPECT_EQ(spec.fin.area_m2, defaultVessel().fin.area_m2);
}

TEST(WorldFile, BadValuesAreRefusedNamingTheFileAndTheKey) {
    // Longitude 181 and latitude −91 are one degree past their limits. A repeated key is expected
    // by its bare name, 'name', while an unknown key carries its whole path, as in
    // 'bases[0].pads[0].frq'.
    const BadFile cases[] = {
        {R"({"bases": [{"name": "X", "lng": 0, "lat": 200, "pads": [{"lng": 0, "lat": 0}]}]})", "bases[0].lat"},
        {R"({"bases": [{"name": "X", "lng": 181, "lat": 0, "pads": [{"lng": 0, "lat": 0}]}]})", "bases[0].lng"},
        {R"({"bases": [{"name": "X", "lng": 0, "lat": 0, "pads": [{"lng": 0, "lat": -91}]}]})", "bases[0].pads[0].lat"},
        {R"({"bases": [{"name": "X", "lng": 0, "lat": 0, "elevation": -5, "pads": [{"lng": 0, "lat": 0}]}]})",
         "bases[0].elevation"},
        {R"({"bases": [{"name": "X", "lng": 0, "lat": 0, "elevation": 9001, "pads": [{"lng": 0, "lat": 0}]}]})",
         "bases[0].elevation"},
        {R"({"bases": [{"name": "X", "lng": 0, "lat": 0, "pads": [{"lng": 0, "lat": 0, "freq": 50}]}]})",
         "bases[0].pads[0].freq"},
        {R"({"bases": [{"name": "X", "lng": 0, "lat": 0, "pads": [{"lng": 0, "lat": 0, "status": 7}]}]})",
         "bases[0].pads[0].status"},
        {R"({"bases": [{"name": "", "lng": 0, "lat": 0, "pads": [{"lng": 0, "lat": 0}]}]})", "name"},
        {R"({"bases": [{"name": "X", "lng": 0, "lat": 0, "pads": [{"lng": 0, "lat": 0, "frq": 110}]}]})",
         "unknown key 'bases[0].pads[0].frq'"},
        {R"({"bases": [{"name": "X", "name": "Y", "lng": 0, "lat": 0, "pads": [{"lng": 0, "lat": 0}]}]})",
         "duplicate key 'name'"},
        {R"({"bases": [{"name": "X", "lng": "east", "lat": 0, "pads": [{"lng": 0, "lat": 0}]}]})",
         "bases[0].lng: must be a number"},
        {R"({"bases": [{"name": "X", "lng": 0, "lat": 0}]})", "missing key 'bases[0].pads'"},
        {R"({"bases": []})", "no bases"},
        {R"({"base": []})", "unknown key 'base'"},
    };
    for (const BadFile& c : cases) {
        const std::string message = refusal([](std::istream& in) { readBases(in, "w.json"); }, c.text);
        EXPECT_NE(message.find("world file 'w.json'"), std::string::npos) << c.text << "\n" << message;
        EXPECT_NE(message.find(c.named), std::string::npos) << c.text << "\n" << message;
    }
}

// What surrounds the value: white space and a byte-order mark are taken; anything else after
// it is refused, and a NUL is named with its offset wherever it is.
TEST(ConfigFiles, NothingButWhiteSpaceMayFollowTheValue) {
    struct Case {
        // A std::string, because two of the texts hold a NUL, at which a plain character pointer
        // would appear to end.
        std::string text;
        const char* named;  // empty: taken
    };
    // Texts with a NUL need their length spelled out. The object {"emptyMass": 11000} takes 20
    // bytes, so the NUL after it is at offset 20, and with the 7 letters of garbage the length is
    // 28.
    const Case cases[] = {
        {"{\"emptyMass\": 11000} \n\t", ""},
        {"\xEF\xBB\xBF{\"emptyMass\": 11000}", ""},
        {std::string("{\"emptyMass\": 11000}\0garbage", 28), "a NUL byte at offset 20"},
        {std::string("{\"emptyMass\": 1\0000}", 19), "a NUL byte at offset 15"},
        {"{\"emptyMass\": 11000} x", "syntax error"},
        {"{\"emptyMass\": 11000}{}", "syntax error"},
    };
    for (const Case& c : cases) {
        const std::string vessel = refusal([](std::istream& in) { readVessel(in, "v.json"); }, c.text);
        // The text has a vessel's key, yet the world reader must still report the NUL or the
        // syntax error, so those faults have to be found before the keys are judged.
        const std::string world = refusal([](std::istream& in) { readBases(in, "w.json"); }, c.text);
        // For accepted texts only the vessel result is checked, as the content is not that of a
        // world file.
        if (*c.named == '\0') {
            EXPECT_EQ(vessel, "") << c.text;
            continue;
        }
        EXPECT_NE(vessel.find(c.named), std::string::npos) << c.text << "\n" << vessel;
        EXPECT_NE(world.find(c.named), std::string::npos) << c.text << "\n" << world;
        EXPECT_NE(vessel.find("vessel file 'v.json'"), std::string::npos) << vessel;
    }
}

// A file from a pipe that never ends: a long string token grows until the cap stops it.
TEST(ConfigFiles, AFileFromAnEndlessPipeIsCutAtTheCap) {
    const ScratchDir dir;
    // By default SIGPIPE would end the whole test process when the loader closes its end early.
    // Ignored, it turns into a failed write that stops the writer's loop.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);  // the writer sees the reader leave
    // Each lambda has a type of its own, so both are wrapped in the same std::function type to
    // share one list.
    for (const auto& load : {std::function<void(const std::string&)>([](const std::string& p) { loadVessel(p); }),
                             std::function<void(const std::string&)>([](const std::string& p) { loadBases(p); })}) {
        const std::string fifo = (dir / "endless.fifo").string();
        // Both rounds use the same name, and mkfifo fails if the path already exists.
        std::remove(fifo.c_str());
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // The writer needs its own thread: opening a FIFO for writing blocks until a reader opens
        // it, and the reader's open waits in the same way.
        std::thread writer([&fifo] {
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            const std::string chunk(1 << 16, 'x');
            // These 10 bytes open an object and a string that is never closed, so all that follows
            // belongs to a single token.
            bool open = fd >= 0 && ::write(fd, "{\"name\": \"", 10) == 10;
            // Gives up at twice the cap, where a reader without one would have parsed it all.
            for (std::size_t sent = 0; open && sent < 2 * kMaxJsonFileBytes; sent += chunk.size()) {
                // A failed or short write ends the loop. At 64 KiB a chunk, 1024 chunks make up
                // the 64 MiB named in the message, and the loop would stop by itself after 2048.
                open = ::write(fd, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
            }
            if (fd >= 0) ::close(fd);
        });
        try {
            load(fifo);
            // Records the failure and carries on. A fatal assertion would return here with the
            // thread still joinable, and destroying it would call std::terminate.
            ADD_FAILURE() << "an endless file loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("larger than 64 MiB"), std::string::npos) << e.what();
        }
        // Must come before the next round and before fifo goes out of scope, because the thread
        // holds a reference to that string.
        writer.join();
    }
    // The signal disposition belongs to the whole process, so later tests would inherit the
    // change.
    std::signal(SIGPIPE, previous);
}

TEST(ConfigFiles, DirectoriesAndMissingFilesAreRefusedWithTheReason) {
    const std::string dir = ::testing::TempDir();
    // On Linux a directory can be opened for reading and only the read fails, so a loader that
    // checked just the open could take it for an empty file.
    for (const auto& load : {std::function<void()>([&] { loadVessel(dir); }), std::function<void()>([&] { loadBases(dir); })}) {
        try {
            load();
            ADD_FAILURE() << "a directory loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("Is a directory"), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(loadVessel("/nonexistent/v.json"), std::runtime_error);
}

TEST(AeroTables, LookupsAreSafeForAnyAngleAndAnyTable) {
    const std::vector<double> x{-1.0, 0.0, 1.0}, y{10.0, 20.0, 30.0};
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        double at;
        double expected;
    };
    // NaN gives the first row, and values beyond either end give the nearest end row. Between rows
    // the result is linear: 0.5 lies halfway from 0 to 1, so 20 + 0.5 · (30 − 20) = 25, exact in
    // binary and fit for EXPECT_EQ.
    for (const Case& c : {Case{nan, 10.0}, Case{inf, 30.0}, Case{-inf, 10.0}, Case{0.5, 25.0}, Case{-1.0, 10.0},
                          Case{1.0, 30.0}, Case{1e300, 30.0}}) {
        EXPECT_EQ(interpolate(x, y, c.at), c.expected) << c.at;
    }
    EXPECT_EQ(interpolate({}, {}, 0.3), 0.0);
    EXPECT_EQ(interpolate({0.0}, {7.0}, 0.3), 7.0);
    // The common rows are −1 → 10 and 0 → 20, so 0.5 lies past the last of them and gives 20.
    EXPECT_EQ(interpolate(x, {10.0, 20.0}, 0.5), 20.0) << "only the rows both columns have";
    // Two equal angles make an interval of zero width, where a plain division would be 0/0. Only a
    // finite result is required, not a particular one of the two values.
    EXPECT_TRUE(std::isfinite(interpolate({0.0, 0.0, 1.0}, {1.0, 2.0, 3.0}, 0.0)));
}

TEST(AeroTables, NonFiniteFlowAndStraySurfaceTypesReadNothingOutOfBounds) {
    VesselSpec spec = defaultVessel();
    // readVessel refuses types 99 and −3, so they are added to the spec directly; aerodynamics has
    // to cope with a spec that never passed through the reader.
    spec.surfaces.push_back({99, {0, 0, -7}, 1.0, 1.7, SurfaceAxis::XPos});
    spec.surfaces.push_back({-3, {0, 0, -7}, 1.0, 1.7, SurfaceAxis::XPos});
    ControlSurfaceLevels levels;
    // Non-zero levels everywhere, so that the valid surfaces are deflected during the calls.
    levels.level.fill(0.5);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 1e300 is finite, but its square overflows to infinity, so non-finite values can arise inside
    // the calculation even from finite input.
    for (const Vector3d& air : {Vector3d(0, 0, 100), Vector3d(nan, nan, nan), Vector3d(0, 0, 1e300)}) {
        AeroInput in;
        in.airVelocity_mps = air;
        in.density_kgpm3 = 1.2;
        in.mass_kg = 20000;
        in.step_s = 1.0 / 60;
        // Only the address is stored, so levels must outlive the call.
        in.surfaces = &levels;
        aerodynamics(spec, in);  // the sanitizer build sees any read out of bounds
    }
}

}  // namespace
}  // namespace kst::sim
