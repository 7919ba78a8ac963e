#pragma once
// The resident memory of this process, for the start-up measurements ("shown rss_kb=…" lines).

#include <QByteArray>
#include <QFile>
#include <QList>

#ifdef __linux__
#include <unistd.h>
#elif defined(_WIN32)
// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on
#endif

namespace zt::host {

// In KiB, or -1 where it cannot be read.
inline long residentMemoryKb() {
#ifdef __linux__
    // The second field of statm is the resident set in pages.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    bool ok = false;
    const long pages = fields.size() > 1 ? fields.at(1).toLong(&ok) : 0;
    return ok ? pages * (sysconf(_SC_PAGESIZE) / 1024) : -1;
#elif defined(_WIN32)
    // The working set is what Windows keeps resident of the process.
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) {
        return -1;
    }
    return static_cast<long>(counters.WorkingSetSize / 1024);
#else
    return -1;
#endif
}

}  // namespace zt::host
