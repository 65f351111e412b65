/*
 * Plays the simulator's part for the module within one process, answering its queries from state a
 * script can set and keeping the calls it makes in one list, in order. Control enters through
 * methods such as load, step, open, key and redraw: they make this object the active and installed
 * host, then call the module's opc functions or one of its display objects. The module calls back
 * through the vessel, surface, module-list and host interfaces implemented here. Handles it gets
 * are addresses of records this host owns, so those records must not move. A display opens only
 * once the module has registered its mode.
 */
#include "replay/script_host.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <set>
#include <utility>

#include "state/autopilot_state.h"
#include "replay/screen_view.h"
#include "replay/script_xrsound.h"
#include "sound/xrsound_engine.h"

extern "C" {
// The module's own entry points, called directly because it runs in the same process. C linkage
// keeps the names free of C++ mangling.
void opcDLLInit(void* moduleHandle);
void opcDLLExit(void* moduleHandle);
void opcTimestep(double simTime, double simStep, double mjd);
void opcTimeAccChanged(double newWarp, double oldWarp);
void opcOpenRenderViewport(void* window, unsigned long width, unsigned long height, int fullscreen);
void opcCloseRenderViewport();
}

namespace kst::replay {
namespace {

// textOut moves the current position by this much per byte. screen_view.cpp lays characters out
// with the same advance, so texts drawn one after another fall into adjacent cells.
constexpr int kFontAdvancePx = 9;
// The one mode id handed out; unregisterMfdMode refuses any other.
constexpr int kModeId = 1;

// The host whose log the sound add-on stand-in writes into: the one loaded last.
ScriptHost* activeHost = nullptr;

// Limits a level to low..high. NaN is passed on as NaN, so a bad level stays visible instead of
// turning into one of the bounds.
double clampLevel(double level, double low, double high) {
    if (std::isnan(level)) return level;
    return std::min(std::max(level, low), high);
}

// As on the real host, an engine or hover setter moves the group's reading by the change it
// makes to the level, so until the frame's physics the reading carries the rounding of
// (reading + new level) - old level. The shifted reading holds while the level is the one it
// was made for.
struct ShiftedReading {
    double reading = 0.0;
    // The level `reading` was made for. It is compared exactly, which works because it is a plain
    // copy.
    double level = 0.0;
    // False until the first set() and again after the vessel's settle(); `reading` then means
    // nothing.
    bool valid = false;

    // When the script assigns a level directly, the comparison fails and the answer is the new
    // level, limited to 0..1, not the stale reading.
    double of(double setLevel) const { return valid && level == setLevel ? reading : clampLevel(setLevel, 0.0, 1.0); }
    void set(double& setLevel, double newLevel) {
        // Must run before setLevel is overwritten, since it needs the old level. Going from 0.3 to
        // 0.1 gives (0.3 + 0.1) - 0.3, which in doubles is 0.10000000000000003 and not 0.1.
        reading = clampLevel(of(setLevel) + newLevel - setLevel, 0.0, 1.0);
        level = newLevel;
        valid = true;
        setLevel = newLevel;
    }
};

// The names offered by default. Each needs a branch in soundEntryPoint too:
// ScriptModules::entryPoint checks the name against its set and then asks that function for the
// address.
const char* const kSoundEntryPoints[] = {
    "LoadVesselWaveOBSound",  "PlayVesselWaveOBSound",   "PlayVesselExclusiveWaveOBSound",
    "StopVesselWave",         "IsPlayingVesselWave",     "IsPlayingRadioVesselWave",
    "ControlAircond",         "SoundOption",             "SetFrequency",
};

// The entry points are plain functions without a host argument, so they find their log through
// activeHost. With no active host the call is dropped, though the entry point still returns its
// fixed answer.
void recordSound(std::string name, std::vector<CallArg> args) {
    if (activeHost == nullptr) return;
    Call call;
    call.at = activeHost->line;
    call.call = std::move(name);
    call.args = std::move(args);
    activeHost->record(std::move(call));
}

// The add-on's nine entry points as the scripted host offers them: each records its call.
int scriptLoadWave(int slot, const char* path) {
    // A null path is logged as an empty text, as a std::string cannot be built from null.
    recordSound("LoadVesselWaveOBSound", {slot, std::string(path ? path : "")});
    return 1;
}
int scriptPlayWave(int slot, int mode, int volume, int frequency) {
    recordSound("PlayVesselWaveOBSound", {slot, mode, volume, frequency});
    return 1;
}
int scriptPlayExclusive(int slot, int mode, int volume, int frequency) {
    recordSound("PlayVesselExclusiveWaveOBSound", {slot, mode, volume, frequency});
    return 1;
}
int scriptStopWave(int slot) {
    recordSound("StopVesselWave", {slot});
    return 1;
}
// Answers "not playing" whatever was played before, because no playback state is kept; the query
// itself still appears in the log.
int scriptIsPlaying(int slot) {
    recordSound("IsPlayingVesselWave", {slot});
    return 0;
}
int scriptIsPlayingRadio(int slot) {
    recordSound("IsPlayingRadioVesselWave", {slot});
    return 0;
}
int scriptControlAircond(int on) {
    recordSound("ControlAircond", {on});
    return 1;
}
int scriptSoundOption(int option, int value) {
    recordSound("SoundOption", {option, value});
    return 1;
}
int scriptSetFrequency(int slot, int frequency) {
    recordSound("SetFrequency", {slot, frequency});
    return 1;
}

// Gives the function behind a name as an untyped address, so the caller has to cast it back to
// that function's exact signature. An unknown name gives null, even if the script listed it as an
// entry point.
void* soundEntryPoint(const std::string& name) {
    if (name == "LoadVesselWaveOBSound") return reinterpret_cast<void*>(&scriptLoadWave);
    if (name == "PlayVesselWaveOBSound") return reinterpret_cast<void*>(&scriptPlayWave);
    if (name == "PlayVesselExclusiveWaveOBSound") return reinterpret_cast<void*>(&scriptPlayExclusive);
    if (name == "StopVesselWave") return reinterpret_cast<void*>(&scriptStopWave);
    if (name == "IsPlayingVesselWave") return reinterpret_cast<void*>(&scriptIsPlaying);
    if (name == "IsPlayingRadioVesselWave") return reinterpret_cast<void*>(&scriptIsPlayingRadio);
    if (name == "ControlAircond") return reinterpret_cast<void*>(&scriptControlAircond);
    if (name == "SoundOption") return reinterpret_cast<void*>(&scriptSoundOption);
    if (name == "SetFrequency") return reinterpret_cast<void*>(&scriptSetFrequency);
    return nullptr;
}

// Writes eight hex digits, so 0xFF00 becomes "0x0000FF00". colourOf in screen_view.cpp reads this
// text back in base 16 to colour the page, so the form must stay one that strtoul accepts.
std::string colourText(host::Colour colour) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(colour));
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Objects the module can ask about. Handles point at these records.
struct ObjectRecord {
    // Tells which container `index` refers to, so it has to be checked before the index is used.
    enum class Kind { Earth, Base, Vessel } kind;
    // Position in Impl::vessels for a vessel or in ScriptHost::bases for a base.
    int index;
};

// A vessel as the module sees it: getters answer from `data`, which the script can change at any
// time, and setters log the call with its raw arguments before limiting and storing the level. The
// log therefore shows what the module asked for, not what took effect.
class ScriptVesselImpl final : public host::Vessel {
public:
    ScriptVesselImpl(ScriptHost& host, std::string name, int index) : host_(host) {
        data.name = std::move(name);
        object.kind = ObjectRecord::Kind::Vessel;
        object.index = index;
    }

    ScriptVessel data;
    // The record whose address is this vessel's object handle. It lives inside the vessel, so the
    // handle holds as long as the vessel stays where it is.
    ObjectRecord object{};

    double heightAboveGround() const override { return data.altitude - data.elevation; }
    double airspeed() const override { return data.airspeed; }
    host::Vec3 horizonAirspeed() const override { return data.horizonAirspeed; }
    host::Vec3 angularVelocity() const override { return data.angularVel; }
    double pitch() const override { return data.pitch; }
    double bank() const override { return data.bank; }
    double angleOfAttack() const override { return data.aoa; }
    double slipAngle() const override { return data.slip; }
    // The parameter hides the member of the same name. A base with an entry of its own in
    // baseRelPos gets that position; a null handle, another kind of object or a base without an
    // entry gets the common relPos.
    host::Vec3 relativePosition(host::ObjectHandle object) const override {
        const auto* record = reinterpret_cast<const ObjectRecord*>(object);
        if (record != nullptr && record->kind == ObjectRecord::Kind::Base) {
            auto it = data.baseRelPos.find(record->index);
            if (it != data.baseRelPos.end()) return it->second;
        }
        return data.relPos;
    }
    double apoapsisDistance() const override { return data.apDist; }
    double periapsisDistance() const override { return data.peDist; }
    double propellantMass() const override { return data.propellant; }
    double maxFuelMass() const override { return data.maxFuel; }
    double propellantFlowRate() const override { return data.flowrate; }
    bool groundContact() const override { return data.groundContact; }
    bool navmodeActive(int mode) const override {
        auto it = data.navmodes.find(mode);
        return it != data.navmodes.end() && it->second;
    }
    // Only receiver 0 is modelled; the others answer channel 0.
    int navReceiverChannel(int receiver) const override {
        return receiver == 0 ? data.navRecv : 0;
    }
    // Read through main_, so between a setter and the end of the frame it can differ from
    // data.mainLevel by rounding.
    double engineLevel(int engine) const override { return engine == 0 ? main_.of(data.mainLevel) : 0.0; }
    double thrusterGroupLevel(int group) const override {
        return group == 2 ? hover_.of(data.hoverLevel) : 0.0;
    }
    double controlSurfaceLevel(int surface) const override {
        auto it = data.surfaces.find(surface);
        return it == data.surfaces.end() ? 0.0 : it->second;
    }
    double mass() const override { return data.mass; }
    host::Vec3 weight() const override { return data.weight; }
    int groupThrusterCount(int group) const override { return group == 2 ? data.hoverCount : 0; }
    // Only the hover group has thrusters here; an index beyond the count answers nothing.
    double groupThrusterMaxThrust(int group, int index) const override {
        return hoverEntry(data.hoverThrust, group, index, 0.0);
    }
    host::Vec3 groupThrusterDirection(int group, int index) const override {
        return hoverEntry(data.hoverDir, group, index, host::Vec3{});
    }
    double groupThrusterPropellant(int group, int index) const override {
        return hoverEntry(data.hoverPropellant, group, index, 0.0);
    }
    // Points the script has not set come out as a default Vec3, so all three outputs are written
    // on each call.
    void touchdownPoints(host::Vec3& first, host::Vec3& second, host::Vec3& third) const override {
        host::Vec3* out[] = {&first, &second, &third};
        for (int i = 0; i < 3; ++i) {
            auto it = data.touchdown.find(i);
            *out[i] = it == data.touchdown.end() ? host::Vec3{} : it->second;
        }
    }

    // Calls for engines other than 0 are logged but change nothing. A level of 1.5 gives main 1
    // and retro 0, while -0.4 gives main 0 and retro 0.4. NaN meets neither condition below, so
    // both levels keep their values.
    void setEngineLevel(int engine, double level) override {
        log("SetEngineLevel", {engine, level});
        if (engine != 0) return;
        // One signed axis: negative levels drive the retro engine.
        if (level >= 0) {
            main_.set(data.mainLevel, std::min(level, 1.0));
            data.retroLevel = 0.0;
        } else if (level < 0) {
            main_.set(data.mainLevel, 0.0);
            data.retroLevel = std::min(-level, 1.0);
        }
    }
    // Steps from the stored level, not from the shifted reading, and leaves the retro level alone.
    void incEngineLevel(int engine, double delta) override {
        log("IncEngineLevel", {engine, delta});
        if (engine == 0) main_.set(data.mainLevel, stepped(data.mainLevel, delta));
    }
    void setThrusterGroupLevel(int group, double level) override {
        log("SetThrusterGroupLevel", {group, level});
        // An absolute level is limited to 0..1 here even when data.levelsUnlimited is set; that
        // flag matters only for increments.
        if (group == 2) hover_.set(data.hoverLevel, clampLevel(level, 0.0, 1.0));
    }
    void incThrusterGroupLevel(int group, double delta) override {
        log("IncThrusterGroupLevel", {group, delta});
        if (group == 2) hover_.set(data.hoverLevel, stepped(data.hoverLevel, delta));
    }
    // An increment: limited to 0..1 unless the host is of the generation that does not.
    double stepped(double level, double delta) const {
        // From 0.9 a step of 0.3 gives 1.0, or 1.2 with levelsUnlimited. In the second case the
        // stored level is 1.2 while the module still reads 1.0, because ShiftedReading limits what
        // it answers.
        return data.levelsUnlimited ? level + delta : clampLevel(level + delta, 0.0, 1.0);
    }
    // The frame's physics: the readings are the levels again.
    void settle() {
        // Dropping the shifted readings is enough: the next query falls back to the stored level.
        main_.valid = false;
        hover_.valid = false;
    }
    void setControlSurfaceLevel(int surface, double level) override {
        log("SetControlSurfaceLevel", {surface, level});
        // Without surfaceReadBack the command is only logged, and controlSurfaceLevel goes on
        // answering what was there before.
        if (data.surfaceReadBack) data.surfaces[surface] = clampLevel(level, -1.0, 1.0);
    }
    void setAttitudeRotLevel(int axis, double level) override {
        log("SetAttitudeRotLevel", {axis, level});
        // Only axes 0 to 2 are stored; the check comes before the cast, which would turn a
        // negative axis into a huge index.
        if (axis >= 0 && axis < 3) data.rotLevels[static_cast<std::size_t>(axis)] = clampLevel(level, -1.0, 1.0);
    }
    void setAttitudeLinLevel(int axis, double level) override {
        log("SetAttitudeLinLevel", {axis, level});
        if (axis >= 0 && axis < 3) data.linLevels[static_cast<std::size_t>(axis)] = clampLevel(level, -1.0, 1.0);
    }
    void activateNavmode(int mode) override {
        log("ActivateNavmode", {mode});
        // Modes are independent entries: activating one does not switch off another.
        data.navmodes[mode] = true;
    }
    void deactivateNavmode(int mode) override {
        log("DeactivateNavmode", {mode});
        data.navmodes[mode] = false;
    }
    // No query answers the target, so the host only logs it.
    void setHoverHoldAltitude(double target_m, bool aboveGround) override {
        log("SetHoverHoldAltitude", {target_m, BoolArg{aboveGround}});
    }
    void setNavReceiver(int receiver, int channel) override {
        log("SetNavRecv", {receiver, channel});
        if (receiver == 0) data.navRecv = channel;
    }

private:
    // Rounding state for the main engine and the hover group, kept apart from `data` so that the
    // script sees and sets plain levels.
    ShiftedReading main_;
    ShiftedReading hover_;

    template <typename T>
    T hoverEntry(const std::map<int, T>& entries, int group, int index, T none) const {
        // The count decides, not the map: with hoverCount 2, an entry at index 2 is ignored, and a
        // missing entry at index 1 gives `none`.
        if (group != 2 || index < 0 || index >= data.hoverCount) return none;
        auto it = entries.find(index);
        return it == entries.end() ? none : it->second;
    }

    // Leaves the display id unset, which keeps vessel commands issued during a redraw out of that
    // redraw's drawing.
    void log(const char* name, std::vector<CallArg> args) {
        Call call;
        call.at = host_.line;
        call.call = name;
        call.args = std::move(args);
        call.vessel = data.name;
        host_.record(std::move(call));
    }

    ScriptHost& host_;
};

// A fresh drawing surface per redraw, current position (0, 0), fixed 9-pixel advance.
class ScriptSurface final : public host::Surface {
public:
    ScriptSurface(ScriptHost& host, int mfd) : host_(host), mfd_(mfd) {}

    // The argument is not looked at: text always goes to the current position and moves it, as
    // TA_UPDATECP asks.
    void setTextAlign(host::TextAlign) override { log("SetTextAlign", {std::string("TA_UPDATECP")}); }
    // Returns the previous position, as MoveToEx reports it, so the caller can go back to it.
    host::Point moveTo(int x, int y) override {
        log("MoveToEx", {x, y});
        const host::Point was = position_;
        position_ = {x, y};
        return was;
    }
    void setBackgroundMode(host::BackgroundMode) override {
        log("SetBkMode", {std::string("TRANSPARENT")});
    }
    void setTextColour(host::Colour colour) override { log("SetTextColor", {colourText(colour)}); }
    // The coordinates are ignored in favour of the current position. After moveTo(18, 22) a 3-byte
    // text is recorded at (18, 22), which is column 2 of row 2 in the cell layout, and the next
    // text starts at x = 45.
    void textOut(int, int, const char* text, int length) override {
        // A null text or negative length counts as zero bytes: an empty call is still recorded and
        // the position stays. Otherwise `length` bytes are copied, so that many must be readable.
        const int bytes = (text == nullptr || length < 0) ? 0 : length;
        Call call = make("TextOutA", {std::string(text ? text : "", static_cast<std::size_t>(bytes))});
        call.x = position_.x;
        call.y = position_.y;
        host_.record(std::move(call));
        position_.x += kFontAdvancePx * bytes;
    }
    // Counts bytes, not pixels, to match the length textOut takes.
    int textLength(const char* text) const override {
        return text ? static_cast<int>(std::strlen(text)) : 0;
    }

private:
    // Tags the call with the display id, by which redraw tells drawing calls from others made
    // during the same update.
    Call make(const char* name, std::vector<CallArg> args) const {
        Call call;
        call.at = host_.line;
        call.call = name;
        call.args = std::move(args);
        call.mfd = mfd_;
        return call;
    }
    void log(const char* name, std::vector<CallArg> args) { host_.record(make(name, std::move(args))); }

    ScriptHost& host_;
    int mfd_;
    host::Point position_{0, 0};
};

// The modules loaded in the scripted process: OrbiterSound, when present, with the entry
// points the script gave it, and XRSound when present.
class ScriptModules final : public host::LoadedModules {
public:
    explicit ScriptModules(ScriptHost& host) : xr(host) {}
    bool present = true;
    // The names that resolve at present. A name missing here answers null although a function for
    // it exists, which lets a script act out an add-on with fewer entry points.
    std::set<std::string> entryPoints{std::begin(kSoundEntryPoints), std::end(kSoundEntryPoints)};
    bool xrsoundPresent = false;
    // Mutable because the const lookups below hand out its address as a handle and call into it.
    mutable ScriptXRSound xr;

    // The handle is the address of the object that stands for the module: this one for
    // OrbiterSound, `xr` for XRSound. The names are compared exactly, letter case included.
    host::ModuleHandle find(const char* name) const override {
        if (name == nullptr) return nullptr;
        if (present && std::strcmp(name, "OrbiterSound.dll") == 0) return handle(this);
        if (xrsoundPresent && std::strcmp(name, xrsound::kAddonFile) == 0) return handle(&xr);
        return nullptr;
    }
    void* entryPoint(host::ModuleHandle module, const char* name) const override {
        if (module == nullptr || name == nullptr) return nullptr;
        // Tested first, as XRSound has its own exports; any other non-null handle is looked up
        // among the sound entry points.
        if (module == handle(&xr)) return xr.exportNamed(name);
        if (entryPoints.count(name) == 0) return nullptr;
        return soundEntryPoint(name);
    }

private:
    // The handle type needs a non-const pointer, hence the const_cast. In this class handles are
    // only compared, not followed.
    static host::ModuleHandle handle(const void* module) {
        return reinterpret_cast<host::ModuleHandle>(const_cast<void*>(module));
    }
};

// Owns the module's display object, so erasing the map entry destroys it.
struct Display {
    std::unique_ptr<host::Mfd> instance;
};

struct ScriptHost::Impl {
    std::deque<ScriptVesselImpl> vessels;  // stable addresses
    // Index into `vessels`; -1 means no vessel has the focus, and the focus queries then answer
    // null or false.
    int focus = -1;
    ObjectRecord earth{ObjectRecord::Kind::Earth, 0};
    std::deque<ObjectRecord> baseRecords;  // one per base index asked for, reused
    std::string earthName = "Earth";
    // Empty until the module registers its mode and again after it unregisters; open and message
    // do nothing useful without it.
    std::optional<host::MfdModeSpec> mode;
    // Ordered by id, which lowestOpenDisplay relies on.
    std::map<int, Display> displays;
    explicit Impl(ScriptHost& host) : modules(host) {}
    ScriptModules modules;
    // When set, the module is shown the libraries really loaded in this process instead of the
    // scripted ones.
    bool platformModules = false;

    ScriptVesselImpl* find(const std::string& name) {
        for (auto& v : vessels) {
            if (v.data.name == name) return &v;
        }
        return nullptr;
    }
    // The index must not be negative; baseByIndex checks that. Records are made up to the index
    // asked for, so asking for 2 first makes 0, 1 and 2. Growing a deque at its end does not move
    // older elements, so a base keeps the same handle on every query.
    ObjectRecord* baseRecord(int index) {
        while (static_cast<int>(baseRecords.size()) <= index) {
            baseRecords.push_back({ObjectRecord::Kind::Base, static_cast<int>(baseRecords.size())});
        }
        return &baseRecords[static_cast<std::size_t>(index)];
    }
};

namespace {
ObjectRecord* recordOf(host::ObjectHandle handle) { return reinterpret_cast<ObjectRecord*>(handle); }
host::ObjectHandle handleOf(ObjectRecord* record) { return reinterpret_cast<host::ObjectHandle>(record); }
}  // namespace

// A new host starts with one base and vessel V1, which also takes the focus because none was set
// yet.
ScriptHost::ScriptHost() : impl_(std::make_unique<Impl>(*this)) {
    bases.push_back({"Default", {ScriptPad{0.0, 0.0, 0, ScriptNav{110.0, 40}}}});
    vessel("V1");
    activeHost = this;
}

ScriptHost::~ScriptHost() {
    // Displays go first, while the log and vessels still exist, since the module's destructors may
    // call back into this host. storeStatus is not called here, unlike in close.
    impl_->displays.clear();
    // A host made or used later may have taken over, and its registration must stay.
    if (activeHost == this) activeHost = nullptr;
}

// Finds the vessel or makes it. The reference stays valid when more vessels are added, because the
// deque only grows at its end. A new vessel takes the focus when there is none, so also after
// clearFocus.
ScriptVessel& ScriptHost::vessel(const std::string& name) {
    if (ScriptVesselImpl* found = impl_->find(name)) return found->data;
    // The index is worked out before the element is added, so it equals the new vessel's position.
    impl_->vessels.emplace_back(*this, name, static_cast<int>(impl_->vessels.size()));
    if (impl_->focus < 0) impl_->focus = static_cast<int>(impl_->vessels.size()) - 1;
    return impl_->vessels.back().data;
}

bool ScriptHost::hasVessel(const std::string& name) const { return impl_->find(name) != nullptr; }

void ScriptHost::setFocus(const std::string& name) {
    // Makes the vessel if the name is new, so the find below cannot return null.
    vessel(name);
    impl_->focus = impl_->find(name)->object.index;
}

void ScriptHost::clearFocus() { impl_->focus = -1; }

// Turning sound on restores the full set of entry points, discarding a narrower choice made
// through setSoundEntryPoints.
void ScriptHost::setSoundPresent(bool present) {
    impl_->modules.present = present;
    impl_->modules.entryPoints = present ? std::set<std::string>(std::begin(kSoundEntryPoints),
                                                                 std::end(kSoundEntryPoints))
                                         : std::set<std::string>{};
}

// Also makes the add-on present. With an empty list the module finds the add-on but none of its
// functions.
void ScriptHost::setSoundEntryPoints(const std::vector<std::string>& names) {
    impl_->modules.present = true;
    impl_->modules.entryPoints = std::set<std::string>(names.begin(), names.end());
}

void ScriptHost::setXRSoundPresent(bool present) { impl_->modules.xrsoundPresent = present; }

void ScriptHost::startSimulation() {
    // Several hosts can exist in turn. These two assignments, repeated wherever the module is
    // entered, send sound calls and host queries to this one; without them they could reach a host
    // used earlier or already destroyed.
    activeHost = this;
    host::installHost(this);
    opcOpenRenderViewport(nullptr, 0, 0, 0);
}

// XRSound's end comes first here, so that a module calling into its engine at its own end
// is caught.
void ScriptHost::endSimulation() {
    activeHost = this;
    host::installHost(this);
    impl_->modules.xr.endSimulation();
    opcCloseRenderViewport();
}

// Puts the module's globals back before opcDLLInit runs, so whatever that call sets is kept. This
// host's vessels, displays, clock and log are not reset here.
void ScriptHost::load() {
    activeHost = this;
    host::installHost(this);
    // In-process the module is not loaded afresh, so bring its record back to its load state.
    autopilot = AutopilotState{};
    speedHoldLatch = 0;
    nearBaseLatch = 0;
    holdTargetAboveGround_m = 0.0;
    commandedSurfaceLevel.fill(kNotCommanded);
    resumeAfterLoad = ResumeAfterLoad{};
    hostTimeAcceleration = 1.0;
    timeAccelGuardMode = -1;
    timeAccelLimitedMode = -1;
    timeAccelLimit = 0.0;
    opcCloseRenderViewport();  // and forget an XRSound engine that an earlier host gave it
    opcDLLInit(nullptr);
}

void ScriptHost::unload() {
    activeHost = this;
    host::installHost(this);
    opcDLLExit(nullptr);
}

// Each frame is called with the same `time`: the loop does not advance the clock, so the caller
// has to. The step length and date are passed as 0.
void ScriptHost::step(int frames) {
    activeHost = this;
    host::installHost(this);
    for (int i = 0; i < frames; ++i) {
        opcTimestep(time, 0.0, 0.0);
        // Comes after the module's frame, so levels set during it, or by a key press before it,
        // read with their rounding until here and as plain levels in the next frame.
        for (ScriptVesselImpl& v : impl_->vessels) v.settle();
    }
}

// An empty vessel name means the focus vessel; an unknown name passes a null vessel to the module.
// False means that no mode is registered or that the module made no display, and the id is then
// left closed.
bool ScriptHost::open(int id, const std::string& vesselName, int width, int height) {
    activeHost = this;
    host::installHost(this);
    // The old display stores its status before the new one recalls it, so state can pass from one
    // to the other.
    close(id);
    if (!impl_->mode) return false;
    host::Vessel* target = vesselName.empty() ? focusVessel() : impl_->find(vesselName);
    // Width in the low 16 bits and height in the high 16: 256 by 256 gives 0x01000100. The masks
    // keep an oversized or negative width from spilling into the height.
    const std::uint32_t sizeWord = (static_cast<std::uint32_t>(width) & 0xFFFFu) |
                                   ((static_cast<std::uint32_t>(height) & 0xFFFFu) << 16);
    host::Mfd* instance = impl_->mode->messageProc(host::kMfdMessageOpened, 0, sizeWord, target);
    if (instance == nullptr) return false;
    instance->recallStatus();
    // The map takes ownership of the object the module allocated.
    impl_->displays[id].instance.reset(instance);
    return true;
}

bool ScriptHost::isOpen(int id) const { return impl_->displays.count(id) != 0; }

int ScriptHost::lowestOpenDisplay() const {
    return impl_->displays.empty() ? -1 : impl_->displays.begin()->first;
}

void ScriptHost::close(int id) {
    auto it = impl_->displays.find(id);
    if (it == impl_->displays.end()) return;
    // Has to precede the erase, which destroys the instance.
    it->second.instance->storeStatus();
    impl_->displays.erase(it);
}

// False means either that no display has this id or that the display did not take the key; isOpen
// tells the two apart.
bool ScriptHost::key(int id, unsigned keyCode) {
    activeHost = this;
    host::installHost(this);
    auto it = impl_->displays.find(id);
    if (it == impl_->displays.end()) return false;
    return it->second.instance->consumeKeyBuffered(keyCode);
}

bool ScriptHost::button(int id, int button, int event) {
    activeHost = this;
    host::installHost(this);
    auto it = impl_->displays.find(id);
    if (it == impl_->displays.end()) return false;
    return it->second.instance->consumeButton(button, event);
}

// Asks an open display for its labels and menu and copies the texts at once, so the view does not
// depend on the module's buffers. A closed id gives an empty view.
ButtonView ScriptHost::buttons(int id) {
    activeHost = this;
    host::installHost(this);
    ButtonView view;
    auto it = impl_->displays.find(id);
    if (it == impl_->displays.end()) return view;
    host::Mfd& mfd = *it->second.instance;
    for (int bt = 0; bt < kButtonsPerDisplay; ++bt) {
        const char* label = mfd.buttonLabel(bt);
        // A null label stays distinct from an empty one, and the list keeps one entry per button
        // so that positions match button numbers.
        view.labels.push_back(label ? std::optional<std::string>(label) : std::nullopt);
    }
    const host::MfdButtonMenuItem* items = nullptr;
    const int count = mfd.buttonMenu(&items);
    // A menu pointer left null ends the loop whatever count was returned.
    for (int i = 0; items != nullptr && i < count; ++i) {
        ButtonMenuEntry entry;
        entry.line1 = items[i].line1 ? items[i].line1 : "";
        if (items[i].line2) entry.line2 = items[i].line2;
        entry.selchar = items[i].selchar;
        view.menu.push_back(std::move(entry));
    }
    return view;
}

// Sends the mode's procedure a message with a fixed 256 by 256 size. An object it returns belongs
// to no display, so it is deleted here; the result is 1 if there was one, else 0.
int ScriptHost::message(unsigned message) {
    activeHost = this;
    host::installHost(this);
    if (!impl_->mode) return 0;
    host::Mfd* instance =
        impl_->mode->messageProc(message, 0, 256u | (256u << 16), focusVessel());
    if (instance == nullptr) return 0;
    delete instance;
    return 1;
}

std::vector<std::string> ScriptHost::redraw(int id) {
    activeHost = this;
    host::installHost(this);
    // Cleared before the lookup, so a redraw of a closed display leaves no drawing from an earlier
    // one behind.
    lastDrawing_.clear();
    auto it = impl_->displays.find(id);
    if (it == impl_->displays.end()) return {};
    // An index rather than an iterator, because the log grows, and may reallocate, during the
    // update.
    const std::size_t first = calls_.size();
    ScriptSurface surface(*this, id);
    it->second.instance->update(surface);
    for (std::size_t i = first; i < calls_.size(); ++i) {
        // The update may also log vessel, sound or log-file calls; these stay in the full log but
        // are not part of the drawing.
        if (calls_[i].mfd == id) lastDrawing_.push_back(calls_[i]);
    }
    return screenRows(lastDrawing_);
}

// Turns cells into plain rows with trailing blanks cut. Blank rows stay as empty strings, so a
// row's index is still its place on the page; renderScreen, by contrast, drops empty rows at the
// end.
std::vector<std::string> ScriptHost::screenRows(const std::vector<Call>& drawing) {
    std::vector<std::string> rows;
    for (const GlyphRow& cells : layOutCells(drawing)) {
        std::string& row = rows.emplace_back();
        for (const Glyph& glyph : cells) row += glyph.byte;
        const std::size_t end = row.find_last_not_of(' ');
        row.erase(end == std::string::npos ? 0 : end + 1);
    }
    return rows;
}

namespace {
// A scenario file as this host hands it to the module: the lines to read and those written.
struct ScenarioFile {
    // A copy of the script's lines, because readScenarioLine trims them in place and returns
    // pointers into them.
    std::vector<std::string> toRead;
    // Shared by the module's reads and the loop in loadState, so a line the module has consumed is
    // not seen again.
    std::size_t next = 0;
    std::optional<int> mfd;  // a display's block: its lines are logged with its id
    std::vector<std::string> written;
};
}  // namespace

std::vector<std::string> ScriptHost::saveState() {
    activeHost = this;
    host::installHost(this);
    ScenarioFile file;
    // The address travels through the module as an opaque pointer and comes back as `scenario` in
    // writeScenarioLine.
    opcSaveState(&file);
    return file.written;
}

// The first opcLoadState is made without looking for a BEGIN_KST line, so `lines` starts with the
// block's contents.
void ScriptHost::loadState(const std::vector<std::string>& lines) {
    activeHost = this;
    host::installHost(this);
    ScenarioFile file{lines, 0, std::nullopt, {}};
    opcLoadState(&file);
    // As the host reads on through the file: each further BEGIN_KST is another call.
    while (file.next < file.toRead.size()) {
        // The loop condition guarantees a line is left, so the reader does not return null, which
        // must not be compared with a std::string. Lines come trimmed, so an indented BEGIN_KST
        // matches too.
        if (readScenarioLine(&file) == std::string("BEGIN_KST")) opcLoadState(&file);
    }
}

// Returns the lines the display writes, or none if it is closed. Each is logged with the display's
// id as well.
std::vector<std::string> ScriptHost::saveDisplay(int id) {
    activeHost = this;
    host::installHost(this);
    ScenarioFile file{{}, 0, id, {}};
    auto it = impl_->displays.find(id);
    if (it != impl_->displays.end()) it->second.instance->writeStatus(&file);
    return file.written;
}

// Makes a single readStatus call; lines the display leaves unread are dropped with the file.
void ScriptHost::loadDisplay(int id, const std::vector<std::string>& lines) {
    activeHost = this;
    host::installHost(this);
    ScenarioFile file{lines, 0, id, {}};
    auto it = impl_->displays.find(id);
    if (it != impl_->displays.end()) it->second.instance->readStatus(&file);
}

void ScriptHost::writeScenarioLine(void* scenario, const char* line) {
    auto* file = static_cast<ScenarioFile*>(scenario);
    // A null argument is noted as misuse for the script to report, and nothing is written or
    // logged.
    if (file == nullptr || line == nullptr) {
        misuse.push_back("oapiWriteLine without a file or a line");
        return;
    }
    file->written.emplace_back(line);
    Call call;
    // The parameter hides the member, hence `this->`: the log needs the script's line number, not
    // the text.
    call.at = this->line;
    call.call = "oapiWriteLine";
    call.args = {std::string(line)};
    call.mfd = file->mfd;
    record(std::move(call));
}

// As the real host's reader: the next line without the blanks around it.
const char* ScriptHost::readScenarioLine(void* scenario) {
    auto* file = static_cast<ScenarioFile*>(scenario);
    if (file == nullptr) {
        misuse.push_back("oapiReadScenario_nextline without a file");
        return nullptr;
    }
    // Null marks the end of the file. A blank line is returned as an empty text instead.
    if (file->next >= file->toRead.size()) return nullptr;
    std::string& text = file->toRead[file->next++];
    const std::size_t begin = text.find_first_not_of(" \t\r");
    const std::size_t end = text.find_last_not_of(" \t\r");
    // "\t NAME 5 \r" becomes "NAME 5". Storing the result back in the file keeps the returned
    // pointer valid until the file object ends.
    text = begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
    return text.c_str();
}

void ScriptHost::writeLog(const char* text) {
    Call call;
    call.at = line;
    call.call = "oapiWriteLog";
    call.args = {std::string(text ? text : "")};
    record(std::move(call));
}

// Returns copies in the order the calls were made, so later calls do not disturb the result.
std::vector<Call> ScriptHost::callsNamed(const std::string& name) const {
    std::vector<Call> found;
    for (const Call& call : calls_) {
        if (call.call == name) found.push_back(call);
    }
    return found;
}

// Appending keeps the log in call order; redraw depends on this to find its own calls from a
// starting index onward.
void ScriptHost::record(Call call) { calls_.push_back(std::move(call)); }

// --- host::Host ---------------------------------------------------------------------------

host::ObjectHandle ScriptHost::objectByName(const char* name) {
    if (name == nullptr || impl_->earthName != name) return nullptr;
    return handleOf(&impl_->earth);
}

int ScriptHost::baseCount(host::ObjectHandle planet) {
    return planet == handleOf(&impl_->earth) ? static_cast<int>(bases.size()) : 0;
}

// An index outside the list is noted as misuse and answered with null. The range is checked
// against `bases` as it is now, as the script may have changed it.
host::ObjectHandle ScriptHost::baseByIndex(host::ObjectHandle planet, int index) {
    if (planet != handleOf(&impl_->earth) || index < 0 || index >= static_cast<int>(bases.size())) {
        misuse.push_back("baseByIndex " + std::to_string(index) + " of " +
                         std::to_string(bases.size()) + " bases");
        return nullptr;
    }
    return handleOf(impl_->baseRecord(index));
}

// The handle must come from this host, as it is followed without further checks. The index test
// catches a base record whose base has since been removed. `query` names the caller in the misuse
// note.
ScriptBase* ScriptHost::baseOf(host::ObjectHandle handle, const char* query) {
    ObjectRecord* record = recordOf(handle);
    if (record == nullptr || record->kind != ObjectRecord::Kind::Base ||
        record->index >= static_cast<int>(bases.size())) {
        misuse.push_back(std::string(query) + " on an object that is not a base");
        return nullptr;
    }
    return &bases[static_cast<std::size_t>(record->index)];
}

// baseOf has already noted a bad base, so only a bad pad number adds a note here. The result
// points into `bases` and is good only until that list or its pads change.
const ScriptPad* ScriptHost::padOf(host::ObjectHandle base, int pad, const char* query) {
    ScriptBase* found = baseOf(base, query);
    if (found == nullptr) return nullptr;
    if (pad < 0 || pad >= static_cast<int>(found->pads.size())) {
        misuse.push_back(std::string(query) + " pad " + std::to_string(pad) + " of " +
                         std::to_string(found->pads.size()));
        return nullptr;
    }
    return &found->pads[static_cast<std::size_t>(pad)];
}

void ScriptHost::objectName(host::ObjectHandle object, char* buffer, int size) {
    ObjectRecord* record = recordOf(object);
    std::string name;
    // A null object leaves the buffer untouched, whereas a base that no longer exists gives an
    // empty name.
    if (record == nullptr) {
        misuse.push_back("objectName of a null object");
        return;
    }
    switch (record->kind) {
        case ObjectRecord::Kind::Earth: name = impl_->earthName; break;
        case ObjectRecord::Kind::Vessel:
            name = impl_->vessels[static_cast<std::size_t>(record->index)].data.name;
            break;
        case ObjectRecord::Kind::Base:
            if (ScriptBase* base = baseOf(object, "objectName")) name = base->name;
            break;
    }
    if (buffer == nullptr || size <= 0) return;
    // As the real host: at most `size` bytes, and no terminator when the name fills them.
    const std::size_t room = static_cast<std::size_t>(size);
    // The + 1 takes in the terminator when it fits. "Earth" with size 6 is copied whole with its
    // zero byte; with size 5 only the letters are.
    const std::size_t copied = std::min(name.size() + 1, room);
    std::memcpy(buffer, name.c_str(), copied);
}

int ScriptHost::basePadCount(host::ObjectHandle base) {
    ScriptBase* found = baseOf(base, "basePadCount");
    return found ? static_cast<int>(found->pads.size()) : 0;
}

// Any output pointer may be null, and none is written when the base or pad is invalid.
bool ScriptHost::basePadEquPos(host::ObjectHandle base, int pad, double* longitude,
                               double* latitude, double* radius) {
    const ScriptPad* found = padOf(base, pad, "basePadEquPos");
    if (found == nullptr) return false;
    if (longitude) *longitude = found->lng;
    if (latitude) *latitude = found->lat;
    if (radius) *radius = 6371010.0;
    return true;
}

bool ScriptHost::basePadStatus(host::ObjectHandle base, int pad, int* status) {
    const ScriptPad* found = padOf(base, pad, "basePadStatus");
    if (found == nullptr) return false;
    if (status) *status = found->status;
    return true;
}

// A pad without a transmitter answers null and is not misuse. Otherwise the handle points into the
// pad's own record, so changing `bases` can invalidate it.
host::NavHandle ScriptHost::basePadNav(host::ObjectHandle base, int pad) {
    const ScriptPad* found = padOf(base, pad, "basePadNav");
    if (found == nullptr || !found->nav) return nullptr;
    return reinterpret_cast<host::NavHandle>(const_cast<ScriptNav*>(&*found->nav));
}

// Follows the handle straight to its ScriptNav. Null is noted as misuse and answered with 0, as in
// navChannel.
float ScriptHost::navFrequency(host::NavHandle nav) {
    if (nav == nullptr) {
        misuse.push_back("navFrequency of a null transmitter");
        return 0.0f;
    }
    return static_cast<float>(reinterpret_cast<const ScriptNav*>(nav)->freq);
}

int ScriptHost::navChannel(host::NavHandle nav) {
    if (nav == nullptr) {
        misuse.push_back("navChannel of a null transmitter");
        return 0;
    }
    return reinterpret_cast<const ScriptNav*>(nav)->channel;
}

double ScriptHost::simTime() { return time; }

host::Vessel* ScriptHost::focusVessel() {
    if (impl_->focus < 0) return nullptr;
    return &impl_->vessels[static_cast<std::size_t>(impl_->focus)];
}

// The address of the vessel's record, not of the Vessel object that focusVessel returns; the two
// cannot be exchanged.
host::ObjectHandle ScriptHost::focusObject() {
    if (impl_->focus < 0) return nullptr;
    return handleOf(&impl_->vessels[static_cast<std::size_t>(impl_->focus)].object);
}

// An object that is not a vessel just gives false, without a misuse note.
bool ScriptHost::heading(host::ObjectHandle object, double* heading) {
    ObjectRecord* record = recordOf(object);
    if (record == nullptr || record->kind != ObjectRecord::Kind::Vessel) return false;
    if (heading) *heading = impl_->vessels[static_cast<std::size_t>(record->index)].data.heading;
    return true;
}

bool ScriptHost::focusEquPos(double* longitude, double* latitude, double* radius) {
    if (impl_->focus < 0) return false;
    const auto& pos = impl_->vessels[static_cast<std::size_t>(impl_->focus)].data.equPos;
    if (longitude) *longitude = pos[0];
    if (latitude) *latitude = pos[1];
    if (radius) *radius = pos[2];
    return true;
}

// A change made from the host's side, so the module is told. The factor is stored before the
// callback: if the module answers with setTimeAcceleration, its value stands instead of being
// overwritten.
void ScriptHost::changeTimeAcceleration(double factor) {
    activeHost = this;
    host::installHost(this);
    const double old = timeAccel;
    timeAccel = factor;
    opcTimeAccChanged(factor, old);
}

// The module's own request: logged and stored at once, without calling opcTimeAccChanged, so a
// request made inside that callback does not re-enter it.
void ScriptHost::setTimeAcceleration(double factor) {
    Call call;
    call.at = line;
    call.call = "oapiSetTimeAcceleration";
    call.args = {factor};
    record(std::move(call));
    timeAccel = factor;
}

// Keeps a copy of the spec, replacing an earlier mode. The id is also logged as the call's result.
int ScriptHost::registerMfdMode(const host::MfdModeSpec& spec) {
    impl_->mode = spec;
    Call call;
    call.at = line;
    call.call = "oapiRegisterMFDMode";
    call.args = {std::string(spec.name ? spec.name : ""), static_cast<int>(spec.selectKey)};
    call.result = kModeId;
    record(std::move(call));
    return kModeId;
}

bool ScriptHost::unregisterMfdMode(int modeId) {
    Call call;
    call.at = line;
    call.call = "oapiUnregisterMFDMode";
    call.args = {modeId};
    record(std::move(call));
    // The attempt is already logged by now, so a refused one shows too. Displays that are open
    // stay open; only new ones are prevented.
    if (modeId != kModeId || !impl_->mode) return false;
    impl_->mode.reset();
    return true;
}

void ScriptHost::usePlatformModules(bool platform) { impl_->platformModules = platform; }

const host::LoadedModules& ScriptHost::loadedModules() {
    if (impl_->platformModules) return host::platformLoadedModules();
    return impl_->modules;
}

}  // namespace kst::replay
