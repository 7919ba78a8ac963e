#pragma once
// Whether this processor runs the eight-lane (AVX2) loops that lay pixels by hand. They are built for
// the baseline x86-64 and switch to their AVX2 twins per call, so one answer, asked once, serves them all.

namespace zt {

inline bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

}  // namespace zt
