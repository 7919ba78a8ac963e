/*
 * Reads a media file as timed samples: NV12 or 32-bit pictures and 48 kHz stereo PCM. Opening
 * picks the first video and audio stream; setting an output type opens that stream's decoder, and
 * readSample does so itself if the caller has not. A read pulls packets from the shared demuxer,
 * parks those of the other selected stream in its queue, and loops until the decoder yields a
 * sample or the stream ends. Pictures are converted when a sample is locked, sound when it is
 * read. A seek clears queues, decoders, end marks and the audio clock together.
 */
#include "video_plugin/ffmpeg/ffmpeg_reader.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
}

#include <cmath>
#include <optional>
#include <vector>

namespace zantu_desktop_video::ffmpeg {

namespace {

// Far more than two interleaved streams ever run apart; past it the unread stream loses packets
// instead of the process its memory.
constexpr size_t kMaxQueuedPackets = 1 << 14;
// Applies per stream alongside the packet count: a queue stops growing at 16,384 packets or 64
// MiB, whichever comes first.
constexpr size_t kMaxQueuedBytes = 64u << 20;
// Used both to set up the resampler and to turn sample counts into timestamps, so the two cannot
// drift apart.
constexpr int kOutputRate = 48000;

// Cover art is stored as a video stream with the attached-picture mark. Without this test a music
// file with a cover would count as a video.
bool isVideoStream(const AVStream* stream) {
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
}

// Degrees clockwise from the display matrix, rounded to whole degrees and snapped to a multiple of 90
// when within a degree of one (other angles stay as they are and count as no rotation later).
std::optional<uint32_t> rotationOf(const AVStream* stream) {
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix == nullptr || size < 9 * sizeof(int32_t)) {
        return std::nullopt;
    }
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    // The library returns NaN for a matrix from which no angle can be derived; that is reported as
    // no rotation given.
    if (!std::isfinite(counterClockwise)) {
        return std::nullopt;
    }
    // FFmpeg's angle runs counter-clockwise, hence the sign. A value of 90 becomes -90 and then
    // 270. `fmod` keeps the sign of its first operand, so negative results are lifted by a full
    // turn.
    double degrees = std::fmod(-counterClockwise, 360.0);
    if (degrees < 0) {
        degrees += 360.0;
    }
    // 89.2 is 0.8 away from 90 and becomes 90; 45 stays 45. 359.6 snaps to 360, which the final
    // remainder turns into 0.
    const double quarter = std::round(degrees / 90.0) * 90.0;
    if (std::fabs(degrees - quarter) < 1.0) {
        degrees = quarter;
    }
    return static_cast<uint32_t>(std::lround(degrees)) % 360;
}

std::optional<Ratio> frameRateOf(const AVStream* stream) {
    // The average rate is preferred and the stream's base rate is the fallback. An unknown rate
    // has a zero numerator or denominator and is skipped, so callers can divide by the result.
    for (const AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate}) {
        if (rate.num > 0 && rate.den > 0) {
            return Ratio{static_cast<uint32_t>(rate.num), static_cast<uint32_t>(rate.den)};
        }
    }
    return std::nullopt;
}

int swsColorspace(AVColorSpace space) {
    switch (space) {
        case AVCOL_SPC_BT709:
            return SWS_CS_ITU709;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            return SWS_CS_BT2020;
        case AVCOL_SPC_SMPTE240M:
            return SWS_CS_SMPTE240M;
        // Unspecified and unlisted matrices end here, with swscale's default, the BT.601
        // coefficients.
        default:
            return SWS_CS_DEFAULT;
    }
}

// A decoded frame, converted to the output type only when it is locked (dropped frames never are).
class VideoSample final : public MediaSample {
public:
    // Shares ownership of the converter, so a sample outlives a later change of the output type
    // and still converts to the type in force when it was read. Samples of one reader use the same
    // scaler and chroma buffer, so two of them must not be converting at the same time.
    VideoSample(FramePtr frame, std::shared_ptr<VideoConverter> converter)
        : frame_(std::move(frame)), converter_(std::move(converter)) {}

    bool lock(LockedBuffer* locked) override;
    void unlock() override {}

private:
    FramePtr frame_;
    std::shared_ptr<VideoConverter> converter_;
    BufferRefPtr converted_;
    int32_t pitch_ = 0;
};

// Interleaved 16-bit stereo PCM at 48 kHz.
class PcmSample final : public MediaSample {
public:
    explicit PcmSample(std::vector<uint8_t> pcm) : pcm_(std::move(pcm)) {}

    bool lock(LockedBuffer* locked) override {
        *locked = LockedBuffer{pcm_.data(), pcm_.size(), false, nullptr, 0};
        return true;
    }
    void unlock() override {}

private:
    // Owned by the sample: the pointer handed out by lock stays valid until the sample is
    // destroyed, since unlock releases nothing.
    std::vector<uint8_t> pcm_;
};

}  // namespace

// Scales and converts decoded frames to the reader's video output type.
class VideoConverter {
public:
    VideoConverter(VideoOutputFormat format, uint32_t width, uint32_t height)
        : format_(format), width_(static_cast<int>(width)), height_(static_cast<int>(height)) {}

    // NV12 has one luma byte per pixel in a row, 32-bit output four. At 64 by 36 that is a pitch
    // of 64 and 3456 bytes in all for NV12, or 256 and 9216 for 32-bit.
    int32_t pitch() const { return format_ == VideoOutputFormat::Nv12 ? width_ : width_ * 4; }
    size_t bytes() const {
        const size_t pixels = static_cast<size_t>(width_) * static_cast<size_t>(height_);
        return format_ == VideoOutputFormat::Nv12 ? pixels * 3 / 2 : pixels * 4;
    }

    BufferRefPtr convert(const AVFrame* frame) {
        // NV12 is scaled as planar 4:2:0 and interleaved here: swscale's own NV12 output is slower by far.
        const AVPixelFormat target =
            format_ == VideoOutputFormat::Nv12 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_BGRA;
        // The call takes over the old context: it returns the same one if nothing changed, or
        // frees it and makes another. Hence `release` first; keeping ownership in scaler_ would
        // free the context twice. It also lets the frame size or pixel format change in
        // mid-stream.
        SwsContext* context = sws_getCachedContext(scaler_.release(), frame->width, frame->height,
                                                   static_cast<AVPixelFormat>(frame->format), width_, height_,
                                                   target, SWS_BICUBIC, nullptr, nullptr, nullptr);
        scaler_.reset(context);
        if (context == nullptr) {
            return nullptr;
        }
        const int space = swsColorspace(frame->colorspace);
        const int fullRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        if (context != configured_ || space != space_ || fullRange != fullRange_) {
            const int* coefficients = sws_getCoefficients(space);
            // 32-bit output uses the full range and NV12 the limited one. Source and target get
            // the same matrix, so BT.709 video stays BT.709. The last arguments leave the picture
            // neutral: brightness 0, contrast and saturation 1.0 in 16.16 fixed point.
            const int targetRange = format_ == VideoOutputFormat::Rgb32 ? 1 : 0;
            sws_setColorspaceDetails(context, coefficients, fullRange, coefficients, targetRange, 0, 1 << 16,
                                     1 << 16);
            configured_ = context;
            space_ = space;
            fullRange_ = fullRange;
        }
        // A new buffer for every picture, because samples handed out earlier may still hold
        // theirs. The padding at the end is not part of the size that bytes() reports.
        BufferRefPtr buffer(av_buffer_alloc(bytes() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!buffer) {
            return nullptr;
        }
        uint8_t* planes[4] = {buffer->data, nullptr, nullptr, nullptr};
        int pitches[4] = {pitch(), 0, 0, 0};
        // Rounded up, as swscale writes a chroma sample for an odd last column or row as well;
        // rounding down would make the planes too small for it.
        const int chromaWidth = (width_ + 1) / 2;
        const int chromaHeight = (height_ + 1) / 2;
        if (format_ == VideoOutputFormat::Nv12) {
            const size_t chromaBytes = static_cast<size_t>(chromaWidth) * static_cast<size_t>(chromaHeight);
            // Kept between pictures. Width and height are fixed for the life of the converter, so
            // the first allocation fits all later ones: at 64 by 36, two planes of 32 by 18, 1152
            // bytes.
            if (!chroma_ || static_cast<size_t>(chroma_->size) < 2 * chromaBytes) {
                chroma_.reset(av_buffer_alloc(2 * chromaBytes + AV_INPUT_BUFFER_PADDING_SIZE));
                if (!chroma_) {
                    return nullptr;
                }
            }
            planes[1] = chroma_->data;
            planes[2] = chroma_->data + chromaBytes;
            pitches[1] = pitches[2] = chromaWidth;
        }
        if (sws_scale(context, frame->data, frame->linesize, 0, frame->height, planes, pitches) <= 0) {
            return nullptr;
        }
        if (format_ == VideoOutputFormat::Nv12) {
            // The packed U,V plane: height / 2 rows of width / 2 pairs.
            uint8_t* uv = buffer->data + static_cast<size_t>(width_) * static_cast<size_t>(height_);
            // Rounded down here, unlike the planes above, so that the pairs stay inside the buffer
            // whose size bytes() computes. At 64 by 36 the packed plane begins at byte 2304 and
            // holds 18 rows of 64 bytes.
            for (int row = 0; row < height_ / 2; ++row) {
                const uint8_t* u = planes[1] + static_cast<size_t>(row) * chromaWidth;
                const uint8_t* v = planes[2] + static_cast<size_t>(row) * chromaWidth;
                uint8_t* out = uv + static_cast<size_t>(row) * static_cast<size_t>(width_);
                for (int pair = 0; pair < width_ / 2; ++pair) {
                    out[2 * pair] = u[pair];
                    out[2 * pair + 1] = v[pair];
                }
            }
        }
        return buffer;
    }

private:
    VideoOutputFormat format_;
    int width_;
    int height_;
    SwsPtr scaler_;
    BufferRefPtr chroma_;  // the U and V planes on their way to the packed U,V plane
    const SwsContext* configured_ = nullptr;
    int space_ = -1;
    int fullRange_ = -1;
};

namespace {

bool VideoSample::lock(LockedBuffer* locked) {
    // The first lock converts and later ones return the same bytes. After a failure converted_
    // stays empty, so another lock tries again.
    if (!converted_) {
        converted_ = converter_->convert(frame_.get());
        if (!converted_) {
            return false;
        }
        pitch_ = converter_->pitch();
    }
    *locked = LockedBuffer{converted_->data, converter_->bytes(), true, converted_->data, pitch_};
    return true;
}

}  // namespace

MediaResult FfmpegReader::open(const std::filesystem::path& path, std::unique_ptr<MediaReader>* reader) {
    installLogHandler();
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) {
        return AVERROR(ENOMEM);
    }
    AVDictionary* options = nullptr;
    // Limits what may be opened to the listed protocols and container formats, so a file of
    // another kind fails in avformat_open_input.
    av_dict_set(&options, "protocol_whitelist", kProtocolWhitelist, 0);
    av_dict_set(&options, "format_whitelist", kDemuxerWhitelist, 0);
    int result = avformat_open_input(&context, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (result < 0) {
        return result;  // the context is freed on failure
    }
    // Ownership is taken only now: a failed open has already freed the context, and a smart
    // pointer holding it earlier would free it again.
    FormatInputPtr format(context);
    // Reads ahead into the streams to fill in what the header may lack, such as picture sizes and
    // frame rates, which nativeStreamType reports.
    result = avformat_find_stream_info(context, nullptr);
    if (result < 0) {
        return result;
    }
    reader->reset(new FfmpegReader(std::move(format)));
    return kMediaOk;
}

FfmpegReader::FfmpegReader(FormatInputPtr format) : format_(std::move(format)), frame_(av_frame_alloc()) {
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        const AVStream* stream = format_->streams[i];
        // The first match of each kind wins, and an index of -1 marks a kind the file does not
        // have. Cover art fits neither branch.
        if (video_.index < 0 && isVideoStream(stream)) {
            video_.index = static_cast<int>(i);
        } else if (audio_.index < 0 && stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            audio_.index = static_cast<int>(i);
        }
    }
    video_.selected = video_.index >= 0;
    audio_.selected = audio_.index >= 0;
    // In microseconds. Subtracted from timestamps and added to seek targets, so callers see a file
    // that begins at zero whatever its first timestamp is.
    startTime_ = format_->start_time != AV_NOPTS_VALUE ? format_->start_time : 0;
}

FfmpegReader::~FfmpegReader() {
    // The layout is a plain struct that may own a heap-allocated channel map, so it needs an
    // explicit release.
    av_channel_layout_uninit(&resamplerLayout_);
}

MediaResult FfmpegReader::nativeStreamType(uint32_t index, NativeType* type) {
    if (index >= format_->nb_streams) {
        return kInvalidStreamNumber;
    }
    const AVStream* stream = format_->streams[index];
    const AVCodecParameters* parameters = stream->codecpar;
    *type = NativeType{};
    if (isVideoStream(stream)) {
        type->major = MajorType::Video;
        type->h264 = parameters->codec_id == AV_CODEC_ID_H264;
        // The stored size, before any rotation: a phone clip kept as 96 by 48 with rotation 90 is
        // reported that way, and turning it is up to the caller.
        if (parameters->width > 0 && parameters->height > 0) {
            type->frameSize = FrameSize{static_cast<uint32_t>(parameters->width),
                                        static_cast<uint32_t>(parameters->height)};
        }
        type->rotation = rotationOf(stream);
        type->frameRate = frameRateOf(stream);
    } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
        type->major = MajorType::Audio;
        type->aac = parameters->codec_id == AV_CODEC_ID_AAC;
    }
    return kMediaOk;
}

MediaResult FfmpegReader::firstStreamType(StreamKind kind, NativeType* type) {
    const Stream& wanted = stream(kind);
    if (wanted.index < 0) {
        return AVERROR_STREAM_NOT_FOUND;
    }
    return nativeStreamType(static_cast<uint32_t>(wanted.index), type);
}

MediaResult FfmpegReader::duration(uint64_t* duration100ns) {
    if (format_->duration == AV_NOPTS_VALUE || format_->duration < 0) {
        return AVERROR(ENODATA);
    }
    *duration100ns = static_cast<uint64_t>(format_->duration) * 10;
    return kMediaOk;
}

void FfmpegReader::selectAllStreams(bool selected) {
    selectStream(StreamKind::Video, selected);
    selectStream(StreamKind::Audio, selected);
}

void FfmpegReader::selectStream(StreamKind kind, bool selected) {
    Stream& chosen = stream(kind);
    // A stream the file lacks cannot become selected. Deselecting also drops the queued packets,
    // so reselecting continues from where the demuxer has got to by then.
    chosen.selected = selected && chosen.index >= 0;
    if (!chosen.selected) {
        chosen.packets.clear();
        chosen.queuedBytes = 0;
    }
}

MediaResult FfmpegReader::openDecoder(Stream& chosen) {
    if (chosen.decoder) {
        return kMediaOk;
    }
    if (chosen.index < 0) {
        return AVERROR_STREAM_NOT_FOUND;
    }
    const AVStream* source = format_->streams[chosen.index];
    const AVCodec* codec = avcodec_find_decoder(source->codecpar->codec_id);
    if (codec == nullptr) {
        return AVERROR_DECODER_NOT_FOUND;
    }
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder) {
        return AVERROR(ENOMEM);
    }
    int result = avcodec_parameters_to_context(decoder.get(), source->codecpar);
    if (result < 0) {
        return result;
    }
    decoder->pkt_timebase = source->time_base;
    decoder->thread_count = 0;  // as many as the machine has
    result = avcodec_open2(decoder.get(), codec, nullptr);
    if (result < 0) {
        return result;
    }
    // Stored only once it is fully open, so a failed attempt leaves the stream without a decoder
    // and can be repeated.
    chosen.decoder = std::move(decoder);
    return kMediaOk;
}

MediaResult FfmpegReader::setVideoOutput(VideoOutputFormat format, uint32_t width, uint32_t height) {
    // The upper bound keeps the 32-bit pitch within an int: 268,435,455 times 4 is 1,073,741,820.
    if (width == 0 || height == 0 || width > INT32_MAX / 8 || height > INT32_MAX / 8) {
        return AVERROR(EINVAL);
    }
    const MediaResult result = openDecoder(video_);
    if (!succeeded(result)) {
        return result;
    }
    videoFormat_ = format;
    videoWidth_ = width;
    videoHeight_ = height;
    converter_ = std::make_shared<VideoConverter>(format, width, height);
    return kMediaOk;
}

MediaResult FfmpegReader::setAudioOutput() {
    const MediaResult result = openDecoder(audio_);
    if (succeeded(result)) {
        audioOutputSet_ = true;
    }
    return result;
}

int32_t FfmpegReader::videoOutputStride() {
    return converter_ ? converter_->pitch() : 0;
}

void FfmpegReader::setPosition(int64_t time100ns) {
    // One second, 10,000,000 units, becomes 1,000,000 microseconds plus the file's start time. The
    // seek goes to a point at or before the target, so the first samples may be earlier than asked
    // for. If it fails, queues and decoders stay as they were.
    const int64_t target = av_rescale_q(time100ns, kHundredNanoseconds, AV_TIME_BASE_Q) + startTime_;
    if (av_seek_frame(format_.get(), -1, target, AVSEEK_FLAG_BACKWARD) < 0) {
        return;
    }
    demuxEnded_ = false;
    for (Stream* each : {&video_, &audio_}) {
        each->packets.clear();
        each->queuedBytes = 0;
        each->flushed = false;
        each->ended = false;
        if (each->decoder) {
            // Discards frames from the old position and lets a drained decoder accept packets
            // again, which is why `flushed` is cleared along with it.
            avcodec_flush_buffers(each->decoder.get());
        }
    }
    // Drops sound held over from the old position. With the clock unset, the next audio frame's
    // own timestamp becomes the new starting point.
    resampler_.reset();
    audioClockSet_ = false;
    audioSamples_ = 0;
}

// Success with an empty packet means the end of the file. Queued packets go first, which keeps the
// stream in file order.
MediaResult FfmpegReader::nextPacket(Stream& chosen, PacketPtr* packet) {
    if (!chosen.packets.empty()) {
        *packet = std::move(chosen.packets.front());
        chosen.packets.pop_front();
        chosen.queuedBytes -= static_cast<size_t>((*packet)->size);
        return kMediaOk;
    }
    while (!demuxEnded_) {
        PacketPtr read(av_packet_alloc());
        if (!read) {
            return AVERROR(ENOMEM);
        }
        const int result = av_read_frame(format_.get(), read.get());
        if (result == AVERROR_EOF) {
            demuxEnded_ = true;
            break;
        }
        if (result < 0) {
            // A read error is returned once; later calls find the demuxer ended, hand out what is
            // still queued and then report the end.
            demuxEnded_ = true;
            return result;
        }
        if (read->stream_index == chosen.index) {
            *packet = std::move(read);
            return kMediaOk;
        }
        Stream* other = read->stream_index == video_.index   ? &video_
                        : read->stream_index == audio_.index ? &audio_
                                                             : nullptr;
        // Packets of a deselected stream, or of a further one such as subtitles, are dropped here,
        // so reading one stream does not pile up data nobody will fetch.
        if (other != nullptr && other->selected && other->packets.size() < kMaxQueuedPackets &&
            other->queuedBytes + static_cast<size_t>(read->size) <= kMaxQueuedBytes) {
            other->queuedBytes += static_cast<size_t>(read->size);
            other->packets.push_back(std::move(read));
        }
    }
    packet->reset();
    return kMediaOk;
}

int64_t FfmpegReader::toTime(const Stream& chosen, int64_t pts) const {
    const AVRational base = format_->streams[chosen.index]->time_base;
    // The start time is brought into the stream's own units first. With a time base of 1/1000 and
    // a start of 500,000 microseconds, a pts of 540 gives 540 - 500 = 40, or 400,000 units of 100
    // ns.
    const int64_t start = av_rescale_q(startTime_, AV_TIME_BASE_Q, base);
    return av_rescale_q(pts - start, base, kHundredNanoseconds);
}

MediaResult FfmpegReader::readSample(StreamKind kind, ReadResult* result) {
    *result = ReadResult{};
    Stream& chosen = stream(kind);
    if (!chosen.selected) {
        return AVERROR(EINVAL);
    }
    if (chosen.ended) {
        result->endOfStream = true;
        result->timestamp = chosen.lastTime;
        return kMediaOk;
    }
    // Falls back to NV12 at the stored size. The minimum of 1 is there because setVideoOutput
    // rejects a zero side.
    if (!chosen.decoder) {
        const MediaResult opened =
            kind == StreamKind::Video
                ? setVideoOutput(
                      VideoOutputFormat::Nv12,
                      static_cast<uint32_t>(std::max(1, format_->streams[chosen.index]->codecpar->width)),
                      static_cast<uint32_t>(std::max(1, format_->streams[chosen.index]->codecpar->height)))
                : setAudioOutput();
        if (!succeeded(opened)) {
            return opened;
        }
    }
    for (;;) {
        // Frames are taken out before more input goes in. The decoder is fed only after it has
        // asked for data, so it has room for the packet.
        int received = avcodec_receive_frame(chosen.decoder.get(), frame_.get());
        if (received == AVERROR(EAGAIN) && chosen.flushed) {
            received = AVERROR_EOF;  // a drained decoder that still asks for input has nothing more
        }
        if (received == 0) {
            const MediaResult made = kind == StreamKind::Video ? videoSample(result) : audioSample(result);
            // Empties the shared frame for the next round, on failure too. For video its contents
            // have already moved into the sample.
            av_frame_unref(frame_.get());
            if (!succeeded(made)) {
                return made;
            }
            if (result->sample) {
                chosen.lastTime = result->timestamp;
                return kMediaOk;
            }
            // No error and no sample: the resampler may have kept the input back, so decoding goes
            // on until there is something to return.
            continue;
        }
        if (received == AVERROR_EOF) {
            if (kind == StreamKind::Audio && resampler_) {
                // What the resampler still holds comes out as one last sample.
                const MediaResult flushed = resample(nullptr, result);
                // Makes the flush happen once: the next read finds no resampler and falls through
                // to the end of the stream.
                resampler_.reset();
                if (!succeeded(flushed)) {
                    return flushed;
                }
                if (result->sample) {
                    chosen.lastTime = result->timestamp;
                    return kMediaOk;
                }
            }
            chosen.ended = true;
            result->endOfStream = true;
            result->timestamp = chosen.lastTime;
            return kMediaOk;
        }
        if (received != AVERROR(EAGAIN)) {
            return received;
        }
        PacketPtr packet;
        const MediaResult demuxed = nextPacket(chosen, &packet);
        if (!succeeded(demuxed)) {
            return demuxed;
        }
        if (!packet) {
            // An empty packet starts draining, which brings out the frames the decoder has held
            // back for reordering or threading.
            avcodec_send_packet(chosen.decoder.get(), nullptr);
            chosen.flushed = true;
            continue;
        }
        // A damaged packet is skipped; the decoder resynchronises at the next one.
        avcodec_send_packet(chosen.decoder.get(), packet.get());
    }
}

MediaResult FfmpegReader::videoSample(ReadResult* result) {
    const int64_t pts = frame_->best_effort_timestamp;
    // A frame without a usable timestamp repeats the time of the previous sample.
    result->timestamp = pts != AV_NOPTS_VALUE ? toTime(video_, pts) : video_.lastTime;
    FramePtr frame(av_frame_alloc());
    if (!frame) {
        return AVERROR(ENOMEM);
    }
    // Moves the picture's references instead of copying pixels and leaves frame_ empty for reuse.
    // converter_ exists by now, since the video decoder is opened through setVideoOutput, which
    // creates both.
    av_frame_move_ref(frame.get(), frame_.get());
    result->sample = std::make_unique<VideoSample>(std::move(frame), converter_);
    return kMediaOk;
}

MediaResult FfmpegReader::audioSample(ReadResult* result) {
    return resample(frame_.get(), result);
}

// Converts one frame, or with a null frame drains what the resampler still holds. A result without
// a sample is possible when no output is ready.
MediaResult FfmpegReader::resample(const AVFrame* frame, ReadResult* result) {
    if (frame != nullptr) {
        AVChannelLayout layout{};
        // Some files give only a number of channels. The default layout for that number stands in,
        // since the resampler needs to know which channel is which to mix down to stereo.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0) {
            av_channel_layout_default(&layout, std::max(1, frame->ch_layout.nb_channels));
        } else if (av_channel_layout_copy(&layout, &frame->ch_layout) < 0) {
            return AVERROR(ENOMEM);
        }
        const bool changed = !resampler_ || frame->sample_rate != resamplerRate_ ||
                             frame->format != resamplerFormat_ ||
                             av_channel_layout_compare(&layout, &resamplerLayout_) != 0;
        if (changed) {
            SwrContext* context = nullptr;
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            int made = swr_alloc_set_opts2(&context, &stereo, AV_SAMPLE_FMT_S16, kOutputRate, &layout,
                                           static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                           nullptr);
            resampler_.reset(context);
            if (made >= 0) {
                made = swr_init(context);
            }
            if (made < 0) {
                resampler_.reset();
                av_channel_layout_uninit(&layout);
                return made;
            }
            resamplerRate_ = frame->sample_rate;
            resamplerFormat_ = frame->format;
            av_channel_layout_uninit(&resamplerLayout_);
            // Takes over the layout together with any channel map it owns, so it must not be
            // released here; the other branch releases its unused copy.
            resamplerLayout_ = layout;
        } else {
            av_channel_layout_uninit(&layout);
        }
        // Only the first frame after opening or seeking sets the clock. From then on time is
        // counted in output samples, so rounding in the source's timestamps causes no jitter.
        if (!audioClockSet_) {
            const int64_t pts = frame->best_effort_timestamp;
            audioStart_ = pts != AV_NOPTS_VALUE ? toTime(audio_, pts) : 0;
            audioSamples_ = 0;
            audioClockSet_ = true;
        }
    }
    if (!resampler_) {
        return kMediaOk;
    }
    const int inputSamples = frame != nullptr ? frame->nb_samples : 0;
    // An upper bound that includes samples held back earlier. Each output sample takes 4 bytes,
    // two channels of 16 bits, and the buffer is cut to the converted length afterwards.
    const int room = swr_get_out_samples(resampler_.get(), inputSamples);
    if (room <= 0) {
        return room;
    }
    std::vector<uint8_t> pcm(static_cast<size_t>(room) * 4);
    uint8_t* out = pcm.data();
    const int converted = swr_convert(
        resampler_.get(), &out, room,
        frame != nullptr ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inputSamples);
    if (converted <= 0) {
        return converted;
    }
    pcm.resize(static_cast<size_t>(converted) * 4);
    // Computed from the running total, so rounding errors do not add up. With 1024 samples already
    // delivered, the next sample starts 213,333 units, about 21.3 ms, after audioStart_. The total
    // must therefore grow only after this line.
    result->timestamp = audioStart_ + av_rescale(audioSamples_, 10'000'000, kOutputRate);
    audioSamples_ += converted;
    result->sample = std::make_unique<PcmSample>(std::move(pcm));
    return kMediaOk;
}

}  // namespace zantu_desktop_video::ffmpeg
