#pragma once
// The single instance and the relaunch hand-off on Linux: a lock file in the user's runtime folder
// marks the running instance, a local socket beside it takes the one show request a second start may
// send, and a process file descriptor waits for the copy that asked to be replaced.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <optional>

#include "host/host_startup.h"

namespace zt::host {

// The user's runtime folder: $XDG_RUNTIME_DIR when it is a folder (not a link) that this user owns with
// mode 0700, else Qt's fallback for it (as for a missing one), so that nobody else can reach or
// replace the lock and the socket.
QString runtimeFolder();

// Reads ZANTUX_REPLACES_PROCESS, deletes it from this process's environment when it is ours (see
// parseHandoff) and returns what it asks for.
Handoff takeHandoff();

class LinuxStartupSystem : public StartupSystem {
public:
    // Lock file and socket live in `folder`.
    explicit LinuxStartupSystem(const QString& folder);

    QString lockPath() const;
    QString socketPath() const;

    // Waits on a process file descriptor (polling for the process on kernels without one), after
    // checking that the process runs the same program file as this one.
    void waitForReplacedProcess(std::uint32_t processId, int timeoutMs) override;
    GuardResult tryAcquireGuard() override;
    std::int64_t nowMs() override;
    void sleepMs(int ms) override;

private:
    QString folder_;
    // Held (locked) from a successful tryAcquireGuard() until this object goes.
    std::unique_ptr<QLockFile> lock_;
};

// Whether process `processId` runs the same program file as this process.
bool runsOwnImage(std::uint32_t processId);

// The show request of encodeShowRequest for `arguments`, and the arguments of a well-formed one (none
// for anything else).
QByteArray showRequest(const QStringList& arguments);
std::optional<QStringList> parseShowRequest(const QByteArray& bytes);

// Sends the show request with `arguments` to the running instance's socket; false when nobody took
// it. Plain sockets: it runs before any Qt application object exists.
bool sendShowRequest(const QString& socketPath, const QStringList& arguments = {});

// Whether a live process holds the instance lock at `lockPath` (read only: the lock is not touched).
bool lockHeldByLiveProcess(const QString& lockPath);

// Sends the show request as sendShowRequest does, trying again while nobody takes it and a live
// process still holds the lock at `lockPath`, for at most `waitMs`: a second start that comes while
// the running instance is still starting would otherwise lose its arguments (a link). False when the
// holder is gone or the time ran out. It tries every kGuardRetryMs.
bool askRunningInstance(const QString& socketPath, const QString& lockPath, const QStringList& arguments,
                        int waitMs = kRunningInstanceWaitMs);

// The running instance's end: accepts connections on the socket and reports a show request when a
// peer sent a well-formed request (see showRequest) and closed its end. Anything else (other bytes,
// more bytes, a peer that keeps the connection open) is dropped unheard.
//
// The socket stays for the whole run: the local server closes itself (and removes its file) when an
// accept fails, as it does while the process has no descriptor left; the server notices within
// kRelistenCheckMs and listens again, as often as it takes.
class ShowRequestServer : public QObject {
    Q_OBJECT
public:
    explicit ShowRequestServer(QObject* parent = nullptr);
    // Listens on `socketPath`, replacing a socket file a crashed instance left behind (the caller holds
    // the instance lock, so no live instance owns it). Only this user may connect.
    bool listen(const QString& socketPath);
    bool isListening() const { return server_.isListening(); }

    // How long a peer may take to send its request.
    static constexpr int kPeerTimeoutMs = 2000;
    // How often a server that was listening checks that it still is.
    static constexpr int kRelistenCheckMs = 1000;

Q_SIGNALS:
    // `arguments`: those the second start carried over, in order (often none).
    void showRequested(const QStringList& arguments);

private:
    void accept();
    bool listenNow();
    void checkListening();

    QLocalServer server_;
    QString socketPath_;
    QTimer* watch_ = nullptr;
};

}  // namespace zt::host
