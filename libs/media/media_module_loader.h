#pragma once
// Loads the Qt Multimedia module (media_module.h) on the first use of sound, voice or video.
//
//     const media::MediaModuleLoad& loaded = media::mediaModule();
//     if (!loaded.module) throw std::runtime_error(loaded.error.toStdString());
//
// - The module is a file beside the program (libzt_media_qt.so, libzt_media_qt.dll on Windows):
//   the same folder serves the program, the tests and the benchmarks of a build.
// - Nothing loads it before `mediaModule` is first called; the players and the recorder call it on
//   their first call that needs sound, not when they are made.
// - A module that cannot be loaded (missing, another version, a library it needs is missing) gives
//   null with the reason in `error`, logged once; the players and the recorder turn that into their
//   usual failures. Once loaded it stays loaded for the life of the process.
// UI thread only.

#include <QString>

namespace zt::media {

namespace module {
class Module;
}

struct MediaModuleLoad {
    module::Module* module = nullptr;
    QString error;  // why `module` is null
};

// Loads the module file at `path`. A path already loaded gives the same module.
MediaModuleLoad loadMediaModule(const QString& path);

// The module file the process loads: beside the program.
QString mediaModulePath();

// The process's module, loaded from `mediaModulePath()` on the first call; the same answer after it.
const MediaModuleLoad& mediaModule();

// Whether `mediaModule` has been called (whether anything has used sound, voice or video yet).
bool mediaModuleRequested();

// For tests: the process's module is loaded from `path` on the next call of `mediaModule`, as if that
// were the first (a module loaded before stays loaded).
void useMediaModuleAt(const QString& path);

}  // namespace zt::media
