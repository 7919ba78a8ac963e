/*
 * Lets one process per runtime folder hold the instance lock on Linux, and lets a later start hand
 * its arguments to that process. LinuxStartupSystem waits for a replaced process, takes the lock
 * file and gives the paths of lock and socket. A request is one connection: the sender writes the
 * encoded arguments and closes, and ShowRequestServer parses what it collected once the peer has
 * disconnected. Listening removes whatever socket file lies at the path, so the lock has to be
 * held first.
 */
#include "host/instance_guard.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "host/host_log.h"

namespace zt::host {

namespace {

constexpr char kLockName[] = "zantux.lock";
constexpr char kSocketName[] = "zantux.socket";

// The program file a process runs; empty when it cannot be read (gone, or not ours to see).
QByteArray processImage(const QByteArray& procLink) {
    char buffer[4096];
    const ssize_t n = ::readlink(procLink.constData(), buffer, sizeof(buffer));
    // readlink cuts a long path without an error, so a full buffer counts as unreadable; two cut
    // paths could otherwise compare equal.
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof(buffer))) {
        return {};
    }
    return QByteArray(buffer, static_cast<qsizetype>(n));
}

bool processExists(pid_t pid) {
    // Signal 0 delivers nothing and only checks the id; EPERM means that the process exists but
    // belongs to another user.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

QString runtimeFolder() {
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat info {};
    if (!xdg.isEmpty() && ::lstat(QFile::encodeName(xdg).constData(), &info) == 0) {
        // The mask 07777 keeps the set-id and sticky bits in the comparison, so a folder with mode
        // 01700 is refused like one with 0750.
        if (S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700) {
            return xdg;
        }
        qCWarning(lcHost).noquote() << "the runtime folder" << xdg
                                    << "is not this user's alone (owner and mode 0700); not using it";
    }
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

Handoff takeHandoff() {
    const char* raw = std::getenv(kReplacesProcessVariable);
    // Owns the converted text while parseHandoff reads it through a view. An unset variable gives
    // no value, a set but empty one gives an empty text.
    const std::optional<std::u16string> value =
        raw != nullptr ? std::optional<std::u16string>(QString::fromLocal8Bit(raw).toStdU16String())
                       : std::nullopt;
    const Handoff handoff = parseHandoff(value ? std::optional<std::u16string_view>(*value) : std::nullopt,
                                         static_cast<std::uint32_t>(::getpid()));
    if (handoff.removeVariable) {
        ::unsetenv(kReplacesProcessVariable);
    }
    return handoff;
}

bool runsOwnImage(std::uint32_t processId) {
    const QByteArray own = processImage(QByteArrayLiteral("/proc/self/exe"));
    const QByteArray other = processImage("/proc/" + QByteArray::number(processId) + "/exe");
    // Two unreadable links would both be empty and compare equal, so an empty own path never
    // matches.
    return !own.isEmpty() && own == other;
}

LinuxStartupSystem::LinuxStartupSystem(const QString& folder) : folder_(folder) {}

QString LinuxStartupSystem::lockPath() const {
    return QDir(folder_).filePath(QString::fromLatin1(kLockName));
}

QString LinuxStartupSystem::socketPath() const {
    return QDir(folder_).filePath(QString::fromLatin1(kSocketName));
}

void LinuxStartupSystem::waitForReplacedProcess(std::uint32_t processId, int timeoutMs) {
    const pid_t pid = static_cast<pid_t>(processId);
    // An id above the range of pid_t turns negative, as 4294967295 becomes -1, and kill takes zero
    // and negative ids for groups of processes.
    if (pid <= 0) {
        return;
    }
    // The descriptor first, then the image check: should the process end and its id be reused in
    // between, the descriptor still names the ended process and the wait returns at once.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // ENOSYS alone goes on with fd at -1, which selects the polling loop below.
    if (fd < 0 && errno != ENOSYS) {
        return;  // no such process (or not ours to see): nothing to wait for
    }
    if (!runsOwnImage(processId)) {
        qCInfo(lcHost) << "hand-off: process" << processId << "does not run this program; not waiting";
        if (fd >= 0) {
            ::close(fd);
        }
        return;
    }
    QElapsedTimer clock;
    clock.start();
    if (fd >= 0) {
        pollfd entry{fd, POLLIN, 0};
        while (true) {
            // Worked out anew after each interrupted poll: with 5000 ms allowed and a signal after
            // 1200 ms, the next poll gets 3800. It is clamped to 0 because a negative timeout
            // makes poll wait without end.
            const int left = timeoutMs - static_cast<int>(clock.elapsed());
            const int ready = ::poll(&entry, 1, std::max(left, 0));
            // The descriptor becomes readable when the process ends; that, a timeout and a real
            // error all end the wait, and the caller is not told which.
            if (ready >= 0 || errno != EINTR) {
                break;
            }
        }
        ::close(fd);
    } else {
        while (processExists(pid) && clock.elapsed() < timeoutMs) {
            QThread::msleep(20);
        }
    }
    qCInfo(lcHost) << "hand-off: waited" << clock.elapsed() << "ms for process" << processId;
}

GuardResult LinuxStartupSystem::tryAcquireGuard() {
    // A repeated call keeps the lock already held; a second QLockFile on the same path would find
    // it taken by this very process.
    if (lock_ && lock_->isLocked()) {
        return GuardResult::Acquired;
    }
    if (folder_.isEmpty() || !QDir().mkpath(folder_)) {
        return GuardResult::Unavailable;
    }
    auto lock = std::make_unique<QLockFile>(lockPath());
    // Only a lock whose owner is gone is stale; a live owner keeps it however old it is.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        // Moved into the member because a QLockFile unlocks when it is destroyed, which would give
        // the guard up on return.
        lock_ = std::move(lock);
        return GuardResult::Acquired;
    }
    // Only this error means that another holder has the lock; others, such as a folder without
    // write permission, say nothing about a running instance.
    return lock->error() == QLockFile::LockFailedError ? GuardResult::HeldElsewhere
                                                       : GuardResult::Unavailable;
}

std::int64_t LinuxStartupSystem::nowMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole milliseconds, rounded down: 12 s and 345678901 ns give 12345. The clock is monotonic,
    // so setting the system time does not disturb differences between two readings.
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void LinuxStartupSystem::sleepMs(int ms) {
    // A negative value cast to unsigned would sleep for an enormous time.
    QThread::msleep(static_cast<unsigned long>(std::max(ms, 0)));
}

QByteArray showRequest(const QStringList& arguments) {
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(arguments.size()));
    for (const QString& argument : arguments) {
        // The texts travel as UTF-8, which parseShowRequest turns back with fromStdString.
        texts.push_back(argument.toStdString());
    }
    const std::string message = encodeShowRequest(texts);
    return QByteArray(message.data(), static_cast<qsizetype>(message.size()));
}

std::optional<QStringList> parseShowRequest(const QByteArray& bytes) {
    const std::optional<std::vector<std::string>> texts =
        decodeShowRequest(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!texts) {
        return std::nullopt;
    }
    QStringList arguments;
    for (const std::string& text : *texts) {
        arguments.append(QString::fromStdString(text));
    }
    return arguments;
}

bool sendShowRequest(const QString& socketPath, const QStringList& arguments) {
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    // The path must be shorter than the field, so that the zeroed address keeps a terminating
    // zero: the 108 bytes on Linux allow 107.
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof(address.sun_path)) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    bool sent = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
        const QByteArray message = showRequest(arguments);
        // MSG_NOSIGNAL turns a peer that has gone into an error instead of a SIGPIPE that would
        // end this process. A partly sent message counts as not sent.
        sent = ::send(fd, message.constData(), static_cast<std::size_t>(message.size()), MSG_NOSIGNAL) ==
               message.size();
    }
    ::close(fd);
    return sent;
}

bool lockHeldByLiveProcess(const QString& lockPath) {
    qint64 pid = 0;
    QString hostName;
    QString appName;
    const QLockFile probe(lockPath);
    // The probe only reads the lock file and never locks it, so its destructor leaves the file
    // alone. A missing or unreadable file gives false.
    return probe.getLockInfo(&pid, &hostName, &appName) && pid > 0 && processExists(static_cast<pid_t>(pid));
}

bool askRunningInstance(const QString& socketPath, const QString& lockPath, const QStringList& arguments,
                        int waitMs) {
    QElapsedTimer clock;
    clock.start();
    while (true) {
        if (sendShowRequest(socketPath, arguments)) {
            return true;
        }
        // The coming pause is counted in, so no sleep starts that would end after waitMs. The
        // first attempt is made in any case, even with waitMs at 0.
        if (!lockHeldByLiveProcess(lockPath) || clock.elapsed() + kGuardRetryMs > waitMs) {
            return false;
        }
        QThread::msleep(kGuardRetryMs);
    }
}

ShowRequestServer::ShowRequestServer(QObject* parent) : QObject(parent) {
    // Takes effect only when set before listen().
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.setMaxPendingConnections(8);
    connect(&server_, &QLocalServer::newConnection, this, &ShowRequestServer::accept);
}

bool ShowRequestServer::listen(const QString& socketPath) {
    socketPath_ = socketPath;
    if (!listenNow()) {
        qCWarning(lcHost).noquote() << "cannot take show requests:" << server_.errorString();
        return false;
    }
    if (!watch_) {
        // The local server gives no sign when it closes itself: it is looked at instead.
        watch_ = new QTimer(this);
        watch_->setInterval(kRelistenCheckMs);
        connect(watch_, &QTimer::timeout, this, &ShowRequestServer::checkListening);
    }
    watch_->start();
    return true;
}

bool ShowRequestServer::listenNow() {
    // A leftover socket file would make listen() fail with the address in use.
    QLocalServer::removeServer(socketPath_);
    return server_.listen(socketPath_);
}

void ShowRequestServer::checkListening() {
    if (server_.isListening()) {
        return;
    }
    if (listenNow()) {
        qCInfo(lcHost) << "the show-request socket had closed; listening again";
    }
    // Still without descriptors: the next check tries again.
}

void ShowRequestServer::accept() {
    // Takes every waiting connection, as several may have queued up by the time this runs.
    while (QLocalSocket* peer = server_.nextPendingConnection()) {
        // Buffer and flag are shared by this peer's callbacks, which outlive this function, and go
        // when the last callback is destroyed.
        auto buffer = std::make_shared<QByteArray>();
        auto refused = std::make_shared<bool>(false);
        const auto take = [peer, buffer, refused] {
            constexpr auto limit = static_cast<qsizetype>(kMaxShowRequestBytes);
            // Reads at most one byte beyond the limit in total, enough to prove a message too
            // long: with a limit of 10 and 8 bytes held, it asks for 3.
            buffer->append(peer->read(limit + 1 - buffer->size()));
            if (buffer->size() > limit) {
                *refused = true;
                peer->abort();
            }
        };
        connect(peer, &QLocalSocket::readyRead, peer, take);
        // Bytes may still be unread when the peer closes, so they are taken first. That last read
        // can itself set the flag, which is why it is tested again before parsing.
        connect(peer, &QLocalSocket::disconnected, this, [this, peer, buffer, refused, take] {
            if (!*refused) {
                take();
            }
            const std::optional<QStringList> arguments = *refused ? std::nullopt : parseShowRequest(*buffer);
            // Deleted later because this runs inside one of the peer's own signals.
            peer->deleteLater();
            if (arguments) {
                // The arguments may be private (a link holds invitation codes): only their count is told.
                qCInfo(lcHost) << "show request from another start with" << arguments->size()
                               << "argument(s)";
                Q_EMIT showRequested(*arguments);
            } else {
                qCInfo(lcHost) << "ignored a message on the show-request socket";
            }
        });
        // With the peer as context, the timer dies with it. The flag is set before the abort, so
        // the disconnect it causes discards even a complete request.
        QTimer::singleShot(kPeerTimeoutMs, peer, [peer, refused] {
            *refused = true;
            peer->abort();
        });
    }
}

}  // namespace zt::host
