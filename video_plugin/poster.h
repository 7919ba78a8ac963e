#pragma once
// The poster frame: one decoded frame near the start of a video, scaled down, turned upright and
// written as a JPEG file. The routine behind the channel method "poster".

#include <cstdint>
#include <filesystem>

#include "video_plugin/media_backend.h"
#include "video_plugin/media_groundwork.h"

namespace zantu_desktop_video {

// The largest side a poster may have (the JPEG format's own limit).
inline constexpr uint32_t kMaxPosterSide = 65535;

// The size frames are decoded in for a poster of a video displayed `display` large: scaled so that the
// longer side is at most `maxSide` (never enlarged; `maxSide` ≤ 0 keeps the size), each side cut to an
// integer, at least 2 and even.
DisplaySize PosterDecodedSize(DisplaySize display, int32_t maxSide);

// When the poster frame is taken, in 100-ns units: a tenth of the duration, at most one second.
int64_t PosterTargetTime(uint64_t duration100ns);

// Writes the poster of the video at `path` as a JPEG at `output` (which must not be the video itself).
// True when the file was written.
bool WritePoster(MediaBackend& backend, const std::filesystem::path& path,
                 const std::filesystem::path& output, int32_t maxSide);

}  // namespace zantu_desktop_video
