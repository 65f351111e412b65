#include <string>

#include "host/host.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace kst::host {
// A named namespace, not an anonymous one: the Windows build's type descriptors name an
// anonymous namespace by a hash of the source file's path, so KST.dll's bytes would follow
// the folder it was built in.
namespace process_modules {

class ProcessModules final : public LoadedModules {
public:
    ModuleHandle find(const char* name) const override {
#if defined(_WIN32)
        return reinterpret_cast<ModuleHandle>(GetModuleHandleA(name));
#else
        std::string file = name;
        const std::string windowsSuffix = ".dll";
        if (file.size() > windowsSuffix.size() &&
            file.compare(file.size() - windowsSuffix.size(), windowsSuffix.size(), windowsSuffix) == 0) {
            file.replace(file.size() - windowsSuffix.size(), windowsSuffix.size(), ".so");
        }
        // RTLD_NOLOAD: succeed only when the library is already in the process. The handle is
        // released at once; the library stays loaded as long as whoever loaded it keeps it.
        void* handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (handle != nullptr) dlclose(handle);
        return reinterpret_cast<ModuleHandle>(handle);
#endif
    }

    void* entryPoint(ModuleHandle module, const char* name) const override {
        if (module == nullptr) return nullptr;
#if defined(_WIN32)
        return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(module), name));
#else
        return dlsym(reinterpret_cast<void*>(module), name);
#endif
    }
};

}  // namespace process_modules

const LoadedModules& platformLoadedModules() {
    static const process_modules::ProcessModules modules;
    return modules;
}

}  // namespace kst::host
