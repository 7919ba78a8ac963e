/*
 * Turns the host's C registrar handle into the engine's registrar and registers the plug-in with
 * the default services.
 */
#include "video_plugin/zantu_desktop_video_plugin_c_api.h"

#include "video_plugin/zantu_desktop_video_plugin.h"

void ZantuDesktopVideoPluginCApiRegisterWithRegistrar(ZtDesktopPluginRegistrarRef registrar) {
    zantu_desktop_video::ZantuDesktopVideoPlugin::RegisterWithRegistrar(
        zt::engine::PluginRegistrar::fromRef(registrar));
}
