#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>
#include <vector>

#include "stream_plan.h"

namespace zamuro {

// HLS playlists (RFC 8216), read as text; addresses come back resolved
// against the playlist's own address and fully encoded.

struct HlsVariant {
    QString address;
    StreamRendition rendition;
    QString codecs;
    QString audioGroup;  // the AUDIO attribute; empty: none
};

struct HlsRendition {  // EXT-X-MEDIA
    QString type;      // AUDIO, VIDEO, SUBTITLES, CLOSED-CAPTIONS
    QString group;
    QString name;
    QString address;  // empty: carried in the variant itself
    bool isDefault = false;
};

struct HlsMaster {
    std::vector<HlsVariant> variants;
    std::vector<HlsRendition> renditions;
};

struct HlsMedia {
    StreamTrack track;
    double targetDuration = 0;
    qint64 mediaSequence = 0;
    bool endList = false;
};

// Whether the text is an HLS playlist (it starts with #EXTM3U).
bool LooksLikeHls(QStringView text);
// Whether it is a master playlist (it names variants).
bool IsHlsMaster(QStringView text);

// Both throw RetrievalError: Protected for SAMPLE-AES or a KEYFORMAT other
// than identity, BadPlaylist for what cannot be followed (an address that is
// not http or https, more than kMaxStreamSegments segments, no #EXTM3U).
HlsMaster ParseHlsMaster(QStringView text, const QUrl& address);
HlsMedia ParseHlsMedia(QStringView text, const QUrl& address);

// The audio rendition of `variant`'s group that names its own playlist:
// the DEFAULT=YES one, else the first; nullptr when there is none.
const HlsRendition* AudioRenditionOf(const HlsMaster& master, const HlsVariant& variant);

}  // namespace zamuro
