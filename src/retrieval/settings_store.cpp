#include "settings_store.h"

#include <QRegularExpression>
#include <QSettings>
#include <QVariant>
#include <algorithm>
#include <array>
#include <utility>

namespace zamuro {

namespace {

// Longer entries are not an address anyone typed; dropping them keeps a
// damaged file from filling memory.
constexpr qsizetype kMaxStoredText = 8192;

template <typename Enum, size_t N>
using Names = std::array<std::pair<Enum, const char*>, N>;

constexpr Names<ReadingMode, 2> kModeNames{{
    {ReadingMode::Keyword, "keyword"},
    {ReadingMode::WholePage, "whole-page"},
}};
constexpr Names<TypeChoice, 4> kTypeNames{{
    {TypeChoice::ModeDefault, "mode-default"},
    {TypeChoice::Classic, "classic"},
    {TypeChoice::Media, "media"},
    {TypeChoice::Custom, "custom"},
}};
constexpr Names<ExistingFiles, 3> kExistingNames{{
    {ExistingFiles::Replace, "replace"},
    {ExistingFiles::Skip, "skip"},
    {ExistingFiles::KeepBoth, "keep-both"},
}};

template <typename Enum, size_t N>
QString NameOf(const Names<Enum, N>& names, Enum value) {
    for (const auto& [each, name] : names) {
        if (each == value) {
            return QString::fromLatin1(name);
        }
    }
    return {};
}

template <typename Enum, size_t N>
Enum ReadEnum(const QSettings& settings, const QString& key, const Names<Enum, N>& names,
              Enum fallback) {
    const QString stored = settings.value(key).toString();
    for (const auto& [each, name] : names) {
        if (stored == QLatin1StringView(name)) {
            return each;
        }
    }
    return fallback;
}

int ReadInt(const QSettings& settings, const QString& key, int low, int high, int fallback) {
    bool ok = false;
    const int value = settings.value(key).toString().toInt(&ok);
    return ok && value >= low && value <= high ? value : fallback;
}

bool ReadBool(const QSettings& settings, const QString& key, bool fallback) {
    const QString stored = settings.value(key).toString();
    if (stored == QLatin1StringView("true")) {
        return true;
    }
    if (stored == QLatin1StringView("false")) {
        return false;
    }
    return fallback;
}

QString ReadText(const QSettings& settings, const QString& key, const QString& fallback) {
    const QVariant value = settings.value(key);
    if (!value.isValid() || value.typeId() == QMetaType::QStringList) {
        return fallback;
    }
    const QString text = value.toString();
    return text.size() <= kMaxStoredText ? text : fallback;
}

// A QSettings list of one entry reads back as a plain string in INI files.
QStringList ReadTextList(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList();
    }
    if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) {
        return {value.toString()};
    }
    return {};
}

namespace key {
const QString kMode = QStringLiteral("harvest/mode");
const QString kTypes = QStringLiteral("harvest/types");
const QString kCustomTypes = QStringLiteral("harvest/customTypes");
const QString kParallel = QStringLiteral("harvest/parallelTransfers");
const QString kRetries = QStringLiteral("harvest/retries");
const QString kExisting = QStringLiteral("harvest/existingFiles");
const QString kReferer = QStringLiteral("harvest/sendReferer");
const QString kConnect = QStringLiteral("harvest/connectTimeoutSeconds");
const QString kStall = QStringLiteral("harvest/stallTimeoutSeconds");
const QString kPageMiB = QStringLiteral("harvest/maxPageMiB");
const QString kAddresses = QStringLiteral("window/addresses");
const QString kKeyword = QStringLiteral("window/keyword");
const QString kWholePage = QStringLiteral("window/wholePage");
const QString kFolder = QStringLiteral("window/downloadFolder");
const QString kGeometry = QStringLiteral("window/geometry");
}  // namespace key

}  // namespace

std::unique_ptr<QSettings> OpenUserSettings() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       kSettingsOrganization, kSettingsApplication);
}

int ToSeconds(std::chrono::milliseconds duration) {
    return int(std::clamp<qint64>((duration.count() + 500) / 1000,
                                  SettingsLimits::kMinTimeoutSeconds,
                                  SettingsLimits::kMaxTimeoutSeconds));
}

int ToMiB(qint64 bytes) {
    return int(
        std::clamp<qint64>(bytes >> 20, SettingsLimits::kMinPageMiB, SettingsLimits::kMaxPageMiB));
}

std::optional<QStringList> ParseTypeList(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    static const QRegularExpression extension(
        QStringLiteral("\\A[A-Za-z0-9_-]{1,%1}\\z").arg(SettingsLimits::kMaxTypeLength));
    QStringList types;
    for (QString item : text.split(separators, Qt::SkipEmptyParts)) {
        if (item.startsWith(QLatin1Char('.'))) {
            item.remove(0, 1);
        }
        if (!extension.match(item).hasMatch()) {
            return std::nullopt;
        }
        item = item.toUpper();
        if (!types.contains(item)) {
            types.append(item);
        }
    }
    if (types.isEmpty() || types.size() > SettingsLimits::kMaxCustomTypes) {
        return std::nullopt;
    }
    return types;
}

SettingsStore::SettingsStore(QSettings& settings) : settings_(settings) {}

HarvestSettings SettingsStore::LoadHarvestSettings() const {
    const HarvestSettings defaults;
    HarvestSettings value;
    value.mode = ReadEnum(settings_, key::kMode, kModeNames, defaults.mode);
    value.types = ReadEnum(settings_, key::kTypes, kTypeNames, defaults.types);
    if (value.types == TypeChoice::Custom) {
        const std::optional<QStringList> types =
            ParseTypeList(ReadTextList(settings_, key::kCustomTypes).join(QLatin1Char(' ')));
        if (types) {
            value.customTypes = *types;
        } else {
            value.types = defaults.types;
        }
    }
    value.parallelTransfers =
        ReadInt(settings_, key::kParallel, HarvestSettings::kMinParallelTransfers,
                HarvestSettings::kMaxParallelTransfers, defaults.parallelTransfers);
    value.retries = ReadInt(settings_, key::kRetries, HarvestSettings::kMinRetries,
                            HarvestSettings::kMaxRetries, defaults.retries);
    value.existingFiles =
        ReadEnum(settings_, key::kExisting, kExistingNames, defaults.existingFiles);
    value.sendReferer = ReadBool(settings_, key::kReferer, defaults.sendReferer);
    value.transfer.connectTimeout = std::chrono::seconds(
        ReadInt(settings_, key::kConnect, SettingsLimits::kMinTimeoutSeconds,
                SettingsLimits::kMaxTimeoutSeconds, ToSeconds(defaults.transfer.connectTimeout)));
    value.transfer.stallTimeout = std::chrono::seconds(
        ReadInt(settings_, key::kStall, SettingsLimits::kMinTimeoutSeconds,
                SettingsLimits::kMaxTimeoutSeconds, ToSeconds(defaults.transfer.stallTimeout)));
    value.transfer.maxPageBytes =
        qint64(ReadInt(settings_, key::kPageMiB, SettingsLimits::kMinPageMiB,
                       SettingsLimits::kMaxPageMiB, ToMiB(defaults.transfer.maxPageBytes)))
        << 20;
    return value;
}

void SettingsStore::SaveHarvestSettings(const HarvestSettings& value) {
    settings_.setValue(key::kMode, NameOf(kModeNames, value.mode));
    settings_.setValue(key::kTypes, NameOf(kTypeNames, value.types));
    settings_.setValue(key::kCustomTypes, value.customTypes);
    settings_.setValue(key::kParallel, value.parallelTransfers);
    settings_.setValue(key::kRetries, value.retries);
    settings_.setValue(key::kExisting, NameOf(kExistingNames, value.existingFiles));
    settings_.setValue(key::kReferer, value.sendReferer);
    settings_.setValue(key::kConnect, ToSeconds(value.transfer.connectTimeout));
    settings_.setValue(key::kStall, ToSeconds(value.transfer.stallTimeout));
    settings_.setValue(key::kPageMiB, ToMiB(value.transfer.maxPageBytes));
}

WindowChoices SettingsStore::LoadWindowChoices() const {
    WindowChoices value;
    QStringList addresses;
    for (const QString& address : ReadTextList(settings_, key::kAddresses)) {
        if (!address.isEmpty() && address.size() <= kMaxStoredText &&
            !addresses.contains(address) && addresses.size() < kMaxAddresses) {
            addresses.append(address);
        }
    }
    value.addresses = addresses;
    value.keyword = ReadText(settings_, key::kKeyword, value.keyword);
    if (settings_.contains(key::kWholePage)) {
        const QString stored = settings_.value(key::kWholePage).toString();
        if (stored == QLatin1StringView("true") || stored == QLatin1StringView("false")) {
            value.wholePage = stored == QLatin1StringView("true");
        }
    }
    value.downloadFolder = ReadText(settings_, key::kFolder, QString());
    const QVariant geometry = settings_.value(key::kGeometry);
    if (geometry.typeId() == QMetaType::QByteArray) {
        value.geometry = geometry.toByteArray();
    }
    return value;
}

void SettingsStore::SaveWindowChoices(const WindowChoices& value) {
    SaveAddresses(value.addresses);
    settings_.setValue(key::kKeyword, value.keyword);
    if (value.wholePage) {
        settings_.setValue(key::kWholePage, *value.wholePage);
    } else {
        settings_.remove(key::kWholePage);
    }
    if (value.downloadFolder.isEmpty()) {
        settings_.remove(key::kFolder);
    } else {
        settings_.setValue(key::kFolder, value.downloadFolder);
    }
    if (value.geometry.isEmpty()) {
        settings_.remove(key::kGeometry);
    } else {
        settings_.setValue(key::kGeometry, value.geometry);
    }
}

void SettingsStore::SaveAddresses(const QStringList& addresses) {
    settings_.setValue(key::kAddresses, addresses.mid(0, kMaxAddresses));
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
