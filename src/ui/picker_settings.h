#pragma once

#include "picker_filter.h"

class QSettings;

namespace zamuro::ui {

// The picker's filters as the settings file keeps them (the "picker/"
// declarations of settings_schema.h). A value that is missing, damaged or
// out of range reads as its default.
PickerFilter LoadPickerFilter(QSettings& settings);
void SavePickerFilter(QSettings& settings, const PickerFilter& filter);

}  // namespace zamuro::ui
