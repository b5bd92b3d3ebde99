/*
 * Keeps settings in a QSettings that the caller owns and passes in by reference, so every read and
 * write goes straight to that object. Reads run each stored value through its declaration's checks
 * and fall back to the declared default; writes clamp or trim first. The harvest settings move
 * field by field through the rows of Options(), skipping rows not kept in the file, while the
 * window's choices are handled here by hand. Sync flushes to disk and then narrows the file's
 * permissions, so it belongs after a batch of writes.
 */
#include "settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include "option_table.h"

namespace zamuro {

namespace {

QString Key(const char* key) {
    return QString::fromLatin1(key);
}

// A QSettings list of one entry reads back as a plain string in INI files.
QStringList ReadTextList(const QSettings& settings, const char* key) {
    // A QStringList comes back whole and a non-empty plain string becomes one entry; a missing
    // key, an empty string or any other type gives an empty list.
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

SettingsStore::SettingsStore(QSettings& settings) : settings_(settings) {}

int SettingsStore::Read(const IntSetting& setting) const {
    // The stored value is taken as text and given to FromText; when that yields nothing, as for a
    // missing key, the declared default is used.
    return setting.FromText(settings_.value(Key(setting.key)).toString())
        .value_or(setting.defaultValue);
}

bool SettingsStore::Read(const BoolSetting& setting) const {
    return ReadIfStored(setting).value_or(setting.defaultValue);
}

std::optional<bool> SettingsStore::ReadIfStored(const BoolSetting& setting) const {
    return BoolSetting::FromText(settings_.value(Key(setting.key)).toString());
}

QString SettingsStore::Read(const TextSetting& setting) const {
    const QVariant value = settings_.value(Key(setting.key));
    if (!value.isValid() || value.typeId() == QMetaType::QStringList) {
        return setting.defaultValue.toString();
    }
    const QString text = value.toString();
    // Over-long text is replaced whole by the default, not cut short: with kUserAgent's limit of
    // 1024, a stored 1025-character agent reads as empty.
    return text.size() <= setting.maxLength ? text : setting.defaultValue.toString();
}

qint64 SettingsStore::Read(const SizeSetting& setting) const {
    const QVariant value = settings_.value(Key(setting.key));
    if (value.typeId() == QMetaType::QStringList) {
        return setting.defaultValue;
    }
    return ParseByteSize(value.toString()).value_or(setting.defaultValue);
}

QStringList SettingsStore::Read(const ListSetting& setting) const {
    QStringList list;
    for (const QString& entry : ReadTextList(settings_, setting.key)) {
        // Rejected entries do not count towards maxCount, so with kHeaders (50) a file of 60
        // entries, ten of them empty, still yields 50 headers in stored order.
        if (!entry.isEmpty() && entry.size() <= setting::kMaxStoredText &&
            list.size() < setting.maxCount) {
            list.append(entry);
        }
    }
    return list;
}

void SettingsStore::Write(const IntSetting& setting, int value) {
    // Clamp keeps the file within the limits: writing 15 to kRetries (0 to 10) stores 10.
    settings_.setValue(Key(setting.key), setting.Clamp(value));
}

void SettingsStore::Write(const BoolSetting& setting, bool value) {
    settings_.setValue(Key(setting.key), value);
}

void SettingsStore::Write(const TextSetting& setting, const QString& value) {
    WriteText(setting.key, value);
}

void SettingsStore::Write(const SizeSetting& setting, qint64 value) {
    WriteText(setting.key, ByteSizeToText(value));
}

void SettingsStore::Write(const ListSetting& setting, const QStringList& value) {
    // Only the first maxCount entries, the newest, are kept; a shorter list is stored whole.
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
    for (const Option& each : Options()) {
        // A row whose Read gives nothing leaves its field at the HarvestSettings default, so a
        // damaged entry costs only itself.
        if (each.inFile() && each.set) {
            if (const std::optional<OptionValue> stored = each.Read(settings_)) {
                each.set(value, *stored);
            }
        }
    }
    return value;
}

void SettingsStore::SaveHarvestSettings(const HarvestSettings& value) {
    for (const Option& each : Options()) {
        if (each.inFile() && each.get) {
            each.Write(settings_, each.get(value));
        }
    }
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
        // Removing the key keeps "nothing stored" across a save and load; writing false would turn
        // it into a choice.
        settings_.remove(Key(setting::kWholePage.key));
    }
    Write(setting::kRender, value.render);
    if (value.downloadFolder.isEmpty()) {
        // An empty folder removes the key, so the next load reads kDownloadFolder's default.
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
    // Flushing first means the file exists by the time its permissions are checked; when there is
    // still no file, isFile skips the change.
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
    // Every earlier copy goes before the address is put first: ["b", "a", "c"] with "a" becomes
    // ["a", "b", "c"], and with 20 stored a new address drops the oldest.
    addresses.removeAll(address);
    addresses.prepend(address);
    return addresses.mid(0, kMaxAddresses);
}

}  // namespace zamuro
