// What both MFD pages show, gathered once per redraw, and the redraw's side effects that
// come before either page is drawn.
#pragma once

#include "guidance/nav.h"
#include "host/host.h"

namespace kst {

constexpr int kBaseNameBytes = 20;  // the host copies at most this much of the name
constexpr int kNoPadStatus = -1;    // pad status shown when the selected pad does not exist

struct DisplayValues {
    NavSnapshot nav;

    // Figures derived from the snapshot and the vessel.
    double Gliderate = 0.0;
    double Glidedistance = 0.0;  // km
    double chaseGS = 0.0;
    double speedcheck = 0.0;     // micro-radians
    double ETA = 0.0;            // s
    double timeToEmpty = 0.0;    // s
    double fuelFraction = 0.0;
    double knots = 0.0;
    double cutoffTime = 0.0;     // minutes
    double apoapsisALT = 0.0;    // km

    // The selected base and pad.
    int baseCount = 0;
    char baseName[kBaseNameBytes] = {};  // always terminated; empty without a base
    int padCount = 0;
    int padStatus = 0;           // 0: available
    double padIlsFrequency = 0.0;  // MHz; 0 without a transmitter
    int padIlsChannel = 0;         // 0 without a transmitter
    int receiverChannel = 0;       // receiver 0 as it was before this redraw's tuning
};

// The snapshot and the base, pad and receiver values, read from the host.
DisplayValues gatherDisplayValues(host::Vessel& vessel);

// Fills in the derived figures the pages show.
void deriveFigures(host::Vessel& vessel, DisplayValues& values);

// Above 150 m and within 100 km of the base, receiver 0 goes to the pad's landing-aid channel,
// also when that channel is 0.
void tuneReceiver(host::Vessel& vessel, const DisplayValues& values);

// The cabin loop follows `cabinOn` on every redraw.
void updateCabinLoop();

// Both pages start here: the MFD's cell size fields, then the text grid with them.
void startPage(host::Mfd& mfd, host::Surface& surface);

constexpr double kSecondsPerMinute = 60.0;
constexpr double kMinutesPerHour = 60.0;
constexpr double kHoursPerDay = 24.0;

// Time to empty in the largest unit both pages show it in: seconds below a minute, minutes
// below an hour, hours below 60 hours, days beyond.
struct FuelTime {
    double value;
    const char* unit;
};
FuelTime fuelTimeText(double timeToEmpty_s);

}  // namespace kst
