#include "display/redraw.h"

namespace kst {

void redraw(host::Mfd& mfd, host::Surface& surface) { (void)mfd; (void)surface; }  // placeholder

}  // namespace kst
