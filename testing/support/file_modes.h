#pragma once
// File permissions in tests of what the client writes (POSIX only).

#include <sys/stat.h>
#include <sys/types.h>

#include <QFile>
#include <QString>

namespace zt::testing {

// The permission bits of a file or folder (0600, 0700, …); -1 when it is not there.
inline int fileMode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// While it lives, files are created as on a system whose umask lets everyone read them.
class OpenUmask {
public:
    OpenUmask() : previous_(::umask(022)) {}
    ~OpenUmask() { ::umask(previous_); }
    OpenUmask(const OpenUmask&) = delete;
    OpenUmask& operator=(const OpenUmask&) = delete;

private:
    mode_t previous_;
};

}  // namespace zt::testing
