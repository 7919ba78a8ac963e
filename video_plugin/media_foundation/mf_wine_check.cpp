// The video plug-in's probe and poster on the Media Foundation backend, run for real on a small clip
// (clip.mp4 beside the program: 320x240 H.264 at 25 frames a second with AAC sound, two seconds long,
// made by the build). Prints one line per test and "N passed, N failed"; exits 1 on any failure.
//
// Under wine (8.0), Media Foundation opens the clip and reads its duration, size, frame rate and streams,
// but its source reader states the decoded formats rather than H.264 and AAC, and it finds no converter
// to the RGB32 or NV12 output a poster is decoded in (MF_E_TOPO_CODEC_NOT_FOUND). There the check asks
// for what wine serves, that the poster fails cleanly, and that the JPEG writer works; on Windows it
// asks for all of it.

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/wine/wine_check.h"
#include "video_plugin/media_foundation/mf_backend.h"
#include "video_plugin/poster.h"
#include "video_plugin/probe.h"

namespace {

std::filesystem::path folder;
bool underWine = false;

std::filesystem::path Clip() {
    return folder / L"clip.mp4";
}

void Probe() {
    zantu_desktop_video::MfBackend backend;
    const auto info = zantu_desktop_video::ProbeVideo(backend, Clip());
    std::printf("    probe: ok %d, %lld ms, %dx%d, %.2f fps, video %d (h264 %d), audio %d (aac %d), mp4 %d\n",
                info.ok, static_cast<long long>(info.durationMs), info.width, info.height, info.frameRate,
                info.hasVideo, info.h264, info.hasAudio, info.aac, info.mp4);
    CHECK(info.ok);
    CHECK(info.durationMs >= 1900 && info.durationMs <= 2100);
    CHECK(info.width == 320 && info.height == 240);
    CHECK(info.rotation == 0);
    CHECK(info.frameRate > 24.9 && info.frameRate < 25.1);
    CHECK(info.hasVideo && info.hasAudio);
    CHECK(info.mp4);
    if (!underWine) {
        CHECK(info.h264 && info.aac);
    }
}

void ProbeOfAMissingFile() {
    zantu_desktop_video::MfBackend backend;
    const auto info = zantu_desktop_video::ProbeVideo(backend, folder / L"no such clip.mp4");
    CHECK(!info.ok);
}

// The JPEG file at `path`: start and end markers and a frame header of width x height.
void CheckJpeg(const std::filesystem::path& path, int width, int height) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::printf("    %ls: %zu bytes\n", path.filename().c_str(), bytes.size());
    CHECK(bytes.size() > 100 && bytes.compare(0, 2, "\xFF\xD8") == 0 &&
          bytes.compare(bytes.size() - 2, 2, "\xFF\xD9") == 0);
    const auto frame = bytes.find("\xFF\xC0");
    CHECK(frame != std::string::npos && frame + 9 < bytes.size());
    if (frame != std::string::npos && frame + 9 < bytes.size()) {
        const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[frame + i]); };
        CHECK(((byte(5) << 8) | byte(6)) == height);
        CHECK(((byte(7) << 8) | byte(8)) == width);
    }
}

void Poster() {
    zantu_desktop_video::MfBackend backend;
    const auto output = folder / L"clip poster.jpg";
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    const bool written = zantu_desktop_video::WritePoster(backend, Clip(), output, 640);
    if (underWine) {
        // No converter to RGB32 under wine: the poster fails and leaves no file behind.
        std::printf("    wine: no poster (no RGB32 converter in its source reader)\n");
        CHECK(!written);
        CHECK(!std::filesystem::exists(output));
        return;
    }
    CHECK(written);
    CheckJpeg(output, 320, 240);  // never enlarged to 640
    std::filesystem::remove(output, ignored);
}

// The poster's last step, the JPEG writer (Windows Imaging Component), on a picture of its own.
void JpegWriter() {
    zantu_desktop_video::MfBackend backend;
    auto runtime = backend.startRuntime();
    const int width = 64;
    const int height = 48;
    std::string bgr(static_cast<size_t>(width) * height * 3, '\0');
    for (size_t i = 0; i < bgr.size(); ++i) {
        bgr[i] = static_cast<char>(i * 7);
    }
    const auto output = folder / L"writer check.jpg";
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    CHECK(backend.writeJpeg(output, reinterpret_cast<const uint8_t*>(bgr.data()), width, height, 0.8f));
    CheckJpeg(output, width, height);
    std::filesystem::remove(output, ignored);
}

}  // namespace

int wmain(int, wchar_t**) {
    wchar_t own[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, own, static_cast<DWORD>(std::size(own)));
    folder = std::filesystem::path(own).parent_path();
    underWine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return zt::wine::runChecks({
        {"probe of the clip", Probe},
        {"probe of a missing file", ProbeOfAMissingFile},
        {"poster of the clip", Poster},
        {"JPEG writer", JpegWriter},
    });
}
