#pragma once

#include <algorithm>

#include "connection_pool.h"
#include "harvest_settings.h"
#include "rendered_reading.h"
#include "transfer_engine.h"

namespace zamuro {

// The engine's limits for a run with these settings (connections, streams,
// retries), with `pool` set to match: a harvest and a preview of its files
// are equally polite to a site.
inline EngineSettings EngineSettingsFor(const HarvestSettings& settings, ConnectionPool& pool) {
    EngineSettings engine;
    engine.connections =
        std::clamp(settings.parallelTransfers, HarvestSettings::kMinParallelTransfers,
                   HarvestSettings::kMaxParallelTransfers);
    engine.streams =
        std::clamp(settings.streamsPerConnection, HarvestSettings::kMinStreamsPerConnection,
                   HarvestSettings::kMaxStreamsPerConnection);
    engine.retries =
        std::clamp(settings.retries, HarvestSettings::kMinRetries, HarvestSettings::kMaxRetries);
    pool.setLimits({engine.connections, engine.connections, engine.streams});
    return engine;
}

// How a harvest and a preview run zamuro-render: the program the settings
// name, else the one installed (empty: none), for the page's time.
inline RenderOptions RenderOptionsFor(const HarvestSettings& settings) {
    RenderOptions options;
    options.program =
        settings.renderProgram.isEmpty() ? FindRenderProgram() : settings.renderProgram;
    options.renderTime = std::chrono::seconds(std::max(1, settings.renderTimeSeconds));
    options.noSandbox = settings.renderNoSandbox;
    return options;
}

}  // namespace zamuro
