// Orbiter.exe --module-info DLL: what the host shows of a module before and as it loads it.
//
// The launchpad's Modules tab reads the DLL's string resources without running it: 1000 is
// the description in its info pane, 1001 the group it is listed under ("Miscellaneous" and an
// empty pane without them). Loading it, the host logs
// "Module NAME ..... [Build YYMMDD, API NNNNNN]" from the DLL's ModuleDate ("Mmm dd yyyy", as
// the C compiler's __DATE__) and GetModuleVersion, asterisks for either that is missing.
// Printed here, one line each, on standard output.
#include <cstdio>
#include <cstring>

#include "standin.h"

namespace standin {
namespace {

constexpr UINT kDescriptionId = 1000;
constexpr UINT kCategoryId = 1001;
constexpr int kTextRoom = 512;

// Reads the digits at *p after any spaces; -1 for none.
int number(const char*& p) {
    while (*p == ' ') ++p;
    if (*p < '0' || *p > '9') return -1;
    int n = 0;
    while (*p >= '0' && *p <= '9' && n < 100000) n = 10 * n + (*p++ - '0');
    return n;
}

// "Jan  2 2027" -> "270102"; asterisks for anything else, as the host writes for no date.
void buildStamp(const char* date, char out[7]) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::strcpy(out, "******");
    if (date == nullptr || std::strlen(date) < 4 || date[3] != ' ') return;
    const char* p = date + 4;
    const int day = number(p);
    const int year = number(p);
    if (*p != '\0' || day < 1 || day > 31 || year < 2000) return;
    for (int m = 0; m < 12; ++m) {
        if (std::strncmp(date, kMonths[m], 3) == 0) {
            std::snprintf(out, 7, "%02d%02d%02d", year % 100, m + 1, day);
        }
    }
}

void print(const char* text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

template <typename Fn>
Fn exported(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const char* baseName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '\\' || *p == '/') name = p + 1;
    }
    return name;
}

// The launchpad's view: the resources only, the DLL's code never run.
bool printModulesTab(const char* path) {
    HMODULE data = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (data == nullptr) return false;
    char description[kTextRoom] = "";
    char category[kTextRoom] = "Miscellaneous";
    LoadStringA(data, kDescriptionId, description, kTextRoom);
    if (LoadStringA(data, kCategoryId, category, kTextRoom) == 0) std::strcpy(category, "Miscellaneous");
    FreeLibrary(data);
    char line[3 * kTextRoom];
    std::snprintf(line, sizeof line, "Modules tab: %s [%s]: %s\n", baseName(path), category, description);
    print(line);
    return true;
}

int acceptMode(const char*, unsigned) { return 1; }
int acceptUnregister(int) { return 1; }

// The load as the host does it: DllMain -> InitLib -> opcDLLInit, the log line, FreeLibrary.
bool printLogLine(const char* path) {
    auto* host = const_cast<KstScriptedHost*>(answers());
    host->registerMode = &acceptMode;  // the only host calls of a module's start and end
    host->unregisterMode = &acceptUnregister;
    HMODULE module = LoadLibraryA(path);
    if (module == nullptr) return false;
    using DateFn = char* (*)();
    using VersionFn = int (*)();
    auto date = exported<DateFn>(module, "ModuleDate");
    auto version = exported<VersionFn>(module, "GetModuleVersion");
    char build[7];
    buildStamp(date ? date() : nullptr, build);
    char api[16] = "******";
    if (version) std::snprintf(api, sizeof api, "%06d", version());
    char line[kTextRoom];
    std::snprintf(line, sizeof line, "Module %s .... [Build %s, API %s]\n", baseName(path), build, api);
    print(line);
    FreeLibrary(module);
    return true;
}

}  // namespace

int printModuleInfo(const char* path) {
    if (!printModulesTab(path) || !printLogLine(path)) {
        print("cannot load the module\n");
        return 1;
    }
    return 0;
}

}  // namespace standin
