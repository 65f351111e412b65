#include "fly/trip_recording.h"

#include <cmath>
#include <tuple>

#include "sim/earth.h"

namespace kst::tools {

bool PageRow::operator<(const PageRow& o) const {
    return std::tie(row, chars, colours) < std::tie(o.row, o.chars, o.colours);
}

TripRecording::TripRecording(const TripSetup& setup) {
    const std::size_t base = static_cast<std::size_t>(setup.to.base), pad = static_cast<std::size_t>(setup.to.pad);
    if (base < setup.bases.size() && pad < setup.bases[base].pads.size()) {
        padLatitude_ = setup.bases[base].pads[pad].latitude;
        padLongitude_ = setup.bases[base].pads[pad].longitude;
    }
    samples_.reserve(8192);
}

// A sample a second, one at every change of mode, so that each mode's stretch of the plots
// starts where it began, and one at every touchdown.
void TripRecording::frame(const TripFrame& f) {
    TrackSample s{f.time_s, f.mode, f.latitudeDeg, f.longitudeDeg, f.altitude_m, f.groundSpeed_mps, 0.0,
                  f.groundElevation_m};
    if (last_) {
        s.distanceFlown_m = last_->distanceFlown_m +
                            surfaceDistance(last_->longitudeDeg * sim::kDegToRad, last_->latitudeDeg * sim::kDegToRad,
                                            s.longitudeDeg * sim::kDegToRad, s.latitudeDeg * sim::kDegToRad);
    } else {
        airborne_ = !f.contact;
    }
    const bool touchdown = airborne_ && f.contact;
    airborne_ = !f.contact;
    const bool modeChanged = !samples_.empty() && samples_.back().mode != s.mode;
    const bool secondOver = samples_.empty() || std::floor(s.time_s / kSampleEvery_s) >
                                                    std::floor(samples_.back().time_s / kSampleEvery_s);
    if (secondOver || modeChanged || touchdown) samples_.push_back(s);
    if (touchdown) contacts_.push_back(s);
    keepPadSample(s, touchdown);
    last_ = s;
}

void TripRecording::keepPadSample(const TrackSample& s, bool always) {
    const double lat = s.latitudeDeg * sim::kDegToRad, lng = s.longitudeDeg * sim::kDegToRad;
    if (surfaceDistance(lng, lat, padLongitude_, padLatitude_) > kCloseUpRadius_m) return;
    if (!always && !padSamples_.empty() && s.time_s - padSamples_.back().time_s < kPadSampleEvery_s) return;
    // Over a kilometre the surface is flat enough for east and north in metres.
    padSamples_.push_back({s.time_s, (lng - padLongitude_) * std::cos(padLatitude_) * sim::kEarthRadius_m,
                           (lat - padLatitude_) * sim::kEarthRadius_m});
}

std::optional<TrackSample> TripRecording::touchdownAt(double time_s) const {
    for (const TrackSample& s : contacts_) {
        if (std::fabs(s.time_s - time_s) < 1e-6) return s;
    }
    return std::nullopt;
}

std::vector<TrackSample> TripRecording::samples() const {
    std::vector<TrackSample> out = samples_;
    if (last_ && (out.empty() || out.back().time_s < last_->time_s)) out.push_back(*last_);
    return out;
}

namespace {

// The one colour code of a row drawn in one colour, or 0.
char oneColour(const std::string& codes) {
    const std::size_t first = codes.find_first_not_of(' ');
    if (first == std::string::npos) return 0;
    return codes.find_first_not_of(std::string{' ', codes[first]}) == std::string::npos ? codes[first] : 0;
}

}  // namespace

char TripRecording::colourCode(unsigned colour) {
    for (std::size_t i = 0; i < colours_.size(); ++i) {
        if (colours_[i] == colour) return static_cast<char>('a' + i);
    }
    colours_.push_back(colour);
    return static_cast<char>('a' + colours_.size() - 1);
}

// Pages repeat most of their rows from one redraw to the next, so each distinct row is kept
// once and a redraw is a list of rows.
void TripRecording::page(double time_s, int display, const sim::TextSurface& page) {
    PageRedraw redraw{time_s, display, {}};
    for (int i = 0; i < page.rowCount(); ++i) {
        const sim::TextSurface::RowView view = page.row(i);
        PageRow row{view.y / kCellHeight_px, {}, {}};
        int end = sim::TextSurface::kColumns;
        while (end > 0 && view.chars[end - 1] == ' ') --end;
        row.chars.assign(view.chars, static_cast<std::size_t>(end));
        for (int c = 0; c < end; ++c) row.colours += view.chars[c] == ' ' ? ' ' : colourCode(view.colours[c]);
        if (const char code = oneColour(row.colours)) row.colours.assign(1, code);
        auto [it, added] = rowIndex_.try_emplace(row, static_cast<int>(rows_.size()));
        if (added) rows_.push_back(row);
        redraw.rows.push_back(it->second);
    }
    redraws_.push_back(std::move(redraw));
}

}  // namespace kst::tools
