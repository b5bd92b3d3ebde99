/*
 * Compares sites by host and effective port, and keeps one parsed robots.txt per origin, fetched
 * on first need through the injected fetch function. Load caps the bytes read by aborting the
 * transfer with an exception and turns fetch failures into allow-all or disallow-all rules.
 */
#include "followed_pages.h"

#include "address_resolution.h"

namespace zamuro {
namespace {

int PortOf(const QUrl& address) {
    const QString scheme = address.scheme().toLower();
    const int defaultPort = scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1;
    const int port = address.port(defaultPort);
    return port == defaultPort ? -1 : port;
}

}  // namespace

bool SameSite(const QUrl& a, const QUrl& b) {
    return a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && PortOf(a) == PortOf(b);
}

bool RobotsRules::Allows(const QUrl& address) {
    // The cache key keeps only the lower-cased scheme and host and the port as written, so an
    // explicit default port makes a separate key.
    QUrl origin;
    origin.setScheme(address.scheme().toLower());
    origin.setHost(address.host().toLower());
    origin.setPort(address.port());
    const QString key = origin.toString();
    auto it = byOrigin_.find(key);
    if (it == byOrigin_.end()) {
        it = byOrigin_.emplace(key, Load(origin)).first;
    }
    return it->second.Allows(address);
}

RobotsTxt RobotsRules::Load(const QUrl& origin) {
    QUrl robotsAddress = origin;
    robotsAddress.setPath(QStringLiteral("/robots.txt"));
    const QString address = FetchAddressText(robotsAddress);
    QByteArray text;
    bool full = false;
    try {
        fetch_(address, [&](QByteArrayView chunk) {
            // Each chunk is appended up to the remaining room; reaching the cap throws to stop the
            // transfer, and `full` marks that throw so the text read so far is still parsed.
            const qsizetype room = RobotsTxt::kMaxBytes - text.size();
            text.append(chunk.first(std::min(room, chunk.size())));
            if (chunk.size() >= room) {
                // Enough: what follows would be ignored anyway.
                full = true;
                throw RetrievalError(RetrievalError::Kind::Storage, address,
                                     QStringLiteral("robots.txt is read no further"));
            }
        });
    } catch (const RetrievalError& e) {
        if (e.kind() == RetrievalError::Kind::Cancelled) {
            throw;
        }
        // Otherwise a 3xx or 4xx status allows everything, while 5xx, time-outs and other failures
        // disallow the whole origin.
        if (!full) {
            const long status = e.httpStatus();
            const bool clientError =
                e.reason() == RetrievalError::Reason::HttpStatus && status >= 300 && status < 500;
            return clientError ? RobotsTxt() : RobotsTxt::DisallowAll();
        }
    }
    return RobotsTxt::Parse(text, productToken_);
}

}  // namespace zamuro
