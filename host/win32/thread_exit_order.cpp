#include "host/win32/thread_exit_order.h"

#include <cxxabi.h>

// Each module's own handle for the run-time's per-module bookkeeping (the C run-time defines it).
extern "C" void* __dso_handle;

namespace zt::host {

namespace {

void nothing(void*) {}

}  // namespace

void runThreadLocalDestructorsFirst() {
    // Registering a thread-exit destructor is what sets the run-time's cleanup up; this one does
    // nothing when the calling thread ends.
    static const bool registered = [] {
        abi::__cxa_thread_atexit(nothing, nullptr, &__dso_handle);
        return true;
    }();
    (void)registered;
}

}  // namespace zt::host
