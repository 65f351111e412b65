// The answers the module reads: what the script host would answer, and what the record must
// write before an action to make it answer the simulated host's.
#include <algorithm>
#include <array>
#include <cstdio>

#include "fly/record_state.h"

namespace kst::tools {

using namespace recorder;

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

}  // namespace kst::tools
