// The record's lines after its header (time, vessel and action lines) and the effect log
// beside them, each handed on to its file.
#include <algorithm>
#include <string>

#include "fly/record_state.h"

namespace kst::tools {

using namespace recorder;
using replay::Call;

namespace {

constexpr std::size_t kWriteAt_bytes = 1 << 20;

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
    writeKeyed(hoverThrust, first);
    writeKeyed(hoverDir, first);
    writeKeyed(hoverPropellant, first);
    writeKeyed(touchdown, first);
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

}  // namespace kst::tools
