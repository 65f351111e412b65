// The recorder's state: the answers the record stands at, the effect log being gathered, the
// record's text and its files. Its members are written in the recorder's own files.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/output_file.h"
#include "fly/record.h"
#include "fly/record_fields.h"
#include "fly/record_proxies.h"
#include "fly/record_writer.h"
#include "replay/replay_output.h"
#include "sim/sim_host.h"

namespace kst::tools {

struct ScriptRecorder::State {
    explicit State(const RecordSetup& setup);

    // --- the answers
    double read(recorder::Field field, double answer, const char* query);
    host::Vec3 read(recorder::Field field, const host::Vec3& answer, const char* query);
    void read(recorder::Slot& slot, const std::array<double, 3>& answer, int count, const char* query);
    void readBase(int base, const host::Vec3& answer);
    // A query the script host answers with `scriptAnswer` whatever the record says.
    void fixedAnswer(double answer, double scriptAnswer, const char* query);
    void commanded(recorder::Slot& slot, double scriptValue);
    void unrecordable(const char* query, double answer, double scriptAnswer);
    int baseIndex(host::ObjectHandle object) const;

    // --- the effects
    void log(replay::Call call) { calls.push_back(std::move(call)); }
    template <typename... Args>
    void logVessel(const char* name, Args... args) {
        if (!logging) return;
        replay::Call call;
        call.call = name;
        call.args = {replay::CallArg(args)...};
        call.vessel = recorder::kVesselName;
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
    void writeKeyed(recorder::KeyedField& keyed, bool& first);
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
    int savingDisplay = -1;  // in a save of a display's lines: its id

    sim::SimHost* host = nullptr;
    sim::SimVessel* vessel = nullptr;
    std::vector<host::ObjectHandle> bases;
    int lastBase = -1;

    std::array<recorder::Slot, recorder::kFieldCount> fields{};
    recorder::KeyedField navmodes{"\"navmodes\":", recorder::Kind::Bool, {}};
    recorder::KeyedField surfaces{"\"surfaces\":", recorder::Kind::Number, {}};
    recorder::KeyedField baseRelPos{"\"baseRelPos\":", recorder::Kind::Vector, {}};
    recorder::KeyedField hoverThrust{"\"hoverThrust\":", recorder::Kind::Number, {}};
    recorder::KeyedField hoverDir{"\"hoverDir\":", recorder::Kind::Vector, {}};
    recorder::KeyedField hoverPropellant{"\"hoverPropellant\":", recorder::Kind::Number, {}};
    recorder::KeyedField touchdown{"\"touchdown\":", recorder::Kind::Vector, {}};
    double scriptTime = 0.0;
    double mainSet = 0.0;   // the script host's main engine level, which its reading returns to
    double hoverSet = 0.0;  // after each frame (within 0..1); likewise the hover group's
    bool levelsUnlimited = false;  // the simulated host's increments, and so the script host's

    double stepped(double level, double delta) const {
        return levelsUnlimited ? level + delta : recorder::clampLevel(level + delta, 0.0, 1.0);
    }
    bool anyPending = false;

    std::vector<replay::Call> calls;  // of the action being gathered
    std::vector<replay::Call> drawing;
    std::size_t drawingStart = 0;

    long unrecordableCount = 0;
    std::string firstUnrecordable;

    RecordingHost moduleHost{*this};
    RecordingVessel moduleVessel{*this};
    RecordingSurface surface{*this};
    RecordingModules modules{*this};
};

}  // namespace kst::tools
