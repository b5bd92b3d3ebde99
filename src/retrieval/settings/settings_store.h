#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "harvest_settings.h"
#include "option_table.h"
#include "settings_schema.h"

class QSettings;

namespace zamuro {

// The names the window program's settings file is found by.
inline const QString kSettingsOrganization = QStringLiteral("zamuro");
inline const QString kSettingsApplication = QStringLiteral("zamuro");

// The user's settings file of the window program (on Linux
// $XDG_CONFIG_HOME/zamuro/zamuro.conf), for the window program and for
// zamuro-cli when it is asked to use the same settings.
std::unique_ptr<QSettings> OpenUserSettings();

// The window program's data folder (on Linux $XDG_DATA_HOME/zamuro/zamuro,
// Qt's AppDataLocation of the window program), the same for zamuro-cli.
QString UserDataFolder();
// The archive the window keeps in `dataFolder` when HarvestSettings::useArchive is on.
QString ArchiveFileIn(const QString& dataFolder);
// The cookie jar the login window fills in `dataFolder` (cookies.txt, a
// Netscape file readable by its owner only).
QString CookieJarIn(const QString& dataFolder);

// The window's remembered choices, besides the harvest settings. Where the
// window stands is the window's own matter (src/ui/window_geometry.h).
struct WindowChoices {
    QStringList addresses;  // newest first, at most SettingsStore::kMaxAddresses
    QString keyword = setting::kKeyword.defaultValue.toString();
    std::optional<bool> wholePage;  // nothing stored: follow HarvestSettings::mode
    // The rendered reading, chosen beside the whole page.
    bool render = setting::kRender.defaultValue;
    QString downloadFolder;  // empty: nothing stored
};

// Loads and saves the harvest settings and the window's choices in a
// QSettings given in (tests pass a scratch file), as settings_schema.h
// declares them. Everything read back is checked: a value that is missing,
// of the wrong kind or out of range reads as its default, so a damaged file
// never reaches a run.
class SettingsStore {
public:
    static constexpr int kMaxAddresses = setting::kAddresses.maxCount;

    explicit SettingsStore(QSettings& settings);

    HarvestSettings LoadHarvestSettings() const;
    void SaveHarvestSettings(const HarvestSettings& value);

    WindowChoices LoadWindowChoices() const;
    void SaveWindowChoices(const WindowChoices& value);
    // Only the address history, for when a harvest starts.
    void SaveAddresses(const QStringList& addresses);

    // Forgets everything stored.
    void Clear();
    // Writes pending changes to the file, readable by its owner only.
    void Sync();

    // `address` first, an earlier copy of it dropped, at most kMaxAddresses.
    static QStringList WithAddress(QStringList addresses, const QString& address);

    // One declared setting as stored, or its default (nothing for a
    // boolean without a stored value).
    int Read(const IntSetting& setting) const;
    bool Read(const BoolSetting& setting) const;
    std::optional<bool> ReadIfStored(const BoolSetting& setting) const;
    QString Read(const TextSetting& setting) const;
    qint64 Read(const SizeSetting& setting) const;
    // Empty and over-long entries are dropped; at most maxCount.
    QStringList Read(const ListSetting& setting) const;
    template <typename Enum>
    Enum Read(const EnumSetting<Enum>& setting) const {
        return setting.FromText(StoredText(setting.key)).value_or(setting.defaultValue);
    }

    void Write(const IntSetting& setting, int value);
    void Write(const BoolSetting& setting, bool value);
    void Write(const TextSetting& setting, const QString& value);
    void Write(const SizeSetting& setting, qint64 value);
    void Write(const ListSetting& setting, const QStringList& value);
    template <typename Enum>
    void Write(const EnumSetting<Enum>& setting, Enum value) {
        WriteText(setting.key, setting.ToText(value));
    }

private:
    QString StoredText(const char* key) const;
    void WriteText(const char* key, const QString& text);

    QSettings& settings_;
};

}  // namespace zamuro
