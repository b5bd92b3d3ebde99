// What decides which linked pages a harvest reads: robots.txt, the page's
// links and its next page, and what "the same site" is.
#include <gtest/gtest.h>

#include <QUrl>

#include "file_types.h"
#include "followed_pages.h"
#include "page_links.h"
#include "robots_txt.h"

namespace zamuro {
namespace {

struct RobotsCase {
    const char* name;
    const char* robots;
    const char* path;  // of http://example.org
    bool allowed;
};

void PrintTo(const RobotsCase& c, std::ostream* os) {
    *os << c.name;
}

class RobotsTxtTest : public ::testing::TestWithParam<RobotsCase> {};

TEST_P(RobotsTxtTest, DecidesAsTheProtocolSays) {
    const RobotsCase& c = GetParam();
    // The agent name is passed in upper case while the rows write zamuro or ZaMuRo/2.0, so group
    // matching must ignore case and anything after a slash.
    const RobotsTxt robots = RobotsTxt::Parse(QByteArray(c.robots), u"ZAMURO");
    EXPECT_EQ(robots.Allows(QUrl(QStringLiteral("http://example.org") + QString::fromUtf8(c.path))),
              c.allowed);
}

// A group naming this agent replaces the * group, agents listed back to back share one group, and
// the longest matching rule wins, with a tie going to Allow. In a rule, * matches any run of
// characters, $ anchors the end, and the query is part of the matched path. Comments, blank lines,
// CR LF, spaces around the colon and any case of field name are accepted. Rules before any
// User-agent are ignored, and a User-agent after rules starts a new group. Percent-encoded paths
// match unencoded rules, and /robots.txt stays allowed even under Disallow: /.
INSTANTIATE_TEST_SUITE_P(
    Rules, RobotsTxtTest,
    ::testing::Values(
        RobotsCase{"Empty", "", "/a.html", true},
        RobotsCase{"StarGroupDisallows", "User-agent: *\nDisallow: /private/\n", "/private/a.html",
                   false},
        RobotsCase{"PrefixOnly", "User-agent: *\nDisallow: /private/\n", "/privately.html", true},
        RobotsCase{"EmptyDisallowAllowsAll", "User-agent: *\nDisallow:\n", "/a.html", true},
        RobotsCase{"OurGroupWinsOverStar",
                   "User-agent: *\nDisallow: /\n\nUser-agent: zamuro\nDisallow: /x\n", "/a.html",
                   true},
        RobotsCase{"OurGroupAnyCaseAndVersion", "User-agent: ZaMuRo/2.0\nDisallow: /\n", "/a.html",
                   false},
        RobotsCase{"OtherProgramsGroupIgnored", "User-agent: otherbot\nDisallow: /\n", "/a.html",
                   true},
        RobotsCase{"GroupOfSeveralAgents",
                   "User-agent: otherbot\nUser-agent: zamuro\nDisallow: /a\n", "/a.html", false},
        RobotsCase{"LongestMatchAllows",
                   "User-agent: *\nDisallow: /gallery/\nAllow: /gallery/public/\n",
                   "/gallery/public/1.html", true},
        RobotsCase{"LongestMatchDisallows",
                   "User-agent: *\nAllow: /gallery/\nDisallow: /gallery/secret\n",
                   "/gallery/secret.html", false},
        RobotsCase{"TieGoesToAllow", "User-agent: *\nDisallow: /page\nAllow: /page\n", "/page",
                   true},
        RobotsCase{"StarInPath", "User-agent: *\nDisallow: /*.php\n", "/dir/index.php?x=1", false},
        RobotsCase{"DollarAnchorsTheEnd", "User-agent: *\nDisallow: /*.php$\n",
                   "/dir/index.php?x=1", true},
        RobotsCase{"DollarMatchesTheEnd", "User-agent: *\nDisallow: /*.php$\n", "/dir/index.php",
                   false},
        RobotsCase{"QueryIsMatched", "User-agent: *\nDisallow: /*?sort=\n", "/list.html?sort=date",
                   false},
        RobotsCase{"CommentsAndBlanks",
                   "# ours\n  User-Agent :  *  # everyone\n\tDISALLOW : /tmp # no\n", "/tmp/a",
                   false},
        RobotsCase{"CrLfLines", "User-agent: *\r\nDisallow: /b\r\n", "/b.html", false},
        RobotsCase{"RulesBeforeAnyAgentIgnored", "Disallow: /\nUser-agent: *\nAllow: /\n",
                   "/a.html", true},
        RobotsCase{"NewGroupAfterRules",
                   "User-agent: *\nDisallow: /a\nUser-agent: otherbot\nDisallow: /b\n", "/b.html",
                   true},
        RobotsCase{"EncodedPathMatchesUnencodedRule", "User-agent: *\nDisallow: /写真/\n",
                   "/%E5%86%99%E7%9C%9F/1.html", false},
        RobotsCase{"RobotsTxtItselfAllowed", "User-agent: *\nDisallow: /\n", "/robots.txt", true}),
    [](const ::testing::TestParamInfo<RobotsCase>& info) { return info.param.name; });

// Only the first RobotsTxt::kMaxBytes bytes are parsed. The rule before a filler comment of
// exactly that many '#' bytes applies, while the rule after it is never read, so /late stays
// allowed.
TEST(RobotsTxtLimit, ReadsOnlyTheFirstPart) {
    QByteArray text = "User-agent: *\nDisallow: /early\n";
    text += QByteArray(RobotsTxt::kMaxBytes, '#') + "\nDisallow: /late\n";
    const RobotsTxt robots = RobotsTxt::Parse(text, u"ZAMURO");
    EXPECT_FALSE(robots.Allows(QUrl(QStringLiteral("http://example.org/early"))));
    EXPECT_TRUE(robots.Allows(QUrl(QStringLiteral("http://example.org/late"))));
}

// What the server's answer to /robots.txt makes of the host.
struct AnswerCase {
    // kind, reason and status describe the RetrievalError the fake fetch throws; allowed is the
    // expected verdict for every path on that host.
    const char* name;
    RetrievalError::Kind kind;
    RetrievalError::Reason reason;
    long status;
    bool allowed;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class RobotsAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

// The fetch callback counts its calls and always throws, so the verdict comes only from how
// RobotsRules maps the error. Asking twice, the second time with the host in another case, must
// still fetch once, so the result is kept per host and port.
TEST_P(RobotsAnswerTest, DecidesTheHostOncePerRun) {
    const AnswerCase& c = GetParam();
    int fetches = 0;
    RobotsRules rules(
        [&](const QString& address, const TransferClient::ByteSink&) {
            ++fetches;
            // robots.txt is asked for on the page's scheme, host and explicit port.
            EXPECT_EQ(address, QStringLiteral("http://example.org:8080/robots.txt"));
            throw RetrievalError(c.kind, c.reason, address, QStringLiteral("test"), c.status);
        },
        QStringLiteral("ZAMURO"));
    EXPECT_EQ(rules.Allows(QUrl(QStringLiteral("http://example.org:8080/a.html"))), c.allowed);
    EXPECT_EQ(rules.Allows(QUrl(QStringLiteral("http://EXAMPLE.org:8080/b.html"))), c.allowed);
    EXPECT_EQ(fetches, 1);
}

// A 404 or 403 answer means there are no rules, so everything is allowed. A 503, a time-out or a
// refused connection disallows the whole host.
INSTANTIATE_TEST_SUITE_P(
    Answers, RobotsAnswerTest,
    ::testing::Values(AnswerCase{"NotFoundAllows", RetrievalError::Kind::Http,
                                 RetrievalError::Reason::HttpStatus, 404, true},
                      AnswerCase{"ForbiddenAllows", RetrievalError::Kind::Http,
                                 RetrievalError::Reason::HttpStatus, 403, true},
                      AnswerCase{"ServerErrorDisallows", RetrievalError::Kind::Http,
                                 RetrievalError::Reason::HttpStatus, 503, false},
                      AnswerCase{"TimeOutDisallows", RetrievalError::Kind::Network,
                                 RetrievalError::Reason::TimedOut, 0, false},
                      AnswerCase{"RefusedDisallows", RetrievalError::Kind::Network,
                                 RetrievalError::Reason::CannotConnect, 0, false}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// The fake server sends one rule, then up to 1000 blocks of 64 KiB. The sink it is given throws a
// RetrievalError once the limit is passed, and the callback rethrows it. The rule read before the
// stop still applies, and the filler bytes the sink accepted stay within kMaxBytes.
TEST(RobotsRulesTest, ReadsWhatTheServerSentAndStopsAtTheLimit) {
    qint64 sent = 0;
    bool stopped = false;
    RobotsRules rules(
        [&](const QString&, const TransferClient::ByteSink& sink) {
            sink(QByteArray("User-agent: *\nDisallow: /no\n"));
            const QByteArray filler(64 * 1024, '#');
            try {
                // An endless robots.txt: the reader stops it.
                for (int i = 0; i < 1000; ++i) {
                    sink(filler);
                    sent += filler.size();
                }
            } catch (const RetrievalError&) {
                stopped = true;
                // Rethrowing hands the stop back to RobotsRules, which must treat it as the end of
                // the text rather than as a failed fetch: /no is still refused and /yes allowed.
                throw;
            }
        },
        QStringLiteral("ZAMURO"));
    EXPECT_FALSE(rules.Allows(QUrl(QStringLiteral("http://example.org/no.html"))));
    EXPECT_TRUE(rules.Allows(QUrl(QStringLiteral("http://example.org/yes.html"))));
    EXPECT_TRUE(stopped);
    EXPECT_LE(sent, RobotsTxt::kMaxBytes);
}

// Unlike HTTP and network errors, a Cancelled error is not turned into a verdict; Allows lets it
// propagate so the run can stop.
TEST(RobotsRulesTest, CancellationLeavesIt) {
    RobotsRules rules(
        [](const QString& address, const TransferClient::ByteSink&) {
            throw RetrievalError(RetrievalError::Kind::Cancelled, address,
                                 QStringLiteral("cancelled"));
        },
        QStringLiteral("ZAMURO"));
    EXPECT_THROW(rules.Allows(QUrl(QStringLiteral("http://example.org/a.html"))), RetrievalError);
}

// Two URLs and whether SameSite should treat them as one site.
struct SiteCase {
    const char* a;
    const char* b;
    bool same;
};

class SameSiteTest : public ::testing::TestWithParam<SiteCase> {};

TEST_P(SameSiteTest, IsHostAndPort) {
    EXPECT_EQ(
        SameSite(QUrl(QString::fromUtf8(GetParam().a)), QUrl(QString::fromUtf8(GetParam().b))),
        GetParam().same)
        << GetParam().a << " " << GetParam().b;
}

INSTANTIATE_TEST_SUITE_P(
    Sites, SameSiteTest,
    ::testing::Values(SiteCase{"http://example.org/a", "http://example.org/b/c?d", true},
                      SiteCase{"http://example.org/", "https://example.org/", true},
                      SiteCase{"http://example.org/", "http://EXAMPLE.org:80/", true},
                      SiteCase{"http://example.org/", "http://www.example.org/", false},
                      SiteCase{"http://127.0.0.1:8080/", "http://127.0.0.1:8081/", false},
                      SiteCase{"http://127.0.0.1:8080/", "http://127.0.0.1/", false}));

struct LinksCase {
    const char* name;
    const char* page;
    QStringList pages;
    const char* next;
};

void PrintTo(const LinksCase& c, std::ostream* os) {
    *os << c.name;
}

class PageLinksTest : public ::testing::TestWithParam<LinksCase> {};

TEST_P(PageLinksTest, FindsPagesAndTheNextOne) {
    const LinksCase& c = GetParam();
    // ModeDefault in whole-page mode is the Media set, so links to pictures and movies count as
    // files and are kept out of pages.
    const PageLinks links = CollectPageLinks(
        QString::fromUtf8(c.page), QUrl(QStringLiteral("http://example.org/g/")),
        FileTypeSet::ForChoice(TypeChoice::ModeDefault, ReadingMode::WholePage, {}));
    EXPECT_EQ(links.pages, c.pages);
    EXPECT_EQ(links.next, QString::fromUtf8(c.next));
}

// Links to files of the set (JPG in any case, mp4) are not pages, while other hrefs are, with the
// fragment dropped and duplicates kept once. mailto, javascript and ftp links, anchors without
// href and area tags are ignored. rel=next on a link or anchor, among other rel words and quoted
// or not, sets next; the first one wins, and a next anchor is also a page. A later base href
// changes only the links after it, and &amp; is decoded.
INSTANTIATE_TEST_SUITE_P(
    Links, PageLinksTest,
    ::testing::Values(
        LinksCase{"PagesNotFiles",
                  "<a href='p1.html'><img src='t1.jpg'></a><a href='full.JPG'>x</a>"
                  "<a href='p2.php?id=3#top'>y</a><a href='movie.mp4'>z</a><a href='list/'>w</a>",
                  {"http://example.org/g/p1.html", "http://example.org/g/p2.php?id=3",
                   "http://example.org/g/list/"},
                  ""},
        LinksCase{"EachOnceInPageOrder",
                  "<a href='b.html'></a><a href='a.html'></a><a href='b.html#x'></a>",
                  {"http://example.org/g/b.html", "http://example.org/g/a.html"},
                  ""},
        LinksCase{"NotFetchableLeftOut",
                  "<a href='mailto:a@example.org'></a><a href='javascript:go()'></a>"
                  "<a href='ftp://example.org/x'></a><a>no href</a><area href='m.html'>",
                  {},
                  ""},
        LinksCase{"NextOnLink",
                  "<head><link rel='stylesheet' href='s.css'><link rel='next' href='?page=2'>"
                  "</head>",
                  {},
                  "http://example.org/g/?page=2"},
        LinksCase{"NextOnAnchorIsAlsoAPage",
                  "<a rel='nofollow next' href='/g/2.html'>次へ</a><a rel=next href=3.html></a>",
                  {"http://example.org/g/2.html", "http://example.org/g/3.html"},
                  "http://example.org/g/2.html"},
        LinksCase{"BaseHrefCounts",
                  "<a href='a.html'></a><base href='http://other.example/x/'><a href='b.html'></a>",
                  {"http://example.org/g/a.html", "http://other.example/x/b.html"},
                  ""},
        LinksCase{"EntitiesDecoded",
                  "<a href='p.html?a=1&amp;b=2'></a>",
                  {"http://example.org/g/p.html?a=1&b=2"},
                  ""}),
    [](const ::testing::TestParamInfo<LinksCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zamuro
