/*
 * Turns a stream's address into a StreamPlan by reading its playlist as HLS or DASH. ResolveStream
 * sniffs the text, fetching it first when none is given. For an HLS master, ResolveHls picks one
 * variant, fetches that variant's media playlist through FetchMedia, and fetches the audio
 * rendition's playlist too when it has its own address. UseMedia then copies each media track into
 * the plan and marks it live. DASH manifests go to DashStreamPlan, and every refusal is a
 * BadPlaylist StreamError.
 */
#include "stream_resolver.h"

#include <QUrl>

#include "dash_manifest.h"
#include "hls_playlist.h"

namespace zamuro {

namespace {

using Reason = RetrievalError::Reason;

// A media playlist named by a master: never a master itself, never the
// master's own address.
HlsMedia FetchMedia(const QString& master, const QString& address, const PlaylistFetch& fetch) {
    // Fragments are dropped before comparing, so "a.m3u8#x" counts as "a.m3u8" and is refused,
    // while a different query string makes a different address.
    if (QUrl(address).adjusted(QUrl::RemoveFragment) ==
        QUrl(master).adjusted(QUrl::RemoveFragment)) {
        throw StreamError(Reason::BadPlaylist, master, QStringLiteral("the playlist names itself"));
    }
    const QString text = fetch(address);
    // Refusing a nested master keeps resolution one level deep: a master leads only to media
    // playlists, so nothing here recurses.
    if (IsHlsMaster(text)) {
        throw StreamError(Reason::BadPlaylist, address,
                          QStringLiteral("a master playlist nested in another"));
    }
    return ParseHlsMedia(text, QUrl(address));
}

void UseMedia(StreamPlan& plan, const HlsMedia& media, const QString& address, bool audio) {
    // A playlist without an end tag makes the whole plan live. Its reload interval is the target
    // duration with a floor of one second (a 0.5 s target reloads every 1.0 s); when audio follows
    // video, the audio's value is the one kept.
    if (!media.endList) {
        plan.live = true;
        plan.reloadSeconds = std::max(1.0, media.targetDuration);
    }
    if (audio) {
        plan.audio = media.track;
        plan.audioPlaylist = address;
    } else {
        // A media playlist's track lacks the master's attributes, so they come from plan.video as
        // ResolveHls filled it before this call; for a bare media playlist they stay at their
        // defaults.
        StreamTrack track = media.track;
        track.width = plan.video.width;
        track.height = plan.video.height;
        track.bandwidth = plan.video.bandwidth;
        track.codecs = plan.video.codecs;
        plan.video = track;
        plan.videoPlaylist = address;
    }
}

StreamPlan ResolveHls(const QString& address, const QString& text, const PlaylistFetch& fetch,
                      const StreamQuality& quality) {
    StreamPlan plan;
    if (!IsHlsMaster(text)) {
        UseMedia(plan, ParseHlsMedia(text, QUrl(address)), address, false);
        return plan;
    }
    const HlsMaster master = ParseHlsMaster(text, QUrl(address));
    std::vector<StreamRendition> candidates;
    for (const HlsVariant& v : master.variants) {
        candidates.push_back(v.rendition);
    }
    // ChooseRendition's index is into candidates, which were pushed in the same order as
    // master.variants, so it maps straight back.
    const HlsVariant& variant = master.variants[size_t(ChooseRendition(candidates, quality))];
    plan.video.width = variant.rendition.width;
    plan.video.height = variant.rendition.height;
    plan.video.bandwidth = variant.rendition.bandwidth;
    plan.video.codecs = variant.codecs;
    UseMedia(plan, FetchMedia(address, variant.address, fetch), variant.address, false);
    // Audio held in the variant's own playlist is not fetched a second time.
    if (const HlsRendition* audio = AudioRenditionOf(master, variant);
        audio != nullptr && audio->address != variant.address) {
        UseMedia(plan, FetchMedia(address, audio->address, fetch), audio->address, true);
    }
    return plan;
}

}  // namespace

bool LooksLikePlaylist(QStringView text) {
    return LooksLikeHls(text) || LooksLikeDash(text);
}

StreamPlan ResolveStream(const QString& address, const QString& first, const PlaylistFetch& fetch,
                         const StreamQuality& quality) {
    const QString text = first.isEmpty() ? fetch(address) : first;
    // HLS is tried first, so text that looks like both formats is read as HLS.
    if (LooksLikeHls(text)) {
        return ResolveHls(address, text, fetch, quality);
    }
    if (LooksLikeDash(text)) {
        StreamPlan plan = DashStreamPlan(ParseDashManifest(text, QUrl(address)), quality);
        plan.videoPlaylist = address;
        // Only a finished manifest is refused for lacking video segments; a live one passes even
        // when empty.
        if (!plan.live && plan.video.segments.empty()) {
            throw StreamError(Reason::BadPlaylist, address,
                              QStringLiteral("a manifest without video or audio"));
        }
        return plan;
    }
    throw StreamError(Reason::BadPlaylist, address,
                      QStringLiteral("neither an HLS playlist nor a DASH manifest"));
}

}  // namespace zamuro
