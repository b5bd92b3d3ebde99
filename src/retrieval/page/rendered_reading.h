#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>

#include "cancel_token.h"
#include "file_types.h"
#include "page_files.h"

namespace zamuro {

// One picture of a rendered page and its natural size in pixels (0 when it
// did not load).
struct RenderedPicture {
    QString address;
    int width = 0;
    int height = 0;
};

// A stream's playlist the page's scripts asked for (an HLS or DASH
// player's, often feeding its <video> through a blob: address), and the
// addresses it names as far as its answer was read: variants, renditions,
// segments, keys.
struct RenderedPlaylist {
    QString address;
    bool dash = false;
    QStringList names;
};

// What zamuro-render saw of a page once its scripts had run and it had been
// scrolled to the end.
struct RenderedPage {
    QUrl finalAddress;        // after redirects and script navigation
    QString dom;              // the document as it then stood, serialized
    QStringList resources;    // every resource it loaded, in load order
    QStringList backgrounds;  // CSS background pictures from computed styles
    QList<RenderedPicture> pictures;
    QList<RenderedPlaylist> playlists;  // in the order first asked for
    bool timedOut = false;              // the render time ended before the page was whole
};

struct RenderOptions {
    // The zamuro-render program (FindRenderProgram).
    QString program;
    // Loading, scrolling and the report; the renderer is killed a little
    // after it if it has not ended by then.
    std::chrono::seconds renderTime{30};
    // The report is read up to this size: a page cannot make us hold more.
    qint64 maxReportBytes = 80 * 1024 * 1024;
    // Chromium runs without its sandbox (--no-sandbox): only when the user
    // chose it, since it cannot start as root otherwise.
    bool noSandbox = false;
    // The renderer with every helper process of its group is ended once
    // they hold more memory than this together.
    qint64 maxGroupMemory = qint64(3) << 29;  // 1.5 GiB
    // Told each whole second the page has been rendering (1, 2, ...), from
    // the thread that called RenderPage.
    std::function<void(int seconds)> onSecond;
    // What the page's requests carry: the User-Agent (empty: the engine's),
    // more headers ("Name: value") and the cookies for the page's site as
    // Netscape lines. They reach the renderer on its standard input, never
    // in its arguments, which other users can read.
    QString userAgent;
    QStringList headers;
    QByteArray cookies;
};

// zamuro-render beside the running program, else in its install folder or
// on the PATH; empty when the rendered reading is not installed.
QString FindRenderProgram();

// Renders `address` in zamuro-render as a child process and reads its report.
// Throws RetrievalError: Network when the renderer is not installed (no
// program) or the page could not be loaded (the
// renderer's words as cause), TimedOut when it did not answer in time,
// TooLarge when its report passes maxReportBytes or its processes pass
// maxGroupMemory, Cancelled within a second of `cancel` being raised (the
// renderer and its helpers are killed), and, when Chromium's sandbox could
// not start, SandboxAsRoot (running as root) or Sandbox (Chromium's words
// as cause).
RenderedPage RenderPage(const QUrl& address, const RenderOptions& options,
                        const CancelToken& cancel);

// The whole-page reading of a rendered page: the files its document names
// (CollectPageFiles), then its streams, then the resources and backgrounds of
// a kept type it loaded that the document does not name, each address once.
// A stream is a playlist it asked for that no other playlist it asked for
// names; a variant or media playlist a master names, and every segment or
// other file a playlist names, is part of that stream, not a file of its
// own. Streams are kept when the types keep .m3u8 (HLS) or .mpd (DASH).
PageFiles RenderedPageFiles(const RenderedPage& page, const FileTypeSet& types,
                            qsizetype maxFiles = kMaxPageFiles);

}  // namespace zamuro
