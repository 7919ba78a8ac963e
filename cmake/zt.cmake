# Shared build settings: warnings, Qt defines, precompiled Qt headers and the test helper.

add_library(zt_settings INTERFACE)
target_compile_options(zt_settings INTERFACE -Wall -Wextra $<$<BOOL:${ZT_WERROR}>:-Werror>)
target_compile_definitions(zt_settings INTERFACE
  QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER QT_NO_URL_CAST_FROM_STRING)
# The repository root is the include root: #include "engine/codec.h".
target_include_directories(zt_settings INTERFACE ${PROJECT_SOURCE_DIR})

set(ZT_PCH_HEADERS
  <QtCore/QByteArray> <QtCore/QHash> <QtCore/QList> <QtCore/QMap> <QtCore/QObject>
  <QtCore/QPointer> <QtCore/QString> <QtCore/QVariant> <QtCore/QJsonObject> <QtCore/QJsonArray>
  <QtCore/QJsonDocument> <functional> <memory> <optional> <string> <vector>)

# One precompiled header for the whole build: a header with debug info is ~150 MB, so a copy per
# target would cost gigabytes. Every target compiles with the same standard, PIC and sanitizer
# flags, and the headers above depend on none of the per-target Qt module defines, so GCC accepts
# the one header everywhere (-Winvalid-pch says so if that ever changes).
if(ZT_PCH)
  file(WRITE ${CMAKE_BINARY_DIR}/zt_pch.cpp "// Builds the shared precompiled header.\n")
  add_library(zt_pch STATIC ${CMAKE_BINARY_DIR}/zt_pch.cpp)
  target_link_libraries(zt_pch PRIVATE zt_settings Qt6::Core)
  target_precompile_headers(zt_pch PRIVATE ${ZT_PCH_HEADERS})
  target_compile_options(zt_settings INTERFACE -Winvalid-pch)
endif()

# zt_apply(<target>): the project's settings and, when enabled, the shared precompiled header.
function(zt_apply target)
  target_link_libraries(${target} PRIVATE zt_settings)
  if(ZT_PCH)
    target_precompile_headers(${target} REUSE_FROM zt_pch)
  endif()
endfunction()

# zt_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [SHARDS <n>])
# One GoogleTest executable, run under a QApplication (offscreen) by zt_test_main, registered with CTest.
# SHARDS registers it n times (<name>_0 …), each running a share of its cases, so a long table of
# cases runs in parallel under ctest -j.
function(zt_add_test name)
  if(NOT ZT_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT;SHARDS" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Tests take the settings without a precompiled header of their own: each header is ~150 MB with
  # debug info, and a test executable compiles too few files to repay it.
  target_link_libraries(${name} PRIVATE zt_settings)
  target_link_libraries(${name} PRIVATE zt_test_main ${ARG_LIBS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(env "QT_QPA_PLATFORM=offscreen;ZT_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${env}" LABELS "${ARG_LABELS}")
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}_${shard} COMMAND ${name})
    set_tests_properties(${name}_${shard} PROPERTIES
      TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}"
      LABELS "${ARG_LABELS}")
  endforeach()
endfunction()
