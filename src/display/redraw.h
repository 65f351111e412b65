// The MFD redraw: the prologue (receiver tuning, cabin loop, cell size), then the status
// page or the data page.
#pragma once

#include "host/host.h"

namespace kst {

void redraw(host::Mfd& mfd, host::Surface& surface);

}  // namespace kst
