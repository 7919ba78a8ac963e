#include <cstdio>
#include <cstdlib>

#include "host/host_main.h"
#ifdef _WIN32
#include "host/win32/thread_exit_order.h"
#include "host/win32/win32_api.h"
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // Before any thread_local is used: threads that end run their destructors before their storage goes.
    zt::host::runThreadLocalDestructorsFirst();
#endif
    const int code = zt::host::runHost(argc, argv);
    // The application, its window and its stores are gone by now, and all they write is written. What
    // is left are the libraries' exit-time destructors, and nothing of ours waits for them.
    std::fflush(nullptr);
#ifdef _WIN32
    // On Windows they run in each library's detach, after the system has ended every other thread, so
    // the application library's statics destroy objects of threads that are gone: events posted to
    // such a thread fail, a socket notifier of one is destroyed from the wrong thread and left
    // registered, and Qt's event dispatcher of that thread, cleaned up there, now and then loops for
    // ever over the notifier that is gone: the window had closed, the process stayed. Ending the
    // process here runs no library's detach.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    return code;
#else
    // On Linux one of them is unsafe: Qt Multimedia's sound engine drops its PulseAudio connection
    // without that connection's lock while the connection's own thread still runs, so a device or
    // volume change on the sound server in that moment now and then aborts the program as it ends.
    std::_Exit(code);
#endif
}
