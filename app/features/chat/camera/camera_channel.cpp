/*
 * Carries camera requests over a method channel and turns the loosely typed answers into C++
 * values or typed exceptions. The requests go through `call`, which returns the success value or
 * throws; the public coroutines differ in what they do with a failure. `info` and `openSettings`
 * log it and fall back to none or false, the permission calls let it through, and the system
 * capture maps it to a SystemCameraProblem where it can. Parsing is lenient for capabilities and
 * permissions, where defaults fill gaps, but strict for a shot, which must be complete.
 */
#include "features/chat/camera/camera_channel.h"

#include <QLoggingCategory>
#include <QTimer>

#include "core/desktop/desktop_window.h"
#include "engine/method_channel.h"
#include "libs/async/shared_result.h"
#include "libs/async/timeout.h"

Q_LOGGING_CATEGORY(lcCameraChannel, "zt.chat.camera.channel")

namespace zt {

using namespace Qt::Literals::StringLiterals;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodResponse;

namespace {

// True just for a key that is present and holds the bool false. A missing key or another type,
// such as the integer 0, gives false, so the callers leave that capability switched on.
bool exactlyFalse(const EncodableMap& map, const QString& key) {
    const EncodableValue* v = engine::findValue(map, key);
    return v && v->is<bool>() && !*v->getIf<bool>();
}

// Falls back to askable for a missing map, a missing key, a value that is not a string or an
// unknown word. An unclear answer thus never counts as granted or blocked.
CameraAccess accessOf(const EncodableMap* map, const QString& key) {
    const EncodableValue* v = map ? engine::findValue(*map, key) : nullptr;
    const QString* text = v ? v->getIf<QString>() : nullptr;
    if (text && *text == "granted"_L1) {
        return CameraAccess::granted;
    }
    if (text && *text == "blocked"_L1) {
        return CameraAccess::blocked;
    }
    return CameraAccess::askable;
}

}  // namespace

QString cameraShotKindName(CameraShotKind kind) {
    return kind == CameraShotKind::photo ? u"photo"_s : u"video"_s;
}

QString CameraShot::toString() const {
    return u"CameraShot("_s + cameraShotKindName(kind) + u", "_s + file.path() + u')';
}

QString cameraAccessName(CameraAccess access) {
    switch (access) {
        case CameraAccess::granted:
            return u"granted"_s;
        case CameraAccess::askable:
            return u"askable"_s;
        case CameraAccess::blocked:
            return u"blocked"_s;
    }
    // Reached just for a value outside the enum; the name is then a null string.
    return {};
}

QString systemCameraProblemName(SystemCameraProblem problem) {
    // Indexed by the enum's value, so the names must stay in the order of SystemCameraProblem, and
    // a new problem needs its name at the same position.
    static const char* const names[] = {"noCamera", "notAllowed", "busy", "failed"};
    return QString::fromLatin1(names[int(problem)]);
}

// The base is initialised before the members, so `message` is still intact when the what() text is
// built and is moved from only afterwards.
SystemCameraException::SystemCameraException(SystemCameraProblem problem, QString message)
    : std::runtime_error(
          QString(u"SystemCameraException("_s + systemCameraProblemName(problem) + u": "_s + message + u')')
              .toStdString()),
      problem_(problem),
      message_(std::move(message)) {}

// what() joins both parts as "code: message", while the code is also kept apart, so that
// captureWithSystemCamera can compare it without parsing text.
CameraPlatformError::CameraPlatformError(QString code, QString message)
    : std::runtime_error(QString(code + u": "_s + message).toStdString()),
      code_(std::move(code)),
      message_(std::move(message)) {}

CameraChannelError::CameraChannelError(bool missingHandler, const QString& text)
    : std::runtime_error(text.toStdString()), missingHandler_(missingHandler) {}

std::optional<CameraNativeInfo> CameraNativeInfo::fromMap(const EncodableValue& answer) {
    const auto* map = answer.getIf<EncodableMap>();
    if (!map) {
        return std::nullopt;
    }
    const EncodableValue* version = engine::findValue(*map, u"version"_s);
    // A version of zero or below passes here; `info` is what turns it into none.
    const std::optional<int64_t> number = version ? version->asInteger() : std::nullopt;
    if (!number) {
        return std::nullopt;
    }
    CameraNativeInfo info;
    info.version = int(*number);
    info.camera = !exactlyFalse(*map, u"camera"_s);
    info.video = !exactlyFalse(*map, u"video"_s);
    // A missing or malformed "flash" leaves the hash empty. Keys that are not strings are skipped,
    // and a value that is not a bool is stored as false: {"back": true, "front": 1} gives back
    // true and front false.
    if (const EncodableValue* flash = engine::findValue(*map, u"flash"_s)) {
        if (const auto* lenses = flash->getIf<EncodableMap>()) {
            for (const auto& [key, value] : *lenses) {
                if (const QString* name = key.getIf<QString>()) {
                    info.flash.insert(*name, value.is<bool>() && *value.getIf<bool>());
                }
            }
        }
    }
    return info;
}

CameraPermissions CameraPermissions::fromMap(const EncodableValue& answer) {
    // An answer that is not a map leaves a null pointer here, and both accesses become askable.
    const auto* map = answer.getIf<EncodableMap>();
    return {accessOf(map, u"camera"_s), accessOf(map, u"microphone"_s)};
}

QString CameraPermissions::toString() const {
    return u"CameraPermissions(camera: "_s + cameraAccessName(camera) + u", microphone: "_s +
           cameraAccessName(microphone) + u')';
}

CameraChannel::CameraChannel(engine::BinaryMessenger* messenger)
    : messenger_(messenger ? messenger : DesktopWindow::messenger()) {}

const CameraChannel& CameraChannel::instance() {
    // Built on first use and kept from then on, so the default messenger is read once, at that
    // moment; one installed later is not picked up.
    static const CameraChannel channel;
    return channel;
}

// Both parameters are taken by value, so they live in the coroutine's frame: a caller's
// temporaries may be gone by the time the answer comes, and `method` is still needed for the error
// texts.
QCoro::Task<EncodableValue> CameraChannel::call(QString method, EncodableValue arguments) const {
    const engine::MethodChannel channel(messenger_.data(), QString::fromLatin1(kCameraChannel));
    QCoro::Task<MethodResponse> asked = channel.invoke(method, arguments);
    const MethodResponse response = co_await std::move(asked);
    switch (response.kind) {
        case MethodResponse::Kind::Success:
            co_return response.value;
        case MethodResponse::Kind::Unavailable:
            // The true flag marks a channel that has no handler at all. `info` and the system
            // capture treat this case differently from a handler that does not know the method.
            throw CameraChannelError(true, u"MissingPluginException(No implementation found for method "_s +
                                               method + u" on channel "_s +
                                               QString::fromLatin1(kCameraChannel) + u')');
        case MethodResponse::Kind::NotImplemented:
            throw CameraChannelError(false, method + u" is not implemented"_s);
        case MethodResponse::Kind::Error:
            break;
    }
    // A platform error keeps its code for the capture's table.
    throw CameraPlatformError(response.error.code, response.error.message);
}

QCoro::Task<std::optional<CameraNativeInfo>> CameraChannel::info() const {
    try {
        async::SharedResult<EncodableValue> answer = async::shared(call(u"capabilities"_s, EncodableValue()));
        QCoro::Task<std::optional<EncodableValue>> bounded =
            async::waitAtMost(async::defaultClock(), kInfoLimitMs, answer);
        const std::optional<EncodableValue> value = co_await std::move(bounded);
        if (!value) {
            // Thrown to reach the handler below, so a timeout is logged and gives none like other
            // failures. The text repeats kInfoLimitMs (3000) as 3 s, and both must change
            // together.
            throw std::runtime_error("no answer within 3 s");
        }
        const std::optional<CameraNativeInfo> info = CameraNativeInfo::fromMap(*value);
        if (info && info->version > 0) {
            co_return info;
        }
        co_return std::nullopt;
    } catch (const CameraChannelError& error) {
        // A missing handler stays out of the log, because it is the normal state on the desktop.
        // This handler must come before the one for std::exception, which would catch the same
        // error and log it.
        if (!error.missingHandler()) {
            qCWarning(lcCameraChannel).noquote()
                << u"⚠️ Camera channel: no answer ("_s + QString::fromUtf8(error.what()) + u')';
        }
    } catch (const std::exception& error) {
        qCWarning(lcCameraChannel).noquote()
            << u"⚠️ Camera channel: no answer ("_s + QString::fromUtf8(error.what()) + u')';
    }
    co_return std::nullopt;
}

QCoro::Task<CameraPermissions> CameraChannel::permissions() const {
    QCoro::Task<EncodableValue> asked = call(u"permissions"_s, EncodableValue());
    const EncodableValue answer = co_await std::move(asked);
    co_return CameraPermissions::fromMap(answer);
}

QCoro::Task<CameraPermissions> CameraChannel::requestPermissions(bool microphone) const {
    QCoro::Task<EncodableValue> asked =
        call(u"requestPermissions"_s, EncodableMap{{"microphone", microphone}});
    const EncodableValue answer = co_await std::move(asked);
    co_return CameraPermissions::fromMap(answer);
}

QCoro::Task<bool> CameraChannel::openSettings() const {
    try {
        QCoro::Task<EncodableValue> asked = call(u"openSettings"_s, EncodableValue());
        const EncodableValue answer = co_await std::move(asked);
        // An answer that is not a bool counts as not opened.
        co_return answer.is<bool>() && *answer.getIf<bool>();
    } catch (const std::exception& error) {
        qCWarning(lcCameraChannel).noquote()
            << u"⚠️ Camera channel: settings did not open ("_s + QString::fromUtf8(error.what()) + u')';
    }
    co_return false;
}

QCoro::Task<std::optional<CameraShot>> CameraChannel::captureWithSystemCamera(bool video) const {
    EncodableValue answer;
    try {
        QCoro::Task<EncodableValue> asked =
            call(u"capture"_s, EncodableMap{{"video", video}, {"maxDuration", kMaxDurationSeconds}});
        answer = co_await std::move(asked);
    } catch (const CameraPlatformError& error) {
        // A code outside the three known ones becomes failed, and the original code stays in the
        // text: code "busy" with message "in use" gives busy and "busy: in use".
        const SystemCameraProblem problem = error.code() == "noCamera"_L1 ? SystemCameraProblem::noCamera
                                            : error.code() == "notAllowed"_L1
                                                ? SystemCameraProblem::notAllowed
                                            : error.code() == "busy"_L1 ? SystemCameraProblem::busy
                                                                        : SystemCameraProblem::failed;
        throw SystemCameraException(problem, error.code() + u": "_s + error.message());
    } catch (const CameraChannelError& error) {
        if (!error.missingHandler()) {
            // A handler that does not implement the method is passed on unchanged, so a caller can
            // also meet CameraChannelError here.
            throw;
        }
        throw SystemCameraException(SystemCameraProblem::failed, QString::fromUtf8(error.what()));
    }
    // Runs outside the try, so the exception for a malformed shot leaves as it was thrown.
    co_return shotFrom(answer);
}

std::optional<CameraShot> CameraChannel::shotFrom(const EncodableValue& answer) {
    if (answer.isNull()) {
        return std::nullopt;
    }
    const auto* map = answer.getIf<EncodableMap>();
    const EncodableValue* path = map ? engine::findValue(*map, u"path"_s) : nullptr;
    const EncodableValue* kind = map ? engine::findValue(*map, u"kind"_s) : nullptr;
    const QString* pathText = path ? path->getIf<QString>() : nullptr;
    const QString* kindText = kind ? kind->getIf<QString>() : nullptr;
    // Path and kind must both be usable; a path alone is not enough, since the kind also decides
    // the MIME type.
    if (pathText && !pathText->isEmpty() && kindText &&
        (*kindText == "photo"_L1 || *kindText == "video"_L1)) {
        const bool photo = *kindText == "photo"_L1;
        CameraShot shot;
        shot.kind = photo ? CameraShotKind::photo : CameraShotKind::video;
        // The type follows the kind and not the file's extension: a video whose path ends in .mp4
        // is still labelled video/quicktime.
        shot.file = PickedFile(*pathText).withMimeType(photo ? u"image/jpeg"_s : u"video/quicktime"_s);
        return shot;
    }
    throw SystemCameraException(SystemCameraProblem::failed, engine::describe(answer));
}

}  // namespace zt
