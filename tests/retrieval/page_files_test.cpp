/*
 * Tests CollectPageFiles, which parses a page as HTML and returns the files it names. Each file is
 * resolved against the page address or a <base>, kept only if its path's extension is in a
 * FileTypeSet, and listed once per address in document order. Each PageFile carries the address,
 * the reference as decoded from the markup, and a localName. PageFiles also counts in leftOut the
 * files past a limit. Addresses and Collect reduce a result to its address list, with Collect
 * defaulting to kPage and the Media set. The table tests cover <base>, character references,
 * lazy-loading attributes, icons, frames, noscript, JSON-LD and microdata; the plain tests cover
 * broken markup, long pages, the limit and empty input.
 */
#include <gtest/gtest.h>

#include "../support/qstring_printer.h"

#include <QUrl>

#include "page_files.h"

namespace zamuro {
namespace {

const QUrl kPage(QStringLiteral("http://host/dir/page.html"));

// Keeps only each file's address and drops its reference and localName.
QStringList Addresses(const PageFiles& found) {
    QStringList list;
    for (const PageFile& f : found.files) {
        list.append(f.address);
    }
    return list;
}

// The defaults let most tests pass only the page text.
QStringList Collect(const QString& page, const QUrl& address = kPage,
                    const FileTypeSet& types = FileTypeSet::Media()) {
    return Addresses(CollectPageFiles(page, address, types));
}

// One page with every place a page names a file, and some that name none.
// The <meta charset> must not make the parser read the UTF-8 text again.
const char kEveryPlace[] = R"html(<!DOCTYPE html>
<html><head><meta charset="Shift_JIS"><title>Every place</title>
<link rel="shortcut icon" href="/favicon.ico">
<link rel="apple-touch-icon" href="touch.png">
<link rel="stylesheet" href="site.css">
<link rel="image_src" href="share.jpg">
<meta property="og:image" content="https://cdn.example/og.jpg">
<meta property="og:video" content="og.mp4">
<meta property="og:audio" content="og.mp3">
<meta name="twitter:image" content="tw.png">
<meta name="description" content="not-a-file.jpg">
<style>
body { background: url("bg.png") }
.x { background-image: url(  'css/x.webp' ) } /* url(comment.gif) */
</style>
<script>var s = "<img src='script.gif'>";</script>
</head>
<body background="body.gif">
<img src="a.jpg" srcset="a-320.jpg 320w, a-1280.jpg 1280w, a-640.jpg 640w" alt="">
<img data-src="lazy1.jpg" data-srcset="lazy-1x.jpg 1x, lazy-2x.jpg 2x" src="data:image/gif;base64,R0lGOD">
<img data-lazy-src="lazy2.png" data-original="lazy3.png">
<picture><source srcset="p.avif 1x, p@2x.avif 2x" type="image/avif"><source src="p.webp"><img src="p.jpg"></picture>
<video src="v.mp4" poster="poster.jpg"><source src="v.webm"><track src="v.vtt"></video>
<audio src="a.ogg"></audio>
<embed src="e.swf">
<object data="o.swf"><param name="movie" value="param.swf"><param name="loop" value="true"></object>
<applet code="Game.class" codebase="java" archive="game.jar, extra.jar"></applet>
<bgsound src="bg.mid">
<table background="table.gif"><tr><td background="td.gif" style="background:url(cell.png)">x</td></tr></table>
<input type="IMAGE" src="button.gif"><input type="text" src="not-image.gif">
<a href="full.jpg"><img src="thumb.jpg"></a>
<a href="page2.html">text</a> <a href="mailto:x@y.example">m</a> <a href="javascript:go()">j</a>
<img src="./a.jpg"> <img src="a.jpg#again">
<img src="photo.JPG?w=800"> <img src="view.php?f=x.jpg">
<img src="/CGI-BIN/counter.gif">
<div style="background-image:url(div.jpg)"></div>
<!-- <img src="commented.gif"> -->
<img src="&#x732B;.png"> <img src="猫2.png">
</body></html>)html";

TEST(PageFiles, EveryPlaceInDocumentOrder) {
    // vtt is added to the Media extensions so that the <track> file counts too.
    const FileTypeSet types = FileTypeSet::FromExtensions(FileTypeSet::Media().extensions() +
                                                          QStringList{QStringLiteral("vtt")});
    // The srcset rules show here: srcset adds only its largest candidate, a-1280.jpg even though
    // 640w comes later, and density lists give the highest x. The codebase prefixes code and each
    // comma-separated archive entry. Dropped are data: URIs, site.css, the description meta,
    // script text, the CSS comment, the HTML comment, page2.html, mailto and javascript links, the
    // text input, view.php, and the repeats ./a.jpg and a.jpg#again. Unlike the link scanner,
    // CGI-BIN is kept.
    const QStringList expected = {
        "http://host/favicon.ico",         "http://host/dir/touch.png",
        "http://host/dir/share.jpg",       "https://cdn.example/og.jpg",
        "http://host/dir/og.mp4",          "http://host/dir/og.mp3",
        "http://host/dir/tw.png",          "http://host/dir/bg.png",
        "http://host/dir/css/x.webp",      "http://host/dir/body.gif",
        "http://host/dir/a.jpg",           "http://host/dir/a-1280.jpg",
        "http://host/dir/lazy1.jpg",       "http://host/dir/lazy-2x.jpg",
        "http://host/dir/lazy2.png",       "http://host/dir/lazy3.png",
        "http://host/dir/p@2x.avif",       "http://host/dir/p.webp",
        "http://host/dir/p.jpg",           "http://host/dir/v.mp4",
        "http://host/dir/poster.jpg",      "http://host/dir/v.webm",
        "http://host/dir/v.vtt",           "http://host/dir/a.ogg",
        "http://host/dir/e.swf",           "http://host/dir/o.swf",
        "http://host/dir/param.swf",       "http://host/dir/java/Game.class",
        "http://host/dir/java/game.jar",   "http://host/dir/java/extra.jar",
        "http://host/dir/bg.mid",          "http://host/dir/table.gif",
        "http://host/dir/td.gif",          "http://host/dir/cell.png",
        "http://host/dir/button.gif",      "http://host/dir/full.jpg",
        "http://host/dir/thumb.jpg",       "http://host/dir/photo.JPG?w=800",
        "http://host/CGI-BIN/counter.gif", "http://host/dir/div.jpg",
        "http://host/dir/%E7%8C%AB.png",   "http://host/dir/%E7%8C%AB2.png",
    };
    const PageFiles found = CollectPageFiles(QString::fromUtf8(kEveryPlace), kPage, types);
    EXPECT_EQ(Addresses(found), expected);
    // No limit was passed, so nothing is left out.
    EXPECT_EQ(found.leftOut, 0);
    const QList<PageFile>& files = found.files;
    ASSERT_EQ(files.size(), expected.size());
    // The reference keeps the written form, "/favicon.ico", while localName is only the last
    // segment.
    EXPECT_EQ(files[0].reference, QStringLiteral("/favicon.ico"));
    EXPECT_EQ(files[0].localName, QStringLiteral("favicon.ico"));
    // The address holds %E7%8C%AB2.png, but localName turns it back into the UTF-8 name.
    EXPECT_EQ(files.last().localName, QString::fromUtf8("猫2.png"));
    // The reference is decoded from the &#x732B; character reference, and only the address is
    // percent-encoded.
    EXPECT_EQ(files[files.size() - 2].reference, QString::fromUtf8("猫.png"));
}

TEST(PageFiles, TypesBySet) {
    const QString page = QStringLiteral(
        "<img src=a.gif><img src=b.webp><video src=c.mp4></video><a href=d.PDF>d</a>");
    // Classic keeps only the gif among these.
    EXPECT_EQ(Collect(page, kPage, FileTypeSet::Classic()), QStringList{"http://host/dir/a.gif"});
    // Media adds webp and mp4 but not pdf.
    EXPECT_EQ(Collect(page), (QStringList{"http://host/dir/a.gif", "http://host/dir/b.webp",
                                          "http://host/dir/c.mp4"}));
    // FromExtensions({"pdf"}) matches the upper-case ".PDF" too.
    EXPECT_EQ(Collect(page, kPage, FileTypeSet::FromExtensions({"pdf"})),
              QStringList{"http://host/dir/d.PDF"});
}

TEST(PageFiles, QueryAndFragmentDoNotDecideTheType) {
    const QString page = QStringLiteral(
        "<img src='photo.JPG?w=800&amp;h=600'><img src='x.php?f=a.jpg'><img src='b.png#f'>"
        "<img src='c.cgi?img=c.gif'>");
    // The type comes from the path alone. photo.JPG is kept with its query, whose &amp; becomes
    // '&'. x.php and c.cgi are dropped even though their queries name pictures, and the fragment
    // is removed from b.png#f.
    EXPECT_EQ(Collect(page),
              (QStringList{"http://host/dir/photo.JPG?w=800&h=600", "http://host/dir/b.png"}));
}

TEST(PageFiles, SameAddressOnce) {
    const QString page = QStringLiteral(
        "<img src=a.jpg><img src=./a.jpg><img src=/dir/a.jpg><img src=http://host/dir/a.jpg#x>"
        "<img src=a.jpg?v=2><a href=A.jpg>x</a><img srcset='a.jpg 2x'>");
    // Addresses are compared after resolution and with the fragment removed, so five spellings
    // collapse into a.jpg, including the srcset entry. A different query or different case gives a
    // separate address.
    EXPECT_EQ(Collect(page), (QStringList{"http://host/dir/a.jpg", "http://host/dir/a.jpg?v=2",
                                          "http://host/dir/A.jpg"}));
}

struct BaseCase {
    const char* name;
    const char* page;
    // An empty pageAddress stands for a saved page that has no address of its own.
    const char* pageAddress;
    QStringList expected;
};

void PrintTo(const BaseCase& c, std::ostream* os) {
    *os << c.name;
}

class BaseHrefTest : public ::testing::TestWithParam<BaseCase> {};

TEST_P(BaseHrefTest, ResolvesAgainstTheDocumentBase) {
    const BaseCase& c = GetParam();
    EXPECT_EQ(Collect(QString::fromUtf8(c.page), QUrl(QString::fromUtf8(c.pageAddress))),
              c.expected);
}

// A relative base resolves against the page address, and the first <base> that has an href is the
// one used. A <base> with no href and a javascript: base are skipped. A base affects only the
// references after it. On a saved page without a base, references stay as written except that
// character references are decoded and fragments removed, and data: URIs are dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, BaseHrefTest,
    ::testing::Values(BaseCase{"absolute_base",
                               "<base href='http://cdn/pics/'><img src=a.gif>",
                               "http://host/dir/p.html",
                               {"http://cdn/pics/a.gif"}},
                      BaseCase{"relative_base",
                               "<base href='../other/'><img src=a.gif><img src=/b.gif>",
                               "http://host/dir/p.html",
                               {"http://host/other/a.gif", "http://host/b.gif"}},
                      BaseCase{"first_base_wins",
                               "<base href='/one/'><base href='/two/'><img src=a.gif>",
                               "http://host/dir/p.html",
                               {"http://host/one/a.gif"}},
                      BaseCase{"base_without_href_ignored",
                               "<base target=_blank><base href='/two/'><img src=a.gif>",
                               "http://host/dir/p.html",
                               {"http://host/two/a.gif"}},
                      BaseCase{"base_applies_to_what_follows",
                               "<img src=a.gif><base href='http://cdn/'><img src=b.gif>",
                               "http://host/dir/p.html",
                               {"http://host/dir/a.gif", "http://cdn/b.gif"}},
                      BaseCase{"javascript_base_ignored",
                               "<base href='javascript:x'><img src=a.gif>",
                               "http://host/dir/p.html",
                               {"http://host/dir/a.gif"}},
                      BaseCase{"base_on_a_saved_page",
                               "<base href='http://cdn/p/'><img src=a.gif>",
                               "",
                               {"http://cdn/p/a.gif"}},
                      BaseCase{
                          "saved_page_keeps_references_as_written",
                          "<img src='/i/a.gif'><img src='//cdn/b.gif'><img src='c&amp;d.gif#x'>"
                          "<img src='http://h/e.gif'><img src='data:image/gif,x.gif'>",
                          "",
                          {"/i/a.gif", "//cdn/b.gif", "c&d.gif", "http://h/e.gif"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The values reach the type check with their character references decoded:
// an "&" there is part of the name or of the query, never the start of a
// reference still to decode.
struct AmpersandCase {
    const char* name;
    const char* page;
    QStringList expected;
};

void PrintTo(const AmpersandCase& c, std::ostream* os) {
    *os << c.name;
}

// Each row gives a page and the exact address list expected, possibly empty.
class AmpersandTest : public ::testing::TestWithParam<AmpersandCase> {};

TEST_P(AmpersandTest, DecodedValuesAreJudgedAsTheyStand) {
    EXPECT_EQ(Collect(QString::fromUtf8(GetParam().page)), GetParam().expected);
}

// A page name such as a.php is dropped even when its query names a picture. "&#46;" decodes to a
// dot, so p.jpg has a type. "&#63;" decodes to '?', so q?r.jpg has the path "q" and is dropped.
// "&amp;amp;" is decoded only once, leaving "&amp;" as literal text in the name.
INSTANTIATE_TEST_SUITE_P(
    Cases, AmpersandTest,
    ::testing::Values(
        AmpersandCase{"query_names_a_picture", "<a href='a.php?x=1&y=b.jpg'>a</a>", {}},
        AmpersandCase{"encoded_query_names_a_picture",
                      "<img src='a.php?x=1&amp;y=b.jpg'><a href='a.php?x=1&amp;y=c.gif'>c</a>",
                      {}},
        AmpersandCase{"page_name_with_ampersand", "<a href='a&amp;b.php'>a</a>", {}},
        AmpersandCase{"picture_name_with_ampersand",
                      "<img src='x&amp;y.jpg'><a href='z&w.png'>z</a>",
                      {"http://host/dir/x&y.jpg", "http://host/dir/z&w.png"}},
        AmpersandCase{
            "encoded_dot_makes_the_type", "<img src='p&#46;jpg'>", {"http://host/dir/p.jpg"}},
        AmpersandCase{"encoded_question_mark_starts_the_query", "<img src='q&#63;r.jpg'>", {}},
        AmpersandCase{"double_encoded_stays_once_decoded",
                      "<img src='s&amp;amp;t.gif'>",
                      {"http://host/dir/s&amp;t.gif"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The places lazy-loading scripts, icons, frames, fallbacks for readers
// without scripts, linked data and microdata name files in.
struct PlaceCase {
    const char* name;
    const char* page;
    QStringList expected;
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class PlacesTest : public ::testing::TestWithParam<PlaceCase> {};

// Lazy-loading attributes are read on any element: data-original, data-src, data-lazy-src,
// data-bg, data-background, data-full, data-large, data-hi-res, and data-srcset, where the largest
// density is taken. data-bg and data-background may hold several CSS url() values, with &quot;
// decoded. data-href and data-image are not read. Icon rels are matched as whole tokens in any
// case, so "iconic" is refused, and rel=preload counts only with as=image.
TEST_P(PlacesTest, FindsTheFilesNamedThere) {
    EXPECT_EQ(Collect(QString::fromUtf8(GetParam().page)), GetParam().expected);
}

// Frames count only when their src has a kept type. Content in noscript is parsed as markup in
// both head and body. JSON-LD is read only from scripts whose type is application/ld+json, trimmed
// and in any case, and only when the JSON parses. There it takes image values, contentUrl,
// thumbnailUrl, and url inside ImageObject objects or image values, but not logo or a WebPage url.
// Microdata takes image, contentUrl, thumbnailUrl and url-image tokens from content, href, src or
// data, but not from element text.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacesTest,
    ::testing::Values(
        PlaceCase{"lazy_attributes_on_any_element",
                  "<li data-original=a.jpg></li><div data-src=b.png></div>"
                  "<span data-lazy-src=c.gif></span><section data-bg=d.webp></section>"
                  "<div data-background=e.jpg></div><a href=#x data-full=f.jpg>f</a>"
                  "<a data-large=g.jpg></a><figure data-hi-res=h.png></figure>"
                  "<div data-srcset='i-1.jpg 1x, i-2.jpg 2x'></div>",
                  {"http://host/dir/a.jpg", "http://host/dir/b.png", "http://host/dir/c.gif",
                   "http://host/dir/d.webp", "http://host/dir/e.jpg", "http://host/dir/f.jpg",
                   "http://host/dir/g.jpg", "http://host/dir/h.png", "http://host/dir/i-2.jpg"}},
        PlaceCase{"lazy_background_written_as_css",
                  "<div data-bg=\"url('/a.jpg')\"></div>"
                  "<div data-background='url(&quot;b.png&quot;), url(c.webp)'></div>",
                  {"http://host/a.jpg", "http://host/dir/b.png", "http://host/dir/c.webp"}},
        PlaceCase{"other_data_attributes_and_other_types_left",
                  "<div data-href=a.jpg data-image=b.jpg></div><button data-src=/api/more.json>"
                  "</button><div data-original=page.html data-large=true></div>",
                  {}},
        PlaceCase{"every_kind_of_icon",
                  "<link rel=mask-icon href=m.svg><link rel=android-icon href=a.png>"
                  "<link rel='alternate ICON' href=x.ico><link rel=fluid-icon href=f.png>"
                  "<link rel=apple-touch-icon-precomposed href=p.png>"
                  "<link rel=iconic href=no1.png><link rel=stylesheet href=no2.png>"
                  "<link rel=preload as=image href=hero.webp>"
                  "<link rel=preload as=script href=app.js>",
                  {"http://host/dir/m.svg", "http://host/dir/a.png", "http://host/dir/x.ico",
                   "http://host/dir/f.png", "http://host/dir/p.png", "http://host/dir/hero.webp"}},
        PlaceCase{"frames_of_a_kept_type",
                  "<iframe src=banner.gif></iframe><iframe src=page.html></iframe>"
                  "<iframe src='https://video.example/embed/1'></iframe>"
                  "<frameset><frame src=title.JPG><frame src=menu.htm></frameset>",
                  {"http://host/dir/banner.gif", "http://host/dir/title.JPG"}},
        PlaceCase{
            "noscript_content_is_markup",
            "<html><head><noscript><img src=head.gif></noscript></head><body>"
            "<img data-src=lazy.jpg src=blank.gif><noscript><img src=lazy.jpg>"
            "<img src=only.png><video src=v.mp4></video></noscript></body></html>",
            {"http://host/dir/head.gif", "http://host/dir/lazy.jpg", "http://host/dir/blank.gif",
             "http://host/dir/only.png", "http://host/dir/v.mp4"}},
        PlaceCase{"json_ld_strings_lists_and_objects",
                  R"(<script type="application/ld+json">{"@type":"Product",
                  "image":["/p/1.jpg","p/2.jpg",{"@type":"ImageObject","url":"p/3.png"}],
                  "offers":{"url":"/buy.html"},"logo":"no.png"}</script>)",
                  {"http://host/p/1.jpg", "http://host/dir/p/2.jpg", "http://host/dir/p/3.png"}},
        PlaceCase{
            "json_ld_nested_and_graph",
            R"(<script type=" Application/LD+JSON ">{"@graph":[
                  {"@type":"VideoObject","contentUrl":"v.mp4","thumbnailUrl":["t1.jpg","t2.jpg"]},
                  {"@type":"ImageObject","url":"i.webp"},{"@type":"WebPage","url":"w.jpg"},
                  {"author":{"image":{"url":"a.png","contentUrl":"a-full.png"}}}]}</script>)",
            {"http://host/dir/v.mp4", "http://host/dir/t1.jpg", "http://host/dir/t2.jpg",
             "http://host/dir/i.webp", "http://host/dir/a.png", "http://host/dir/a-full.png"}},
        PlaceCase{"json_ld_top_level_list",
                  R"(<script type="application/ld+json">[{"image":"a.jpg"},{"image":"b.jpg"}])"
                  R"(</script>)",
                  {"http://host/dir/a.jpg", "http://host/dir/b.jpg"}},
        PlaceCase{"broken_json_and_other_scripts_name_nothing",
                  R"(<script type="application/ld+json">{"image":"a.jpg",</script>)"
                  R"(<script>var x = {"image":"b.jpg"};</script>)"
                  R"(<script type="application/json">{"image":"c.jpg"}</script>)"
                  R"(<script type="application/ld+json">{"image":"d.jpg"}</script>)",
                  {"http://host/dir/d.jpg"}},
        PlaceCase{"microdata_addresses",
                  "<div itemscope><meta itemprop=image content=m.jpg>"
                  "<link itemprop=contentUrl href=l.mp4><img itemprop=image src=i.png>"
                  "<a itemprop='url image' href=a.jpg>a</a>"
                  "<span itemprop=image>s.jpg</span><meta itemprop=name content=n.jpg>"
                  "<meta itemprop=thumbnailUrl content=t.webp>"
                  "<object itemprop=contentUrl data=o.swf></object></div>",
                  {"http://host/dir/m.jpg", "http://host/dir/l.mp4", "http://host/dir/i.png",
                   "http://host/dir/a.jpg", "http://host/dir/t.webp", "http://host/dir/o.swf"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageFiles, BrokenMarkupIsRecovered) {
    const QString page = QStringLiteral(
        "<p><img src=a.gif><table><td background=c.gif><img src='d.gif' alt=x</div></span>"
        "</b></table></td><img src=e.gif>");
    // Only membership is checked, so where d.gif lands, with its tag left unclosed, is not fixed.
    const QStringList files = Collect(page);
    EXPECT_TRUE(files.contains(QStringLiteral("http://host/dir/a.gif")));
    EXPECT_TRUE(files.contains(QStringLiteral("http://host/dir/c.gif")));
    EXPECT_TRUE(files.contains(QStringLiteral("http://host/dir/e.gif")));
}

TEST(PageFiles, FirstCharactersDoNotMakeItAnotherEncoding) {
    // "\0\0\0<" and "<\0?\0" are how UCS-4 and UTF-16 pages begin.
    EXPECT_EQ(Collect(QString(3, QChar(0)) + QStringLiteral("<img src=a.gif>")),
              QStringList{"http://host/dir/a.gif"});
    // Starting with '<', NUL and '?' must not switch the reading to another encoding either.
    EXPECT_EQ(Collect(QStringLiteral("<") + QChar(0) + QStringLiteral("?<img src=b.gif>")),
              QStringList{"http://host/dir/b.gif"});
}

TEST(PageFiles, LongPageReadInPieces) {
    // The parser gets the text in pieces of 16 Ki code units: a character
    // beyond the BMP in an address across the end of the first, a NUL inside
    // another, files before, between and after.
    const QString start = QStringLiteral("<img src=a.gif><p>");
    const QString tag = QStringLiteral("<img src=\"");
    // The filler makes the page 16383 units long. The emoji's high surrogate therefore lands at
    // index 16383, the last unit of the first piece, and its low surrogate at 16384.
    QString page = start + QString(16 * 1024 - 1 - start.size() - tag.size(), u'x') + tag;
    ASSERT_EQ(page.size(), 16 * 1024 - 1);
    page += QString::fromUtf8("\U0001F600.png\"><p>");
    // 100001 more units, with a NUL in the middle, span several further pieces before last.gif.
    page += QString(50000, u'y') + QChar(0) + QString(50000, u'z');
    page += QStringLiteral("<img src=last.gif>");
    // The emoji reaches the address as its UTF-8 bytes in percent form.
    EXPECT_EQ(Collect(page),
              (QStringList{"http://host/dir/a.gif", "http://host/dir/%F0%9F%98%80.png",
                           "http://host/dir/last.gif"}));
}

TEST(PageFiles, FilesPastTheLimitAreCountedNotKept) {
    const QString page = QStringLiteral(
        "<img src=a.gif><img src=a.gif><img src=b.gif><img src=c.gif><a href=page.html>p</a>"
        "<img src=d.gif>");
    const std::unique_ptr<PageReader> reader = MakeLibxmlPageReader();
    // With a limit of 2, the repeated a.gif counts once and a.gif and b.gif are kept. c.gif and
    // d.gif make leftOut 2, and page.html does not count. MakeLibxmlPageReader supplies the reader
    // that this five-argument form needs.
    const PageFiles found = CollectPageFiles(page, kPage, FileTypeSet::Media(), *reader, 2);
    EXPECT_EQ(Addresses(found), (QStringList{"http://host/dir/a.gif", "http://host/dir/b.gif"}));
    EXPECT_EQ(found.leftOut, 2);
}

TEST(PageFiles, EmptyAndPlainTextPages) {
    EXPECT_TRUE(Collect(QString()).isEmpty());
    // A bare file name in running text is not a reference, so it gives nothing.
    EXPECT_TRUE(Collect(QStringLiteral("just a.gif text")).isEmpty());
}

}  // namespace
}  // namespace zamuro
