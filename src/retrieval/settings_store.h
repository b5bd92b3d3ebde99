#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

#include "harvest_settings.h"

class QSettings;

namespace zamuro {

// The names the window program's settings file is found by.
inline const QString kSettingsOrganization = QStringLiteral("zamuro");
inline const QString kSettingsApplication = QStringLiteral("zamuro");

// The user's settings file of the window program (on Linux
// $XDG_CONFIG_HOME/zamuro/zamuro.conf), for the window program and for
// zamuro-cli when it is asked to use the same settings.
std::unique_ptr<QSettings> OpenUserSettings();

// The window's remembered choices, besides the harvest settings.
struct WindowChoices {
    QStringList addresses;  // newest first, at most SettingsStore::kMaxAddresses
    QString keyword = QStringLiteral("EMBED");
    std::optional<bool> wholePage;  // nothing stored: follow HarvestSettings::mode
    QString downloadFolder;         // empty: nothing stored
    QByteArray geometry;            // QWidget::saveGeometry; empty: nothing stored
};

// Limits of the values kept in seconds and MiB, shared by the settings dialog
// and the check of what is read back.
struct SettingsLimits {
    static constexpr int kMinTimeoutSeconds = 1;
    static constexpr int kMaxTimeoutSeconds = 3600;
    static constexpr int kMinPageMiB = 1;
    static constexpr int kMaxPageMiB = 1024;
    static constexpr int kMaxCustomTypes = 100;
    static constexpr int kMaxTypeLength = 16;
};

// A time-out in whole seconds and a size in MiB, as the settings keep them,
// brought within SettingsLimits.
int ToSeconds(std::chrono::milliseconds duration);
int ToMiB(qint64 bytes);

// The extensions of a user's own type list ("jpg, .WEBP  mp4"), upper case
// without the dot; nothing when one of them is not a plain extension (letters,
// digits, '_' or '-', at most kMaxTypeLength) or the list is empty.
std::optional<QStringList> ParseTypeList(const QString& text);

// Loads and saves the harvest settings and the window's choices in a
// QSettings given in (tests pass a scratch file). Everything read back is
// checked: a value that is missing, of the wrong kind or out of range reads
// as its default, so a damaged file never reaches a run.
class SettingsStore {
public:
    static constexpr int kMaxAddresses = 20;

    explicit SettingsStore(QSettings& settings);

    HarvestSettings LoadHarvestSettings() const;
    void SaveHarvestSettings(const HarvestSettings& value);

    WindowChoices LoadWindowChoices() const;
    void SaveWindowChoices(const WindowChoices& value);
    // Only the address history, for when a harvest starts.
    void SaveAddresses(const QStringList& addresses);

    // Forgets everything stored.
    void Clear();
    // Writes pending changes to the file.
    void Sync();

    // `address` first, an earlier copy of it dropped, at most kMaxAddresses.
    static QStringList WithAddress(QStringList addresses, const QString& address);

private:
    QSettings& settings_;
};

}  // namespace zamuro
