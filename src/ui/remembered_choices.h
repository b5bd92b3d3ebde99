#pragma once

#include <QStringList>

#include "harvest_settings.h"
#include "settings_store.h"

class QObject;
class QSettings;
class QStringListModel;
class QWidget;

namespace zamuro::ui {

// What the window keeps between starts in its store: the harvest settings,
// the last addresses (offered again in the address box), the keyword, the
// switches, the download folder and the window's place. Without a store
// nothing is read or kept.
class RememberedChoices {
public:
    // The address model is a child of `owner`.
    RememberedChoices(QSettings* store, QObject* owner);

    // The settings kept, or `otherwise` without a store.
    HarvestSettings LoadSettings(const HarvestSettings& otherwise) const;
    // The choices kept; the addresses among them are offered from now on.
    WindowChoices Load();
    void RestoreGeometry(QWidget& window) const;

    // Keeps the settings at once (the settings window's OK).
    void SaveSettings(const HarvestSettings& settings);
    // Keeps everything as the window closes.
    void Save(const HarvestSettings& settings, WindowChoices choices, const QWidget& window);
    // `address` first among the addresses offered, kept at once.
    void RememberAddress(const QString& address);

    QSettings* store() const { return store_; }
    const QStringList& addresses() const { return addresses_; }
    QStringListModel* addressModel() const { return model_; }

private:
    QSettings* store_;
    QStringList addresses_;
    QStringListModel* model_;
};

}  // namespace zamuro::ui
