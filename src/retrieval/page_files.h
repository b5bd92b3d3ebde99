#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include "file_types.h"
#include "page_reader.h"

namespace zamuro {

// One file that a page names, as the whole-page reading finds it.
struct PageFile {
    // The reference as the page wrote it, character references decoded and
    // surrounding blanks removed (for messages and failure lists).
    QString reference;
    // The fetch address: resolved against the page's address (or its
    // <base href>), fully encoded, without fragment. When there is no
    // address to resolve against, a relative reference stays as written.
    QString address;
    // The last segment of the address's path, decoded and sanitised
    // (LocalNameFromAddress). Two files of one page may share it; the harvest
    // numbers the later ones.
    QString localName;
};

// Every file the page names in the places a browser loads or links files
// from (img and its srcset and lazy-loading attributes, picture/source,
// video, audio, track, embed, object, param, applet, bgsound, background,
// input type=image, icon links, og:/twitter: meta, links to files, CSS
// url(...) in style attributes and <style> elements), in document order,
// each address once. Only http and https addresses are kept (data:,
// javascript:, mailto: ... are skipped), and only names of a type of
// `types`, judged on the path alone (query and fragment ignored), in any
// letter case. `pageAddress` is the page's final address after redirects;
// empty for a saved page.
QList<PageFile> CollectPageFiles(QStringView pageText, const QUrl& pageAddress,
                                 const FileTypeSet& types, PageReader& reader);
// The same with the libxml2 reader.
QList<PageFile> CollectPageFiles(QStringView pageText, const QUrl& pageAddress,
                                 const FileTypeSet& types);

// The address of the largest candidate of a srcset value: the widest when
// the candidates give widths ("640w"), else the densest ("2x"; none means
// 1x). The first one wins a tie; empty when the value names none.
QString LargestSrcsetCandidate(QStringView srcset);

// The addresses of every url(...) in a style sheet or a style attribute, in
// order, with CSS escapes and quotes removed.
QStringList CssUrls(QStringView css);

}  // namespace zamuro
