// The record's header: its title, Earth's bases and pads as the simulated host answers for
// them, the sound add-on and the vessel's rules.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "fly/record_sound.h"
#include "fly/record_state.h"
#include "replay/replay_runner.h"

namespace kst::tools {

using namespace recorder;

namespace {

// The radius the script host answers for every pad.
constexpr double kScriptPadRadius_m = 6371010.0;

// A pad's frequency as the module reads it, a float: the shortest text whose double
// narrows back to it.
void putFrequency(RecordText& out, float frequency) {
    char text[32];
    const std::string shortest(text, std::to_chars(text, text + sizeof text, frequency).ptr);
    const double parsed = std::strtod(shortest.c_str(), nullptr);
    out.number(static_cast<float>(parsed) == frequency ? parsed : static_cast<double>(frequency));
}

}  // namespace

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

}  // namespace kst::tools
