// The FFmpeg backend as a module of its own, loaded by the plug-in on first use (on_demand_backend.h).

#include "video_plugin/ffmpeg/ffmpeg_backend.h"

extern "C" __attribute__((visibility("default"))) zantu_desktop_video::MediaBackend*
ZtVideoFfmpegCreateBackend() {
    return new zantu_desktop_video::FfmpegBackend();
}
