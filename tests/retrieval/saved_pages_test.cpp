// The whole-page reading on pages written the way saved pages of today's
// sites are (lazy galleries, icon sets, frames, fallbacks for readers without
// scripts, linked data, microdata, responsive pictures, an old forum): each
// beside the list of what a browser would take from it, in page order.
#include <gtest/gtest.h>

#include "../support/qstring_printer.h"

#include <QFile>
#include <QUrl>

#include "page_decoding.h"
#include "page_files.h"

namespace zamuro {
namespace {

class SavedPageTest : public ::testing::TestWithParam<const char*> {};

QByteArray ReadData(const QString& name) {
    QFile file(QStringLiteral(ZAMURO_SAVED_PAGES_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
        return {};
    }
    return file.readAll();
}

TEST_P(SavedPageTest, FindsWhatABrowserTakes) {
    const QString name = QString::fromUtf8(GetParam());
    const QStringList expected = QString::fromUtf8(ReadData(name + QStringLiteral(".expected")))
                                     .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(expected.isEmpty());
    const PageFiles found = CollectPageFiles(
        DecodePageText(ReadData(name + QStringLiteral(".html"))),
        QUrl(QStringLiteral("https://saved.example/site/") + name + QStringLiteral(".html")),
        FileTypeSet::Media());
    QStringList addresses;
    for (const PageFile& f : found.files) {
        addresses.append(f.address);
    }
    EXPECT_EQ(addresses, expected);
}

INSTANTIATE_TEST_SUITE_P(Pages, SavedPageTest,
                         ::testing::Values("embedded_frames", "forum_plain", "frames_old",
                                           "gallery_lazy_list", "icons_head", "landing_data_bg",
                                           "music_page", "news_noscript", "portfolio_mixed",
                                           "recipe_microdata", "responsive_picture", "shop_jsonld",
                                           "video_jsonld"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zamuro
