/*
 * Asks Qt for this user's data and cache locations without creating either, and passes folder
 * creation on to the private_files library.
 */
#include "core/storage/app_directories.h"

#include <QStandardPaths>

#include "libs/private_files/private_files.h"

namespace zt {

AppDirectories AppDirectories::system() {
    AppDirectories dirs;
    dirs.applicationSupport = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    dirs.temporary = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return dirs;
}

bool ensurePrivateFolder(const QString& path) {
    return private_files::ensureFolder(path);
}

}  // namespace zt
