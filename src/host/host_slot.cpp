// The host slot lives on the host's side: host executables and test binaries link it, the
// module's shared library does not, so the plug-in finds the host that loaded it.
#include "host/host.h"

namespace kst::host {
namespace {
Host* installed = nullptr;
}

Host& hostApi() { return *installed; }
void installHost(Host* host) { installed = host; }

}  // namespace kst::host
