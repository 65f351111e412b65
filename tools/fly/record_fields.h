// The vessel fields a record carries, and where the record stands with each: what the script
// host answers now and what is still to be written before the next action.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kst::tools::recorder {

// The script host's first vessel, which has the focus: the record fills it in.
inline const std::string kVesselName = "V1";

// Vessel fields of the record, in the order a vessel line writes them.
enum Field {
    kAltitude, kElevation, kAirspeed, kHorizonAirspeed, kAngularVel, kPitch, kBank, kAoa, kSlip, kRelPos, kApDist,
    kPeDist, kPropellant, kMaxFuel, kFlowrate, kGroundContact, kNavRecv, kMainLevel, kHoverLevel,
    kHeading, kEquPos, kMass, kWeight, kHoverCount, kFieldCount
};
enum class Kind { Number, Vector, Bool, Int };

struct FieldSpec {
    std::string_view key;
    Kind kind;
};
inline constexpr FieldSpec kFields[kFieldCount] = {
    {"\"altitude\":", Kind::Number},   {"\"elevation\":", Kind::Number}, {"\"airspeed\":", Kind::Number},
    {"\"horizonAirspeed\":", Kind::Vector}, {"\"angularVel\":", Kind::Vector}, {"\"pitch\":", Kind::Number},
    {"\"bank\":", Kind::Number},       {"\"aoa\":", Kind::Number},       {"\"slip\":", Kind::Number},
    {"\"relPos\":", Kind::Vector},     {"\"apDist\":", Kind::Number},    {"\"peDist\":", Kind::Number},
    {"\"propellant\":", Kind::Number}, {"\"maxFuel\":", Kind::Number},   {"\"flowrate\":", Kind::Number},
    {"\"groundContact\":", Kind::Bool}, {"\"navRecv\":", Kind::Int},     {"\"mainLevel\":", Kind::Number},
    {"\"hoverLevel\":", Kind::Number}, {"\"heading\":", Kind::Number},   {"\"equPos\":", Kind::Vector},
    {"\"mass\":", Kind::Number},     {"\"weight\":", Kind::Vector},  {"\"hoverCount\":", Kind::Int},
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
inline bool same(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

inline double clampLevel(double level, double low, double high) {
    if (std::isnan(level)) return level;
    return std::min(std::max(level, low), high);
}

}  // namespace kst::tools::recorder
