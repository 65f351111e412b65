// Orbiter.exe: hands its command line to the scripted host in kst_script.dll (next to it),
// which reads the script and calls back here wherever the module is to be entered; or, with
// --module-info DLL, shows what the launchpad and the host's log show of the module.
#include <cstring>

#include "standin.h"

namespace standin {
namespace {
KstScriptedHost scriptedHost{};
}
const KstScriptedHost* answers() { return &scriptedHost; }
}  // namespace standin

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--module-info") == 0) return standin::printModuleInfo(argv[2]);
    HMODULE script = LoadLibraryA("kst_script.dll");
    auto run = script ? reinterpret_cast<KstScriptMain>(
                            reinterpret_cast<void*>(GetProcAddress(script, "kstScriptMain")))
                      : nullptr;
    if (run == nullptr) return 3;
    standin::loadXRSound();  // the scripted host says whether the plug-in finds it
    const KstStandinHost side = standin::pluginSide();
    KstScriptedHost* answers = const_cast<KstScriptedHost*>(standin::answers());
    return run(argc, argv, &side, answers);
}
