#pragma once
// Libraries and files the first screen waits for, loaded on a thread of their own from the start of
// the program, beside the rest of the start (the single-instance check, Qt's set-up, the loading of
// the application library):
//  - the keyring client library the application's secure storage loads on its first request
//    (qtkeychain opens libsecret then, on the UI thread, with GIO behind it);
//  - the system's font configuration (fontconfig's files and font cache), which Qt's font database
//    on Linux loads on the first use of a font, that is while the first screen is built.
// The keyring library goes first: the loader takes one library at a time, and later in the start
// the UI thread loads libraries of its own. Fontconfig sets up its configuration safely from any
// thread: a first use elsewhere that comes before this load ends loads it too and keeps whichever
// load finished first.

#include <thread>

namespace zt::host {

class EarlyLoads {
public:
    // Starts the loads; what this system lacks is left out.
    EarlyLoads();
    // Waits for them to end.
    ~EarlyLoads();

    EarlyLoads(const EarlyLoads&) = delete;
    EarlyLoads& operator=(const EarlyLoads&) = delete;

private:
    std::thread thread_;
};

}  // namespace zt::host
