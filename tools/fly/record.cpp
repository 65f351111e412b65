#include "fly/record.h"

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "fly/record_sound.h"
#include "fly/record_state.h"
#include "replay/replay_output.h"
#include "replay/script_host.h"

namespace kst::tools {

using namespace recorder;

ScriptRecorder::ScriptRecorder(const RecordSetup& setup) : state_(std::make_unique<State>(setup)) {}

ScriptRecorder::~ScriptRecorder() {
    // The state still exists here, since members are destroyed after this body, so the sound
    // recorder lets go of a pointer that is still valid.
    forgetSoundRecorder(state_.get());
}

void ScriptRecorder::attach(sim::SimHost& host, sim::SimVessel& vessel) {
    State& s = *state_;
    s.host = &host;
    s.vessel = &vessel;
    s.levelsUnlimited = vessel.hostGeneration() == sim::HostGeneration::Host2016;
    host::ObjectHandle earth = host.objectByName("Earth");
    // Kept in the order in which header() lists the bases, so an index from baseIndex() is also
    // the base's place in the record.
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
    // Fields still pending here were read with answers other than the script host's defaults. They
    // count as one unrecordable query, and the two zeros merely fill the message's answer slots.
    if (s.anyPending) {
        s.unrecordable("a query while the module loads", 0.0, 0.0);
        s.writeVesselLine();
    }
}

host::Surface& ScriptRecorder::surface(int display, host::Surface& own) {
    state_->surface.begin(display, own);
    // Marks where this drawing's calls begin, for displayRedrawn() to pick them out. The one
    // surface object is aimed anew by begin() at each request, so a reference from an earlier
    // request follows the latest one.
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

// A scenario's load as the script host's "load" and "loadMfd" lines.
void ScriptRecorder::moduleBlockLoaded(const std::vector<std::string>& lines) {
    State& s = *state_;
    s.beforeAction();
    s.actionLine(nlohmann::json{{"load", lines}}.dump());
    s.afterAction("");
}

void ScriptRecorder::displayLinesLoaded(int display, const std::vector<std::string>& lines) {
    State& s = *state_;
    s.beforeAction();
    s.actionLine(nlohmann::json{{"loadMfd", display}, {"lines", lines}}.dump());
    s.afterAction("");
}

// A scenario save as the script host's "save" (the module's block) and "saveMfd" lines; the
// lines written are logged as the script host logs them, with the display's id.
void ScriptRecorder::scenarioSaving(int display) { state_->savingDisplay = display; }

void ScriptRecorder::scenarioSaved(int display) {
    State& s = *state_;
    s.beforeAction();
    s.actionLine(display < 0 ? std::string("{\"save\":true}") : "{\"saveMfd\":" + std::to_string(display) + "}");
    s.afterAction("");
    s.savingDisplay = -1;
}

namespace {
// A key or a button pressed on a display: the action line and the replay's answer to it.
void recordPress(ScriptRecorder::State& s, const char* action, long long value, int display, bool consumed) {
    const std::string field = std::string("\"") + action + "\"";
    s.beforeAction();
    s.actionLine("{" + field + ":" + std::to_string(value) + ",\"mfd\":" + std::to_string(display) + "}");
    s.afterAction("{\"at\": " + std::to_string(s.line) + ", " + field + ": " + std::to_string(value) +
                  ", \"consumed\": " + (consumed ? "true" : "false") + "}");
}
}  // namespace

void ScriptRecorder::keyPressed(int display, unsigned key, bool consumed) {
    recordPress(*state_, "key", key, display, consumed);
}

void ScriptRecorder::buttonPressed(int display, int button, bool consumed) {
    recordPress(*state_, "button", button, display, consumed);
}

void ScriptRecorder::displayRedrawn(int display) {
    State& s = *state_;
    s.beforeAction();
    s.actionLine("{\"redraw\":}", display);
    std::string screen;
    if (s.logging) {
        s.drawing.clear();
        for (std::size_t i = s.drawingStart; i < s.calls.size(); ++i) {
            // Calls since drawingStart may belong to another display, and those must not show up
            // on this one's screen.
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
    // Commands during the frame may have left other values in these slots. A level set to 1.3
    // reads as 1 from here on, so a later answer of 1 needs no vessel line; a NaN stays NaN.
    s.fields[kMainLevel].value[0] = clampLevel(s.mainSet, 0.0, 1.0);
    s.fields[kHoverLevel].value[0] = clampLevel(s.hoverSet, 0.0, 1.0);
}

void ScriptRecorder::timeAccelerationChanged(double factor) {
    State& s = *state_;
    s.beforeAction();
    s.record.put("{\"timeAccel\":");
    s.record.number(factor);
    s.actionLine("}");
    s.afterAction("");
}

// The unload comes one line after the last.
bool ScriptRecorder::finish(std::string& error) {
    State& s = *state_;
    if (s.anyPending) s.unrecordable("a query while the module unloads", 0.0, 0.0);
    ++s.line;
    s.afterAction("");
    s.drain(true);
    // Read after the drain, so a failure that comes up there still reaches `error` and keeps both
    // files from being committed. The writer's failure takes precedence over the effect log's.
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

// Counts every such answer, while the text below describes the first alone.
long ScriptRecorder::unrecordable() const { return state_->unrecordableCount; }
const std::string& ScriptRecorder::firstUnrecordable() const { return state_->firstUnrecordable; }
long ScriptRecorder::actions() const { return state_->action; }

}  // namespace kst::tools
