/*
 * Turns a SavedRecord into text lines and back, driven by two tables that tie an item's name to a
 * record member and a range. Writing, reading and the check before flight walk the same tables, so
 * a row added there takes part in all three; the version and the base's name stand outside them
 * and are handled by hand. For reading, readBlock() pulls lines from the caller, splits them and
 * hands them to a BlockReader, which stores a value or records a fault. The first fault ends the
 * storing, but lines are still consumed up to END.
 */
#include "state/saved_block.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kst::saved {
namespace {

// One item: its name, the field it fills and the values it may take. Written in this order.
struct IntItem {
    const char* name;
    // A pointer to a member: record.*entry.field reaches the value, which lets one loop serve
    // every row of the table.
    std::optional<int> SavedRecord::*field;
    int lowest;
    int highest;
};
struct NumberItem {
    const char* name;
    std::optional<double> SavedRecord::*field;
    // Infinite bounds leave any finite value in range; number() has refused infinities and NaN
    // before it compares.
    double lowest = -HUGE_VAL;
    double highest = HUGE_VAL;
    bool forFlight = true;  // a block with the master switch on must carry it
};

constexpr int kHighestPreset = 99;
constexpr int kHighestStage = 9;
constexpr int kHighestRow = 1000;
// Also the limit inside parseInt(), so a row with a wider range would need this raised as well.
constexpr int kHighestIndex = 1 << 20;

// The version comes first, then the base's name; these are the rest, the pilot's selection
// and switches first, then the flight's memories.
const IntItem kIntItems[] = {
    {item::kMaster, &SavedRecord::master, 0, 1},
    {item::kPreset, &SavedRecord::preset, 0, kHighestPreset},
    {item::kBaseticker, &SavedRecord::baseticker, 0, kHighestIndex},
    {item::kPad, &SavedRecord::pad, 1, kHighestIndex},
    {"stewardessOn", &SavedRecord::stewardessOn, 0, 1},
    {"cabinOn", &SavedRecord::cabinOn, 0, 1},
    {"dataPageOn", &SavedRecord::dataPageOn, 0, 1},
    {"landingclearance", &SavedRecord::landingclearance, 0, 1},
    {"announceStage", &SavedRecord::announceStage, 0, kHighestStage},
    {"alertLinesShown", &SavedRecord::alertLinesShown, 0, kHighestRow},
    {"speedHoldLatch", &SavedRecord::speedHoldLatch, 0, 1},
    {"nearBaseLatch", &SavedRecord::nearBaseLatch, 0, 1},
    {"navHorizonLevel", &SavedRecord::horizonLevel, 0, 1},
    {"navHoldAltitude", &SavedRecord::holdAltitude, 0, 1},
};
// The rows without bounds take any finite number. The four levels are held to -1..1 and marked
// false, so missingForFlight() passes over them when they are absent.
const NumberItem kNumberItems[] = {
    {"simTime", &SavedRecord::simTime},
    {"takeoffTime", &SavedRecord::takeoffTime},
    {"landingTime", &SavedRecord::landingTime},
    {item::kHoldTarget, &SavedRecord::holdTarget},
    {"elevatorLevel", &SavedRecord::elevatorLevel, -1.0, 1.0, false},
    {"aileronLevel", &SavedRecord::aileronLevel, -1.0, 1.0, false},
    {"speedBrakeLevel", &SavedRecord::speedBrakeLevel, -1.0, 1.0, false},
    {"elevatorTrimLevel", &SavedRecord::elevatorTrimLevel, -1.0, 1.0, false},
};

// Flight modes that exist: 0 to 9 and 99.
bool isFlightMode(int mode) { return (mode >= 0 && mode <= 9) || mode == kHighestPreset; }

std::string line(const char* name, const std::string& value) {
    return std::string("  ") + name + " " + value;
}

// Decimal digits after an optional sign, no further than kHighestIndex either way.
bool parseInt(const std::string& text, int* value) {
    // Reading text[0] of an empty string gives a zero character, so empty text reaches the next
    // line with at = 0 and is refused there, as a lone sign is with at = 1.
    std::size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (at == text.size()) return false;
    long parsed = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') return false;
        parsed = parsed * 10 + (text[at] - '0');
        // Checked after every digit, so the sum cannot overflow however long the text: with
        // 1048576 as the limit, "1048577" fails at its last digit and a longer number at its
        // eighth significant digit or before.
        if (parsed > kHighestIndex) return false;
    }
    *value = static_cast<int>(text[0] == '-' ? -parsed : parsed);
    return true;
}

bool parseNumber(const std::string& text, double* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so "12x" leaves end short of the text's
    // end. It also accepts "inf" and "nan" and turns "1e999" into infinity, which isfinite()
    // refuses.
    if (end != text.c_str() + text.size() || !std::isfinite(parsed)) return false;
    *value = parsed;
    return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Takes a block's items one by one and fills the caller's ReadResult, which must outlive it. It
// remembers the names met so far, so one reader serves one block.
class BlockReader {
public:
    explicit BlockReader(ReadResult& result) : result_(result) {}

    // False once the block has a fault.
    bool take(const std::string& name, const std::string& value) {
        if (name == kBlockBegin) return fault("", "a second BEGIN_KST inside the block");
        // The name is recorded before it is looked up in the tables, so an unknown item given
        // twice is a fault too.
        if (seen(name)) return fault(name, "given twice");
        // Since nothing is accepted ahead of the version, a block with items but no version fails
        // at its first item.
        if (!result_.record.version && name != item::kVersion) {
            return fault(item::kVersion, "missing: the block must open with it");
        }
        if (name == item::kVersion) return version(value);
        if (name == item::kBaseName) return baseName(value);
        for (const IntItem& entry : kIntItems) {
            if (name == entry.name) return integer(entry, value);
        }
        for (const NumberItem& entry : kNumberItems) {
            if (name == entry.name) return number(entry, value);
        }
        // Counted rather than refused, so a block with items this code does not know can still be
        // read.
        ++result_.unknownItems;
        return true;
    }

    // Returns false so that a check can record its fault and leave in one statement. A second call
    // would overwrite the first fault; readBlock() stops after one.
    bool fault(const std::string& name, const std::string& reason) {
        result_.fault = Fault{name, reason};
        return false;
    }

private:
    bool seen(const std::string& name) {
        for (const std::string& earlier : names_) {
            if (earlier == name) return true;
        }
        names_.push_back(name);
        return false;
    }

    bool version(const std::string& value) {
        int parsed = 0;
        if (!parseInt(value, &parsed) || parsed < 1) return fault(item::kVersion, "not a version: \"" + value + "\"");
        result_.record.version = parsed;
        return true;
    }

    bool baseName(const std::string& value) {
        if (value.empty()) return fault(item::kBaseName, "empty");
        result_.record.baseName = value;
        return true;
    }

    bool integer(const IntItem& entry, const std::string& value) {
        int parsed = 0;
        if (!parseInt(value, &parsed)) return fault(entry.name, "not a whole number: \"" + value + "\"");
        // The preset's range of 0 to 99 has a gap that the table cannot express: 42 lies within
        // the bounds but is refused by isFlightMode().
        const bool inRange = parsed >= entry.lowest && parsed <= entry.highest &&
                             (entry.field != &SavedRecord::preset || isFlightMode(parsed));
        if (!inRange) return fault(entry.name, "out of range: " + value);
        result_.record.*entry.field = parsed;
        return true;
    }

    bool number(const NumberItem& entry, const std::string& value) {
        double parsed = 0.0;
        if (!parseNumber(value, &parsed)) return fault(entry.name, "not a finite number: \"" + value + "\"");
        if (parsed < entry.lowest || parsed > entry.highest) return fault(entry.name, "out of range: " + value);
        result_.record.*entry.field = parsed;
        return true;
    }

    ReadResult& result_;
    std::vector<std::string> names_;
};

}  // namespace

// Blanks inside the value are kept: "  baseName North Field " gives "baseName" and "North Field".
// A blank line gives two empty strings, and a line of one word an empty value.
void splitItem(const char* line, std::string* name, std::string* value) {
    std::size_t begin = 0;
    std::size_t end = std::strlen(line);
    while (begin < end && isBlank(line[begin])) ++begin;
    while (end > begin && isBlank(line[end - 1])) --end;
    std::size_t gap = begin;
    while (gap < end && !isBlank(line[gap])) ++gap;
    *name = std::string(line + begin, gap - begin);
    while (gap < end && isBlank(line[gap])) ++gap;
    *value = std::string(line + gap, end - gap);
}

std::string numberText(double value) {
    // The longest text has a sign, 17 digits, a point and a three-digit exponent, 24 characters in
    // all, so it fits.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string wholeText(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

std::vector<std::string> blockLines(const SavedRecord& record) {
    std::vector<std::string> lines;
    if (record.version) lines.push_back(line(item::kVersion, wholeText(*record.version)));
    if (record.baseName) lines.push_back(line(item::kBaseName, *record.baseName));
    for (const IntItem& entry : kIntItems) {
        // The condition asks whether the optional holds a value, not whether that value is
        // nonzero: a switch that is off is written as 0, and an unset one gets no line.
        if (const auto& value = record.*entry.field) lines.push_back(line(entry.name, wholeText(*value)));
    }
    for (const NumberItem& entry : kNumberItems) {
        if (const auto& value = record.*entry.field) lines.push_back(line(entry.name, numberText(*value)));
    }
    return lines;
}

ReadResult readBlock(NextLine next, void* context) {
    ReadResult result;
    BlockReader reader(result);
    for (;;) {
        const char* raw = next(context);
        if (raw == nullptr) {
            reader.fault("", "the file ends before the block's END");
            return result;
        }
        std::string name;
        std::string value;
        splitItem(raw, &name, &value);
        // END counts when it stands alone. With a value after it, it goes to take() like any other
        // name.
        if (name == kBlockEnd && value.empty()) break;
        if (name.empty()) continue;
        if (!reader.take(name, value)) {
            // The rest of the block is passed over, so the host's reader goes on after it.
            while (const char* rest = next(context)) {
                splitItem(rest, &name, &value);
                if (name == kBlockEnd && value.empty()) break;
            }
            return result;
        }
    }
    // Reached without a version when the block had nothing but blank lines, as take() refuses any
    // other item ahead of it.
    if (!result.record.version) reader.fault(item::kVersion, "missing");
    return result;
}

// Looks for presence alone; ranges were checked on reading. The preset and the base's name are
// tested ahead of the tables, so they are the ones reported when several items are missing.
std::optional<std::string> missingForFlight(const SavedRecord& record) {
    if (!record.preset) return std::string(item::kPreset);
    if (!record.baseName) return std::string(item::kBaseName);
    for (const IntItem& entry : kIntItems) {
        if (entry.field == &SavedRecord::baseticker) continue;  // the name is the base
        if (!(record.*entry.field)) return std::string(entry.name);
    }
    for (const NumberItem& entry : kNumberItems) {
        if (entry.field == &SavedRecord::holdTarget || !entry.forFlight) continue;  // holdTarget: only while it holds
        if (!(record.*entry.field)) return std::string(entry.name);
    }
    // The loop above has made sure that holdAltitude has a value, so this asks whether the hold
    // was on.
    if (record.holdAltitude == 1 && !record.holdTarget) return std::string(item::kHoldTarget);
    return std::nullopt;
}

}  // namespace kst::saved
