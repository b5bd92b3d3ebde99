// Scanner throughput on generated pages: realistic markup at two sizes (to see
// that time grows linearly) and a page that is nothing but accepted values.
#include <benchmark/benchmark.h>

#include <QString>

#include "link_scanner.h"

namespace {

// Markup of a typical media-rich page: tags with several attributes, text,
// and now and then a reference the scanner keeps.
QString RealisticPage(qsizetype targetChars) {
    static const QString kBlock = QStringLiteral(
        "<div class=\"entry\" id=\"e%1\"><h2 style=\"color:#336\">Entry %1</h2>\n"
        "<p>Some ordinary text of the page, with <a href=\"page%1.html\">a link</a> and "
        "<b>bold words</b>; nothing here ends in a media extension.</p>\n"
        "<img src=\"images/photo%1.jpg\" width=\"320\" height=\"240\" alt=\"photo %1\">\n"
        "<embed src=\"sound/track%1.mid\" autostart=\"false\" hidden=\"true\">\n"
        "<img src=\"/cgi-bin/counter.cgi?id=%1\" width=1 height=1>\n"
        "<param name=\"movie\" value=\"flash/anim%1.swf\"></div>\n");
    QString page;
    page.reserve(targetChars + kBlock.size() + 16);
    for (int i = 0; page.size() < targetChars; ++i) {
        page += kBlock.arg(i);
    }
    return page;
}

QString AllAcceptedPage(int values) {
    QString page;
    page.reserve(qsizetype(values) * 24);
    for (int i = 0; i < values; ++i) {
        page += QStringLiteral("<IMG SRC=\"p/%1.gif\">").arg(i);
    }
    return page;
}

void BM_RealisticPage(benchmark::State& state) {
    const QString page = RealisticPage(state.range(0) * 1000 * 1000);
    qsizetype found = 0;
    for (auto _ : state) {
        const zamuro::FileLinks links = zamuro::CollectFileLinks(page, u"SRC");
        found = links.count;
        benchmark::DoNotOptimize(found);
    }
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
        if (links.count != state.range(0)) {
            state.SkipWithError("wrong number of links");
        }
    }
    state.SetBytesProcessed(state.iterations() * page.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MillionAcceptedValues)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
