// zamuro-remux.so: joins a stream's tracks into one file with libavformat,
// without re-encoding. Loaded by stream_remux.cpp the first time it is
// needed (remux_module.h says why); nothing of it throws across its edge.
#include "remux_module.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// A failure that ends the call: its status and message.
struct Failure {
    int status;
    std::string message;
};

std::string AvText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct InputCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

Input OpenInput(const char* path) {
    AVFormatContext* raw = nullptr;
    int code = avformat_open_input(&raw, path, nullptr, nullptr);
    Input input(raw);
    if (code >= 0) {
        code = avformat_find_stream_info(raw, nullptr);
    }
    if (code < 0) {
        throw Failure{kZamuroRemuxNotMedia, std::string(path) + ": " + AvText(code)};
    }
    return input;
}

bool Wanted(const AVStream* stream) {
    const AVMediaType type = stream->codecpar->codec_type;
    return type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO;
}

// libavformat writes through this into the sink: MP4 goes back to fill in
// sizes, so it seeks.
struct Output {
    const ZamuroRemuxSink* sink;
    int64_t position = 0;
    int64_t end = 0;
    bool failed = false;

#if LIBAVFORMAT_VERSION_MAJOR >= 61
    static int Write(void* opaque, const uint8_t* data, int size){
#else
    static int Write(void* opaque, uint8_t* data, int size) {
#endif
        auto* self = static_cast<Output*>(opaque);
    if (!self->sink->write(self->sink->context, data, size)) {
        self->failed = true;
        return AVERROR(EIO);
    }
    self->position += size;
    self->end = std::max(self->end, self->position);
    return size;
}

static int64_t
Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<Output*>(opaque);
    if ((whence & AVSEEK_SIZE) != 0) {
        return self->end;
    }
    whence &= ~AVSEEK_FORCE;
    const int64_t to = whence == SEEK_SET   ? offset
                       : whence == SEEK_CUR ? self->position + offset
                                            : self->end + offset;
    if (!self->sink->seek(self->sink->context, to)) {
        self->failed = true;
        return AVERROR(EIO);
    }
    self->position = to;
    return to;
}
};  // namespace

struct Muxer {
    AVFormatContext* context = nullptr;
    AVIOContext* io = nullptr;
    ~Muxer() {
        if (io != nullptr) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        avformat_free_context(context);
    }
};

struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// One input's next packet, and where its streams go in the output (-1: not taken).
struct Source {
    Input input;
    std::vector<int> map;
    std::unique_ptr<AVPacket, PacketFree> next{av_packet_alloc()};
    bool done = false;

    void Read() {
        while (true) {
            av_packet_unref(next.get());
            if (av_read_frame(input.get(), next.get()) < 0) {
                done = true;
                return;
            }
            if (map[size_t(next->stream_index)] >= 0) {
                return;
            }
        }
    }
    // The next packet's time, in microseconds.
    int64_t Time() const {
        const int64_t t = next->dts != AV_NOPTS_VALUE ? next->dts : next->pts;
        if (t == AV_NOPTS_VALUE) {
            return INT64_MIN;
        }
        return av_rescale_q(t, input->streams[next->stream_index]->time_base, AV_TIME_BASE_Q);
    }
};

[[noreturn]] void Fail(const Output& output, int code) {
    if (output.failed) {
        throw Failure{kZamuroRemuxSinkFailed, "the joined file could not be written"};
    }
    throw Failure{kZamuroRemuxFailed, AvText(code)};
}

// The inputs opened, their wanted streams added to the muxer.
std::vector<Source> OpenSources(const char* const* inputs, int count, Muxer& muxer,
                                int64_t& start) {
    std::vector<Source> sources;
    start = INT64_MAX;
    bool audioTaken = false;
    for (int n = 0; n < count; ++n) {
        Source source;
        source.input = OpenInput(inputs[n]);
        // A separate audio track joins only a video without audio of its own.
        const bool audioAllowed = !audioTaken;
        for (unsigned i = 0; i < source.input->nb_streams; ++i) {
            const AVStream* in = source.input->streams[i];
            const bool audio = in->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
            if (!Wanted(in) || (audio && !audioAllowed)) {
                source.map.push_back(-1);
                continue;
            }
            audioTaken = audioTaken || audio;
            AVStream* stream = avformat_new_stream(muxer.context, nullptr);
            avcodec_parameters_copy(stream->codecpar, in->codecpar);
            stream->codecpar->codec_tag = 0;
            stream->time_base = in->time_base;
            source.map.push_back(stream->index);
        }
        if (source.input->start_time != AV_NOPTS_VALUE) {
            start = std::min(start, source.input->start_time);
        }
        source.Read();
        sources.push_back(std::move(source));
    }
    if (start == INT64_MAX) {
        start = 0;
    }
    return sources;
}

// Writes the packets of `sources` in time order; the earliest start becomes 0.
void Interleave(std::vector<Source>& sources, int64_t start, Muxer& muxer, const Output& output) {
    // Per output stream: the last time written and the shift that keeps
    // times rising across a discontinuity (segments of another encoding,
    // an inserted clip), where the muxer would otherwise refuse the packet.
    std::vector<int64_t> lastDts(muxer.context->nb_streams, AV_NOPTS_VALUE);
    std::vector<int64_t> jump(muxer.context->nb_streams, 0);
    while (true) {
        Source* earliest = nullptr;
        for (Source& s : sources) {
            if (!s.done && (earliest == nullptr || s.Time() < earliest->Time())) {
                earliest = &s;
            }
        }
        if (earliest == nullptr) {
            return;
        }
        AVPacket* packet = earliest->next.get();
        const AVRational from = earliest->input->streams[packet->stream_index]->time_base;
        const int64_t shift = av_rescale_q(start, AV_TIME_BASE_Q, from);
        if (packet->pts != AV_NOPTS_VALUE) {
            packet->pts -= shift;
        }
        if (packet->dts != AV_NOPTS_VALUE) {
            packet->dts -= shift;
        }
        packet->stream_index = earliest->map[size_t(packet->stream_index)];
        av_packet_rescale_ts(packet, from, muxer.context->streams[packet->stream_index]->time_base);
        const size_t out = size_t(packet->stream_index);
        if (packet->dts != AV_NOPTS_VALUE) {
            const int64_t dts = packet->dts + jump[out];
            if (lastDts[out] != AV_NOPTS_VALUE && dts <= lastDts[out]) {
                jump[out] += lastDts[out] + std::max<int64_t>(packet->duration, 1) - dts;
            }
            packet->dts += jump[out];
            if (packet->pts != AV_NOPTS_VALUE) {
                packet->pts += jump[out];
            }
            lastDts[out] = packet->dts;
        }
        packet->pos = -1;
        if (const int code = av_interleaved_write_frame(muxer.context, packet); code < 0) {
            Fail(output, code);
        }
        earliest->Read();
    }
}

void Remux(const char* const* inputs, int count, const char* container, const ZamuroRemuxSink* sink,
           int64_t* end) {
    Muxer muxer;
    const bool mkv = std::string(container) == "mkv";
    avformat_alloc_output_context2(&muxer.context, nullptr, mkv ? "matroska" : "mp4", nullptr);
    int64_t start = 0;
    std::vector<Source> sources = OpenSources(inputs, count, muxer, start);
    Output output{sink};
    constexpr int kBufferBytes = 256 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    muxer.io = avio_alloc_context(buffer, kBufferBytes, 1, &output, nullptr, &Output::Write,
                                  &Output::Seek);
    muxer.context->pb = muxer.io;
    if (const int code = avformat_write_header(muxer.context, nullptr); code < 0) {
        Fail(output, code);
    }
    Interleave(sources, start, muxer, output);
    if (const int code = av_write_trailer(muxer.context); code < 0) {
        Fail(output, code);
    }
    avio_flush(muxer.io);
    if (output.failed) {
        Fail(output, 0);
    }
    *end = output.end;
}

void Say(const std::string& text, char* message, int messageSize) {
    if (message != nullptr && messageSize > 0) {
        std::snprintf(message, size_t(messageSize), "%s", text.c_str());
    }
}

// Runs `work`, turning what it throws into a status and a message: nothing
// is thrown across the module's edge.
template <typename Work>
int Guarded(Work work, char* message, int messageSize) {
    try {
        work();
        return kZamuroRemuxOk;
    } catch (const Failure& failure) {
        Say(failure.message, message, messageSize);
        return failure.status;
    } catch (const std::exception& e) {
        Say(e.what(), message, messageSize);
        return kZamuroRemuxFailed;
    }
}

void ChooseContainer(const char* const* inputs, int count, char* container) {
    const AVOutputFormat* mp4 = av_guess_format("mp4", nullptr, nullptr);
    std::snprintf(container, 4, "mp4");
    for (int n = 0; n < count; ++n) {
        const Input input = OpenInput(inputs[n]);
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            const AVStream* stream = input->streams[i];
            if (Wanted(stream) &&
                avformat_query_codec(mp4, stream->codecpar->codec_id, FF_COMPLIANCE_NORMAL) != 1) {
                std::snprintf(container, 4, "mkv");
                return;
            }
        }
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int zamuro_stream_container(
    const char* const* inputs, int count, char* container, char* message, int messageSize) {
    return Guarded([&] { ChooseContainer(inputs, count, container); }, message, messageSize);
}

extern "C" __attribute__((visibility("default"))) int zamuro_remux_stream(
    const char* const* inputs, int count, const char* container, const ZamuroRemuxSink* sink,
    int64_t* end, char* message, int messageSize) {
    return Guarded([&] { Remux(inputs, count, container, sink, end); }, message, messageSize);
}
