#pragma once
// Where the connectivity service gets its readings: the current list of connection kinds, and each
// change of it. "none" alone (or an empty list) means no connection.
//
// `platformReachabilitySource` picks the operating system's network information when this machine
// has a backend for it that knows the answer, else a probe of the service host: a TCP connection to
// the host every 15 s (an answer, a refusal included, means the network is up).
// `FirstFrameReachabilitySource` makes that pick after the first frame.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

enum class ConnectionKind { none, wifi, ethernet, mobile, bluetooth, vpn, other };

QString connectionKindName(ConnectionKind kind);

class ReachabilitySource : public QObject {
    Q_OBJECT
public:
    ~ReachabilitySource() override;

    // The kinds now.
    virtual QCoro::Task<QList<ConnectionKind>> check() = 0;

Q_SIGNALS:
    void changed(const QList<ConnectionKind>& kinds);

protected:
    explicit ReachabilitySource(QObject* parent = nullptr);
};

// The network information of the operating system (QNetworkInformation).
class NetworkInformationSource final : public ReachabilitySource {
    Q_OBJECT
public:
    // None when no backend loads or the loaded one cannot tell whether the machine is online.
    static std::unique_ptr<NetworkInformationSource> create();

    QCoro::Task<QList<ConnectionKind>> check() override;
    QList<ConnectionKind> kinds() const;

private:
    NetworkInformationSource();
};

// A probe of the service host.
class HostProbeSource final : public ReachabilitySource {
    Q_OBJECT
public:
    static constexpr qint64 kIntervalMs = 15000;
    static constexpr qint64 kProbeTimeoutMs = 5000;

    // `target`'s host and port (default 443 for https, 80 otherwise). An address without a host
    // always reads as online.
    HostProbeSource(QUrl target, async::Clock& clock);
    ~HostProbeSource() override;

    QCoro::Task<QList<ConnectionKind>> check() override;

private:
    QCoro::Task<> tick();

    QUrl target_;
    async::Clock& clock_;
    std::unique_ptr<async::Timer> interval_;
    bool probing_ = false;
};

std::unique_ptr<ReachabilitySource> platformReachabilitySource(const QUrl& serviceHost, async::Clock& clock);

// The source platformReachabilitySource picks, picked once the first frame of a window is up: the
// system's network information loads a plug-in and asks the system bus first, some 1.5 ms of the UI
// thread that the first screen does not wait for (the connectivity service reads online until its
// first reading). `check` answers once the pick is made; without a window the pick comes
// kPickDeadlineMs after this source is made, or at `pick`.
class FirstFrameReachabilitySource final : public ReachabilitySource {
    Q_OBJECT
public:
    static constexpr int kPickDeadlineMs = 3000;

    FirstFrameReachabilitySource(QUrl serviceHost, async::Clock& clock);
    ~FirstFrameReachabilitySource() override;

    QCoro::Task<QList<ConnectionKind>> check() override;
    // Picks now, when not picked yet.
    void pick();
    bool picked() const { return picked_ != nullptr; }

Q_SIGNALS:
    void pickMade();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QUrl serviceHost_;
    async::Clock& clock_;
    std::unique_ptr<ReachabilitySource> picked_;
    bool watching_ = false;
};

}  // namespace zt

Q_DECLARE_METATYPE(QList<zt::ConnectionKind>)
