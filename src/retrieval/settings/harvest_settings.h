#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "file_filters.h"
#include "settings_schema.h"
#include "transfer_settings.h"

namespace zamuro {

// What a run checks of each file as it arrives. A file that fails a check
// is left out: not stored, not a failure. Zero: no limit.
struct FileChecks {
    // Decided from Content-Length when the answer gives one (the transfer
    // then stops at once), else from the bytes received.
    qint64 minBytes = setting::kMinSize.defaultValue;
    qint64 maxBytes = setting::kMaxSize.defaultValue;
    // A file whose bytes equal those of one this run stored (SHA-256).
    bool noDuplicates = false;
    // The smallest picture kept, read from its header; a file that is not
    // a picture (or whose size cannot be read) passes. Zero: no limit.
    int minWidth = setting::kMinWidth.defaultValue;
    int minHeight = setting::kMinHeight.defaultValue;

    bool checksPixels() const { return minWidth > 0 || minHeight > 0; }
    bool isEmpty() const {
        return minBytes <= 0 && maxBytes <= 0 && !noDuplicates && !checksPixels();
    }
};

// Everything a harvest can be told, as a plain value: the window's settings
// dialog edits it, the window program and zamuro-cli may keep it in a
// settings file, and a run reads it once when it starts. The defaults and
// limits are those of the declarations in settings_schema.h.
struct HarvestSettings {
    // Kept as the window's default; a run uses the mode it is given.
    ReadingMode mode = setting::kMode.defaultValue;
    TypeChoice types = setting::kTypes.defaultValue;
    QStringList customTypes;  // extensions, any letter case, with or without the dot
    // Connections at once, to one host and in all (one transfer each on
    // HTTP/1.1).
    int parallelTransfers = setting::kParallelTransfers.defaultValue;
    // Transfers at once on one HTTP/2 connection (never more than the
    // server allows).
    int streamsPerConnection = setting::kStreamsPerConnection.defaultValue;
    int retries = setting::kRetries.defaultValue;
    ExistingFiles existingFiles = setting::kExistingFiles.defaultValue;
    bool sendReferer = setting::kSendReferer.defaultValue;
    // An interrupted file of at least 1 MiB stays in the folder as a hidden
    // ".zamuro-partial-NAME", and the next run into that folder continues it.
    bool continuePartials = setting::kContinuePartials.defaultValue;
    // A stored file takes the server's Last-Modified as its modification time.
    bool serverTimes = setting::kServerTimes.defaultValue;
    // In the whole-page reading, the name from Content-Disposition.
    bool contentDisposition = setting::kContentDisposition.defaultValue;
    // Of a thumbnail and the picture its link names, or of srcset
    // candidates, only the largest.
    bool largestOnly = setting::kLargestOnly.defaultValue;
    // Files left out by name and address; the plan reports them.
    FileFilters filters;
    FileChecks checks;
    // The archive of addresses stored by earlier runs; empty: none.
    QString archiveFile;
    // The window's choice to keep an archive in the user's data folder: the
    // window program turns it into archiveFile. A run reads archiveFile only.
    bool useArchive = setting::kUseArchive.defaultValue;
    // The subfolder of the download folder files go into, as
    // ExpandFolderTemplate reads it; empty: the download folder itself.
    QString folderTemplate = setting::kFolderTemplate.defaultValue.toString();
    // Where the system allows it (O_TMPFILE on Linux), a file under way has
    // no name in the folder until it is complete, so even a killed run
    // leaves nothing behind; otherwise (and elsewhere) it is a hidden
    // ".zamuro-<random>.part" file until then. Not a user setting.
    bool unnamedPartialFiles = true;
    TransferSettings transfer;
    // The rendered reading: the page is loaded with its scripts by
    // zamuro-render, scrolled to its end, and what it then shows is read as
    // a whole page (the mode is WholePage).
    bool render = false;
    int renderTimeSeconds = setting::kRenderTimeSeconds.defaultValue;
    // Chromium without its sandbox (the user's choice, for running as root).
    bool renderNoSandbox = setting::kRenderNoSandbox.defaultValue;
    // zamuro-render; empty: FindRenderProgram().
    QString renderProgram;
    // One link deeper: the HTML pages the page links to are read too
    // (same site unless followOtherSites; those whose address matches
    // followPattern when it is given), at most maxPages of them.
    bool follow = setting::kFollow.defaultValue;
    bool followOtherSites = setting::kFollowOtherSites.defaultValue;
    QString followPattern;
    int maxPages = setting::kMaxPages.defaultValue;
    // Further pages along rel="next"; zero: none.
    int nextPages = setting::kNextPages.defaultValue;
    // Followed pages obey their host's robots.txt unless this is set.
    bool ignoreRobots = setting::kIgnoreRobots.defaultValue;

    // Streams: the variant taken ("best", "worst" or a height, as
    // ParseStreamQuality reads it), and how long a live one is recorded
    // (0: a live stream fails).
    QString streamQuality = setting::kStreamQuality.defaultValue.toString();
    int liveTimeSeconds = setting::kLiveTimeSeconds.defaultValue;

    static constexpr int kMinParallelTransfers = setting::kParallelTransfers.minimum;
    static constexpr int kMaxParallelTransfers = setting::kParallelTransfers.maximum;
    static constexpr int kMinStreamsPerConnection = setting::kStreamsPerConnection.minimum;
    static constexpr int kMaxStreamsPerConnection = setting::kStreamsPerConnection.maximum;
    static constexpr int kMinRetries = setting::kRetries.minimum;
    static constexpr int kMaxRetries = setting::kRetries.maximum;
};

}  // namespace zamuro
