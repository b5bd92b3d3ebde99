#pragma once

#include <vector>

#include "harvest_settings.h"
#include "option_table.h"

namespace zamuro::testing {

// Every value the settings file keeps, comparable at once: walked from the
// option table, so a new setting is compared without being listed here.
inline std::vector<OptionValue> Kept(const HarvestSettings& s) {
    std::vector<OptionValue> values;
    for (const Option& each : Options()) {
        if (each.inFile() && each.get) {
            values.push_back(each.get(s));
        }
    }
    return values;
}

}  // namespace zamuro::testing
