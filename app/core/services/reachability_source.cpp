/*
 * Supplies connectivity readings, from Qt's system network information or from timed TCP probes of
 * a host. platformReachabilitySource chooses between the two once per call, and the first-frame
 * source delays that choice until a window is exposed, a deadline passes or pick is called. After
 * the pick it forwards the chosen source's changed signal and passes check calls on to it. The
 * checks are coroutines that may resume after their source is gone, so the code that goes back to
 * members after a wait tests for that first. The clock is held by reference and must outlive the
 * sources.
 */
#include "core/services/reachability_source.h"

#include <qcoro/qcorosignal.h>

#include <QCoreApplication>
#include <QEvent>
#include <QNetworkInformation>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWindow>

#include "core/services/transport_log.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/guard.h"
#include "libs/async/shared_result.h"

namespace zt {

QString connectionKindName(ConnectionKind kind) {
    // Without a default case the compiler can warn about a new kind that has no name here. The
    // return after the switch catches values outside the enumerators.
    switch (kind) {
        case ConnectionKind::none:
            return QStringLiteral("none");
        case ConnectionKind::wifi:
            return QStringLiteral("wifi");
        case ConnectionKind::ethernet:
            return QStringLiteral("ethernet");
        case ConnectionKind::mobile:
            return QStringLiteral("mobile");
        case ConnectionKind::bluetooth:
            return QStringLiteral("bluetooth");
        case ConnectionKind::vpn:
            return QStringLiteral("vpn");
        case ConnectionKind::other:
            return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

ReachabilitySource::ReachabilitySource(QObject* parent) : QObject(parent) {
    // A queued delivery of changed copies its argument through the meta-type system, which must
    // know the list type by then.
    qRegisterMetaType<QList<ConnectionKind>>();
}

ReachabilitySource::~ReachabilitySource() = default;

// ---- NetworkInformationSource ----

NetworkInformationSource::NetworkInformationSource() {
    // Used without a null check because create, the only caller of this private constructor, has
    // already made sure that the instance exists.
    QNetworkInformation* info = QNetworkInformation::instance();
    // Both signals lead to a full new reading, as the medium can change while reachability stays
    // the same, for example from Wi-Fi to Ethernet. Nothing compares readings, so listeners may
    // get the same list twice.
    connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { Q_EMIT changed(kinds()); });
    connect(info, &QNetworkInformation::transportMediumChanged, this, [this] { Q_EMIT changed(kinds()); });
}

std::unique_ptr<NetworkInformationSource> NetworkInformationSource::create() {
    // The instance is shared by the whole process, so a backend is loaded only when there is none
    // yet. One loaded earlier by other code may lack the reachability feature, hence the second
    // test below.
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        return nullptr;
    }
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability) ||
        info->reachability() == QNetworkInformation::Reachability::Unknown) {
        return nullptr;
    }
    return std::unique_ptr<NetworkInformationSource>(new NetworkInformationSource());
}

QList<ConnectionKind> NetworkInformationSource::kinds() const {
    const QNetworkInformation* info = QNetworkInformation::instance();
    // Only Disconnected counts as offline. Reachability limited to the local network still reports
    // its medium, and an unknown medium ends as other, which means online.
    if (!info || info->reachability() == QNetworkInformation::Reachability::Disconnected) {
        return {ConnectionKind::none};
    }
    switch (info->transportMedium()) {
        case QNetworkInformation::TransportMedium::Ethernet:
            return {ConnectionKind::ethernet};
        case QNetworkInformation::TransportMedium::WiFi:
            return {ConnectionKind::wifi};
        case QNetworkInformation::TransportMedium::Cellular:
            return {ConnectionKind::mobile};
        case QNetworkInformation::TransportMedium::Bluetooth:
            return {ConnectionKind::bluetooth};
        case QNetworkInformation::TransportMedium::Unknown:
            break;
    }
    return {ConnectionKind::other};
}

QCoro::Task<QList<ConnectionKind>> NetworkInformationSource::check() {
    co_return kinds();
}

// ---- HostProbeSource ----

HostProbeSource::HostProbeSource(QUrl target, async::Clock& clock)
    : target_(std::move(target)), clock_(clock), interval_(clock.createTimer()) {
    // The timer callback cannot await, so the task that tick returns is detached. Construction
    // emits no reading; a caller that wants one at once uses check.
    interval_->setCallback([this] { async::detach(tick(), QStringLiteral("Connectivity probe")); });
    interval_->startRepeating(kIntervalMs);
}

HostProbeSource::~HostProbeSource() = default;

QCoro::Task<> HostProbeSource::tick() {
    // Keeps ticks from overlapping. A direct call of check does not set the flag and runs its own
    // socket beside a tick.
    if (probing_) {
        co_return;
    }
    const async::Guard guard(this);
    probing_ = true;
    const QList<ConnectionKind> kinds = co_await check();
    // The source may have been destroyed during the wait, and touching probing_ then would write
    // to freed memory.
    if (!guard) {
        co_return;
    }
    // Cleared before the emit, after which no member is touched, since a slot may destroy this
    // source. The signal goes out after each completed probe, whether or not the reading differs
    // from the last.
    probing_ = false;
    Q_EMIT changed(kinds);
}

// Members are read only before the wait; afterwards only locals of the coroutine are used. A
// successful connection says nothing about the medium, so online is reported as other.
QCoro::Task<QList<ConnectionKind>> HostProbeSource::check() {
    const QString host = target_.host();
    if (host.isEmpty()) {
        co_return QList<ConnectionKind>{ConnectionKind::other};
    }
    const int port = target_.port(target_.scheme() == QLatin1String("https") ? 443 : 80);

    // The answer comes inside the socket's own connected() or errorOccurred(), and this coroutine runs on
    // from there to its end: the socket goes on a later turn, since Qt's code that emitted the signal
    // still uses it when the slot returns (deleted at once, that return reads freed memory).
    struct DeleteLater {
        void operator()(QTcpSocket* socket) const {
            socket->disconnect();
            socket->deleteLater();
        }
    };
    const std::unique_ptr<QTcpSocket, DeleteLater> socket(new QTcpSocket);
    async::Completer<bool> answered;
    const async::SharedResult<bool> result = answered.result();
    QTcpSocket* raw = socket.get();
    connect(raw, &QTcpSocket::connected, raw, [&answered] { answered.complete(true); });
    connect(raw, &QTcpSocket::errorOccurred, raw, [&answered](QAbstractSocket::SocketError error) {
        // A refusal is an answer of the host: the network itself works.
        answered.complete(error == QAbstractSocket::ConnectionRefusedError);
    });
    // Connection, error and this limit compete to answer, so a host that silently drops packets
    // reads as offline after 5 s. The timer is declared after answered and so is destroyed before
    // it, as its callback refers to it.
    const std::unique_ptr<async::Timer> limit = clock_.createTimer([&answered] { answered.complete(false); });
    limit->startSingleShot(kProbeTimeoutMs);
    // Started last, so that the handlers and the limit are in place however early the outcome
    // comes.
    raw->connectToHost(host, static_cast<quint16>(port));
    const bool up = co_await result;
    // The handlers refer to answered, which is destroyed before the socket. Disconnecting before
    // abort keeps signals raised by the abort from reaching them.
    raw->disconnect();
    raw->abort();
    co_return up ? QList<ConnectionKind>{ConnectionKind::other} : QList<ConnectionKind>{ConnectionKind::none};
}

std::unique_ptr<ReachabilitySource> platformReachabilitySource(const QUrl& serviceHost, async::Clock& clock) {
    if (auto native = NetworkInformationSource::create()) {
        qCDebug(lcTransport) << "connectivity from the system's network information";
        return native;
    }
    qCDebug(lcTransport) << "connectivity by probing the service host";
    return std::make_unique<HostProbeSource>(serviceHost, clock);
}

// ---- FirstFrameReachabilitySource ----

FirstFrameReachabilitySource::FirstFrameReachabilitySource(QUrl serviceHost, async::Clock& clock)
    : serviceHost_(std::move(serviceHost)), clock_(clock) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The filter sits on the application because the first window is not known here. Without
        // an application object only the deadline or a direct pick remains.
        app->installEventFilter(this);
        watching_ = true;
    }
    // Runs on a QTimer rather than on clock_, which is only handed on to the picked source.
    QTimer::singleShot(kPickDeadlineMs, this, &FirstFrameReachabilitySource::pick);
}

FirstFrameReachabilitySource::~FirstFrameReachabilitySource() {
    if (watching_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool FirstFrameReachabilitySource::eventFilter(QObject* watched, QEvent* event) {
    if (watching_ && event->type() == QEvent::Expose) {
        const auto* window = qobject_cast<QWindow*>(watched);
        // Expose events also arrive when a window stops being visible, so the event type alone
        // does not prove that something is shown.
        if (window != nullptr && window->isExposed()) {
            QCoreApplication::instance()->removeEventFilter(this);
            watching_ = false;
            // On a later turn: the exposure paints the first frame on this one.
            QTimer::singleShot(0, this, &FirstFrameReachabilitySource::pick);
        }
    }
    return ReachabilitySource::eventFilter(watched, event);
}

void FirstFrameReachabilitySource::pick() {
    // Exposure, deadline and direct calls may all arrive; the first one picks and the later ones
    // do nothing.
    if (picked_) {
        return;
    }
    if (watching_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
        watching_ = false;
    }
    // Set and connected before pickMade is emitted, because the checks waiting on that signal use
    // picked_ as soon as they resume.
    picked_ = platformReachabilitySource(serviceHost_, clock_);
    connect(picked_.get(), &ReachabilitySource::changed, this, &ReachabilitySource::changed);
    Q_EMIT pickMade();
}

QCoro::Task<QList<ConnectionKind>> FirstFrameReachabilitySource::check() {
    const QPointer<FirstFrameReachabilitySource> self(this);
    if (!picked_) {
        co_await qCoro(this, &FirstFrameReachabilitySource::pickMade);
    }
    // The wait may outlast this source, so self is tested before any member is read. The fallback
    // answer is other, which counts as online.
    if (!self || !self->picked_) {
        co_return QList<ConnectionKind>{ConnectionKind::other};
    }
    co_return co_await self->picked_->check();
}

}  // namespace zt
