/*
 * Maps each FileOrigin to two labels: a Japanese text that goes through Qt's translation lookup
 * for the user, and a fixed English name for output that scripts read. Neither switch has a
 * default label, so Unknown and any number that names no enumerator fall out to an empty string.
 */
#include "file_origin.h"

#include <QCoreApplication>

namespace zamuro {

QString FileOriginText(FileOrigin origin) {
    // Each text is looked up under the "FileOrigin" context. An installed translator for that
    // context replaces it; without one, the Japanese source text comes back as it is.
    switch (origin) {
        // Unknown breaks out to the empty return below rather than getting a label of its own.
        case FileOrigin::Unknown:
            break;
        case FileOrigin::Keyword:
            return QCoreApplication::translate("FileOrigin", "キーワードの後");
        case FileOrigin::ImgSrc:
            return QCoreApplication::translate("FileOrigin", "img の src");
        case FileOrigin::ImgSrcset:
            return QCoreApplication::translate("FileOrigin", "img の srcset");
        case FileOrigin::SourceSrc:
            return QCoreApplication::translate("FileOrigin", "source の src");
        case FileOrigin::SourceSrcset:
            return QCoreApplication::translate("FileOrigin", "source の srcset");
        case FileOrigin::LazySrc:
            return QCoreApplication::translate("FileOrigin", "遅延読み込みの data-src など");
        case FileOrigin::LazySrcset:
            return QCoreApplication::translate("FileOrigin", "遅延読み込みの data-srcset");
        case FileOrigin::FullVersion:
            return QCoreApplication::translate("FileOrigin", "大きい版の data-full など");
        case FileOrigin::Link:
            return QCoreApplication::translate("FileOrigin", "リンク（a の href）");
        case FileOrigin::IconLink:
            return QCoreApplication::translate("FileOrigin", "link の href（アイコンなど）");
        case FileOrigin::CssUrl:
            return QCoreApplication::translate("FileOrigin", "CSS の url()");
        case FileOrigin::Video:
            return QCoreApplication::translate("FileOrigin", "video の src");
        case FileOrigin::Poster:
            return QCoreApplication::translate("FileOrigin", "video の poster");
        case FileOrigin::Audio:
            return QCoreApplication::translate("FileOrigin", "audio の src");
        case FileOrigin::Track:
            return QCoreApplication::translate("FileOrigin", "track の src");
        case FileOrigin::Embed:
            return QCoreApplication::translate("FileOrigin", "embed・object・applet");
        case FileOrigin::Frame:
            return QCoreApplication::translate("FileOrigin", "iframe の src");
        case FileOrigin::Background:
            return QCoreApplication::translate("FileOrigin", "background 属性");
        case FileOrigin::ImageInput:
            return QCoreApplication::translate("FileOrigin", "input の src");
        case FileOrigin::Meta:
            return QCoreApplication::translate("FileOrigin", "meta（og:image など）");
        // Not passed through translate, so no translator can change this label.
        case FileOrigin::JsonLd:
            return QStringLiteral("JSON-LD");
        case FileOrigin::Microdata:
            return QCoreApplication::translate("FileOrigin", "マイクロデータ（itemprop）");
        case FileOrigin::Noscript:
            return QCoreApplication::translate("FileOrigin", "noscript の中");
    }
    // Reached for Unknown and for a value cast from a number that names no enumerator.
    return {};
}

// Scripts compare these names, so changing any string here changes output they match on. They are
// plain lower-case words, without the brackets and extra notes of the Japanese texts.
QString FileOriginName(FileOrigin origin) {
    switch (origin) {
        // As in FileOriginText, Unknown yields an empty name.
        case FileOrigin::Unknown:
            break;
        case FileOrigin::Keyword:
            return QStringLiteral("after the keyword");
        case FileOrigin::ImgSrc:
            return QStringLiteral("img src");
        case FileOrigin::ImgSrcset:
            return QStringLiteral("img srcset");
        case FileOrigin::SourceSrc:
            return QStringLiteral("source src");
        case FileOrigin::SourceSrcset:
            return QStringLiteral("source srcset");
        case FileOrigin::LazySrc:
            return QStringLiteral("lazy-loading data-src");
        case FileOrigin::LazySrcset:
            return QStringLiteral("lazy-loading data-srcset");
        case FileOrigin::FullVersion:
            return QStringLiteral("larger version data-full");
        case FileOrigin::Link:
            // Link covers both a and area elements, yet the name says only "a href".
            return QStringLiteral("a href");
        case FileOrigin::IconLink:
            // IconLink covers other link relations too, preload among them, while the name keeps
            // just "link href".
            return QStringLiteral("link href");
        case FileOrigin::CssUrl:
            return QStringLiteral("css url");
        case FileOrigin::Video:
            return QStringLiteral("video src");
        case FileOrigin::Poster:
            return QStringLiteral("video poster");
        case FileOrigin::Audio:
            return QStringLiteral("audio src");
        case FileOrigin::Track:
            return QStringLiteral("track src");
        case FileOrigin::Embed:
            // One name, "embed", serves embed, object, param, applet and bgsound alike.
            return QStringLiteral("embed");
        case FileOrigin::Frame:
            return QStringLiteral("iframe src");
        case FileOrigin::Background:
            return QStringLiteral("background attribute");
        case FileOrigin::ImageInput:
            return QStringLiteral("input src");
        case FileOrigin::Meta:
            return QStringLiteral("meta");
        case FileOrigin::JsonLd:
            return QStringLiteral("json-ld");
        case FileOrigin::Microdata:
            return QStringLiteral("microdata");
        case FileOrigin::Noscript:
            return QStringLiteral("noscript");
    }
    // Empty for Unknown and unmatched values, the same as the Japanese texts.
    return {};
}

}  // namespace zamuro
