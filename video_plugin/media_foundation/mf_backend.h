#pragma once
// The media backend on Windows Media Foundation: the source reader with its video processing, the
// sink writer with the system's H.264 and AAC encoders, encoder discovery through MFTEnumEx and JPEG
// posters through the Windows Imaging Component. Free of Qt; built by the mingw-w64 cross compiler.

#include "video_plugin/media_backend.h"

namespace zantu_desktop_video {

class MfBackend final : public MediaBackend {
public:
    // The system's H.264 encoder takes frames up to 4096 by 2304.
    static constexpr uint32_t kMaxEncodedSide = 4096;

    // COM in a multithreaded apartment and Media Foundation (lite start), for the calling thread.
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
