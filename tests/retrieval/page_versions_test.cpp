// Where the whole-page reading says a page named each file, which files the
// page's structure ties together as versions of one picture, and the plan's
// --largest-only choice among them.
#include <gtest/gtest.h>

#include "../support/qstring_printer.h"

#include <QUrl>

#include "harvest_plan.h"
#include "page_files.h"

namespace zamuro {
namespace {

const QUrl kPage(QStringLiteral("http://host/dir/page.html"));

// Reads a body as a whole page limited to media file types, the one reading all the parameterized
// cases share.
PageFiles Read(const char* body) {
    return CollectPageFiles(QString::fromUtf8(body), kPage, FileTypeSet::Media());
}

// "name:group" for each file in page order, "-" for no group.
QString Groups(const PageFiles& found) {
    QStringList parts;
    for (const PageFile& file : found.files) {
        // A negative versionGroup means the file is in no group. A lone a.jpg gives "a.jpg:-", and
        // the first group of a page gives ":0".
        parts << file.localName + u':' +
                     (file.versionGroup < 0 ? QStringLiteral("-")
                                            : QString::number(file.versionGroup));
    }
    return parts.join(u' ');
}

// The names --largest-only keeps, in page order.
QString Largest(const PageFiles& found, const FileFilters& filters = {}) {
    // LargerVersions answers once for each file, at the same index. The loop below keeps each file
    // whose entry is negative, and any other entry marks a file that --largest-only drops. With no
    // filters given, the default FileFilters apply.
    const std::vector<qsizetype> larger = LargerVersions(found.files, filters);
    QStringList kept;
    for (qsizetype i = 0; i < found.files.size(); ++i) {
        if (larger[size_t(i)] < 0) {
            kept << found.files[i].localName;
        }
    }
    return kept.join(u' ');
}

// One page per case: groups is the text Groups() must give for it, and largest the text Largest()
// must give.
struct VersionCase {
    const char* name;
    const char* body;
    const char* groups;
    const char* largest;
};

class VersionGroupsTest : public ::testing::TestWithParam<VersionCase> {};

// Both expectations come from one reading, so each case pins the grouping and the choice made from
// it together.
TEST_P(VersionGroupsTest, GroupsFollowThePageStructure) {
    const PageFiles found = Read(GetParam().body);
    EXPECT_EQ(Groups(found), QString::fromUtf8(GetParam().groups));
    EXPECT_EQ(Largest(found), QString::fromUtf8(GetParam().largest));
}

// The expected lists show several rules. A link joins a picture only when the picture is inside it
// and the link names a media file, not a page. Only the largest srcset candidate is listed beside
// src: l.jpg at 1280w, while m.jpg at 640w and xs.jpg at 320w are absent. A 2x candidate outranks
// src, and data-full, data-hi-res and data-src outrank a plain or placeholder src. Poster and
// data-bg stay apart. A repeated thumbnail stays in its first group, and groups are numbered from
// 0 in page order.
INSTANTIATE_TEST_SUITE_P(
    Pages, VersionGroupsTest,
    ::testing::Values(
        VersionCase{"LinkAroundThumbnail", R"(<a href="full.jpg"><img src="thumb.jpg"></a>)",
                    "full.jpg:0 thumb.jpg:0", "full.jpg"},
        VersionCase{
            "LinkToAPageIsNoVersion",
            R"(<a href="page.html"><img src="t.jpg"></a><a href="a.mp3"><img src="u.jpg"></a>)",
            "t.jpg:- a.mp3:- u.jpg:-", "t.jpg a.mp3 u.jpg"},
        VersionCase{"PictureAfterTheLinkEndedIsNot",
                    R"(<a href="full.jpg">see</a><img src="t.jpg">)", "full.jpg:- t.jpg:-",
                    "full.jpg t.jpg"},
        VersionCase{"SrcsetByWidth",
                    R"(<img src="s.jpg" srcset="m.jpg 640w, l.jpg 1280w, xs.jpg 320w">)",
                    "s.jpg:0 l.jpg:0", "l.jpg"},
        VersionCase{"SrcsetByDensity", R"(<img srcset="a2.jpg 2x" src="a.jpg">)",
                    "a2.jpg:0 a.jpg:0", "a2.jpg"},
        VersionCase{"DataFullBesideSrc", R"(<img src="t.jpg" data-full="f.jpg" alt="">)",
                    "t.jpg:0 f.jpg:0", "f.jpg"},
        VersionCase{"DataHiResOverLazySrc", R"(<div data-hi-res="h.jpg" data-src="m.jpg"></div>)",
                    "h.jpg:0 m.jpg:0", "h.jpg"},
        VersionCase{"LazySrcOverPlaceholder", R"(<img src="blank.gif" data-src="real.jpg">)",
                    "blank.gif:0 real.jpg:0", "real.jpg"},
        VersionCase{"SeparateImagesAreSeparate", R"(<img src="a.jpg"><img src="b.jpg">)",
                    "a.jpg:- b.jpg:-", "a.jpg b.jpg"},
        VersionCase{
            "SourcesOfOnePicture",
            R"(<picture><source srcset="p.webp 800w"><source srcset="q.avif 400w"><img src="p.jpg"></picture><img src="after.jpg">)",
            "p.webp:0 q.avif:0 p.jpg:0 after.jpg:-", "p.webp after.jpg"},
        VersionCase{
            "LinkedPictureElement",
            R"(<a href="big.jpg"><picture><source srcset="m.webp 2x"><img src="s.jpg"></picture></a>)",
            "big.jpg:0 m.webp:0 s.jpg:0", "big.jpg"},
        VersionCase{"PosterIsNotAVersionOfTheVideo",
                    R"(<video src="v.mp4" poster="p.jpg"><source src="v.webm"></video>)",
                    "v.mp4:- p.jpg:- v.webm:-", "v.mp4 p.jpg v.webm"},
        VersionCase{"BackgroundIsNotAVersion", R"(<img src="a.jpg" data-bg="bg.jpg">)",
                    "a.jpg:- bg.jpg:-", "a.jpg bg.jpg"},
        // A file is in the group where the page named it first.
        VersionCase{"ThumbnailNamedTwice",
                    R"(<a href="1.jpg"><img src="t.jpg"></a><a href="2.jpg"><img src="t.jpg"></a>)",
                    "1.jpg:0 t.jpg:0 2.jpg:-", "1.jpg 2.jpg"},
        VersionCase{
            "GroupsNumberedInPageOrder",
            R"(<img src="x.gif"><a href="b.jpg"><img src="bt.jpg"></a><img src="c.jpg" srcset="c2.jpg 2x">)",
            "x.gif:- b.jpg:0 bt.jpg:0 c.jpg:1 c2.jpg:1", "x.gif b.jpg c2.jpg"}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

// The name filters choose first: of what they leave, the largest.
TEST(VersionGroups, LargestOfWhatTheFiltersLeave) {
    // The filters choose first: rejecting full* takes full.jpg out of the choice. thumb.jpg is
    // then kept as the largest left, and LargerVersions marks neither file as dropped.
    const PageFiles found = Read(R"(<a href="full.jpg"><img src="thumb.jpg"></a>)");
    FileFilters filters;
    filters.reject = {QStringLiteral("full*")};
    EXPECT_EQ(Largest(found, filters), QStringLiteral("full.jpg thumb.jpg"));
}

struct OriginCase {
    const char* name;
    const char* body;
    // Only the first file found is compared; any later files in the body are not checked.
    FileOrigin origin;  // of the page's first file
};

class FileOriginTest : public ::testing::TestWithParam<OriginCase> {};

TEST_P(FileOriginTest, SaysWhereThePageNamedTheFile) {
    const PageFiles found = Read(GetParam().body);
    // Asserted rather than expected, because front() on an empty list would be undefined.
    ASSERT_FALSE(found.files.isEmpty());
    // The origins are compared as ints, and the text of the origin found is streamed beside a
    // mismatch to name it.
    EXPECT_EQ(int(found.files.front().origin), int(GetParam().origin))
        << FileOriginText(found.files.front().origin).toStdString();
}

// Noscript content is marked Noscript, but a picture after the element closes is a plain ImgSrc,
// so the mark ends with the closing tag. A url in a style attribute and a url in a style element
// share CssUrl.
INSTANTIATE_TEST_SUITE_P(
    Places, FileOriginTest,
    ::testing::Values(
        OriginCase{"ImgSrc", R"(<img src="a.jpg">)", FileOrigin::ImgSrc},
        OriginCase{"ImgSrcset", R"(<img srcset="a.jpg 2x">)", FileOrigin::ImgSrcset},
        OriginCase{"SourceSrcset", R"(<picture><source srcset="a.webp"></picture>)",
                   FileOrigin::SourceSrcset},
        OriginCase{"LazySrc", R"(<img data-original="a.jpg">)", FileOrigin::LazySrc},
        OriginCase{"LazySrcset", R"(<img data-srcset="a.jpg 1x">)", FileOrigin::LazySrcset},
        OriginCase{"FullVersion", R"(<img data-large="a.jpg">)", FileOrigin::FullVersion},
        OriginCase{"Link", R"(<a href="a.mp3">a</a>)", FileOrigin::Link},
        OriginCase{"IconLink", R"(<link rel="icon" href="i.png">)", FileOrigin::IconLink},
        OriginCase{"CssInStyleAttribute", R"x(<div style="background:url(a.png)"></div>)x",
                   FileOrigin::CssUrl},
        OriginCase{"CssInStyleElement", R"(<style>p{background:url(a.png)}</style>)",
                   FileOrigin::CssUrl},
        OriginCase{"Video", R"(<video src="v.mp4"></video>)", FileOrigin::Video},
        OriginCase{"Poster", R"(<video poster="p.jpg"></video>)", FileOrigin::Poster},
        OriginCase{"Audio", R"(<audio src="a.mp3"></audio>)", FileOrigin::Audio},
        OriginCase{"SourceOfAVideo", R"(<video><source src="v.webm"></video>)",
                   FileOrigin::SourceSrc},
        OriginCase{"Iframe", R"(<iframe src="f.swf"></iframe>)", FileOrigin::Frame},
        OriginCase{"Embed", R"(<embed src="e.swf">)", FileOrigin::Embed},
        OriginCase{"Background", R"(<body background="b.gif">)", FileOrigin::Background},
        OriginCase{"ImageInput", R"(<input type="image" src="b.gif">)", FileOrigin::ImageInput},
        OriginCase{"OgImage", R"(<meta property="og:image" content="o.jpg">)", FileOrigin::Meta},
        OriginCase{"JsonLd", R"(<script type="application/ld+json">{"image": "j.jpg"}</script>)",
                   FileOrigin::JsonLd},
        OriginCase{"Microdata", R"(<div itemscope><meta itemprop="image" content="m.jpg"></div>)",
                   FileOrigin::Microdata},
        OriginCase{"Noscript", R"(<noscript><img src="n.jpg"></noscript>)", FileOrigin::Noscript},
        OriginCase{"AfterNoscript", R"(<noscript><p>x</p></noscript><img src="a.jpg">)",
                   FileOrigin::ImgSrc}),
    [](const ::testing::TestParamInfo<OriginCase>& info) { return info.param.name; });

// Unknown alone has empty text. The loop checks every value from Keyword to Noscript as ints, so
// any origin placed outside that range in the enum goes unchecked.
TEST(FileOrigins, EveryKnownPlaceHasAText) {
    EXPECT_TRUE(FileOriginText(FileOrigin::Unknown).isEmpty());
    for (int i = int(FileOrigin::Keyword); i <= int(FileOrigin::Noscript); ++i) {
        EXPECT_FALSE(FileOriginText(FileOrigin(i)).isEmpty()) << i;
    }
    EXPECT_EQ(FileOriginText(FileOrigin::ImgSrcset), QStringLiteral("img の srcset"));
}

// Whole-page reading with --largest-only on or off; every other setting is left at its default.
HarvestSettings WholePage(bool largestOnly) {
    HarvestSettings settings;
    settings.mode = ReadingMode::WholePage;
    settings.largestOnly = largestOnly;
    return settings;
}

// The plan leaves the smaller versions out before any is fetched, says
// why, and lets the one kept have its own name.
TEST(LargestOnlyPlan, LeavesOutTheSmallerVersions) {
    // The page has two files named photo.jpg from different folders, a src and srcset pair, and
    // one lone file.
    const QString page =
        QStringLiteral(R"(<a href="/big/photo.jpg"><img src="/small/photo.jpg"></a>)"
                       R"(<img src="s.jpg" srcset="l.jpg 900w"><img src="alone.png">)");
    const HarvestPlan all =
        PlanHarvest(page, QStringLiteral("http://host/dir/page.html"), {}, WholePage(false));
    QStringList names;
    for (const PlannedFile& file : all.files) {
        names << file.localName;
    }
    // Without --largest-only, both photos are fetched, and the second is named photo (2).jpg so
    // the names do not clash.
    EXPECT_EQ(names, (QStringList{"photo.jpg", "photo (2).jpg", "s.jpg", "l.jpg", "alone.png"}));

    // With it, the small photo is dropped before names are given, so the big photo keeps plain
    // photo.jpg; s.jpg is dropped in favour of l.jpg at 900w.
    const HarvestPlan plan =
        PlanHarvest(page, QStringLiteral("http://host/dir/page.html"), {}, WholePage(true));
    names.clear();
    for (const PlannedFile& file : plan.files) {
        names << file.localName + u' ' + file.fetchAddress;
    }
    EXPECT_EQ(names,
              (QStringList{"photo.jpg http://host/big/photo.jpg", "l.jpg http://host/dir/l.jpg",
                           "alone.png http://host/dir/alone.png"}));
    // filteredOut lists the dropped files in page order. Each reason names the local name of the
    // version that was kept.
    ASSERT_EQ(plan.filteredOut.size(), size_t(2));
    EXPECT_EQ(plan.filteredOut[0].file.fetchAddress, QStringLiteral("http://host/small/photo.jpg"));
    EXPECT_EQ(plan.filteredOut[0].reason, QStringLiteral("a smaller version of photo.jpg"));
    EXPECT_EQ(plan.filteredOut[1].reason, QStringLiteral("a smaller version of l.jpg"));
    // found still counts all five references, the dropped ones included.
    EXPECT_EQ(plan.found, 5);
}

// With mode left at its default, references are read by the keyword EMBED. Each file's origin is
// then Keyword and none is grouped, so --largest-only drops nothing.
TEST(LargestOnlyPlan, KeywordReferencesSayKeyword) {
    HarvestSettings settings;
    settings.largestOnly = true;
    const HarvestPlan plan =
        PlanHarvest(QStringLiteral(R"(<embed src="a.gif"><embed src="b.gif">)"),
                    QStringLiteral("http://host/page.html"), QStringLiteral("EMBED"), settings);
    ASSERT_EQ(plan.files.size(), size_t(2));
    EXPECT_EQ(int(plan.files[0].origin), int(FileOrigin::Keyword));
    EXPECT_EQ(plan.files[1].versionGroup, -1);
}

}  // namespace
}  // namespace zamuro
