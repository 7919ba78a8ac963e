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
    // The folders this call creates, from the innermost out.
    QStringList missing;
    for (QString folder = target; !QFileInfo::exists(folder);) {
        missing.append(folder);
        const QString parent = QFileInfo(folder).absolutePath();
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
        ok = QFile::setPermissions(folder, kFolder) && ok;
    }
    return ok;
}

bool restrict(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return false;
    }
    return QFile::setPermissions(path, info.isDir() ? kFolder : kFile);
}

bool restrict(QFileDevice& file) {
    return file.isOpen() && file.setPermissions(kFile);
}

}  // namespace zt::private_files
