#pragma once

#include <QString>
#include <vector>

#include "part_file.h"

namespace zamuro {

// The container a stream's tracks go into: "mp4" when MP4 holds every
// codec of `inputs` (files of joined segments, read with libavformat),
// else "mkv". Throws RetrievalError (BadPlaylist) when an input cannot be
// read as media.
QString StreamContainer(const std::vector<QString>& inputs);

// Copies the video and audio packets of `inputs` into `out` as `container`
// ("mp4" or "mkv"), without re-encoding, read in time order so that the
// muxer never holds more than a few packets; the earliest start becomes 0.
// Throws RetrievalError (Storage when `out` cannot be written).
void RemuxStream(const std::vector<QString>& inputs, const QString& container, PartFile& out);

}  // namespace zamuro
