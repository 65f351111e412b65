/*
 * Runs a script of JSON lines against a scripted host and writes an effect log of the calls made
 * and the results returned. runReplay reads a line, parseLine turns it into JSON, actionOf finds
 * its one action, and Runner checks the fields and drives the host. After most actions the
 * recorded calls are written and cleared, and then the action's own result follows, so causes come
 * before results in the log. A bad line ends the run through ScriptError and a failed write ends
 * it through OutputLost; both give status 2.
 */
#include "replay/replay_runner.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "common/line_reader.h"
#include "state/autopilot_state.h"
#include "replay/replay_output.h"
#include "replay/script_host.h"
#include "replay/screen_view.h"

namespace kst::replay {
namespace {

using nlohmann::json;

// A script line that cannot be run; the message says what is wrong with it.
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being noreturn, it lets the readers below end in a call to fail without returning a value.
[[noreturn]] void fail(const std::string& what) { throw ScriptError(what); }

// The effect log could not be written (a full disk, a closed pipe): the run stops.
struct OutputLost {
    // The errno value kept at the time of the failure, since later calls may change it before the
    // message is printed.
    int error;
};

std::string inQuotes(const std::string& name) { return "\"" + name + "\""; }

// JSON has no way to write non-finite numbers, so the strings "inf", "-inf" and "nan" stand for
// them. Callers that cannot use such values must test for them, as timeAccelLine does.
double number(const json& value, const std::string& what) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (text == "inf") return std::numeric_limits<double>::infinity();
        if (text == "-inf") return -std::numeric_limits<double>::infinity();
        if (text == "nan") return std::numeric_limits<double>::quiet_NaN();
    }
    fail(what + " must be a number");
}

int integer(const json& value, const std::string& what) {
    // An unsigned number above the signed range would wrap if read as a signed one.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::numeric_limits<int>::max()) {
        fail(what + " is out of range");
    }
    if (value.is_number_integer()) {
        const auto wide = value.get<long long>();
        if (wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max()) {
            return static_cast<int>(wide);
        }
        fail(what + " is out of range");
    }
    fail(what + " must be an integer");
}

bool boolean(const json& value, const std::string& what) {
    if (!value.is_boolean()) fail(what + " must be true or false");
    return value.get<bool>();
}

std::string text(const json& value, const std::string& what) {
    if (!value.is_string()) fail(what + " must be a string");
    return value.get<std::string>();
}

// Returns the argument itself, not a copy, so the result is valid only as long as the value passed
// in.
const json& object(const json& value, const std::string& what) {
    if (!value.is_object()) fail(what + " must be an object");
    return value;
}

host::Vec3 vector3(const json& value, const std::string& what) {
    if (!value.is_array() || value.size() != 3) fail(what + " must be an array of three numbers");
    return {number(value[0], what), number(value[1], what), number(value[2], what)};
}

// Refuses a misspelt key, which would otherwise be passed over in silence. An empty `what` means
// the script line itself, and the message then names no enclosing object.
void onlyKeys(const json& line, std::initializer_list<const char*> allowed, const std::string& what) {
    for (const auto& [key, value] : line.items()) {
        bool known = false;
        for (const char* name : allowed) known = known || key == name;
        if (!known) fail("unknown key " + inQuotes(key) + (what.empty() ? "" : " in " + what));
    }
}

// Keys like "2" of `navmodes` and `surfaces`.
int indexKey(const std::string& key, const std::string& what) {
    // stoi stops at the first character it cannot use, so the count of characters read has to
    // equal the length. "2x" reads 1 of 2 and is refused, while "-1" reads both and gives -1. An
    // empty or too large key throws and ends as a count of 0.
    std::size_t used = 0;
    int index = 0;
    try {
        index = std::stoi(key, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != key.size()) fail(what + " key " + inQuotes(key) + " must be an integer");
    return index;
}

// --- setting up ------------------------------------------------------------------------

ScriptPad readPad(const json& value) {
    const json& pad = object(value, "a pad");
    onlyKeys(pad, {"lng", "lat", "status", "nav"}, "a pad");
    // These checks must come before the reads below: on a const object, operator[] with a missing
    // key is undefined.
    if (!pad.contains("lng") || !pad.contains("lat")) fail("a pad needs \"lng\" and \"lat\"");
    // The key is required even when there is no transmitter, so leaving it out by mistake is not
    // taken for null.
    if (!pad.contains("nav")) fail("a pad needs \"nav\" (null for no transmitter)");
    ScriptPad result;
    result.lng = number(pad["lng"], "\"lng\"");
    result.lat = number(pad["lat"], "\"lat\"");
    // A pad without "status" keeps the value that ScriptPad starts with.
    if (pad.contains("status")) result.status = integer(pad["status"], "\"status\"");
    const json& nav = pad["nav"];
    if (!nav.is_null()) {
        object(nav, "\"nav\"");
        onlyKeys(nav, {"freq", "channel"}, "\"nav\"");
        if (!nav.contains("freq") || !nav.contains("channel")) {
            fail("\"nav\" needs \"freq\" and \"channel\"");
        }
        result.nav = ScriptNav{number(nav["freq"], "\"freq\""), integer(nav["channel"], "\"channel\"")};
    }
    return result;
}

// Builds the whole list before returning it. The caller assigns it to the host only afterwards, so
// a bad pad in the last base leaves the earlier list in place.
std::vector<ScriptBase> readBases(const json& value) {
    if (!value.is_array()) fail("\"bases\" must be an array");
    std::vector<ScriptBase> bases;
    for (const json& entry : value) {
        const json& base = object(entry, "a base");
        onlyKeys(base, {"name", "pads"}, "a base");
        if (!base.contains("name") || !base.contains("pads")) fail("a base needs \"name\" and \"pads\"");
        ScriptBase result;
        result.name = text(base["name"], "\"name\"");
        if (!base["pads"].is_array()) fail("\"pads\" must be an array");
        for (const json& pad : base["pads"]) result.pads.push_back(readPad(pad));
        bases.push_back(std::move(result));
    }
    return bases;
}

// Walks an object whose keys are indices and hands each index and its value to `apply`. Indices
// that are not named are not touched, so a script can change one entry and keep the others.
template <typename Apply>
void indexedLevels(const json& value, const std::string& what, Apply apply) {
    object(value, what);
    for (const auto& [key, level] : value.items()) apply(indexKey(key, what), level);
}

// Reads every field first, so that a bad field leaves the vessel as it was.
void mergeVessel(ScriptVessel& vessel, const json& fields) {
    object(fields, "\"vessel\"");
    // All changes go to this copy, which replaces the vessel in the last statement. A throw on the
    // way simply drops it.
    ScriptVessel v = vessel;
    // The tables hold pointers into the local copy, so they are built anew on each call and must
    // not be made static.
    const std::map<std::string, double*> scalars = {
        {"altitude", &v.altitude}, {"airspeed", &v.airspeed}, {"pitch", &v.pitch},
        {"bank", &v.bank},         {"aoa", &v.aoa},           {"slip", &v.slip},
        {"apDist", &v.apDist},     {"peDist", &v.peDist},     {"propellant", &v.propellant},
        {"maxFuel", &v.maxFuel},   {"flowrate", &v.flowrate}, {"hoverLevel", &v.hoverLevel},
        {"heading", &v.heading},   {"elevation", &v.elevation}, {"mass", &v.mass},
    };
    const std::map<std::string, host::Vec3*> vectors = {
        {"horizonAirspeed", &v.horizonAirspeed}, {"angularVel", &v.angularVel}, {"relPos", &v.relPos},
        {"weight", &v.weight},
    };
    // The fields come in the sorted order of their keys, not in the order written, so no field's
    // effect may depend on where it stands in the line.
    for (const auto& [key, value] : fields.items()) {
        const std::string what = inQuotes(key);
        if (auto s = scalars.find(key); s != scalars.end()) {
            *s->second = number(value, what);
        } else if (auto w = vectors.find(key); w != vectors.end()) {
            *w->second = vector3(value, what);
        } else if (key == "mainLevel") {
            v.mainLevel = number(value, what);
            // Setting the main level also clears the retro level, which has no key of its own
            // here.
            v.retroLevel = 0.0;
        } else if (key == "groundContact") {
            v.groundContact = boolean(value, what);
        } else if (key == "surfaceReadBack") {
            v.surfaceReadBack = boolean(value, what);
        } else if (key == "levelsUnlimited") {
            v.levelsUnlimited = boolean(value, what);
        } else if (key == "navRecv") {
            v.navRecv = integer(value, what);
        } else if (key == "hoverCount") {
            v.hoverCount = integer(value, what);
        } else if (key == "hoverThrust") {
            // The lambda writes into the copy by index. With {"1": 5}, entry 1 becomes 5 and the
            // other entries stay as they were.
            indexedLevels(value, what, [&](int i, const json& n) { v.hoverThrust[i] = number(n, what); });
        } else if (key == "hoverDir") {
            indexedLevels(value, what, [&](int i, const json& d) { v.hoverDir[i] = vector3(d, what); });
        } else if (key == "hoverPropellant") {
            indexedLevels(value, what, [&](int i, const json& kg) { v.hoverPropellant[i] = number(kg, what); });
        } else if (key == "touchdown") {
            indexedLevels(value, what, [&](int i, const json& pos) { v.touchdown[i] = vector3(pos, what); });
        } else if (key == "navmodes") {
            indexedLevels(value, what, [&](int mode, const json& on) { v.navmodes[mode] = boolean(on, what); });
        } else if (key == "baseRelPos") {
            indexedLevels(value, what, [&](int base, const json& pos) { v.baseRelPos[base] = vector3(pos, what); });
        } else if (key == "surfaces") {
            indexedLevels(value, what, [&](int surface, const json& level) { v.surfaces[surface] = number(level, what); });
        } else if (key == "equPos") {
            const host::Vec3 pos = vector3(value, what);
            v.equPos = {pos.x, pos.y, pos.z};
        } else {
            fail("unknown vessel field " + what);
        }
    }
    vessel = v;
}

// Takes one word for the whole set of entry points, or a list naming those the host is to have.
// The host is changed only once the value has been checked to its end.
void setSound(ScriptHost& host, const json& value) {
    static const std::set<std::string> kEntryPoints = {
        "LoadVesselWaveOBSound", "PlayVesselWaveOBSound", "PlayVesselExclusiveWaveOBSound",
        "StopVesselWave",        "IsPlayingVesselWave",   "IsPlayingRadioVesselWave",
        "ControlAircond",        "SoundOption",           "SetFrequency",
    };
    if (value.is_string()) {
        const std::string choice = value.get<std::string>();
        if (choice != "present" && choice != "absent") {
            fail("\"sound\" must be \"present\", \"absent\" or a list of entry points");
        }
        host.setSoundPresent(choice == "present");
        return;
    }
    if (!value.is_array()) fail("\"sound\" must be \"present\", \"absent\" or a list of entry points");
    // Collected first and passed on together, so an unknown name late in the list leaves the host
    // as it was.
    std::vector<std::string> names;
    for (const json& entry : value) {
        const std::string name = text(entry, "an entry point");
        if (kEntryPoints.count(name) == 0) fail("unknown entry point " + inQuotes(name));
        names.push_back(name);
    }
    host.setSoundEntryPoints(names);
}

// --- keys ------------------------------------------------------------------------------

unsigned letterCode(char letter) {
    // The codes run along the keyboard rows and not the alphabet, so they cannot be worked out
    // from the letter. The table holds capitals only, and at() throws for anything else; keyCode
    // converts the letter before it calls.
    static const std::map<char, unsigned> kCodes = {
        {'Q', 0x10}, {'W', 0x11}, {'E', 0x12}, {'R', 0x13}, {'T', 0x14}, {'Y', 0x15}, {'U', 0x16},
        {'I', 0x17}, {'O', 0x18}, {'P', 0x19}, {'A', 0x1E}, {'S', 0x1F}, {'D', 0x20}, {'F', 0x21},
        {'G', 0x22}, {'H', 0x23}, {'J', 0x24}, {'K', 0x25}, {'L', 0x26}, {'Z', 0x2C}, {'X', 0x2D},
        {'C', 0x2E}, {'V', 0x2F}, {'B', 0x30}, {'N', 0x31}, {'M', 0x32},
    };
    return kCodes.at(letter);
}

// A key may be given as a number, a name or a hexadecimal text: 30, "a", "A" and "0x1E" all give
// 30. A text of one digit is the key with that digit on it, not the code, so "5" and 5 differ.
unsigned keyCode(const json& value) {
    if (value.is_number_integer()) {
        // Numbers stop at the int maximum, so a larger code has to be written as hexadecimal text.
        const int code = integer(value, "\"key\"");
        if (code < 0) fail("\"key\" must not be negative");
        return static_cast<unsigned>(code);
    }
    if (!value.is_string()) fail("\"key\" must be a key code or a key name");
    const std::string name = value.get<std::string>();
    if (name == "SPACE") return 0x39;
    // The codes of 1 to 9 follow one another from 0x02: "5" gives 0x02 + 4 = 0x06. The 0 key comes
    // after 9, not before 1, and so has a line of its own.
    if (name.size() == 1 && name[0] >= '1' && name[0] <= '9') return 0x02 + static_cast<unsigned>(name[0] - '1');
    if (name == "0") return 0x0B;
    if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
        return letterCode(static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
    }
    // At most 10 characters, which is "0x" and eight digits, enough for 0xFFFFFFFF. A bare "0x" is
    // too short and falls through to the error.
    if (name.size() > 2 && name.size() <= 10 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        std::size_t used = 0;
        unsigned long code = 0;
        try {
            code = std::stoul(name.substr(2), &used, 16);
        } catch (const std::exception&) {
            used = 0;
        }
        // All characters after the prefix must have been read: "0x1G" stops after one of two and
        // is refused. The range test keeps the cast to unsigned from cutting off high bits.
        if (used == name.size() - 2 && code <= 0xFFFFFFFFul) return static_cast<unsigned>(code);
    }
    fail("unknown key name " + inQuotes(name));
}

// --- running ---------------------------------------------------------------------------

const char* const kActions[] = {"bases",   "vessel", "focus", "time",    "timeAccel", "sound",   "simulation",
                                "step",    "open",   "message", "close", "key",       "button",  "buttons",
                                "redraw",  "dump",   "save",    "load",  "saveMfd",   "loadMfd"};

// The action of a line: "vessel" names the action only where no "open" line carries it.
std::string actionOf(const json& line) {
    std::string action;
    // Goes through the whole table instead of stopping at the first match, so that a second action
    // in the same line is found and refused. {"open": 1, "vessel": "V1"} still counts as one
    // action, "open".
    for (const char* name : kActions) {
        if (!line.contains(name)) continue;
        if (std::string(name) == "vessel" && line.contains("open")) continue;
        if (!action.empty()) fail("more than one action: " + inQuotes(action) + " and " + inQuotes(name));
        action = name;
    }
    if (action.empty()) {
        if (line.empty()) fail("no action");
        // Names the first key in sorted order, which need not be the first one written.
        fail("no known action (unknown key " + inQuotes(line.begin().key()) + ")");
    }
    return action;
}

class Runner {
public:
    Runner(std::ostream& out, const ReplayOptions& options) : out_(out), options_(options) {}

    void load() {
        host_.line = 0;
        host_.load();
        flushCalls();
    }
    void unload(int line) {
        host_.line = line;
        host_.unload();
        flushCalls();
    }
    // actionOf returns only names from kActions, and the last branch takes the one name left,
    // "dump". A new action needs both an entry in the table and a branch above that last one.
    void run(const json& line) {
        if (!line.is_object()) fail("a line must be a JSON object");
        const std::string action = actionOf(line);
        if (action == "bases") setup(line, {"bases"}, [&] { host_.bases = readBases(line["bases"]); });
        else if (action == "vessel") vesselLine(line);
        else if (action == "focus") setup(line, {"focus"}, [&] { host_.setFocus(existingVessel(line["focus"], "\"focus\"")); });
        else if (action == "time") setup(line, {"time"}, [&] { host_.time = number(line["time"], "\"time\""); });
        else if (action == "timeAccel") timeAccelLine(line);
        else if (action == "sound") soundLine(line);
        else if (action == "simulation") simulation(line);
        else if (action == "step") step(line);
        else if (action == "open") open(line);
        else if (action == "message") message(line);
        else if (action == "close") close(line);
        else if (action == "key") key(line);
        else if (action == "button") button(line);
        else if (action == "buttons") buttons(line);
        else if (action == "redraw") redraw(line);
        else if (action == "save") save(line);
        else if (action == "load") load(line);
        else if (action == "saveMfd") saveMfd(line);
        else if (action == "loadMfd") loadMfd(line);
        else dump(line);
    }
    ScriptHost& host() { return host_; }

private:
    // For actions that only set something up: the keys are checked, then the change is made. No
    // result line is written and the recorded calls are not flushed here.
    template <typename Apply>
    void setup(const json& line, std::initializer_list<const char*> keys, Apply apply) {
        onlyKeys(line, keys, "");
        apply();
    }

    void timeAccelLine(const json& line) {
        onlyKeys(line, {"timeAccel"}, "");
        const double factor = number(line["timeAccel"], "\"timeAccel\"");
        // Written as a negated test so that NaN is refused too: a comparison with NaN is false,
        // and number() lets "nan" and "inf" through.
        if (!(factor > 0.0 && std::isfinite(factor))) fail("\"timeAccel\" must be a finite number above 0");
        host_.changeTimeAcceleration(factor);
        flushCalls();
    }

    void soundLine(const json& line) {
        onlyKeys(line, {"sound", "xrsound"}, "");
        setSound(host_, line["sound"]);
        // Without "xrsound" that part keeps its present setting. The key cannot stand alone, as it
        // is not an action.
        if (!line.contains("xrsound")) return;
        const json& xr = line["xrsound"];
        if (!xr.is_string() || (xr != "present" && xr != "absent")) {
            fail("\"xrsound\" must be \"present\" or \"absent\"");
        }
        host_.setXRSoundPresent(xr == "present");
    }

    void simulation(const json& line) {
        onlyKeys(line, {"simulation"}, "");
        const json& what = line["simulation"];
        if (!what.is_string() || (what != "start" && what != "end")) {
            fail("\"simulation\" must be \"start\" or \"end\"");
        }
        if (what == "start") host_.startSimulation();
        else host_.endSimulation();
        flushCalls();
    }

    std::string existingVessel(const json& value, const std::string& what) {
        const std::string name = text(value, what);
        if (!host_.hasVessel(name)) fail("no vessel " + inQuotes(name));
        return name;
    }
    // Turns a value into the number of an open display, or fails. Callers may pass the result to
    // the host without another test.
    int openDisplay(const json& value, const std::string& what) {
        const int id = integer(value, what);
        if (!host_.isOpen(id)) fail("display " + std::to_string(id) + " is not open");
        return id;
    }

    void vesselLine(const json& line) {
        onlyKeys(line, {"vessel", "name"}, "");
        const std::string name = line.contains("name") ? text(line["name"], "\"name\"") : "V1";
        object(line["vessel"], "\"vessel\"");
        // A trial run on a copy, or on a fresh vessel if the name is new. Asking the host for a
        // new name creates the vessel, so going straight there would leave an empty one behind
        // when a field is bad.
        ScriptVessel scratch = host_.hasVessel(name) ? host_.vessel(name) : ScriptVessel{};
        mergeVessel(scratch, line["vessel"]);  // fails before the vessel is created or changed
        mergeVessel(host_.vessel(name), line["vessel"]);
    }

    void step(const json& line) {
        onlyKeys(line, {"step"}, "");
        const json& value = line["step"];
        // true means one frame, false is refused, and a number may be 0, which runs nothing.
        int frames = 1;
        if (value.is_boolean()) {
            if (!value.get<bool>()) fail("\"step\" must be a number of frames or true");
        } else {
            frames = integer(value, "\"step\"");
            if (frames < 0) fail("\"step\" must not be negative");
        }
        // The limit covers the whole script, not one line, and is tested before any frame of this
        // line runs. With a limit of 1000 and 990 already run, 10 more are accepted and 11
        // refused. A limit of 0 or less means none.
        if (options_.maxFrames > 0 && frames > options_.maxFrames - framesRun_) {
            fail("more than " + std::to_string(options_.maxFrames) + " frames in all");
        }
        framesRun_ += frames;
        // Steps one frame at a time so that the calls are written and dropped after each one
        // instead of piling up over a long step.
        for (int i = 0; i < frames; ++i) {
            host_.step(1);
            flushCalls();
        }
    }

    void open(const json& line) {
        onlyKeys(line, {"open", "vessel", "width", "height"}, "");
        const int id = integer(line["open"], "\"open\"");
        // The display, the vessel and the size are all checked before the host is asked to open
        // anything.
        if (host_.isOpen(id)) fail("display " + std::to_string(id) + " is already open");
        const std::string vessel = line.contains("vessel") ? existingVessel(line["vessel"], "\"vessel\"") : "";
        const int width = line.contains("width") ? integer(line["width"], "\"width\"") : 256;
        const int height = line.contains("height") ? integer(line["height"], "\"height\"") : 256;
        if (width < 0 || width > 0xFFFF || height < 0 || height > 0xFFFF) {
            fail("\"width\" and \"height\" must be 0 to 65535");
        }
        const bool instance = host_.open(id, vessel, width, height);
        // The calls made while opening go out before the line that tells whether an instance came
        // of it.
        flushCalls();
        write("{\"at\": " + std::to_string(host_.line) + ", \"open\": " + std::to_string(id) +
              ", \"instance\": " + (instance ? "true" : "false") + "}");
    }

    void message(const json& line) {
        onlyKeys(line, {"message"}, "");
        const int m = integer(line["message"], "\"message\"");
        // Tested while still signed, as the cast below would turn -1 into a very large number.
        if (m < 0) fail("\"message\" must not be negative");
        const int result = host_.message(static_cast<unsigned>(m));
        flushCalls();
        write("{\"at\": " + std::to_string(host_.line) + ", \"message\": " + std::to_string(m) +
              ", \"result\": " + std::to_string(result) + "}");
    }

    void close(const json& line) {
        onlyKeys(line, {"close"}, "");
        host_.close(openDisplay(line["close"], "\"close\""));
        flushCalls();
    }

    void key(const json& line) {
        onlyKeys(line, {"key", "mfd"}, "");
        const unsigned code = keyCode(line["key"]);
        const bool consumed = host_.key(displayFor(line, "key"), code);
        flushCalls();
        writeConsumed("key", code, consumed);
    }

    // The value is a long long so that it can hold both an int button number and an unsigned key
    // code above the int range.
    void writeConsumed(const char* action, long long value, bool consumed) {
        write("{\"at\": " + std::to_string(host_.line) + ", \"" + action + "\": " + std::to_string(value) +
              ", \"consumed\": " + (consumed ? "true" : "false") + "}");
    }

    // Without "mfd" the open display with the lowest number is meant; a negative answer from the
    // host says that none is open.
    int displayFor(const json& line, const char* what) {
        if (line.contains("mfd")) return openDisplay(line["mfd"], "\"mfd\"");
        const int id = host_.lowestOpenDisplay();
        if (id < 0) fail(std::string("no display is open for the ") + what);
        return id;
    }

    void button(const json& line) {
        onlyKeys(line, {"button", "mfd", "event"}, "");
        const int bt = integer(line["button"], "\"button\"");
        // A line without "event" stands for a press of the left mouse button.
        const int event = line.contains("event") ? integer(line["event"], "\"event\"") : host::kMouseLeftDown;
        const int id = displayFor(line, "button");
        const bool consumed = host_.button(id, bt, event);
        flushCalls();
        writeConsumed("button", bt, consumed);
    }

    void buttons(const json& line) {
        onlyKeys(line, {"buttons"}, "");
        const int id = openDisplay(line["buttons"], "\"buttons\"");
        const ButtonView view = host_.buttons(id);
        flushCalls();
        write(buttonsLine(host_.line, id, view));
    }

    void redraw(const json& line) {
        onlyKeys(line, {"redraw"}, "");
        const int id = openDisplay(line["redraw"], "\"redraw\"");
        // Gives the rows for the log line and also leaves the drawing in the host, from which
        // printScreen makes the page. printScreen must therefore follow the redraw directly.
        const std::vector<std::string> rows = host_.redraw(id);
        flushCalls();
        write(screenLine(host_.line, rows));
        if (options_.screen) printScreen(id);
    }

    // A scenario's lines: a list of texts, or "saved" for what the last save wrote and the
    // line that ends its block.
    std::vector<std::string> scenarioLines(const json& value, const std::string& what,
                                           const std::vector<std::string>& saved, const char* end) {
        // The saved lines are copied because the end line is added to them. If nothing was saved
        // before, the result is that end line alone.
        if (value.is_string() && value == "saved") {
            std::vector<std::string> lines = saved;
            lines.emplace_back(end);
            return lines;
        }
        if (!value.is_array()) fail(what + " must be a list of lines or \"saved\"");
        std::vector<std::string> lines;
        for (const json& entry : value) lines.push_back(text(entry, "a line of " + what));
        return lines;
    }

    void save(const json& line) {
        onlyKeys(line, {"save"}, "");
        if (!boolean(line["save"], "\"save\"")) fail("\"save\" must be true");
        // Replaces the block of an earlier save, so "saved" in a later load means the latest one.
        savedBlock_ = host_.saveState();
        flushCalls();
    }

    void load(const json& line) {
        onlyKeys(line, {"load"}, "");
        host_.loadState(scenarioLines(line["load"], "\"load\"", savedBlock_, "END"));
        flushCalls();
    }

    void saveMfd(const json& line) {
        onlyKeys(line, {"saveMfd"}, "");
        const int id = openDisplay(line["saveMfd"], "\"saveMfd\"");
        // Kept by display number and not removed on close, so a display closed and opened again
        // under the same number can load its old lines.
        savedDisplays_[id] = host_.saveDisplay(id);
        flushCalls();
    }

    void loadMfd(const json& line) {
        onlyKeys(line, {"loadMfd", "lines"}, "");
        const int id = openDisplay(line["loadMfd"], "\"loadMfd\"");
        if (!line.contains("lines")) fail("\"loadMfd\" needs \"lines\"");
        // Indexing the map adds an empty entry for a display that was not saved, so "saved" then
        // yields just "END_MFD".
        host_.loadDisplay(id, scenarioLines(line["lines"], "\"lines\"", savedDisplays_[id], "END_MFD"));
        flushCalls();
    }

    // Goes by the host's time and not by the line number, and the starting time itself is
    // included. Output begins in the middle of a multi-frame step if the time is reached there.
    bool shown() const { return host_.time >= options_.from_s; }

    void printScreen(int id) {
        if (!shown()) return;
        out_ << "--- display " << id << ", line " << host_.line << " ---\n";
        out_ << renderScreen(host_.lastDrawing(), options_.colour);
        out_.flush();
        checkOutput();
    }

    void dump(const json& line) {
        onlyKeys(line, {"dump"}, "");
        if (!boolean(line["dump"], "\"dump\"")) fail("\"dump\" must be true");
        // The three values do not come through host_, and the call log is not touched: a dump only
        // reads.
        write(stateLine(host_.line, autopilot, speedHoldLatch, nearBaseLatch));
    }

    void flushCalls() {
        // Hidden calls are cleared as well as shown ones. Otherwise those made before the starting
        // time would all appear at the first flush after it.
        if (shown()) {
            for (const Call& call : host_.calls()) out_ << callLine(call) << '\n';
        }
        host_.clearCalls();  // a long flight would otherwise keep every call it made
        out_.flush();
        checkOutput();
    }
    void write(const std::string& text) {
        if (!shown()) return;
        out_ << text << '\n';
        // Flushing after each line brings a full disk or closed pipe to light at the line that met
        // it, and leaves a complete log up to that point if the run dies.
        out_.flush();
        checkOutput();
    }
    void checkOutput() {
        // The stream says only that it failed, so the cause is taken from errno, with EIO when
        // errno holds nothing.
        if (!out_) throw OutputLost{errno != 0 ? errno : EIO};
    }

    // Held by reference, so the caller's stream must outlive the Runner.
    std::ostream& out_;
    ReplayOptions options_;
    ScriptHost host_;
    // Counts frames over all step lines, for the limit tested in step.
    long long framesRun_ = 0;
    std::vector<std::string> savedBlock_;
    std::map<int, std::vector<std::string>> savedDisplays_;
};

// A key twice in one object is refused, as JSON readers that care do: which of its values was
// meant cannot be told.
json parseLine(const std::string& text) {
    // A stack with one set of keys per object still open. The same key may therefore stand in an
    // outer and an inner object: {"vessel": {"mass": 1}, "mass": 2} passes here, while {"mass": 1,
    // "mass": 2} does not.
    std::vector<std::set<std::string>> keysOfOpenObjects;
    const json::parser_callback_t noDuplicates = [&](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) keysOfOpenObjects.emplace_back();
        if (event == json::parse_event_t::object_end && !keysOfOpenObjects.empty()) keysOfOpenObjects.pop_back();
        // insert reports false in `second` when the key is already in the innermost set. This has
        // to be caught during parsing, as the finished object keeps just one value per key.
        if (event == json::parse_event_t::key && !keysOfOpenObjects.empty() &&
            !keysOfOpenObjects.back().insert(parsed.get<std::string>()).second) {
            fail("duplicate key " + inQuotes(parsed.get<std::string>()));
        }
        return true;
    };
    try {
        // The ScriptError thrown by the callback is not a parse_error, so it passes the catch
        // below and keeps its own message.
        return json::parse(text, noDuplicates);
    } catch (const json::parse_error&) {
        fail("not valid JSON");
    }
}

// Blank lines and lines whose first visible character is '#' are not run, but they still count in
// the line numbers.
bool skipped(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t\r\n\f\v");
    return first == std::string::npos || line[first] == '#';
}

}  // namespace

// Loads the module, runs the script line by line and unloads at its end. Returns 0 when all of it
// ran and 2 at the first error, which is reported on `err` so that the effect log stays pure JSON
// lines unless pages are printed too.
int runReplay(std::istream& in, std::ostream& out, std::ostream& err, const ReplayOptions& options) {
    Runner runner(out, options);
    int lineNumber = 0;
    // Captures the counter by reference, so the message names the line being read when it is
    // called.
    const auto report = [&](const std::string& what) {
        err << "line " << lineNumber << ": " << what << '\n';
        err.flush();
        return 2;
    };
    try {
        runner.load();
        std::string text;
        for (;;) {
            // Raised before the read, so that a line which cannot be read is reported under its
            // own number.
            ++lineNumber;
            try {
                if (!tools::readLine(in, text, kMaxLineBytes)) break;
            } catch (const tools::InputError& error) {
                return report(error.what());
            }
            if (skipped(text)) continue;
            // Set before the line runs, because the results written for it take their "at" from
            // here.
            runner.host().line = lineNumber;
            try {
                runner.run(parseLine(text));
            } catch (const ScriptError& error) {
                return report(error.what());
            } catch (const json::exception& error) {
                // Takes library errors other than bad syntax, such as a number too large for a
                // double, which parseLine does not turn into a ScriptError.
                return report(error.what());
            }
        }
        // Reached only when the script ran to its end. The counter is by then one past the last
        // line, so a script of 10 lines logs the calls of unloading under 11.
        runner.unload(lineNumber);
    } catch (const OutputLost& lost) {
        // OutputLost is not a std::exception, so the handlers inside the loop let it through to
        // here. This one also covers writes made while loading and unloading.
        err << "cannot write the effect log: " << std::strerror(lost.error) << '\n';
        err.flush();
        return 2;
    }
    return 0;
}

}  // namespace kst::replay
