// KST.dll's texts of a NaN: the UCRT's "nan(ind)" and "nan(snan)" come out as "nan".
#include "case_name.h"
#include "host/win/nan_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* printed;  // as the UCRT's formatter wrote it
    const char* shown;    // as every host shows it
};

class NanText : public testing::TestWithParam<Case> {};

TEST_P(NanText, DropsTheDetailAfterNanOnly) {
    const Case c = GetParam();
    std::string text = c.printed;
    const int dropped = kst::win::dropNanDetail(text.data());
    const std::string shown = text.c_str();
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(dropped, static_cast<int>(std::string(c.printed).size() - shown.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NanText,
    testing::Values(Case{"ETA = -nan(ind) hours", "ETA = -nan hours"},
                    Case{"nan(snan)", "nan"},
                    Case{"Bearing nan(ind)       Rx", "Bearing nan       Rx"},
                    Case{"-nan(ind) : -nan(ind) NM", "-nan : -nan NM"},
                    Case{"Time to empty = -nan(in", "Time to empty = -nan"},  // cut by the buffer
                    Case{"inf km   : -inf NM", "inf km   : -inf NM"},
                    Case{"Fernan(do) nan (ind)", "Fernan(do) nan (ind)"},  // a word, a blank
                    Case{"nan", "nan"},
                    Case{"", ""}),
    [](const auto& info) {
        return *info.param.printed != '\0' ? kst::testing::caseName(info.param.printed) : std::string("empty");
    });

// What the formatter returns for a text cut by the buffer: the length of the whole text as
// every host shows it, and as much of that text as fits.
TEST(NanText, ACutTextReturnsTheWholeShownLength) {
    struct Cut {
        const char* whole;
        std::size_t count;
        const char* kept;
        int length;
    };
    const Cut cuts[] = {
        {"Time to empty = -nan(ind)", 24, "Time to empty = -nan", 20},  // cut inside the detail
        {"Time to empty = -nan(ind)", 10, "Time to e", 20},             // the detail wholly past the cut
        {"-nan(ind) : -nan(ind) NM", 8, "-nan : ", 14},
        {"inf km", 4, "inf", 6},
        {"nan(snan)", 0, "", 3},                                         // a length query
    };
    for (const Cut& c : cuts) {
        std::string whole = c.whole;
        char buffer[32] = "untouched";
        const int length = kst::win::cutWithoutNanDetail(whole.data(), buffer, c.count);
        EXPECT_EQ(length, c.length) << c.whole << " into " << c.count;
        if (c.count > 0) {
            EXPECT_STREQ(buffer, c.kept) << c.whole << " into " << c.count;
        }
    }
}

}  // namespace
