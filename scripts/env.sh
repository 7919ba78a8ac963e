# Shared build environment of scripts/test and scripts/run (sourced, not run).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# scripts/test's build: everything, in the debug configuration.
build="${ZT_BUILD_DIR:-$root/build}"
# scripts/run's build, apart from it: only what the run starts, optimised.
run_build="${ZT_RUN_BUILD_DIR:-$root/build-run}"
# What scripts/run starts and what that loads: the program, the application library, its sound module,
# the video plug-in with its FFmpeg backend, the asset folder and the stand-in service. No test,
# benchmark or tool: a person who wants to see the program does not wait for those.
zt_run_targets=(zantux app zt_media_qt zantu_desktop_video_plugin zt_video_ffmpeg zantux_assets zt_fake_service_program)
# A fresh clone in another folder reuses the cache: paths below the checkout are hashed relative to it.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"

# Debug information of the debug builds. CI keeps line tables only: a failing test's stack still names
# its files and lines, and the build folder comes to about 40 % of its size with full debug information
# (about 8 GB), more than a CI disk has sometimes had left. Always passed, so a folder configured by one
# keeps nothing of the other.
zt_debug_info() {
  local g=-g
  [ "${CI:-}" = true ] && g=-g1
  echo "-DCMAKE_CXX_FLAGS_DEBUG=$g" "-DCMAKE_C_FLAGS_DEBUG=$g"
}

zt_configure() {
  # Warnings fail the build everywhere, so local and CI builds share one ccache entry per file.
  local werror="${ZT_WERROR:-ON}"
  # CI builds without the precompiled header: GCC's .gch differs per build folder, so with it a clone
  # in a new folder missed the cache for every file; without it a fresh folder is served from the
  # cache, and this build is the one where a missing include fails. A lasting folder may keep it.
  local pch="${ZT_PCH:-ON}"
  [ "${CI:-}" = true ] && pch="${ZT_PCH:-OFF}"
  # shellcheck disable=SC2046
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZT_WERROR="$werror" \
    -DZT_PCH="$pch" $(zt_debug_info) >/dev/null
}

zt_build() {
  zt_configure
  cmake --build "$build" -- ${ZT_NINJA_FLAGS:-}
}

# The run's build: optimised with debug info (what a person sees runs as fast as what the benchmarks
# measure, and a crash still has its stack), without the tests and benchmarks.
zt_run_configure() {
  local pch="${ZT_PCH:-ON}"
  [ "${CI:-}" = true ] && pch="${ZT_PCH:-OFF}"
  # GCC's -O2 flow analysis reports uninitialised reads it cannot rule out in std::optional, so this
  # build does not fail on warnings (the debug build keeps -Werror).
  cmake -S "$root" -B "$run_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-Wno-maybe-uninitialized" -DZT_WERROR=OFF -DZT_PCH="$pch" \
    -DZT_BUILD_TESTS=OFF -DZT_BUILD_BENCH=OFF >/dev/null
}

zt_run_build() {
  zt_run_configure
  # Steps done of all, per cent and seconds so far, on each line ninja prints.
  NINJA_STATUS="${NINJA_STATUS:-[%f/%t %p %es] }" \
    cmake --build "$run_build" --target "${zt_run_targets[@]}" -- ${ZT_NINJA_FLAGS:-}
}
