// The Windows form: a console's Ctrl-C and Ctrl-Break (the program's counterparts of SIGINT and
// SIGTERM) end the run through the event loop. The handler runs on a thread of its own that the
// system starts for it; it only posts the quit to the UI thread. A logoff or shutdown reaches the
// program as window messages, which Qt answers itself.
#include <QCoreApplication>
#include <QPointer>
#include <atomic>

#include "host/host_log.h"
#include "host/termination_signals.h"
#include "host/win32/win32_api.h"

namespace zt::host {

namespace {

// The one instance, for the handler.
std::atomic<TerminationSignals*> current{nullptr};
// Each event ends the run once; a second one while the first is handled takes the default way.
std::atomic<bool> handling{false};

BOOL WINAPI onConsoleControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    TerminationSignals* target = current.load();
    if (target == nullptr || handling.exchange(true)) {
        return FALSE;
    }
    const int number = type == CTRL_C_EVENT ? 2 : 15;
    QPointer<TerminationSignals> guard(target);
    QMetaObject::invokeMethod(
        target,
        [guard, number] {
            qCInfo(lcHost) << "console control event" << number << "received: quitting";
            if (guard) {
                Q_EMIT guard->received(number);
            }
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
    return TRUE;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    TerminationSignals* expected = nullptr;
    if (!current.compare_exchange_strong(expected, this)) {
        qCWarning(lcHost) << "termination signals are handled already";
        return;
    }
    installed_ = SetConsoleCtrlHandler(onConsoleControl, TRUE) != FALSE;
    if (!installed_) {
        qCWarning(lcHost) << "cannot handle console control events:" << GetLastError();
        current.store(nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    if (installed_) {
        SetConsoleCtrlHandler(onConsoleControl, FALSE);
        current.store(nullptr);
        handling.store(false);
    }
}

}  // namespace zt::host
