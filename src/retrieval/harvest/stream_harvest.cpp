/*
 * Stores each stream of a run as one file. Run prepares the target (archive, folder, name and
 * existing-file rules), then Fetch resolves the playlists, feeds segments to a StreamFetch driven
 * by a TransferEngine, and Store remuxes the joined tracks into a PartFile committed at the
 * target. Progress flows from the fetcher through Report into the shared HarvestProgress, and Run
 * turns the outcome into observer calls and archive entries. A stream that is not live is fetched
 * in one Run of the fetcher. A live one is recorded from its live edge in rounds of add, run,
 * pause and reload until it ends, the time is up or the run is cancelled.
 */
#include "stream_harvest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <thread>

#include "folder_listing.h"
#include "harvest_limits.h"
#include "hls_playlist.h"
#include "local_names.h"
#include "part_file.h"
#include "stream_fetch.h"
#include "stream_remux.h"
#include "stream_resolver.h"

namespace zamuro {

namespace {

using Kind = RetrievalError::Kind;
using Reason = RetrievalError::Reason;
using Clock = std::chrono::steady_clock;

// The segments of a live playlist newer than `after` (all of them when
// `after` is below 0: only the newest, the live edge).
std::vector<StreamSegment> Newer(const StreamTrack& track, qint64 after) {
    // Example: segments init, 5, 6, 7 with `after` -1 give init and 7; with `after` 6 they give 7
    // alone. The init segment is only taken on the first call, so later rounds never repeat it.
    std::vector<StreamSegment> newer;
    const StreamSegment* init = nullptr;
    for (const StreamSegment& s : track.segments) {
        if (s.init) {
            init = &s;
        } else if (after >= 0 ? s.sequence > after : &s == &track.segments.back()) {
            if (after < 0 && init != nullptr) {
                newer.push_back(*init);
            }
            newer.push_back(s);
        }
    }
    return newer;
}

// Returns `last` unchanged when no media segment is given, so a round with nothing new leaves the
// next round's threshold where it was.
qint64 LastSequence(const std::vector<StreamSegment>& segments, qint64 last) {
    for (const StreamSegment& s : segments) {
        if (!s.init) {
            last = std::max(last, s.sequence);
        }
    }
    return last;
}

// Waits `seconds` unless the run is cancelled first.
void Pause(double seconds, const CancelToken& cancel) {
    const Clock::time_point until =
        Clock::now() + std::chrono::milliseconds(qint64(seconds * 1000));
    // Sleeping in 50 ms steps lets a cancellation end the wait within about that long; any
    // fraction of a millisecond in `seconds` is dropped.
    while (Clock::now() < until && !cancel.IsCancelled()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace

// Where one stream is stored. `beside` makes the file go next to an existing one rather than over
// it, and `stored` turns true only after the commit.
struct StreamHarvest::Target {
    QString folder;
    QString path;
    QString localName;
    bool beside = false;
    bool stored = false;
};

StreamHarvest::StreamHarvest(TransferClient& inet, HarvestHost& host, HarvestObserver& observer,
                             const HarvestSettings& settings, HarvestProgress& progress)
    : inet_(inet), host_(host), observer_(observer), settings_(settings), progress_(progress) {}

bool StreamHarvest::Prepare(const PlannedFile& file, Target& target) {
    // A stream already in the archive counts as a done file without anything being fetched.
    if (archive_ != nullptr && archive_->Contains(file.fetchAddress)) {
        ++progress_.filesDone;
        observer_.FileLeftOut(file, QCoreApplication::translate("Failure", "取得済み"));
        observer_.ProgressChanged(progress_);
        return false;
    }
    target.folder = host_.DownloadFolder();
    target.localName = file.localName;
    if (target.folder.isEmpty()) {
        throw RetrievalError(Kind::Storage, file.localName,
                             QStringLiteral("no download folder is given"));
    }
    if (std::optional<QString> refusal = LocalNameRefusal(file.localName)) {
        throw RetrievalError(Kind::Storage, Reason::NameRefused, file.localName, *refusal);
    }
    // The subfolder is created on demand, and the target folder becomes it, written with native
    // separators.
    if (!subfolder_.isEmpty()) {
        const QString folder = QDir(target.folder).filePath(subfolder_);
        QDir().mkpath(folder);
        target.folder = QDir::toNativeSeparators(folder);
    }
    target.path = TargetPath(target.folder, target.localName);
    target.beside = settings_.existingFiles == ExistingFiles::KeepBoth;
    if (settings_.existingFiles == ExistingFiles::Skip && IsFileThere(target.path)) {
        ++progress_.filesDone;
        observer_.FileSkipped(file.reference, target.path);
        observer_.ProgressChanged(progress_);
        return false;
    }
    return true;
}

bool StreamHarvest::Run(const PlannedFile& file, qsizetype index) {
    // Report reads index_ while the segments arrive.
    index_ = index;
    Target target;
    std::optional<RetrievalError> failure;
    bool ran = true;
    observer_.FileStarted(index, progress_.fileCount, file);
    ++progress_.inFlight;
    progress_.file = index;
    progress_.fileReceived = 0;
    progress_.fileTotal = -1;
    try {
        // A skipped or left-out stream returns true so the run goes on, after undoing the inFlight
        // count.
        if (!Prepare(file, target)) {
            --progress_.inFlight;
            return true;
        }
        ran = Fetch(file, target);
    } catch (const RetrievalError& e) {
        failure = e;
    }
    --progress_.inFlight;
    // bytesInFlight is cleared whatever the outcome; its value, the stream's segment bytes,
    // becomes the stored file's size below.
    const qint64 bytes = std::exchange(progress_.bytesInFlight, 0);
    progress_.segmentCount = 0;
    progress_.segmentsDone = 0;
    // A cancellation counts neither as a done file nor as a failure.
    if (failure && failure->kind() == Kind::Cancelled) {
        return false;
    }
    ++progress_.filesDone;
    // `ran` still holds true when Fetch threw, so a failed stream returns true and RunAll goes on
    // with the next one.
    if (failure) {
        ++failed_;
        observer_.FileFailed(FileFailure{file.reference, file.fetchAddress, target.path,
                                         failure->cause(), failure->reason(),
                                         failure->httpStatus()});
        observer_.ProgressChanged(progress_);
        return ran;
    }
    // Fetch returned false with nothing stored: a cancel before any bytes of the stream arrived,
    // or any cancel of a stream that is not live.
    if (!target.stored) {
        return false;  // cancelled before anything was stored
    }
    if (archive_ != nullptr) {
        archive_->Add(file.fetchAddress);
    }
    // The stream's last word on its bytes: all there.
    progress_.fileReceived = progress_.fileTotal = bytes;
    // Two reports: first the file complete with fileMoved set, then its bytes added to bytesDone
    // with fileMoved cleared.
    progress_.fileMoved = true;
    observer_.ProgressChanged(progress_);
    progress_.bytesDone += bytes;
    progress_.fileMoved = false;
    observer_.ProgressChanged(progress_);
    observer_.FileStored(target.path);
    host_.RefreshFileList();
    return ran;
}

bool StreamHarvest::RunAll(const std::vector<PlannedFile>& streams, qsizetype first) {
    for (size_t i = 0; i < streams.size(); ++i) {
        // Stops at the first cancellation, whether Run reports it or the token shows it after a
        // stream finished.
        if (!Run(streams[i], first + qsizetype(i)) || inet_.cancelToken().IsCancelled()) {
            return false;
        }
    }
    return true;
}

// Splits by the stream flag, keeping each group's order; the moved-from entries vanish when `plan`
// is replaced by the files.
std::vector<PlannedFile> StreamHarvest::TakeStreams(std::vector<PlannedFile>& plan) {
    std::vector<PlannedFile> streams;
    std::vector<PlannedFile> files;
    for (PlannedFile& file : plan) {
        (file.stream ? streams : files).push_back(std::move(file));
    }
    plan = std::move(files);
    return streams;
}

bool StreamHarvest::Fetch(const PlannedFile& file, Target& target) {
    // A quality setting that does not parse falls back to a default StreamQuality.
    const std::optional<StreamQuality> quality = ParseStreamQuality(settings_.streamQuality);
    const PlaylistFetch fetch = [this](const QString& address) {
        return inet_.OpenURL(address, icString);
    };
    StreamPlan plan =
        ResolveStream(file.fetchAddress, {}, fetch, quality.value_or(StreamQuality{}));
    const int liveSeconds = settings_.liveTimeSeconds;
    // A live stream needs a positive recording time; a live DASH stream is refused whatever the
    // time.
    if (plan.live && liveSeconds <= 0) {
        throw StreamError(Reason::LiveStream, file.fetchAddress, kLiveCause);
    }
    if (plan.live && plan.format == StreamPlan::Format::Dash) {
        throw StreamError(Reason::LiveStream, file.fetchAddress,
                          QStringLiteral("recording a live DASH stream is not supported"));
    }
    RemoveStale(target.folder);
    // Track 0 is the video, track 1 the separate audio when the plan has one.
    const qsizetype trackCount = plan.audio ? 2 : 1;
    StreamFetch fetcher(
        trackCount, StreamFetchOptions{target.folder, file.referer, settings_.checks.maxBytes},
        [this](const StreamFetchProgress& p) { Report(p.bytes, p.segmentsDone, p.segmentCount); });
    TransferEngine engine(inet_.pool(), inet_.cancelToken(), settings_.transfer,
                          EngineSettingsFor(settings_, inet_.pool()));
    const CancelToken& cancel = inet_.cancelToken();
    bool ran = true;
    if (!plan.live) {
        fetcher.Add(0, plan.video.segments);
        if (plan.audio) {
            fetcher.Add(1, plan.audio->segments);
        }
        // Interrupted, it continues in the next run, as any partial does.
        if (settings_.continuePartials) {
            fetcher.KeepBetweenRuns(StreamKeeping{file.localName, file.fetchAddress});
        }
        // Only a BadPlaylist or TooLarge failure discards the kept tracks; any other failure
        // leaves them for a later run to continue.
        try {
            if (!fetcher.Run(engine)) {
                return false;  // what was joined stays, if it is worth keeping
            }
        } catch (const RetrievalError& e) {
            // A stream refused is refused again: nothing of it is kept.
            if (e.reason() == Reason::BadPlaylist || e.reason() == Reason::TooLarge) {
                fetcher.Discard();
            }
            throw;
        }
    } else {
        // From the live edge, reloading each target duration, until the
        // stream ends or the time is up; a cancellation keeps what came.
        const Clock::time_point end = Clock::now() + std::chrono::seconds(liveSeconds);
        // -1 makes the first round take only the live edge (see Newer).
        qint64 lastVideo = -1;
        qint64 lastAudio = -1;
        while (true) {
            const std::vector<StreamSegment> video = Newer(plan.video, lastVideo);
            fetcher.Add(0, video);
            lastVideo = LastSequence(video, lastVideo);
            if (plan.audio) {
                const std::vector<StreamSegment> audio = Newer(*plan.audio, lastAudio);
                fetcher.Add(1, audio);
                lastAudio = LastSequence(audio, lastAudio);
            }
            ran = fetcher.Run(engine);
            // plan.live turns false when the reloaded video playlist has its end list, so that
            // playlist's last new segments are still fetched before the loop stops.
            if (!ran || !plan.live || Clock::now() >= end) {
                break;
            }
            // The wait is cut to what remains of the recording time: a 6 s reload with 2 s left
            // waits 2 s.
            Pause(std::min(plan.reloadSeconds,
                           std::chrono::duration<double>(end - Clock::now()).count()),
                  cancel);
            if (cancel.IsCancelled() || Clock::now() >= end) {
                // Time running out is no cancellation: `ran` stays true and what came is stored.
                ran = !cancel.IsCancelled();
                break;
            }
            const HlsMedia media =
                ParseHlsMedia(fetch(plan.videoPlaylist), QUrl(plan.videoPlaylist));
            plan.video.segments = media.track.segments;
            // Only the video playlist decides whether the stream is still live.
            plan.live = !media.endList;
            if (plan.audio) {
                plan.audio->segments =
                    ParseHlsMedia(fetch(plan.audioPlaylist), QUrl(plan.audioPlaylist))
                        .track.segments;
            }
        }
    }
    // `ran` is only false here after a live recording was cancelled; with some bytes it is still
    // stored, and Fetch then returns false.
    if (!ran && fetcher.bytes() == 0) {
        return false;
    }
    std::vector<QString> tracks;
    for (qsizetype i = 0; i < trackCount; ++i) {
        tracks.push_back(fetcher.TrackPath(i));
    }
    try {
        Store(target, tracks);
    } catch (const RetrievalError& e) {
        // Segments that make no video never will: they are not kept.
        if (e.reason() == Reason::BadPlaylist) {
            fetcher.Discard();
        }
        throw;
    }
    fetcher.Discard();  // stored: the kept tracks are spent
    return ran;
}

void StreamHarvest::RemoveStale(const QString& folder) {
    // Once per folder for the life of this object.
    if (staleChecked_.contains(folder)) {
        return;
    }
    staleChecked_.insert(folder);
    const FolderListing listing(folder);
    // What runs a week ago kept and none continued goes, as for any file.
    if (settings_.continuePartials) {
        PartFile::RemoveStaleKept(folder,
                                  listing.NamesStartingWith(PartFile::KeptPrefix()) +
                                      listing.NamesStartingWith(PartFile::RecordPrefix()),
                                  std::chrono::hours(24 * 7));
    }
    // A run that was killed left its hidden pieces; a day on, no run
    // still under way holds them.
    QStringList pieces;
    for (const QString& prefix : StreamFetch::HiddenPrefixes()) {
        pieces += listing.NamesStartingWith(prefix);
    }
    PartFile::RemoveStaleKept(folder, pieces, std::chrono::hours(24));
}

void StreamHarvest::Store(Target& target, const std::vector<QString>& tracks) {
    // A container other than mp4 replaces the extension; completeBaseName drops only the last
    // suffix, so "a.b.mp4" becomes "a.b." followed by the container.
    const QString container = StreamContainer(tracks);
    if (container != u"mp4") {
        // MP4 cannot hold these codecs: Matroska can.
        target.localName = QFileInfo(target.localName).completeBaseName() + u'.' + container;
        target.path = TargetPath(target.folder, target.localName);
    }
    // When both are kept, the existing file is not checked: CommitBeside supplies the final path
    // instead.
    if (!target.beside) {
        CheckTarget(target.path);
    }
    PartFile out(target.folder, target.path, settings_.unnamedPartialFiles);
    RemuxStream(tracks, container, out);
    if (target.beside) {
        target.path = out.CommitBeside(target.folder, target.localName);
    } else {
        out.Commit();
    }
    // Set last, so any throw above leaves the target unstored and Run reports no stored file.
    target.stored = true;
}

void StreamHarvest::Report(qint64 bytes, qsizetype done, qsizetype count) {
    // The file's total is unknown while segments arrive, so fileTotal stays -1 and the segment
    // bytes so far stand as fileReceived.
    progress_.bytesInFlight = bytes;
    progress_.file = index_;
    progress_.fileReceived = bytes;
    progress_.fileTotal = -1;
    progress_.segmentsDone = done;
    progress_.segmentCount = count;
    progress_.fileMoved = true;
    observer_.ProgressChanged(progress_);
}

}  // namespace zamuro
