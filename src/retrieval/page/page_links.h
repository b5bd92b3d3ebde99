#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include "file_types.h"
#include "page_reader.h"

namespace zamuro {

// The pages a page leads to: what a harvest may read one link deeper.
struct PageLinks {
    // Each <a href> that names an http or https page rather than a file (its
    // name has no type of the run's types and no media type), resolved as
    // the page's files are, without fragment, each once, in page order.
    QStringList pages;
    // The first rel="next" of a <link> or an <a>, resolved; empty when none.
    QString next;
};

// At most this many page links are taken from one page.
inline constexpr qsizetype kMaxPageLinks = 10000;

// Reads the links of a page whose final address is `pageAddress` (after
// redirects); references are resolved against it or, from where it stands
// on, the page's first <base href>.
PageLinks CollectPageLinks(QStringView pageText, const QUrl& pageAddress, const FileTypeSet& types,
                           PageReader& reader);
// The same with the libxml2 reader.
PageLinks CollectPageLinks(QStringView pageText, const QUrl& pageAddress, const FileTypeSet& types);

}  // namespace zamuro
