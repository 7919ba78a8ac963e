/*
 * Forwards media calls to a backend that is loaded on first use, and answers with failure values
 * when there is none. The forwarding methods all go through backend(), which runs the loader under
 * a once flag and then returns the same pointer, null or not. loadBackendModule is a loader for
 * this purpose: it finds the module beside its own library, opens it and calls its entry function.
 */
#include "video_plugin/on_demand_backend.h"

#include <dlfcn.h>

#include <filesystem>

#include "video_plugin/video_log.h"

namespace zantu_desktop_video {

namespace {

// Lets startRuntime() return a real object even without a backend, so a caller can ask available()
// without a null check.
class Unavailable final : public RuntimeScope {
public:
    bool available() const override { return false; }
};

}  // namespace

OnDemandBackend::OnDemandBackend(Loader load) : load_(std::move(load)) {}

// Const, with mutable members behind it, because maxEncodedSide() is const and may be the first
// call. Other threads wait in call_once until the load ends; the pointer doesn't change after
// that, so it is read without a lock. A null result is kept and not tried again. The loader must
// not call back into this object, since it would re-enter the same call_once.
MediaBackend* OnDemandBackend::backend() const {
    std::call_once(once_, [this] {
        attempted_ = true;
        if (load_) {
            backend_ = load_();
        }
    });
    return backend_.get();
}

bool OnDemandBackend::loadAttempted() const {
    // Written inside call_once only; read by tests after a call returned.
    return attempted_;
}

std::unique_ptr<RuntimeScope> OnDemandBackend::startRuntime() {
    if (MediaBackend* b = backend()) {
        return b->startRuntime();
    }
    return std::make_unique<Unavailable>();
}

EncoderSupport OnDemandBackend::findEncoders() {
    if (MediaBackend* b = backend()) {
        return b->findEncoders();
    }
    return {};
}

MediaResult OnDemandBackend::openReader(const std::filesystem::path& path, bool advancedVideoProcessing,
                                        std::unique_ptr<MediaReader>* reader, ReaderOpenStep* failedStep) {
    if (MediaBackend* b = backend()) {
        return b->openReader(path, advancedVideoProcessing, reader, failedStep);
    }
    *failedStep = ReaderOpenStep::Open;
    // `*reader` is left untouched here, so the result code has to be checked before using it.
    return kBackendNotLoaded;
}

MediaResult OnDemandBackend::openWriter(const std::filesystem::path& path,
                                        std::unique_ptr<MediaWriter>* writer) {
    if (MediaBackend* b = backend()) {
        return b->openWriter(path, writer);
    }
    return kBackendNotLoaded;
}

bool OnDemandBackend::writeJpeg(const std::filesystem::path& path, const uint8_t* bgr, int32_t width,
                                int32_t height, float quality) {
    MediaBackend* b = backend();
    return b != nullptr && b->writeJpeg(path, bgr, width, height, quality);
}

uint32_t OnDemandBackend::maxEncodedSide() const {
    const MediaBackend* b = backend();
    return b != nullptr ? b->maxEncodedSide() : 0;
}

std::unique_ptr<MediaBackend> loadBackendModule(const std::string& fileName) {
    // dladdr names the library that contains the given address, here this function's own, so the
    // search doesn't depend on the current folder.
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&loadBackendModule), &self) == 0 || self.dli_fname == nullptr) {
        qCWarning(lcVideo) << "cannot find the plug-in's own folder; no media backend";
        return nullptr;
    }
    const std::filesystem::path path = std::filesystem::path(self.dli_fname).parent_path() / fileName;
    // Never closed: FFmpeg's libraries keep threads and globals of their own.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves the functions at load time, so a missing one shows up here and not in a
    // later call; RTLD_LOCAL keeps the module's symbols from serving libraries loaded afterwards.
    if (module == nullptr) {
        qCWarning(lcVideo).noquote() << "cannot load the media backend:" << dlerror();
        return nullptr;
    }
    using Create = MediaBackend* (*)();
    // dlsym finds the entry by its exact, unmangled name, so the module must export it with C
    // linkage and the signature of Create.
    auto create = reinterpret_cast<Create>(dlsym(module, kBackendModuleEntry));
    if (create == nullptr) {
        qCWarning(lcVideo).noquote() << "the media backend module has no" << kBackendModuleEntry;
        return nullptr;
    }
    // Takes ownership of the new backend. If create() returns null, the result is null too, and
    // OnDemandBackend treats it like a failed load.
    return std::unique_ptr<MediaBackend>(create());
}

}  // namespace zantu_desktop_video
