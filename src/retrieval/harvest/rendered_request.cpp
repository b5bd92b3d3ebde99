// What the rendered reading's requests carry, taken from the run's.
#include "harvest_limits.h"
#include "run_cookies.h"

namespace zamuro {

RenderOptions RenderOptionsForPage(const HarvestSettings& settings, ConnectionPool& pool,
                                   const QString& address) {
    RenderOptions options = RenderOptionsFor(settings);
    LoadRunCookies(pool, settings.transfer);
    options.cookies = RunCookiesFor(pool, address);
    options.userAgent = settings.transfer.userAgent;
    options.headers = settings.transfer.headers;
    return options;
}

}  // namespace zamuro
