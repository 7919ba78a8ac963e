#pragma once
// Whether this processor runs the painters' eight-lane (AVX2) loops. The painters are built for the
// baseline x86-64 and switch to their AVX2 twins per call, so one answer, asked once, serves them all.

namespace zt {

inline bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

}  // namespace zt
