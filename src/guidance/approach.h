// Helpers of the hover-phase modes (base and pad approach, pad landing): the lateral control
// pairs the longitude offset with the sideways axis and the latitude offset with the forward
// axis, which holds only while the vessel faces north.
#pragma once

namespace kst {

// Facing north closely enough for the lateral axes to line up with east and north.
constexpr double kNorthWindowLow_deg = 10.0;
constexpr double kNorthWindowHigh_deg = 350.0;

inline bool inNorthWindow(double heading_deg) {
    return heading_deg < kNorthWindowLow_deg || heading_deg > kNorthWindowHigh_deg;
}

// Close enough over the pad, on both offsets, to hand over to the pad landing.
constexpr double kPadBox_rad = 0.000055;

inline bool inOffsetBox(double offset_rad, double halfWidth_rad) {
    return offset_rad >= -halfWidth_rad && offset_rad <= halfWidth_rad;
}

inline bool inPadBox(double lngOffset_rad, double latOffset_rad) {
    return inOffsetBox(lngOffset_rad, kPadBox_rad) && inOffsetBox(latOffset_rad, kPadBox_rad);
}

}  // namespace kst
