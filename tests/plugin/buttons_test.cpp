/*
 * Holds the display's buttons to the keys that kMfdButtons pairs with them. A press is judged by
 * two things: the shared autopilot record, flattened into a tuple by record(), and the host's call
 * log, which has to be cleared before each input that is measured. The fixture supplies bases and
 * a vessel on the ground, so that the base, pad and space bar keys have something to act on. The
 * last test compares the labels and the menu with the same table.
 */
#include <tuple>
#include <map>

#include "plugin/autopilot_mfd.h"
#include "plugin/keys.h"
#include "plugin_fixture.h"

namespace kst::test {
namespace {

class ButtonTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        host.bases = threeBases();
        host.vessel().groundContact = true;
        // At 30 km the space bar's lift-off sets stewardessOn to 1, which differs from a fresh
        // record, so the comparison can see it.
        host.vessel().relPos = {30000.0, 0.0, 0.0};
        // A time other than zero makes a written takeoffTime differ from an untouched one.
        host.time = 12.5;
        ASSERT_TRUE(host.open(1));
        host.clearCalls();
    }
};

// Every field of the record.
auto record() {
    const AutopilotState& a = autopilot;
    return std::make_tuple(a.APmasterOnOff, a.APpreset, a.baseticker, a.padticker, a.stewardessOn,
                           a.cabinOn, a.dataPageOn, a.landingclearance, a.announceStage,
                           a.takeoffTime, a.landingTime, a.alertLinesShown, a.mfdModeId);
}

// The host's key code for each menu character.
const std::map<char, unsigned> kKeyOfChar = {
    {' ', key::Space}, {'B', key::B}, {'V', key::V}, {'P', key::P}, {'O', key::O},
    {'D', key::D},     {'S', key::S}, {'C', key::C}, {'0', key::k0},
};

TEST_F(ButtonTest, EachButtonDoesWhatItsKeyDoesFromTheSameState) {
    // From the state after a first press too: the toggles and tickers move on again, the
    // space bar meets an engaged autopilot.
    for (int bt = 0; bt < kMfdButtonCount; ++bt) {
        for (int presses = 1; presses <= 2; ++presses) {
            autopilot = AutopilotState{};
            autopilot.baseticker = 0;
            for (int i = 1; i < presses; ++i) ASSERT_TRUE(press(kMfdButtons[bt].key));
            const AutopilotState start = autopilot;
            host.clearCalls();
            ASSERT_TRUE(press(kMfdButtons[bt].key));
            const auto byKey = record();
            const auto keyCalls = host.calls().size();

            // The button must start where the key started. Without this S would go from 0 to 1 by
            // key and then from 1 to 0 by button, and the records would differ.
            autopilot = start;
            host.clearCalls();
            EXPECT_TRUE(host.button(1, bt)) << kMfdButtons[bt].label;
            EXPECT_EQ(record(), byKey) << kMfdButtons[bt].label << " press " << presses;
            EXPECT_EQ(host.calls().size(), keyCalls);
        }
    }
}

TEST_F(ButtonTest, OnlyALeftPressOnAButtonOfTheTableIsTaken) {
    const auto before = record();
    const struct { int button; int event; } ignored[] = {
        {0, 0x00}, {0, 0x02}, {0, 0x04}, {0, 0x08}, {0, 0x10}, {5, 0x04},  // not a left press
        {9, 0x01}, {11, 0x01}, {-1, 0x01}, {100, 0x01},                   // beyond the table
    };
    for (const auto& e : ignored) {
        EXPECT_FALSE(host.button(1, e.button, e.event)) << e.button << " event " << e.event;
    }
    EXPECT_EQ(record(), before);
    EXPECT_TRUE(host.calls().empty());
    // The event is 0x09 here, so the left press has to be tested as a bit and not by equality.
    EXPECT_TRUE(host.button(1, 5, 0x01 | 0x08)) << "a left press with other bits set";
    EXPECT_EQ(autopilot.dataPageOn, 1);
}

TEST_F(ButtonTest, LabelsAndMenuAgreeWithTheButtonsKeys) {
    const replay::ButtonView view = host.buttons(1);
    ASSERT_EQ(view.labels.size(), 12u);
    ASSERT_EQ(view.menu.size(), static_cast<std::size_t>(kMfdButtonCount));
    for (int bt = 0; bt < 12; ++bt) {
        // The menu ends with the table while the labels run to 12, so going on from here would
        // index past the end of view.menu.
        if (bt >= kMfdButtonCount) {
            EXPECT_FALSE(view.labels[bt].has_value()) << bt;
            continue;
        }
        ASSERT_TRUE(view.labels[bt].has_value()) << bt;
        EXPECT_LE(view.labels[bt]->size(), 3u);
        EXPECT_EQ(*view.labels[bt], kMfdButtons[bt].label);
        const replay::ButtonMenuEntry& entry = view.menu[bt];
        EXPECT_FALSE(entry.line1.empty());
        EXPECT_LE(entry.line1.size(), 16u) << entry.line1;
        EXPECT_LE(entry.line2.value_or("").size(), 16u);
        ASSERT_EQ(kKeyOfChar.count(entry.selchar), 1u) << entry.line1;
        EXPECT_EQ(kKeyOfChar.at(entry.selchar), kMfdButtons[bt].key) << entry.line1;
    }
    EXPECT_EQ(host.calls().size(), 0u) << "labels and menu have no effect";
}

}  // namespace
}  // namespace kst::test
