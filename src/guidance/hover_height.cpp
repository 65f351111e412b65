#include "guidance/hover_height.h"

namespace kst {

void hoverHeightControl(host::Vessel& vessel, double vsi, HoverVariant variant) {  // placeholder
    (void)vessel; (void)vsi; (void)variant;
}

}  // namespace kst
