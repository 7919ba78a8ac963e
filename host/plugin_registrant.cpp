#include "host/plugin_registrant.h"

#include "engine/engine.h"
#include "video_plugin/zantu_desktop_video_plugin_c_api.h"

namespace zt::host {

namespace {

// The plug-ins whose services the application reaches on this platform through its own libraries
// (secure storage, the database, audio, file dialogs and the rest live in-process here); their
// entries stay so every registrar keeps its name and place.
void registerInProcess(ZtDesktopPluginRegistrarRef) {}

constexpr std::array<PluginEntry, kPluginCount> kPlugins = {{
    {"CognitoLocalStorePlugin", registerInProcess},
    {"AppLinksPlugin", registerInProcess},
    {"AudioPlayerPlugin", registerInProcess},
    {"ConnectivityPlugin", registerInProcess},
    {"EmojiPickerPlugin", registerInProcess},
    {"FileSelectorPlugin", registerInProcess},
    {"FirebaseCorePlugin", registerInProcess},
    {"SecureStoragePlugin", registerInProcess},
    {"TimeZonePlugin", registerInProcess},
    {"ObjectDatabasePlugin", registerInProcess},
    {"LocalAuthPlugin", registerInProcess},
    {"AudioRecorderPlugin", registerInProcess},
    {"ProcessRestartPlugin", registerInProcess},
    {kVideoPluginName, ZantuDesktopVideoPluginCApiRegisterWithRegistrar},
    {"CrashReportingPlugin", nullptr},
    {"ShareSheetPlugin", registerInProcess},
    {"UrlLauncherPlugin", registerInProcess},
    {"VideoPlayerPlugin", registerInProcess},
}};

}  // namespace

const std::array<PluginEntry, kPluginCount>& pluginTable() {
    return kPlugins;
}

void RegisterPlugins(const std::function<zt::engine::PluginRegistrar*(const QString& name)>& registrarFor) {
    for (const PluginEntry& entry : kPlugins) {
        zt::engine::PluginRegistrar* registrar = registrarFor(QString::fromLatin1(entry.name));
        if (entry.registration != nullptr && registrar != nullptr) {
            entry.registration(registrar->ref());
        }
    }
}

void RegisterAllPlugins(zt::engine::Engine& engine) {
    RegisterPlugins([&](const QString& name) { return engine.registrarForPlugin(name); });
}

}  // namespace zt::host
