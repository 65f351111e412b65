// The module's block in a scenario file, as text: one `  ITEM value` line per field of the
// autopilot record, its latches and the navigation modes it had on, after a version item.
// This file knows the items and their texts only; what a block does to the module is
// scenario_state.cpp's (src/plugin). docs/saved-state.md describes the format.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kst::saved {

constexpr int kVersion = 1;
constexpr const char* kBlockBegin = "BEGIN_KST";  // the host writes it, and the END line
constexpr const char* kBlockEnd = "END";

// Every item a block of this version may carry, field by field; empty where the block has
// no line for it.
struct SavedRecord {
    std::optional<int> version;
    std::optional<int> master;       // APmasterOnOff
    std::optional<int> preset;       // APpreset
    std::optional<std::string> baseName;
    std::optional<int> baseticker;   // zero-based index in the saving host's list
    std::optional<int> pad;          // from 1, as the pilot reads it
    std::optional<int> stewardessOn;
    std::optional<int> cabinOn;
    std::optional<int> dataPageOn;
    std::optional<int> landingclearance;
    std::optional<int> announceStage;
    std::optional<int> alertLinesShown;
    std::optional<int> speedHoldLatch;
    std::optional<int> nearBaseLatch;
    std::optional<double> simTime;   // the host's time at the save
    std::optional<double> takeoffTime;
    std::optional<double> landingTime;
    std::optional<int> horizonLevel;  // navigation mode 2 on at the save
    std::optional<int> holdAltitude;  // navigation mode 7 on at the save
    std::optional<double> holdTarget; // its target as the module set it, above the ground
    // The control surfaces' levels as the module last commanded them (-1..1), where it has.
    std::optional<double> elevatorLevel;
    std::optional<double> aileronLevel;
    std::optional<double> speedBrakeLevel;
    std::optional<double> elevatorTrimLevel;
};

// The block's lines, in the order they are written (the version first), each with its two
// leading blanks. Items without a value are left out.
std::vector<std::string> blockLines(const SavedRecord& record);

// The first fault of a block: the item it concerns ("" for the block as a whole) and why.
struct Fault {
    std::string item;
    std::string reason;
};

// Reading a block: the lines after BEGIN_KST, one at a time, null at the end of the file.
using NextLine = const char* (*)(void* context);

struct ReadResult {
    SavedRecord record;
    std::optional<Fault> fault;  // set: the block must not be used
    int unknownItems = 0;        // items of another version, ignored
};

// Reads up to and with the END line. Each value is checked against its item's range; a value
// that does not parse, a repeated item, a second BEGIN_KST, a missing version or a block cut
// off before its END is a fault. Unknown items are skipped.
ReadResult readBlock(NextLine next, void* context);

// A line's item and value: its first word, and the rest, each without the blanks around it.
void splitItem(const char* line, std::string* name, std::string* value);

// Numbers are written with 17 significant digits, which read back to the same double.
std::string numberText(double value);
// A whole number in decimal. Not std::to_string: its digit table is a unique symbol, which
// would keep the module's shared library loaded after the host unloads it.
std::string wholeText(int value);

// The items a block with the master switch on needs before it may fly: the first missing
// one, or empty when none is.
std::optional<std::string> missingForFlight(const SavedRecord& record);

// Item names.
namespace item {
constexpr const char* kVersion = "VERSION";
constexpr const char* kMaster = "APmasterOnOff";
constexpr const char* kPreset = "APpreset";
constexpr const char* kBaseName = "baseName";
constexpr const char* kBaseticker = "baseticker";
constexpr const char* kPad = "pad";
constexpr const char* kHoldTarget = "holdAltitudeTarget";
}  // namespace item

}  // namespace kst::saved
