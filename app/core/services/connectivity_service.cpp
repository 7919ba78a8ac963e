#include "core/services/connectivity_service.h"

#include <QStringList>

#include "core/services/transport_log.h"
#include "libs/async/guard.h"

namespace zt {
namespace {

bool hasConnectivity(const QList<ConnectionKind>& kinds) {
    for (ConnectionKind kind : kinds) {
        if (kind != ConnectionKind::none) {
            return true;
        }
    }
    return false;
}

QSet<ConnectionKind> networksOf(const QList<ConnectionKind>& kinds) {
    QSet<ConnectionKind> set;
    for (ConnectionKind kind : kinds) {
        if (kind != ConnectionKind::none && kind != ConnectionKind::vpn) {
            set.insert(kind);
        }
    }
    return set;
}

QString describe(const QSet<ConnectionKind>& set) {
    QStringList names;
    for (ConnectionKind kind : set) {
        names.append(connectionKindName(kind));
    }
    names.sort();
    return QLatin1Char('{') + names.join(QStringLiteral(", ")) + QLatin1Char('}');
}

}  // namespace

ConnectivityService::ConnectivityService(std::unique_ptr<ReachabilitySource> source, QObject* parent)
    : QObject(parent), source_(std::move(source)) {}

ConnectivityService::~ConnectivityService() = default;

QCoro::Task<> ConnectivityService::initialize() {
    const async::Guard guard(this);
    const QList<ConnectionKind> first = co_await source_->check();
    if (!guard) {
        co_return;
    }
    // The first reading sets the state: the networks did not change, we merely did not know them yet.
    // It comes after the first frame, though, so screens may already have read the assumed `online`:
    // a first reading that finds no network is a change of it and is told like any other.
    lastReading_ = first;
    const bool assumed = online_;
    online_ = hasConnectivity(first);
    networks_ = networksOf(first);
    if (online_ != assumed) {
        Q_EMIT onlineStream(online_);
    }
    if (!following_) {
        following_ = true;
        connect(source_.get(), &ReachabilitySource::changed, this, &ConnectivityService::follow);
    }
}

void ConnectivityService::follow(const QList<ConnectionKind>& kinds) {
    if (lastReading_ && *lastReading_ == kinds) {
        return;
    }
    lastReading_ = kinds;
    handle(kinds);
}

void ConnectivityService::handle(const QList<ConnectionKind>& kinds) {
    const bool nowOnline = hasConnectivity(kinds);
    QSet<ConnectionKind> set = networksOf(kinds);
    const bool same = set == networks_;
    const bool changedWhileOnline = nowOnline && online_ && !set.isEmpty() && !same;
    networks_ = std::move(set);
    if (nowOnline != online_) {
        online_ = nowOnline;
        Q_EMIT onlineStream(online_);
    } else if (changedWhileOnline) {
        qCDebug(lcTransport).noquote() << "🔀 Network changed: " + describe(networks_);
        Q_EMIT networkChanges();
    }
}

}  // namespace zt
