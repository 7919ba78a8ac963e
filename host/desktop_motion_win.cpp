// The Windows form of the desktop's animation setting: the system's "Show animations in Windows"
// (win32::ClientAreaAnimationsOff), read at start and followed through the settings-change broadcast
// that the system sends every top-level window.
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QProcess>

#include "host/desktop_motion.h"
#include "host/win32/motion_win32.h"
#include "host/win32/win32_api.h"

#ifndef SPI_SETCLIENTAREAANIMATION
#define SPI_SETCLIENTAREAANIMATION 0x1043
#endif

namespace zt::host {

namespace {

// Hears WM_SETTINGCHANGE for the animation flag on the windows of this thread while it lives.
class SettingChangeFilter : public QObject, public QAbstractNativeEventFilter {
public:
    SettingChangeFilter(DesktopMotionWatch::Changed changed, QObject* parent)
        : QObject(parent), changed_(std::move(changed)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~SettingChangeFilter() override {
        if (QCoreApplication::instance() != nullptr) {
            QCoreApplication::instance()->removeNativeEventFilter(this);
        }
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG" || message == nullptr || !changed_) {
            return false;
        }
        const MSG* msg = static_cast<const MSG*>(message);
        // Every top-level window gets the broadcast: one reading per change is enough.
        if (msg->message == WM_SETTINGCHANGE && msg->wParam == SPI_SETCLIENTAREAANIMATION &&
            msg->time != lastTime_) {
            lastTime_ = msg->time;
            changed_(win32::ClientAreaAnimationsOff());
        }
        return false;
    }

private:
    DesktopMotionWatch::Changed changed_;
    DWORD lastTime_ = 0;
};

}  // namespace

std::optional<bool> portalEnableAnimations() {
    return std::nullopt;
}

std::optional<bool> gsettingsEnableAnimations(const QProcessEnvironment&) {
    return std::nullopt;
}

DesktopMotionReading readDesktopMotion() {
    return {win32::ClientAreaAnimationsOff(), false};
}

DesktopMotionWatch::DesktopMotionWatch(Changed changed, bool, QObject* parent)
    : QObject(parent), changed_(std::move(changed)) {
    if (QCoreApplication::instance() != nullptr) {
        new SettingChangeFilter(changed_, this);
        source_ = QStringLiteral("system");
    }
}

DesktopMotionWatch::~DesktopMotionWatch() = default;

void DesktopMotionWatch::portalSettingChanged(const QString&, const QString&, const QDBusVariant&) {}

}  // namespace zt::host
