#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>
#include <vector>

#include "stream_plan.h"

namespace zamuro {

// DASH manifests (MPD), read with libxml2. Every representation's segments
// are laid out in full (bounded by kMaxStreamSegments), their addresses
// resolved through the BaseURL of every level and fully encoded.

struct DashRepresentation {
    QString id;
    StreamTrack track;
    bool audio = false;
};

struct DashPeriod {
    std::vector<DashRepresentation> video;
    std::vector<DashRepresentation> audio;
};

struct DashManifest {
    bool live = false;  // type="dynamic"
    double seconds = 0;
    std::vector<DashPeriod> periods;
};

// Whether the text is an MPD (its root element is MPD).
bool LooksLikeDash(QStringView text);

// Throws RetrievalError: Protected when any part is under ContentProtection,
// BadPlaylist for what cannot be read or followed (not an MPD, a timeline
// without end, too many segments, an address that is not http or https).
// A live manifest is read only as far as its kind.
DashManifest ParseDashManifest(QStringView text, const QUrl& address);

// The stream `quality` takes: in each period the chosen video and audio
// representations, the periods joined in order (an init section only where
// it changes).
StreamPlan DashStreamPlan(const DashManifest& manifest, const StreamQuality& quality);

// A SegmentTemplate's address with $RepresentationID$, $Number$, $Time$,
// $Bandwidth$ (each maybe with a %0Nd width) and $$ filled in.
QString ExpandDashTemplate(const QString& pattern, const QString& id, qint64 bandwidth,
                           qint64 number, qint64 time);

// An ISO 8601 duration ("PT1H2M3.5S") in seconds; -1 when unreadable.
double DashDurationSeconds(QStringView text);

}  // namespace zamuro
