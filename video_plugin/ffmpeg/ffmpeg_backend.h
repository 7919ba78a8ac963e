#pragma once
// The media backend on FFmpeg's libraries (Linux): readers and writers of ffmpeg_reader.h and
// ffmpeg_writer.h, encoder discovery by opening each encoder on a small context, and JPEG posters
// through Qt's image writer.

#include "video_plugin/media_backend.h"

namespace zantu_desktop_video {

class FfmpegBackend final : public MediaBackend {
public:
    // Frames up to this size on each side are encoded (H.264's largest levels go a little beyond).
    static constexpr uint32_t kMaxEncodedSide = 8192;

    std::unique_ptr<RuntimeScope> startRuntime() override;
    EncoderSupport findEncoders() override;
    MediaResult openReader(const std::filesystem::path& path, bool advancedVideoProcessing,
                           std::unique_ptr<MediaReader>* reader, ReaderOpenStep* failedStep) override;
    MediaResult openWriter(const std::filesystem::path& path, std::unique_ptr<MediaWriter>* writer) override;
    bool writeJpeg(const std::filesystem::path& path, const uint8_t* bgr, int32_t width, int32_t height,
                   float quality) override;
    uint32_t maxEncodedSide() const override { return kMaxEncodedSide; }
};

}  // namespace zantu_desktop_video
