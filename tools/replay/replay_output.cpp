/*
 * Builds the JSON text of the effect log by hand, one line per call, screen, button view or state
 * dump. Each line function opens an object with "at" and adds its members through field(), which
 * expects values that are already JSON. Numbers and strings all pass through a few small writers,
 * which keep the output valid JSON whatever doubles or bytes come in.
 */
#include "replay/replay_output.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kst::replay {
namespace {

// Length of the valid UTF-8 sequence at the start of `text`, or 0 if it is not one.
std::size_t utf8SequenceLength(std::string_view text) {
    // Byte 0 is read without a check, so `text` must not be empty; jsonString calls this only
    // while bytes remain.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length;
    unsigned low = 0x80, high = 0xBF;  // allowed range of the second byte
    // 0xC0 and 0xC1 could only start overlong forms, so they fall through to 0, as do stray
    // continuation bytes (0x80 to 0xBF). The bytes E2 82 AC give length 3.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, and the check keeps the reads below
    // within it.
    if (text.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

// Written by the type held, so the integer 5 becomes 5 and the double 5 becomes 5.0.
std::string argText(const CallArg& arg) {
    if (const int* i = std::get_if<int>(&arg)) return std::to_string(*i);
    if (const double* d = std::get_if<double>(&arg)) return jsonNumber(*d);
    if (const BoolArg* b = std::get_if<BoolArg>(&arg)) return b->value ? "true" : "false";
    return jsonString(std::get<std::string>(arg));
}

// Starts with a comma, so `line` must already hold a first member. `value` is added as it is and
// must be finished JSON.
void field(std::string& line, const char* name, const std::string& value) {
    line += ", \"";
    line += name;
    line += "\": ";
    line += value;
}

}  // namespace

void appendJsonNumber(std::string& out, double value) {
    // JSON has no literal for these values, so they are written as strings, the same three that
    // the script reader accepts as numbers.
    if (std::isnan(value)) {
        out += "\"nan\"";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "\"inf\"" : "\"-inf\"";
        return;
    }
    char text[64];
    // The shortest form of a double has at most 24 characters, so the buffer always suffices and
    // the error code needs no check.
    const char* end = std::to_chars(text, text + sizeof text, value).ptr;
    const std::string_view written(text, static_cast<std::size_t>(end - text));
    out += written;
    // 5.0 comes out of to_chars as 5 and gets its .0 here; 0.5 and 1e+30 already read as
    // floating-point.
    if (written.find_first_of(".e") == std::string_view::npos) out += ".0";
}

std::string jsonNumber(double value) {
    std::string out;
    appendJsonNumber(out, value);
    return out;
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = utf8SequenceLength(text.substr(i));
        if (length == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD
            // Only one byte is skipped, so each bad byte gets its own mark: E2 82 at the end of a
            // text gives two.
            ++i;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (length > 1) {
            out.append(text.substr(i, length));
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
        i += length;
    }
    out += '"';
    return out;
}

std::string callLine(const Call& call) {
    std::string line = "{\"at\": " + std::to_string(call.at);
    field(line, "call", jsonString(call.call));
    std::string args = "[";
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        if (i > 0) args += ", ";
        args += argText(call.args[i]);
    }
    args += "]";
    field(line, "args", args);
    // Members without a value are left out, not written as null. The numbers are tested for being
    // there, so a result of 0 is still written.
    if (!call.vessel.empty()) field(line, "vessel", jsonString(call.vessel));
    if (call.mfd) field(line, "mfd", std::to_string(*call.mfd));
    if (call.x) field(line, "x", std::to_string(*call.x));
    if (call.y) field(line, "y", std::to_string(*call.y));
    if (call.result) field(line, "result", std::to_string(*call.result));
    return line + "}";
}

std::string screenLine(int at, const std::vector<std::string>& rows) {
    std::string list = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) list += ", ";
        list += jsonString(rows[i]);
    }
    list += "]";
    std::string line = "{\"at\": " + std::to_string(at);
    field(line, "screen", list);
    return line + "}";
}

std::string buttonsLine(int at, int display, const ButtonView& view) {
    // Null stands for no text at all, which keeps it apart from an empty text, written as "".
    const auto optionalText = [](const std::optional<std::string>& text) {
        return text ? jsonString(*text) : std::string("null");
    };
    std::string labels = "[";
    for (std::size_t i = 0; i < view.labels.size(); ++i) {
        if (i > 0) labels += ", ";
        labels += optionalText(view.labels[i]);
    }
    labels += "]";
    std::string menu = "[";
    for (std::size_t i = 0; i < view.menu.size(); ++i) {
        const ButtonMenuEntry& entry = view.menu[i];
        if (i > 0) menu += ", ";
        // The key is written as a string of one character; a byte above 0x7F is no valid UTF-8
        // alone and comes out as U+FFFD.
        menu += "{\"line1\": " + jsonString(entry.line1) + ", \"line2\": " + optionalText(entry.line2) +
                ", \"key\": " + jsonString(std::string(1, entry.selchar)) + "}";
    }
    menu += "]";
    std::string line = "{\"at\": " + std::to_string(at);
    field(line, "buttons", std::to_string(display));
    field(line, "labels", labels);
    field(line, "menu", menu);
    return line + "}";
}

// The two latches come as arguments of their own because they are not part of AutopilotState.
std::string stateLine(int at, const AutopilotState& s, int speedHold, int nearBase) {
    std::string state = "{";
    const auto add = [&](const char* name, const std::string& value) {
        // The opening brace is one character, so a longer text means that a member came before and
        // needs a comma.
        if (state.size() > 1) state += ", ";
        state += jsonString(name) + ": " + value;
    };
    add("APmasterOnOff", std::to_string(s.APmasterOnOff));
    add("APpreset", std::to_string(s.APpreset));
    add("baseticker", std::to_string(s.baseticker));
    add("padticker", std::to_string(s.padticker));
    add("stewardessOn", std::to_string(s.stewardessOn));
    add("cabinOn", std::to_string(s.cabinOn));
    add("dataPageOn", std::to_string(s.dataPageOn));
    add("landingclearance", std::to_string(s.landingclearance));
    add("announceStage", std::to_string(s.announceStage));
    add("takeoffTime", jsonNumber(s.takeoffTime));
    add("landingTime", jsonNumber(s.landingTime));
    add("alertLinesShown", std::to_string(s.alertLinesShown));
    add("mfdModeId", std::to_string(s.mfdModeId));
    add("speedHoldLatch", std::to_string(speedHold));
    add("nearBaseLatch", std::to_string(nearBase));
    std::string line = "{\"at\": " + std::to_string(at);
    field(line, "state", state + "}");
    return line + "}";
}

}  // namespace kst::replay
