#pragma once
// Registers every plug-in the host ships with the engine, once, in one fixed order. Plug-ins this
// build has no native side for keep their place as named entries whose registration does nothing, so
// the order (and the registrar each name gets) stays the same on every platform.

#include <QString>
#include <array>
#include <functional>

#include "engine/plugin_registrar.h"

namespace zt::engine {
class Engine;
}

namespace zt::host {

// Registration name of the desktop video plug-in.
inline constexpr char kVideoPluginName[] = "ZantuDesktopVideoPluginCApi";

struct PluginEntry {
    const char* name;
    // Null for an entry whose registrar is only requested (crash reporting has no native side).
    ZtPluginRegistrationFunction registration;
};

inline constexpr std::size_t kPluginCount = 18;

// The entries in registration order.
const std::array<PluginEntry, kPluginCount>& pluginTable();

// For each entry in order: asks `registrarFor` for the registrar of the entry's name and calls the
// entry's registration with it.
void RegisterPlugins(const std::function<zt::engine::PluginRegistrar*(const QString& name)>& registrarFor);
// The same with the engine's registrars.
void RegisterAllPlugins(zt::engine::Engine& engine);

}  // namespace zt::host
