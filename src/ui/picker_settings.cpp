/*
 * Copies a PickerFilter field by field between QSettings and the filter, through SettingsStore and
 * one setting key per field. Loading and saving use the same keys in the same order, so a field
 * added to one function must be added to the other.
 */
#include "picker_settings.h"

#include <QSettings>

#include "settings_store.h"

namespace zamuro::ui {

// Each field takes whatever the store's Read returns for its key. Only the hidden extensions are
// reshaped after reading.
PickerFilter LoadPickerFilter(QSettings& settings) {
    const SettingsStore store(settings);
    PickerFilter f;
    f.pictures = store.Read(setting::kPickerPictures);
    f.videos = store.Read(setting::kPickerVideos);
    f.sounds = store.Read(setting::kPickerSounds);
    f.others = store.Read(setting::kPickerOthers);
    // Extensions are trimmed and lower-cased, blank entries are dropped, and repeats are kept
    // once. For example, " JPG", "jpg" and "Jpg " load as the single entry "jpg", which the
    // picker's lower-case extensions then match.
    for (const QString& extension : store.Read(setting::kPickerHiddenExtensions)) {
        const QString lower = extension.trimmed().toLower();
        if (!lower.isEmpty() && !f.hiddenExtensions.contains(lower)) {
            f.hiddenExtensions.append(lower);
        }
    }
    f.minWidth = store.Read(setting::kPickerMinWidth);
    f.maxWidth = store.Read(setting::kPickerMaxWidth);
    f.minHeight = store.Read(setting::kPickerMinHeight);
    f.maxHeight = store.Read(setting::kPickerMaxHeight);
    f.minBytes = store.Read(setting::kPickerMinBytes);
    f.maxBytes = store.Read(setting::kPickerMaxBytes);
    f.text = store.Read(setting::kPickerText);
    f.thisSiteOnly = store.Read(setting::kPickerThisSiteOnly);
    f.hideDuplicates = store.Read(setting::kPickerHideDuplicates);
    f.largestOnly = store.Read(setting::kPickerLargestOnly);
    f.sort = store.Read(setting::kPickerSort);
    return f;
}

// The fields are written as given. The hidden extensions are not trimmed or de-duplicated here,
// because only LoadPickerFilter normalises them.
void SavePickerFilter(QSettings& settings, const PickerFilter& f) {
    SettingsStore store(settings);
    store.Write(setting::kPickerPictures, f.pictures);
    store.Write(setting::kPickerVideos, f.videos);
    store.Write(setting::kPickerSounds, f.sounds);
    store.Write(setting::kPickerOthers, f.others);
    store.Write(setting::kPickerHiddenExtensions, f.hiddenExtensions);
    store.Write(setting::kPickerMinWidth, f.minWidth);
    store.Write(setting::kPickerMaxWidth, f.maxWidth);
    store.Write(setting::kPickerMinHeight, f.minHeight);
    store.Write(setting::kPickerMaxHeight, f.maxHeight);
    store.Write(setting::kPickerMinBytes, f.minBytes);
    store.Write(setting::kPickerMaxBytes, f.maxBytes);
    store.Write(setting::kPickerText, f.text);
    store.Write(setting::kPickerThisSiteOnly, f.thisSiteOnly);
    store.Write(setting::kPickerHideDuplicates, f.hideDuplicates);
    store.Write(setting::kPickerLargestOnly, f.largestOnly);
    store.Write(setting::kPickerSort, f.sort);
}

}  // namespace zamuro::ui
