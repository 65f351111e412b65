// Earth's surface bases and their landing pads.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace kst::sim {

struct Pad {
    double longitude = 0.0;  // radians
    double latitude = 0.0;
    double frequency_MHz = 0.0;  // 0: the pad has no landing-aid transmitter
    int status = 0;              // 0 free, 1 occupied, 2 booked
};

struct Base {
    std::string name;
    double longitude = 0.0;  // radians, the base's reference point
    double latitude = 0.0;
    double elevation_m = 0.0;  // of the ground the base stands on, above the mean radius
    std::vector<Pad> pads;
};

// Channel of a landing-aid frequency: 108 MHz is channel 0, 0.05 MHz a channel.
int navChannel(double frequency_MHz);

// The built-in catalogue: twelve bases in the order of their file names (Baikonur,
// Canaveral, Doberai, Edwards, Habana, Kourou, Mojave, Palmdale, Vandenberg, Wallops,
// White Sands, Woomera). The real host reads 37 base files in file-system order; the
// simulated host carries only these twelve. Their elevations are approximate terrain heights:
// the host takes its own from its elevation data, which depends on the install.
std::vector<Base> builtInBases();

// Bases from a JSON file: {"bases": [{"name", "lng", "lat", "elevation", "pads": [{"lng",
// "lat", "freq", "status"}]}]}, angles in degrees, "elevation" in metres above the mean
// radius (0 to 9000; absent: 0), "freq" in MHz (0 or absent: no transmitter).
// Unknown or repeated keys and numbers out of range (latitude beyond ±90°, longitude beyond
// ±180°, a frequency outside the landing-aid band) are refused.
// Throws std::runtime_error naming the file and the problem.
std::vector<Base> loadBases(const std::string& path);
// The same from JSON text; `fileName` names it in messages.
std::vector<Base> readBases(std::istream& in, const std::string& fileName);

}  // namespace kst::sim
