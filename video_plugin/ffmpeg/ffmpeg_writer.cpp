/*
 * Encodes NV12 frames as H.264 and 16-bit stereo PCM at 48 kHz as AAC, and muxes both into one
 * file. The calls have an order: open, add a stream, set its input (which opens its encoder),
 * beginWriting, samples, finalize. Video frames go straight to their encoder, while audio first
 * collects in a FIFO that cuts it into encoder-sized frames. Both paths end in encode(), which
 * moves finished packets to the muxer, and finalize() drains what the encoders still hold before
 * the trailer is written.
 */
#include "video_plugin/ffmpeg/ffmpeg_writer.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace zantu_desktop_video::ffmpeg {

namespace {

// A frame at 30 per second lasts exactly 3000 of these ticks.
constexpr AVRational kVideoTimeBase{1, 90000};
// Only declared to the encoder and the stream; the actual timing comes from the times given to
// writeVideo.
constexpr AVRational kFrameRate{30, 1};
constexpr int kAudioRate = 48000;
constexpr int kBytesPerPcmFrame = 4;  // two 16-bit channels

// Frame memory in a reference-counted FFmpeg buffer, so writeVideo can pass it on to the encoder
// without copying the pixels. The size is the one the caller asked for, without the padding behind
// it.
class PacketBuffer final : public FrameBuffer {
public:
    explicit PacketBuffer(BufferRefPtr buffer, size_t size) : buffer_(std::move(buffer)), size_(size) {}
    uint8_t* data() override { return buffer_->data; }
    size_t size() const override { return size_; }
    // Leaves this object without memory, so data() must not be called afterwards.
    BufferRefPtr release() { return std::move(buffer_); }

private:
    BufferRefPtr buffer_;
    size_t size_;
};

// The format list ends with AV_PIX_FMT_NONE. A codec that publishes no list counts as not taking
// the format.
bool takesFormat(const AVCodec* codec, AVPixelFormat format) {
    if (codec->pix_fmts == nullptr) {
        return false;
    }
    for (const AVPixelFormat* each = codec->pix_fmts; *each != AV_PIX_FMT_NONE; ++each) {
        if (*each == format) {
            return true;
        }
    }
    return false;
}

// Accepts encoders not flagged as hardware that take one of the two layouts writeVideo can supply.
bool takesFramesInMemory(const AVCodec* codec) {
    return (codec->capabilities & AV_CODEC_CAP_HARDWARE) == 0 &&
           (takesFormat(codec, AV_PIX_FMT_NV12) || takesFormat(codec, AV_PIX_FMT_YUV420P));
}

}  // namespace

// Prefers libx264, else takes the first registered H.264 encoder that passes the check above. Null
// when there is none, which addVideoStream reports as an error.
const AVCodec* findH264Encoder() {
    if (const AVCodec* x264 = avcodec_find_encoder_by_name("libx264")) {
        return x264;
    }
    void* iterator = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&iterator)) {
        if (av_codec_is_encoder(codec) && codec->id == AV_CODEC_ID_H264 && takesFramesInMemory(codec)) {
            return codec;
        }
    }
    return nullptr;
}

const AVCodec* findAacEncoder() {
    if (const AVCodec* native = avcodec_find_encoder_by_name("aac")) {
        return native;
    }
    return avcodec_find_encoder(AV_CODEC_ID_AAC);
}

// The muxer is chosen from the file name. `*writer` is set only on success.
MediaResult FfmpegWriter::open(const std::filesystem::path& path, std::unique_ptr<MediaWriter>* writer) {
    installLogHandler();
    AVFormatContext* container = nullptr;
    int result = avformat_alloc_output_context2(&container, nullptr, nullptr, path.c_str());
    if (result < 0 || container == nullptr) {
        return result < 0 ? result : AVERROR_MUXER_NOT_FOUND;
    }
    // Owned from here on, so a failure to open the file below also frees the container.
    std::unique_ptr<FfmpegWriter> made(new FfmpegWriter(container));
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", kProtocolWhitelist, 0);
    result = avio_open2(&container->pb, path.c_str(), AVIO_FLAG_WRITE, nullptr, &options);
    // avio_open2 leaves the options it did not use in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free(&options);
    if (result < 0) {
        return result;
    }
    *writer = std::move(made);
    return kMediaOk;
}

// Freeing the format context does not close its file, so that comes first. After finalize() `pb`
// is already null and the close is skipped.
FfmpegWriter::~FfmpegWriter() {
    video_.encoder.reset();
    audio_.encoder.reset();
    if (container_ != nullptr) {
        if (container_->pb != nullptr) {
            avio_closep(&container_->pb);
        }
        avformat_free_context(container_);
    }
}

MediaResult FfmpegWriter::addVideoStream(const VideoEncoding& encoding) {
    const AVCodec* codec = findH264Encoder();
    if (codec == nullptr) {
        return AVERROR_ENCODER_NOT_FOUND;
    }
    CodecContextPtr encoder(avcodec_alloc_context3(codec));
    AVStream* stream = avformat_new_stream(container_, nullptr);
    if (!encoder || stream == nullptr) {
        return AVERROR(ENOMEM);
    }
    // Decides whether writeVideo can pass NV12 through or has to split its chroma plane.
    videoInput_ = takesFormat(codec, AV_PIX_FMT_NV12) ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
    encoder->width = encoding.width;
    encoder->height = encoding.height;
    encoder->pix_fmt = videoInput_;
    encoder->time_base = kVideoTimeBase;
    encoder->framerate = kFrameRate;
    encoder->sample_aspect_ratio = AVRational{1, 1};
    encoder->field_order = AV_FIELD_PROGRESSIVE;
    encoder->bit_rate = encoding.bitsPerSecond;
    encoder->profile = FF_PROFILE_H264_HIGH;
    // 0 lets the codec choose the number of threads.
    encoder->thread_count = 0;
    // The result is ignored on purpose of tolerance: an encoder without this private option simply
    // keeps its defaults.
    av_opt_set(encoder->priv_data, "profile", "high", 0);
    // Some containers keep the codec's parameter sets in the file header. The encoder must know
    // this before it is opened, so that it puts them in its extradata.
    if ((container_->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    // Only a request: the muxer may pick another time base when the header is written, which is
    // why encode() rescales.
    stream->time_base = kVideoTimeBase;
    stream->avg_frame_rate = kFrameRate;
    stream->sample_aspect_ratio = AVRational{1, 1};
    video_.encoder = std::move(encoder);
    video_.stream = stream;
    return kMediaOk;
}

MediaResult FfmpegWriter::setVideoInput(const VideoEncoding& encoding) {
    if (!video_.encoder || encoding.width != video_.encoder->width ||
        encoding.height != video_.encoder->height) {
        return AVERROR(EINVAL);
    }
    int result = avcodec_open2(video_.encoder.get(), video_.encoder->codec, nullptr);
    if (result < 0) {
        return result;
    }
    // Copied after opening because the encoder fills in its extradata only then, and the header
    // needs it.
    return avcodec_parameters_from_context(video_.stream->codecpar, video_.encoder.get());
}

MediaResult FfmpegWriter::addAudioStream(const AudioEncoding& encoding) {
    const AVCodec* codec = findAacEncoder();
    if (codec == nullptr) {
        return AVERROR_ENCODER_NOT_FOUND;
    }
    CodecContextPtr encoder(avcodec_alloc_context3(codec));
    AVStream* stream = avformat_new_stream(container_, nullptr);
    if (!encoder || stream == nullptr) {
        return AVERROR(ENOMEM);
    }
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->sample_rate = kAudioRate;
    encoder->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    // Bytes to bits, widened before multiplying: 24000 bytes per second become 192000 bits per
    // second.
    encoder->bit_rate = static_cast<int64_t>(encoding.bytesPerSecond) * 8;
    encoder->time_base = AVRational{1, kAudioRate};
    if ((container_->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    stream->time_base = AVRational{1, kAudioRate};
    audio_.encoder = std::move(encoder);
    audio_.stream = stream;
    return kMediaOk;
}

MediaResult FfmpegWriter::setAudioInput() {
    if (!audio_.encoder) {
        return AVERROR(EINVAL);
    }
    int result = avcodec_open2(audio_.encoder.get(), audio_.encoder->codec, nullptr);
    if (result < 0) {
        return result;
    }
    result = avcodec_parameters_from_context(audio_.stream->codecpar, audio_.encoder.get());
    if (result < 0) {
        return result;
    }
    // A frame size of 0 means the encoder takes any number of samples; 1024 is used then, as in
    // encodeAudioFrames.
    const int frameSize = audio_.encoder->frame_size > 0 ? audio_.encoder->frame_size : 1024;
    // Four frames are only the initial capacity; the FIFO grows when more is written.
    fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 2, frameSize * 4));
    audioFrame_.reset(av_frame_alloc());
    return fifo_ && audioFrame_ ? kMediaOk : AVERROR(ENOMEM);
}

// An opened video encoder is required, audio is optional.
MediaResult FfmpegWriter::beginWriting() {
    if (!video_.encoder || !avcodec_is_open(video_.encoder.get())) {
        return AVERROR(EINVAL);
    }
    const int result = avformat_write_header(container_, nullptr);
    if (result < 0) {
        return result;
    }
    headerWritten_ = true;
    return kMediaOk;
}

// Sends one frame and writes every packet that is ready, which may be none or several. A null
// frame starts the final drain. EAGAIN means the encoder wants more input and AVERROR_EOF that it
// is empty; both are normal ends here.
MediaResult FfmpegWriter::encode(Output& output, AVFrame* frame) {
    int result = avcodec_send_frame(output.encoder.get(), frame);
    if (result < 0) {
        return result;
    }
    PacketPtr packet(av_packet_alloc());
    if (!packet) {
        return AVERROR(ENOMEM);
    }
    for (;;) {
        result = avcodec_receive_packet(output.encoder.get(), packet.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
            return kMediaOk;
        }
        if (result < 0) {
            return result;
        }
        // For example, pts 3000 at 1/90000 becomes 512 if the muxer chose 1/15360.
        av_packet_rescale_ts(packet.get(), output.encoder->time_base, output.stream->time_base);
        packet->stream_index = output.stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, so the loop can
        // reuse it.
        result = av_interleaved_write_frame(container_, packet.get());
        if (result < 0) {
            return result;
        }
    }
}

// Only the first call's time is used. After that the clock advances by the samples encoded, so the
// input is treated as continuous.
MediaResult FfmpegWriter::writeAudio(MediaSample& sample, int64_t time100ns) {
    if (!headerWritten_ || !fifo_) {
        return AVERROR(EINVAL);
    }
    LockedBuffer locked;
    if (!sample.lock(&locked)) {
        return AVERROR(EINVAL);
    }
    const int frames = static_cast<int>(locked.length / kBytesPerPcmFrame);
    if (!audioClockSet_) {
        // A first sample at 5,000,000 (0.5 s) starts the clock at 24000.
        audioPts_ = av_rescale_q(time100ns, kHundredNanoseconds, AVRational{1, kAudioRate});
        audioClockSet_ = true;
    }
    if (frames > 0) {
        std::vector<float> left(static_cast<size_t>(frames));
        std::vector<float> right(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            int16_t pair[2];
            // Copied bytewise so the buffer needs no 16-bit alignment.
            std::memcpy(pair, locked.data + static_cast<size_t>(i) * kBytesPerPcmFrame, sizeof pair);
            // Maps the 16-bit range to -1.0 up to just below 1.0; 16384 becomes 0.5.
            left[static_cast<size_t>(i)] = static_cast<float>(pair[0]) / 32768.0f;
            right[static_cast<size_t>(i)] = static_cast<float>(pair[1]) / 32768.0f;
        }
        sample.unlock();
        void* planes[2] = {left.data(), right.data()};
        if (av_audio_fifo_write(fifo_.get(), planes, frames) < frames) {
            return AVERROR(ENOMEM);
        }
    } else {
        sample.unlock();
    }
    return encodeAudioFrames(false);
}

// Encodes whole frames and leaves the rest queued unless `flushAll` is set. With 2500 samples
// queued and a frame size of 1024, two frames go out and 452 samples wait.
MediaResult FfmpegWriter::encodeAudioFrames(bool flushAll) {
    AVCodecContext* encoder = audio_.encoder.get();
    const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    const bool smallLast = (encoder->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
    while (av_audio_fifo_size(fifo_.get()) >= frameSize ||
           (flushAll && av_audio_fifo_size(fifo_.get()) > 0)) {
        const int available = std::min(av_audio_fifo_size(fifo_.get()), frameSize);
        // Drops the last round's buffer, which the encoder may still reference, and resets the
        // fields, so all of them are set again below.
        av_frame_unref(audioFrame_.get());
        audioFrame_->format = AV_SAMPLE_FMT_FLTP;
        audioFrame_->sample_rate = kAudioRate;
        // A short last frame is filled up to full size unless the encoder accepts small ones: 452
        // samples become 1024.
        audioFrame_->nb_samples = available < frameSize && !smallLast ? frameSize : available;
        int result = av_channel_layout_copy(&audioFrame_->ch_layout, &encoder->ch_layout);
        if (result >= 0) {
            result = av_frame_get_buffer(audioFrame_.get(), 0);
        }
        if (result < 0) {
            return result;
        }
        // Silences the whole frame first; the read below then overwrites its beginning and the
        // tail stays silent.
        if (audioFrame_->nb_samples > available) {
            av_samples_set_silence(audioFrame_->extended_data, 0, audioFrame_->nb_samples, 2,
                                   AV_SAMPLE_FMT_FLTP);
        }
        if (av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(audioFrame_->extended_data), available) <
            available) {
            return AVERROR(EIO);
        }
        audioFrame_->pts = audioPts_;
        audioPts_ += audioFrame_->nb_samples;
        result = encode(audio_, audioFrame_.get());
        if (result < 0) {
            return result;
        }
    }
    return kMediaOk;
}

// The padding lets FFmpeg read a little past the data; the buffer's reported size leaves it out.
MediaResult FfmpegWriter::createFrameBuffer(size_t bytes, std::unique_ptr<FrameBuffer>* buffer) {
    BufferRefPtr memory(av_buffer_alloc(bytes + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!memory) {
        return AVERROR(ENOMEM);
    }
    *buffer = std::make_unique<PacketBuffer>(std::move(memory), bytes);
    return kMediaOk;
}

// Takes only buffers made by createFrameBuffer; a null or foreign one fails the cast and is
// refused. The last argument is not used.
MediaResult FfmpegWriter::writeVideo(std::unique_ptr<FrameBuffer> frame, int64_t time100ns, int64_t) {
    auto* packed = dynamic_cast<PacketBuffer*>(frame.get());
    AVCodecContext* encoder = video_.encoder.get();
    if (!headerWritten_ || packed == nullptr) {
        return AVERROR(EINVAL);
    }
    const int width = encoder->width;
    const int height = encoder->height;
    const size_t lumaBytes = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Tightly packed NV12 needs one and a half bytes per pixel: 3,110,400 for 1920x1080.
    if (packed->size() < lumaBytes * 3 / 2) {
        return AVERROR(EINVAL);
    }
    FramePtr picture(av_frame_alloc());
    if (!picture) {
        return AVERROR(ENOMEM);
    }
    picture->format = videoInput_;
    picture->width = width;
    picture->height = height;
    BufferRefPtr memory = packed->release();
    if (videoInput_ == AV_PIX_FMT_YUV420P) {
        // De-interleave the U,V plane for an encoder that takes planar 4:2:0 only.
        BufferRefPtr planar(av_buffer_alloc(lumaBytes * 3 / 2 + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!planar) {
            return AVERROR(ENOMEM);
        }
        std::memcpy(planar->data, memory->data, lumaBytes);
        const uint8_t* uv = memory->data + lumaBytes;
        uint8_t* u = planar->data + lumaBytes;
        uint8_t* v = u + lumaBytes / 4;
        for (size_t i = 0; i < lumaBytes / 4; ++i) {
            u[i] = uv[2 * i];
            v[i] = uv[2 * i + 1];
        }
        memory = std::move(planar);
    }
    // Sets plane pointers and strides without copying; alignment 1 means rows follow each other
    // without gaps.
    av_image_fill_arrays(picture->data, picture->linesize, memory->data, videoInput_, width, height, 1);
    // The frame now owns the memory, so the encoder can keep a reference after this call returns.
    picture->buf[0] = memory.release();
    int64_t pts = av_rescale_q(time100ns, kHundredNanoseconds, encoder->time_base);
    // Ticks are coarser than 100 ns, so close times can collide: 0 and 50 both round to 0, and the
    // second becomes 1.
    if (lastVideoPts_ != AV_NOPTS_VALUE && pts <= lastVideoPts_) {
        pts = lastVideoPts_ + 1;  // the encoder needs strictly rising times
    }
    lastVideoPts_ = pts;
    picture->pts = pts;
    return encode(video_, picture.get());
}

// Each step runs only if those before it succeeded, but the file is closed in any case. A call
// after a successful one is refused.
MediaResult FfmpegWriter::finalize() {
    if (!headerWritten_ || finalized_) {
        return AVERROR(EINVAL);
    }
    int result = kMediaOk;
    if (audio_.encoder && fifo_) {
        result = encodeAudioFrames(true);
        if (result >= 0) {
            result = encode(audio_, nullptr);
        }
    }
    if (result >= 0) {
        result = encode(video_, nullptr);
    }
    if (result >= 0) {
        result = av_write_trailer(container_);
    }
    if (result >= 0 && container_->pb->error < 0) {
        result = container_->pb->error;  // a write that failed on the way (a full disk)
    }
    // Closing writes out what is still buffered and can itself fail; an earlier error takes
    // precedence.
    const int closed = avio_closep(&container_->pb);
    if (result >= 0 && closed < 0) {
        result = closed;
    }
    finalized_ = result >= 0;
    return result;
}

}  // namespace zantu_desktop_video::ffmpeg
