/*
 * Checks that HtmlText gives the text a browser would show: tags dropped, named, hex and decimal
 * entities decoded, and an unknown entity or lone ampersand kept as written.
 */
#include <gtest/gtest.h>

#include "html_text.h"

namespace zamuro {
namespace {

TEST(HtmlText, IsWhatABrowserShows) {
    struct Case {
        const char* html;
        const char* text;
    };
    const Case cases[] = {
        {"", ""},
        {"Cats &amp; Dogs", "Cats & Dogs"},
        {"&#x3042;&#12354;&lt;&gt;&quot;", "ああ<>\""},
        {"a <b>bold</b> c", "a bold c"},
        {"&lt;script&gt;x&lt;/script&gt;", "<script>x</script>"},
        {"&unknown; & alone", "&unknown; & alone"},
        {"猫の写真", "猫の写真"},
    };
    for (const Case& c : cases) {
        // EXPECT rather than ASSERT, so every case runs and each failure names its input html.
        EXPECT_EQ(HtmlText(QString::fromUtf8(c.html)), QString::fromUtf8(c.text)) << c.html;
    }
}

}  // namespace
}  // namespace zamuro
