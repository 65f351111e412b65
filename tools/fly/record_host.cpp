// The host, drawing surface and loaded modules the module is handed while it is recorded.
#include <cstdio>
#include <cstring>
#include <string>

#include "fly/record_sound.h"
#include "fly/record_state.h"

namespace kst::tools {

using namespace recorder;
using replay::Call;
using replay::CallArg;

namespace {

// `textOut` moves the tracked x by this much for each byte, so a text of 5 bytes moves it by 45.
constexpr int kFontAdvance_px = 9;

// The text is fixed at ten characters, zero-padded with upper-case digits: 0xFF00 becomes
// 0x0000FF00. With its terminator it takes 11 of the 16 bytes.
std::string colourText(host::Colour colour) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(colour));
    return text;
}

}  // namespace

// --- the drawing surface -------------------------------------------------------------------

template <typename... Args>
void RecordingSurface::log(const char* name, bool atPosition, Args... args) {
    // With no effect log there is nothing to gather. `textOut` and `setTextColour` test the same
    // flag before they call, which spares them building a string that would be dropped here.
    if (!s_.logging) return;
    Call call;
    call.call = name;
    call.args = {CallArg(args)...};
    call.mfd = display_;
    // The position is the one tracked here, not asked of the own surface, and it is read before
    // `textOut` advances it, so the call carries the point where its text starts.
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
    // The answer is the position before the move, so it has to be compared with `position_` before
    // that is overwritten. After a move to (10, 20), a move to (50, 20) is expected to answer (10,
    // 20); storing the new point first would compare the answer with (50, 20).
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
    // A null text or a negative length counts as no bytes, which keeps the string built for the
    // log valid and the position still. The own surface still gets the arguments unchanged.
    const int bytes = (text == nullptr || length < 0) ? 0 : length;
    if (s_.logging) log("TextOutA", true, std::string(text ? text : "", static_cast<std::size_t>(bytes)));
    own_->textOut(x, y, text, length);
    // This runs with or without an effect log, since `moveTo` checks the own surface's answer
    // against the position either way. Three bytes written at x 100 leave it at 127.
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
        // The loop index serves as the enumerator, so `kSoundNames` has to stay in the order of
        // `SoundEntry`. If the two drifted apart, a call would be noted under another entry.
        return soundStandIn(static_cast<SoundEntry>(e), own, s_);
    }
    // A name that is not one of the sound entries gets the own pointer, and calls through it are
    // not noted.
    return own;
}

// --- the host ------------------------------------------------------------------------------

host::ObjectHandle RecordingHost::objectByName(const char* name) { return s_.host->objectByName(name); }
// The base, pad and nav queries from here to `navChannel` pass through without a note:
// `State::header` asks the same host for these answers and writes them on the record's second
// line.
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

// The module gets the recording vessel in place of the host's own, so its queries and commands
// pass through the recorder. Without a focus vessel the null is kept. The pointer leads into the
// recorder's state and is valid no longer than that state.
host::Vessel* RecordingHost::focusVessel() {
    return s_.host->focusVessel() != nullptr ? &s_.moduleVessel : nullptr;
}
host::ObjectHandle RecordingHost::focusObject() { return s_.host->focusObject(); }

bool RecordingHost::heading(host::ObjectHandle object, double* heading) {
    double answer = 0.0;
    const bool known = s_.host->heading(object, &answer);
    // There is a single heading field, so another object's heading must not be written into it;
    // such an answer goes to the module unrecorded. The local `answer` gives the record a value
    // even when the module passes a null pointer.
    if (known && object == s_.host->focusObject()) s_.read(kHeading, answer, "oapiGetHeading");
    if (known && heading != nullptr) *heading = answer;
    return known;
}

bool RecordingHost::focusEquPos(double* longitude, double* latitude, double* radius) {
    double lng = 0.0, lat = 0.0, r = 0.0;
    const bool known = s_.host->focusEquPos(&lng, &lat, &r);
    if (!known) return false;
    // The three figures are recorded together as one vector, even when the module asks for just
    // some of them through null pointers. If the host has no position, nothing is recorded and the
    // module's variables stay as they were.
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
    // The call is noted after the host has answered because its result, the mode id, is part of
    // the note. The id is checked above even when no effect log is kept.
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

// The module is given the recorder's modules, so that its entry point lookups pass through
// `RecordingModules::entryPoint`.
const host::LoadedModules& RecordingHost::loadedModules() { return s_.modules; }

void RecordingHost::writeScenarioLine(void* scenario, const char* line) {
    // A null line is handed on but not noted, whereas `writeLog` notes a null line as an empty
    // text.
    if (s_.logging && line != nullptr) {
        Call call;
        call.call = "oapiWriteLine";
        call.args = {std::string(line)};
        // `savingDisplay` is -1 outside the save of a display's lines, and the call then names no
        // display. Display 0 is a valid id, hence the test for zero or more.
        if (s_.savingDisplay >= 0) call.mfd = s_.savingDisplay;
        s_.log(std::move(call));
    }
    s_.host->writeScenarioLine(scenario, line);
}

const char* RecordingHost::readScenarioLine(void* scenario) { return s_.host->readScenarioLine(scenario); }

void RecordingHost::writeLog(const char* line) {
    if (s_.logging) {
        Call call;
        call.call = "oapiWriteLog";
        call.args = {std::string(line != nullptr ? line : "")};
        s_.log(std::move(call));
    }
    s_.host->writeLog(line);
}

// The script host answers the figure its `timeAccel` lines gave, which are every change.
double RecordingHost::timeAcceleration() { return s_.host->timeAcceleration(); }

void RecordingHost::setTimeAcceleration(double factor) {
    if (s_.logging) {
        Call call;
        call.call = "oapiSetTimeAcceleration";
        call.args = {factor};
        s_.log(std::move(call));
    }
    s_.host->setTimeAcceleration(factor);
}

}  // namespace kst::tools
