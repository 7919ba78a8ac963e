// Links every routine of the plug-in against the Media Foundation backend, so the cross build proves
// that all the system calls they make resolve. It is built, not run (no encoders under wine).

#include <atomic>
#include <string>

#include "video_plugin/compress.h"
#include "video_plugin/media_foundation/mf_backend.h"
#include "video_plugin/poster.h"
#include "video_plugin/probe.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        return 2;
    }
    zantu_desktop_video::MfBackend backend;
    const auto encoders = zantu_desktop_video::ListEncoders(backend);
    const auto probe = zantu_desktop_video::ProbeVideo(backend, argv[1]);
    const bool poster = zantu_desktop_video::WritePoster(backend, argv[1], argv[2], 640);
    std::atomic<bool> cancel{false};
    std::string error;
    zantu_desktop_video::CompressRequest request;
    request.input = argv[1];
    request.output = argv[2];
    request.width = probe.width;
    request.height = probe.height;
    const auto status = zantu_desktop_video::CompressVideo(backend, request, nullptr, cancel, &error);
    return encoders.video && probe.ok && poster && status == zantu_desktop_video::CompressStatus::Succeeded
               ? 0
               : 1;
}
