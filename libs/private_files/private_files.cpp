/*
 * Narrows folders and files to their owner by setting permissions after they exist; on Windows the
 * calls set none and only check.
 */
#include "libs/private_files/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace zt::private_files {

bool ensureFolder(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
#ifdef Q_OS_WIN
    return QDir().mkpath(target) && QFileInfo(target).isDir();
#else
    // The folders this call creates, from the innermost out.
    QStringList missing;
    // Collected before mkpath, after which new and old folders look alike. With only /h present,
    // /h/a/b yields /h/a/b, then /h/a.
    for (QString folder = target; !QFileInfo::exists(folder);) {
        missing.append(folder);
        const QString parent = QFileInfo(folder).absolutePath();
        // A root is its own parent; without this the loop could run forever.
        if (parent == folder) {
            break;
        }
        folder = parent;
    }
    if (!QDir().mkpath(target) || !QFileInfo(target).isDir()) {
        return false;
    }
    bool ok = QFile::setPermissions(target, kFolder);
    for (const QString& folder : std::as_const(missing)) {
        // setPermissions stands before `&& ok` so that one failure does not keep the remaining
        // folders from being restricted.
        ok = QFile::setPermissions(folder, kFolder) && ok;
    }
    return ok;
#endif
}

bool restrict(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return false;
    }
#ifdef Q_OS_WIN
    return true;
#else
    return QFile::setPermissions(path, info.isDir() ? kFolder : kFile);
#endif
}

bool restrict(QFileDevice& file) {
#ifdef Q_OS_WIN
    return file.isOpen();
#else
    return file.isOpen() && file.setPermissions(kFile);
#endif
}

}  // namespace zt::private_files
