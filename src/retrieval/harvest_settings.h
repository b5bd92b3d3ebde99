#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "settings_schema.h"
#include "transfer_settings.h"

namespace zamuro {

// Everything a harvest can be told, as a plain value: the window's settings
// dialog edits it, the window program and zamuro-cli may keep it in a
// settings file, and a run reads it once when it starts. The defaults and
// limits are those of the declarations in settings_schema.h.
struct HarvestSettings {
    // Kept as the window's default; a run uses the mode it is given.
    ReadingMode mode = setting::kMode.defaultValue;
    TypeChoice types = setting::kTypes.defaultValue;
    QStringList customTypes;  // extensions, any letter case, with or without the dot
    int parallelTransfers = setting::kParallelTransfers.defaultValue;
    int retries = setting::kRetries.defaultValue;
    ExistingFiles existingFiles = setting::kExistingFiles.defaultValue;
    bool sendReferer = setting::kSendReferer.defaultValue;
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
    int renderTimeSeconds = 30;
    // zamuro-render; empty: FindRenderProgram().
    QString renderProgram;

    static constexpr int kMinParallelTransfers = setting::kParallelTransfers.minimum;
    static constexpr int kMaxParallelTransfers = setting::kParallelTransfers.maximum;
    static constexpr int kMinRetries = setting::kRetries.minimum;
    static constexpr int kMaxRetries = setting::kRetries.maximum;
};

}  // namespace zamuro
