/*
 * Checks RefererFor, which picks the Referer value for a file request from the page's address. For
 * the same origin it gives the full page address without fragment or credentials; across origins
 * it gives only the origin. It gives nothing from https to http, from a page that is not http, or
 * from an empty page. A separate test shows that a very long same-origin address falls back to the
 * origin.
 */
#include <gtest/gtest.h>

#include "../support/qstring_printer.h"

#include <QUrl>

#include "referer.h"

namespace zamuro {
namespace {

struct RefererCase {
    const char* name;
    const char* page;
    const char* file;
    const char* expected;  // "" for no Referer
};

void PrintTo(const RefererCase& c, std::ostream* os) {
    *os << c.name;
}

class RefererTest : public ::testing::TestWithParam<RefererCase> {};

// Both addresses are parsed from UTF-8 into QUrl, and an expected "" must come back as an empty
// string.
TEST_P(RefererTest, FollowsStrictOriginWhenCrossOrigin) {
    const RefererCase& c = GetParam();
    EXPECT_EQ(RefererFor(QUrl(QString::fromUtf8(c.page)), QUrl(QString::fromUtf8(c.file))),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefererTest,
    ::testing::Values(
        RefererCase{"same_origin_full_address", "http://h/dir/p.html?q=1", "http://h/a.gif",
                    "http://h/dir/p.html?q=1"},
        RefererCase{"fragment_and_user_removed", "https://me:pw@h/p.html#top", "https://h/a.gif",
                    "https://h/p.html"},
        RefererCase{"default_port_is_same_origin", "http://h:80/p", "http://h/a.gif", "http://h/p"},
        RefererCase{"other_port_is_other_origin", "http://127.0.0.1:8080/dir/p.html",
                    "http://127.0.0.1:8081/a.gif", "http://127.0.0.1:8080/"},
        RefererCase{"other_host_origin_only", "https://h/dir/p.html?q", "https://cdn/a.gif",
                    "https://h/"},
        RefererCase{"http_to_https_origin_only", "http://h/p", "https://h/a.gif", "http://h/"},
        RefererCase{"https_to_http_none", "https://h/p", "http://h/a.gif", ""},
        RefererCase{"host_only_page", "http://h", "http://h/a.gif", "http://h/"},
        RefererCase{"non_http_page_none", "file:///tmp/p.html", "http://h/a.gif", ""},
        RefererCase{"no_page_none", "", "http://h/a.gif", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The page address carries a 5000-character query. Even though the file is on the same origin,
// only the origin is expected.
TEST(Referer, VeryLongAddressSendsTheOrigin) {
    const QUrl page(QStringLiteral("http://h/p?") + QString(5000, u'x'));
    EXPECT_EQ(RefererFor(page, QUrl(QStringLiteral("http://h/a.gif"))),
              QStringLiteral("http://h/"));
}

}  // namespace
}  // namespace zamuro
