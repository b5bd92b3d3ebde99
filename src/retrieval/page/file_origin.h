#pragma once

#include <QString>
#include <QtGlobal>

namespace zamuro {

// The kind of place a page named a file in, for showing the user why a file
// is among the candidates.
enum class FileOrigin : quint8 {
    Unknown,
    Keyword,       // the value after the keyword (the keyword scan)
    ImgSrc,        // <img src>
    ImgSrcset,     // <img srcset>
    SourceSrc,     // <source src> (picture, video, audio)
    SourceSrcset,  // <source srcset>
    LazySrc,       // data-src, data-original, data-lazy-src, data-bg ...
    LazySrcset,    // data-srcset
    FullVersion,   // data-full, data-large, data-hi-res
    Link,          // <a href>, <area href>
    IconLink,      // <link rel="icon" / "preload" ...>
    CssUrl,        // url(...) in a style attribute or a <style> element
    Video,         // <video src>
    Poster,        // <video poster>
    Audio,         // <audio src>
    Track,         // <track src>
    Embed,         // <embed>, <object>, <param>, <applet>, <bgsound>
    Frame,         // <iframe src>, <frame src>
    Background,    // the background attribute
    ImageInput,    // <input type="image" src>
    Meta,          // <meta property="og:image" ...>
    JsonLd,        // linked data in <script type="application/ld+json">
    Microdata,     // itemprop="image" ...
    Noscript,      // anything inside <noscript>
};

// A short text for the place, in Japanese ("img の srcset"); empty when
// unknown.
QString FileOriginText(FileOrigin origin);

// The same in English, for output that scripts read ("img srcset"); empty
// when unknown. These texts stay as they are: scripts compare them.
QString FileOriginName(FileOrigin origin);

}  // namespace zamuro
