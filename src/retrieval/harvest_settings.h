#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "transfer_settings.h"

namespace zamuro {

// How a page is read for file references.
enum class ReadingMode {
    Keyword,    // the value after the keyword's next "=" (the classic scan)
    WholePage,  // every file the page names, read as a browser reads it
};

// Which file types a harvest keeps.
enum class TypeChoice {
    ModeDefault,  // classic for the keyword scan, media for the whole page
    Classic,      // the thirteen classic extensions
    Media,        // classic plus today's picture, video and audio types
    Custom,       // HarvestSettings::customTypes
};

// What to do with a file that is already in the download folder.
enum class ExistingFiles {
    Replace,   // store over it
    Skip,      // do not fetch that reference; it counts as stored
    KeepBoth,  // store the new file as "name (2).ext", "name (3).ext", ...
};

// Everything a harvest can be told, as a plain value: the window's settings
// dialog edits it, the window program and zamuro-cli may keep it in a
// settings file, and a run reads it once when it starts.
struct HarvestSettings {
    // Kept as the window's default; a run uses the mode it is given.
    ReadingMode mode = ReadingMode::Keyword;
    TypeChoice types = TypeChoice::ModeDefault;
    QStringList customTypes;  // extensions, any letter case, with or without the dot
    // Connections at once, to one host and in all (one transfer each on
    // HTTP/1.1).
    int parallelTransfers = 6;
    // Transfers at once on one HTTP/2 connection (never more than the
    // server allows).
    int streamsPerConnection = 100;
    int retries = 2;
    ExistingFiles existingFiles = ExistingFiles::Replace;
    bool sendReferer = true;
    // An interrupted file of at least 1 MiB stays in the folder as a hidden
    // ".zamuro-partial-NAME", and the next run into that folder continues it.
    bool continuePartials = true;
    // A stored file takes the server's Last-Modified as its modification time.
    bool serverTimes = true;
    // Where the system allows it (O_TMPFILE on Linux), a file under way has
    // no name in the folder until it is complete, so even a killed run
    // leaves nothing behind; otherwise (and elsewhere) it is a hidden
    // ".zamuro-<random>.part" file until then. Not a user setting.
    bool unnamedPartialFiles = true;
    TransferSettings transfer;

    static constexpr int kMinParallelTransfers = 1;
    static constexpr int kMaxParallelTransfers = 32;
    static constexpr int kMinStreamsPerConnection = 1;
    static constexpr int kMaxStreamsPerConnection = 256;
    static constexpr int kMinRetries = 0;
    static constexpr int kMaxRetries = 10;
};

}  // namespace zamuro
