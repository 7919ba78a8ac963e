#pragma once
// Encoder discovery and probing: the routines behind the channel methods "encoders" and "probe".

#include <cstdint>
#include <filesystem>

#include "video_plugin/media_backend.h"

namespace zantu_desktop_video {

// What a probe found out about one file.
struct ProbeInfo {
    bool ok = false;          // false when the runtime did not start or the file cannot be opened
    int64_t durationMs = -1;  // -1 when the source states no duration
    int32_t width = 0;        // displayed size of the first video stream (aperture and rotation applied)
    int32_t height = 0;
    int32_t rotation = 0;  // 0, 90, 180 or 270 (not part of the reply)
    double frameRate = 0;  // of the first video stream; 0 when unknown
    bool hasVideo = false;
    bool hasAudio = false;
    bool h264 = false;  // the first video stream is H.264
    bool aac = false;   // the first audio stream is AAC
    bool mp4 = false;   // bytes 4 to 7 of the file are "ftyp"

    friend bool operator==(const ProbeInfo&, const ProbeInfo&) = default;
};

// Whether the system offers an H.264 and an AAC encoder; both false when the runtime does not start.
EncoderSupport ListEncoders(MediaBackend& backend);

// Probes the file at `path`. Only the first video and the first audio stream count.
ProbeInfo ProbeVideo(MediaBackend& backend, const std::filesystem::path& path);

// Whether the file's bytes 4 to 7 are "ftyp" (false for a shorter or unreadable file).
bool hasFtypBox(const std::filesystem::path& path);

}  // namespace zantu_desktop_video
