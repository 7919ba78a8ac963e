/*
 * Carries a signal from the handler to the event loop over a socket pair. The pair is process-wide
 * state because a signal handler gets no object; a first descriptor of 0 or more also marks that
 * an instance is already set up. The handler writes the signal's number at one end, and the
 * notifier on the other calls onReadable, which quits the application.
 */
#include "host/termination_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "host/host_log.h"

namespace zt::host {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// [0] is written by the handler, [1] read on the UI thread.
int pipeEnds[2] = {-1, -1};

extern "C" void onTerminationSignal(int number) {
    // The write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full socket buffer already holds a quit request; the byte is not needed then.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (pipeEnds[0] >= 0) {
        qCWarning(lcHost) << "termination signals are handled already";
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) {
        qCWarning(lcHost) << "cannot handle termination signals:" << std::strerror(errno);
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    // The pair and its notifier exist before the handlers go in, so a signal arriving at once has
    // somewhere to go.
    notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::onReadable);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Once: should quitting hang, the same signal again ends the program the default way.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    installed_ = true;
    for (const int number : kSignals) {
        if (::sigaction(number, &action, nullptr) != 0) {
            qCWarning(lcHost) << "cannot handle signal" << number << ":" << std::strerror(errno);
            installed_ = false;
        }
    }
}

TerminationSignals::~TerminationSignals() {
    // Handlers go first, so that no later signal writes to a closed descriptor.
    for (const int number : kSignals) {
        ::signal(number, SIG_DFL);
    }
    // Deleted before its descriptor closes, or it would watch a closed or reused number.
    delete notifier_;
    for (int& end : pipeEnds) {
        if (end >= 0) {
            ::close(end);
            end = -1;
        }
    }
}

void TerminationSignals::onReadable() {
    unsigned char byte = 0;
    int last = 0;
    // The non-blocking read fails once the socket is empty. SIGINT and SIGTERM in one turn leave
    // bytes 2 and 15, giving one quit that reports 15.
    while (::read(pipeEnds[1], &byte, 1) == 1) {
        last = byte;
    }
    qCInfo(lcHost) << "signal" << last << "received: quitting";
    Q_EMIT received(last);
    QCoreApplication::quit();
}

}  // namespace zt::host
