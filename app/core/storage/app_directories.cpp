#include "core/storage/app_directories.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace zt {

AppDirectories AppDirectories::system() {
    AppDirectories dirs;
    dirs.applicationSupport = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    dirs.temporary = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return dirs;
}

bool ensurePrivateFolder(const QString& path) {
    if (path.isEmpty() || !QDir().mkpath(path)) {
        return false;
    }
    return QFile::setPermissions(path,
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace zt
