#pragma once

#include <memory>

#include "host_pacing.h"

namespace zamuro {

namespace detail {
class CurlConnections;
}

// How many connections the transfers of a pool may open, and how many
// transfers share one multiplexed (HTTP/2) connection.
struct ConnectionLimits {
    int perHost = 6;    // to any one host
    int total = 6;      // to all hosts together
    int streams = 100;  // at once on one connection; the server's own limit wins if lower
};

// The connections transfers share: one libcurl multi handle and its
// connection cache. Whoever runs transfers owns one (the window's worker,
// the command line, a test) and hands it to the page's client and to the
// file transfers, so that the files reuse the page's connection. It must
// outlive both.
class ConnectionPool {
public:
    explicit ConnectionPool(ConnectionLimits limits = {});
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    ConnectionLimits limits() const { return limits_; }
    // For the transfers that start from now on.
    void setLimits(ConnectionLimits limits);

    // When each host may be asked next (--wait): whoever makes requests
    // over the pool (the page, the files, followed pages) keeps to it.
    HostPacing& pacing();

    // The libcurl side, for the retrieval library's own transfers.
    detail::CurlConnections& curl() { return *curl_; }

private:
    ConnectionLimits limits_;
    std::unique_ptr<detail::CurlConnections> curl_;
};

}  // namespace zamuro
