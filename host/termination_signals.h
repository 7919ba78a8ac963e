#pragma once
// Ends the program through the event loop when it is asked to end by a signal (SIGTERM from a
// logout, a shutdown or `kill`; SIGINT from Ctrl-C), instead of the signal's default of ending it
// on the spot. The event loop then returns normally: `aboutToQuit` runs, and the stores write what
// is still pending (a message queued a moment before would otherwise be lost with the write).
//
// The handler itself only writes one byte to a socket pair (all a signal handler may safely do); a
// notifier on the other end calls QCoreApplication::quit on the UI thread. Each handler fires once:
// a second signal of the same kind, while the first is still being handled, ends the program at once.
//
// One instance per process, made after the application object; the destructor puts the default
// handlers back.

#include <QObject>

class QSocketNotifier;

namespace zt::host {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when the socket pair or a handler could not be set up (logged); the defaults stay then.
    bool isInstalled() const { return installed_; }

Q_SIGNALS:
    // The signal's number, on the UI thread, just before the quit.
    void received(int signalNumber);

private:
    void onReadable();

    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};

}  // namespace zt::host
