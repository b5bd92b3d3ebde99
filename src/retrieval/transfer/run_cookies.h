#pragma once

#include <QByteArray>
#include <QString>

#include "connection_pool.h"
#include "harvest_settings.h"
#include "rendered_reading.h"
#include "transfer_settings.h"

namespace zamuro {

// Reads a run's cookies (the program's jar, the cookies file, the user's
// browser) into the pool now, so that a source that cannot be read is told
// before anything is fetched. Returns what reading the browser left out, in
// one sentence without any value, or nothing. Throws RetrievalError.
QString LoadRunCookies(ConnectionPool& pool, const TransferSettings& settings);

// The cookies the pool holds for the host of `address`, as Netscape lines
// (the browser's among them), for the rendered reading of that page.
QByteArray RunCookiesFor(ConnectionPool& pool, const QString& address);

// The rendered reading's options for the page at `address`, carrying what
// the run's requests carry: the cookies for the page's site (the run's
// cookies read into `pool` first), the User-Agent and the headers. Throws
// RetrievalError when a cookies source cannot be read.
RenderOptions RenderOptionsForPage(const HarvestSettings& settings, ConnectionPool& pool,
                                   const QString& address);

}  // namespace zamuro
