/*
 * Supplies the landing bases and their pads, either from the table built in here or from a JSON
 * world file. Both ways take degrees and store radians, so code that uses a Base never converts.
 * loadBases() opens the file and readBases() parses it, handing each entry down to readBase() and
 * each pad to readPad(). The first rejected value ends the whole read with an exception, so a
 * caller gets a complete list or none.
 */
#include "sim/bases.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "sim/earth.h"
#include "sim/json_fields.h"

namespace kst::sim {
namespace {

// Without a frequency the pad has 0, which stands for no transmitter.
Pad pad(double lngDeg, double latDeg, double freq = 0.0) {
    return Pad{lngDeg * kDegToRad, latDeg * kDegToRad, freq, 0};
}

// A pad given by its offset from the base's reference point: x south, z east (metres).
Pad padAtOffset(double baseLngDeg, double baseLatDeg, double south_m, double east_m, double freq) {
    // A distance divided by the radius is an angle in radians. Latitude grows northwards, so a
    // southward offset is subtracted.
    const double lat = baseLatDeg * kDegToRad - south_m / kEarthRadius_m;
    // Circles of latitude shrink with the cosine: at 60 degrees, 150 m east spans twice the
    // longitude it would at the equator. The base's latitude serves for the pad as well, which
    // suits offsets of some hundred metres but not a base at a pole.
    const double lng =
        baseLngDeg * kDegToRad + east_m / (kEarthRadius_m * std::cos(baseLatDeg * kDegToRad));
    return Pad{lng, lat, freq, 0};
}

Base base(const char* name, double lngDeg, double latDeg, double elevation_m, std::vector<Pad> pads) {
    return Base{name, lngDeg * kDegToRad, latDeg * kDegToRad, elevation_m, std::move(pads)};
}

Base baikonur() {
    // Only pad 0's position is known; the six pads without a transmitter are laid out
    // 150 m apart eastwards of it.
    std::vector<Pad> pads{pad(63.34168, 45.92002, 127.1)};
    // Starts at 1 because pad 0 is already in the list; the last pad lies 900 m east of it.
    for (int i = 1; i < 7; ++i) pads.push_back(padAtOffset(63.34168, 45.92002, 0.0, 150.0 * i, 0.0));
    return base("Baikonur", 63.33, 45.92, 95.0, std::move(pads));
}

Base canaveral() {
    std::vector<Pad> pads{pad(-80.67590, 28.52276, 128.10), pad(-80.67532, 28.52225, 128.20)};
    // The two rows become pads 2 to 5 and 6 to 9. Their frequencies run on from one row to the
    // next, 132.05 to 132.35 and then 132.45 to 132.75, so the order of the loops decides which
    // pad has which frequency.
    const double rowLat[4] = {28.52080, 28.52026, 28.51972, 28.51918};
    const double rowLatB[4] = {28.52053, 28.51999, 28.51945, 28.51891};
    for (int i = 0; i < 4; ++i) pads.push_back(pad(-80.67453, rowLat[i], 132.05 + 0.10 * i));
    for (int i = 0; i < 4; ++i) pads.push_back(pad(-80.67547, rowLatB[i], 132.45 + 0.10 * i));
    return base("Cape Canaveral", -80.65165, 28.58438, 3.0, std::move(pads));
}

Base doberai() {
    std::vector<Pad> pads;
    for (int i = 0; i < 6; ++i) {
        // Six pads on a circle of 200 m, clockwise from north in steps of 60 degrees. For i = 0
        // the southward offset is -200, which is 200 m north; for i = 1 the pad is 100 m north and
        // 173 m east.
        const double angle = kPi / 3.0 * i;
        pads.push_back(padAtOffset(132.5, -1.0, -200.0 * std::cos(angle), 200.0 * std::sin(angle),
                                   128.40 + 0.20 * i));
    }
    return base("Doberai", 132.5, -1.0, 300.0, std::move(pads));
}

Base woomera() {
    // Pads 1-7 are laid out 150 m apart eastwards of pad 0; their positions are not known.
    std::vector<Pad> pads{pad(136.80786, -31.15720, 118.3)};
    // Pads 1 to 7 get 108.2 to 108.8 MHz, apart from pad 0's 118.3.
    for (int i = 1; i < 8; ++i) {
        pads.push_back(padAtOffset(136.80786, -31.15720, 0.0, 150.0 * i, 108.1 + 0.1 * i));
    }
    return base("Woomera", 136.8, -31.1, 165.0, std::move(pads));
}

}  // namespace

// Channels are 0.05 MHz apart, counted from 108 MHz. Rounding matters: 108.1 - 108.0 comes out
// slightly below 0.1 in floating point, so truncation would give channel 1 instead of 2. A
// frequency of 0 gives -2160, so test for "no transmitter" before using the result.
int navChannel(double frequency_MHz) {
    return static_cast<int>(std::lround((frequency_MHz - 108.0) * 20.0));
}

std::vector<Base> builtInBases() {
    return {
        baikonur(),
        canaveral(),
        doberai(),
        base("Edwards", -117.89, 34.92, 700.0,
             {pad(-117.89871, 34.91034, 108.1), pad(-117.87493, 34.89926, 108.2)}),
        base("Habana", -82.40, 23.00, 60.0,
             {pad(-82.40000, 22.99946, 136.00), pad(-82.39883, 22.99946, 136.10),
              pad(-82.39941, 23.00054, 136.20), pad(-82.39824, 23.00054, 136.30)}),
        base("Kourou", -52.73, 5.2, 15.0,
             {pad(-52.77513, 5.23227, 108.2), pad(-52.76795, 5.23976, 108.3),
              pad(-52.77446, 5.23639, 108.1), pad(-52.83328, 5.29987, 108.4)}),
        base("Mojave Spaceport", -118.15081, 35.05636, 850.0,
             {pad(-118.15600, 35.06081, 112.1), pad(-118.15758, 35.06211, 112.3)}),
        base("Palmdale AF Plant 42", -118.08444, 34.62944, 775.0, {pad(-118.07889, 34.64217, 118.7)}),
        base("Vandenberg", -120.62, 34.58, 110.0, {pad(-120.62, 34.58, 128.70)}),
        base("Wallops Island", -75.48, 37.83, 3.0, {pad(-75.48, 37.83, 130.35)}),
        base("White Sands", -106.41953, 32.94324, 1190.0, {pad(-106.46558, 32.87966, 108.3)}),
        woomera(),
    };
}

namespace {

// What a world file may say.
constexpr Range kLongitude_deg{-180.0, 180.0};
constexpr Range kLatitude_deg{-90.0, 90.0};
constexpr Range kElevation_m{0.0, 9000.0};
constexpr double kNavBandLow_MHz = 108.0;   // the landing-aid band; 0 is no transmitter
// The highest frequency accepted, which navChannel() turns into channel 639.
constexpr double kNavBandHigh_MHz = 139.95;
constexpr int kMaxPadStatus = 2;
constexpr std::size_t kMaxBases = 1000;
constexpr std::size_t kMaxPads = 100;

// Reads one pad. Frequency and status are given a default of 0; longitude and latitude are not.
Pad readPad(const nlohmann::json& j, const std::string& path) {
    const Fields f(j, path, {"lng", "lat", "freq", "status"});
    Pad out{f.number("lng", kLongitude_deg) * kDegToRad, f.number("lat", kLatitude_deg) * kDegToRad,
            f.number("freq", 0.0, {0.0, kNavBandHigh_MHz}), f.integer("status", 0, 0, kMaxPadStatus)};
    // The range above has to let 0 through and so also admits the gap up to 108. A value of 50
    // passes it and is stopped here; navChannel() would make it -1160.
    if (out.frequency_MHz != 0.0 && out.frequency_MHz < kNavBandLow_MHz) {
        throw std::runtime_error(f.where("freq") + ": must be 0 (no transmitter) or 108 to 139.95 MHz");
    }
    return out;
}

Base readBase(const nlohmann::json& j, const std::string& path) {
    const Fields f(j, path, {"name", "lng", "lat", "elevation", "pads"});
    Base out{f.text("name", ""), f.number("lng", kLongitude_deg) * kDegToRad,
             f.number("lat", kLatitude_deg) * kDegToRad, f.number("elevation", 0.0, kElevation_m), {}};
    // An absent name arrives as the empty default and is refused here too. This comes before the
    // pads because the later message identifies the base by its name.
    if (out.name.empty()) throw std::runtime_error(path + ": needs a non-empty \"name\"");
    // The lower bound of 0 lets an empty list through to the check after the loop, whose message
    // names the base.
    const nlohmann::json& pads = checkedArray(f.at("pads"), f.where("pads"), 0, kMaxPads);
    for (std::size_t i = 0; i < pads.size(); ++i) {
        out.pads.push_back(readPad(pads[i], element(f.where("pads"), i)));
    }
    if (out.pads.empty()) throw std::runtime_error("base '" + out.name + "' has no pads");
    return out;
}

}  // namespace

// Each failure leaves as a std::runtime_error with the file name in front, so callers need to
// catch only that type. fileName is used for messages alone; the text comes from the stream.
std::vector<Base> readBases(std::istream& in, const std::string& fileName) {
    try {
        const nlohmann::json json = parseStrictJson(in);
        const Fields f(json, "", {"bases"});
        // A reference into json, which therefore has to outlive the loop.
        const nlohmann::json& list = checkedArray(f.at("bases"), "bases", 0, kMaxBases);
        std::vector<Base> bases;
        for (std::size_t i = 0; i < list.size(); ++i) {
            bases.push_back(readBase(list[i], element("bases", i)));
        }
        if (bases.empty()) throw std::runtime_error("no bases");
        return bases;
    } catch (const nlohmann::json::exception& e) {
        // The JSON library's exceptions don't derive from std::runtime_error, so they need a
        // handler of their own.
        throw std::runtime_error("world file '" + fileName + "': " + e.what());
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("world file '" + fileName + "': " + e.what());
    }
}

// The file is opened outside the try block of readBases(), so a failure to open it doesn't get
// that function's prefix.
std::vector<Base> loadBases(const std::string& path) {
    std::ifstream file = openJsonFile(path, "world file");
    return readBases(file, path);
}

}  // namespace kst::sim
