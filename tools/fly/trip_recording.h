// A trip as its report shows it: thinned samples for the plots, a dense track over the
// destination pad, and every redrawn display page with its colours.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fly/trip.h"

namespace kst::tools {

struct TrackSample {
    double time_s;
    int mode;
    double latitudeDeg, longitudeDeg, altitude_m, groundSpeed_mps;
    double distanceFlown_m;  // along the surface, since the start
    double groundElevation_m;  // of the terrain under the vessel
};

// Within kCloseUpRadius_m of the destination pad, east and north of its centre.
struct PadSample {
    double time_s;
    double east_m, north_m;
};

// One drawn row of a page: its character row (y / 11 px) and, cell by cell, its characters
// and indices into the colour table ('a' + index; ' ' where nothing is drawn). A row drawn in
// one colour has that colour's index alone.
struct PageRow {
    int row;
    std::string chars;
    std::string colours;
    bool operator<(const PageRow& o) const;
};

struct PageRedraw {
    double time_s;
    int display;
    std::vector<int> rows;  // indices into TripRecording::rows()
};

class TripRecording final : public TripObserver {
public:
    static constexpr double kSampleEvery_s = 1.0;
    static constexpr double kCloseUpRadius_m = 1000.0;
    static constexpr double kPadSampleEvery_s = 0.2;
    static constexpr int kCellHeight_px = 11;

    // Records towards the setup's destination pad. A setup naming no such pad is refused by
    // the trip itself, so the recording need not refuse it too.
    explicit TripRecording(const TripSetup& setup);

    void frame(const TripFrame& frame) override;
    void page(double time_s, int display, const sim::TextSurface& page) override;

    // The samples, the last frame included.
    std::vector<TrackSample> samples() const;
    const std::vector<PadSample>& padSamples() const { return padSamples_; }
    // The frame at which contact began at this time (the flight recorder's touchdown time).
    std::optional<TrackSample> touchdownAt(double time_s) const;
    const std::vector<PageRow>& rows() const { return rows_; }
    const std::vector<PageRedraw>& redraws() const { return redraws_; }
    // Colours as the surface takes them, 0x00BBGGRR.
    const std::vector<unsigned>& colours() const { return colours_; }

private:
    void keepPadSample(const TrackSample& s, bool always);
    char colourCode(unsigned colour);

    double padLatitude_ = 0.0, padLongitude_ = 0.0;  // radians
    std::vector<TrackSample> samples_;
    std::optional<TrackSample> last_;
    std::vector<PadSample> padSamples_;
    std::vector<TrackSample> contacts_;  // every frame at which contact began
    bool airborne_ = false;
    std::vector<PageRow> rows_;
    std::map<PageRow, int> rowIndex_;
    std::vector<PageRedraw> redraws_;
    std::vector<unsigned> colours_;
};

}  // namespace kst::tools
