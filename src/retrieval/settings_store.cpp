#include "settings_store.h"

#include <QSettings>
#include <QVariant>

#include "file_types.h"

namespace zamuro {

namespace {

QString Key(const char* key) {
    return QString::fromLatin1(key);
}

// A QSettings list of one entry reads back as a plain string in INI files.
QStringList ReadTextList(const QSettings& settings, const char* key) {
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

SettingsStore::SettingsStore(QSettings& settings) : settings_(settings) {}

int SettingsStore::Read(const IntSetting& setting) const {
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
    return text.size() <= setting.maxLength ? text : setting.defaultValue.toString();
}

void SettingsStore::Write(const IntSetting& setting, int value) {
    settings_.setValue(Key(setting.key), setting.Clamp(value));
}

void SettingsStore::Write(const BoolSetting& setting, bool value) {
    settings_.setValue(Key(setting.key), value);
}

qint64 SettingsStore::Read(const SizeSetting& setting) const {
    return ParseByteSize(StoredText(setting.key)).value_or(setting.defaultValue);
}

void SettingsStore::Write(const SizeSetting& setting, qint64 value) {
    WriteText(setting.key, QString::number(qMax<qint64>(0, value)));
}

QStringList SettingsStore::Read(const ListSetting& setting) const {
    QStringList list;
    for (const QString& entry : ReadTextList(settings_, setting.key)) {
        if (entry.size() <= setting::kMaxStoredText && list.size() < setting.maxCount) {
            list.append(entry);
        }
    }
    return list;
}

void SettingsStore::Write(const ListSetting& setting, const QStringList& value) {
    settings_.setValue(Key(setting.key), value.mid(0, setting.maxCount));
}

void SettingsStore::Write(const TextSetting& setting, const QString& value) {
    WriteText(setting.key, value.left(setting.maxLength));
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
    value.transfer.maxPageBytes = qint64(Read(setting::kMaxPageMiB)) << 20;
    return value;
}

void SettingsStore::SaveHarvestSettings(const HarvestSettings& value) {
    Write(setting::kMode, value.mode);
    Write(setting::kTypes, value.types);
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
    value.downloadFolder = Read(setting::kDownloadFolder);
    return value;
}

void SettingsStore::SaveWindowChoices(const WindowChoices& value) {
    SaveAddresses(value.addresses);
    settings_.setValue(Key(setting::kKeyword.key), value.keyword);
    if (value.wholePage) {
        Write(setting::kWholePage, *value.wholePage);
    } else {
        settings_.remove(Key(setting::kWholePage.key));
    }
    if (value.downloadFolder.isEmpty()) {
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
    settings_.sync();
}

QStringList SettingsStore::WithAddress(QStringList addresses, const QString& address) {
    if (address.isEmpty()) {
        return addresses;
    }
    addresses.removeAll(address);
    addresses.prepend(address);
    return addresses.mid(0, kMaxAddresses);
}

}  // namespace zamuro
