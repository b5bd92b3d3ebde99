/*
 * Checks PageHoldsScripts against small pages, one parameterized case each. A script element
 * counts when it holds code or names a source, whatever the case of its tags, and also when its
 * type is a module or a JavaScript type. The word "script" in text does not count, nor does an
 * escaped or commented-out tag. Data types such as ld+json or a template do not count either, nor
 * does a script that is blank or has an empty source.
 */
#include <gtest/gtest.h>

#include "page_scripts.h"

#include <QString>

namespace zamuro {
namespace {

struct ScriptCase {
    const char* name;
    const char* page;
    bool holdsScripts;
};

// Lets gtest print each case by its name rather than the raw bytes of the struct.
void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

class PageScriptsTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(PageScriptsTest, TellsWhetherThePageRunsScripts) {
    EXPECT_EQ(PageHoldsScripts(QString::fromUtf8(GetParam().page)), GetParam().holdsScripts);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageScriptsTest,
    ::testing::Values(
        ScriptCase{"inline_code", "<body><div id=app></div><script>render()</script>", true},
        ScriptCase{"external_code", "<head><SCRIPT SRC=app.js></SCRIPT></head><body></body>", true},
        ScriptCase{"module", "<script type=module src=main.mjs></script>", true},
        ScriptCase{"javascript_types",
                   "<script type='text/JavaScript'>go()</script>"
                   "<script type='application/x-javascript'></script>",
                   true},
        ScriptCase{"plain_page", "<html><body><img src=a.gif><p>script</p></body></html>", false},
        ScriptCase{"script_in_text_or_comment",
                   "<p>&lt;script&gt;x()&lt;/script&gt;</p><!-- <script>y()</script> -->", false},
        ScriptCase{"data_only",
                   "<script type='application/ld+json'>{\"image\":\"a.jpg\"}</script>"
                   "<script type=text/template><div></div></script>",
                   false},
        ScriptCase{"empty_script", "<script>  \n </script><script src=''></script>", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zamuro
