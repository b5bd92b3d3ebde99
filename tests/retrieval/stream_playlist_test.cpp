/*
 * Checks how stream playlists are read, chosen from and refused. ParseHlsMaster, ParseHlsMedia and
 * ParseDashManifest turn playlist text into renditions and StreamSegment lists, resolving each
 * address against a base URL. ChooseRendition applies a StreamQuality parsed from user text to
 * pick one rendition. ResolveStream uses all of these and fetches any further playlists through a
 * PlaylistFetch callback, producing a StreamPlan. Every rejection surfaces as a RetrievalError
 * whose Reason the tests compare. The last test checks that CollectPageFiles flags stream
 * addresses found in many places on a page.
 */
#include <gtest/gtest.h>

#include <QUrl>
#include <map>

#include "../support/qstring_printer.h"

#include "dash_manifest.h"
#include "file_types.h"
#include "hls_playlist.h"
#include "page_files.h"
#include "stream_resolver.h"

namespace zamuro {
namespace {

using Reason = RetrievalError::Reason;

const QUrl kBase(QStringLiteral("http://h.test/v/index.m3u8"));

TEST(HlsPlaylistTest, ReadsAMastersVariantsAndAudioRenditions) {
    // Both variants share audio group "aud", where the "en" rendition comes first but only "ja"
    // has DEFAULT=YES. The second variant has no CODECS attribute.
    const HlsMaster master = ParseHlsMaster(
        uR"(#EXTM3U
#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID="aud",NAME="en",DEFAULT=NO,URI="a/en.m3u8"
#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID="aud",NAME="ja",DEFAULT=YES,URI="a/ja.m3u8"
#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360,CODECS="avc1.4d401e,mp4a.40.2",AUDIO="aud"
low.m3u8
#EXT-X-STREAM-INF:BANDWIDTH=2000000,RESOLUTION=1280x720,AUDIO="aud"
/abs/mid.m3u8
)",
        kBase);
    ASSERT_EQ(master.variants.size(), 2u);
    EXPECT_EQ(master.variants[0].address, u"http://h.test/v/low.m3u8");
    EXPECT_EQ(master.variants[0].codecs, u"avc1.4d401e,mp4a.40.2");
    EXPECT_EQ(master.variants[1].address, u"http://h.test/abs/mid.m3u8");
    // Height is taken from the second number of RESOLUTION=1280x720.
    EXPECT_EQ(master.variants[1].rendition.height, 720);
    EXPECT_EQ(master.variants[1].rendition.bandwidth, 2000000);
    const HlsRendition* audio = AudioRenditionOf(master, master.variants[0]);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->address, u"http://h.test/v/a/ja.m3u8");  // the default one
}

// EXT-X-MAP becomes an extra init segment at the front, so five EXTINF entries give six segments.
// A key applies to every following segment until the next EXT-X-KEY.
TEST(HlsPlaylistTest, ReadsAMediaPlaylistWithRangesMapsKeysAndSequence) {
    const HlsMedia media = ParseHlsMedia(
        uR"(#EXTM3U
#EXT-X-TARGETDURATION:2
#EXT-X-MEDIA-SEQUENCE:7
#EXT-X-MAP:URI="init.mp4",BYTERANGE="100@0"
#EXTINF:2.0,
#EXT-X-BYTERANGE:500@100
all.mp4
#EXTINF:1.5,
#EXT-X-BYTERANGE:300
all.mp4
#EXT-X-DISCONTINUITY
#EXT-X-KEY:METHOD=AES-128,URI="k.bin",IV=0x000102030405060708090a0b0c0d0e0f
#EXTINF:1,
s3.ts
#EXT-X-KEY:METHOD=AES-128,URI="k2.bin"
#EXTINF:1,
s4.ts
#EXT-X-KEY:METHOD=NONE
#EXTINF:1,
s5.ts
#EXT-X-ENDLIST
)",
        kBase);
    EXPECT_TRUE(media.endList);
    EXPECT_EQ(media.mediaSequence, 7);
    // Only media segments count toward the total: 2.0 + 1.5 + 1 + 1 + 1 = 6.5, and the init
    // segment adds nothing.
    EXPECT_DOUBLE_EQ(media.track.seconds, 6.5);
    const std::vector<StreamSegment>& s = media.track.segments;
    ASSERT_EQ(s.size(), 6u);
    // The init segment takes its range from the MAP's BYTERANGE "100@0": length 100 at offset 0.
    EXPECT_TRUE(s[0].init);
    EXPECT_EQ(s[0].offset, 0);
    EXPECT_EQ(s[0].length, 100);
    EXPECT_EQ(s[1].offset, 100);
    EXPECT_EQ(s[1].length, 500);
    EXPECT_EQ(s[2].offset, 600);  // implied: after the previous range
    EXPECT_EQ(s[2].length, 300);
    // The first media segment takes MEDIA-SEQUENCE 7 and this one takes 8, since the init segment
    // consumes no number and the DISCONTINUITY tag adds no segment.
    EXPECT_EQ(s[2].sequence, 8);
    EXPECT_EQ(s[3].keyAddress, u"http://h.test/v/k.bin");
    EXPECT_EQ(s[3].iv.toHex(), "000102030405060708090a0b0c0d0e0f");
    // With no EXT-X-BYTERANGE the length is -1, meaning the whole resource, and no offset is
    // carried over from the earlier ranges.
    EXPECT_EQ(s[3].length, -1);
    EXPECT_EQ(s[4].keyAddress, u"http://h.test/v/k2.bin");
    EXPECT_TRUE(s[4].iv.isEmpty());  // the sequence number is the IV
    // This is media segment index 3 counting from 7, giving 10, which is the IV the existing
    // comment refers to.
    EXPECT_EQ(s[4].sequence, 10);
    // METHOD=NONE clears the key for every segment after it.
    EXPECT_TRUE(s[5].keyAddress.isEmpty());
}

TEST(HlsPlaylistTest, APlaylistWithoutEndIsLive) {
    const HlsMedia media =
        ParseHlsMedia(u"#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\na.ts\n", kBase);
    // Without EXT-X-ENDLIST the playlist counts as live.
    EXPECT_FALSE(media.endList);
    EXPECT_DOUBLE_EQ(media.targetDuration, 4);
}

// One row of the quality table: a test name, the text given to ParseStreamQuality and the expected
// height of the chosen variant.
struct QualityCase {
    const char* name;
    const char* quality;
    int height;  // of the variant taken
};

// Makes gtest print only the case name instead of the raw bytes of the struct.
void PrintTo(const QualityCase& c, std::ostream* os) {
    *os << c.name;
}

class StreamQualityTest : public ::testing::TestWithParam<QualityCase> {};

TEST_P(StreamQualityTest, TakesTheVariantAsked) {
    // Bandwidth ties break by pixels; heights out of bandwidth order.
    const std::vector<StreamRendition> variants{
        {500, 426, 240}, {3000, 1280, 720}, {3000, 1920, 1080}, {1500, 854, 480}};
    const std::optional<StreamQuality> quality =
        ParseStreamQuality(QString::fromUtf8(GetParam().quality));
    ASSERT_TRUE(quality);
    // The test requires a non-negative index in every case here, including when no variant fits
    // the limit.
    const qsizetype i = ChooseRendition(variants, *quality);
    ASSERT_GE(i, 0);
    EXPECT_EQ(variants[size_t(i)].height, GetParam().height);
}

// "best" expects 1080 because the two 3000 entries tie on bandwidth and 1920x1080 has more pixels.
// "720" and "600p" take the tallest variant at or below the limit, so a trailing "p" is accepted.
// "100" fits nothing and falls back to the 240 variant.
INSTANTIATE_TEST_SUITE_P(Cases, StreamQualityTest,
                         ::testing::Values(QualityCase{"best", "best", 1080},
                                           QualityCase{"worst", "worst", 240},
                                           QualityCase{"at_most_720", "720", 720},
                                           QualityCase{"at_most_600", "600p", 480},
                                           QualityCase{"none_fits_takes_lowest", "100", 240}),
                         [](const auto& info) { return std::string(info.param.name); });

// Words, negative numbers and the empty string all give no quality, not a default one.
TEST(StreamQualityTest, RefusesWhatIsNoQuality) {
    EXPECT_FALSE(ParseStreamQuality(QStringLiteral("high")));
    EXPECT_FALSE(ParseStreamQuality(QStringLiteral("-5")));
    EXPECT_FALSE(ParseStreamQuality(QStringLiteral("")));
}

TEST(DashManifestTest, FillsTemplates) {
    // The arguments are id "v1", bandwidth 800, number 42 and time 9000. "%05d" pads 42 to 00042,
    // and "$$" produces a single literal "$".
    EXPECT_EQ(ExpandDashTemplate(
                  QStringLiteral("$RepresentationID$/s$Number%05d$-$Time$-$Bandwidth$$$.m4s"),
                  QStringLiteral("v1"), 800, 42, 9000),
              u"v1/s00042-9000-800$.m4s");
    // 1 hour is 3600, plus 2 minutes is 120, plus 3.5 seconds, giving 3723.5.
    EXPECT_DOUBLE_EQ(DashDurationSeconds(u"PT1H2M3.5S"), 3723.5);
    // A day part before T counts 86400 seconds, plus 1 second.
    EXPECT_DOUBLE_EQ(DashDurationSeconds(u"P1DT1S"), 86401);
    // Text that is not an ISO duration gives a negative value instead of throwing.
    EXPECT_LT(DashDurationSeconds(u"1 hour"), 0);
}

const QUrl kMpd(QStringLiteral("http://h.test/d/manifest.mpd"));

// BaseURLs chain from the manifest URL through the MPD level and then the Representation level.
// Period p1 lasts 6 s, which bounds the open timeline and the numbered audio template. Period p2
// has one representation that names a whole file.
TEST(DashManifestTest, ReadsTimelinesNumbersBaseUrlsAndPeriods) {
    const DashManifest manifest = ParseDashManifest(
        uR"(<?xml version="1.0"?>
<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" type="static" mediaPresentationDuration="PT10S">
 <BaseURL>media/</BaseURL>
 <Period id="p1" duration="PT6S">
  <AdaptationSet mimeType="video/mp4">
   <SegmentTemplate timescale="1000" initialization="$RepresentationID$/init.mp4"
                    media="$RepresentationID$/$Time$.m4s">
    <SegmentTimeline><S t="0" d="2000" r="-1"/></SegmentTimeline>
   </SegmentTemplate>
   <Representation id="lo" bandwidth="100" width="320" height="180"/>
   <Representation id="hi" bandwidth="900" width="1280" height="720">
    <BaseURL>hi-cdn/</BaseURL>
   </Representation>
  </AdaptationSet>
  <AdaptationSet contentType="audio">
   <Representation id="a" bandwidth="64" codecs="mp4a.40.2">
    <SegmentTemplate startNumber="3" duration="3" timescale="1"
                     initialization="a-init.mp4" media="a-$Number%03d$.m4s"/>
   </Representation>
  </AdaptationSet>
 </Period>
 <Period id="p2">
  <AdaptationSet mimeType="video/mp4">
   <Representation id="only" bandwidth="500" height="480">
    <BaseURL>http://other.test/whole.mp4</BaseURL>
    <SegmentBase indexRange="0-99"/>
   </Representation>
  </AdaptationSet>
 </Period>
</MPD>)",
        kMpd);
    ASSERT_EQ(manifest.periods.size(), 2u);
    const DashPeriod& p1 = manifest.periods[0];
    ASSERT_EQ(p1.video.size(), 2u);
    const std::vector<StreamSegment>& hi = p1.video[1].track.segments;
    // r="-1" repeats d=2000 at timescale 1000 until the 6000-tick period end, giving times 0, 2000
    // and 4000 plus the init segment.
    ASSERT_EQ(hi.size(), 4u);  // init + 3 repeats to the period's end
    EXPECT_TRUE(hi[0].init);
    EXPECT_EQ(hi[0].address, u"http://h.test/d/media/hi-cdn/hi/init.mp4");
    EXPECT_EQ(hi[3].address, u"http://h.test/d/media/hi-cdn/hi/4000.m4s");
    ASSERT_EQ(p1.audio.size(), 1u);
    const std::vector<StreamSegment>& a = p1.audio[0].track.segments;
    // duration 3 at timescale 1 within 6 s gives two media segments, numbered from startNumber 3
    // to 4, plus the init segment.
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[1].address, u"http://h.test/d/media/a-003.m4s");
    EXPECT_EQ(a[2].address, u"http://h.test/d/media/a-004.m4s");

    // A default StreamQuality takes the highest variant, "hi". The video track joins periods in
    // order, so hi's four segments are followed by p2's single segment.
    const StreamPlan plan = DashStreamPlan(manifest, StreamQuality{});
    EXPECT_EQ(plan.format, StreamPlan::Format::Dash);
    ASSERT_EQ(plan.video.segments.size(), 5u);  // hi's 4, then period 2's one file
    EXPECT_EQ(plan.video.segments[4].address, u"http://other.test/whole.mp4");
    // The height comes from the first period's chosen representation, not from period 2's 480.
    EXPECT_EQ(plan.video.height, 720);
    ASSERT_TRUE(plan.audio);
    EXPECT_EQ(plan.audio->segments.size(), 3u);
    const StreamPlan worst = DashStreamPlan(manifest, *ParseStreamQuality(QStringLiteral("worst")));
    // Index 1 is the first media segment, at time 0, and it has no per-representation BaseURL.
    EXPECT_EQ(worst.video.segments[1].address, u"http://h.test/d/media/lo/0.m4s");
}

// Initialization range "0-99" is inclusive, so its length is 100. A SegmentURL with only
// mediaRange reuses the BaseURL file, while one with media names its own address.
TEST(DashManifestTest, ReadsASegmentList) {
    const DashManifest manifest = ParseDashManifest(
        uR"(<MPD type="static" mediaPresentationDuration="PT4S">
 <Period><AdaptationSet mimeType="video/mp4"><Representation id="v" bandwidth="1">
  <BaseURL>file.mp4</BaseURL>
  <SegmentList duration="2" timescale="1">
   <Initialization range="0-99"/>
   <SegmentURL mediaRange="100-199"/>
   <SegmentURL media="b.m4s"/>
  </SegmentList>
 </Representation></AdaptationSet></Period></MPD>)",
        kMpd);
    const std::vector<StreamSegment>& s = manifest.periods.at(0).video.at(0).track.segments;
    ASSERT_EQ(s.size(), 3u);
    EXPECT_TRUE(s[0].init);
    EXPECT_EQ(s[0].address, u"http://h.test/d/file.mp4");
    EXPECT_EQ(s[0].length, 100);
    EXPECT_EQ(s[1].offset, 100);
    EXPECT_EQ(s[2].address, u"http://h.test/d/b.m4s");
}

// Hostile and protected playlists, each refused with its reason.
struct RefusalCase {
    const char* name;
    const char* text;
    // The reason the resolver is expected to give, checked against RetrievalError::reason().
    Reason reason;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class StreamRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// Because fetch returns the same text for every address, a master's variant resolves to another
// master. That is how the nested_master and names_itself cases get their result.
TEST_P(StreamRefusalTest, RefusesWithItsReason) {
    const QString address = QStringLiteral("http://h.test/v/master.m3u8");
    // A variant's playlist is the same text: a master naming a master.
    const QString text = QString::fromUtf8(GetParam().text);
    const PlaylistFetch fetch = [&](const QString&) { return text; };
    try {
        // The first document is handed in directly here. The resolver test below passes an empty
        // string and lets fetch supply it.
        ResolveStream(address, text, fetch, StreamQuality{});
        FAIL() << "not refused";
    } catch (const RetrievalError& e) {
        // On a mismatch the error's cause is printed to help tell which check fired.
        EXPECT_EQ(e.reason(), GetParam().reason) << e.cause().toStdString();
    }
}

// r="5000000" asks for over five million segments from one S element, and the case expects
// BadPlaylist.
const char* const kMillions = R"(<MPD type="static" mediaPresentationDuration="PT1S"><Period>
<AdaptationSet mimeType="video/mp4"><Representation id="v" bandwidth="1">
<SegmentTemplate media="$Number$.m4s"><SegmentTimeline><S d="1" r="5000000"/></SegmentTimeline>
</SegmentTemplate></Representation></AdaptationSet></Period></MPD>)";

// The first four cases must come back as Protected: SAMPLE-AES, a KEYFORMAT, a session key in the
// master, and DASH ContentProtection. The rest expect BadPlaylist for nested masters, non-http
// segment, key, init or BaseURL addresses, unbounded timelines, HTML and malformed byte ranges.
// endless_repeat has r="-1" but neither a period duration nor a presentation duration to stop it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamRefusalTest,
    ::testing::Values(
        RefusalCase{"sample_aes",
                    "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"skd://"
                    "x\"\n#EXTINF:1,\na.ts\n#EXT-X-ENDLIST\n",
                    Reason::Protected},
        RefusalCase{"keyformat_drm",
                    "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\",KEYFORMAT=\"com.apple."
                    "streamingkeydelivery\"\n"
                    "#EXTINF:1,\na.ts\n",
                    Reason::Protected},
        RefusalCase{"session_key",
                    "#EXTM3U\n#EXT-X-SESSION-KEY:METHOD=SAMPLE-AES,URI=\"k\"\n"
                    "#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n",
                    Reason::Protected},
        RefusalCase{
            "dash_content_protection",
            "<MPD type=\"static\"><Period><AdaptationSet><ContentProtection "
            "schemeIdUri=\"urn:mpeg:dash:mp4protection:2011\"/></AdaptationSet></Period></MPD>",
            Reason::Protected},
        RefusalCase{"nested_master", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nother.m3u8\n",
                    Reason::BadPlaylist},
        RefusalCase{"names_itself", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nmaster.m3u8\n",
                    Reason::BadPlaylist},
        RefusalCase{"segment_not_http", "#EXTM3U\n#EXTINF:1,\nfile:///etc/passwd\n",
                    Reason::BadPlaylist},
        RefusalCase{
            "key_not_http",
            "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"data:,0123456789abcdef\"\n#EXTINF:1,\na.ts\n",
            Reason::BadPlaylist},
        RefusalCase{"init_not_http",
                    "#EXTM3U\n#EXT-X-MAP:URI=\"ftp://h/init.mp4\"\n#EXTINF:1,\na.m4s\n",
                    Reason::BadPlaylist},
        RefusalCase{
            "dash_not_http",
            "<MPD type=\"static\" "
            "mediaPresentationDuration=\"PT2S\"><BaseURL>file:///x/</BaseURL><Period>"
            "<AdaptationSet mimeType=\"video/mp4\"><Representation id=\"v\" bandwidth=\"1\"/>"
            "</AdaptationSet></Period></MPD>",
            Reason::BadPlaylist},
        RefusalCase{"timeline_of_millions", kMillions, Reason::BadPlaylist},
        RefusalCase{"endless_repeat",
                    "<MPD type=\"static\"><Period><AdaptationSet mimeType=\"video/mp4\">"
                    "<Representation id=\"v\" bandwidth=\"1\"><SegmentTemplate media=\"$Time$\">"
                    "<SegmentTimeline><S d=\"1\" r=\"-1\"/></SegmentTimeline></SegmentTemplate>"
                    "</Representation></AdaptationSet></Period></MPD>",
                    Reason::BadPlaylist},
        RefusalCase{"garbage", "<html><body>not a playlist</body></html>", Reason::BadPlaylist},
        RefusalCase{"bad_byte_range", "#EXTM3U\n#EXT-X-BYTERANGE:-5@x\n#EXTINF:1,\na.ts\n",
                    Reason::BadPlaylist}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds one more segment than kMaxStreamSegments, then trims back to exactly the limit. The limit
// is inclusive: the count equal to it is accepted.
TEST(StreamRefusalTest, RefusesMoreThanTheSegmentLimit) {
    QString text = QStringLiteral("#EXTM3U\n");
    text.reserve(text.size() + (kMaxStreamSegments + 1) * 12);
    for (qsizetype i = 0; i <= kMaxStreamSegments; ++i) {
        text += QStringLiteral("#EXTINF:1,\ns.ts\n");
    }
    try {
        ParseHlsMedia(text, kBase);
        FAIL() << "not refused";
    } catch (const RetrievalError& e) {
        EXPECT_EQ(e.reason(), Reason::BadPlaylist);
    }
    // One fewer is a stream like any other.
    text.chop(int(QStringLiteral("#EXTINF:1,\ns.ts\n").size()));
    // There is no EXT-X-MAP, so the segment count equals the EXTINF count.
    EXPECT_EQ(qsizetype(ParseHlsMedia(text, kBase).track.segments.size()), kMaxStreamSegments);
}

TEST(StreamResolverTest, TakesTheBestVariantAndItsAudio) {
    // "lo.m3u8" is deliberately missing from the map, so fetching it would make map::at throw. The
    // test therefore also shows that only the chosen variant and its audio are fetched.
    const std::map<QString, QString> playlists{
        {QStringLiteral("http://h.test/m.m3u8"),
         QStringLiteral(
             "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"x\",URI=\"au.m3u8\"\n"
             "#EXT-X-STREAM-INF:BANDWIDTH=10,AUDIO=\"a\"\nlo.m3u8\n"
             "#EXT-X-STREAM-INF:BANDWIDTH=20,RESOLUTION=2x2,AUDIO=\"a\"\nhi.m3u8\n")},
        {QStringLiteral("http://h.test/hi.m3u8"),
         QStringLiteral("#EXTM3U\n#EXTINF:1,\nhi.ts\n#EXT-X-ENDLIST\n")},
        {QStringLiteral("http://h.test/au.m3u8"),
         QStringLiteral("#EXTM3U\n#EXTINF:1,\nau.aac\n#EXT-X-ENDLIST\n")}};
    const StreamPlan plan = ResolveStream(
        QStringLiteral("http://h.test/m.m3u8"), {},
        [&](const QString& a) { return playlists.at(a); }, StreamQuality{});
    EXPECT_FALSE(plan.live);
    // hi wins on bandwidth, 20 against 10, and reports the height from RESOLUTION=2x2. The
    // rendition without DEFAULT is still used as its audio.
    EXPECT_EQ(plan.video.height, 2);
    ASSERT_EQ(plan.video.segments.size(), 1u);
    EXPECT_EQ(plan.video.segments[0].address, u"http://h.test/hi.ts");
    ASSERT_TRUE(plan.audio);
    EXPECT_EQ(plan.audio->segments.at(0).address, u"http://h.test/au.aac");
}

// Where a page names its streams, in the whole-page reading.
TEST(StreamFindingTest, FindsPlaylistsWhereverThePageNamesThem) {
    const QString page = QStringLiteral(R"(<html><head>
<meta property="og:video:secure_url" content="https://cdn.test/og.m3u8">
<script type="application/ld+json">
{"@type": "VideoObject", "contentUrl": "/ld/manifest.mpd"}
</script></head><body>
<video src="/direct.m3u8"></video>
<video><source src="/play?id=7" type="application/x-mpegURL"></video>
<video><source src="/dash?id=8" type="application/dash+xml"></video>
<div data-stream-url="/player/hls/index.m3u8?token=1"></div>
<a href="/downloads/clip.m3u8">the stream</a>
<video src="/blob-player.js"></video>
</body></html>)");
    const PageFiles found =
        CollectPageFiles(page, QUrl(QStringLiteral("https://h.test/p/")), FileTypeSet::Media());
    QStringList streams;
    for (const PageFile& file : found.files) {
        if (file.stream) {
            streams.append(file.address);
        }
    }
    // The expected order follows the page's order. The /play and /dash sources have no stream
    // extension and are recognised only by their type attribute.
    EXPECT_EQ(streams, QStringList({QStringLiteral("https://cdn.test/og.m3u8"),
                                    QStringLiteral("https://h.test/ld/manifest.mpd"),
                                    QStringLiteral("https://h.test/direct.m3u8"),
                                    QStringLiteral("https://h.test/play?id=7"),
                                    QStringLiteral("https://h.test/dash?id=8"),
                                    QStringLiteral("https://h.test/player/hls/index.m3u8?token=1"),
                                    QStringLiteral("https://h.test/downloads/clip.m3u8")}));
    // The classic set has no streams; a type list may name them.
    EXPECT_TRUE(
        CollectPageFiles(page, QUrl(QStringLiteral("https://h.test/p/")), FileTypeSet::Classic())
            .files.isEmpty());
    // Limited to the "mpd" extension, both the JSON-LD manifest.mpd and the source typed
    // application/dash+xml still count.
    const PageFiles onlyDash =
        CollectPageFiles(page, QUrl(QStringLiteral("https://h.test/p/")),
                         FileTypeSet::FromExtensions({QStringLiteral("mpd")}));
    ASSERT_EQ(onlyDash.files.size(), 2);
    EXPECT_EQ(onlyDash.files[1].address, u"https://h.test/dash?id=8");
}

}  // namespace
}  // namespace zamuro
