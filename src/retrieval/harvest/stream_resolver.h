#pragma once

#include <QString>
#include <functional>

#include "stream_plan.h"

namespace zamuro {

// Fetches a playlist as text; throws RetrievalError.
using PlaylistFetch = std::function<QString(const QString& address)>;

// Whether fetched text is a playlist (HLS or DASH).
bool LooksLikePlaylist(QStringView text);

// Reads the stream at `address` into its plan: an HLS master's variant (as
// `quality` says) and that variant's audio rendition, or a DASH manifest's
// chosen representations. `first` is the playlist's text when the caller
// has it already (empty: fetched). A master names media playlists only: a
// master nested in one, or a variant that is the master itself, is refused.
// Throws RetrievalError (Protected, BadPlaylist, or the fetch's own).
StreamPlan ResolveStream(const QString& address, const QString& first, const PlaylistFetch& fetch,
                         const StreamQuality& quality);

}  // namespace zamuro
