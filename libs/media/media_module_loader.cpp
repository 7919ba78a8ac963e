/*
 * Loads the sound module's library, checks its entry point and version, and keeps the outcome in
 * one process-wide record. The first `mediaModule` call fills that record and later calls answer
 * from it, failures included, until `useMediaModuleAt` clears it. The record has no lock, so its
 * users must share one thread.
 */
#include "libs/media/media_module_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <optional>

#include "libs/media/media_module.h"

Q_LOGGING_CATEGORY(lcMediaModule, "zt.media.module")

namespace zt::media {

namespace {

// An empty `loaded` means not tried yet; a failed attempt is a filled one with a null module.
struct ProcessModule {
    QString path;  // empty: mediaModulePath()
    std::optional<MediaModuleLoad> loaded;
};

ProcessModule& processModule() {
    static ProcessModule state;
    return state;
}

}  // namespace

MediaModuleLoad loadMediaModule(const QString& path) {
    // QLibrary would go on to try other names for a file that is not there.
    if (!QFileInfo::exists(path))
        return {nullptr, QStringLiteral("the sound module %1 is missing").arg(path)};
    // Never unloaded: Qt Multimedia and GStreamer keep threads and globals of their own.
    QLibrary library(path);
    // Resolving every symbol now makes a missing one fail in `load()`, with a reason, instead of
    // at a later call.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load()) {
        return {nullptr,
                QStringLiteral("the sound module could not be loaded (%1)").arg(library.errorString())};
    }
    auto entry = reinterpret_cast<module::Entry>(library.resolve(module::kEntry));
    if (!entry) {
        return {nullptr,
                QStringLiteral("the sound module %1 has no %2").arg(path, QLatin1String(module::kEntry))};
    }
    // The version is compared before any virtual call, since another version may lay out `Module`
    // differently.
    module::Module* loaded = entry(module::kVersion);
    if (!loaded) {
        return {nullptr,
                QStringLiteral("the sound module %1 is of another version than the application").arg(path)};
    }
    return {loaded, {}};
}

QString mediaModulePath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(ZT_MEDIA_MODULE_FILE));
}

const MediaModuleLoad& mediaModule() {
    ProcessModule& state = processModule();
    if (!state.loaded) {
        const QString path = state.path.isEmpty() ? mediaModulePath() : state.path;
        state.loaded = loadMediaModule(path);
        if (state.loaded->module)
            qCInfo(lcMediaModule).noquote() << "loaded" << path;
        else
            qCWarning(lcMediaModule).noquote() << "no sound, voice or video:" << state.loaded->error;
    }
    return *state.loaded;
}

bool mediaModuleRequested() {
    return processModule().loaded.has_value();
}

// Clearing the record invalidates references `mediaModule` returned earlier. An empty path
// restores the default file.
void useMediaModuleAt(const QString& path) {
    ProcessModule& state = processModule();
    state.path = path;
    state.loaded.reset();
}

}  // namespace zt::media
