#include "stream_remux.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

#include <memory>

namespace zamuro {

namespace {

using Reason = RetrievalError::Reason;

QString AvText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

struct InputCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

Input OpenInput(const QString& path) {
    AVFormatContext* raw = nullptr;
    const QByteArray name = path.toUtf8();
    int code = avformat_open_input(&raw, name.constData(), nullptr, nullptr);
    Input input(raw);
    if (code >= 0) {
        code = avformat_find_stream_info(raw, nullptr);
    }
    if (code < 0) {
        throw RetrievalError(RetrievalError::Kind::Network, Reason::BadPlaylist, path,
                             QStringLiteral("the segments are not media: ") + AvText(code));
    }
    return input;
}

bool Wanted(const AVStream* stream) {
    const AVMediaType type = stream->codecpar->codec_type;
    return type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO;
}

// libavformat writes through this into the partial: MP4 goes back to fill
// in sizes, so it seeks.
struct Output {
    PartFile& file;
    qint64 position = 0;
    qint64 end = 0;
    std::optional<RetrievalError> failure;

#if LIBAVFORMAT_VERSION_MAJOR >= 61
    static int Write(void* opaque, const uint8_t* data, int size){
#else
    static int Write(void* opaque, uint8_t* data, int size) {
#endif
        auto* self = static_cast<Output*>(opaque);
    try {
        self->file.Write(QByteArrayView(reinterpret_cast<const char*>(data), size));
    } catch (const RetrievalError& e) {
        self->failure = e;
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
    const qint64 to = whence == SEEK_SET   ? offset
                      : whence == SEEK_CUR ? self->position + offset
                                           : self->end + offset;
    try {
        self->file.Seek(to);
    } catch (const RetrievalError& e) {
        self->failure = e;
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

[[noreturn]] void Fail(const Output& output, const QString& what, int code) {
    if (output.failure) {
        throw *output.failure;
    }
    throw RetrievalError(RetrievalError::Kind::Storage, Reason::Other, what,
                         QStringLiteral("cannot join the stream: ") + AvText(code));
}

}  // namespace zamuro

QString StreamContainer(const std::vector<QString>& inputs) {
    const AVOutputFormat* mp4 = av_guess_format("mp4", nullptr, nullptr);
    for (const QString& path : inputs) {
        const Input input = OpenInput(path);
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            const AVStream* stream = input->streams[i];
            if (Wanted(stream) &&
                avformat_query_codec(mp4, stream->codecpar->codec_id, FF_COMPLIANCE_NORMAL) != 1) {
                return QStringLiteral("mkv");
            }
        }
    }
    return QStringLiteral("mp4");
}

void RemuxStream(const std::vector<QString>& inputs, const QString& container, PartFile& out) {
    Muxer muxer;
    const QByteArray format = container == u"mkv" ? "matroska" : "mp4";
    avformat_alloc_output_context2(&muxer.context, nullptr, format.constData(), nullptr);
    std::vector<Source> sources;
    int64_t start = INT64_MAX;
    bool audioTaken = false;
    for (const QString& path : inputs) {
        Source source;
        source.input = OpenInput(path);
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
    Output output{out, 0, 0, std::nullopt};
    constexpr int kBufferBytes = 256 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    muxer.io = avio_alloc_context(buffer, kBufferBytes, 1, &output, nullptr, &Output::Write,
                                  &Output::Seek);
    muxer.context->pb = muxer.io;
    if (const int code = avformat_write_header(muxer.context, nullptr); code < 0) {
        Fail(output, container, code);
    }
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
            break;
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
            Fail(output, container, code);
        }
        earliest->Read();
    }
    if (const int code = av_write_trailer(muxer.context); code < 0) {
        Fail(output, container, code);
    }
    avio_flush(muxer.io);
    if (output.failure) {
        throw *output.failure;
    }
    out.Seek(output.end);
}

}  // namespace zamuro
