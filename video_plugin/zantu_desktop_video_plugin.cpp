/*
 * Answers the video method calls by moving the work to threads and bringing each result back to
 * the UI thread. A call's arguments are copied out first, then a worker runs the routine on the
 * shared backend and posts a task that sends the reply. Those tasks reach the plug-in through a
 * shared target whose pointer the destructor clears. Compression adds a cancel flag and a thread
 * that is joined, either when its result arrives or in the destructor. The compression thread, its
 * flag and the event sink are handled on the UI thread alone, which is why they have no lock.
 */
#include "video_plugin/zantu_desktop_video_plugin.h"

#include <system_error>

#include "libs/async/ui_thread.h"
#include "video_plugin/media_backend.h"
#include "video_plugin/poster.h"
#include "video_plugin/probe.h"
#include "video_plugin/video_log.h"
#if defined(_WIN32)
#include "video_plugin/media_foundation/mf_backend.h"
#else
#include "video_plugin/on_demand_backend.h"
#endif

namespace zantu_desktop_video {

using zt::engine::EncodableMap;
using zt::engine::EncodableValue;
using zt::engine::EventSink;
using zt::engine::MethodError;
using zt::engine::MethodResult;

// The workers' way back to the plug-in. `post` never changes; `plugin` is read and cleared on the UI
// thread only (by the posted tasks and by the destructor).
struct ZantuDesktopVideoPlugin::PostTarget {
    std::function<bool(std::function<void()>)> post;
    ZantuDesktopVideoPlugin* plugin = nullptr;

    // Runs `task` with the plug-in on the UI thread, unless the plug-in is gone by then. A task that
    // cannot be posted is destroyed unrun (with any reply it carries).
    static void postToPlugin(const std::shared_ptr<PostTarget>& target,
                             std::function<void(ZantuDesktopVideoPlugin&)> task) {
        // The task holds its own reference to the target, so the target still exists when the task
        // runs after the plug-in has been destroyed.
        const bool posted = target->post([target, task = std::move(task)] {
            // The test is made when the task runs, not when it is posted. The destructor runs on
            // the same thread, so the plug-in cannot disappear between this check and the call.
            if (target->plugin != nullptr) {
                task(*target->plugin);
            }
        });
        if (!posted) {
            qCWarning(lcVideo) << "a worker's result could not be posted to the UI thread";
        }
    }
};

// Everything the compression worker needs, owned by the worker.
struct ZantuDesktopVideoPlugin::CompressionJob {
    std::shared_ptr<PostTarget> target;
    std::shared_ptr<MediaBackend> backend;
    CompressRequest request;
    const std::atomic<bool>* cancel = nullptr;  // the plug-in's flag, destroyed only after the join
    MethodResult reply;
};

namespace {

// The result refers either to the map inside `arguments` or to one static empty map, so it must
// not be kept longer than `arguments`. Null, a list or a number all read as a call without
// arguments.
const EncodableMap& argumentMap(const EncodableValue& arguments) {
    static const EncodableMap empty;
    const auto* map = arguments.getIf<EncodableMap>();
    return map != nullptr ? *map : empty;
}

const EncodableValue* FindArgument(const EncodableMap& map, const char* key) {
    return zt::engine::findValue(map, QString::fromLatin1(key));
}

// A missing key and a value of another type both give an empty string, so callers cannot tell them
// apart.
QString GetStringArgument(const EncodableMap& map, const char* key) {
    const EncodableValue* value = FindArgument(map, key);
    const auto* text = value != nullptr ? value->getIf<QString>() : nullptr;
    return text != nullptr ? *text : QString();
}

// A 64-bit value counts with its low 32 bits; any other kind gives the default.
int32_t GetInt32Argument(const EncodableMap& map, const char* key, int32_t fallback) {
    const EncodableValue* value = FindArgument(map, key);
    const auto integer = value != nullptr ? value->asInteger() : std::nullopt;
    // Going through unsigned types drops the high bits without a range check: 4294967616 (2^32 +
    // 320) becomes 320, and -1 stays -1.
    return integer ? static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(*integer))) : fallback;
}

int64_t GetInt64Argument(const EncodableMap& map, const char* key, int64_t fallback) {
    const EncodableValue* value = FindArgument(map, key);
    const auto integer = value != nullptr ? value->asInteger() : std::nullopt;
    return integer.value_or(fallback);
}

// The channel's UTF-8 text as a file-system path of this platform.
std::filesystem::path GetPathArgument(const EncodableMap& map, const char* key) {
    const QByteArray utf8 = GetStringArgument(map, key).toUtf8();
    // A char8_t string is taken as UTF-8 on every platform. A plain char string would be read in
    // the system's narrow encoding on Windows, which garbles names outside it.
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.constData()), static_cast<size_t>(utf8.size())));
}

// The std::thread constructor throws when the system has no thread to give; the caller gets false
// instead. The work has been moved from by then, so a caller that wants to retry needs its own
// copy.
bool startStdThread(std::function<void()> work, std::thread* thread) {
    try {
        *thread = std::thread(std::move(work));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void replyNoThread(const MethodResult& result) {
    qCWarning(lcVideo) << "could not start a worker thread";
    result.error(QString::fromLatin1(kNoThreadCode), QStringLiteral("could not start a worker thread"));
}

// An encoder that is absent is sent as null under its key, so both keys are present in every
// reply.
EncodableValue encodersReply(const EncoderSupport& support) {
    return EncodableMap{
        {"video", support.video ? EncodableValue("mf_h264") : EncodableValue()},
        {"audio", support.audio ? EncodableValue("mf_aac") : EncodableValue()},
    };
}

EncodableValue probeReply(const ProbeInfo& info) {
    // A failed probe is a successful reply holding null, not an error reply.
    if (!info.ok) {
        return {};
    }
    EncodableMap map{
        {"durationMs", info.durationMs == -1 ? EncodableValue() : EncodableValue(info.durationMs)},
        {"width", info.width},
        {"height", info.height},
        {"hasVideo", info.hasVideo},
        {"hasAudio", info.hasAudio},
        {"h264", info.h264},
        {"aac", info.aac},
        {"mp4", info.mp4},
    };
    // An unknown frame rate leaves its key out entirely, unlike the duration, which keeps its key
    // with a null value.
    if (info.frameRate > 0) {
        map.emplace("frameRate", info.frameRate);
    }
    return map;
}

}  // namespace

PluginServices PluginServices::platformDefaults() {
    PluginServices services;
#if defined(_WIN32)
    services.backend = std::make_shared<MfBackend>();
#else
    services.backend = std::make_shared<OnDemandBackend>([] { return loadBackendModule(kFfmpegModuleFile); });
#endif
    services.startThread = startStdThread;
    services.postToUiThread = [](std::function<void()> task) {
        return zt::async::postToUiThread(std::move(task));
    };
    return services;
}

void ZantuDesktopVideoPlugin::RegisterWithRegistrar(zt::engine::PluginRegistrar* registrar) {
    RegisterWithRegistrar(registrar, PluginServices::platformDefaults());
}

void ZantuDesktopVideoPlugin::RegisterWithRegistrar(zt::engine::PluginRegistrar* registrar,
                                                    PluginServices services) {
    // Ownership passes to the registrar, so destroying the registrar is what runs the plug-in's
    // destructor.
    registrar->addPlugin(std::make_unique<ZantuDesktopVideoPlugin>(registrar, std::move(services)));
}

ZantuDesktopVideoPlugin::ZantuDesktopVideoPlugin(zt::engine::PluginRegistrar* registrar,
                                                 PluginServices services)
    : registrar_(registrar),
      services_(std::move(services)),
      methodChannel_(std::make_unique<zt::engine::MethodChannel>(registrar->messenger(),
                                                                 QString::fromLatin1(kMethodChannelName))),
      eventChannel_(std::make_unique<zt::engine::EventChannel>(registrar->messenger(),
                                                               QString::fromLatin1(kCompressChannelName))),
      postTarget_(std::make_shared<PostTarget>()) {
    // Parts that were left empty are filled in one by one, so a test can pass just a backend and
    // still get real threads. The platform defaults are built only when something is missing.
    if (!services_.backend || !services_.startThread || !services_.postToUiThread) {
        PluginServices defaults = PluginServices::platformDefaults();
        if (!services_.backend) {
            services_.backend = std::move(defaults.backend);
        }
        if (!services_.startThread) {
            services_.startThread = std::move(defaults.startThread);
        }
        if (!services_.postToUiThread) {
            services_.postToUiThread = std::move(defaults.postToUiThread);
        }
    }
    // The target must be complete before the handlers below are set, because a call may start a
    // worker that posts through it.
    postTarget_->post = services_.postToUiThread;
    postTarget_->plugin = this;

    methodChannel_->setMethodCallHandler([this](const zt::engine::MethodCall& call, MethodResult result) {
        HandleMethodCall(call, std::move(result));
    });
    eventChannel_->setStreamHandler(zt::engine::StreamHandler{
        [this](const EncodableValue&, std::unique_ptr<EventSink> sink) -> std::optional<MethodError> {
            // A new listener replaces the sink of the one before it, so progress goes to the
            // latest listener only.
            eventSink_ = std::move(sink);
            return std::nullopt;
        },
        [this](const EncodableValue&) -> std::optional<MethodError> {
            eventSink_.reset();
            return std::nullopt;
        }});
}

ZantuDesktopVideoPlugin::~ZantuDesktopVideoPlugin() {
    // The flag has to be set before the join; otherwise the destructor would block the UI thread
    // until the whole compression had finished.
    if (cancelFlag_) {
        cancelFlag_->exchange(true);
    }
    if (compressionWorker_ && compressionWorker_->joinable()) {
        compressionWorker_->join();
    }
    // From here on, results and progress still on their way are dropped.
    postTarget_->plugin = nullptr;
    // The flag can be freed only after the join, as the worker reads it through a raw pointer. The
    // channels go last; their handlers capture this object.
    compressionWorker_.reset();
    cancelFlag_.reset();
    eventSink_.reset();
    eventChannel_.reset();
    methodChannel_.reset();
}

void ZantuDesktopVideoPlugin::HandleMethodCall(const zt::engine::MethodCall& call, MethodResult result) {
    const QString& method = call.method;
    // This map belongs to the call, so each branch copies what it needs on the UI thread before a
    // worker starts.
    const EncodableMap& arguments = argumentMap(call.arguments);
    // Each worker's closure takes a share of the backend, because a detached worker may still be
    // using it after the plug-in is gone.
    const std::shared_ptr<MediaBackend> backend = services_.backend;
    if (method == QLatin1String("encoders")) {
        StartDetachedWorker(std::move(result), [backend] { return encodersReply(ListEncoders(*backend)); });
    } else if (method == QLatin1String("probe")) {
        StartDetachedWorker(std::move(result), [backend, path = GetPathArgument(arguments, "path")] {
            return probeReply(ProbeVideo(*backend, path));
        });
    } else if (method == QLatin1String("poster")) {
        StartDetachedWorker(std::move(result), [backend, path = GetPathArgument(arguments, "path"),
                                                output = GetPathArgument(arguments, "output"),
                                                maxSide = GetInt32Argument(arguments, "maxSide", 640)] {
            return EncodableValue(WritePoster(*backend, path, output, maxSide));
        });
    } else if (method == QLatin1String("compress")) {
        StartCompression(arguments, std::move(result));
    } else if (method == QLatin1String("compressCancel")) {
        // Without a running compression there is no flag, and the call still succeeds. This reply
        // only confirms the request; the outcome arrives in the reply to the compress call.
        if (cancelFlag_) {
            cancelFlag_->exchange(true);
        }
        result.success();
    } else {
        result.notImplemented();
    }
}

// The reply handle is copied into the worker rather than moved, because it is still needed here if
// the thread cannot be started.
void ZantuDesktopVideoPlugin::StartDetachedWorker(MethodResult result, std::function<EncodableValue()> work) {
    std::thread thread;
    const bool started = services_.startThread(
        [target = postTarget_, result, work = std::move(work)] {
            EncodableValue reply = work();
            // The value is worked out on the worker, but the reply is sent from the posted task,
            // since channel replies belong to the UI thread.
            PostTarget::postToPlugin(target, [result, reply = std::move(reply)](ZantuDesktopVideoPlugin&) {
                result.success(reply);
            });
        },
        &thread);
    if (!started) {
        replyNoThread(result);
        return;
    }
    // A replaced starter may leave the thread object empty, and detaching that would throw. A real
    // thread must be detached, because destroying a joinable std::thread ends the process.
    if (thread.joinable()) {
        thread.detach();
    }
}

void ZantuDesktopVideoPlugin::StartCompression(const EncodableMap& arguments, MethodResult result) {
    // The thread object itself is the busy mark. It is tested and changed on the UI thread, so two
    // compress calls cannot both pass.
    if (compressionWorker_) {
        result.error(QStringLiteral("busy"), QStringLiteral("already compressing"));
        return;
    }
    // The job is shared because a std::function must be copyable. The cancel pointer starts null
    // and is filled in below, before the thread starts.
    auto job = std::make_shared<CompressionJob>(CompressionJob{
        postTarget_,
        services_.backend,
        CompressRequest{
            GetPathArgument(arguments, "input"),
            GetPathArgument(arguments, "output"),
            GetInt32Argument(arguments, "width", 0),
            GetInt32Argument(arguments, "height", 0),
            GetInt32Argument(arguments, "videoKbps", 3500),
            GetInt32Argument(arguments, "audioKbps", 128),
            GetInt64Argument(arguments, "durationMs", 0),
        },
        nullptr,
        result,
    });
    // Each compression gets a fresh flag, so an earlier cancel cannot stop a later one.
    cancelFlag_ = std::make_unique<std::atomic<bool>>(false);
    job->cancel = cancelFlag_.get();
    auto worker = std::make_unique<std::thread>();
    if (!services_.startThread([job] { RunCompressionJob(job); }, worker.get())) {
        // The worker member has not been set yet, so after this failure the next compress call is
        // accepted.
        cancelFlag_.reset();
        replyNoThread(result);
        return;
    }
    // Even a worker that finishes at once cannot be missed: its result is a task for the UI
    // thread, which is still busy in this method.
    compressionWorker_ = std::move(worker);
}

void ZantuDesktopVideoPlugin::RunCompressionJob(std::shared_ptr<CompressionJob> job) {
    std::string error;
    const std::shared_ptr<PostTarget> target = job->target;
    const CompressStatus status = CompressVideo(
        *job->backend, job->request,
        [target](double value) {
            // Each progress value is a task of its own, posted before the final result, so a queue
            // that keeps its order delivers all progress ahead of the reply.
            PostTarget::postToPlugin(
                target, [value](ZantuDesktopVideoPlugin& plugin) { plugin.SendProgress(value); });
        },
        *job->cancel, &error);
    // The error text is copied into the task because the local string ends with this worker.
    PostTarget::postToPlugin(target, [reply = job->reply, status, error](ZantuDesktopVideoPlugin& plugin) {
        plugin.FinishCompression(reply, status, error);
    });
}

void ZantuDesktopVideoPlugin::SendProgress(double value) {
    if (eventSink_) {
        eventSink_->success(EncodableValue(value));
    }
}

void ZantuDesktopVideoPlugin::FinishCompression(MethodResult result, CompressStatus status,
                                                const std::string& error) {
    // Posting this result was the worker's last step, so the wait is short.
    if (compressionWorker_ && compressionWorker_->joinable()) {
        compressionWorker_->join();
    }
    // The busy state is cleared before the reply goes out, so a caller that reacts to the reply
    // can start the next compression straight away.
    compressionWorker_.reset();
    cancelFlag_.reset();
    EncodableMap reply{
        {"ok", status == CompressStatus::Succeeded},
        {"cancelled", status == CompressStatus::Cancelled},
    };
    // The key is present only when there is a text, for example "write video (0x8000ffff)". A
    // failed compression is still a successful reply, with "ok" false.
    if (!error.empty()) {
        reply.emplace("error", QString::fromStdString(error));
        qCInfo(lcVideo) << "compression failed:" << QString::fromStdString(error);
    }
    result.success(reply);
}

}  // namespace zantu_desktop_video
