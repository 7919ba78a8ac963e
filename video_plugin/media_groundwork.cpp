/*
 * Turns loosely specified media data into values the routines can rely on: it reduces a native
 * type to a size and a quarter turn, screens paths, checks memory bounds and formats errors. The
 * functions keep no state and answer doubtful input with a plain fallback (the frame size, 0,
 * false) instead of throwing an error code at the caller.
 */
#include "video_plugin/media_groundwork.h"

#include <cstdio>
#include <system_error>

namespace zantu_desktop_video {

DisplaySize ReadDisplaySize(const NativeType& type) {
    DisplaySize size;
    if (type.frameSize) {
        size = {type.frameSize->width, type.frameSize->height};
    }
    if (type.aperture) {
        // Aperture sides are signed, so they are tested for being positive before the casts.
        // Without a frame size, `size` is still 0 by 0 and no positive aperture fits.
        const auto& area = *type.aperture;
        if (area.width > 0 && area.height > 0 && static_cast<uint32_t>(area.width) <= size.width &&
            static_cast<uint32_t>(area.height) <= size.height) {
            return {static_cast<uint32_t>(area.width), static_cast<uint32_t>(area.height)};
        }
    }
    return size;
}

uint32_t ReadRotation(const NativeType& type) {
    if (!type.rotation) {
        return 0;
    }
    // 450 becomes 90 and is kept; 45 leaves a remainder when divided by 90 and becomes 0.
    const uint32_t degrees = *type.rotation % 360;
    return degrees % 90 == 0 ? degrees : 0;
}

bool isOpenablePath(const std::filesystem::path& path) {
    const auto& text = path.native();
    // C-style file functions stop at a NUL, so they would open a different name from the one
    // checked here. Refusing empty text also makes text[0] valid below.
    if (text.empty() || text.find(std::filesystem::path::value_type(0)) != text.npos) {
        return false;
    }
#if defined(_WIN32)
    // A drive letter, a colon and a separator; "\\server\share" and "\\?\" device paths are refused.
    const auto letter = text[0];
    const bool isLetter = (letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z');
    // The length is tested first, so the indexing stays in range. "C:clip.mp4" fails on its third
    // character: it is relative to the drive's current folder.
    return text.size() >= 3 && isLetter && text[1] == L':' && (text[2] == L'\\' || text[2] == L'/');
#else
    return text[0] == '/';
#endif
}

bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    // Compares the files themselves, so two spellings or a hard link match; an error, as when
    // neither file exists, counts as different.
    return std::filesystem::equivalent(a, b, error) && !error;
}

void removeFile(const std::filesystem::path& path) {
    std::error_code error;
    // Looks at the link itself and not at its target, and remove() likewise deletes only the link.
    const auto status = std::filesystem::symlink_status(path, error);
    if (!error && (std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status))) {
        std::filesystem::remove(path, error);
    }
}

bool rowsFit(const LockedBuffer& buffer, const uint8_t* scanline0, int64_t pitch, uint64_t rowBytes,
             uint64_t rows) {
    if (buffer.data == nullptr || scanline0 == nullptr || rows == 0) {
        return false;
    }
    const uint64_t absPitch = static_cast<uint64_t>(pitch < 0 ? -pitch : pitch);
    if (absPitch < rowBytes || scanline0 < buffer.data) {
        return false;
    }
    // Dividing avoids the product: with 100 bytes, 10 rows and a pitch of 12, 100 / 9 is 11, so
    // the rows are refused.
    if (rows > 1 && absPitch > buffer.length / (rows - 1)) {
        return false;  // the rows alone span more than the buffer (and the product could overflow)
    }
    const uint64_t offset = static_cast<uint64_t>(scanline0 - buffer.data);
    const uint64_t span = absPitch * (rows - 1);
    if (pitch >= 0) {
        return offset <= buffer.length && rowBytes + span <= buffer.length - offset;
    }
    // Bottom-up: the last row lies `span` bytes below the first scan line in memory.
    return span <= offset && offset <= buffer.length && rowBytes <= buffer.length - offset;
}

std::string stepError(const char* step, MediaResult code) {
    char text[120];
    // Going through uint32_t keeps a negative code at eight digits where long has 64 bits. The
    // suffix takes 13 characters, so a step of up to 106 fits the buffer whole.
    std::snprintf(text, sizeof text, "%s (0x%08lx)", step,
                  static_cast<unsigned long>(static_cast<uint32_t>(code)));
    return text;
}

}  // namespace zantu_desktop_video
