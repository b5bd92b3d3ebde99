#pragma once

// The remuxing module's interface. libavformat and libavcodec bring some 130
// shared libraries, whose loading took every start of zamuro and zamuro-cli
// about 35 ms; they live in a module of their own (zamuro-remux.so), loaded
// the first time a stream is joined. A plain C interface: no exception, no
// Qt type crosses it.
#include <cstdint>

extern "C" {

// Where the joined file is written: MP4 goes back to fill in sizes.
struct ZamuroRemuxSink {
    void* context;
    // Writes `size` bytes at the position; false on failure.
    bool (*write)(void* context, const uint8_t* data, int size);
    // Moves to `to` (bytes from the start); false on failure.
    bool (*seek)(void* context, int64_t to);
};

enum ZamuroRemuxStatus {
    kZamuroRemuxOk = 0,
    kZamuroRemuxNotMedia = 1,  // an input is not media; the message names it
    kZamuroRemuxFailed = 2,    // the muxer refused; the message says why
    kZamuroRemuxSinkFailed = 3,
};

// The container for `inputs`: writes "mp4" or "mkv" into `container` (at
// least 4 bytes).
typedef int (*ZamuroStreamContainerFn)(const char* const* inputs, int count, char* container,
                                       char* message, int messageSize);
// Copies the video and audio packets of `inputs` into `sink` as
// `container`; on success `*end` is the file's size.
typedef int (*ZamuroRemuxStreamFn)(const char* const* inputs, int count, const char* container,
                                   const ZamuroRemuxSink* sink, int64_t* end, char* message,
                                   int messageSize);
}

#define ZAMURO_STREAM_CONTAINER "zamuro_stream_container"
#define ZAMURO_REMUX_STREAM "zamuro_remux_stream"
