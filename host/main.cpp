#include <cstdio>
#include <cstdlib>

#include "host/host_main.h"
#ifdef _WIN32
#include "host/win32/thread_exit_order.h"
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // Before any thread_local is used: threads that end run their destructors before their storage goes.
    zt::host::runThreadLocalDestructorsFirst();
#endif
    const int code = zt::host::runHost(argc, argv);
#ifdef _WIN32
    return code;
#else
    // The application, its window and its stores are gone by now, and all they write is written. What
    // is left are the libraries' exit-time destructors, and one of them is unsafe: Qt Multimedia's
    // sound engine drops its PulseAudio connection without that connection's lock while the
    // connection's own thread still runs, so a device or volume change on the sound server in that
    // moment now and then aborts the program as it ends. Nothing of ours waits for those destructors.
    std::fflush(nullptr);
    std::_Exit(code);
#endif
}
