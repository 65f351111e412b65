/*
 * Builds the HTML text of a trip's page and of the index over several trips. For a trip, tripJson
 * gathers the setup, the result and the recording into one JSON object, with helpers that turn
 * samples into rounded columns and display pages into a table of rows. The object is dumped, made
 * fit for a script element and put with the style and scripts into the marks of an embedded
 * template by fill. The index takes the same way with the summaries alone. The functions share no
 * changing state and return strings, leaving files to the caller.
 */
#include "fly/html_report.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "fly/report.h"
#include "sim/earth.h"

// The page's parts, embedded at build time.
extern const char kstChartJs[];
// Arrays of unknown size: their length is found by the terminating zero when they become strings,
// so each embedded text must end in one and hold no other.
extern const char kstReportHtml[];
extern const char kstReportCss[];
extern const char kstReportJs[];
extern const char kstIndexHtml[];

namespace kst::tools {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The number of steps, not of points: the loop includes both ends and gives 65 points.
constexpr int kGreatCirclePoints = 64;

// Keeps the JSON short. With step 0.01, 12.3456 becomes 1235 steps, about 12.35. A NaN stays NaN,
// which the JSON library writes as null.
double rounded(double value, double step) { return std::round(value / step) * step; }

// Fills {{name}} marks in one pass, so that filled-in text is never searched for marks.
std::string fill(std::string_view page, const std::vector<std::pair<std::string, std::string>>& values) {
    // With x set to 1, the page a{{x}}b gives open 1, close 4, the name x and at 6, and the result
    // a1b. `at` is always the first character of the page not yet copied.
    std::string out;
    std::size_t at = 0;
    while (true) {
        const std::size_t open = page.find("{{", at);
        if (open == std::string_view::npos) break;
        const std::size_t close = page.find("}}", open);
        // An opening mark without a closing one ends the search; the append after the loop copies
        // it as plain text.
        if (close == std::string_view::npos) break;
        const std::string_view name = page.substr(open + 2, close - open - 2);
        out.append(page.substr(at, open - at));
        bool known = false;
        for (const auto& [key, value] : values) {
            if (key == name) {
                out += value;
                known = true;
            }
        }
        // A mark with no value stays in the page, braces included, where it can be seen.
        if (!known) out.append(page.substr(open, close + 2 - open));
        at = close + 2;
    }
    out.append(page.substr(at));
    return out;
}

// A script inside <script> must not hold its closing tag.
std::string inlineScript(std::string script) {
    // The two characters become three, so stepping by 3 resumes after the replacement. Inside a
    // JavaScript string the added backslash changes nothing, as an escaped slash is still a slash.
    for (std::size_t at = 0; (at = script.find("</", at)) != std::string::npos; at += 3) script.replace(at, 2, "<\\/");
    return script;
}

// Red is in the lowest byte: 0x112233 becomes #332211. Bits above the lowest 24 are masked off, so
// the text always fills the 8 bytes exactly, terminator included.
std::string cssColour(unsigned bgr) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    return text;
}

// Pads hold radians; the page gets degrees, hence the division.
json place(const std::string& name, int pad, const sim::Pad& p) {
    return {{"name", name},
            {"pad", pad},
            {"lat", p.latitude / sim::kDegToRad},
            {"lng", p.longitude / sim::kDegToRad}};
}

// Points along the great circle, by spherical interpolation between the two unit vectors.
json greatCircle(double lat1Deg, double lng1Deg, double lat2Deg, double lng2Deg) {
    auto unit = [](double latDeg, double lngDeg) {
        const double lat = latDeg * sim::kDegToRad, lng = lngDeg * sim::kDegToRad;
        return std::array<double, 3>{std::cos(lat) * std::cos(lng), std::cos(lat) * std::sin(lng), std::sin(lat)};
    };
    const auto a = unit(lat1Deg, lng1Deg), b = unit(lat2Deg, lng2Deg);
    // Rounding can push the dot product of two equal unit vectors just past 1, where acos would
    // give NaN; the clamp prevents that.
    const double angle = std::acos(std::clamp(a[0] * b[0] + a[1] * b[1] + a[2] * b[2], -1.0, 1.0));
    json points = json::array();
    for (int i = 0; i <= kGreatCirclePoints; ++i) {
        const double f = static_cast<double>(i) / kGreatCirclePoints;
        // For ends that nearly coincide sin(angle) goes to zero, so plain linear weights replace
        // the quotient. For ends 90 degrees apart, the middle point has both weights at 0.7071.
        const double wa = angle < 1e-9 ? 1 - f : std::sin((1 - f) * angle) / std::sin(angle);
        const double wb = angle < 1e-9 ? f : std::sin(f * angle) / std::sin(angle);
        const double x = wa * a[0] + wb * b[0], y = wa * a[1] + wb * b[1], z = wa * a[2] + wb * b[2];
        // Each point is longitude first, then latitude. atan2 needs no unit length, so small
        // errors in the vector's length do not matter.
        points.push_back({rounded(std::atan2(y, x) / sim::kDegToRad, 1e-5),
                          rounded(std::atan2(z, std::hypot(x, y)) / sim::kDegToRad, 1e-5)});
    }
    return points;
}

// One array per quantity instead of one object per sample, which saves repeating the keys. Index i
// means the same sample in all of them, so each array must grow by one on each pass.
json samplesJson(const std::vector<TrackSample>& samples) {
    json t = json::array(), mode = json::array(), lat = json::array(), lng = json::array(), alt = json::array(),
         gs = json::array(), dist = json::array(), ground = json::array();
    for (const TrackSample& s : samples) {
        t.push_back(rounded(s.time_s, 0.01));
        mode.push_back(s.mode);
        lat.push_back(rounded(s.latitudeDeg, 1e-6));
        lng.push_back(rounded(s.longitudeDeg, 1e-6));
        alt.push_back(rounded(s.altitude_m, 0.1));
        gs.push_back(rounded(s.groundSpeed_mps, 0.01));
        // Metres become kilometres before rounding, so the step of 1e-4 is 0.1 m: 12345.67 m is
        // written as 12.3457.
        dist.push_back(rounded(s.distanceFlown_m / 1000, 1e-4));
        ground.push_back(rounded(s.groundElevation_m, 0.1));
    }
    return {{"t", t},   {"mode", mode}, {"lat", lat},   {"lng", lng},
            {"alt", alt}, {"gs", gs},   {"dist", dist}, {"ground", ground}};
}

// Laid out in columns like samplesJson, in metres rounded to the centimetre.
json padSamplesJson(const std::vector<PadSample>& samples) {
    json t = json::array(), east = json::array(), north = json::array();
    for (const PadSample& s : samples) {
        t.push_back(rounded(s.time_s, 0.01));
        east.push_back(rounded(s.east_m, 0.01));
        north.push_back(rounded(s.north_m, 0.01));
    }
    return {{"t", t}, {"east", east}, {"north", north}};
}

// The rows are written once in a table, and a redraw is a list of integers. `columns` is the size
// of the longest row, 0 if there are none.
json pagesJson(const TripRecording& recording) {
    json colours = json::array(), rows = json::array(), redraws = json::array();
    for (unsigned c : recording.colours()) colours.push_back(cssColour(c));
    std::size_t columns = 0;
    for (const PageRow& r : recording.rows()) {
        rows.push_back({r.row, r.chars, r.colours});
        columns = std::max(columns, r.chars.size());
    }
    // A row that stands where it stood in the display's previous redraw is written as -1.
    std::map<int, const std::vector<int>*> previous;
    for (const PageRedraw& p : recording.redraws()) {
        json list = json::array();
        // Looking up a display for the first time inserts a null pointer, so its first redraw is
        // written in full. After 4, 7, 9 a redraw of 4, 8, 9 is written as -1, 8, -1.
        const std::vector<int>* before = previous[p.display];
        for (std::size_t i = 0; i < p.rows.size(); ++i) {
            list.push_back(before != nullptr && i < before->size() && (*before)[i] == p.rows[i] ? -1 : p.rows[i]);
        }
        // Points at the rows inside the recording rather than copying them. The comparison is thus
        // with the real numbers, not with the list that already holds -1.
        previous[p.display] = &p.rows;
        redraws.push_back({rounded(p.time_s, 0.001), p.display, list});
    }
    return {{"colours", colours}, {"rows", rows}, {"redraws", redraws}, {"columns", columns}};
}

// Indexes the bases and pads without a check, so setup.to must name an existing pad, and so must
// setup.from unless the trip starts in flight.
json tripJson(const TripSetup& setup, const TripResult& r, const TripRecording& recording, const std::string& summary) {
    const std::vector<TrackSample> samples = recording.samples();
    const sim::Pad& toPad = setup.bases[static_cast<std::size_t>(setup.to.base)].pads[static_cast<std::size_t>(setup.to.pad)];
    json j;
    j["summary"] = summaryJson(r);
    j["summaryText"] = summary;
    // A trip that starts in flight has no start pad: the key is then null and setup.from is not
    // looked at.
    j["from"] = setup.airborne ? json() : place(r.fromName, r.fromPad,
                                                setup.bases[static_cast<std::size_t>(setup.from.base)]
                                                    .pads[static_cast<std::size_t>(setup.from.pad)]);
    j["to"] = place(r.toName, r.toPad, toPad);
    j["padRadius_m"] = kPadRadius_m;
    j["closeUpRadius_m"] = TripRecording::kCloseUpRadius_m;
    j["samples"] = samplesJson(samples);
    j["pad"] = padSamplesJson(recording.padSamples());
    // Starts at the first recorded position instead of the start pad, so it also serves trips that
    // begin in flight. Without samples the key is left out.
    if (!samples.empty()) {
        j["greatCircle"] = greatCircle(samples.front().latitudeDeg, samples.front().longitudeDeg,
                                       toPad.latitude / sim::kDegToRad, toPad.longitude / sim::kDegToRad);
    }
    // The key is present only if the vessel touched down and the recording yields a sample for
    // that time. The recorder overwrites the time at each touchdown, so this is the last one.
    if (const auto td = r.touchedDown ? recording.touchdownAt(r.touchdownTime_s) : std::nullopt) {
        j["touchdown"] = {{"t", td->time_s}, {"lat", td->latitudeDeg}, {"lng", td->longitudeDeg},
                          {"offset_m", r.touchdownDistance_m}};
    }
    j["names"] = json::object();
    // JSON keys must be strings, hence to_string. The list is fixed: a mode that is not in it gets
    // no name in the page. -1 stands for the master switch being off.
    for (const int mode : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 99}) j["names"][std::to_string(mode)] = modeName(mode);
    j["pages"] = pagesJson(recording);
    return j;
}

// Pads count from 0 here and from 1 on the MFD, so pad 0 reads "pad 0 (the MFD's 1)". A negative
// pad means no pad and gives "near" and the name; the from name "airborne" is taken as it is.
std::string tripTitle(const TripResult& r) {
    const auto place = [](const std::string& name, int pad) {
        if (pad < 0) return "near " + name;
        return name + " pad " + std::to_string(pad) + " (the MFD's " + std::to_string(pad + 1) + ")";
    };
    const std::string from = r.fromName == "airborne" ? r.fromName : place(r.fromName, r.fromPad);
    return from + " to " + place(r.toName, r.toPad);
}

}  // namespace

std::string scriptSafeJson(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '<': out += "\\u003c"; break;
            case '>': out += "\\u003e"; break;
            case '&': out += "\\u0026"; break;
            default: out += c;
        }
    }
    return out;
}

// Replaces character by character in one pass, so the ampersands it adds are not escaped again.
// Both quotes are covered, which makes the result fit for attribute values too.
std::string htmlEscape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string tripPageHtml(const TripSetup& setup, const TripResult& result, const TripRecording& recording,
                         const std::string& summary) {
    // By default dump throws on text that is not valid UTF-8, such as an odd base name; the
    // replace handler writes a replacement character instead. The -1 keeps everything on one line.
    const std::string data =
        tripJson(setup, result, recording, summary).dump(-1, ' ', false, json::error_handler_t::replace);
    return fill(kstReportHtml, {{"title", htmlEscape(tripTitle(result))},
                                {"style", kstReportCss},
                                {"chart_js", inlineScript(kstChartJs)},
                                {"trip_js", inlineScript(kstReportJs)},
                                {"data", scriptSafeJson(data)}});
}

// Each entry is the trip's JSON summary with the name of its page added, in the order given. An
// empty list gives an index with an empty array.
std::string indexPageHtml(const std::vector<IndexEntry>& trips) {
    json list = json::array();
    for (const IndexEntry& e : trips) {
        json j = summaryJson(e.result);
        j["page"] = e.page;
        list.push_back(j);
    }
    return fill(kstIndexHtml, {{"style", kstReportCss},
                               {"data", scriptSafeJson(list.dump(-1, ' ', false, json::error_handler_t::replace))}});
}

}  // namespace kst::tools
