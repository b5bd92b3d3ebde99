/*
 * Gathers the fields of a HarvestSettings that the settings file keeps into one tuple, so a test
 * can compare two settings objects with a single == and see each kept field.
 */
#pragma once

#include <tuple>

#include "harvest_settings.h"

namespace zamuro::testing {

// Every value the settings file keeps, comparable at once.
inline auto Kept(const HarvestSettings& s) {
    // A field missing from this list goes unchecked by any comparison of two Kept tuples.
    return std::make_tuple(
        s.mode, s.types, s.customTypes, s.parallelTransfers, s.streamsPerConnection, s.retries,
        s.existingFiles, s.sendReferer, s.continuePartials, s.serverTimes, s.contentDisposition,
        s.largestOnly, s.useArchive, s.folderTemplate, s.transfer.connectTimeout,
        s.transfer.stallTimeout, s.transfer.maxPageBytes, s.transfer.userAgent, s.transfer.headers,
        s.transfer.cookiesFile, s.transfer.cookiesFromBrowser, s.transfer.wait,
        s.transfer.randomWait, s.transfer.limitRate, s.follow, s.followOtherSites, s.followPattern,
        s.maxPages, s.nextPages, s.ignoreRobots);
}

}  // namespace zamuro::testing
