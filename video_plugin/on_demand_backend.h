#pragma once
// A media backend that brings in the real one the first time a routine needs it.
//
// FFmpeg's libraries with everything they link come to about a hundred shared objects; loading them
// with the host took most of the time to the first window. The FFmpeg backend therefore lives in a
// module of its own (libzt_video_ffmpeg.so beside this plug-in), loaded on the first call from any
// thread. When it cannot be loaded the runtime reports itself unavailable, so every routine answers
// with its usual "no media runtime" outcome instead of failing at start.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "video_plugin/media_backend.h"

namespace zantu_desktop_video {

// The outcome of every call that needs the backend when it could not be loaded (the platform's
// "module not found").
inline constexpr MediaResult kBackendNotLoaded = static_cast<MediaResult>(0x8007007Eu);

class OnDemandBackend final : public MediaBackend {
public:
    using Loader = std::function<std::unique_ptr<MediaBackend>()>;

    // `load` runs once, on the first call that needs the backend; null means it is not available.
    explicit OnDemandBackend(Loader load);

    std::unique_ptr<RuntimeScope> startRuntime() override;
    EncoderSupport findEncoders() override;
    MediaResult openReader(const std::filesystem::path& path, bool advancedVideoProcessing,
                           std::unique_ptr<MediaReader>* reader, ReaderOpenStep* failedStep) override;
    MediaResult openWriter(const std::filesystem::path& path, std::unique_ptr<MediaWriter>* writer) override;
    bool writeJpeg(const std::filesystem::path& path, const uint8_t* bgr, int32_t width, int32_t height,
                   float quality) override;
    uint32_t maxEncodedSide() const override;

    // Whether the loader has run (for tests: nothing is loaded before the first call).
    bool loadAttempted() const;

private:
    MediaBackend* backend() const;

    Loader load_;
    mutable std::once_flag once_;
    mutable std::unique_ptr<MediaBackend> backend_;
    mutable bool attempted_ = false;
};

// Loads the FFmpeg backend module `fileName` from the folder of this plug-in's own library (the module
// stays loaded for the life of the process). Null, with the reason logged, when that fails.
std::unique_ptr<MediaBackend> loadBackendModule(const std::string& fileName);

// The module's one export: a new FFmpeg backend, owned by the caller.
inline constexpr char kBackendModuleEntry[] = "ZtVideoFfmpegCreateBackend";
inline constexpr char kFfmpegModuleFile[] = "libzt_video_ffmpeg.so";

}  // namespace zantu_desktop_video
