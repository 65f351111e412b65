// The few runtime pieces a DLL built without the vendor's runtime must carry itself:
// allocation, the floating-point marker, the pure-call handler, the type_info table that RTTI
// records point at, static construction and destruction, printf-style formatting, reading a
// number and the DLL entry. The C functions underneath come from the UCRT (ucrtbase.dll).
#include <windows.h>

#include <cstdarg>
#include <cstddef>

#include "host/win/nan_text.h"

extern "C" {
// From the UCRT.
void* malloc(std::size_t size);
void free(void* block);
void abort();
int __stdio_common_vsprintf(unsigned long long options, char* buffer, std::size_t count,
                            const char* format, void* locale, va_list args);
// mingw-w64's headers name the C99 strtod `__strtod` (libmingwex's), by a macro; the
// UCRT's own strtod is C99, and `__strtod` hands on to it.
#undef strtod
double strtod(const char* text, char** end);
double __cdecl __strtod(const char* text, char** end) noexcept { return strtod(text, end); }

int _fltused = 0;

int __cdecl _purecall() {
    abort();
    return 0;
}

// C99 snprintf: the UCRT's standard behaviour always terminates a cut text and returns the
// length the whole text would have had. (The older msvcrt's _vsnprintf does not terminate.)
constexpr unsigned long long kStandardSnprintf = 0x2;

// A text cut by the buffer is formatted once more whole, so that the length returned is that of
// the whole text without its NaN details.
int __cdecl __ms_vsnprintf(char* buffer, std::size_t count, const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    const int length = __stdio_common_vsprintf(kStandardSnprintf, buffer, count, format, nullptr, args);
    int result = length;
    if (length >= 0 && buffer != nullptr && static_cast<std::size_t>(length) < count) {
        result = length - kst::win::dropNanDetail(buffer);
    } else if (length >= 0) {
        char* whole = static_cast<char*>(malloc(static_cast<std::size_t>(length) + 1));
        if (whole != nullptr) {
            __stdio_common_vsprintf(kStandardSnprintf, whole, static_cast<std::size_t>(length) + 1, format, nullptr,
                                    again);
            result = kst::win::cutWithoutNanDetail(whole, buffer, count);
            free(whole);
        } else if (buffer != nullptr && count > 0) {
            result = length - kst::win::dropNanDetail(buffer);
        }
    }
    va_end(again);
    return result;
}
int __cdecl vsnprintf(char* buffer, std::size_t count, const char* format, va_list args) {
    return __ms_vsnprintf(buffer, count, format, args);
}
}  // extern "C"

// --- allocation: new and delete over the C heap; a failed new answers null where asked.
namespace std {
struct nothrow_t {
    explicit nothrow_t() = default;
};
extern const nothrow_t nothrow{};
}  // namespace std

void* operator new(std::size_t size) {
    void* block = malloc(size ? size : 1);
    if (block == nullptr) abort();
    return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return malloc(size ? size : 1); }
void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, std::size_t) noexcept { free(block); }
void operator delete[](void* block, std::size_t) noexcept { free(block); }

// --- RTTI: every type descriptor points at type_info's virtual table. Only its address is
// used (the host's dynamic_cast compares the descriptors' names), so one slot will do.
namespace {
void typeInfoDestructor() {}
}  // namespace
extern "C" const void* const kst_type_info_vftable[1] = {reinterpret_cast<const void*>(&typeInfoDestructor)};
#if defined(_M_IX86)
#pragma comment(linker, "/alternatename:??_7type_info@@6B@=_kst_type_info_vftable")
#else
#pragma comment(linker, "/alternatename:??_7type_info@@6B@=kst_type_info_vftable")
#endif

// --- static construction and destruction.
using StaticInit = void(__cdecl*)();
#pragma section(".CRT$XCA", read)
#pragma section(".CRT$XCZ", read)
__declspec(allocate(".CRT$XCA")) static StaticInit staticInitFirst = nullptr;
__declspec(allocate(".CRT$XCZ")) static StaticInit staticInitLast = nullptr;

namespace {
constexpr int kMaxExitFunctions = 64;
StaticInit exitFunctions[kMaxExitFunctions];
int exitCount = 0;

void runStaticConstructors() {
    for (StaticInit* init = &staticInitFirst + 1; init < &staticInitLast; ++init) {
        if (*init) (*init)();
    }
}
void runStaticDestructors() {
    while (exitCount > 0) exitFunctions[--exitCount]();
}
}  // namespace

extern "C" int __cdecl atexit(StaticInit function) {
    if (exitCount == kMaxExitFunctions) return -1;
    exitFunctions[exitCount++] = function;
    return 0;
}

#if defined(KST_RUNTIME_DLL)
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

extern "C" BOOL WINAPI _DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) runStaticConstructors();
    const BOOL result = DllMain(instance, reason, reserved);
    if (reason == DLL_PROCESS_DETACH) runStaticDestructors();
    return result;
}
#else
int main(int argc, char** argv);
extern "C" __declspec(dllimport) int __cdecl _configure_narrow_argv(int mode);
extern "C" __declspec(dllimport) int* __cdecl __p___argc();
extern "C" __declspec(dllimport) char*** __cdecl __p___argv();

extern "C" void __cdecl mainCRTStartup() {
    runStaticConstructors();
    _configure_narrow_argv(1);
    const int status = main(*__p___argc(), *__p___argv());
    runStaticDestructors();
    ExitProcess(static_cast<UINT>(status));
}
#endif
