#include "host/desktop_motion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>

namespace zt::host {

namespace {

const QString kSchema = QStringLiteral("org.gnome.desktop.interface");
const QString kKey = QStringLiteral("enable-animations");

}  // namespace

std::optional<bool> portalEnableAnimations() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << kSchema << kKey;
    const QDBusMessage answer = bus.call(call, QDBus::Block, 500);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
        return std::nullopt;
    }
    // Read answers a variant that holds the value's variant.
    QVariant value = answer.arguments().first();
    while (value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    if (value.userType() != QMetaType::Bool) {
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<bool> gsettingsEnableAnimations(const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("gsettings"), {QStringLiteral("get"), kSchema, kKey});
    if (!process.waitForStarted(1000) || !process.waitForFinished(1000)) {
        process.kill();
        process.waitForFinished(100);
        return std::nullopt;
    }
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

bool desktopAnimationsDisabled(const std::function<std::optional<bool>()>& portal,
                               const std::function<std::optional<bool>()>& gsettings) {
    for (const auto& source : {portal, gsettings}) {
        if (const std::optional<bool> enabled = source ? source() : std::nullopt) {
            return !*enabled;
        }
    }
    return false;
}

bool desktopAnimationsDisabled() {
    return desktopAnimationsDisabled(portalEnableAnimations, [] {
        return gsettingsEnableAnimations(QProcessEnvironment::systemEnvironment());
    });
}

}  // namespace zt::host
