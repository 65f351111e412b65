// The two MFD pages. Each is drawn after the redraw's prologue has gathered its values.
#pragma once

#include "display/display_values.h"
#include "host/host.h"

namespace kst {

// Alert list with its chime and alarm, header, and the block of switches and figures.
void drawStatusPage(host::Mfd& mfd, host::Surface& surface, host::Vessel& vessel,
                    const DisplayValues& values);

// Raw flight figures, one labelled value per line.
void drawDataPage(host::Mfd& mfd, host::Surface& surface, host::Vessel& vessel,
                  const DisplayValues& values);

}  // namespace kst
