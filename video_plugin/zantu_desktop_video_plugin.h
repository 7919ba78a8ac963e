#pragma once
// The desktop video plug-in object: serves the method channel "zantu_desktop_video" and the event
// channel "zantu_desktop_video/compress". It belongs to the registrar and goes away at engine shutdown.
//
// Every channel call, reply and event happens on the UI thread. "encoders", "probe" and "poster" each
// run on a detached worker of their own; "compress" runs on the one compression worker, which exists
// from the accepted call until its reply is sent (while it exists, compress answers "busy").
// "compressCancel" only sets the running compression's cancel flag. Workers touch no member: they work
// on copies of the arguments and hand their results back as tasks posted to the UI thread, through a
// shared posting target that the destructor disconnects, so a late result is dropped.

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "video_plugin/compress.h"

namespace zantu_desktop_video {

class MediaBackend;

inline constexpr char kMethodChannelName[] = "zantu_desktop_video";
inline constexpr char kCompressChannelName[] = "zantu_desktop_video/compress";
// The error reply of a call whose worker thread could not be started.
inline constexpr char kNoThreadCode[] = "no_thread";

// What the plug-in runs on; tests replace parts of it.
struct PluginServices {
    // The media layer shared by all workers (it outlives the plug-in while workers run).
    std::shared_ptr<MediaBackend> backend;
    // Starts a thread running `work`; false when none could be started.
    std::function<bool(std::function<void()> work, std::thread* thread)> startThread;
    // Posts `task` to the UI thread's event loop from any thread; false when it cannot be delivered.
    std::function<bool(std::function<void()> task)> postToUiThread;

    // The platform's media backend, real threads and the UI-thread hop of libs/async.
    static PluginServices platformDefaults();
};

class ZantuDesktopVideoPlugin : public zt::engine::Plugin {
public:
    // Creates the plug-in on the registrar's messenger and hands it to the registrar.
    static void RegisterWithRegistrar(zt::engine::PluginRegistrar* registrar);
    static void RegisterWithRegistrar(zt::engine::PluginRegistrar* registrar, PluginServices services);

    ZantuDesktopVideoPlugin(zt::engine::PluginRegistrar* registrar, PluginServices services);
    // Cancels a running compression and waits for it to stop; detached workers are not waited for.
    ~ZantuDesktopVideoPlugin() override;

    ZantuDesktopVideoPlugin(const ZantuDesktopVideoPlugin&) = delete;
    ZantuDesktopVideoPlugin& operator=(const ZantuDesktopVideoPlugin&) = delete;

    struct PostTarget;
    struct CompressionJob;

private:
    void HandleMethodCall(const zt::engine::MethodCall& call, zt::engine::MethodResult result);
    void StartDetachedWorker(zt::engine::MethodResult result,
                             std::function<zt::engine::EncodableValue()> work);
    void StartCompression(const zt::engine::EncodableMap& arguments, zt::engine::MethodResult result);
    void SendProgress(double value);
    void FinishCompression(zt::engine::MethodResult result, CompressStatus status, const std::string& error);

    static void RunCompressionJob(std::shared_ptr<CompressionJob> job);

    zt::engine::PluginRegistrar* registrar_;  // not owned
    PluginServices services_;
    std::unique_ptr<zt::engine::MethodChannel> methodChannel_;
    std::unique_ptr<zt::engine::EventChannel> eventChannel_;
    std::shared_ptr<PostTarget> postTarget_;            // the workers' way back; disconnected on destruction
    std::unique_ptr<zt::engine::EventSink> eventSink_;  // the last listener's sink, null while nobody listens
    std::unique_ptr<std::atomic<bool>> cancelFlag_;     // of the current compression
    std::unique_ptr<std::thread> compressionWorker_;    // while it exists, the plug-in is busy
};

}  // namespace zantu_desktop_video
