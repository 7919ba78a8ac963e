#pragma once
// The Linux desktop session's animation setting, which the application takes as its reduced-motion
// setting: GNOME's "enable-animations" (org.gnome.desktop.interface), read through the desktop's
// settings portal when one answers on the session bus, else through the gsettings tool. Neither
// reachable (no session bus, no GNOME schema, a bare X server): animations stay on.
// `DesktopMotionWatch` follows the same setting while the program runs.

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <functional>
#include <memory>
#include <optional>

class QDBusVariant;
class QProcess;

namespace zt::host {

// The portal's "enable-animations" value; none when no portal answers within 500 ms or it has no
// such key.
std::optional<bool> portalEnableAnimations();
// The value `gsettings get org.gnome.desktop.interface enable-animations` prints, run with
// `environment`; none when the tool is missing, fails, takes over a second or prints anything but
// "true" or "false".
std::optional<bool> gsettingsEnableAnimations(const QProcessEnvironment& environment);

// One reading of the session's setting: whether it asks for no animations (the first source that
// knows, its setting turned round; false when none knows), and whether the portal was the one that
// knew, which is what the watch needs to choose what it follows.
struct DesktopMotionReading {
    bool disabled = false;
    bool portalKnows = false;
};
DesktopMotionReading readDesktopMotion(const std::function<std::optional<bool>()>& portal,
                                       const std::function<std::optional<bool>()>& gsettings);
// The same with the two readers above and this process's environment.
DesktopMotionReading readDesktopMotion();

// Tells `changed` each new reading of the session's animation setting (whether it asks for no
// animations) while it lives: through the settings portal's change signal when the portal knows the
// key, else through a `gsettings monitor` child, which it ends when it goes. Neither: it tells
// nothing. A reading may repeat the one before.
class DesktopMotionWatch : public QObject {
    Q_OBJECT
public:
    using Changed = std::function<void(bool disabled)>;

    // `portalKnows` is what a reading just made found (`DesktopMotionReading::portalKnows`), so the
    // portal is not asked a second time: true follows the portal's change signal, false gsettings.
    DesktopMotionWatch(Changed changed, bool portalKnows, QObject* parent = nullptr);
    // Follows gsettings alone, run with `environment` (tests).
    DesktopMotionWatch(Changed changed, const QProcessEnvironment& environment, QObject* parent = nullptr);
    ~DesktopMotionWatch() override;

    // What it follows: "portal", "gsettings", or empty for nothing.
    QString source() const { return source_; }
    // The value in a line `gsettings monitor` prints for the key ("enable-animations: false"); none
    // for any other line.
    static std::optional<bool> monitorLine(const QByteArray& line);

private Q_SLOTS:
    void portalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void follow(const QProcessEnvironment& environment);
    void readMonitor();

    Changed changed_;
    QString source_;
    std::unique_ptr<QProcess> monitor_;
    QByteArray pending_;
};

}  // namespace zt::host
