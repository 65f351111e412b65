/*
 * Loads the sound add-on and the module as shared libraries and resolves their entry points by
 * name. The add-on is a single shared instance that must be loaded before the module, so the
 * Plugin constructor asks for it first. The module's autopilot state is reached separately, by
 * reading the symbol table in the module's file and adding the load address.
 */
#include "sim/plugin.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace kst::sim {
namespace {

// A name that is not found yields a null pointer; callers must test it before calling.
template <typename Fn>
Fn symbol(void* handle, const char* name) {
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

// Offset of a symbol in an ELF shared object's static symbol table, 0 when absent.
std::uint64_t symbolOffset(const std::string& path, const char* name) {
    // Opened at the end, so that tellg gives the file's size for the buffer.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return 0;
    // Read whole, in one call: a character at a time cost more than the rest of a trip's start.
    std::vector<char> image(static_cast<std::size_t>(std::max<std::streamoff>(0, file.tellg())));
    file.seekg(0);
    if (!file.read(image.data(), static_cast<std::streamsize>(image.size()))) return 0;
    if (image.size() < sizeof(Elf64_Ehdr)) return 0;
    Elf64_Ehdr header;
    // Headers and symbols are copied out of the byte buffer, since their offsets in the file need
    // not suit the alignment of the structures.
    std::memcpy(&header, image.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return 0;
    if (header.e_shoff + header.e_shnum * sizeof(Elf64_Shdr) > image.size()) return 0;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), image.data() + header.e_shoff, header.e_shnum * sizeof(Elf64_Shdr));
    for (const Elf64_Shdr& s : sections) {
        // For a symbol table, sh_link is the index of the section holding its names.
        if (s.sh_type != SHT_SYMTAB || s.sh_link >= sections.size()) continue;
        const Elf64_Shdr& strings = sections[s.sh_link];
        if (s.sh_offset + s.sh_size > image.size() || strings.sh_offset + strings.sh_size > image.size()) return 0;
        for (std::uint64_t off = 0; off + sizeof(Elf64_Sym) <= s.sh_size; off += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, image.data() + s.sh_offset + off, sizeof sym);
            if (sym.st_name >= strings.sh_size) continue;
            // In a shared object st_value is relative to the load base, not a usable address by
            // itself.
            if (std::strcmp(image.data() + strings.sh_offset + sym.st_name, name) == 0) return sym.st_value;
        }
    }
    return 0;
}

}  // namespace

// The add-on is loaded on the first call and shared by all later ones.
SoundAddon& SoundAddon::instance() {
    static SoundAddon addon;
    return addon;
}

// Global symbols, so that the module finds the add-on by name among the loaded libraries.
SoundAddon::SoundAddon() {
    handle_ = dlopen(KST_SOUND_ADDON_PATH, RTLD_NOW | RTLD_GLOBAL);
    // A missing add-on is no error: the wrappers below test their pointers, so calls do nothing,
    // the count is 0 and the event list null.
    if (handle_ == nullptr) return;
    setClock_ = symbol<void (*)(double (*)())>(handle_, "kstSoundAddonSetClock");
    eventCount_ = symbol<int (*)()>(handle_, "kstSoundAddonEventCount");
    events_ = symbol<const SoundEvent* (*)()>(handle_, "kstSoundAddonEvents");
    clear_ = symbol<void (*)()>(handle_, "kstSoundAddonClear");
}

void SoundAddon::setClock(double (*clock)()) {
    if (setClock_ != nullptr) setClock_(clock);
}
int SoundAddon::eventCount() const { return eventCount_ != nullptr ? eventCount_() : 0; }
const SoundEvent* SoundAddon::events() const { return events_ != nullptr ? events_() : nullptr; }
void SoundAddon::clear() {
    if (clear_ != nullptr) clear_();
}

Plugin::Plugin(const std::string& path) {
    SoundAddon::instance();
    // RTLD_NOW makes unresolved functions fail here rather than at their first call, and
    // RTLD_LOCAL keeps the module's symbols from serving libraries loaded later.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw std::runtime_error(std::string("cannot load the module: ") + dlerror());
    init_ = symbol<void (*)(void*)>(handle_, "opcDLLInit");
    exit_ = symbol<void (*)(void*)>(handle_, "opcDLLExit");
    timestep_ = symbol<void (*)(double, double, double)>(handle_, "opcTimestep");
    saveState_ = symbol<void (*)(void*)>(handle_, "opcSaveState");
    loadState_ = symbol<void (*)(void*)>(handle_, "opcLoadState");
    timeAccChanged_ = symbol<void (*)(double, double)>(handle_, "opcTimeAccChanged");
    // Only these three are required; the save, load and time acceleration entries may stay null.
    // The handle is closed by hand because a constructor that throws never runs its destructor.
    if (init_ == nullptr || exit_ == nullptr || timestep_ == nullptr) {
        dlclose(handle_);
        throw std::runtime_error("the module lacks opcDLLInit, opcDLLExit or opcTimestep");
    }
    link_map* map = nullptr;
    if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr) {
        // The mangled name of kst::autopilot. dlsym sees only exported symbols, while the static
        // table also lists the others. A module stripped of that table still loads, but state_ is
        // not set.
        const std::uint64_t offset = symbolOffset(map->l_name, "_ZN3kst9autopilotE");
        if (offset != 0) state_ = reinterpret_cast<const AutopilotState*>(map->l_addr + offset);
    }
}

Plugin::~Plugin() {
    // Closing may unmap the module, so its entry points and state_ must not be used afterwards.
    if (handle_ != nullptr) dlclose(handle_);
}

std::string defaultPluginPath() { return KST_PLUGIN_PATH; }

}  // namespace kst::sim
