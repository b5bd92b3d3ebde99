/*
 * Fetches the segments of a stream's tracks through a TransferEngine, acting as its client, and
 * joins each track's segments in order into one file. AES-128 segments are decrypted with keys
 * fetched alongside them. The calls go in this order: construct, Add each track's segments,
 * optionally KeepBetweenRuns, then Run, during which the engine calls NextRequest, TryStarted,
 * Progress, TryFailed and Finished. Every download lands in a hidden piece file, and JoinReady
 * copies finished pieces into their track once all earlier segments are joined. The first failure
 * is stored in failure_, stops new requests, and is rethrown by Run.
 */
#include "stream_fetch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "part_file.h"
#include "segment_decryption.h"

namespace zamuro {

namespace {

using Kind = RetrievalError::Kind;
using Reason = RetrievalError::Reason;

constexpr char kTrackKind[] = "stream";
constexpr char kSegmentKind[] = "segment";

// Hidden files start with '.zamuro-stream-' or '.zamuro-segment-', and HiddenPrefixes returns both
// prefixes.
QString HiddenPrefix(const char* kind) {
    return QStringLiteral(".zamuro-%1-").arg(QLatin1String(kind));
}

// QTemporaryFile fills in the six X's and removes the file when destroyed, so dropping the pointer
// is what deletes a piece or an unkept track.
std::unique_ptr<QTemporaryFile> HiddenFile(const QString& folder, const char* kind) {
    auto file = std::make_unique<QTemporaryFile>(
        QDir(folder).filePath(HiddenPrefix(kind) + QStringLiteral("XXXXXX")));
    if (!file->open()) {
        throw RetrievalError(Kind::Storage, Reason::NoPermission, folder,
                             QStringLiteral("cannot create a file: ") + file->errorString());
    }
    return file;
}

void WriteAll(QFile& file, QByteArrayView bytes) {
    // An empty write is skipped, and a short write is reported as a full disk.
    if (!bytes.isEmpty() && file.write(bytes.data(), bytes.size()) != bytes.size()) {
        throw RetrievalError(Kind::Storage, Reason::DiskFull, file.fileName(),
                             QStringLiteral("cannot write: ") + file.errorString());
    }
}

// The kept name of a track: the stream's own for the first, numbered after.
QString TrackName(const QString& localName, qsizetype track) {
    // Track 0 keeps the stream's own name and track 2 becomes localName + '.track2', each passed
    // through PartFile::KeptName.
    return PartFile::KeptName(track == 0 ? localName
                                         : localName + QStringLiteral(".track%1").arg(track));
}

[[noreturn]] void CannotKeep(const QFile& file) {
    throw RetrievalError(
        Kind::Storage, Reason::NoPermission, file.fileName(),
        QStringLiteral("cannot keep the stream for a later run: ") + file.errorString());
}

}  // namespace

struct StreamFetch::Track {
    std::unique_ptr<QFile> file;
    std::vector<StreamSegment> segments;
    std::vector<qsizetype> requests;  // each segment's request
    qsizetype joined = 0;             // segments joined so far
};

StreamFetch::StreamFetch(qsizetype trackCount, StreamFetchOptions options, ProgressHandler progress)
    : options_(std::move(options)), progressHandler_(std::move(progress)) {
    // Each track starts in a hidden temporary file in the target folder; KeepBetweenRuns later
    // swaps it for a named one.
    for (qsizetype i = 0; i < trackCount; ++i) {
        auto track = std::make_unique<Track>();
        track->file = HiddenFile(options_.folder, kTrackKind);
        tracks_.push_back(std::move(track));
    }
}

QStringList StreamFetch::HiddenPrefixes() {
    return {HiddenPrefix(kTrackKind), HiddenPrefix(kSegmentKind)};
}

StreamFetch::~StreamFetch() {
    if (!record_) {
        return;  // the hidden tracks go by themselves
    }
    qint64 kept = 0;
    for (const std::unique_ptr<Track>& track : tracks_) {
        kept += track->file->size();
    }
    // Less than this is soon fetched again: not worth a hidden file.
    if (discard_ || kept < kKeptBytes) {
        // Also taken when discard_ is set. Otherwise the kept tracks and their record stay on disk
        // for a later run to resume.
        RemoveKept();
    }
}

void StreamFetch::RemoveKept() {
    for (qsizetype i = 0; i < qsizetype(tracks_.size()); ++i) {
        tracks_[size_t(i)]->file->close();
        // For a track without a kept name, keptPaths_.value gives an empty path, which removes
        // nothing.
        QFile::remove(keptPaths_.value(i));
    }
    record_->close();
    record_->remove();
}

QByteArray StreamFetch::Fingerprint() const {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const std::unique_ptr<Track>& track : tracks_) {
        // A 'track' line separates the tracks, so moving a segment from one track to the next
        // changes the hash.
        hash.addData("track\n");
        for (const StreamSegment& s : track->segments) {
            hash.addData(s.address.toUtf8() + ' ' + QByteArray::number(s.offset) + ' ' +
                         QByteArray::number(s.length) + ' ' + s.keyAddress.toUtf8() + ' ' +
                         s.iv.toHex() + ' ' + QByteArray::number(s.sequence) + '\n');
        }
    }
    // Any change to an address, byte range, key, IV or sequence gives another fingerprint, so a
    // record of a different segment list is never resumed.
    return "stream " + hash.result().toHex();
}

std::vector<std::pair<qsizetype, qint64>> StreamFetch::ReadRecord(const QString& path) const {
    QFile record(path);
    if (!record.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QList<QByteArray> lines = record.readAll().split('\n');
    // The first line must be this stream's address and the second this fingerprint; otherwise
    // nothing is resumed.
    if (lines.size() < 2 || lines[0] != recordAddress_ || lines[1] != Fingerprint()) {
        return {};
    }
    std::vector<std::pair<qsizetype, qint64>> joined(tracks_.size(), {0, 0});
    // Remember appends a line after each join, so later lines for a track overwrite earlier ones
    // and the last whole line wins.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        bool ok[3] = {false, false, false};
        const qsizetype track = fields.size() == 3 ? fields[0].toLongLong(&ok[0]) : -1;
        const qsizetype segments = fields.value(1).toLongLong(&ok[1]);
        const qint64 bytes = fields.value(2).toLongLong(&ok[2]);
        // A line cut short by a killed run ends the record.
        if (!ok[0] || !ok[1] || !ok[2] || track < 0 || track >= qsizetype(tracks_.size()) ||
            segments < 0 || segments > qsizetype(tracks_[size_t(track)]->segments.size()) ||
            bytes < 0) {
            // Lines read before this one still count.
            break;
        }
        joined[size_t(track)] = {segments, bytes};
    }
    return joined;
}

void StreamFetch::KeepBetweenRuns(const StreamKeeping& keeping) {
    const QDir dir(options_.folder);
    recordAddress_ = keeping.address.toUtf8();
    const QString recordPath = dir.filePath(PartFile::RecordName(keeping.localName));
    for (qsizetype i = 0; i < qsizetype(tracks_.size()); ++i) {
        keptPaths_.append(dir.filePath(TrackName(keeping.localName, i)));
    }
    std::vector<std::pair<qsizetype, qint64>> joined = ReadRecord(recordPath);
    for (qsizetype i = 0; i < qsizetype(joined.size()); ++i) {
        // Never through a link; and the track holds at least what was joined.
        const QFileInfo kept(keptPaths_[i]);
        // One unusable track makes every track start over. Clearing joined drops them all and ends
        // this loop.
        if (kept.isSymLink() || !kept.isFile() || kept.size() < joined[size_t(i)].second) {
            joined.clear();
        }
    }
    for (qsizetype i = 0; i < qsizetype(tracks_.size()); ++i) {
        auto file = std::make_unique<QFile>(keptPaths_[i]);
        if (joined.empty()) {
            QFile::remove(file->fileName());
            // Any old file is removed first, and NewOnly then fails if a file exists at that path
            // again by the time of opening.
            if (!file->open(QIODevice::ReadWrite | QIODevice::NewOnly)) {
                CannotKeep(*file);
            }
        } else if (!file->open(QIODevice::ReadWrite) || !file->resize(joined[size_t(i)].second) ||
                   !file->seek(file->size())) {
            CannotKeep(*file);
        }
        tracks_[size_t(i)]->file = std::move(file);  // the temporary one goes
    }
    record_ = std::make_unique<QFile>(recordPath);
    // The record is rewritten from scratch: the header first, then one line per resumed track.
    QFile::remove(recordPath);
    if (!record_->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        CannotKeep(*record_);
    }
    WriteAll(*record_, recordAddress_ + '\n' + Fingerprint() + '\n');
    for (qsizetype i = 0; i < qsizetype(joined.size()); ++i) {
        Track& track = *tracks_[size_t(i)];
        const auto [segments, bytes] = joined[size_t(i)];
        for (qsizetype k = 0; k < segments; ++k) {
            // Only segment requests are marked done; key requests are not, so the keys are fetched
            // again.
            requests_[size_t(track.requests[size_t(k)])].done = true;
        }
        track.joined = segments;
        progress_.segmentsDone += segments;
        progress_.bytes += bytes;
        Remember(i);
    }
}

void StreamFetch::Remember(qsizetype track) {
    Track& t = *tracks_[size_t(track)];
    // The track is flushed before its line is written, so the record never counts bytes the file
    // does not hold. Without a successful flush or an open record, no line is written.
    if (!t.file->flush() || !record_->isOpen()) {
        return;
    }
    WriteAll(*record_, QByteArray::number(track) + ' ' + QByteArray::number(t.joined) + ' ' +
                           QByteArray::number(t.file->size()) + '\n');
    record_->flush();
}

void StreamFetch::Add(qsizetype track, const std::vector<StreamSegment>& segments) {
    Track& t = *tracks_[size_t(track)];
    for (const StreamSegment& s : segments) {
        // keys_ maps each key address to its single request, so a key shared by many segments is
        // fetched once.
        if (!s.keyAddress.isEmpty() && !keys_.contains(s.keyAddress)) {
            // Keys go before the segments they open.
            keys_[s.keyAddress] = qsizetype(requests_.size());
            Request key;
            key.keyAddress = s.keyAddress;
            requests_.push_back(std::move(key));
        }
        // A request with a track is a segment: r.segment indexes t.segments, and t.requests points
        // back to this entry in requests_.
        Request r;
        r.track = track;
        r.segment = qsizetype(t.segments.size());
        t.requests.push_back(qsizetype(requests_.size()));
        t.segments.push_back(s);
        requests_.push_back(std::move(r));
    }
    progress_.segmentCount += qsizetype(segments.size());
}

bool StreamFetch::Run(TransferEngine& engine) {
    // A failure stored by any callback is rethrown once the engine returns.
    const bool ran = engine.Run(*this);
    if (failure_) {
        throw *failure_;
    }
    for (const std::unique_ptr<Track>& track : tracks_) {
        // Flushing brings out a write error that the buffered writes may have hidden.
        if (!track->file->flush()) {
            throw RetrievalError(Kind::Storage, Reason::DiskFull, track->file->fileName(),
                                 track->file->errorString());
        }
    }
    return ran;
}

QString StreamFetch::TrackPath(qsizetype track) const {
    return tracks_[size_t(track)]->file->fileName();
}

bool StreamFetch::NextRequest(qsizetype& id, TransferRequest& request) {
    // Segments an earlier run joined are not fetched again.
    while (next_ < qsizetype(requests_.size()) && requests_[size_t(next_)].done) {
        ++next_;
    }
    // After a failure no new request starts.
    if (failure_ || next_ >= qsizetype(requests_.size())) {
        return false;
    }
    id = next_++;
    const Request& r = requests_[size_t(id)];
    request = TransferRequest{};
    request.referer = options_.referer;
    // A key request is a plain fetch of the key address.
    if (r.track < 0) {
        request.address = r.keyAddress;
        return true;
    }
    const StreamSegment& s = tracks_[size_t(r.track)]->segments[size_t(r.segment)];
    request.address = s.address;
    // A length of zero or more marks a byte range of that many bytes from offset; a negative
    // length fetches the whole resource.
    if (s.length >= 0) {
        request.firstBytes = s.length;
        request.rangeFrom = s.offset;
    }
    return true;
}

TransferClient::ByteSink StreamFetch::TryStarted(qsizetype id, int) {
    Request& r = requests_[size_t(id)];
    // Called again for each retry, so bytes counted for an earlier try of this request are taken
    // back out of the progress.
    progress_.bytes -= std::exchange(r.received, 0);
    if (r.track < 0) {
        // The key collects in memory, and Finished checks its size.
        r.key.clear();
        return [&r](QByteArrayView chunk) {
            // A key is 16 bytes: anything much longer is no key.
            if (r.key.size() + chunk.size() > 64) {
                throw RetrievalError(Kind::Storage, Reason::BadPlaylist, r.keyAddress,
                                     QStringLiteral("the key is not 16 bytes"));
            }
            r.key.append(chunk);
        };
    }
    // Each try gets a new piece file; the assignment destroys an earlier try's piece, which
    // deletes it.
    r.piece = HiddenFile(options_.folder, kSegmentKind);
    const qint64 limit = options_.maxSegmentBytes;
    QTemporaryFile* piece = r.piece.get();
    return [piece, limit](QByteArrayView chunk) {
        // A limit of zero or less means no limit. With a limit of 1000, a piece of 900 bytes
        // refuses a chunk of 200.
        if (limit > 0 && piece->size() + chunk.size() > limit) {
            throw RetrievalError(Kind::Storage, Reason::TooLarge, piece->fileName(),
                                 QStringLiteral("a segment larger than %1 bytes").arg(limit));
        }
        WriteAll(*piece, chunk);
    };
}

qint64 StreamFetch::TryFailed(qsizetype id, const RetrievalError&, std::chrono::milliseconds,
                              bool) {
    Request& r = requests_[size_t(id)];
    // The failed try's partial piece and its counted bytes are dropped, and TryStarted gives the
    // next try a fresh piece.
    r.piece.reset();
    progress_.bytes -= std::exchange(r.received, 0);
    return 0;
}

void StreamFetch::Progress(qsizetype id, qint64 received, qint64 total) {
    Request& r = requests_[size_t(id)];
    // A segment that announces a total above the limit fails before its bytes arrive. Only the
    // first failure is kept.
    if (r.track >= 0 && options_.maxSegmentBytes > 0 && total > options_.maxSegmentBytes &&
        !failure_) {
        failure_ = RetrievalError(
            Kind::Storage, Reason::TooLarge,
            tracks_[size_t(r.track)]->segments[size_t(r.segment)].address,
            QStringLiteral("a segment larger than %1 bytes").arg(options_.maxSegmentBytes));
    }
    // The progress grows by the difference: going from 100 to 300 bytes received adds 200.
    progress_.bytes += received - r.received;
    r.received = received;
    if (progressHandler_) {
        progressHandler_(progress_);
    }
}

void StreamFetch::Finished(qsizetype id, const std::optional<RetrievalError>& failure) {
    Request& r = requests_[size_t(id)];
    if (failure) {
        // Only the first failure is kept, and the failed request's piece is deleted.
        if (!failure_) {
            failure_ = failure;
        }
        r.piece.reset();
        return;
    }
    // A key must be exactly 16 bytes for AES-128. Otherwise the request is left not done, so
    // nothing waiting on it joins.
    if (r.track < 0 && r.key.size() != 16) {
        failure_ = RetrievalError(Kind::Network, Reason::BadPlaylist, r.keyAddress,
                                  QStringLiteral("the key is not 16 bytes"));
        return;
    }
    r.done = true;
    if (r.track >= 0) {
        ++progress_.segmentsDone;
    }
    // Errors from joining are stored rather than thrown, so that Run rethrows them.
    if (!failure_) {
        try {
            JoinReady();
        } catch (const RetrievalError& e) {
            failure_ = e;
        }
    }
    if (progressHandler_) {
        progressHandler_(progress_);
    }
}

void StreamFetch::JoinReady() {
    for (qsizetype i = 0; i < qsizetype(tracks_.size()); ++i) {
        Track* track = tracks_[size_t(i)].get();
        // Segments join strictly in order. If segments 0 and 2 are done but 1 is not, only 0 is
        // joined, and 1 and 2 follow once 1 finishes.
        while (track->joined < qsizetype(track->segments.size())) {
            Request& r = requests_[size_t(track->requests[size_t(track->joined)])];
            const StreamSegment& s = track->segments[size_t(track->joined)];
            if (!r.done) {
                break;
            }
            // A segment also waits for its key to be fetched.
            if (!s.keyAddress.isEmpty() && !requests_[size_t(keys_.at(s.keyAddress))].done) {
                break;
            }
            Join(*track, r);
            ++track->joined;
            // Each join is recorded at once, so a killed run resumes after the last recorded
            // segment.
            if (record_) {
                Remember(i);
            }
        }
    }
}

void StreamFetch::Join(Track& track, Request& r) {
    const StreamSegment& s = track.segments[size_t(r.segment)];
    QTemporaryFile& piece = *r.piece;
    qint64 skip = 0;
    qint64 length = piece.size();
    if (s.length >= 0 && piece.size() != s.length) {
        // The server sent the whole file rather than the range asked for.
        if (piece.size() < s.offset + s.length) {
            throw RetrievalError(Kind::Network, Reason::ConnectionLost, s.address,
                                 QStringLiteral("the byte range came short"));
        }
        // With offset 1000 and length 500, a 5000-byte piece has its bytes 1000 to 1499 copied; a
        // piece under 1500 bytes was refused above.
        skip = s.offset;
        length = s.length;
    }
    std::optional<SegmentDecryption> decryption;
    if (!s.keyAddress.isEmpty()) {
        // Each segment gets its own decryption state, built from the fetched key and either the
        // playlist's IV or one made from the sequence number.
        decryption.emplace(requests_[size_t(keys_.at(s.keyAddress))].key,
                           s.iv.isEmpty() ? SegmentDecryption::SequenceIv(s.sequence) : s.iv);
    }
    if (!piece.seek(skip)) {
        throw RetrievalError(Kind::Storage, piece.fileName(), piece.errorString());
    }
    // The piece is copied a mebibyte at a time, so a large segment is never held whole in memory.
    constexpr qint64 kChunk = qint64(1) << 20;
    while (length > 0) {
        const QByteArray chunk = piece.read(std::min(kChunk, length));
        // An empty read before length is used up means the piece ended early or could not be read.
        if (chunk.isEmpty()) {
            throw RetrievalError(Kind::Storage, piece.fileName(), piece.errorString());
        }
        length -= chunk.size();
        WriteAll(*track.file, decryption ? QByteArrayView(decryption->Update(chunk, s.address))
                                         : QByteArrayView(chunk));
    }
    if (decryption) {
        // Final checks the padding and writes the last block.
        WriteAll(*track.file, decryption->Final(s.address));
    }
    // The piece is deleted as soon as it is joined, so only unjoined pieces stay on disk.
    r.piece.reset();
}

}  // namespace zamuro
