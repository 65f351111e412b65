#include "fly/record.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/output_file.h"
#include "fly/record_writer.h"
#include "replay/replay_output.h"
#include "replay/replay_runner.h"
#include "replay/script_host.h"

namespace kst::tools {
namespace {

using replay::Call;
using replay::CallArg;

// The script host's first vessel, which has the focus: the record fills it in.
const std::string kVesselName = "V1";
constexpr std::size_t kWriteAt_bytes = 1 << 20;
constexpr int kFontAdvance_px = 9;
// The radius the script host answers for every pad.
constexpr double kScriptPadRadius_m = 6371010.0;

// Vessel fields of the record, in the order a vessel line writes them.
enum Field {
    kAltitude, kElevation, kAirspeed, kHorizonAirspeed, kAngularVel, kPitch, kBank, kAoa, kSlip, kRelPos, kApDist,
    kPeDist, kPropellant, kMaxFuel, kFlowrate, kGroundContact, kNavRecv, kMainLevel, kHoverLevel,
    kHeading, kEquPos, kFieldCount
};
enum class Kind { Number, Vector, Bool, Int };

struct FieldSpec {
    std::string_view key;
    Kind kind;
};
constexpr FieldSpec kFields[kFieldCount] = {
    {"\"altitude\":", Kind::Number},   {"\"elevation\":", Kind::Number}, {"\"airspeed\":", Kind::Number},
    {"\"horizonAirspeed\":", Kind::Vector}, {"\"angularVel\":", Kind::Vector}, {"\"pitch\":", Kind::Number},
    {"\"bank\":", Kind::Number},       {"\"aoa\":", Kind::Number},       {"\"slip\":", Kind::Number},
    {"\"relPos\":", Kind::Vector},     {"\"apDist\":", Kind::Number},    {"\"peDist\":", Kind::Number},
    {"\"propellant\":", Kind::Number}, {"\"maxFuel\":", Kind::Number},   {"\"flowrate\":", Kind::Number},
    {"\"groundContact\":", Kind::Bool}, {"\"navRecv\":", Kind::Int},     {"\"mainLevel\":", Kind::Number},
    {"\"hoverLevel\":", Kind::Number}, {"\"heading\":", Kind::Number},   {"\"equPos\":", Kind::Vector},
};

// One field as the script host answers it now, and where the record stands with it.
struct Slot {
    std::array<double, 3> value{};    // the script host's answer
    std::array<double, 3> written{};  // the answer to write before the action
    long touched = -1;                // the last action that read or commanded it
    bool pending = false;
};

// Fields by index: navigation modes, control surfaces, positions relative to bases.
struct KeyedField {
    std::string_view key;
    Kind kind;
    std::vector<std::pair<int, Slot>> slots;  // in the order first met

    Slot* find(int index) {
        for (auto& [i, slot] : slots) {
            if (i == index) return &slot;
        }
        return nullptr;
    }
    Slot& at(int index, const std::array<double, 3>& answerWithoutEntry) {
        for (auto& [i, slot] : slots) {
            if (i == index) return slot;
        }
        Slot fresh;
        fresh.value = answerWithoutEntry;
        return slots.emplace_back(index, fresh).second;
    }
};

// Two answers the module cannot tell apart: the same bits, or both not a number.
bool same(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

double clampLevel(double level, double low, double high) {
    if (std::isnan(level)) return level;
    return std::min(std::max(level, low), high);
}

// The script host's reading of an engine or hover group after a setter: moved by the change
// the setter made to the level, which it then holds.
double shifted(double reading, double& level, double newLevel) {
    const double moved = clampLevel(reading + newLevel - level, 0.0, 1.0);
    level = newLevel;
    return moved;
}

// A pad's frequency as the module reads it, a float: the shortest text whose double
// narrows back to it.
void putFrequency(RecordText& out, float frequency) {
    char text[32];
    const std::string shortest(text, std::to_chars(text, text + sizeof text, frequency).ptr);
    const double parsed = std::strtod(shortest.c_str(), nullptr);
    out.number(static_cast<float>(parsed) == frequency ? parsed : static_cast<double>(frequency));
}

void putValue(RecordText& out, Kind kind, const std::array<double, 3>& v) {
    switch (kind) {
        case Kind::Number: out.number(v[0]); break;
        case Kind::Bool: out.put(v[0] != 0.0 ? "true" : "false"); break;
        case Kind::Int: out.integer(static_cast<long>(v[0])); break;
        case Kind::Vector:
            out.put('[');
            out.number(v[0]);
            out.put(',');
            out.number(v[1]);
            out.put(',');
            out.number(v[2]);
            out.put(']');
            break;
    }
}

std::string colourText(host::Colour colour) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(colour));
    return text;
}

// The sound add-on's nine entry points, in the order the script host lists them.
enum SoundEntry {
    kLoadWave, kPlayWave, kPlayExclusive, kStopWave, kIsPlaying, kIsPlayingRadio, kControlAircond,
    kSoundOption, kSetFrequency, kSoundEntries
};
constexpr const char* kSoundNames[kSoundEntries] = {
    "LoadVesselWaveOBSound",  "PlayVesselWaveOBSound",   "PlayVesselExclusiveWaveOBSound",
    "StopVesselWave",         "IsPlayingVesselWave",     "IsPlayingRadioVesselWave",
    "ControlAircond",         "SoundOption",             "SetFrequency",
};
constexpr const char* kSoundAddon = "OrbiterSound.dll";

}  // namespace

// ---------------------------------------------------------------------------------------
// What the module is handed in place of the simulated host's own objects. Each passes every
// call on; queries note their answers, commands note their calls.

class RecordingVessel final : public host::Vessel {
public:
    explicit RecordingVessel(ScriptRecorder::State& state) : s_(state) {}

    double heightAboveGround() const override;
    double airspeed() const override;
    host::Vec3 horizonAirspeed() const override;
    host::Vec3 angularVelocity() const override;
    double pitch() const override;
    double bank() const override;
    double angleOfAttack() const override;
    double slipAngle() const override;
    host::Vec3 relativePosition(host::ObjectHandle object) const override;
    double apoapsisDistance() const override;
    double periapsisDistance() const override;
    double propellantMass() const override;
    double maxFuelMass() const override;
    double propellantFlowRate() const override;
    bool groundContact() const override;
    bool navmodeActive(int mode) const override;
    int navReceiverChannel(int receiver) const override;
    double engineLevel(int engine) const override;
    double thrusterGroupLevel(int group) const override;
    double controlSurfaceLevel(int surface) const override;

    void setEngineLevel(int engine, double level) override;
    void incEngineLevel(int engine, double delta) override;
    void setThrusterGroupLevel(int group, double level) override;
    void incThrusterGroupLevel(int group, double delta) override;
    void setControlSurfaceLevel(int surface, double level) override;
    void setAttitudeRotLevel(int axis, double level) override;
    void setAttitudeLinLevel(int axis, double level) override;
    void activateNavmode(int mode) override;
    void deactivateNavmode(int mode) override;
    void setNavReceiver(int receiver, int channel) override;

private:
    ScriptRecorder::State& s_;
};

class RecordingSurface final : public host::Surface {
public:
    explicit RecordingSurface(ScriptRecorder::State& state) : s_(state) {}
    void begin(int display, host::Surface& own) {
        display_ = display;
        own_ = &own;
        position_ = {0, 0};
    }

    void setTextAlign(host::TextAlign align) override;
    host::Point moveTo(int x, int y) override;
    void setBackgroundMode(host::BackgroundMode mode) override;
    void setTextColour(host::Colour colour) override;
    void textOut(int x, int y, const char* text, int length) override;
    int textLength(const char* text) const override { return own_->textLength(text); }

private:
    template <typename... Args>
    void log(const char* name, bool atPosition, Args... args);

    ScriptRecorder::State& s_;
    host::Surface* own_ = nullptr;
    int display_ = 0;
    host::Point position_{0, 0};  // where the script host's surface would stand
};

class RecordingModules final : public host::LoadedModules {
public:
    explicit RecordingModules(ScriptRecorder::State& state) : s_(state) {}
    host::ModuleHandle find(const char* name) const override;
    void* entryPoint(host::ModuleHandle module, const char* name) const override;

private:
    ScriptRecorder::State& s_;
};

class RecordingHost final : public host::Host {
public:
    explicit RecordingHost(ScriptRecorder::State& state) : s_(state) {}

    host::ObjectHandle objectByName(const char* name) override;
    int baseCount(host::ObjectHandle planet) override;
    host::ObjectHandle baseByIndex(host::ObjectHandle planet, int index) override;
    void objectName(host::ObjectHandle object, char* buffer, int size) override;
    int basePadCount(host::ObjectHandle base) override;
    bool basePadEquPos(host::ObjectHandle base, int pad, double* longitude, double* latitude,
                       double* radius) override;
    bool basePadStatus(host::ObjectHandle base, int pad, int* status) override;
    host::NavHandle basePadNav(host::ObjectHandle base, int pad) override;
    float navFrequency(host::NavHandle nav) override;
    int navChannel(host::NavHandle nav) override;
    double simTime() override;
    host::Vessel* focusVessel() override;
    host::ObjectHandle focusObject() override;
    bool heading(host::ObjectHandle object, double* heading) override;
    bool focusEquPos(double* longitude, double* latitude, double* radius) override;
    int registerMfdMode(const host::MfdModeSpec& spec) override;
    bool unregisterMfdMode(int modeId) override;
    const host::LoadedModules& loadedModules() override;

private:
    ScriptRecorder::State& s_;
};

// ---------------------------------------------------------------------------------------

struct ScriptRecorder::State {
    explicit State(const RecordSetup& setup);

    // --- the answers
    double read(Field field, double answer, const char* query);
    host::Vec3 read(Field field, const host::Vec3& answer, const char* query);
    void read(Slot& slot, const std::array<double, 3>& answer, int count, const char* query);
    void readBase(int base, const host::Vec3& answer);
    // A query the script host answers with `scriptAnswer` whatever the record says.
    void fixedAnswer(double answer, double scriptAnswer, const char* query);
    void commanded(Slot& slot, double scriptValue);
    void unrecordable(const char* query, double answer, double scriptAnswer);
    int baseIndex(host::ObjectHandle object) const;

    // --- the effects
    void log(Call call) { calls.push_back(std::move(call)); }
    template <typename... Args>
    void logVessel(const char* name, Args... args) {
        if (!logging) return;
        Call call;
        call.call = name;
        call.args = {CallArg(args)...};
        call.vessel = kVesselName;
        log(std::move(call));
    }

    // --- the record
    void header();
    void refuseLinesReplayCannotRead() const;
    void beforeAction();
    void actionLine(std::string_view text, long number = -1);
    void afterAction(const std::string& result);
    void writeVesselLine();
    void writeKey(bool& first, std::string_view key);
    void writeKeyed(KeyedField& keyed, bool& first);
    void endLine() {
        record.put('\n');
        ++line;
    }
    void drain(bool all);

    std::unique_ptr<OutputFile> recordFile;
    std::unique_ptr<OutputFile> effectsFile;
    std::string effectsFailure;  // the first failed write of the effect log
    std::string title;
    std::unique_ptr<RecordWriter> writer;  // of the record file
    RecordText record;    // record text not yet handed to the writer
    std::string effects;  // effect log text not yet written
    bool logging = false;
    long line = 0;        // lines of the record so far
    long action = 0;      // actions so far; the load is action 0

    sim::SimHost* host = nullptr;
    sim::SimVessel* vessel = nullptr;
    std::vector<host::ObjectHandle> bases;
    int lastBase = -1;

    std::array<Slot, kFieldCount> fields{};
    KeyedField navmodes{"\"navmodes\":", Kind::Bool, {}};
    KeyedField surfaces{"\"surfaces\":", Kind::Number, {}};
    KeyedField baseRelPos{"\"baseRelPos\":", Kind::Vector, {}};
    double scriptTime = 0.0;
    double mainSet = 0.0;   // the script host's main engine level, which its reading returns to
    double hoverSet = 0.0;  // after each frame (within 0..1); likewise the hover group's
    bool levelsUnlimited = false;  // the simulated host's increments, and so the script host's

    double stepped(double level, double delta) const {
        return levelsUnlimited ? level + delta : clampLevel(level + delta, 0.0, 1.0);
    }
    bool anyPending = false;

    std::vector<Call> calls;  // of the action being gathered
    std::vector<Call> drawing;
    std::size_t drawingStart = 0;

    long unrecordableCount = 0;
    std::string firstUnrecordable;

    RecordingHost moduleHost{*this};
    RecordingVessel moduleVessel{*this};
    RecordingSurface surface{*this};
    RecordingModules modules{*this};
};

namespace {

// The recorder whose effect log the sound entry points write into, and the add-on's own.
ScriptRecorder::State* soundRecorder = nullptr;
std::array<void*, kSoundEntries> soundTargets{};

template <typename Fn>
Fn target(SoundEntry entry) {
    return reinterpret_cast<Fn>(soundTargets[entry]);
}

template <typename... Args>
void noteSound(SoundEntry entry, Args... args) {
    if (soundRecorder == nullptr || !soundRecorder->logging) return;
    Call call;
    call.call = kSoundNames[entry];
    call.args = {CallArg(args)...};
    soundRecorder->log(std::move(call));
}

int recordedLoadWave(int slot, const char* path) {
    noteSound(kLoadWave, slot, std::string(path ? path : ""));
    return target<int (*)(int, const char*)>(kLoadWave)(slot, path);
}
int recordedPlayWave(int slot, int mode, int volume, int frequency) {
    noteSound(kPlayWave, slot, mode, volume, frequency);
    return target<int (*)(int, int, int, int)>(kPlayWave)(slot, mode, volume, frequency);
}
int recordedPlayExclusive(int slot, int mode, int volume, int frequency) {
    noteSound(kPlayExclusive, slot, mode, volume, frequency);
    return target<int (*)(int, int, int, int)>(kPlayExclusive)(slot, mode, volume, frequency);
}
int recordedStopWave(int slot) {
    noteSound(kStopWave, slot);
    return target<int (*)(int)>(kStopWave)(slot);
}
int recordedIsPlaying(int slot) {
    noteSound(kIsPlaying, slot);
    return target<int (*)(int)>(kIsPlaying)(slot);
}
int recordedIsPlayingRadio(int slot) {
    noteSound(kIsPlayingRadio, slot);
    return target<int (*)(int)>(kIsPlayingRadio)(slot);
}
int recordedControlAircond(int on) {
    noteSound(kControlAircond, on);
    return target<int (*)(int)>(kControlAircond)(on);
}
int recordedSoundOption(int option, int value) {
    noteSound(kSoundOption, option, value);
    return target<int (*)(int, int)>(kSoundOption)(option, value);
}
int recordedSetFrequency(int slot, int frequency) {
    noteSound(kSetFrequency, slot, frequency);
    return target<int (*)(int, int)>(kSetFrequency)(slot, frequency);
}

const std::array<void*, kSoundEntries> kRecordedEntries = {
    reinterpret_cast<void*>(&recordedLoadWave),      reinterpret_cast<void*>(&recordedPlayWave),
    reinterpret_cast<void*>(&recordedPlayExclusive), reinterpret_cast<void*>(&recordedStopWave),
    reinterpret_cast<void*>(&recordedIsPlaying),     reinterpret_cast<void*>(&recordedIsPlayingRadio),
    reinterpret_cast<void*>(&recordedControlAircond), reinterpret_cast<void*>(&recordedSoundOption),
    reinterpret_cast<void*>(&recordedSetFrequency),
};

}  // namespace

ScriptRecorder::State::State(const RecordSetup& setup) : title(setup.title) {
    if (!setup.recordPath.empty()) recordFile = std::make_unique<OutputFile>(setup.recordPath);
    if (!setup.effectsPath.empty()) effectsFile = std::make_unique<OutputFile>(setup.effectsPath);
    if (recordFile) writer = std::make_unique<RecordWriter>(*recordFile);
    // One line of the record's own text: no control character of a base name breaks it.
    for (char& c : title) {
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    logging = effectsFile != nullptr;
    if (logging) effects.reserve(2 * kWriteAt_bytes);
}

// --- the answers ---------------------------------------------------------------------------

double ScriptRecorder::State::read(Field field, double answer, const char* query) {
    read(fields[field], {answer, 0.0, 0.0}, 1, query);
    return answer;
}

host::Vec3 ScriptRecorder::State::read(Field field, const host::Vec3& answer, const char* query) {
    read(fields[field], {answer.x, answer.y, answer.z}, 3, query);
    return answer;
}

// An answer the script host already gives costs nothing. A different one is written before
// the action, unless this action has already fixed the field (read it, or commanded it):
// then the script host cannot be made to answer it.
void ScriptRecorder::State::read(Slot& slot, const std::array<double, 3>& answer, int count, const char* query) {
    bool equal = true;
    for (int i = 0; i < count; ++i) equal = equal && same(answer[i], slot.value[i]);
    if (!equal && slot.touched == action) {
        for (int i = 0; i < count; ++i) {
            if (!same(answer[i], slot.value[i])) unrecordable(query, answer[i], slot.value[i]);
        }
        return;
    }
    slot.touched = action;
    if (equal) return;
    slot.value = answer;
    slot.written = answer;
    slot.pending = true;
    anyPending = true;
    if (&slot == &fields[kMainLevel]) mainSet = answer[0];  // the line sets the level itself
    if (&slot == &fields[kHoverLevel]) hoverSet = answer[0];
}

// A base without its own entry answers with `relPos`, which every such object shares; it
// gets an entry only when another of them has fixed `relPos` in the same action.
void ScriptRecorder::State::readBase(int base, const host::Vec3& answer) {
    const std::array<double, 3> value{answer.x, answer.y, answer.z};
    Slot* own = baseRelPos.find(base);
    Slot& shared = fields[kRelPos];
    const bool sharedAnswers = std::equal(value.begin(), value.end(), shared.value.begin(), same);
    if (own == nullptr && (sharedAnswers || shared.touched != action)) {
        read(shared, value, 3, "GetRelativePos");
        return;
    }
    if (own == nullptr) own = &baseRelPos.at(base, shared.value);
    read(*own, value, 3, "GetRelativePos of a base");
}

void ScriptRecorder::State::fixedAnswer(double answer, double scriptAnswer, const char* query) {
    if (!same(answer, scriptAnswer)) unrecordable(query, answer, scriptAnswer);
}

void ScriptRecorder::State::commanded(Slot& slot, double scriptValue) {
    slot.value[0] = scriptValue;
    slot.touched = action;
}

void ScriptRecorder::State::unrecordable(const char* query, double answer, double scriptAnswer) {
    if (unrecordableCount++ > 0) return;
    char text[256];
    std::snprintf(text, sizeof text, "%s at t = %.4f s (record line %ld): the simulated host answered %.17g, "
                  "the script host would answer %.17g", query, host != nullptr ? host->simTime() : 0.0,
                  line + 1, answer, scriptAnswer);
    firstUnrecordable = text;
}

int ScriptRecorder::State::baseIndex(host::ObjectHandle object) const {
    if (lastBase >= 0 && bases[static_cast<std::size_t>(lastBase)] == object) return lastBase;
    for (std::size_t i = 0; i < bases.size(); ++i) {
        if (bases[i] == object) return const_cast<State*>(this)->lastBase = static_cast<int>(i);
    }
    return -1;
}

// --- the record ----------------------------------------------------------------------------

// kst replay reads lines of at most kMaxLineBytes. Only the title (which names two bases) and
// the bases line grow with the world; a trip whose record would not replay is refused here,
// before its first frame.
void ScriptRecorder::State::refuseLinesReplayCannotRead() const {
    const std::string text = record.rendered();
    long number = 1;
    for (std::size_t start = 0; start < text.size(); ++number) {
        const std::size_t newline = std::min(text.find('\n', start), text.size());
        const std::size_t bytes = newline - start;
        start = newline + 1;
        if (bytes <= replay::kMaxLineBytes) continue;
        throw std::runtime_error("cannot record this trip: line " + std::to_string(number) + " of the record (" +
                                 (number == 1 ? "its title, which names the bases" : "every base and pad of the world") +
                                 ") would be " + std::to_string(bytes) + " bytes, and kst replay reads lines of at most " +
                                 std::to_string(replay::kMaxLineBytes) + "; a world of fewer pads, or shorter base names, fits");
    }
}

// The title, Earth's bases as the simulated host answers for them, the sound add-on when it
// is not the script host's default (present with all nine entry points), and surfaces that,
// as here, read back only where they stand.
void ScriptRecorder::State::header() {
    record.put("# ");
    record.put(title);
    endLine();

    host::ObjectHandle earth = host->objectByName("Earth");
    record.put("{\"bases\":[");
    for (int b = 0; b < host->baseCount(earth); ++b) {
        host::ObjectHandle base = host->baseByIndex(earth, b);
        char name[256] = {};
        host->objectName(base, name, sizeof name - 1);
        record.put(b > 0 ? ",{\"name\":" : "{\"name\":");
        record.put(replay::jsonString(name));
        record.put(",\"pads\":[");
        for (int p = 0; p < host->basePadCount(base); ++p) {
            double lng = 0.0, lat = 0.0, radius = 0.0;
            int status = 0;
            host->basePadEquPos(base, p, &lng, &lat, &radius);
            host->basePadStatus(base, p, &status);
            fixedAnswer(radius, kScriptPadRadius_m, "oapiGetBasePadEquPos radius");
            record.put(p > 0 ? ",{\"lng\":" : "{\"lng\":");
            record.number(lng);
            record.put(",\"lat\":");
            record.number(lat);
            record.put(",\"status\":");
            record.integer(status);
            record.put(",\"nav\":");
            if (host::NavHandle nav = host->basePadNav(base, p)) {
                record.put("{\"freq\":");
                putFrequency(record, host->navFrequency(nav));
                record.put(",\"channel\":");
                record.integer(host->navChannel(nav));
                record.put("}}");
            } else {
                record.put("null}");
            }
        }
        record.put("]}");
    }
    record.put("]}");
    endLine();
    refuseLinesReplayCannotRead();

    const host::LoadedModules& loaded = host->loadedModules();
    host::ModuleHandle addon = loaded.find(kSoundAddon);
    std::string offered;
    int count = 0;
    for (int e = 0; addon != nullptr && e < kSoundEntries; ++e) {
        if (loaded.entryPoint(addon, kSoundNames[e]) == nullptr) continue;
        offered += count++ > 0 ? ",\"" : "\"";
        offered += kSoundNames[e];
        offered += '"';
    }
    if (addon == nullptr) {
        actionLine("{\"sound\":\"absent\"}");
    } else if (count < kSoundEntries) {
        actionLine("{\"sound\":[" + offered + "]}");
    }
    actionLine(levelsUnlimited ? "{\"vessel\":{\"surfaceReadBack\":false,\"levelsUnlimited\":true}}"
                               : "{\"vessel\":{\"surfaceReadBack\":false}}");
}

void ScriptRecorder::State::beforeAction() {
    const double now = host->simTime();
    if (!same(now, scriptTime)) {
        record.put("{\"time\":");
        record.number(now);
        record.put('}');
        endLine();
        scriptTime = now;
    }
    if (anyPending) writeVesselLine();
}

// `text`, and `number` before its closing brace when it has one.
void ScriptRecorder::State::actionLine(std::string_view text, long number) {
    if (number < 0) {
        record.put(text);
    } else {
        record.put(text.substr(0, text.size() - 1));
        record.integer(number);
        record.put('}');
    }
    endLine();
}

// The action's calls carry its line; `result` is the replay's line for the action itself.
void ScriptRecorder::State::afterAction(const std::string& result) {
    if (logging) {
        for (Call& call : calls) {
            call.at = static_cast<int>(line);
            effects += replay::callLine(call);
            effects += '\n';
        }
        if (!result.empty()) {
            effects += result;
            effects += '\n';
        }
    }
    calls.clear();
    ++action;
    drain(false);
}

// `key` is the field's name quoted, with its colon.
void ScriptRecorder::State::writeKey(bool& first, std::string_view key) {
    if (!first) record.put(',');
    first = false;
    record.put(key);
}

void ScriptRecorder::State::writeKeyed(KeyedField& keyed, bool& first) {
    bool open = false;
    for (auto& [index, slot] : keyed.slots) {
        if (!slot.pending) continue;
        if (!open) {
            writeKey(first, keyed.key);
            record.put("{\"");
        } else {
            record.put(",\"");
        }
        record.integer(index);
        record.put("\":");
        putValue(record, keyed.kind, slot.written);
        slot.pending = false;
        open = true;
    }
    if (open) record.put('}');
}

void ScriptRecorder::State::writeVesselLine() {
    record.put("{\"vessel\":{");
    bool first = true;
    for (int f = 0; f < kFieldCount; ++f) {
        Slot& slot = fields[static_cast<std::size_t>(f)];
        if (!slot.pending) continue;
        writeKey(first, kFields[f].key);
        putValue(record, kFields[f].kind, slot.written);
        slot.pending = false;
    }
    writeKeyed(navmodes, first);
    writeKeyed(surfaces, first);
    writeKeyed(baseRelPos, first);
    record.put("}}");
    endLine();
    anyPending = false;
}

void ScriptRecorder::State::drain(bool all) {
    if (all || record.size() >= kWriteAt_bytes) {
        if (writer) {
            writer->hand(record);
        } else {
            record.clear();
        }
    }
    if (all && writer) writer->finish();
    // The host's callbacks must not throw: a failed write is kept for finish().
    if (all || effects.size() >= kWriteAt_bytes) {
        try {
            if (effectsFile && effectsFailure.empty()) effectsFile->write(effects);
        } catch (const OutputError& e) {
            effectsFailure = e.what();
        }
        effects.clear();
    }
}

// --- the vessel ----------------------------------------------------------------------------

// The record carries the height above the ground as the script host takes it: the altitude
// above the mean radius and the ground's elevation, whose difference it answers.
double RecordingVessel::heightAboveGround() const {
    const double answer = s_.vessel->heightAboveGround();
    const double altitude = s_.read(kAltitude, s_.vessel->flight().altitude_m, "GetAltitude");
    const double elevation = s_.read(kElevation, s_.vessel->terrainElevation_m(), "GetAltitude");
    s_.fixedAnswer(answer, altitude - elevation, "GetAltitude (height above the ground)");
    return answer;
}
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
    s_.read(kGroundContact, answer ? 1.0 : 0.0, "GroundContact");
    return answer;
}
bool RecordingVessel::navmodeActive(int mode) const {
    const bool answer = s_.vessel->navmodeActive(mode);
    s_.read(s_.navmodes.at(mode, {}), {answer ? 1.0 : 0.0, 0.0, 0.0}, 1, "GetNavmodeState");
    return answer;
}
int RecordingVessel::navReceiverChannel(int receiver) const {
    const int answer = s_.vessel->navReceiverChannel(receiver);
    if (receiver == 0) {
        s_.read(kNavRecv, answer, "GetNavRecv");
    } else {
        s_.fixedAnswer(answer, 0.0, "GetNavRecv of another receiver");
    }
    return answer;
}
double RecordingVessel::engineLevel(int engine) const {
    const double answer = s_.vessel->engineLevel(engine);
    if (engine == 0) return s_.read(kMainLevel, answer, "GetEngineLevel");
    s_.fixedAnswer(answer, 0.0, "GetEngineLevel of another engine");
    return answer;
}
double RecordingVessel::thrusterGroupLevel(int group) const {
    const double answer = s_.vessel->thrusterGroupLevel(group);
    if (group == 2) return s_.read(kHoverLevel, answer, "GetThrusterGroupLevel");
    s_.fixedAnswer(answer, 0.0, "GetThrusterGroupLevel of another group");
    return answer;
}
double RecordingVessel::controlSurfaceLevel(int surface) const {
    const double answer = s_.vessel->controlSurfaceLevel(surface);
    s_.read(s_.surfaces.at(surface, {}), {answer, 0.0, 0.0}, 1, "GetControlSurfaceLevel");
    return answer;
}

// Commands also move the script host's answers as that host would: see its setters.
void RecordingVessel::setEngineLevel(int engine, double level) {
    s_.logVessel("SetEngineLevel", engine, level);
    s_.vessel->setEngineLevel(engine, level);
    if (engine != 0) return;
    Slot& main = s_.fields[kMainLevel];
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
    if (engine == 0) s_.commanded(main, shifted(main.value[0], s_.mainSet, s_.stepped(s_.mainSet, delta)));
}
void RecordingVessel::setThrusterGroupLevel(int group, double level) {
    s_.logVessel("SetThrusterGroupLevel", group, level);
    s_.vessel->setThrusterGroupLevel(group, level);
    Slot& hover = s_.fields[kHoverLevel];
    if (group == 2) s_.commanded(hover, shifted(hover.value[0], s_.hoverSet, clampLevel(level, 0.0, 1.0)));
}
void RecordingVessel::incThrusterGroupLevel(int group, double delta) {
    s_.logVessel("IncThrusterGroupLevel", group, delta);
    s_.vessel->incThrusterGroupLevel(group, delta);
    Slot& hover = s_.fields[kHoverLevel];
    if (group == 2) s_.commanded(hover, shifted(hover.value[0], s_.hoverSet, s_.stepped(s_.hoverSet, delta)));
}
void RecordingVessel::setControlSurfaceLevel(int surface, double level) {
    s_.logVessel("SetControlSurfaceLevel", surface, level);
    s_.vessel->setControlSurfaceLevel(surface, level);  // the record's surfaces do not read back
}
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
    s_.commanded(s_.navmodes.at(mode, {}), 1.0);
}
void RecordingVessel::deactivateNavmode(int mode) {
    s_.logVessel("DeactivateNavmode", mode);
    s_.vessel->deactivateNavmode(mode);
    s_.commanded(s_.navmodes.at(mode, {}), 0.0);
}
void RecordingVessel::setNavReceiver(int receiver, int channel) {
    s_.logVessel("SetNavRecv", receiver, channel);
    s_.vessel->setNavReceiver(receiver, channel);
    if (receiver == 0) s_.commanded(s_.fields[kNavRecv], channel);
}

// --- the drawing surface -------------------------------------------------------------------

template <typename... Args>
void RecordingSurface::log(const char* name, bool atPosition, Args... args) {
    if (!s_.logging) return;
    Call call;
    call.call = name;
    call.args = {CallArg(args)...};
    call.mfd = display_;
    if (atPosition) {
        call.x = position_.x;
        call.y = position_.y;
    }
    s_.log(std::move(call));
}

void RecordingSurface::setTextAlign(host::TextAlign align) {
    log("SetTextAlign", false, std::string("TA_UPDATECP"));
    own_->setTextAlign(align);
}

host::Point RecordingSurface::moveTo(int x, int y) {
    log("MoveToEx", false, x, y);
    const host::Point answer = own_->moveTo(x, y);
    s_.fixedAnswer(answer.x, position_.x, "MoveToEx x");
    s_.fixedAnswer(answer.y, position_.y, "MoveToEx y");
    position_ = {x, y};
    return answer;
}

void RecordingSurface::setBackgroundMode(host::BackgroundMode mode) {
    log("SetBkMode", false, std::string("TRANSPARENT"));
    own_->setBackgroundMode(mode);
}

void RecordingSurface::setTextColour(host::Colour colour) {
    if (s_.logging) log("SetTextColor", false, colourText(colour));
    own_->setTextColour(colour);
}

void RecordingSurface::textOut(int x, int y, const char* text, int length) {
    const int bytes = (text == nullptr || length < 0) ? 0 : length;
    if (s_.logging) log("TextOutA", true, std::string(text ? text : "", static_cast<std::size_t>(bytes)));
    own_->textOut(x, y, text, length);
    position_.x += kFontAdvance_px * bytes;
}

// --- the loaded modules --------------------------------------------------------------------

host::ModuleHandle RecordingModules::find(const char* name) const { return s_.host->loadedModules().find(name); }

// The sound add-on's entry points are handed out as stand-ins that note each call.
void* RecordingModules::entryPoint(host::ModuleHandle module, const char* name) const {
    void* own = s_.host->loadedModules().entryPoint(module, name);
    if (own == nullptr || name == nullptr) return own;
    for (int e = 0; e < kSoundEntries; ++e) {
        if (std::strcmp(name, kSoundNames[e]) != 0) continue;
        soundTargets[static_cast<std::size_t>(e)] = own;
        soundRecorder = &s_;
        return kRecordedEntries[static_cast<std::size_t>(e)];
    }
    return own;
}

// --- the host ------------------------------------------------------------------------------

host::ObjectHandle RecordingHost::objectByName(const char* name) { return s_.host->objectByName(name); }
int RecordingHost::baseCount(host::ObjectHandle planet) { return s_.host->baseCount(planet); }
host::ObjectHandle RecordingHost::baseByIndex(host::ObjectHandle planet, int index) {
    return s_.host->baseByIndex(planet, index);
}
void RecordingHost::objectName(host::ObjectHandle object, char* buffer, int size) {
    s_.host->objectName(object, buffer, size);
}
int RecordingHost::basePadCount(host::ObjectHandle base) { return s_.host->basePadCount(base); }
bool RecordingHost::basePadEquPos(host::ObjectHandle base, int pad, double* longitude, double* latitude,
                                  double* radius) {
    return s_.host->basePadEquPos(base, pad, longitude, latitude, radius);
}
bool RecordingHost::basePadStatus(host::ObjectHandle base, int pad, int* status) {
    return s_.host->basePadStatus(base, pad, status);
}
host::NavHandle RecordingHost::basePadNav(host::ObjectHandle base, int pad) { return s_.host->basePadNav(base, pad); }
float RecordingHost::navFrequency(host::NavHandle nav) { return s_.host->navFrequency(nav); }
int RecordingHost::navChannel(host::NavHandle nav) { return s_.host->navChannel(nav); }

// Every action's line is preceded by the time, so the time needs no note here.
double RecordingHost::simTime() { return s_.host->simTime(); }

host::Vessel* RecordingHost::focusVessel() {
    return s_.host->focusVessel() != nullptr ? &s_.moduleVessel : nullptr;
}
host::ObjectHandle RecordingHost::focusObject() { return s_.host->focusObject(); }

bool RecordingHost::heading(host::ObjectHandle object, double* heading) {
    double answer = 0.0;
    const bool known = s_.host->heading(object, &answer);
    if (known && object == s_.host->focusObject()) s_.read(kHeading, answer, "oapiGetHeading");
    if (known && heading != nullptr) *heading = answer;
    return known;
}

bool RecordingHost::focusEquPos(double* longitude, double* latitude, double* radius) {
    double lng = 0.0, lat = 0.0, r = 0.0;
    const bool known = s_.host->focusEquPos(&lng, &lat, &r);
    if (!known) return false;
    s_.read(kEquPos, host::Vec3{lng, lat, r}, "oapiGetFocusEquPos");
    if (longitude != nullptr) *longitude = lng;
    if (latitude != nullptr) *latitude = lat;
    if (radius != nullptr) *radius = r;
    return true;
}

// The script host answers every registration with mode id 1.
int RecordingHost::registerMfdMode(const host::MfdModeSpec& spec) {
    const int id = s_.host->registerMfdMode(spec);
    s_.fixedAnswer(id, 1.0, "oapiRegisterMFDMode");
    if (s_.logging) {
        Call call;
        call.call = "oapiRegisterMFDMode";
        call.args = {std::string(spec.name ? spec.name : ""), static_cast<int>(spec.selectKey)};
        call.result = id;
        s_.log(std::move(call));
    }
    return id;
}

bool RecordingHost::unregisterMfdMode(int modeId) {
    if (s_.logging) {
        Call call;
        call.call = "oapiUnregisterMFDMode";
        call.args = {modeId};
        s_.log(std::move(call));
    }
    return s_.host->unregisterMfdMode(modeId);
}

const host::LoadedModules& RecordingHost::loadedModules() { return s_.modules; }

// ---------------------------------------------------------------------------------------
// ScriptRecorder

ScriptRecorder::ScriptRecorder(const RecordSetup& setup) : state_(std::make_unique<State>(setup)) {}

ScriptRecorder::~ScriptRecorder() {
    if (soundRecorder == state_.get()) soundRecorder = nullptr;
}

void ScriptRecorder::attach(sim::SimHost& host, sim::SimVessel& vessel) {
    State& s = *state_;
    s.host = &host;
    s.vessel = &vessel;
    s.levelsUnlimited = vessel.hostGeneration() == sim::HostGeneration::Host2016;
    host::ObjectHandle earth = host.objectByName("Earth");
    s.bases.clear();
    for (int b = 0; b < host.baseCount(earth); ++b) s.bases.push_back(host.baseByIndex(earth, b));
}

host::Host& ScriptRecorder::moduleHost() { return state_->moduleHost; }
host::Vessel& ScriptRecorder::moduleVessel() { return state_->moduleVessel; }

// The load's calls come before the first line; the header follows, and with it anything the
// module read while loading (the script host would answer its defaults there).
void ScriptRecorder::moduleLoaded() {
    State& s = *state_;
    s.afterAction("");  // the load's calls, at line 0
    s.header();
    if (s.anyPending) {
        s.unrecordable("a query while the module loads", 0.0, 0.0);
        s.writeVesselLine();
    }
}

host::Surface& ScriptRecorder::surface(int display, host::Surface& own) {
    state_->surface.begin(display, own);
    state_->drawingStart = state_->calls.size();
    return state_->surface;
}

void ScriptRecorder::displayOpened(int display, int width_px, int height_px, bool instance) {
    State& s = *state_;
    s.beforeAction();
    s.actionLine("{\"open\":" + std::to_string(display) + ",\"width\":" + std::to_string(width_px) +
                 ",\"height\":" + std::to_string(height_px) + "}");
    s.afterAction("{\"at\": " + std::to_string(s.line) + ", \"open\": " + std::to_string(display) +
                  ", \"instance\": " + (instance ? "true" : "false") + "}");
}

void ScriptRecorder::keyPressed(int display, unsigned key, bool consumed) {
    State& s = *state_;
    s.beforeAction();
    s.actionLine("{\"key\":" + std::to_string(key) + ",\"mfd\":" + std::to_string(display) + "}");
    s.afterAction("{\"at\": " + std::to_string(s.line) + ", \"key\": " + std::to_string(key) +
                  ", \"consumed\": " + (consumed ? "true" : "false") + "}");
}

void ScriptRecorder::buttonPressed(int display, int button, bool consumed) {
    State& s = *state_;
    s.beforeAction();
    s.actionLine("{\"button\":" + std::to_string(button) + ",\"mfd\":" + std::to_string(display) + "}");
    s.afterAction("{\"at\": " + std::to_string(s.line) + ", \"button\": " + std::to_string(button) +
                  ", \"consumed\": " + (consumed ? "true" : "false") + "}");
}

void ScriptRecorder::displayRedrawn(int display) {
    State& s = *state_;
    s.beforeAction();
    s.actionLine("{\"redraw\":}", display);
    std::string screen;
    if (s.logging) {
        s.drawing.clear();
        for (std::size_t i = s.drawingStart; i < s.calls.size(); ++i) {
            if (s.calls[i].mfd == display) s.drawing.push_back(s.calls[i]);
        }
        screen = replay::screenLine(static_cast<int>(s.line), replay::ScriptHost::screenRows(s.drawing));
    }
    s.afterAction(screen);
}

void ScriptRecorder::displayClosed(int display) {
    State& s = *state_;
    s.beforeAction();
    s.actionLine("{\"close\":}", display);
    s.afterAction("");
}

// After the frame the script host's readings are its levels again.
void ScriptRecorder::moduleStepped() {
    State& s = *state_;
    s.beforeAction();
    s.actionLine("{\"step\":1}");
    s.afterAction("");
    s.fields[kMainLevel].value[0] = clampLevel(s.mainSet, 0.0, 1.0);
    s.fields[kHoverLevel].value[0] = clampLevel(s.hoverSet, 0.0, 1.0);
}

// The unload comes one line after the last.
bool ScriptRecorder::finish(std::string& error) {
    State& s = *state_;
    if (s.anyPending) s.unrecordable("a query while the module unloads", 0.0, 0.0);
    ++s.line;
    s.afterAction("");
    s.drain(true);
    error = s.writer ? s.writer->failure() : std::string();
    if (error.empty()) error = s.effectsFailure;
    try {
        if (error.empty() && s.recordFile) s.recordFile->commit();
        if (error.empty() && s.effectsFile) s.effectsFile->commit();
    } catch (const OutputError& e) {
        error = e.what();
    }
    if (error.empty()) return true;
    s.writer.reset();
    s.recordFile.reset();  // an unfinished file leaves nothing behind
    s.effectsFile.reset();
    return false;
}

long ScriptRecorder::unrecordable() const { return state_->unrecordableCount; }
const std::string& ScriptRecorder::firstUnrecordable() const { return state_->firstUnrecordable; }
long ScriptRecorder::actions() const { return state_->action; }

}  // namespace kst::tools
