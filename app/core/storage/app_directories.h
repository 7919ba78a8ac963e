#pragma once
// The per-user folders the local cache keeps its files in.
//
// `applicationSupport` holds the database; `temporary` holds the downloaded-picture folders of the image
// caches. The platform's own temporary folder is shared by every user of the machine (/tmp), so the
// "temporary" folder here is the user's cache folder instead: private, and still a place the system may
// clean. Both are created on first use with owner-only permissions.

#include <QString>

namespace zt {

struct AppDirectories {
    QString applicationSupport;
    QString temporary;

    // The folders of this user and application (QStandardPaths' AppDataLocation and CacheLocation).
    static AppDirectories system();

    bool operator==(const AppDirectories&) const = default;
};

// Creates `path` (and its parents) when missing and makes it, and the parents it created, owner-only;
// false when it cannot be created.
bool ensurePrivateFolder(const QString& path);

}  // namespace zt
