#include "host/early_loads.h"

#include <dlfcn.h>

namespace zt::host {

namespace {

// The name and flags qtkeychain's QLibrary("secret-1", 0) opens it with, so its own open finds this one.
constexpr char kKeyringLibrary[] = "libsecret-1.so.0";

void load() {
    // Kept open for the process: the application opens it again and uses it from then on.
    dlopen(kKeyringLibrary, RTLD_LAZY | RTLD_LOCAL);
    // Looked up rather than linked: the host does not use fontconfig itself, and a Qt without it simply
    // has nothing to load ahead.
    using Init = int (*)();
    if (const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"))) {
        init();
    }
}

}  // namespace

EarlyLoads::EarlyLoads() : thread_(load) {}

EarlyLoads::~EarlyLoads() {
    thread_.join();
}

}  // namespace zt::host
