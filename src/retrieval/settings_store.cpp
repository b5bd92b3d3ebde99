/*
 * Keeps settings in a QSettings that the caller owns and passes in by reference, reading each
 * value through its declaration's checks and falling back to the default. Harvest settings are
 * read key by key, and text that ends up in a request, a folder name or a pattern must also pass a
 * helper here (one line, header syntax, folder template, regular expression) before it replaces a
 * default. Writes clamp numbers, cap lists and turn sizes into short text with ByteSizeToText, so
 * the file reads back through the same Read overloads. Sync flushes and then narrows the file's
 * permissions.
 */
#include "settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include "browser_profiles.h"
#include "file_types.h"

namespace zamuro {

namespace {

QString Key(const char* key) {
    return QString::fromLatin1(key);
}

// A QSettings list of one entry reads back as a plain string in INI files.
QStringList ReadTextList(const QSettings& settings, const char* key) {
    // A list comes back whole and a non-empty string as one entry; a missing key, an empty string
    // or another type is an empty list.
    const QVariant value = settings.value(Key(key));
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList();
    }
    if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) {
        return {value.toString()};
    }
    return {};
}

}  // namespace

std::unique_ptr<QSettings> OpenUserSettings() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       kSettingsOrganization, kSettingsApplication);
}

QString UserDataFolder() {
    // Spelled out rather than AppDataLocation, which follows the running
    // program's names: zamuro-cli must find the window's folder.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(kSettingsOrganization + u'/' + kSettingsApplication);
}

QString ArchiveFileIn(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("archive.txt"));
}

QString CookieJarIn(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("cookies.txt"));
}

bool IsOneLine(const QString& text) {
    // True when the text holds no carriage return, line feed or NUL, the characters that could
    // split it into a further line.
    return !text.contains(u'\r') && !text.contains(u'\n') && !text.contains(QChar(0));
}

bool IsHeaderLine(const QString& text) {
    // RFC 9110's token for the name; the value runs to the end of the line.
    static const QRegularExpression kHeader(
        QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+:[ \t]*[^\r\n\x00]*$"));
    return IsOneLine(text) && kHeader.match(text).hasMatch();
}

bool IsFolderTemplate(const QString& text) {
    // An empty template means no subfolder and is accepted.
    if (text.isEmpty()) {
        return true;
    }
    if (text.size() > setting::kFolderTemplate.maxLength) {
        return false;
    }
    // A brace left after the known fields is a misspelt one ("{title}",
    // "{host"), which would otherwise name a folder literally.
    static const QRegularExpression kField(QStringLiteral("\\{(?:host|page|date)\\}"));
    QString rest = text;
    // Only {host}, {page} and {date} are removed, so "{title}/x" or "{host" leaves a brace behind
    // and fails.
    rest.remove(kField);
    if (rest.contains(u'{') || rest.contains(u'}')) {
        return false;
    }
    // At least one part between slashes must be non-blank: "{host}/{page}" passes, "/ /" fails.
    for (const QString& part : text.split(u'/')) {
        if (!part.trimmed().isEmpty()) {
            return true;
        }
    }
    return false;
}

bool IsPattern(const QString& text) {
    // Empty means no pattern; otherwise it is any text QRegularExpression accepts, so "([" is
    // refused.
    return text.isEmpty() || QRegularExpression(text).isValid();
}

QString ByteSizeToText(qint64 bytes) {
    // Zero or less is written as empty text.
    if (bytes <= 0) {
        return {};
    }
    // The largest unit that divides exactly wins: 2097152 is "2M" and 3072 is "3K", while 1536,
    // not a whole number of KiB, stays "1536".
    for (const auto& [shift, unit] :
         {std::pair{30, u'G'}, std::pair{20, u'M'}, std::pair{10, u'K'}}) {
        if (bytes % (qint64(1) << shift) == 0) {
            return QString::number(bytes >> shift) + QChar(unit);
        }
    }
    return QString::number(bytes);
}

SettingsStore::SettingsStore(QSettings& settings) : settings_(settings) {}

int SettingsStore::Read(const IntSetting& setting) const {
    // The stored value as text through FromText, else the declared default.
    return setting.FromText(settings_.value(Key(setting.key)).toString())
        .value_or(setting.defaultValue);
}

bool SettingsStore::Read(const BoolSetting& setting) const {
    return ReadIfStored(setting).value_or(setting.defaultValue);
}

std::optional<bool> SettingsStore::ReadIfStored(const BoolSetting& setting) const {
    // Nothing when FromText does not accept the stored text, a missing key included, so callers
    // can tell unset from false.
    return BoolSetting::FromText(settings_.value(Key(setting.key)).toString());
}

QString SettingsStore::Read(const TextSetting& setting) const {
    const QVariant value = settings_.value(Key(setting.key));
    if (!value.isValid() || value.typeId() == QMetaType::QStringList) {
        return setting.defaultValue.toString();
    }
    const QString text = value.toString();
    // Text longer than maxLength is replaced whole by the default, not shortened.
    return text.size() <= setting.maxLength ? text : setting.defaultValue.toString();
}

qint64 SettingsStore::Read(const SizeSetting& setting) const {
    const QVariant value = settings_.value(Key(setting.key));
    if (value.typeId() == QMetaType::QStringList) {
        return setting.defaultValue;
    }
    // A list is the wrong kind and gives the default; otherwise ParseByteSize decides, given empty
    // text for a missing key.
    return ParseByteSize(value.toString()).value_or(setting.defaultValue);
}

QStringList SettingsStore::Read(const ListSetting& setting) const {
    QStringList list;
    for (const QString& entry : ReadTextList(settings_, setting.key)) {
        // Empty and over-long entries are skipped without counting towards maxCount; the rest keep
        // their stored order.
        if (!entry.isEmpty() && entry.size() <= setting::kMaxStoredText &&
            list.size() < setting.maxCount) {
            list.append(entry);
        }
    }
    return list;
}

void SettingsStore::Write(const IntSetting& setting, int value) {
    // Clamp keeps the file within the limits: writing 15 to kRetries stores 10.
    settings_.setValue(Key(setting.key), setting.Clamp(value));
}

void SettingsStore::Write(const BoolSetting& setting, bool value) {
    settings_.setValue(Key(setting.key), value);
}

void SettingsStore::Write(const TextSetting& setting, const QString& value) {
    WriteText(setting.key, value);
}

void SettingsStore::Write(const SizeSetting& setting, qint64 value) {
    // Stored as text that Read(SizeSetting) hands back to ParseByteSize.
    WriteText(setting.key, ByteSizeToText(value));
}

void SettingsStore::Write(const ListSetting& setting, const QStringList& value) {
    // Only the first maxCount entries are kept.
    settings_.setValue(Key(setting.key), value.mid(0, setting.maxCount));
}

QString SettingsStore::StoredText(const char* key) const {
    return settings_.value(Key(key)).toString();
}

void SettingsStore::WriteText(const char* key, const QString& text) {
    settings_.setValue(Key(key), text);
}

HarvestSettings SettingsStore::LoadHarvestSettings() const {
    HarvestSettings value;
    value.mode = Read(setting::kMode);
    value.types = Read(setting::kTypes);
    // The stored extensions are joined with spaces for ParseTypeList; if it refuses them, the
    // choice goes back to kTypes's default so a run never has Custom without a list.
    if (value.types == TypeChoice::Custom) {
        const std::optional<QStringList> types =
            ParseTypeList(ReadTextList(settings_, setting::kCustomTypes.key).join(u' '));
        if (types) {
            value.customTypes = *types;
        } else {
            value.types = setting::kTypes.defaultValue;
        }
    }
    value.parallelTransfers = Read(setting::kParallelTransfers);
    value.retries = Read(setting::kRetries);
    value.existingFiles = Read(setting::kExistingFiles);
    value.sendReferer = Read(setting::kSendReferer);
    value.streamsPerConnection = Read(setting::kStreamsPerConnection);
    value.continuePartials = Read(setting::kContinuePartials);
    value.serverTimes = Read(setting::kServerTimes);
    value.transfer.connectTimeout = std::chrono::seconds(Read(setting::kConnectTimeoutSeconds));
    value.transfer.stallTimeout = std::chrono::seconds(Read(setting::kStallTimeoutSeconds));
    // The file holds whole MiB: the default 32 becomes 32 << 20 = 33554432 bytes.
    value.transfer.maxPageBytes = qint64(Read(setting::kMaxPageMiB)) << 20;
    value.contentDisposition = Read(setting::kContentDisposition);
    value.largestOnly = Read(setting::kLargestOnly);
    value.useArchive = Read(setting::kUseArchive);
    // A template that fails IsFolderTemplate leaves the default rather than naming a folder after
    // the faulty text.
    if (const QString text = Read(setting::kFolderTemplate); IsFolderTemplate(text)) {
        value.folderTemplate = text;
    }
    // Whatever could end a header line and start another never reaches a request.
    if (const QString text = Read(setting::kUserAgent); IsOneLine(text)) {
        value.transfer.userAgent = text;
    }
    for (const QString& header : Read(setting::kHeaders)) {
        // Each bad header is dropped alone; the others are still sent.
        if (IsHeaderLine(header)) {
            value.transfer.headers.append(header);
        }
    }
    value.transfer.cookiesFile = Read(setting::kCookiesFile);
    // The browser whose cookies to use; a damaged entry is none.
    if (const QString text = Read(setting::kCookiesFromBrowser);
        ParseBrowserChoice(text) && IsOneLine(text)) {
        value.transfer.cookiesFromBrowser = text;
    }
    value.transfer.wait = std::chrono::milliseconds(Read(setting::kWaitMilliseconds));
    value.transfer.randomWait = Read(setting::kRandomWait);
    value.transfer.limitRate = Read(setting::kLimitRate);
    value.follow = Read(setting::kFollow);
    value.followOtherSites = Read(setting::kFollowOtherSites);
    if (const QString text = Read(setting::kFollowPattern); IsPattern(text)) {
        value.followPattern = text;
    }
    value.maxPages = Read(setting::kMaxPages);
    value.nextPages = Read(setting::kNextPages);
    value.ignoreRobots = Read(setting::kIgnoreRobots);
    return value;
}

void SettingsStore::SaveHarvestSettings(const HarvestSettings& value) {
    Write(setting::kMode, value.mode);
    Write(setting::kTypes, value.types);
    // The extension list is stored even when the choice is not Custom, so it survives switching
    // away and back.
    settings_.setValue(Key(setting::kCustomTypes.key), value.customTypes);
    Write(setting::kParallelTransfers, value.parallelTransfers);
    Write(setting::kRetries, value.retries);
    Write(setting::kExistingFiles, value.existingFiles);
    Write(setting::kSendReferer, value.sendReferer);
    Write(setting::kStreamsPerConnection, value.streamsPerConnection);
    Write(setting::kContinuePartials, value.continuePartials);
    Write(setting::kServerTimes, value.serverTimes);
    Write(setting::kConnectTimeoutSeconds,
          ToSeconds(value.transfer.connectTimeout, setting::kConnectTimeoutSeconds));
    Write(setting::kStallTimeoutSeconds,
          ToSeconds(value.transfer.stallTimeout, setting::kStallTimeoutSeconds));
    Write(setting::kMaxPageMiB, ToMiB(value.transfer.maxPageBytes, setting::kMaxPageMiB));
    Write(setting::kContentDisposition, value.contentDisposition);
    Write(setting::kLargestOnly, value.largestOnly);
    Write(setting::kUseArchive, value.useArchive);
    Write(setting::kFolderTemplate, value.folderTemplate);
    Write(setting::kUserAgent, value.transfer.userAgent);
    Write(setting::kHeaders, value.transfer.headers);
    Write(setting::kCookiesFile, value.transfer.cookiesFile);
    Write(setting::kCookiesFromBrowser, value.transfer.cookiesFromBrowser);
    Write(setting::kWaitMilliseconds,
          setting::kWaitMilliseconds.Clamp(value.transfer.wait.count()));
    Write(setting::kRandomWait, value.transfer.randomWait);
    Write(setting::kLimitRate, value.transfer.limitRate);
    Write(setting::kFollow, value.follow);
    Write(setting::kFollowOtherSites, value.followOtherSites);
    Write(setting::kFollowPattern, value.followPattern);
    Write(setting::kMaxPages, value.maxPages);
    Write(setting::kNextPages, value.nextPages);
    Write(setting::kIgnoreRobots, value.ignoreRobots);
}

WindowChoices SettingsStore::LoadWindowChoices() const {
    WindowChoices value;
    QStringList addresses;
    for (const QString& address : ReadTextList(settings_, setting::kAddresses.key)) {
        if (!address.isEmpty() && address.size() <= setting::kMaxStoredText &&
            !addresses.contains(address) && addresses.size() < kMaxAddresses) {
            addresses.append(address);
        }
    }
    value.addresses = addresses;
    value.keyword = Read(setting::kKeyword);
    // Stays nothing rather than false when no readable value is stored.
    value.wholePage = ReadIfStored(setting::kWholePage);
    value.render = Read(setting::kRender);
    value.downloadFolder = Read(setting::kDownloadFolder);
    return value;
}

void SettingsStore::SaveWindowChoices(const WindowChoices& value) {
    SaveAddresses(value.addresses);
    settings_.setValue(Key(setting::kKeyword.key), value.keyword);
    if (value.wholePage) {
        Write(setting::kWholePage, *value.wholePage);
    } else {
        // Removing the key keeps "nothing stored" for the next load.
        settings_.remove(Key(setting::kWholePage.key));
    }
    Write(setting::kRender, value.render);
    if (value.downloadFolder.isEmpty()) {
        // An empty folder removes the key, so loading reads the default.
        settings_.remove(Key(setting::kDownloadFolder.key));
    } else {
        settings_.setValue(Key(setting::kDownloadFolder.key), value.downloadFolder);
    }
}

void SettingsStore::SaveAddresses(const QStringList& addresses) {
    settings_.setValue(Key(setting::kAddresses.key), addresses.mid(0, kMaxAddresses));
}

void SettingsStore::Clear() {
    settings_.clear();
}

void SettingsStore::Sync() {
    // Flushing first means the file exists before its permissions are checked; isFile skips a file
    // not yet written.
    settings_.sync();
    // The headers may carry credentials (Authorization, Cookie): the file is
    // its owner's alone. Rewrites keep the permissions of the file they replace.
    const QString path = settings_.fileName();
    constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner |
                                                    QFileDevice::WriteOwner |
                                                    QFileDevice::ReadUser | QFileDevice::WriteUser;
    if (QFileInfo(path).isFile() && QFile::permissions(path) != kOwnerOnly) {
        QFile::setPermissions(path, kOwnerOnly);
    }
}

QStringList SettingsStore::WithAddress(QStringList addresses, const QString& address) {
    if (address.isEmpty()) {
        return addresses;
    }
    // ["b", "a", "c"] with "a" becomes ["a", "b", "c"]; with 20 stored, a new address drops the
    // oldest.
    addresses.removeAll(address);
    addresses.prepend(address);
    return addresses.mid(0, kMaxAddresses);
}

}  // namespace zamuro
