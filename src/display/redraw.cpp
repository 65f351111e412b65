/*
 * Runs one display refresh: gather, tune, derive, cabin loop, then one page. Gathering comes first
 * because later steps read its values and the receiver channel must be recorded before tuning can
 * change it.
 */
#include "display/redraw.h"

#include "display/display_values.h"
#include "display/pages.h"
#include "state/autopilot_state.h"

namespace kst {

void redraw(host::Mfd& mfd, host::Surface& surface) {
    if (mfd.vessel == nullptr) return;  // a display without a vessel has nothing to show
    host::Vessel& vessel = *mfd.vessel;

    DisplayValues values = gatherDisplayValues(vessel);
    tuneReceiver(vessel, values);
    deriveFigures(vessel, values);
    updateCabinLoop();

    if (autopilot.dataPageOn == 1) {
        drawDataPage(mfd, surface, vessel, values);
    } else {
        drawStatusPage(mfd, surface, vessel, values);
    }
}

}  // namespace kst
