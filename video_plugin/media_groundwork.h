#pragma once
// Rules every media routine of the plug-in shares: what a native type says about the displayed size and
// the rotation, which paths may be opened, whether a locked buffer holds the rows about to be read, and
// the form of error texts. Free of Qt.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "video_plugin/media_backend.h"

namespace zantu_desktop_video {

struct DisplaySize {
    uint32_t width = 0;
    uint32_t height = 0;

    friend bool operator==(const DisplaySize&, const DisplaySize&) = default;
};

// The displayed size of a video type before rotation: the minimum display aperture when it is positive
// and fits inside the frame, else the frame size; 0 by 0 when the frame size is unknown.
DisplaySize ReadDisplaySize(const NativeType& type);

// The clockwise rotation of a video type: 0, 90, 180 or 270. Any other angle (after reduction modulo
// 360) cannot be applied to a frame and counts as 0.
uint32_t ReadRotation(const NativeType& type);

// Whether a rotation swaps width and height.
inline bool swapsSides(uint32_t rotation) {
    return rotation == 90 || rotation == 270;
}

// Whether the plug-in may open `path`: an absolute path on a local drive ("/…" here, "C:\…" on
// Windows), without NUL characters. URLs, relative paths and network shares are refused, so a path
// from the application cannot make a media framework fetch from the network.
bool isOpenablePath(const std::filesystem::path& path);

// Whether both paths name one existing file (so writing one would destroy the other).
bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Deletes the file at `path` when it is a file (or a link); folders and devices are left alone, as
// the platform's file deletion would. Errors are ignored.
void removeFile(const std::filesystem::path& path);

// Whether `rows` rows of `rowBytes` bytes, starting at `scanline0` and `pitch` bytes apart (negative:
// upwards in memory), all lie inside the locked range. Sizes are computed in 64 bits.
bool rowsFit(const LockedBuffer& buffer, const uint8_t* scanline0, int64_t pitch, uint64_t rowBytes,
             uint64_t rows);

// "<step> (0x<code as eight lowercase hexadecimal digits>)".
std::string stepError(const char* step, MediaResult code);

// Runs the media runtime for the span of one routine.
class MediaRuntimeScope {
public:
    explicit MediaRuntimeScope(MediaBackend& backend) : scope_(backend.startRuntime()) {}
    bool available() const { return scope_ && scope_->available(); }

private:
    std::unique_ptr<RuntimeScope> scope_;
};

}  // namespace zantu_desktop_video
