/*
 * Checks LargestSrcsetCandidate against a table of srcset strings, one parameterized test per row,
 * each naming the exact address expected back. The rows fix the rules the function must keep: any
 * width descriptor outranks any density, a candidate with no descriptor counts as 1x, a tie keeps
 * the earlier candidate, a comma followed by a non-space stays inside the address, and a list
 * holding only separators yields an empty string.
 */
#include <gtest/gtest.h>

#include "../support/qstring_printer.h"

#include "srcset.h"

namespace zamuro {
namespace {

// One row: name labels the generated test and its printout; largest is compared exactly, so a
// trimmed or reordered address fails.
struct SrcsetCase {
    const char* name;
    const char* srcset;
    const char* largest;
};

void PrintTo(const SrcsetCase& c, std::ostream* os) {
    *os << c.name;
}

class SrcsetTest : public ::testing::TestWithParam<SrcsetCase> {};

TEST_P(SrcsetTest, TakesTheLargestCandidate) {
    EXPECT_EQ(LargestSrcsetCandidate(QString::fromUtf8(GetParam().srcset)),
              QString::fromUtf8(GetParam().largest));
}

// In width_and_height only the w value decides (100w beats 90w despite 500h), and
// comma_ends_address splits only because a space follows the comma. Each name becomes the test's
// suffix through the lambda, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, SrcsetTest,
    ::testing::Values(SrcsetCase{"widths", "s.jpg 320w, l.jpg 1280w, m.jpg 640w", "l.jpg"},
                      SrcsetCase{"densities", "a.jpg, b.jpg 3x, c.jpg 2x", "b.jpg"},
                      SrcsetCase{"no_descriptor_is_1x", "a.jpg, b.jpg 0.5x", "a.jpg"},
                      SrcsetCase{"fractional_density", "a.jpg 1.5x, b.jpg 1.25x", "a.jpg"},
                      SrcsetCase{"tie_keeps_first", "a.jpg 2x, b.jpg 2x", "a.jpg"},
                      SrcsetCase{"comma_in_address", "a.jpg?x=1,2 100w, b.jpg?y=3,4 200w",
                                 "b.jpg?y=3,4"},
                      SrcsetCase{"comma_inside_address", "a.jpg,b.jpg 2x", "a.jpg,b.jpg"},
                      SrcsetCase{"comma_ends_address", "a.jpg, b.jpg 2x", "b.jpg"},
                      SrcsetCase{"line_breaks", "\n  a.jpg 10w,\n  b.jpg 20w\n", "b.jpg"},
                      SrcsetCase{"width_and_height", "a.jpg 100w 50h, b.jpg 90w 500h", "a.jpg"},
                      SrcsetCase{"widths_beat_densities", "a.jpg 4x, b.jpg 100w", "b.jpg"},
                      SrcsetCase{"single", "only.png", "only.png"}, SrcsetCase{"empty", " , ", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zamuro
