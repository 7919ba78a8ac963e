#pragma once
// The desktop video plug-in object: serves the method channel "zantu_desktop_video" and the event
// channel "zantu_desktop_video/compress". It belongs to the registrar and goes away at engine shutdown.

#include <memory>

#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"

namespace zantu_desktop_video {

inline constexpr char kMethodChannelName[] = "zantu_desktop_video";
inline constexpr char kCompressChannelName[] = "zantu_desktop_video/compress";

class ZantuDesktopVideoPlugin : public zt::engine::Plugin {
public:
    // Creates the plug-in on the registrar's messenger and hands it to the registrar.
    static void RegisterWithRegistrar(zt::engine::PluginRegistrar* registrar);

    explicit ZantuDesktopVideoPlugin(zt::engine::PluginRegistrar* registrar);
    ~ZantuDesktopVideoPlugin() override;

private:
    void HandleMethodCall(const zt::engine::MethodCall& call, zt::engine::MethodResult result);

    zt::engine::PluginRegistrar* registrar_;  // not owned
    std::unique_ptr<zt::engine::MethodChannel> methodChannel_;
    std::unique_ptr<zt::engine::EventChannel> eventChannel_;
    std::unique_ptr<zt::engine::EventSink> eventSink_;  // the last listener's sink, null while nobody listens
};

}  // namespace zantu_desktop_video
