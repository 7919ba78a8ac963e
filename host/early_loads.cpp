#include "host/early_loads.h"

#include <dlfcn.h>

namespace zt::host {

namespace {

void load() {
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
