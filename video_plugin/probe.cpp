/*
 * Reports the available encoders and what a media file contains. Both routines hold a runtime
 * scope while they work and return default values when the runtime is unavailable. ProbeVideo
 * opens the reader without video processing, then walks the native streams, and ok is set last so
 * that early returns leave it false.
 */
#include "video_plugin/probe.h"

#include <cstring>
#include <fstream>

#include "video_plugin/media_groundwork.h"

namespace zantu_desktop_video {

EncoderSupport ListEncoders(MediaBackend& backend) {
    MediaRuntimeScope runtime(backend);
    if (!runtime.available()) {
        return {};
    }
    return backend.findEncoders();
}

bool hasFtypBox(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    char head[8];
    file.read(head, sizeof head);
    // The count is checked first, so a file shorter than 8 bytes never has unread bytes compared.
    return file.gcount() == sizeof head && std::memcmp(head + 4, "ftyp", 4) == 0;
}

ProbeInfo ProbeVideo(MediaBackend& backend, const std::filesystem::path& path) {
    ProbeInfo info;
    MediaRuntimeScope runtime(backend);
    if (!runtime.available() || !isOpenablePath(path)) {
        return info;
    }
    std::unique_ptr<MediaReader> reader;
    ReaderOpenStep step = ReaderOpenStep::Open;
    if (!succeeded(backend.openReader(path, false, &reader, &step)) || !reader) {
        return info;
    }
    uint64_t duration = 0;
    if (succeeded(reader->duration(&duration))) {
        // From 100-ns units to milliseconds: 50,000,000 becomes 5000.
        info.durationMs = static_cast<int64_t>(duration / 10000);
    }
    info.mp4 = hasFtypBox(path);

    bool seenVideo = false;
    bool seenAudio = false;
    // Only kInvalidStreamNumber ends the walk, so a backend must return it past the last stream.
    // Other errors skip that index, and later streams still count.
    for (uint32_t index = 0;; ++index) {
        NativeType type;
        const MediaResult result = reader->nativeStreamType(index, &type);
        if (result == kInvalidStreamNumber) {
            break;
        }
        if (!succeeded(result)) {
            continue;
        }
        if (type.major == MajorType::Video && !seenVideo) {
            seenVideo = true;
            info.hasVideo = true;
            info.h264 = type.h264;
            const DisplaySize size = ReadDisplaySize(type);
            info.rotation = static_cast<int32_t>(ReadRotation(type));
            info.width = static_cast<int32_t>(size.width);
            info.height = static_cast<int32_t>(size.height);
            if (type.frameRate && type.frameRate->denominator != 0) {
                info.frameRate = static_cast<double>(type.frameRate->numerator) /
                                 static_cast<double>(type.frameRate->denominator);
            }
            // A 1920 by 1080 stream turned by 90 degrees is reported as 1080 by 1920.
            if (swapsSides(static_cast<uint32_t>(info.rotation))) {
                std::swap(info.width, info.height);
            }
        } else if (type.major == MajorType::Audio && !seenAudio) {
            seenAudio = true;
            info.hasAudio = true;
            info.aac = type.aac;
        }
    }
    info.ok = true;
    return info;
}

}  // namespace zantu_desktop_video
