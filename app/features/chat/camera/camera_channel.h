#pragma once
// The application's side of a native camera service over the method channel
// "com.zantu.zantu_app/camera": what the camera can do, the camera and microphone permissions, the
// system settings, and a shot taken with the system's own camera.
//
//     const CameraChannel& camera = CameraChannel::instance();
//     std::optional<CameraNativeInfo> info = co_await camera.info();          // none on the desktop
//     CameraPermissions p = co_await camera.permissions();                     // throws without a handler
//
// No handler answers the channel on the desktop: `info` gives none, the permission calls fail (the
// camera screen shows its failed notice), `openSettings` gives false, and a system capture fails with
// SystemCameraException(failed). UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QPointer>
#include <QString>
#include <optional>
#include <stdexcept>

#include "core/utils/picked_file.h"
#include "engine/encodable_value.h"

namespace zt::engine {
class BinaryMessenger;
}

namespace zt {

inline constexpr char kCameraChannel[] = "com.zantu.zantu_app/camera";

enum class CameraShotKind { photo, video };
QString cameraShotKindName(CameraShotKind kind);

struct CameraShot {
    CameraShotKind kind = CameraShotKind::photo;
    PickedFile file{QString()};
    // "CameraShot(photo, /path)".
    QString toString() const;
};

struct CameraNativeInfo {
    int version = 0;
    bool camera = true;
    bool video = true;
    QHash<QString, bool> flash;

    // None for no answer or a "version" that is not an integer.
    static std::optional<CameraNativeInfo> fromMap(const engine::EncodableValue& answer);
};

enum class CameraAccess { granted, askable, blocked };
QString cameraAccessName(CameraAccess access);

struct CameraPermissions {
    CameraAccess camera = CameraAccess::askable;
    CameraAccess microphone = CameraAccess::askable;

    static CameraPermissions fromMap(const engine::EncodableValue& answer);
    QString toString() const;
    bool operator==(const CameraPermissions&) const = default;
};

enum class SystemCameraProblem { noCamera, notAllowed, busy, failed };
QString systemCameraProblemName(SystemCameraProblem problem);

class SystemCameraException : public std::runtime_error {
public:
    SystemCameraException(SystemCameraProblem problem, QString message);
    SystemCameraProblem problem() const { return problem_; }
    const QString& message() const { return message_; }

private:
    SystemCameraProblem problem_;
    QString message_;
};

// A call of the channel that failed (no handler, an error answer); its text names why.
class CameraChannelError : public std::runtime_error {
public:
    CameraChannelError(bool missingHandler, const QString& text);
    bool missingHandler() const { return missingHandler_; }

private:
    bool missingHandler_;
};

// The native side answered with an error (its code and message kept).
class CameraPlatformError : public std::runtime_error {
public:
    CameraPlatformError(QString code, QString message);
    const QString& code() const { return code_; }
    const QString& message() const { return message_; }

private:
    QString code_;
    QString message_;
};

class CameraChannel {
public:
    static constexpr int kInfoLimitMs = 3000;
    static constexpr double kMaxDurationSeconds = 120.0;

    // The application's messenger by default (DesktopWindow::messenger()).
    explicit CameraChannel(engine::BinaryMessenger* messenger = nullptr);
    static const CameraChannel& instance();

    QCoro::Task<std::optional<CameraNativeInfo>> info() const;
    QCoro::Task<CameraPermissions> permissions() const;
    QCoro::Task<CameraPermissions> requestPermissions(bool microphone) const;
    QCoro::Task<bool> openSettings() const;
    QCoro::Task<std::optional<CameraShot>> captureWithSystemCamera(bool video) const;
    // None for no answer (cancelled); throws SystemCameraException(failed) for anything malformed.
    static std::optional<CameraShot> shotFrom(const engine::EncodableValue& answer);

private:
    QCoro::Task<engine::EncodableValue> call(QString method, engine::EncodableValue arguments) const;

    QPointer<engine::BinaryMessenger> messenger_;
};

}  // namespace zt
