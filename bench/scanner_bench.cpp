// Scanner throughput on generated pages: realistic markup at two sizes (to see
// that time grows linearly) and a page that is nothing but accepted values;
// and the whole-page reading on pages of today's markup.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QFile>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <limits>

#include "file_types.h"
#include "link_scanner.h"
#include "page_files.h"

namespace {

// Markup of a typical media-rich page: tags with several attributes, text,
// and now and then a reference the scanner keeps.
QString RealisticPage(qsizetype targetChars) {
    // arg replaces every %1 with the block's index, so each block carries its own file names.
    static const QString kBlock = QStringLiteral(
        "<div class=\"entry\" id=\"e%1\"><h2 style=\"color:#336\">Entry %1</h2>\n"
        "<p>Some ordinary text of the page, with <a href=\"page%1.html\">a link</a> and "
        "<b>bold words</b>; nothing here ends in a media extension.</p>\n"
        "<img src=\"images/photo%1.jpg\" width=\"320\" height=\"240\" alt=\"photo %1\">\n"
        "<embed src=\"sound/track%1.mid\" autostart=\"false\" hidden=\"true\">\n"
        "<img src=\"/cgi-bin/counter.cgi?id=%1\" width=1 height=1>\n"
        "<param name=\"movie\" value=\"flash/anim%1.swf\"></div>\n");
    QString page;
    // The reserve covers one extra block, because the last append can overshoot the target by up
    // to one block.
    page.reserve(targetChars + kBlock.size() + 16);
    // Appends whole blocks until the target is reached. The page therefore ends at least
    // targetChars long and less than one block past it.
    for (int i = 0; page.size() < targetChars; ++i) {
        page += kBlock.arg(i);
    }
    return page;
}

QString AllAcceptedPage(int values) {
    QString page;
    // 24 characters fit one tag with an index of up to six digits. For i = 999999, the 18 fixed
    // characters plus 6 digits make 24.
    page.reserve(qsizetype(values) * 24);
    for (int i = 0; i < values; ++i) {
        page += QStringLiteral("<IMG SRC=\"p/%1.gif\">").arg(i);
    }
    return page;
}

void BM_RealisticPage(benchmark::State& state) {
    // The argument is in millions of characters. Arg(10) builds a page of at least 10,000,000
    // characters.
    const QString page = RealisticPage(state.range(0) * 1000 * 1000);
    qsizetype found = 0;
    for (auto _ : state) {
        const zamuro::FileLinks links = zamuro::CollectFileLinks(page, u"SRC");
        // Only the last iteration's count is kept, and it is reported as the "links" counter.
        found = links.count;
        benchmark::DoNotOptimize(found);
    }
    // The page size here is in UTF-16 characters, and it is reported as bytes.
    state.SetBytesProcessed(state.iterations() * page.size());
    state.counters["chars"] = double(page.size());
    state.counters["links"] = double(found);
}
BENCHMARK(BM_RealisticPage)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// For reference: one vectorised read of the same page, what the memory system
// gives at each size, so the scanner's figures can be judged against it.
void BM_BaselineRead(benchmark::State& state) {
    const QString page = RealisticPage(state.range(0) * 1000 * 1000);
    for (auto _ : state) {
        // The page never contains U+0001, so the search runs over every character and returns -1.
        benchmark::DoNotOptimize(page.indexOf(QChar(0x01)));
    }
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_BaselineRead)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MillionAcceptedValues(benchmark::State& state) {
    const QString page = AllAcceptedPage(int(state.range(0)));
    for (auto _ : state) {
        const zamuro::FileLinks links = zamuro::CollectFileLinks(page, u"SRC");
        benchmark::DoNotOptimize(links.count);
        // Every tag holds one accepted value, so the count must equal the argument.
        if (links.count != state.range(0)) {
            state.SkipWithError("wrong number of links");
        }
    }
    state.SetBytesProcessed(state.iterations() * page.size());
    // Items are the values scanned, one million for each iteration.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MillionAcceptedValues)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Markup of a page of today: pictures in picture/srcset, lazy-loading
// attributes, inline styles, video, scripts, links and some Japanese text.
QString ModernPage(qsizetype targetBytes) {
    // As in RealisticPage, %1 becomes the block's index in every name and text.
    static const QString kBlock = QStringLiteral(
        "<article class=\"post\" id=\"post-%1\">\n"
        "<header><h2><a href=\"/articles/%1/story-title-%1.html\">Story %1 headline</a></h2>\n"
        "<time datetime=\"2024-01-01T10:00\">1 January</time></header>\n"
        "<figure class=\"hero\"><a href=\"/media/%1/full.jpg\"><picture>\n"
        "<source type=\"image/avif\" srcset=\"/media/%1/hero-480.avif 480w, "
        "/media/%1/hero-960.avif 960w, /media/%1/hero-1920.avif 1920w\" "
        "sizes=\"(max-width: 600px) 480px, 960px\">\n"
        "<img src=\"/media/%1/hero-960.jpg\" srcset=\"/media/%1/hero-480.jpg 480w, "
        "/media/%1/hero-960.jpg 960w\" loading=\"lazy\" alt=\"Picture %1\" width=\"960\" "
        "height=\"540\"></picture></a>\n"
        "<figcaption>Caption for picture %1 &mdash; 写真の説明、その%1</figcaption></figure>\n"
        "<p>A paragraph of ordinary text with <a href=\"https://example.org/ref/%1\">a "
        "reference</a>, <em>emphasis</em> and &amp; an entity or two; 本文の段落です。</p>\n"
        "<p>More of the article: the paragraphs of a news story or a blog post run to a few "
        "hundred words between two pictures, with <a href=\"/articles/%1/related.html\">a "
        "related story</a>, <strong>strong words</strong> and <span class=\"note\">notes"
        "</span>. 記事の本文は写真と写真の間に数百語ほど続き、関連記事へのリンクや強調された"
        "言葉を含みます。</p>\n"
        "<p>Another paragraph, because articles are mostly text: quotes, figures, a list of "
        "<a href=\"/topics/a%1\">topics</a> and <a href=\"/people/b%1\">names</a>, and the "
        "ordinary markup around them that a reader never sees.</p>\n"
        "<script type=\"application/ld+json\">{\"@context\":\"https://schema.org\","
        "\"@type\":\"NewsArticle\",\"headline\":\"Story %1\",\"datePublished\":"
        "\"2024-01-01T10:00:00Z\",\"author\":{\"@type\":\"Person\",\"name\":\"A. Writer\"}}"
        "</script>\n"
        "<div class=\"thumb\" style=\"background-image:url('/media/%1/thumb.webp')\"></div>\n"
        "<img class=\"lazy\" data-src=\"/media/%1/inline.png\" "
        "src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\" alt=\"\">\n"
        "<video controls poster=\"/media/%1/poster.jpg\"><source src=\"/media/%1/clip.mp4\" "
        "type=\"video/mp4\"></video>\n"
        "<script>window.dataLayer&&dataLayer.push({\"post\":%1,\"x\":\"<b>\"});</script>\n"
        "<ul class=\"share\"><li><a href=\"https://share.example/?u=%1\">share</a></li>"
        "<li><a href=\"/tags/t%1\">tag</a></li></ul>\n"
        "</article>\n");
    QString page = QStringLiteral(
        "<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\"><title>News</title>\n"
        "<link rel=\"icon\" href=\"/favicon.ico\"><meta property=\"og:image\" "
        "content=\"/media/og.jpg\">\n<style>body{background:url(/media/bg.png)}</style>\n"
        "</head><body>\n");
    // Japanese text takes three bytes a character in UTF-8: count bytes.
    const qsizetype blockBytes = kBlock.arg(100000).toUtf8().size();
    // UTF-8 has at least one byte per character, so targetBytes characters is enough room.
    page.reserve(targetBytes);
    // blockBytes was measured with a six-digit index, so it is at least the size of any block with
    // i < 100000. The block count is therefore about targetBytes / blockBytes, rounded up, and the
    // page can fall a little short of the target.
    for (int i = 0; qsizetype(i) * blockBytes < targetBytes; ++i) {
        page += kBlock.arg(i);
    }
    page += QStringLiteral("</body></html>\n");
    return page;
}

// Peak resident memory since the last reset, in bytes (Linux).
qint64 ResidentKiB(const char* field) {
    // Returns the first number after the field name, in the kB unit that /proc/self/status uses.
    // Returns -1 when the file cannot be read or the field is absent.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qsizetype(std::strlen(field)))
                .trimmed()
                .split(' ')
                .value(0)
                .toLongLong();
        }
    }
    return -1;
}

// Returns true only when the file opened and the one byte was written. When it fails, BM_WholePage
// does not record a peak.
bool ResetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// The whole-page reading (parser, resolution, types, names) on pages of
// 10 and 100 MB, with the peak memory it takes beyond the decoded text.
void BM_WholePage(benchmark::State& state) {
    const QString page = ModernPage(state.range(0) * 1000 * 1000);
    // The UTF-8 length is used, so throughput and the per-byte ratio are counted in bytes and not
    // in characters.
    const qint64 pageBytes = page.toUtf8().size();
    const QUrl address(QStringLiteral("https://news.example/2024/01/index.html"));
    const zamuro::FileTypeSet types = zamuro::FileTypeSet::Media();
    qint64 peakExtra = 0;
    qsizetype found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // With timing paused, memory freed by the previous iteration goes back to the system
        // before the baseline is read.
        malloc_trim(0);
        const bool reset = ResetPeakResident();
        const qint64 before = ResidentKiB("VmRSS:");
        state.ResumeTiming();
        // No limit on the files: the whole of the work is measured.
        const zamuro::PageFiles files =
            zamuro::CollectPageFiles(page, address, types, std::numeric_limits<qsizetype>::max());
        found = files.files.size();
        benchmark::DoNotOptimize(found);
        state.PauseTiming();
        if (reset) {
            // The rise in kB from the baseline, times 1024. A baseline of 400,000 kB and a peak of
            // 600,000 kB give 204,800,000 bytes, which is reported as 204.8 MB. Only the largest
            // rise over all iterations is kept.
            peakExtra = std::max(peakExtra, (ResidentKiB("VmHWM:") - before) * 1024);
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * pageBytes);
    state.counters["page_MB"] = double(pageBytes) / 1e6;
    state.counters["files"] = double(found);
    state.counters["peak_extra_MB"] = double(peakExtra) / 1e6;
    // The memory rise per byte of page. It stays 0 when the reset never succeeded.
    state.counters["peak_per_page_byte"] = double(peakExtra) / double(pageBytes);
}
BENCHMARK(BM_WholePage)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Provides main, which runs every benchmark registered above.
BENCHMARK_MAIN();
