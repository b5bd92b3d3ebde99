/*
 * Gives the label shown for where on a page a file's address was found, with one label for each
 * FileOrigin value except Unknown. Each label passes through Qt's translation under the
 * "FileOrigin" context, so a loaded translation can replace the source text shown here.
 */
#include "file_origin.h"

#include <QCoreApplication>

namespace zamuro {

QString FileOriginText(FileOrigin origin) {
    switch (origin) {
        // Unknown gets no label and falls through to the empty string at the end.
        case FileOrigin::Unknown:
            break;
        case FileOrigin::Keyword:
            // translate looks a text up by context and source text together. Changing either the
            // context or a source string here disconnects the existing translations for that
            // label.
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
        case FileOrigin::JsonLd:
            // This label is not passed through translate, so it reads the same in every language.
            return QStringLiteral("JSON-LD");
        case FileOrigin::Microdata:
            return QCoreApplication::translate("FileOrigin", "マイクロデータ（itemprop）");
        case FileOrigin::Noscript:
            return QCoreApplication::translate("FileOrigin", "noscript の中");
    }
    // This is reached for Unknown and for any value not listed above, and the empty result means
    // there is no label to show.
    return {};
}

}  // namespace zamuro
