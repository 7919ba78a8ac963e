#pragma once
// The system's font configuration (fontconfig's files and font cache), loaded on a thread of its own
// from the start of the program: Qt's font database on Linux loads it on the first use of a font, which
// is while the first screen is built, and takes a few milliseconds for it there. Loaded early, it
// overlaps the single-instance check, Qt's set-up and the loading of the application library, and the
// first screen finds it ready. Fontconfig sets up its configuration safely from any thread: a first use
// elsewhere that comes before this load ends loads it too and keeps whichever load finished first.

#include <thread>

namespace zt::host {

class EarlyLoads {
public:
    // Starts the load; a Qt without fontconfig has nothing to load.
    EarlyLoads();
    // Waits for it to end.
    ~EarlyLoads();

    EarlyLoads(const EarlyLoads&) = delete;
    EarlyLoads& operator=(const EarlyLoads&) = delete;

private:
    std::thread thread_;
};

}  // namespace zt::host
