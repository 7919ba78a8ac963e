/*
 * Keeps named blobs as files in one private folder and replaces them so that a reader sees either
 * the old bytes or the new ones. openContentStore picks and creates the folder and hands out the
 * store, or null when there is no usable folder. Names become paths through pathOf, and a write
 * goes through a ".partial" neighbour that is synced and then renamed. Reading and removing
 * tolerate a missing file, while a failed write throws.
 */
#include "core/content/content_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/errors/app_exception.h"
#include "libs/private_files/private_files.h"

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>

#include <cstdio>
#endif

namespace zt {

ContentStore::~ContentStore() = default;

// When the folder cannot be made, the constructor still succeeds; read then gives nothing and
// write throws.
DirectoryContentStore::DirectoryContentStore(QString folder) : folder_(std::move(folder)) {
    private_files::ensureFolder(folder_);
}

QString DirectoryContentStore::pathOf(const QString& name) const {
    // Names come from this code (fixed names and validated hashes), never with a folder in them.
    Q_ASSERT(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
    return folder_ + QLatin1Char('/') + name;
}

// An existing empty file gives an engaged, empty array, which is not the same as nothing; callers
// that need content must test both.
std::optional<QByteArray> DirectoryContentStore::read(const QString& name) {
    QFile file(pathOf(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

void DirectoryContentStore::write(const QString& name, const QByteArray& bytes) {
    const QString target = pathOf(name);
    // The partial file sits in the same folder as its target, so the rename stays on one volume
    // and needs no copying.
    const QString partial = target + QStringLiteral(".partial");
    QFile file(partial);
    // Access is restricted while the file is still empty, before any content is in it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !private_files::restrict(file)) {
        throw Exception(QStringLiteral("cannot write %1: %2").arg(name, file.errorString()));
    }
    // flush() hands Qt's own buffer to the system; without it the sync below would miss bytes
    // still held in the process.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // Copied first, because close() resets the error string.
        const QString error = file.errorString();
        file.close();
        QFile::remove(partial);
        throw Exception(QStringLiteral("cannot write %1: %2").arg(name, error));
    }
    // Down to the disk before the rename makes it visible under its name.
#ifdef Q_OS_WIN
    const bool synced = ::_commit(file.handle()) == 0;
#else
    const bool synced = ::fsync(file.handle()) == 0;
#endif
    if (!synced) {
        file.close();
        QFile::remove(partial);
        throw Exception(QStringLiteral("cannot flush %1").arg(name));
    }
    // Closed only after the sync, which needs the open handle, and before the move, which Windows
    // can refuse for an open file.
    file.close();
#ifdef Q_OS_WIN
    // Replaces the older file in one step too: removing it first would lose it to a crash between.
    const bool moved =
        MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(partial).utf16()),
                    reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(target).utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
#else
    // rename() replaces the older file in one step.
    const bool moved =
        std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) == 0;
#endif
    if (!moved) {
        QFile::remove(partial);
        throw Exception(QStringLiteral("cannot put %1 in place").arg(name));
    }
}

bool DirectoryContentStore::exists(const QString& name) {
    return QFileInfo(pathOf(name)).isFile();
}

void DirectoryContentStore::remove(const QString& name) {
    QFile::remove(pathOf(name));
}

// Hidden and system files are listed too, so that pruning also sees left-overs of those kinds.
QStringList DirectoryContentStore::names() {
    return QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

std::shared_ptr<ContentStore> openContentStore(const QString& parent) {
    const QString base =
        parent.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : parent;
    if (base.isEmpty()) {
        return nullptr;
    }
    const QString folder = base + QStringLiteral("/published_content");
    if (!private_files::ensureFolder(folder)) {
        return nullptr;
    }
    return std::make_shared<DirectoryContentStore>(folder);
}

}  // namespace zt
