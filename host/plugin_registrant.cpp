#include "host/plugin_registrant.h"

#include "engine/engine.h"
#include "video_plugin/zantu_desktop_video_plugin_c_api.h"

namespace zt::host {

void RegisterAllPlugins(zt::engine::Engine& engine) {
    ZantuDesktopVideoPluginCApiRegisterWithRegistrar(
        engine.registrarForPlugin(QString::fromLatin1(kVideoPluginName))->ref());
}

}  // namespace zt::host
