# Shared build environment of scripts/test and scripts/run (sourced, not run).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZT_BUILD_DIR:-$root/build}"
# A fresh clone in another folder reuses the cache: paths below the checkout are hashed relative to it.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"

zt_configure() {
  # Warnings fail the build everywhere, so local and CI builds share one ccache entry per file.
  local werror="${ZT_WERROR:-ON}"
  # CI builds without the precompiled header: GCC's .gch differs per build folder, so with it a clone
  # in a new folder missed the cache for every file; without it a fresh folder is served from the
  # cache, and this build is the one where a missing include fails. A lasting folder may keep it.
  local pch="${ZT_PCH:-ON}"
  [ "${CI:-}" = true ] && pch="${ZT_PCH:-OFF}"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZT_WERROR="$werror" \
    -DZT_PCH="$pch" >/dev/null
}

zt_build() {
  zt_configure
  cmake --build "$build" -- ${ZT_NINJA_FLAGS:-}
}
