#pragma once
// Registers every plug-in the host ships with the engine, once, in the fixed order.

namespace zt::engine {
class Engine;
}

namespace zt::host {

// Registration name of the desktop video plug-in.
inline constexpr char kVideoPluginName[] = "ZantuDesktopVideoPluginCApi";

void RegisterAllPlugins(zt::engine::Engine& engine);

}  // namespace zt::host
