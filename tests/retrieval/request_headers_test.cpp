// The page and every file go out with the same User-Agent and the headers
// the user added.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "harvest_job.h"
#include "local_server.h"
#include "test_host.h"

namespace zamuro {
namespace {

using testing::LocalServer;

using Host = testing::TestHost;

// Each case gives the agent and the extra header lines to set, then what every request must carry:
// agentSent is matched only as a prefix of User-Agent, and each name in seen must be present with
// exactly that value.
struct HeaderCase {
    const char* name;
    const char* userAgent;  // set; empty: the default
    QStringList headers;
    const char* agentSent;  // what the server sees, as a prefix
    std::vector<std::pair<std::string, std::string>> seen;
};

class RequestHeaders : public ::testing::TestWithParam<HeaderCase> {};

// The page embeds two files, so a finished run makes exactly three requests, and each one is
// checked; a header that reaches the page but not the file fetches fails the test.
TEST_P(RequestHeaders, PageAndFilesCarryThem) {
    const HeaderCase& c = GetParam();
    LocalServer server;
    server.Serve("/page.html", "<embed src=\"a.gif\"><embed src=\"b.gif\">", "text/html");
    server.Serve("/a.gif", "a");
    server.Serve("/b.gif", "b");
    QTemporaryDir folder;
    Host host;
    host.address = server.Url(QStringLiteral("/page.html"));
    host.folder = folder.path();
    HarvestSettings settings;
    settings.transfer.userAgent = QString::fromUtf8(c.userAgent);
    settings.transfer.headers = c.headers;

    // RunHarvest takes the same host object twice, so it is passed as both arguments.
    ASSERT_EQ(testing::RunHarvest(host, host, settings), HarvestOutcome::Finished);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& r : requests) {
        const auto agent = r.headers.find("User-Agent");
        ASSERT_NE(agent, r.headers.end()) << r.path;
        // With start position 0, rfind can only match at the very beginning, so the default case
        // passes whatever version text follows "ZAMURO/".
        EXPECT_EQ(agent->second.rfind(c.agentSent, 0), 0u) << agent->second;
        for (const auto& [name, value] : c.seen) {
            const auto it = r.headers.find(name);
            ASSERT_NE(it, r.headers.end()) << r.path << " " << name;
            EXPECT_EQ(it->second, value);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequestHeaders,
    ::testing::Values(HeaderCase{"default_agent_names_the_program", "", {}, "ZAMURO/", {}},
                      HeaderCase{"agent_and_headers_given",
                                 "Probe/2.0 (test)",
                                 {"X-Token: abc", "Accept-Language: ja"},
                                 "Probe/2.0 (test)",
                                 {{"X-Token", "abc"}, {"Accept-Language", "ja"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zamuro
