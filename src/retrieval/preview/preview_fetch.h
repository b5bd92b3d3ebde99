#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "harvest_job.h"
#include "preview_cache.h"
#include "transfer_client.h"

namespace zamuro {

// What a stream's playlists tell of it, read from them alone: no segment is
// fetched for a preview. 0 where they do not say.
struct StreamFacts {
    QString format;  // "HLS" or "DASH"
    int width = 0;
    int height = 0;
    double seconds = 0;
    qint64 bitsPerSecond = 0;
    bool live = false;
};

// What the preview learnt of one candidate.
struct PreviewedFile {
    qsizetype index = 0;  // in the list given to PreviewFetch::Run
    QString path;         // in the cache; empty when nothing was kept
    qint64 bytes = -1;    // the whole file's size, -1 when unknown
    bool complete = false;
    QString failure;                    // in Japanese, empty when fetched
    std::optional<StreamFacts> stream;  // a stream's, read from its playlists
};

// Fetches a page's candidates to show them before a harvest, through the
// harvest's engine and politeness (connections per host, Referer, retries):
// pictures up to kWholePictureLimit whole, so that a harvest stores them
// without a second request; anything else, and larger pictures, only their
// first kHeadBytes (asked with Range), enough for the type and the size;
// of a stream, its playlists only.
class PreviewFetch {
public:
    static constexpr qint64 kWholePictureLimit = qint64(20) << 20;
    static constexpr qint64 kHeadBytes = qint64(64) << 10;

    // Over the client's connections, stopped by its cancel token.
    PreviewFetch(TransferClient& client, PreviewCache& cache, const HarvestSettings& settings);

    // Whether a file of this name is fetched whole (a picture).
    static bool IsPicture(const QString& localName);

    // Fetches every file, reporting each as it ends (on this thread); false
    // when cancelled.
    bool Run(const std::vector<PlannedFile>& files,
             const std::function<void(const PreviewedFile&)>& report);

private:
    // The stream at files[index] from its playlists, reported.
    void ReadStream(const PlannedFile& file, qsizetype index,
                    const std::function<void(const PreviewedFile&)>& report);

    TransferClient& client_;
    PreviewCache& cache_;
    HarvestSettings settings_;
};

}  // namespace zamuro
