#include "video_plugin/zantu_desktop_video_plugin.h"

namespace zantu_desktop_video {

using zt::engine::EncodableValue;
using zt::engine::EventSink;
using zt::engine::MethodError;

void ZantuDesktopVideoPlugin::RegisterWithRegistrar(zt::engine::PluginRegistrar* registrar) {
    registrar->addPlugin(std::make_unique<ZantuDesktopVideoPlugin>(registrar));
}

ZantuDesktopVideoPlugin::ZantuDesktopVideoPlugin(zt::engine::PluginRegistrar* registrar)
    : registrar_(registrar),
      methodChannel_(std::make_unique<zt::engine::MethodChannel>(registrar->messenger(),
                                                                 QString::fromLatin1(kMethodChannelName))),
      eventChannel_(std::make_unique<zt::engine::EventChannel>(registrar->messenger(),
                                                               QString::fromLatin1(kCompressChannelName))) {
    methodChannel_->setMethodCallHandler(
        [this](const zt::engine::MethodCall& call, zt::engine::MethodResult result) {
            HandleMethodCall(call, std::move(result));
        });
    eventChannel_->setStreamHandler(zt::engine::StreamHandler{
        [this](const EncodableValue&, std::unique_ptr<EventSink> sink) -> std::optional<MethodError> {
            eventSink_ = std::move(sink);
            return std::nullopt;
        },
        [this](const EncodableValue&) -> std::optional<MethodError> {
            eventSink_.reset();
            return std::nullopt;
        }});
}

ZantuDesktopVideoPlugin::~ZantuDesktopVideoPlugin() {
    eventSink_.reset();
    eventChannel_.reset();
    methodChannel_.reset();
}

void ZantuDesktopVideoPlugin::HandleMethodCall(const zt::engine::MethodCall&,
                                               zt::engine::MethodResult result) {
    // The media methods ("encoders", "probe", "poster", "compress", "compressCancel") are not built yet.
    result.notImplemented();
}

}  // namespace zantu_desktop_video
