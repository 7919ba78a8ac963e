# Cross-compiling for 64-bit Windows with Debian's mingw-w64, posix thread variant (std::thread).
# The Win32 checks (cmake/windows/) need nothing else. The whole program (scripts/windows-build) also
# passes ZT_WINDOWS_PREFIX, the prefix of scripts/windows-toolchain: Qt and the other libraries are then
# found there, and Qt's moc, rcc and uic are the host's (the same Qt version) under QT_HOST_PATH.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZT_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZT_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

if(NOT ZT_WINDOWS_PREFIX AND DEFINED ENV{ZT_WINDOWS_PREFIX})
  set(ZT_WINDOWS_PREFIX $ENV{ZT_WINDOWS_PREFIX})
endif()
if(ZT_WINDOWS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${ZT_WINDOWS_PREFIX})
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
  set(ENV{PKG_CONFIG_LIBDIR} ${ZT_WINDOWS_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
  if(NOT QT_HOST_PATH)
    set(QT_HOST_PATH /usr)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
  endif()
  # try_compile projects read this file again and need the prefix too.
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZT_WINDOWS_PREFIX QT_HOST_PATH QT_HOST_PATH_CMAKE_DIR)
endif()
