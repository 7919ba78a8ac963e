#pragma once
// The compression: re-encodes a video to H.264 High profile at a given size and bit rate, declared as
// 30 frames a second, and its sound (when it has any) to AAC stereo at 48 kHz. The routine behind the
// channel method "compress". Free of Qt.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "video_plugin/media_backend.h"

namespace zantu_desktop_video {

enum class CompressStatus { Succeeded = 0, Failed = 1, Cancelled = 2 };

// One compression as the caller asks for it. Width and height are the upright output size.
struct CompressRequest {
    std::filesystem::path input;
    std::filesystem::path output;
    int32_t width = 0;
    int32_t height = 0;
    int32_t videoKbps = 3500;
    int32_t audioKbps = 128;
    int64_t durationMs = 0;  // the caller's idea of the source duration, only for progress

    friend bool operator==(const CompressRequest&, const CompressRequest&) = default;
};

// Called on the compression's thread with a value from 0 to 1.
using ProgressCallback = std::function<void(double value)>;

// The text of a compression whose media runtime did not start.
inline constexpr char kRuntimeUnavailableError[] = "Media Foundation unavailable";

// Runs one compression. The output is replaced (an output that is the input itself is refused); a
// cancelled compression deletes it, a failed one leaves what it wrote. `cancel` is read once before each
// sample is read. `error` receives "<step> (0x…)" for Failed and stays empty otherwise.
CompressStatus CompressVideo(MediaBackend& backend, const CompressRequest& request,
                             const ProgressCallback& progress, const std::atomic<bool>& cancel,
                             std::string* error);

// Copies one NV12 frame of decoded size sw by sh into a packed destination of sw × sh × 3 / 2 bytes,
// turned clockwise by `rotation` (90 and 270 swap the sides; any angle other than 90, 180 and 270 is
// copied unturned).
void RotateNv12(const uint8_t* srcY, uint64_t yPitch, const uint8_t* srcUV, uint64_t uvPitch, uint32_t sw,
                uint32_t sh, uint32_t rotation, uint8_t* dst);

// The AAC output rate for a requested audio bit rate: 20000, 16000 or 12000 bytes a second.
int32_t AacBytesPerSecond(int32_t audioKbps);

// The 1/30-second slot of a video timestamp (100-ns units): from a quarter frame before the slot's
// start to three quarters of a frame after it.
int64_t VideoSlot(int64_t timestamp);

// The progress of a frame at `timestamp` in a source of `durationMs`, held between 0 and 1.
double ProgressValue(int64_t timestamp, int64_t durationMs);

}  // namespace zantu_desktop_video
