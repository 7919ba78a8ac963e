#pragma once
// Whether the eight-lane (AVX2) loops that lay pixels by hand run. They are built for the baseline
// x86-64 and switch to their AVX2 twins per call when the processor has them, unless the plain twins
// are forced: by `setPlainLanes(true)` (tests comparing the twins on one machine) or, for a whole run,
// by ZT_PLAIN_LANES=1 in the environment.

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace zt {

namespace lanes_detail {
inline std::atomic<bool>& plainForced() {
    static std::atomic<bool> forced{[] {
        const char* value = std::getenv("ZT_PLAIN_LANES");
        return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
    }()};
    return forced;
}
}  // namespace lanes_detail

// Whether this processor has the eight-lane instructions, whatever is forced.
inline bool cpuHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Forces the plain twins (true) or lets the processor decide again (false). Loops that keep the
// answer in an object (a clip's coverage) take the change for the objects made after it.
inline void setPlainLanes(bool plain) {
    lanes_detail::plainForced().store(plain, std::memory_order_relaxed);
}

inline bool plainLanes() {
    return lanes_detail::plainForced().load(std::memory_order_relaxed);
}

// Whether the eight-lane loops run now.
inline bool hasAvx2() {
    return cpuHasAvx2() && !plainLanes();
}

}  // namespace zt
