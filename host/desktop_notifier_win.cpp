// The Windows form of the notifier: Windows has no notification service on a session bus, so the
// notifier reports none and the host shows its notifications as the tray icon's balloons
// (QSystemTrayIcon's messages, which are the shell's balloons there).
#include <QTimer>

#include "host/desktop_notifier.h"

namespace zt::host {

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {}

void DesktopNotifier::notify(const QString&, const QString&, std::function<void(bool shown)> done) {
    QTimer::singleShot(0, this, [done = std::move(done)] {
        if (done) {
            done(false);
        }
    });
}

void DesktopNotifier::closeShown() {}

void DesktopNotifier::onActionInvoked(uint, const QString&) {}

void DesktopNotifier::onClosed(uint, uint) {}

}  // namespace zt::host
