/*
 * Collects what one redraw shows and carries out the side effects that come before drawing.
 * gatherDisplayValues reads the host into a fresh DisplayValues; deriveFigures and tuneReceiver
 * then work from the snapshot and pad channel stored in it, so both need gathered values. Which
 * base and pad are read, and whether the cabin loop plays, comes from the shared autopilot state,
 * which is only read here. startPage and fuelTimeText serve the pages while they draw.
 */
#include "display/display_values.h"

#include "display/text_grid.h"
#include "state/autopilot_state.h"
#include "sound/cues.h"

namespace kst {
namespace {

constexpr double kTuningMinAltitudeMetres = 150.0;
constexpr double kTuningMaxDistanceMetres = 100000.0;
constexpr int kCabinLoopVolume = 160;
constexpr int kCabinLoopFrequency = 22050;
constexpr int kPageCellWidthPx = 9;
constexpr int kPageCellHeightPx = 11;

// A count of 0 rejects each index, so an empty list has no selected entry; a count of 3 accepts 0
// to 2.
bool inList(int index, int count) { return index >= 0 && index < count; }

// Pad values of the selected pad. A pad index outside the base's list is never passed to
// the host; such a pad counts as not available and without a transmitter.
void readPad(host::Host& api, host::ObjectHandle base, DisplayValues& values) {
    values.padCount = api.basePadCount(base);
    if (!inList(autopilot.padticker, values.padCount)) {
        values.padStatus = kNoPadStatus;
        return;
    }
    api.basePadStatus(base, autopilot.padticker, &values.padStatus);
    host::NavHandle transmitter = api.basePadNav(base, autopilot.padticker);
    // The frequency and channel keep their initial 0 here, and the status page turns channel 0
    // into its red ILS alert.
    if (transmitter == nullptr) return;
    values.padIlsFrequency = api.navFrequency(transmitter);
    values.padIlsChannel = api.navChannel(transmitter);
}

void readBaseAndPad(DisplayValues& values) {
    host::Host& api = host::hostApi();
    host::ObjectHandle earth = api.objectByName("Earth");
    values.baseCount = api.baseCount(earth);
    if (!inList(autopilot.baseticker, values.baseCount)) {
        // readPad is not reached without a base, so the status is set here too; the field's
        // default of 0 would read as available.
        values.padStatus = kNoPadStatus;
        return;
    }
    host::ObjectHandle base = api.baseByIndex(earth, autopilot.baseticker);
    // The host leaves a name that fills the buffer unterminated: the last byte is given up
    // for the terminator.
    api.objectName(base, values.baseName, kBaseNameBytes);
    values.baseName[kBaseNameBytes - 1] = '\0';
    readPad(api, base, values);
}

}  // namespace

DisplayValues gatherDisplayValues(host::Vessel& vessel) {
    DisplayValues values;
    values.nav = takeNavSnapshot(vessel, autopilot.baseticker, autopilot.padticker);
    readBaseAndPad(values);
    values.receiverChannel = vessel.navReceiverChannel(kNavReceiver);
    return values;
}

void deriveFigures(host::Vessel& vessel, DisplayValues& values) {
    const NavSnapshot& nav = values.nav;
    values.Gliderate = Gliderate(nav);
    values.Glidedistance = Glidedistance(nav);
    values.chaseGS = chaseGS(nav);
    values.speedcheck = speedcheck(nav);
    values.ETA = ETA(nav);
    values.timeToEmpty = timeToEmpty(vessel);
    values.fuelFraction = fuelFraction(vessel);
    values.knots = knots(vessel);
    values.cutoffTime = cutoffTime(nav);
    values.apoapsisALT = apoapsisALT(nav);
}

void tuneReceiver(host::Vessel& vessel, const DisplayValues& values) {
    if (values.nav.altitude > kTuningMinAltitudeMetres &&
        values.nav.distToBase < kTuningMaxDistanceMetres) {
        vessel.setNavReceiver(kNavReceiver, values.padIlsChannel);
    }
}

void updateCabinLoop() {
    if (autopilot.cabinOn == 1) {
        playWave(kSlotCabinLoop, kPlayLoop, kCabinLoopVolume, kCabinLoopFrequency);
    } else {
        stopWave(kSlotCabinLoop);
    }
}

void startPage(host::Mfd& mfd, host::Surface& surface) {
    mfd.cellWidth = kPageCellWidthPx;
    mfd.cellHeight = kPageCellHeightPx;
    initTextGrid(surface, mfd.cellWidth, mfd.cellHeight);
}

FuelTime fuelTimeText(double timeToEmpty_s) {
    const double minutes = timeToEmpty_s / kSecondsPerMinute;
    const double hours = minutes / kMinutesPerHour;
    // The bounds are strict, so an exact limit moves on to the next unit: 60 s gives 1 minutes and
    // 3600 s gives 1 hours. The 60 of minutes per hour also serves as the limit for hours: 216000
    // s is 60 hours and comes out as 2.5 days.
    if (timeToEmpty_s < kSecondsPerMinute) return {timeToEmpty_s, "seconds"};
    if (minutes < kMinutesPerHour) return {minutes, "minutes"};
    if (hours < kMinutesPerHour) return {hours, "hours"};
    return {hours / kHoursPerDay, "days"};
}

}  // namespace kst
