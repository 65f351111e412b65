// KST.dll's texts of a NaN: the UCRT's "nan(ind)" and "nan(snan)" come out as "nan".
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
                    Case{"", ""}));

}  // namespace
