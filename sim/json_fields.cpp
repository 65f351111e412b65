/*
 * Reads JSON in two stages: the text is bounded and parsed with duplicates refused, then each
 * object is wrapped in Fields, which checks its keys before any value is read. Typed getters pass
 * through at() and the checked functions, so messages carry the full path. Failures are
 * exceptions.
 */
#include "sim/json_fields.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <set>
#include <sstream>
#include <stdexcept>

namespace kst::sim {
namespace {

using nlohmann::json;

std::string typeName(const json& value) { return value.type_name(); }

// Stream formatting drops trailing zeros: 9000.0 reads as "9000", where std::to_string would give
// "9000.000000".
std::string show(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

}  // namespace

std::ifstream openJsonFile(const std::string& path, const std::string& what) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        throw std::runtime_error("cannot open " + what + " '" + path + "': " + std::strerror(errno));
    }
    // Opening a directory as a stream can succeed and fail only at the first read, so it is
    // refused here with a clear reason.
    if (S_ISDIR(st.st_mode)) throw std::runtime_error("cannot read " + what + " '" + path + "': " + std::strerror(EISDIR));
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot open " + what + " '" + path + "': " + std::strerror(errno));
    return file;
}

// The whole text, within the cap: a pipe that never ends cannot grow it without bound.
std::string readCapped(std::istream& in) {
    std::string text;
    char chunk[65536];
    // The last, partly filled chunk makes read() fail, yet its bytes count; gcount() keeps them. A
    // text of 70000 bytes arrives as 65536 and then 4464.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        // Tested after each append, so the text exceeds the cap by at most one chunk before the
        // throw.
        if (text.size() > kMaxJsonFileBytes) {
            throw std::runtime_error("larger than " + std::to_string(kMaxJsonFileBytes >> 20) +
                                     " MiB, the most a vessel or world file may hold");
        }
    }
    // Reaching the end also sets the fail state; only bad() tells a real read error from a normal
    // end.
    if (in.bad()) throw std::runtime_error("read error");
    return text;
}

json parseStrictJson(std::istream& in) {
    const std::string text = readCapped(in);
    // The parser would take a NUL for the end of the text and leave what follows unread.
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
        throw std::runtime_error("a NUL byte at offset " + std::to_string(nul));
    }
    // One set per object still open, innermost last. {"a":{"x":1},"b":{"x":2}} passes because each
    // "x" goes into its own set, while {"x":1,"x":2} fails on the second insert.
    std::vector<std::set<std::string>> keysOfOpenObjects;
    const json::parser_callback_t noDuplicates = [&](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) keysOfOpenObjects.emplace_back();
        if (event == json::parse_event_t::object_end && !keysOfOpenObjects.empty()) keysOfOpenObjects.pop_back();
        if (event == json::parse_event_t::key && !keysOfOpenObjects.empty() &&
            !keysOfOpenObjects.back().insert(parsed.get<std::string>()).second) {
            throw std::runtime_error("duplicate key '" + parsed.get<std::string>() + "'");
        }
        // Returning false would make the parser discard the value.
        return true;
    };
    // A byte-order mark before the value is skipped; anything but white space after it is an error.
    return json::parse(text, noDuplicates);
}

// The JSON value is held by reference and must outlive this object; the path is the object's own
// and is empty for the top level.
Fields::Fields(const json& j, std::string path, std::initializer_list<const char*> known)
    : j_(j), path_(std::move(path)) {
    if (!j.is_object()) {
        throw std::runtime_error((path_.empty() ? "the file" : path_) + ": must be an object, got " + typeName(j));
    }
    for (const auto& [key, value] : j.items()) {
        bool found = false;
        for (const char* name : known) found = found || key == name;
        if (!found) throw std::runtime_error("unknown key '" + where(key.c_str()) + "'");
    }
}

// Path "wing" and key "area" give "wing.area"; at the top level the key stands alone.
std::string Fields::where(const char* key) const { return path_.empty() ? key : path_ + "." + key; }

const json& Fields::at(const char* key) const {
    // Needed before the lookup: operator[] on a const object has no defined result for an absent
    // key.
    if (!j_.contains(key)) throw std::runtime_error("missing key '" + where(key) + "'");
    return j_[key];
}

double Fields::number(const char* key, Range range) const { return checkedNumber(at(key), where(key), range); }

// The fallback is returned without a range check, so a caller may use one outside the range. A key
// present with null is not absent: it fails the type check.
double Fields::number(const char* key, double fallback, Range range) const {
    return has(key) ? number(key, range) : fallback;
}

int Fields::integer(const char* key, int fallback, int min, int max) const {
    return has(key) ? checkedInteger(at(key), where(key), min, max) : fallback;
}

std::string Fields::text(const char* key, const std::string& fallback) const {
    if (!has(key)) return fallback;
    const json& value = at(key);
    if (!value.is_string()) throw std::runtime_error(where(key) + ": must be a string, got " + typeName(value));
    return value.get<std::string>();
}

std::string element(const std::string& what, std::size_t i) { return what + "[" + std::to_string(i) + "]"; }

double checkedNumber(const json& value, const std::string& what, Range range) {
    if (!value.is_number()) throw std::runtime_error(what + ": must be a number, got " + typeName(value));
    const double number = value.get<double>();
    // NaN compares false with both limits, so the range tests alone would let it through.
    if (!std::isfinite(number) || number < range.min || number > range.max) {
        throw std::runtime_error(what + ": " + show(number) + " is outside " + show(range.min) + " to " +
                                 show(range.max));
    }
    return number;
}

int checkedInteger(const json& value, const std::string& what, int min, int max) {
    // The test is on how the number is written: 3 passes, 3.0 is a floating-point value and is
    // refused.
    if (!value.is_number_integer()) throw std::runtime_error(what + ": must be an integer, got " + typeName(value));
    // Unsigned first: 18446744073709551615 read as signed would be -1.
    const bool inRange = value.is_number_unsigned()
                             ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::max(max, 0)) &&
                                   static_cast<std::int64_t>(value.get<std::uint64_t>()) >= min
                             : value.get<std::int64_t>() >= min && value.get<std::int64_t>() <= max;
    if (!inRange) {
        throw std::runtime_error(what + ": " + value.dump() + " is outside " + std::to_string(min) + " to " +
                                 std::to_string(max));
    }
    // The range check has already confined the value to int limits, so the narrowing loses
    // nothing.
    return static_cast<int>(value.get<std::int64_t>());
}

// Returns its own argument so that the check can stand inside an expression; the reference lives
// only as long as the value passed in.
const json& checkedArray(const json& value, const std::string& what, std::size_t minSize, std::size_t maxSize) {
    if (!value.is_array()) throw std::runtime_error(what + ": must be an array, got " + typeName(value));
    if (value.size() < minSize || value.size() > maxSize) {
        // Limits 3 and 3 read "3", 3 with no upper limit "at least 3", and 0 and 100 "0 to 100".
        const std::string wanted = minSize == maxSize ? std::to_string(minSize)
                                   : maxSize == std::numeric_limits<std::size_t>::max()
                                       ? "at least " + std::to_string(minSize)
                                       : std::to_string(minSize) + " to " + std::to_string(maxSize);
        throw std::runtime_error(what + ": must hold " + wanted + " elements, got " + std::to_string(value.size()));
    }
    return value;
}

}  // namespace kst::sim
