#pragma once
// Whether this build may still talk to the service. For now only the backend's verdict is kept: an
// answer of HTTP 426 (on a request or on the socket handshake) marks an update as required, and
// listeners are told once. Reading the remote app configuration comes with the update screens.

#include <QObject>
#include <QUrl>
#include <functional>

#include "core/app_update/app_version.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

enum class UpdateRequirement { none, recommended, required };

class UpdateGate : public QObject {
    Q_OBJECT
public:
    using VersionProvider = std::function<AppVersion()>;

    UpdateGate(QUrl configAddress, prefs::Preferences& preferences, VersionProvider versionProvider,
               QObject* parent = nullptr);

    const QUrl& address() const { return address_; }
    UpdateRequirement requirement() const;

    // Marks an update as required and notifies once; later calls change nothing. The HTTP client and
    // the socket service call it when the backend refuses this build.
    void requireUpdate();

Q_SIGNALS:
    void changed();

private:
    QUrl address_;
    prefs::Preferences& preferences_;
    VersionProvider versionProvider_;
    bool forced_ = false;
};

}  // namespace zt
