#include <gtest/gtest.h>

#include "../support/qstring_printer.h"

#include "css_urls.h"

namespace zamuro {
namespace {

struct CssCase {
    const char* name;
    const char* css;
    QStringList urls;
};

void PrintTo(const CssCase& c, std::ostream* os) {
    *os << c.name;
}

class CssUrlsTest : public ::testing::TestWithParam<CssCase> {};

TEST_P(CssUrlsTest, FindsEveryUrl) {
    EXPECT_EQ(CssUrls(QString::fromUtf8(GetParam().css)), GetParam().urls);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CssUrlsTest,
    ::testing::Values(
        CssCase{"forms",
                "a{b:url(x.png)} c{d:URL( \"y z.png\" )} e{f:url('w.gif')}",
                {"x.png", "y z.png", "w.gif"}},
        CssCase{"comment_skipped", "/* url(no.png) */ a{b:url(yes.png)}", {"yes.png"}},
        CssCase{"string_skipped", "a{content:\"url(no.png)\"} b{c:url(yes.png)}", {"yes.png"}},
        CssCase{
            "escapes", "a{b:url(x\\(1\\).png)} c{d:url(\"\\732B.png\")}", {"x(1).png", "猫.png"}},
        CssCase{"not_a_call", "a{b:myurl(x.png)}", {}},
        CssCase{"image_set", "a{b:image-set(url(a.png) 1x, url(b.png) 2x)}", {"a.png", "b.png"}},
        CssCase{"empty_and_unclosed", "a{b:url()} c{d:url(e.png", {"e.png"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zamuro
