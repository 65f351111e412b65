// Checked reading of the simulator's JSON files (vessel, world): every object lists the keys
// it knows, so that a misspelt key is an error rather than a silent default; every number is
// finite and within the range its field allows; a duplicate key is an error. Messages name
// the field by its path in the file, e.g. "wing.table.angleDeg[3]".
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <istream>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kst::sim {

// Opens a file to read; throws std::runtime_error naming `what`, the file and the reason.
std::ifstream openJsonFile(const std::string& path, const std::string& what);

// Far above any real vessel or world file (a world of a thousand bases of a hundred pads
// each, written out with blanks, is some 12 MiB).
constexpr std::size_t kMaxJsonFileBytes = std::size_t{64} << 20;

// Parses JSON text, refusing a key that appears twice in one object, a text over
// kMaxJsonFileBytes, a NUL byte (naming its offset) and anything but white space after the
// value. A byte-order mark before the value is skipped.
nlohmann::json parseStrictJson(std::istream& in);

struct Range {
    double min = -std::numeric_limits<double>::max();
    double max = std::numeric_limits<double>::max();
};

// One JSON object being read.
class Fields {
public:
    // Throws if `j` is not an object or holds a key outside `known`.
    Fields(const nlohmann::json& j, std::string path, std::initializer_list<const char*> known);

    bool has(const char* key) const { return j_.contains(key); }
    const nlohmann::json& at(const char* key) const;  // required
    std::string where(const char* key) const;         // "path.key"

    double number(const char* key, Range range) const;  // required
    double number(const char* key, double fallback, Range range) const;
    int integer(const char* key, int fallback, int min, int max) const;
    std::string text(const char* key, const std::string& fallback) const;

private:
    const nlohmann::json& j_;
    std::string path_;
};

// The path of an array element: "what[i]".
std::string element(const std::string& what, std::size_t i);

// The checks of a single value, for array elements; `what` names it in a message.
double checkedNumber(const nlohmann::json& value, const std::string& what, Range range);
int checkedInteger(const nlohmann::json& value, const std::string& what, int min, int max);
const nlohmann::json& checkedArray(const nlohmann::json& value, const std::string& what, std::size_t minSize = 0,
                                   std::size_t maxSize = std::numeric_limits<std::size_t>::max());

}  // namespace kst::sim
