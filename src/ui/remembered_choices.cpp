/*
 * Keeps the remembered addresses in memory and mirrors them into a string list model for the
 * address box, while reading and writing settings, choices and window geometry through
 * SettingsStore wrappers around the QSettings, when there is one. Load fills the list from the
 * store, RememberAddress puts an address first and writes the list at once, and Save writes the
 * in-memory list in place of the addresses it is handed. Every write ends with Sync. Without a
 * store the list and model still work, but nothing is read or written.
 */
#include "remembered_choices.h"

#include <QSettings>
#include <QStringListModel>

#include "window_geometry.h"

namespace zamuro::ui {

RememberedChoices::RememberedChoices(QSettings* store, QObject* owner)
    : store_(store), model_(new QStringListModel(owner)) {}

HarvestSettings RememberedChoices::LoadSettings(const HarvestSettings& otherwise) const {
    return store_ ? SettingsStore(*store_).LoadHarvestSettings() : otherwise;
}

WindowChoices RememberedChoices::Load() {
    WindowChoices choices;
    if (store_) {
        choices = SettingsStore(*store_).LoadWindowChoices();
    }
    // The list is replaced even without a store, taking the addresses of a default WindowChoices.
    addresses_ = choices.addresses;
    model_->setStringList(addresses_);
    return choices;
}

void RememberedChoices::RestoreGeometry(QWidget& window) const {
    if (store_) {
        RestoreWindowGeometry(*store_, window);
    }
}

void RememberedChoices::SaveSettings(const HarvestSettings& settings) {
    if (store_) {
        SettingsStore store(*store_);
        store.SaveHarvestSettings(settings);
        store.Sync();
    }
}

void RememberedChoices::Save(const HarvestSettings& settings, WindowChoices choices,
                             const QWidget& window) {
    if (!store_) {
        return;
    }
    // The in-memory list wins over the caller's addresses, so addresses remembered since Load are
    // the ones kept.
    choices.addresses = addresses_;
    SaveWindowGeometry(*store_, window);
    SettingsStore store(*store_);
    store.SaveHarvestSettings(settings);
    store.SaveWindowChoices(choices);
    store.Sync();
}

void RememberedChoices::RememberAddress(const QString& address) {
    // An empty address changes neither the list nor the store.
    if (address.isEmpty()) {
        return;
    }
    addresses_ = SettingsStore::WithAddress(addresses_, address);
    // The model follows the list even without a store, so addresses typed in this run are offered
    // until the window closes.
    model_->setStringList(addresses_);
    if (store_) {
        SettingsStore store(*store_);
        store.SaveAddresses(addresses_);
        store.Sync();
    }
}

}  // namespace zamuro::ui
