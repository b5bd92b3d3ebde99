#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

#include "retrieval_error.h"

namespace zamuro {

// One request of a stream: a whole address or a byte range of it.
struct StreamSegment {
    QString address;
    qint64 offset = 0;   // first byte, when `length` is set
    qint64 length = -1;  // -1: the whole address
    // AES-128-CBC key address (empty: not encrypted) and its IV; an empty
    // IV means the segment's media sequence number, big-endian.
    QString keyAddress;
    QByteArray iv;
    qint64 sequence = 0;
    double seconds = 0;
    bool init = false;  // an initialisation section (fMP4 header)
};

// The segments of one track, in play order (init sections where they apply).
struct StreamTrack {
    std::vector<StreamSegment> segments;
    double seconds = 0;
    int width = 0;
    int height = 0;
    qint64 bandwidth = 0;
    QString codecs;
};

// A stream resolved from its playlists: what to fetch, in order.
struct StreamPlan {
    enum class Format { Hls, Dash };
    Format format = Format::Hls;
    StreamTrack video;  // may hold audio too (muxed)
    std::optional<StreamTrack> audio;
    bool live = false;
    // Live only: how often to reload, and the playlists to reload.
    double reloadSeconds = 0;
    QString videoPlaylist;
    QString audioPlaylist;
};

// Whether a file's name is a stream's playlist (.m3u8, .mpd).
bool IsPlaylistName(QStringView name);

// The name a stream's file takes from its playlist's name: "master.m3u8"
// gives "master.mp4".
QString StreamLocalName(const QString& playlistName);

// Bounds that keep a hostile playlist from costing more than a real one.
inline constexpr qsizetype kMaxStreamSegments = 100'000;

// A stream's failure: Reason::Protected, LiveStream or BadPlaylist.
RetrievalError StreamError(RetrievalError::Reason reason, const QString& address,
                           const QString& cause);
inline const QString kProtectedCause = QStringLiteral("protected stream (DRM)");
inline const QString kLiveCause = QStringLiteral("live stream; record it with --live-time SECONDS");

// `reference` resolved against `base`; throws BadPlaylist unless it is http
// or https (a key, init or segment anywhere else is refused, not fetched).
QString StreamAddress(const QUrl& base, const QString& reference);

// Which variant of a stream to take.
struct StreamQuality {
    enum class Kind { Best, Worst, Height };
    Kind kind = Kind::Best;
    int height = 0;  // Kind::Height: the best at most this many lines high
};
// "best", "worst" or a height in lines; nullopt for anything else.
std::optional<StreamQuality> ParseStreamQuality(const QString& text);
QString StreamQualityText(const StreamQuality& quality);

// A candidate for the choice: its bandwidth and size (0: not told).
struct StreamRendition {
    qint64 bandwidth = 0;
    int width = 0;
    int height = 0;
};
// The index of the candidate `quality` takes: the highest bandwidth (ties:
// more pixels), the lowest, or the best one not higher than asked (the
// lowest when none is); -1 when there is none.
qsizetype ChooseRendition(const std::vector<StreamRendition>& candidates,
                          const StreamQuality& quality);

}  // namespace zamuro
