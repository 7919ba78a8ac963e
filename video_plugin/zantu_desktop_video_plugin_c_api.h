#pragma once
// The video plug-in's one export: the host calls it once, at start, with the engine's registrar.

#include "engine/plugin_registrar.h"

#if defined(_WIN32)
#if defined(ZANTU_DESKTOP_VIDEO_PLUGIN_BUILDING)
#define ZANTU_DESKTOP_VIDEO_PLUGIN_EXPORT __declspec(dllexport)
#else
#define ZANTU_DESKTOP_VIDEO_PLUGIN_EXPORT __declspec(dllimport)
#endif
#else
#define ZANTU_DESKTOP_VIDEO_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

ZANTU_DESKTOP_VIDEO_PLUGIN_EXPORT void ZantuDesktopVideoPluginCApiRegisterWithRegistrar(
    ZtDesktopPluginRegistrarRef registrar);
}
