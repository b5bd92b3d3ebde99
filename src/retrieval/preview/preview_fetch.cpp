/*
 * Fetches a preview of each planned file. Streams come first, one by one, by reading their
 * playlists through ResolveStream; every other file then goes through a TransferEngine fed by
 * PreviewQueue. The queue hands out requests in list order, skipping streams, and asks for
 * pictures whole and for other files only their first kHeadBytes. It gathers each body in a
 * per-file State through the ByteSink it returns. At Finished it stores the body in the
 * PreviewCache and reports a PreviewedFile carrying the list index. A body cut short on purpose is
 * marked enough and reported like a success.
 */
#include "preview_fetch.h"

#include <QFileInfo>
#include <algorithm>

#include "failure_texts.h"
#include "harvest_limits.h"
#include "stream_resolver.h"
#include "transfer_engine.h"

namespace zamuro {

namespace {

// Files, cache and report are held by reference, so they must outlive the queue, as they do within
// PreviewFetch::Run. state_ has one slot per file, indexed by the id that NextRequest hands out.
class PreviewQueue : public TransferQueue {
public:
    PreviewQueue(const std::vector<PlannedFile>& files, PreviewCache& cache,
                 const std::function<void(const PreviewedFile&)>& report)
        : files_(files), cache_(cache), report_(report), state_(files.size()) {}

    bool NextRequest(qsizetype& id, TransferRequest& request) override {
        // Streams are read from their playlists apart (PreviewFetch::Run).
        while (next_ < qsizetype(files_.size()) && files_[size_t(next_)].stream) {
            ++next_;
        }
        if (next_ >= qsizetype(files_.size())) {
            return false;
        }
        // The id is the file's index in files_, so Finished can report it as PreviewedFile::index.
        id = next_++;
        const PlannedFile& file = files_[size_t(id)];
        State& state = state_[size_t(id)];
        state.whole = PreviewFetch::IsPicture(file.localName);
        // firstBytes is set only for files that are not pictures, to ask for a prefix. A picture
        // is asked for whole and cut in the sink instead.
        request = TransferRequest{file.fetchAddress, file.referer, 0, {}, 0};
        if (!state.whole) {
            request.firstBytes = PreviewFetch::kHeadBytes;
        }
        return true;
    }

    TransferClient::ByteSink TryStarted(qsizetype id, int) override {
        State& state = state_[size_t(id)];
        // Each try starts from a clean state, because a retry sends the request again from the
        // start (TryFailed returns 0).
        state.body.clear();
        state.total = -1;
        state.wholeSize = -1;
        state.enough = false;
        const qint64 limit =
            state.whole ? PreviewFetch::kWholePictureLimit : PreviewFetch::kHeadBytes;
        const QString address = files_[size_t(id)].fetchAddress;
        // The sink captures the State by reference. state_ is sized once in the constructor and
        // never resized, so the reference stays valid.
        return [&state, limit, address](QByteArrayView chunk) {
            state.body.append(chunk);
            // A picture the answer says is too large stops as early as the rest.
            const bool tooLarge =
                state.total > limit && state.body.size() >= PreviewFetch::kHeadBytes;
            if (state.body.size() > limit || tooLarge) {
                // Enough to show it: the rest is fetched when it is harvested.
                state.body.truncate(PreviewFetch::kHeadBytes);
                state.enough = true;
                throw RetrievalError(RetrievalError::Kind::Storage,
                                     RetrievalError::Reason::TooLarge, address,
                                     QStringLiteral("enough for a preview"));
            }
        };
    }

    // A preview starts over rather than continue: it holds little.
    qint64 TryFailed(qsizetype id, const RetrievalError&, std::chrono::milliseconds,
                     bool) override {
        // Returning 0 resumes at byte 0, which matches the cleared body.
        state_[size_t(id)].body.clear();
        return 0;
    }

    void Progress(qsizetype id, qint64, qint64 total) override { state_[size_t(id)].total = total; }

    void WholeFileSize(qsizetype id, qint64 bytes) override {
        state_[size_t(id)].wholeSize = bytes;
    }

    void Finished(qsizetype id, const std::optional<RetrievalError>& failure) override {
        State& state = state_[size_t(id)];
        PreviewedFile result;
        result.index = id;
        // A real failure is reported with its text; a cancellation is not reported at all.
        if (failure && !state.enough) {
            if (failure->kind() != RetrievalError::Kind::Cancelled) {
                result.failure = FailureText(*failure);
                report_(result);
            }
            return;
        }
        // A body that ended before the limit is the whole file, whatever was
        // asked; of a cut one, or a part, the answer tells the whole size
        // (Content-Range's total, or Content-Length when the server sent all).
        const bool complete =
            !state.enough && (state.whole || state.body.size() < PreviewFetch::kHeadBytes);
        if (complete) {
            result.bytes = state.body.size();
        } else if (state.wholeSize >= state.body.size()) {
            result.bytes = state.wholeSize;
        } else if (state.total > PreviewFetch::kHeadBytes) {
            result.bytes = state.total;
        }
        // A store refused for capacity, or a write that fails, still reports the file, but without
        // a path.
        if (const auto entry =
                cache_.Store(files_[size_t(id)].fetchAddress, state.body, complete)) {
            result.path = entry->path;
            result.complete = complete;
        }
        // The body is released once stored, since the cache now holds the file.
        state.body = QByteArray();
        report_(result);
    }

private:
    struct State {
        bool whole = false;
        bool enough = false;
        qint64 total = -1;
        qint64 wholeSize = -1;  // as the answer tells it
        QByteArray body;
    };

    const std::vector<PlannedFile>& files_;
    PreviewCache& cache_;
    const std::function<void(const PreviewedFile&)>& report_;
    std::vector<State> state_;
    qsizetype next_ = 0;
};

}  // namespace

PreviewFetch::PreviewFetch(TransferClient& client, PreviewCache& cache,
                           const HarvestSettings& settings)
    : client_(client), cache_(cache), settings_(settings) {}

// Judged on the suffix of the local name, in any letter case: "Photo.JPG" is a picture, "photo" is
// not.
bool PreviewFetch::IsPicture(const QString& localName) {
    static const QStringList kPictures = {
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("bmp"),
        QStringLiteral("avif"), QStringLiteral("ico"),  QStringLiteral("svg")};
    return kPictures.contains(QFileInfo(localName).suffix().toLower());
}

void PreviewFetch::ReadStream(const PlannedFile& file, qsizetype index,
                              const std::function<void(const PreviewedFile&)>& report) {
    PreviewedFile result;
    result.index = index;
    try {
        // Resolves the playlists through the client's OpenURL with the default quality; no segment
        // is fetched.
        const StreamPlan plan = ResolveStream(
            file.fetchAddress, QString(),
            [this](const QString& address) { return client_.OpenURL(address, icString); },
            StreamQuality{});
        StreamFacts facts;
        facts.format = plan.format == StreamPlan::Format::Dash ? QStringLiteral("DASH")
                                                               : QStringLiteral("HLS");
        facts.width = plan.video.width;
        facts.height = plan.video.height;
        facts.live = plan.live;
        // A live stream has no fixed length, so its seconds stay 0.
        facts.seconds = plan.live ? 0 : plan.video.seconds;
        facts.bitsPerSecond = plan.video.bandwidth;
        // An HLS variant's bandwidth counts its audio; a DASH audio track is apart.
        if (plan.format == StreamPlan::Format::Dash && plan.audio) {
            facts.bitsPerSecond += plan.audio->bandwidth;
            if (facts.seconds <= 0 && !plan.live) {
                facts.seconds = plan.audio->seconds;
            }
        }
        result.stream = facts;
    } catch (const RetrievalError& e) {
        // A cancellation, whether raised as the error or seen on the token, reports nothing.
        if (e.kind() == RetrievalError::Kind::Cancelled || client_.cancelToken().IsCancelled()) {
            return;
        }
        result.failure = FailureText(e);
    }
    report(result);
}

bool PreviewFetch::Run(const std::vector<PlannedFile>& files,
                       const std::function<void(const PreviewedFile&)>& report) {
    // A stream's playlists are a few small texts: read first, one by one.
    for (size_t i = 0; i < files.size(); ++i) {
        // Streams are read before the engine runs, and are skipped once the token is cancelled.
        // The queue later skips them by their stream flag.
        if (files[i].stream && !client_.cancelToken().IsCancelled()) {
            ReadStream(files[i], qsizetype(i), report);
        }
    }
    // The engine runs under the harvest's settings, and its result is the result of Run.
    PreviewQueue queue(files, cache_, report);
    // The same limits as the harvest after it.
    TransferEngine engine(client_.pool(), client_.cancelToken(), settings_.transfer,
                          EngineSettingsFor(settings_, client_.pool()));
    return engine.Run(queue);
}

}  // namespace zamuro
