#pragma once

// The choices that decide how a page is read and which files it yields. The
// page layer reads them; the settings keep them (settings_schema.h names
// them in the settings file).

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

// A user's list of file types: at most this many extensions, each at most
// this long (ReadTypeList in file_types.h).
inline constexpr int kTypeListMaxCount = 100;
inline constexpr int kTypeListMaxLength = 16;

}  // namespace zamuro
