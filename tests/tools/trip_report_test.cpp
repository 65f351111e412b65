// The trip report's own parts: what the recording keeps of a trip (thinned samples, every mode
// change, the touchdown, every page with its colours) and how the page holds names safely.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fly/html_report.h"
#include "fly/trip_recording.h"
#include "sim/earth.h"
#include "sim/text_surface.h"

namespace kst::testing {
namespace {

using nlohmann::json;
using tools::TrackSample;
using tools::TripFrame;
using tools::TripRecording;

constexpr double kFrame_s = 1.0 / 60.0;

tools::TripSetup hopSetup() {
    tools::TripSetup setup;
    sim::Base base{"Pad field", 0.0, 0.0, 0.0, {}};
    base.pads.push_back({0.0, 0.0});
    base.pads.push_back({0.001 * sim::kDegToRad, 0.0});
    setup.bases = {base};
    setup.from = {0, 0};
    setup.to = {0, 1};
    return setup;
}

// Frames at 60 a second for `duration_s`, flying east along the equator at `speed_mps`,
// in the mode the table gives from each of its times on, on the ground where `onGround` says.
void fly(TripRecording& recording, double duration_s, double speed_mps, const std::vector<std::pair<double, int>>& modes,
         const std::function<bool(double)>& onGround = [](double) { return false; }) {
    const long frames = std::lround(duration_s / kFrame_s);
    for (long i = 0; i <= frames; ++i) {
        const double t = i * kFrame_s;
        int mode = -1;
        for (const auto& [from_s, m] : modes) {
            if (t >= from_s) mode = m;
        }
        const double lngDeg = speed_mps * t / sim::kEarthRadius_m / sim::kDegToRad;
        recording.frame(TripFrame{t, mode, 0.0, lngDeg, 100.0, speed_mps, onGround(t)});
    }
}

TEST(TripRecording, KeepsASampleASecondEveryModeChangeEveryTouchdownAndTheLastFrame) {
    TripRecording recording(hopSetup());
    const std::vector<std::pair<double, int>> modes = {{0.0, 1}, {3.5, 2}, {3.55, 6}, {7.25, 7}};
    // On the ground at the start, then a bounce at 8.2 s before the touchdown at 8.7 s.
    fly(recording, 10.0, 50.0, modes, [](double t) { return t < 0.5 || (t >= 8.2 && t < 8.4) || t >= 8.7; });
    const std::vector<TrackSample> samples = recording.samples();

    // Each mode's first frame is kept, so each mode's stretch starts where it began.
    for (const auto& [from_s, mode] : modes) {
        const auto first = std::find_if(samples.begin(), samples.end(), [&](const TrackSample& s) { return s.mode == mode; });
        ASSERT_NE(first, samples.end()) << mode;
        EXPECT_NEAR(first->time_s, from_s, kFrame_s) << mode;
    }
    struct Touchdown {
        double time_s;
        bool found;
    };
    const Touchdown touchdowns[] = {{8.2, true}, {8.7, true}, {0.0, false}, {8.4, false}};
    for (const Touchdown& t : touchdowns) {
        const double frame_s = std::ceil(t.time_s / kFrame_s - 1e-9) * kFrame_s;
        const std::optional<TrackSample> found = recording.touchdownAt(frame_s);
        EXPECT_EQ(found.has_value(), t.found) << t.time_s;
        if (t.found && found) {
            EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [&](const TrackSample& s) { return s.time_s == found->time_s; }));
        }
    }
    EXPECT_NEAR(samples.back().time_s, 10.0, 1e-9);
    // Besides those, one a second: 11 second marks, 3 mode changes after the first sample and
    // the 2 touchdowns (the last frame falls on a second mark).
    EXPECT_EQ(samples.size(), 11u + 3u + 2u);
    EXPECT_NEAR(samples.back().distanceFlown_m, 500.0, 0.5);
}

TEST(TripRecording, TracksTheLastKilometreEastAndNorthOfThePad) {
    TripRecording recording(hopSetup());  // the pad is 111 m east of the start
    fly(recording, 4.0, 50.0, {{0.0, 7}});
    const auto& pad = recording.padSamples();
    ASSERT_FALSE(pad.empty());
    EXPECT_NEAR(pad.front().east_m, -111.2, 0.1);
    EXPECT_NEAR(pad.back().east_m, -111.2 + 200.0, 0.1);
    EXPECT_NEAR(pad.back().north_m, 0.0, 1e-6);
    for (std::size_t i = 1; i < pad.size(); ++i) {
        EXPECT_GE(pad[i].time_s - pad[i - 1].time_s, TripRecording::kPadSampleEvery_s - 1e-9);
    }
}

void print(sim::TextSurface& surface, int column, int row, host::Colour colour, const char* text) {
    surface.setTextColour(colour);
    surface.moveTo(9 * column + 4, 11 * row);
    surface.textOut(0, 0, text, static_cast<int>(std::strlen(text)));
}

TEST(TripRecording, KeepsEveryRedrawWithItsColoursAndEachDistinctRowOnce) {
    TripRecording recording(hopSetup());
    sim::TextSurface surface;
    for (int redraw = 0; redraw < 3; ++redraw) {
        surface.clear();
        print(surface, 0, 0, 0x00FFFF, "AP/ON");
        print(surface, 6, 0, 0xC0C000, redraw == 2 ? "12 kts" : "11 kts");
        print(surface, 1, 3, 0x808080, "Dist to base");
        recording.page(redraw * 0.5, 0, surface);
    }
    ASSERT_EQ(recording.redraws().size(), 3u);
    EXPECT_EQ(recording.redraws()[0].rows, recording.redraws()[1].rows);
    EXPECT_NE(recording.redraws()[1].rows[0], recording.redraws()[2].rows[0]);
    EXPECT_EQ(recording.redraws()[1].rows[1], recording.redraws()[2].rows[1]);
    ASSERT_EQ(recording.rows().size(), 3u);

    const std::vector<unsigned> colours = {0x00FFFF, 0xC0C000, 0x808080};
    EXPECT_EQ(recording.colours(), colours);
    const tools::PageRow& mixed = recording.rows()[0];
    EXPECT_EQ(mixed.row, 0);
    EXPECT_EQ(mixed.chars, "AP/ON 11 kts");
    EXPECT_EQ(mixed.colours, "aaaaa bb bbb");
    const tools::PageRow& plain = recording.rows()[1];
    EXPECT_EQ(plain.row, 3);
    EXPECT_EQ(plain.chars, " Dist to base");
    EXPECT_EQ(plain.colours, "c");  // drawn in one colour
}

// The data the page carries, read back as the page's script reads it.
json pageData(const std::string& html) {
    const std::string open = "<script type=\"application/json\" id=\"trip-data\">";
    const std::size_t start = html.find(open);
    const std::size_t end = html.find("</script>", start);
    if (start == std::string::npos || end == std::string::npos) return json();
    return json::parse(html.substr(start + open.size(), end - start - open.size()));
}

TEST(TripPage, CarriesNamesAsDataThatNoMarkupOrMarkCanBreakOutOf) {
    const std::string names[] = {"</script><script>alert(1)</script>", "<!-- & \"quoted\" 'too'", "{{data}} {{title}}"};
    for (const std::string& name : names) {
        tools::TripSetup setup = hopSetup();
        setup.bases[0].name = name;
        TripRecording recording(setup);
        fly(recording, 2.0, 50.0, {{0.0, 1}});
        tools::TripResult result;
        result.fromName = result.toName = name;
        result.toPad = 1;
        const std::string html = tools::tripPageHtml(setup, result, recording, "Trip: " + name + "\n");

        int scriptEnds = 0;
        for (std::size_t at = 0; (at = html.find("</script>", at)) != std::string::npos; ++at) ++scriptEnds;
        EXPECT_EQ(scriptEnds, 3) << name;  // the data, the charting library, the page's script
        const json data = pageData(html);
        ASSERT_TRUE(data.is_object()) << name;
        EXPECT_EQ(data["to"]["name"], name);
        EXPECT_EQ(data["summaryText"], "Trip: " + name + "\n");
        EXPECT_EQ(data["samples"]["t"].size(), recording.samples().size());
        const std::size_t title = html.find("<title>");
        EXPECT_EQ(html.substr(title, html.find("</title>") - title).find('<', 1), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace kst::testing
