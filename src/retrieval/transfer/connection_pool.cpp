#include "connection_pool.h"

#include <algorithm>

#include "curl_transfer.h"

namespace zamuro {

ConnectionPool::ConnectionPool(ConnectionLimits limits)
    : curl_(std::make_unique<detail::CurlConnections>()) {
    // Transfers to one host share a connection as HTTP/2 streams where the
    // server speaks it.
    curl_multi_setopt(curl_->multi(), CURLMOPT_PIPELINING, long(CURLPIPE_MULTIPLEX));
    setLimits(limits);
}

ConnectionPool::~ConnectionPool() = default;

HostPacing& ConnectionPool::pacing() {
    return curl_->pacing();
}

void ConnectionPool::setLimits(ConnectionLimits limits) {
    limits.perHost = std::max(limits.perHost, 1);
    limits.total = std::max(limits.total, limits.perHost);
    limits.streams = std::max(limits.streams, 1);
    limits_ = limits;
    curl_multi_setopt(curl_->multi(), CURLMOPT_MAX_CONCURRENT_STREAMS, long(limits.streams));
    curl_multi_setopt(curl_->multi(), CURLMOPT_MAX_HOST_CONNECTIONS, long(limits.perHost));
    curl_multi_setopt(curl_->multi(), CURLMOPT_MAX_TOTAL_CONNECTIONS, long(limits.total));
}

}  // namespace zamuro
