#pragma once
// Whether any network is up, and when the set of network kinds changes while online (wired to
// wireless, say): the realtime socket reconnects on such a change, the root refreshes when the
// network returns, and screens read `online` before they fetch.
//
// The readings come from a ReachabilitySource (reachability_source.h). `online` is true until the
// first reading, so readers that ask early assume a connection. A VPN coming or going alone changes
// nothing, and a change of kinds that coincides with going online or offline is reported only as the
// online change. UI thread only; the signals are emitted in the order of the readings.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QSet>
#include <memory>
#include <optional>

#include "core/services/reachability_source.h"

namespace zt {

class ConnectivityService : public QObject {
    Q_OBJECT
public:
    explicit ConnectivityService(std::unique_ptr<ReachabilitySource> source, QObject* parent = nullptr);
    ~ConnectivityService() override;

    // Takes one reading (which sets the state, telling only a change of the assumed `online`), then
    // follows the source's changes (consecutive equal readings dropped).
    QCoro::Task<> initialize();
    // Applies one reading.
    void handle(const QList<ConnectionKind>& kinds);

    bool online() const { return online_; }
    // The current kinds other than none and vpn.
    const QSet<ConnectionKind>& networks() const { return networks_; }

Q_SIGNALS:
    // Each change of `online`.
    void onlineStream(bool online);
    // A change of the network kinds while online.
    void networkChanges();

private:
    void follow(const QList<ConnectionKind>& kinds);

    std::unique_ptr<ReachabilitySource> source_;
    bool online_ = true;
    QSet<ConnectionKind> networks_;
    std::optional<QList<ConnectionKind>> lastReading_;
    bool following_ = false;
};

}  // namespace zt
