// The trip report as a pilot opens it, in a real headless browser: it loads offline without a
// console error, every chart draws, the time cursor shows the display page redrawn at that
// time (as `kst fly --mfd` wrote it), and names from a world file show as text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "browser/devtools.h"
#include "display/text_grid.h"

namespace kst::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr int kViewWidth_px = 1400, kViewHeight_px = 1560;

fs::path buildDir() {
    const char* dir = std::getenv("KST_BUILD_DIR");
    return dir != nullptr ? fs::path(dir) : fs::path();
}

int runKst(const std::string& args) {
    const int raw = std::system(((buildDir() / "tools/kst").string() + " " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string fileUrl(const fs::path& path) { return "file://" + fs::absolute(path).string(); }

struct PageText {
    double time_s;
    int display;
    std::vector<std::string> lines;  // blank lines left out
};

// The pages of a `--mfd` file, in order.
std::vector<PageText> readPages(const fs::path& path) {
    std::vector<PageText> pages;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        double t = 0;
        int display = 0;
        if (std::sscanf(line.c_str(), "== t %lf s, display %d", &t, &display) == 2) {
            pages.push_back({t, display, {}});
        } else if (!pages.empty() && line.find_first_not_of(' ') != std::string::npos) {
            pages.back().lines.push_back(line);
        }
    }
    return pages;
}

// The page of the display shown by the report, its rows right-trimmed, blank rows left out.
const char* const kShownPage = R"js((() => {
  const block = document.querySelector('#mfd .mfd-page[data-display="0"]');
  if (!block) return null;
  const rows = [...block.querySelectorAll('.mfd-row')].map((r) => r.textContent.replace(/\s+$/, ''));
  const drawn = [...block.querySelectorAll('.mfd-row span')].filter((c) => c.textContent !== ' ');
  const firstColour = {};
  for (const c of drawn) {
    const line = c.parentElement.textContent.trim();
    if (!(line in firstColour)) firstColour[line] = c.style.color;
  }
  return { time: Number(block.dataset.time), lines: rows.filter((r) => r.length > 0),
           colours: [...new Set(drawn.map((c) => c.style.color))], firstColour: firstColour };
})())js";

// Each canvas: its size and how many of its pixels were painted.
const char* const kCanvases = R"js([...document.querySelectorAll('canvas')].map((c) => {
  const pixels = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let painted = 0;
  for (let i = 3; i < pixels.length; i += 4) if (pixels[i] !== 0) ++painted;
  return { id: c.id, width: c.width, height: c.height, painted: painted };
}))js";

class ReportPage : public ::testing::Test {
protected:
    void SetUp() override {
        if (buildDir().empty()) GTEST_SKIP() << "KST_BUILD_DIR is not set";
        const std::optional<std::string> chromium = findChromium();
        if (!chromium) GTEST_SKIP() << "no browser: install Debian's chromium (scripts/setup.sh --tests) or set KST_CHROMIUM";
        // Each test its own folder: ctest runs them side by side.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir_ = buildDir() / "browser" / (name + "-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        browser_ = std::make_unique<Browser>(*chromium, dir_ / "profile");
        session_ = browser_->openPage(kViewWidth_px, kViewHeight_px);
    }

    void TearDown() override {
        if (!browser_) return;
        EXPECT_TRUE(browser_->pageErrors().empty()) << ::testing::PrintToString(browser_->pageErrors());
        browser_.reset();
        if (!HasFailure()) fs::remove_all(dir_);  // a failed test's files stay to be looked at
    }

    // Moves the slider as a user's drag would, and returns the page then shown.
    json slideTo(double time_s) {
        browser_->evaluate(session_, "(() => { const s = document.getElementById('time'); s.value = '" +
                                         std::to_string(time_s) + "'; s.dispatchEvent(new Event('input')); })()");
        return browser_->evaluate(session_, kShownPage);
    }

    fs::path dir_;
    std::unique_ptr<Browser> browser_;
    std::string session_;
};

// A display colour as the page's style gives it back.
std::string css(host::Colour c) {
    return "rgb(" + std::to_string(c & 0xFF) + ", " + std::to_string((c >> 8) & 0xFF) + ", " +
           std::to_string((c >> 16) & 0xFF) + ")";
}

std::set<std::string> displayColours() {
    std::set<std::string> all;
    for (const host::Colour c : {kGreen, kDarkGreen, kRed, kDarkRed, kYellow, kAmber, kCyan, kTeal, kGrey, kSilver}) {
        all.insert(css(c));
    }
    return all;
}

// Status page lines whose colour never changes, by how they start.
void expectFixedColours(const json& shown, double time_s) {
    const std::pair<const char*, host::Colour> fixed[] = {{"-----", kTeal}, {"Dist to base", kGrey}};
    for (const auto& [start, colour] : fixed) {
        bool seen = false;
        for (const auto& [line, first] : shown["firstColour"].items()) {
            if (line.rfind(start, 0) != 0) continue;
            seen = true;
            EXPECT_EQ(first, css(colour)) << time_s << ": " << line;
        }
        EXPECT_TRUE(seen) << time_s << ": no line starts with " << start;
    }
}

const PageText& redrawnBy(const std::vector<PageText>& pages, double time_s) {
    const PageText* last = &pages.front();
    for (const PageText& p : pages) {
        if (p.display == 0 && p.time_s <= time_s) last = &p;
    }
    return *last;
}

TEST_F(ReportPage, DrawsEveryChartAndShowsThePageRedrawnAtTheCursor) {
    ASSERT_EQ(runKst("fly --report " + (dir_ / "trip.html").string() + " --mfd " + (dir_ / "pages.txt").string()), 0);
    browser_->navigate(session_, fileUrl(dir_ / "trip.html"));

    struct Expected {
        const char* id;
        int width, height;
    };
    const Expected charts[] = {{"track", 560, 420},      {"pad", 420, 420}, {"altitude-time", 410, 260},
                               {"speed-time", 410, 260}, {"altitude-distance", 410, 260}};
    const json canvases = browser_->evaluate(session_, kCanvases);
    ASSERT_EQ(canvases.size(), std::size(charts)) << canvases.dump();
    for (std::size_t i = 0; i < std::size(charts); ++i) {
        const json& c = canvases[i];
        EXPECT_EQ(c["id"], charts[i].id);
        EXPECT_EQ(c["width"], charts[i].width) << charts[i].id;
        EXPECT_EQ(c["height"], charts[i].height) << charts[i].id;
        // Axes alone paint a few per cent; a drawn chart, with its lines and labels, more.
        EXPECT_GT(c["painted"].get<double>(), 0.03 * charts[i].width * charts[i].height) << charts[i].id;
    }

    const std::vector<PageText> pages = readPages(dir_ / "pages.txt");
    ASSERT_GT(pages.size(), 100u);
    // Times between redraws: soon after lift-off, in cruise, over the pad.
    const double end_s = pages.back().time_s;
    const double late_s = std::floor(0.97 * end_s) + 0.25;
    for (const double t : {std::floor(0.02 * end_s) + 0.25, std::floor(0.4 * end_s) + 0.25, late_s}) {
        const json shown = slideTo(t);
        ASSERT_TRUE(shown.is_object()) << t;
        const PageText& expected = redrawnBy(pages, t);
        EXPECT_NEAR(shown["time"].get<double>(), expected.time_s, 0.05) << t;
        EXPECT_EQ(shown["lines"].get<std::vector<std::string>>(), expected.lines) << t;
        // Every drawn cell in one of the display's colours, and more than one colour on a page.
        const auto colours = shown["colours"].get<std::set<std::string>>();
        EXPECT_GT(colours.size(), 1u) << t;
        for (const std::string& c : colours) EXPECT_EQ(displayColours().count(c), 1u) << t << ": " << c;
        expectFixedColours(shown, t);
    }

    // The right arrow steps to the next redraw.
    const PageText* next = nullptr;
    for (std::size_t i = 0; i + 1 < pages.size() && next == nullptr; ++i) {
        if (&pages[i] == &redrawnBy(pages, late_s)) next = &pages[i + 1];
    }
    ASSERT_NE(next, nullptr);
    browser_->pressKey(session_, "ArrowRight", 39);
    const json stepped = browser_->evaluate(session_, kShownPage);
    EXPECT_NEAR(stepped["time"].get<double>(), next->time_s, 0.05);
    EXPECT_EQ(stepped["lines"].get<std::vector<std::string>>(), next->lines);

    // A click on the altitude profile puts the cursor at the time under it.
    const double click_s = std::floor(0.6 * end_s);
    std::string locate = R"js((() => {
      const chart = Chart.getChart('altitude-time'), box = chart.canvas.getBoundingClientRect();
      return { x: box.left + chart.scales.x.getPixelForValue(CLICK), y: box.top + (chart.chartArea.top + chart.chartArea.bottom) / 2 };
    })())js";
    locate.replace(locate.find("CLICK"), 5, std::to_string(click_s));
    const json where = browser_->evaluate(session_, locate);
    browser_->click(session_, where["x"], where["y"]);
    // The charting library handles pointer events at the next animation frame.
    browser_->evaluate(session_, "new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))");
    const double clicked_s = std::stod(browser_->evaluate(session_, "document.getElementById('time').value").get<std::string>());
    EXPECT_NEAR(clicked_s, click_s, 0.01 * end_s);
    EXPECT_EQ(browser_->evaluate(session_, kShownPage)["lines"].get<std::vector<std::string>>(),
              redrawnBy(pages, clicked_s).lines);

    // The picture a reader sees first: the cursor at the touchdown, as the page opens.
    browser_->navigate(session_, fileUrl(dir_ / "trip.html"));
    const std::string png = browser_->screenshotPng(session_);
    ASSERT_EQ(png.substr(1, 3), "PNG");
    std::ofstream(buildDir() / "browser" / "trip-report.png", std::ios::binary) << png;
    // scripts/report-screenshot.sh sets this to refresh the README's picture.
    if (const char* docs = std::getenv("KST_REPORT_SCREENSHOT"); docs != nullptr && *docs != '\0') {
        std::ofstream(docs, std::ios::binary) << png;
    }
}

TEST_F(ReportPage, TripListGetsAnIndexAndNamesShowAsText) {
    const std::string name = R"(<script>document.title="injected"</script><b>&amp;Pad</b>)";
    json base = {{"name", name}, {"lng", -80.65}, {"lat", 28.58}};
    base["pads"] = json::array({{{"lng", -80.65}, {"lat", 28.58}}, {{"lng", -80.65}, {"lat", 28.582}}});
    const json world = {{"bases", json::array({base})}};
    std::ofstream(dir_ / "world.json") << world.dump();
    std::ofstream(dir_ / "trips.txt") << "0:0 0:1\n0:1 0:0\n";
    fs::create_directories(dir_ / "trips");
    ASSERT_EQ(runKst("fly --world " + (dir_ / "world.json").string() + " --trips " + (dir_ / "trips.txt").string() +
                     " --report " + (dir_ / "trips").string()),
              0);

    browser_->navigate(session_, fileUrl(dir_ / "trips/index.html"));
    const json links = browser_->evaluate(
        session_, "[...document.querySelectorAll('#trips tr')].map((r) => [r.cells[1].textContent, r.querySelector('a').href])");
    ASSERT_EQ(links.size(), 2u) << links.dump();
    EXPECT_EQ(links[0][0], name + ":0");
    EXPECT_EQ(links[1][0], name + ":1");

    browser_->navigate(session_, links[1][1].get<std::string>());
    EXPECT_EQ(browser_->evaluate(session_, "document.getElementById('trip-title').textContent.startsWith(" +
                                               json(name + " pad 1").dump() + ")"),
              true);
    EXPECT_EQ(browser_->evaluate(session_, "document.title.includes(" + json(name).dump() + ")"), true);
    EXPECT_EQ(browser_->evaluate(session_, "document.scripts.length + document.querySelectorAll('b').length"), 3);
}

}  // namespace
}  // namespace kst::testing
