#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <map>

#include "robots_txt.h"
#include "transfer_client.h"

namespace zamuro {

// Whether two addresses are of one site. A site here is a host and its
// port: "example.org" and "www.example.org" are two sites, and so are two
// servers on one machine; http and https on their default ports are one
// site (a site that moved to https stays itself). Host names compare in any
// letter case.
bool SameSite(const QUrl& a, const QUrl& b);

// The robots.txt of each host a run follows links to, fetched once per
// scheme, host and port and kept for the run. What the server answers
// decides, as the major crawlers read it: a robots.txt is read (its first
// RobotsTxt::kMaxBytes); a 4xx answer (none there) allows everything; a
// 5xx answer, a time-out or no connection disallows that host for the run.
class RobotsRules {
public:
    // Fetches `address` into `sink` as a file is fetched (throws
    // RetrievalError as TransferClient::OpenURL does).
    using Fetch = std::function<void(const QString& address, const TransferClient::ByteSink& sink)>;

    // `productToken`: our name as robots.txt groups name programs.
    RobotsRules(Fetch fetch, QString productToken)
        : fetch_(std::move(fetch)), productToken_(std::move(productToken)) {}

    // Whether the address may be read. Throws only a cancellation.
    bool Allows(const QUrl& address);

private:
    RobotsTxt Load(const QUrl& origin);

    Fetch fetch_;
    QString productToken_;
    std::map<QString, RobotsTxt> byOrigin_;
};

}  // namespace zamuro
