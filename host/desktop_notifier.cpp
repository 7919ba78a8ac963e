/*
 * Sends notifications over the session bus and ties the replies and signals that come back to one
 * remembered id. The id returned by a successful Notify goes into the next Notify as the one to
 * replace, decides which clicks count, and is what a withdrawal names. It drops to 0 when that
 * notification closes or is withdrawn. Without a bus at construction, nothing is subscribed or
 * sent.
 */
#include "host/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include "host/host_log.h"

namespace zt::host {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    connected_ = bus.isConnected();
    if (!connected_) {
        return;
    }
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onClosed(uint, uint)));
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QStringList> reply = *w;
        // A failed reply leaves escaping on: at worst a plain-text service shows the entities
        // literally.
        if (reply.isValid()) {
            bodyMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
        }
        w->deleteLater();
    });
}

QString DesktopNotifier::escapeMarkup(const QString& text) {
    return text.toHtmlEscaped();
}

void DesktopNotifier::notify(const QString& title, const QString& body, std::function<void(bool)> done) {
    if (!connected_) {
        done(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // An id of 0 asks for a new notification, any other replaces that one; -1 leaves the expiry
    // time to the service. The argument types make up the D-Bus signature, hence the explicit
    // qint32.
    call << QStringLiteral("Zantux") << shownId_ << QStringLiteral("zantux") << title
         << (bodyMarkup_ ? escapeMarkup(body) : body) << QStringList{QStringLiteral("default"), QString()}
         << QVariantMap() << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, done = std::move(done)](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<uint> reply = *w;
                w->deleteLater();
                if (!reply.isValid()) {
                    qCInfo(lcHost).noquote() << "notification service refused:" << reply.error().name();
                    done(false);
                    return;
                }
                // The next call replaces this id, and clicks are matched against it from here on.
                shownId_ = reply.value();
                done(true);
            });
}

void DesktopNotifier::closeShown() {
    if (!connected_ || shownId_ == 0) {
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << shownId_;
    QDBusConnection::sessionBus().asyncCall(call);
    // Cleared without waiting for the reply, so the next notify opens a new notification and the
    // closing signal for this one no longer matches.
    shownId_ = 0;
}

void DesktopNotifier::onActionInvoked(uint id, const QString& action) {
    // The signal can concern another program's notification, so only the remembered id counts.
    if (id != 0 && id == shownId_ && action == QLatin1String("default")) {
        Q_EMIT clicked();
    }
}

void DesktopNotifier::onClosed(uint id, uint) {
    if (id == shownId_) {
        shownId_ = 0;
    }
}

}  // namespace zt::host
