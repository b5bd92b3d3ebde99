#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include "file_origin.h"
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
    // The kind of place the page named it in (its first mention).
    FileOrigin origin = FileOrigin::Unknown;
    // Pictures the page's structure presents as versions of one picture
    // share a group: a thumbnail inside a link to a picture and that
    // picture; an img's src, its srcset's candidate and its lazy-loading
    // and data-full / data-large / data-hi-res attributes; the sources and
    // the img of one <picture>. Numbered from 0 in page order; -1 when the
    // file has no other version on the page.
    qsizetype versionGroup = -1;
    // Within its group, higher for the version the page presents as larger:
    // the linked picture, then data-full and the like, then a srcset
    // candidate (by width, else by density), then a lazy-loading address,
    // then src.
    double versionRank = 0;
    // A stream's playlist (HLS or DASH), by its name or its declared type.
    bool stream = false;
};

// The files of one page, and how many more it named past the limit.
struct PageFiles {
    QList<PageFile> files;
    // References left out because `files` was full. They are counted, not
    // resolved, so a file named twice, or a reference that would have been
    // skipped, may be among them: "up to N more". The harvest says so rather
    // than going on silently.
    qsizetype leftOut = 0;
};

// At most this many files are taken from one page: a hostile page of 32 MiB of
// nothing but <img> tags names 1.6 million files, and each one costs some
// hundred bytes until the harvest ends.
inline constexpr qsizetype kMaxPageFiles = 100000;

// Every file the page names in the places a browser loads or links files
// from (img and its srcset, picture/source, video, audio, track, embed,
// object, param, applet, bgsound, iframe, frame, background, input
// type=image, icon and preload links, og:/twitter: meta, links to files, CSS
// url(...) in style attributes and <style> elements, the content of
// <noscript>), in the attributes lazy-loading scripts keep addresses in on
// any element (data-src, data-srcset, data-original, ...), in JSON-LD
// (image, contentUrl, thumbnailUrl), in any data-* attribute that names a
// stream's playlist, and in microdata (itemprop image,
// contentUrl, thumbnailUrl), in document order, each address once.
// References are resolved as they are read, against the page's address or,
// from where it stands on, the page's first <base href>, as a browser fetches
// them while it reads the page. Only http and https addresses are kept
// (data:, javascript:, mailto: ... are skipped), and only names of a type of
// `types`, judged on the path alone (query and fragment ignored), in any
// letter case. `pageAddress` is the page's final address after redirects;
// empty for a saved page. One pass over the page; memory beyond the page text
// grows only with the files found.
PageFiles CollectPageFiles(QStringView pageText, const QUrl& pageAddress, const FileTypeSet& types,
                           PageReader& reader, qsizetype maxFiles = kMaxPageFiles);
// The same with the libxml2 reader.
PageFiles CollectPageFiles(QStringView pageText, const QUrl& pageAddress, const FileTypeSet& types,
                           qsizetype maxFiles = kMaxPageFiles);

}  // namespace zamuro
