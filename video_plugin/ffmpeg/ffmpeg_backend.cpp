/*
 * Connects the plug-in's media interface to FFmpeg and Qt. The open calls hand over to
 * FfmpegReader and FfmpegWriter, whose static open functions build the objects. Encoder discovery
 * runs a trial open on the encoders that findH264Encoder and findAacEncoder return, after routing
 * FFmpeg's messages into the plug-in's log. Posters bypass FFmpeg: Qt encodes the pixels into a
 * temporary file that replaces the target on commit.
 */
#include "video_plugin/ffmpeg/ffmpeg_backend.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <cmath>
#include <mutex>

#include "libs/private_files/private_files.h"
#include "video_plugin/ffmpeg/ffmpeg_reader.h"
#include "video_plugin/ffmpeg/ffmpeg_writer.h"
#include "video_plugin/video_log.h"

namespace zantu_desktop_video {

namespace ffmpeg {

namespace {

void logHandler(void* context, int level, const char* format, va_list arguments) {
    // FFmpeg's levels grow as messages get less severe, so a larger number than AV_LOG_ERROR means
    // a warning or mere information.
    if (level > AV_LOG_ERROR) {
        return;
    }
    char line[512];
    int prefix = 1;
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &prefix);
    QByteArray text(line);
    qCWarning(lcVideo).noquote() << "ffmpeg:" << text.trimmed();
}

// Whether `codec` opens on a small context of the kind the writer makes.
bool opens(const AVCodec* codec, AVMediaType kind) {
    if (codec == nullptr) {
        return false;
    }
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) {
        return false;
    }
    if (kind == AVMEDIA_TYPE_VIDEO) {
        context->width = 64;
        context->height = 64;
        context->pix_fmt = codec->pix_fmts != nullptr ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
        // Prefers NV12 wherever it stands in the list. An encoder offering yuv420p and then nv12
        // is tried with nv12; one without NV12 keeps its first format.
        for (const AVPixelFormat* each = codec->pix_fmts; each != nullptr && *each != AV_PIX_FMT_NONE;
             ++each) {
            if (*each == AV_PIX_FMT_NV12) {
                context->pix_fmt = AV_PIX_FMT_NV12;
            }
        }
        context->time_base = AVRational{1, 30};
        context->framerate = AVRational{30, 1};
        context->bit_rate = 500'000;
    } else {
        context->sample_fmt = AV_SAMPLE_FMT_FLTP;
        context->sample_rate = 48000;
        context->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        context->bit_rate = 128'000;
    }
    return avcodec_open2(context.get(), codec, nullptr) >= 0;
}

}  // namespace

void installLogHandler() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(logHandler); });
}

}  // namespace ffmpeg

namespace {

// FFmpeg needs no per-thread start-up.
class AlwaysAvailable final : public RuntimeScope {
public:
    bool available() const override { return true; }
};

}  // namespace

std::unique_ptr<RuntimeScope> FfmpegBackend::startRuntime() {
    return std::make_unique<AlwaysAvailable>();
}

EncoderSupport FfmpegBackend::findEncoders() {
    // Comes before the trial opens, so what FFmpeg reports about an encoder that fails to open
    // goes through logHandler.
    ffmpeg::installLogHandler();
    return {ffmpeg::opens(ffmpeg::findH264Encoder(), AVMEDIA_TYPE_VIDEO),
            ffmpeg::opens(ffmpeg::findAacEncoder(), AVMEDIA_TYPE_AUDIO)};
}

MediaResult FfmpegBackend::openReader(const std::filesystem::path& path, bool,
                                      std::unique_ptr<MediaReader>* reader, ReaderOpenStep* failedStep) {
    // Scaling and conversion are always part of this reader; there is no attribute store to fail.
    *failedStep = ReaderOpenStep::Open;
    return ffmpeg::FfmpegReader::open(path, reader);
}

MediaResult FfmpegBackend::openWriter(const std::filesystem::path& path,
                                      std::unique_ptr<MediaWriter>* writer) {
    return ffmpeg::FfmpegWriter::open(path, writer);
}

bool FfmpegBackend::writeJpeg(const std::filesystem::path& path, const uint8_t* bgr, int32_t width,
                              int32_t height, float quality) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    // The image wraps the caller's pixels without copying them, so `bgr` must stay valid until the
    // write is done. Rows are tightly packed: a width of 50 gives 150 bytes, where Qt's default
    // would assume 152.
    const QImage image(bgr, width, height, static_cast<qsizetype>(width) * 3, QImage::Format_BGR888);
    // Written beside the target and renamed over it, so a failed write leaves no half file.
    QSaveFile file(QFile::decodeName(path.c_str()));
    // The restriction is applied while the temporary file is still empty. Returning here without a
    // commit discards that file and leaves an existing target alone.
    if (!file.open(QIODevice::WriteOnly) || !zt::private_files::restrict(file)) {
        return false;
    }
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(static_cast<int>(std::lround(quality * 100)));
    if (!writer.write(image)) {
        qCWarning(lcVideo) << "could not encode the poster:" << writer.errorString();
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace zantu_desktop_video
