#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <optional>
#include <span>

#include "byte_size.h"
#include "reading_choices.h"

// The typed facts of every user setting: its key in the settings file, its
// default, its limits and its text form, for code that needs them at compile
// time. Each is given its command-line names, help, window row and field in
// the option table (option_rows.cpp), from which the settings file, the
// command line, its help, the man pages, the completions and the settings
// window are made.
//
// To add a setting: declare it here, add its field to the settings struct
// with the declaration's default, add its row to the table, and use it.

namespace zamuro {

// The keyword a harvest looks for when none is given.
inline constexpr QStringView kDefaultKeyword = u"EMBED";

// What to do with a file that is already in the download folder.
enum class ExistingFiles {
    Replace,   // store over it
    Skip,      // do not fetch that reference; it counts as stored
    KeepBoth,  // store the new file as "name (2).ext", "name (3).ext", ...
};

// The language of the windows.
enum class WindowLanguage { Japanese, English, System };

// The order the picker shows files in.
enum class PickerSort { PageOrder, Pixels, Bytes, Name };

// A whole number within limits. Written as decimal digits.
struct IntSetting {
    const char* key;  // in the settings file; empty: not kept there
    int defaultValue;
    int minimum;
    int maximum;

    constexpr bool Accepts(qint64 value) const { return value >= minimum && value <= maximum; }
    constexpr int Clamp(qint64 value) const {
        return int(std::clamp<qint64>(value, minimum, maximum));
    }
    // The value of a whole number within the limits, or nothing.
    std::optional<int> FromText(QStringView text) const;
};

// Yes or no, written "true" or "false".
struct BoolSetting {
    const char* key;
    bool defaultValue;

    static std::optional<bool> FromText(QStringView text);
    static QString ToText(bool value);
};

template <typename Enum>
struct EnumName {
    Enum value;
    const char* name;
};

// One of a few values, each with its names: the first name of a value is the
// one written; later ones are read too (shorter forms, older files).
template <typename Enum>
struct EnumSetting {
    const char* key;
    Enum defaultValue;
    std::span<const EnumName<Enum>> names;

    std::optional<Enum> FromText(QStringView text) const {
        for (const EnumName<Enum>& each : names) {
            if (text == QLatin1StringView(each.name)) {
                return each.value;
            }
        }
        return std::nullopt;
    }
    QString ToText(Enum value) const {
        for (const EnumName<Enum>& each : names) {
            if (each.value == value) {
                return QString::fromLatin1(each.name);
            }
        }
        return {};
    }
    // Every name read, for messages: "replace, skip, keep-both or keep".
    QString Choices() const {
        QString text;
        for (size_t i = 0; i < names.size(); ++i) {
            if (i > 0) {
                text += i + 1 == names.size() ? QStringLiteral(" or ") : QStringLiteral(", ");
            }
            text += QLatin1StringView(names[i].name);
        }
        return text;
    }
};

// A size in bytes, written as ParseByteSize reads it ("512K").
struct SizeSetting {
    const char* key;
    qint64 defaultValue;
};

// A text, at most `maxLength` characters (longer ones in a file are damage).
struct TextSetting {
    const char* key;
    QStringView defaultValue;
    qsizetype maxLength;
};

// A list of texts, newest first, at most `maxCount` of them.
struct ListSetting {
    const char* key;
    int maxCount;
};

// A list of file extensions, read with ParseTypeList.
struct TypeListSetting {
    const char* key;
    int maxCount;
    int maxLength;  // of one extension
};

namespace setting {

// Longer entries are not anything anyone typed; dropping them keeps a damaged
// file from filling memory.
inline constexpr qsizetype kMaxStoredText = 8192;

inline constexpr EnumName<ReadingMode> kModeNames[] = {
    {ReadingMode::Keyword, "keyword"},
    {ReadingMode::WholePage, "whole-page"},
};
// Kept as the window's default; a run uses the mode it is given.
inline constexpr EnumSetting<ReadingMode> kMode{"harvest/mode", ReadingMode::Keyword, kModeNames};

inline constexpr EnumName<TypeChoice> kTypeNames[] = {
    {TypeChoice::ModeDefault, "mode-default"},
    {TypeChoice::Classic, "classic"},
    {TypeChoice::Media, "media"},
    {TypeChoice::Custom, "custom"},
};
inline constexpr EnumSetting<TypeChoice> kTypes{"harvest/types", TypeChoice::ModeDefault,
                                                kTypeNames};
inline constexpr TypeListSetting kCustomTypes{"harvest/customTypes", kTypeListMaxCount,
                                              kTypeListMaxLength};

inline constexpr IntSetting kParallelTransfers{"harvest/parallelTransfers", 6, 1, 32};
inline constexpr IntSetting kRetries{"harvest/retries", 2, 0, 10};
// Transfers at once on one HTTP/2 connection. Each holds a file open, so
// there is a ceiling however many a server would take.
inline constexpr IntSetting kStreamsPerConnection{"harvest/streamsPerConnection", 100, 1, 256};
inline constexpr BoolSetting kContinuePartials{"harvest/continuePartials", true};
inline constexpr BoolSetting kServerTimes{"harvest/serverTimes", true};

inline constexpr EnumName<ExistingFiles> kExistingNames[] = {
    {ExistingFiles::Replace, "replace"},
    {ExistingFiles::Skip, "skip"},
    {ExistingFiles::KeepBoth, "keep-both"},
    {ExistingFiles::KeepBoth, "keep"},
};
inline constexpr EnumSetting<ExistingFiles> kExistingFiles{"harvest/existingFiles",
                                                           ExistingFiles::Replace, kExistingNames};

inline constexpr BoolSetting kSendReferer{"harvest/sendReferer", true};

// Time-outs in whole seconds.
inline constexpr IntSetting kConnectTimeoutSeconds{"harvest/connectTimeoutSeconds", 60, 1, 3600};
inline constexpr IntSetting kStallTimeoutSeconds{"harvest/stallTimeoutSeconds", 60, 1, 3600};
// The largest page in MiB. The command line takes any size in bytes.
inline constexpr IntSetting kMaxPageMiB{"harvest/maxPageMiB", 32, 1, 1024};
// Any single transfer longer than this fails; 0: no limit. A day at most:
// a file that takes longer is surely stuck. Given on the command line only.
inline constexpr IntSetting kMaxTransferSeconds{"", 0, 0, 86400};
// The rendered reading's time for one page (loading, scrolling, the report).
// Given on the command line only.
inline constexpr IntSetting kRenderTimeSeconds{"", 30, 1, 3600};
// --render-no-sandbox: run the rendered reading's scripts without
// Chromium's sandbox, which does not start as root. Only when the user
// chooses it. Window label: 「サンドボックスなしでスクリプトを実行する（root のとき）」
inline constexpr BoolSetting kRenderNoSandbox{"harvest/renderNoSandbox", false};

// The smallest and largest file a run stores, in bytes; 0: no limit.
// Written as ParseByteSize reads it. Given on the command line only.
inline constexpr SizeSetting kMinSize{"", 0};
inline constexpr SizeSetting kMaxSize{"", 0};

// The smallest width and height of a picture kept, in pixels; 0: no
// limit. Given on the command line only.
inline constexpr IntSetting kMinWidth{"", 0, 0, 1000000};
inline constexpr IntSetting kMinHeight{"", 0, 0, 1000000};

// Which files a run takes by name and address (comma-separated shell
// patterns, and regular expressions). Given on the command line only.
inline constexpr TextSetting kAccept{"", u"", kMaxStoredText};
inline constexpr TextSetting kReject{"", u"", kMaxStoredText};
inline constexpr TextSetting kAcceptRegex{"", u"", kMaxStoredText};
inline constexpr TextSetting kRejectRegex{"", u"", kMaxStoredText};

// Whether the window keeps an archive of the addresses stored (in the
// user's data folder) and leaves them out next time. The command line names
// its file with --archive.
inline constexpr BoolSetting kUseArchive{"harvest/useArchive", false};
// The subfolder files go into ("{host}/{page}"); empty: none.
inline constexpr TextSetting kFolderTemplate{"harvest/folderTemplate", u"", 1024};

// What a request carries: the User-Agent (empty: the program's name and
// version), more headers ("Name: value"), and a Netscape cookies file read
// for the page and the files. The file a run writes its cookies back to is
// given on the command line only.
inline constexpr TextSetting kUserAgent{"harvest/userAgent", u"", 1024};
inline constexpr ListSetting kHeaders{"harvest/headers", 50};
inline constexpr TextSetting kCookiesFile{"harvest/cookiesFile", u"", kMaxStoredText};
inline constexpr TextSetting kSaveCookiesFile{"", u"", kMaxStoredText};

// Cookies of the user's browser, "BROWSER[:PROFILE]" (firefox, chromium or
// chrome; PROFILE a profile folder, else the default one); empty: none.
// The window's 「ブラウザーのクッキーを使う」 with its choice of browser.
inline constexpr TextSetting kCookiesFromBrowser{"harvest/cookiesFromBrowser", u"", 4096};
inline constexpr const char* kCookiesFromBrowserLabel =
    QT_TRANSLATE_NOOP("SettingsDialog", "ブラウザーのクッキーを使う");

// Politeness: the pause between two requests to one host, in
// milliseconds (typed in seconds), varied between 0.5x and 1.5x when
// random; and the whole run's download rate in bytes a second (0: none).
inline constexpr IntSetting kWaitMilliseconds{"harvest/waitMilliseconds", 0, 0, 3600 * 1000};
inline constexpr BoolSetting kRandomWait{"harvest/randomWait", false};
inline constexpr SizeSetting kLimitRate{"harvest/limitRate", 0};

// In the whole-page reading, a file takes the name the server gives it in
// Content-Disposition.
inline constexpr BoolSetting kContentDisposition{"harvest/contentDisposition", true};

// Of a thumbnail and the picture its link names, or of srcset candidates,
// only the largest is taken.
inline constexpr BoolSetting kLargestOnly{"harvest/largestOnly", false};

// The rendered reading (scripts run, the page scrolled to its end) is the
// window's choice beside the whole-page reading.
inline constexpr BoolSetting kRender{"window/render", false};

// Reading one link deeper: pages the page links to (same site unless
// told), chosen by a pattern, at most kMaxPages of them; and up to
// kNextPages pages along rel="next". robots.txt is honoured for followed
// pages unless ignored.
inline constexpr BoolSetting kFollow{"harvest/follow", false};
inline constexpr BoolSetting kFollowOtherSites{"harvest/followOtherSites", false};
inline constexpr TextSetting kFollowPattern{"harvest/followPattern", u"", kMaxStoredText};
inline constexpr IntSetting kMaxPages{"harvest/maxPages", 50, 1, 10000};
inline constexpr IntSetting kNextPages{"harvest/nextPages", 0, 0, 1000};
inline constexpr BoolSetting kIgnoreRobots{"harvest/ignoreRobots", false};

// Streams (HLS, DASH).
// The variant of a stream taken: best, worst or HEIGHT (the best at most
// HEIGHT lines high). Window label: 「動画の画質」.
inline constexpr TextSetting kStreamQuality{"harvest/streamQuality", u"best", 16};
// Record a live stream from its live edge for up to this many seconds; 0: a
// live stream fails. Window label: 「ライブ配信の録画時間（秒）」.
inline constexpr IntSetting kLiveTimeSeconds{"harvest/liveTimeSeconds", 0, 0, 86400};

// The picker's filters, applied at once and kept between sessions: the
// kinds of files shown, the extensions hidden (also those of other pages),
// the limits of width, height (pixels) and bytes (0: none), the text in the
// address ("/…/": a regular expression), this site only, files of the same
// bytes once, the largest version only, and the order.
inline constexpr BoolSetting kPickerPictures{"picker/pictures", true};
inline constexpr BoolSetting kPickerVideos{"picker/videos", true};
inline constexpr BoolSetting kPickerSounds{"picker/sounds", true};
inline constexpr BoolSetting kPickerOthers{"picker/others", true};
inline constexpr ListSetting kPickerHiddenExtensions{"picker/hiddenExtensions", 200};
inline constexpr IntSetting kPickerMinWidth{"picker/minWidth", 0, 0, 100000};
inline constexpr IntSetting kPickerMaxWidth{"picker/maxWidth", 0, 0, 100000};
inline constexpr IntSetting kPickerMinHeight{"picker/minHeight", 0, 0, 100000};
inline constexpr IntSetting kPickerMaxHeight{"picker/maxHeight", 0, 0, 100000};
inline constexpr SizeSetting kPickerMinBytes{"picker/minBytes", 0};
inline constexpr SizeSetting kPickerMaxBytes{"picker/maxBytes", 0};
inline constexpr TextSetting kPickerText{"picker/text", u"", 1024};
inline constexpr BoolSetting kPickerThisSiteOnly{"picker/thisSiteOnly", false};
inline constexpr BoolSetting kPickerHideDuplicates{"picker/hideDuplicates", false};
inline constexpr BoolSetting kPickerLargestOnly{"picker/largestOnly", false};
inline constexpr EnumName<PickerSort> kPickerSortNames[] = {
    {PickerSort::PageOrder, "page-order"},
    {PickerSort::Pixels, "pixels"},
    {PickerSort::Bytes, "bytes"},
    {PickerSort::Name, "name"},
};
inline constexpr EnumSetting<PickerSort> kPickerSort{"picker/sort", PickerSort::PageOrder,
                                                     kPickerSortNames};

// The window's remembered choices.
inline constexpr ListSetting kAddresses{"window/addresses", 20};
inline constexpr TextSetting kKeyword{"window/keyword", kDefaultKeyword, kMaxStoredText};
inline constexpr BoolSetting kWholePage{"window/wholePage", false};
inline constexpr TextSetting kDownloadFolder{"window/downloadFolder", u"", kMaxStoredText};

// The windows' language from the next start: Japanese, English, or the desktop's (ja or en).
// Label: 言語. `zamuro --language en|ja` chooses for one run.
inline constexpr EnumName<WindowLanguage> kLanguageNames[] = {
    {WindowLanguage::Japanese, "ja"},
    {WindowLanguage::English, "en"},
    {WindowLanguage::System, "system"},
};
inline constexpr EnumSetting<WindowLanguage> kLanguage{"window/language", WindowLanguage::Japanese,
                                                       kLanguageNames};

}  // namespace setting

}  // namespace zamuro
