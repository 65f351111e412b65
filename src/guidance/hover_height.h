// Hover height control: the vertical law that ends every frame of modes 6 to 9.
#pragma once

#include "host/host.h"

namespace kst {

enum class HoverVariant { Approach, PadLanding };

void hoverHeightControl(host::Vessel& vessel, double vsi, HoverVariant variant);

}  // namespace kst
