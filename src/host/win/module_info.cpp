// What the host logs as it loads the module: "Module KST.dll ... [Build YYMMDD, API NNNNNN]",
// from these two exports (without them it writes asterisks).
#include "host/host.h"
#include "module_info.h"  // written by CMake

namespace {
// The release date of the version in the form the C compiler's __DATE__ has ("Mmm dd yyyy"),
// not the build's own date: every build of a version is the same bytes.
char moduleDate[] = KST_MODULE_DATE;
}  // namespace

extern "C" {

KST_EXPORT char* ModuleDate() { return moduleDate; }

// The host interface the module is built for.
KST_EXPORT int GetModuleVersion() { return KST_HOST_API_VERSION; }

}  // extern "C"
