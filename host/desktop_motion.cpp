/*
 * Reads and follows the session's animation switch from two sources, the settings portal on D-Bus
 * and the gsettings tool. Both speak of animations being enabled, while the results and callbacks
 * here say disabled, so the value is turned round on its way out. readDesktopMotion asks the
 * portal first and reports whether it knew; that answer goes to DesktopMotionWatch, which then
 * listens to the portal's signal or to a gsettings monitor child. The one-time readers block the
 * calling thread for a bounded time, and the watch reports through its event loop.
 */
#include "host/desktop_motion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>

namespace zt::host {

namespace {

// Used for both sources: the portal takes the schema name as its namespace.
const QString kSchema = QStringLiteral("org.gnome.desktop.interface");
const QString kKey = QStringLiteral("enable-animations");
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");

// Unwraps as many variant layers as there are, since Read's answer has one more than the change
// signal's value. The type check is strict because QVariant::toBool would also turn numbers and
// strings into a bool.
std::optional<bool> boolIn(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    if (value.userType() != QMetaType::Bool) {
        return std::nullopt;
    }
    return value.toBool();
}

}  // namespace

std::optional<bool> portalEnableAnimations() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("Read"));
    call << kSchema << kKey;
    const QDBusMessage answer = bus.call(call, QDBus::Block, 500);
    // A missing service, an unknown key and a timeout all come back as an error message, which
    // ends here as none.
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
        return std::nullopt;
    }
    // Read answers a variant that holds the value's variant.
    return boolIn(answer.arguments().first());
}

std::optional<bool> gsettingsEnableAnimations(const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("gsettings"), {QStringLiteral("get"), kSchema, kKey});
    // Starting and finishing have a second each, so a slow tool can hold the caller for about two
    // seconds.
    if (!process.waitForStarted(1000) || !process.waitForFinished(1000)) {
        process.kill();
        process.waitForFinished(100);
        return std::nullopt;
    }
    // Both are checked, as the exit code means nothing after a crash.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::nullopt;
    }
    const QByteArray printed = process.readAllStandardOutput().trimmed();
    if (printed == "true") {
        return true;
    }
    if (printed == "false") {
        return false;
    }
    return std::nullopt;
}

DesktopMotionReading readDesktopMotion(const std::function<std::optional<bool>()>& portal,
                                       const std::function<std::optional<bool>()>& gsettings) {
    // The condition asks whether there is a value, not whether it is true. A portal that answers
    // false gives {true, true}, and gsettings is not asked. An empty function counts as a source
    // that knows nothing.
    if (const std::optional<bool> enabled = portal ? portal() : std::nullopt) {
        return {!*enabled, true};
    }
    if (const std::optional<bool> enabled = gsettings ? gsettings() : std::nullopt) {
        return {!*enabled, false};
    }
    return {};
}

DesktopMotionReading readDesktopMotion() {
    // Passed as functions, so the gsettings process starts only when the portal gave no value.
    return readDesktopMotion(portalEnableAnimations, [] {
        return gsettingsEnableAnimations(QProcessEnvironment::systemEnvironment());
    });
}

DesktopMotionWatch::DesktopMotionWatch(Changed changed, bool portalKnows, QObject* parent)
    : QObject(parent), changed_(std::move(changed)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // SLOT is matched by its text at run time, so the signature must stay the same as
    // portalSettingChanged's. If connecting fails, the watch falls back to gsettings.
    if (portalKnows && bus.isConnected() &&
        bus.connect(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"), this,
                    SLOT(portalSettingChanged(QString, QString, QDBusVariant)))) {
        source_ = QStringLiteral("portal");
        return;
    }
    follow(QProcessEnvironment::systemEnvironment());
}

DesktopMotionWatch::DesktopMotionWatch(Changed changed, const QProcessEnvironment& environment, QObject* parent)
    : QObject(parent), changed_(std::move(changed)) {
    follow(environment);
}

DesktopMotionWatch::~DesktopMotionWatch() {
    if (source_ == QStringLiteral("portal")) {
        QDBusConnection::sessionBus().disconnect(kPortalService, kPortalPath, kPortalSettings,
                                                 QStringLiteral("SettingChanged"), this,
                                                 SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    }
    if (monitor_) {
        // Disconnected before the kill, since waiting for the child can still deliver output,
        // which would call changed_ during destruction.
        monitor_->disconnect(this);
        monitor_->kill();
        monitor_->waitForFinished(500);
    }
}

void DesktopMotionWatch::follow(const QProcessEnvironment& environment) {
    monitor_ = std::make_unique<QProcess>();
    monitor_->setProcessEnvironment(environment);
    monitor_->setProcessChannelMode(QProcess::SeparateChannels);
    connect(monitor_.get(), &QProcess::readyReadStandardOutput, this, &DesktopMotionWatch::readMonitor);
    monitor_->start(QStringLiteral("gsettings"), {QStringLiteral("monitor"), kSchema, kKey});
    if (!monitor_->waitForStarted(1000)) {
        // With no child there is nothing to follow: source_ stays empty and the destructor skips
        // the monitor.
        monitor_.reset();
        return;
    }
    source_ = QStringLiteral("gsettings");
}

void DesktopMotionWatch::readMonitor() {
    // Output arrives in arbitrary pieces, so an unfinished line waits in pending_. "enable-anim"
    // followed by "ations: false" and a newline makes one line and one call, changed_(true).
    pending_ += monitor_->readAllStandardOutput();
    qsizetype end = 0;
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        // The line is already out of pending_ when the callback runs. The callback must not delete
        // the watch, as the loop goes on using its members.
        if (const std::optional<bool> enabled = monitorLine(line); enabled && changed_) {
            changed_(!*enabled);
        }
    }
    // A line that never ends is not one the tool prints.
    if (pending_.size() > 4096) {
        pending_.clear();
    }
}

std::optional<bool> DesktopMotionWatch::monitorLine(const QByteArray& line) {
    const QByteArray trimmed = line.trimmed();
    // The colon is part of the prefix, so a longer key that begins with the same name does not
    // match.
    const QByteArray prefix = kKey.toLatin1() + ':';
    if (!trimmed.startsWith(prefix)) {
        return std::nullopt;
    }
    const QByteArray value = trimmed.mid(prefix.size()).trimmed();
    if (value == "true") {
        return true;
    }
    if (value == "false") {
        return false;
    }
    return std::nullopt;
}

void DesktopMotionWatch::portalSettingChanged(const QString& nameSpace, const QString& key,
                                              const QDBusVariant& value) {
    // The portal sends this signal for its other settings as well, so both names must match.
    if (nameSpace != kSchema || key != kKey) {
        return;
    }
    if (const std::optional<bool> enabled = boolIn(value.variant()); enabled && changed_) {
        changed_(!*enabled);
    }
}

}  // namespace zt::host
