/*
 * Answers the module's queries about Earth, bases, pads and the focus vessel, and runs the modes
 * the module registers on the displays. Objects go out as handles that are addresses of the host's
 * own data, and queries turn them back into an index or pointer. A mode must be registered before
 * a display can open it; keys, buttons, redraws and scenario lines then go to the instance the
 * mode created. An interposer, when set, replaces the vessel and surface given to that instance
 * and hears of display actions after they happen.
 */
#include "sim/sim_host.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "sim/earth.h"

namespace kst::sim {
namespace {

// The host's font for the display: 9 px per character, its height 9/200 of the display's.
constexpr int kCellWidth_px = 9;
constexpr unsigned kMfdMessageClosed = 2;
constexpr unsigned kMfdMessageOpenedEx = 4;

// The handle is the object's address, so it is good only while the object stays in place: bases_
// must not grow or be reordered once handles are out.
template <typename T>
host::ObjectHandle objectHandle(const T* p) {
    return reinterpret_cast<host::ObjectHandle>(const_cast<T*>(p));
}

}  // namespace

SimHost::SimHost(std::vector<Base> bases) : bases_(std::move(bases)) {
    for (const Base& b : bases_) {
        // Kept in the same order as bases_, so one index serves both. The Earth-fixed point is
        // worked out once, and only the rotation to inertial is left for each call.
        baseFixed_m_.push_back(surfacePoint(b.longitude, b.latitude, kEarthRadius_m + b.elevation_m));
    }
}

// Closing calls the modes' message procedures, so the module must still be loaded here, and an
// interposer that is set must still exist.
SimHost::~SimHost() { closeAllDisplays(); }

void SimHost::setVessel(SimVessel* vessel) {
    vessel_ = vessel;
    // The vessel keeps a bare pointer to this host, so the host must outlive the vessel's use of
    // it.
    if (vessel_ != nullptr) vessel_->setPositionResolver(&SimHost::resolvePosition, this);
}

Vector3d SimHost::basePosition(int base, double simTime_s) const {
    return earthFixedToInertial(baseFixed_m_[static_cast<std::size_t>(base)], simTime_s);
}

Vector3d SimHost::padPosition(int base, int pad, double simTime_s) const {
    const Base& b = bases_[static_cast<std::size_t>(base)];
    const Pad& p = b.pads[static_cast<std::size_t>(pad)];
    return earthFixedToInertial(surfacePoint(p.longitude, p.latitude, kEarthRadius_m + b.elevation_m), simTime_s);
}

bool SimHost::resolvePosition(const void* context, host::ObjectHandle object, double simTime_s,
                              Vector3d* position) {
    const auto* self = static_cast<const SimHost*>(context);
    const int base = self->baseIndex(object);
    if (base >= 0) {
        *position = self->basePosition(base, simTime_s);
        return true;
    }
    *position = Vector3d::Zero();  // Earth's centre, and anything unknown
    // Only for Earth is the centre a true answer; an unknown object gets the same position but
    // false.
    return object == objectHandle(&self->earthTag_);
}

int SimHost::baseIndex(host::ObjectHandle object) const {
    const auto* p = reinterpret_cast<const Base*>(object);
    // An address inside the array's storage is a base, and the pointer difference is its index:
    // the handle of the third base gives 2. Anything else, null included, gives -1.
    if (bases_.empty() || p < bases_.data() || p >= bases_.data() + bases_.size()) return -1;
    return static_cast<int>(p - bases_.data());
}

const Pad* SimHost::pad(host::ObjectHandle base, int pad) const {
    const int b = baseIndex(base);
    if (b < 0) return nullptr;
    const auto& pads = bases_[static_cast<std::size_t>(b)].pads;
    if (pad < 0 || pad >= static_cast<int>(pads.size())) return nullptr;
    return &pads[static_cast<std::size_t>(pad)];
}

host::ObjectHandle SimHost::objectByName(const char* name) {
    if (std::strcmp(name, "Earth") == 0) return objectHandle(&earthTag_);
    for (const Base& b : bases_) {
        if (b.name == name) return objectHandle(&b);
    }
    return nullptr;
}

int SimHost::baseCount(host::ObjectHandle planet) {
    return planet == objectHandle(&earthTag_) ? static_cast<int>(bases_.size()) : 0;
}

host::ObjectHandle SimHost::baseByIndex(host::ObjectHandle planet, int index) {
    if (planet != objectHandle(&earthTag_) || index < 0 || index >= static_cast<int>(bases_.size())) {
        return nullptr;
    }
    return objectHandle(&bases_[static_cast<std::size_t>(index)]);
}

// Copies at most `size` bytes and adds no terminator when the name fills them.
void SimHost::objectName(host::ObjectHandle object, char* buffer, int size) {
    if (size <= 0) return;
    const char* name = "";
    const int base = baseIndex(object);
    if (base >= 0) name = bases_[static_cast<std::size_t>(base)].name.c_str();
    else if (object == objectHandle(&earthTag_)) name = "Earth";
    else if (vessel_ != nullptr && object == focusObject()) name = "KST-1";
    // strncpy pads a shorter name with zeros up to size; a size of 4 turns Earth into Eart with no
    // terminator.
    std::strncpy(buffer, name, static_cast<std::size_t>(size));
}

int SimHost::basePadCount(host::ObjectHandle base) {
    const int b = baseIndex(base);
    return b < 0 ? 0 : static_cast<int>(bases_[static_cast<std::size_t>(b)].pads.size());
}

bool SimHost::basePadEquPos(host::ObjectHandle base, int padIndex, double* longitude, double* latitude,
                            double* radius) {
    const Pad* p = pad(base, padIndex);
    if (p == nullptr) return false;
    *longitude = p->longitude;
    *latitude = p->latitude;
    *radius = kEarthRadius_m;
    return true;
}

bool SimHost::basePadStatus(host::ObjectHandle base, int padIndex, int* status) {
    const Pad* p = pad(base, padIndex);
    if (p == nullptr) return false;
    *status = p->status;
    return true;
}

host::NavHandle SimHost::basePadNav(host::ObjectHandle base, int padIndex) {
    const Pad* p = pad(base, padIndex);
    // A pad without a positive frequency gets no handle. Otherwise the handle is the pad's own
    // address, which navFrequency and navChannel cast back unchecked, so they accept only handles
    // from here or null.
    if (p == nullptr || p->frequency_MHz <= 0.0) return nullptr;
    return reinterpret_cast<host::NavHandle>(const_cast<Pad*>(p));
}

float SimHost::navFrequency(host::NavHandle nav) {
    if (nav == nullptr) return 0.0f;
    return static_cast<float>(reinterpret_cast<const Pad*>(nav)->frequency_MHz);
}

int SimHost::navChannel(host::NavHandle nav) {
    if (nav == nullptr) return 0;
    return sim::navChannel(reinterpret_cast<const Pad*>(nav)->frequency_MHz);
}

host::ObjectHandle SimHost::focusObject() { return objectHandle(vessel_); }

bool SimHost::heading(host::ObjectHandle object, double* heading) {
    // Without a vessel focusObject() is a null handle, which a null object would equal, so the
    // vessel is tested first.
    if (vessel_ == nullptr || object != focusObject()) return false;
    *heading = vessel_->flight().heading;
    return true;
}

bool SimHost::focusEquPos(double* longitude, double* latitude, double* radius) {
    if (vessel_ == nullptr) return false;
    *longitude = vessel_->flight().longitude;
    *latitude = vessel_->flight().latitude;
    *radius = vessel_->flight().radius_m;
    return true;
}

int SimHost::registerMfdMode(const host::MfdModeSpec& spec) {
    for (int i = 0; i < kMaxModes; ++i) {
        // Ids are the slot index plus one, leaving 0 to report a full table. A freed slot is used
        // again, so an old id may later name another mode.
        if (!modes_[i].used) {
            modes_[i] = {spec, true};
            return i + 1;
        }
    }
    return 0;
}

bool SimHost::unregisterMfdMode(int modeId) {
    if (modeId < 1 || modeId > kMaxModes || !modes_[modeId - 1].used) return false;
    // Displays go first, because closing one calls the mode's message procedure through this slot,
    // which a later registration may overwrite.
    for (int d = 0; d < kMaxDisplays; ++d) {
        if (displays_[d].modeId == modeId) closeDisplay(d);
    }
    modes_[modeId - 1].used = false;
    return true;
}

// The host first offers the extended opening message; only when the mode answers it with
// nothing does message 1 with the size word and the vessel follow. The host then writes the
// character cell and recalls the instance's status.
bool SimHost::openDisplay(int display, unsigned selectKey) {
    if (display < 0 || display >= kMaxDisplays || vessel_ == nullptr) return false;
    for (int i = 0; i < kMaxModes; ++i) {
        if (modes_[i].used && modes_[i].spec.selectKey == selectKey) return openMode(display, i);
    }
    return false;
}

bool SimHost::openDisplayNamed(int display, const std::string& modeName) {
    if (display < 0 || display >= kMaxDisplays || vessel_ == nullptr) return false;
    const auto sameName = [&modeName](const char* name) {
        if (name == nullptr || std::strlen(name) != modeName.size()) return false;
        for (std::size_t c = 0; c < modeName.size(); ++c) {
            // The casts are needed because tolower is undefined for negative char values.
            if (std::tolower(static_cast<unsigned char>(name[c])) != std::tolower(static_cast<unsigned char>(modeName[c]))) {
                return false;
            }
        }
        return true;
    };
    for (int i = 0; i < kMaxModes; ++i) {
        if (modes_[i].used && sameName(modes_[i].spec.name)) return openMode(display, i);
    }
    return false;
}

bool SimHost::openMode(int display, int mode) {
    // The old instance goes first, so its status is stored before the new one recalls its own. If
    // the mode then declines to open, the display stays empty.
    closeDisplay(display);
    // Width sits in the low 16 bits and height in the high 16: 400 by 400 gives 400 + 400 * 65536
    // = 26214800.
    const std::uint32_t sizeWord = static_cast<std::uint32_t>(kMfdWidth_px) |
                                   (static_cast<std::uint32_t>(kMfdHeight_px) << 16);
    host::Vessel* vessel = interposer_ != nullptr ? &interposer_->moduleVessel() : vessel_;
    host::Mfd* mfd = modes_[mode].spec.messageProc(kMfdMessageOpenedEx, 0, sizeWord, vessel);
    if (mfd == nullptr) mfd = modes_[mode].spec.messageProc(host::kMfdMessageOpened, 0, sizeWord, vessel);
    if (mfd != nullptr) {
        mfd->cellWidth = kCellWidth_px;
        // Multiplied before dividing, since 9 / 200 is zero in integers: 400 * 9 / 200 = 18 px.
        mfd->cellHeight = kMfdHeight_px * 9 / 200;
        mfd->recallStatus();
        displays_[display] = {mfd, mode + 1};
    }
    if (interposer_ != nullptr) interposer_->displayOpened(display, kMfdWidth_px, kMfdHeight_px, mfd != nullptr);
    return mfd != nullptr;
}

void SimHost::closeDisplay(int display) {
    if (display < 0 || display >= kMaxDisplays) return;
    Display& d = displays_[display];
    if (d.mfd == nullptr) return;
    // The instance must be alive to store its status and to supply the vessel for the closing
    // message, so it is deleted only after both. Clearing the slot makes a second close do
    // nothing.
    d.mfd->storeStatus();
    modes_[d.modeId - 1].spec.messageProc(kMfdMessageClosed, 0, 0, d.mfd->vessel);
    delete d.mfd;
    d = {};
    if (interposer_ != nullptr) interposer_->displayClosed(display);
}

void SimHost::closeAllDisplays() {
    for (int d = 0; d < kMaxDisplays; ++d) closeDisplay(d);
}

bool SimHost::displayOpen(int display) const {
    return display >= 0 && display < kMaxDisplays && displays_[display].mfd != nullptr;
}

std::vector<std::string> SimHost::saveDisplayLines(int display) {
    ScenarioLines file;
    if (displayOpen(display)) displays_[display].mfd->writeStatus(&file);
    return file.written;
}

void SimHost::loadDisplayLines(int display, const std::vector<std::string>& lines) {
    if (!displayOpen(display)) return;
    // Works on a copy of the lines, since readScenarioLine trims them in place.
    ScenarioLines file{lines, 0, {}};
    displays_[display].mfd->readStatus(&file);
}

void SimHost::writeScenarioLine(void* scenario, const char* line) {
    static_cast<ScenarioLines*>(scenario)->written.emplace_back(line);
}

// As the host's reader: the next line without the blanks around it, null past the last.
const char* SimHost::readScenarioLine(void* scenario) {
    auto* file = static_cast<ScenarioLines*>(scenario);
    if (file->next >= file->toRead.size()) return nullptr;
    // Trimmed in place, so the returned pointer outlives this call. In "  ALT 5 \r" begin is 2 and
    // end is 6, which leaves the five characters "ALT 5". A blank line still returns a non-null
    // pointer, so it is not taken for the end.
    std::string& line = file->toRead[file->next++];
    const std::size_t begin = line.find_first_not_of(" \t\r");
    const std::size_t end = line.find_last_not_of(" \t\r");
    line = begin == std::string::npos ? "" : line.substr(begin, end - begin + 1);
    return line.c_str();
}

void SimHost::writeLog(const char* line) { log_.emplace_back(line); }

bool SimHost::pressKey(int display, unsigned key) {
    if (!displayOpen(display)) return false;
    const bool consumed = displays_[display].mfd->consumeKeyBuffered(key);
    if (interposer_ != nullptr) interposer_->keyPressed(display, key, consumed);
    return consumed;
}

bool SimHost::pressButton(int display, int button) {
    if (!displayOpen(display)) return false;
    const bool consumed = displays_[display].mfd->consumeButton(button, host::kMouseLeftDown);
    if (interposer_ != nullptr) interposer_->buttonPressed(display, button, consumed);
    return consumed;
}

const char* SimHost::buttonLabel(int display, int button) {
    return displayOpen(display) ? displays_[display].mfd->buttonLabel(button) : nullptr;
}

void SimHost::redrawDisplays() {
    for (int d = 0; d < kMaxDisplays; ++d) {
        if (displays_[d].mfd == nullptr) continue;
        // One surface serves every display, so it must be cleared first, and a page listener has
        // to take what it needs before returning.
        surface_.clear();
        if (interposer_ != nullptr) {
            displays_[d].mfd->update(interposer_->surface(d, surface_));
            interposer_->displayRedrawn(d);
        } else {
            displays_[d].mfd->update(surface_);
        }
        // The listener is given the host's own surface even with an interposer, so it sees the
        // page only if the interposer's surface draws through to it.
        if (pageListener_ != nullptr) pageListener_(pageContext_, d, surface_);
    }
}

void SimHost::setPageListener(PageListener listener, void* context) {
    pageListener_ = listener;
    pageContext_ = context;
}

}  // namespace kst::sim
