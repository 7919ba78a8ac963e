/*
 * Drives a camera through the platform interface, from listing the lenses to a session that takes
 * photos and videos. A listing fills the table that opening looks lenses up in, so it has to come
 * first. Opening creates the camera, waits a limited time for it to start and hands its id to a
 * session, or disposes of it again on failure. The session passes that id with each call and turns
 * the interface's signals into its own. It refers to the interface and the clock without owning
 * them, so both must outlive it.
 */
#include "features/chat/camera/camera_capture.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <stdexcept>

#include "core/errors/app_exception.h"
#include "features/chat/camera/camera_channel.h"
#include "libs/async/clock.h"
#include "libs/async/shared_result.h"
#include "libs/async/timeout.h"
#include "libs/private_files/private_files.h"

Q_LOGGING_CATEGORY(lcCameraCapture, "zt.chat.camera.capture")

namespace zt {

using namespace Qt::Literals::StringLiterals;

CameraInterface::~CameraInterface() = default;

// Returns a reference to the one static pointer, so a platform registers its interface by
// assigning to the result. It is null until then.
CameraInterface*& CameraInterface::registered() {
    static CameraInterface* none = nullptr;
    return none;
}

QString CameraLens::toString() const {
    return u"CameraLens("_s + name + u", "_s + (front ? u"front"_s : u"back"_s) + u')';
}

// --- the session ---------------------------------------------------------------------------------

CameraXOpen::CameraXOpen(CameraInterface& camera, int cameraId, QSizeF previewSize, QString workFolder,
                         async::Clock& clock)
    : camera_(camera),
      cameraId_(cameraId),
      previewSize_(previewSize),
      workFolder_(std::move(workFolder)),
      clock_(clock) {
    // Followed even while recording, when the shown orientation stays fixed, so that the preview
    // is right as soon as the recording ends.
    connect(&camera_, &CameraInterface::deviceOrientationChanged, this, [this](DeviceOrientation o) {
        device_ = o;
        Q_EMIT orientationChanged();
    });
    connect(&camera_, &CameraInterface::cameraError, this, [this](int id, const QString& description) {
        // The signal carries the id of the camera that failed, and errors of other cameras are not
        // this session's.
        if (id == cameraId_ && !closed_) {
            Q_EMIT failure(description);
        }
    });
}

CameraXOpen::~CameraXOpen() = default;

DeviceOrientation CameraXOpen::shownOrientation() const {
    return recording_.value_or(device_);
}

int CameraXOpen::previewQuarterTurns() const {
    // Relies on the order of the enum's values: portraitUp is 0 turns, landscapeRight 1,
    // portraitDown 2 and landscapeLeft 3. Reordering them would turn the preview wrongly.
    return int(shownOrientation());
}

// The preview size is taken as that of a landscape picture: 1920 by 1080 gives about 1.78 in
// landscape and 0.5625 in portrait.
double CameraXOpen::previewAspect() const {
    const double ratio = previewSize_.width() > 0 && previewSize_.height() > 0
                             ? previewSize_.width() / previewSize_.height()
                             : 16.0 / 9.0;
    const DeviceOrientation o = shownOrientation();
    const bool landscape = o == DeviceOrientation::landscapeLeft || o == DeviceOrientation::landscapeRight;
    return landscape ? ratio : 1.0 / ratio;
}

QWidget* CameraXOpen::preview(QWidget* parent) {
    return camera_.buildPreview(cameraId_, parent);
}

QCoro::Task<PickedFile> CameraXOpen::takePhoto() {
    QCoro::Task<QString> taking = camera_.takePicture(cameraId_);
    const QString path = co_await std::move(taking);
    co_return PickedFile(path);
}

QCoro::Task<void> CameraXOpen::startRecording() {
    if (!private_files::ensureFolder(workFolder_)) {
        throw std::runtime_error("cannot create " + workFolder_.toStdString());
    }
    const QString path =
        workFolder_ + u"/VID_"_s + QString::number(clock_.now().toMSecsSinceEpoch()) + u".mp4"_s;
    // The path and the orientation are kept before the camera is asked to start. The path lets
    // `stopRecording` find the file if the camera later fails to hand it over, and the orientation
    // holds the preview still when the device is turned.
    recordingPath_ = path;
    recording_ = device_;
    Q_EMIT orientationChanged();
    QCoro::Task<void> starting = camera_.startVideoCapturing(cameraId_, path);
    co_await std::move(starting);
}

QCoro::Task<PickedFile> CameraXOpen::stopRecording() {
    // Taking the path out before the wait means it serves one stop only: a later stop without a
    // new recording has no file to fall back on.
    const std::optional<QString> remembered = std::exchange(recordingPath_, std::nullopt);
    recording_.reset();
    Q_EMIT orientationChanged();
    std::exception_ptr failed;
    try {
        QCoro::Task<QString> stopping = camera_.stopVideoRecording(cameraId_);
        const QString path = co_await std::move(stopping);
        co_return PickedFile(path);
    } catch (...) {
        failed = std::current_exception();
    }
    // A recording the system ended on its own still counts when its file holds something.
    if (remembered && QFileInfo(*remembered).exists() && QFileInfo(*remembered).size() > 0) {
        qCInfo(lcCameraCapture).noquote()
            << u"🎥 Recording ended by the system ("_s + failureText(failed) + u"); keeping its file"_s;
        co_return PickedFile(*remembered);
    }
    // With no file, or an empty one, the caller gets the camera's own error.
    std::rethrow_exception(failed);
}

QCoro::Task<void> CameraXOpen::setFlash(CameraFlash flash) {
    const CameraFlashMode mode = flash == CameraFlash::off         ? CameraFlashMode::off
                                 : flash == CameraFlash::automatic ? CameraFlashMode::automatic
                                                                   : CameraFlashMode::always;
    QCoro::Task<void> setting = camera_.setFlashMode(cameraId_, mode);
    co_await std::move(setting);
}

// Torch and flash share the camera's single mode. Switching the torch off sends `off`, not the
// flash chosen earlier, so a caller that wants that one back has to call `setFlash` again.
QCoro::Task<void> CameraXOpen::setTorch(bool on) {
    QCoro::Task<void> setting =
        camera_.setFlashMode(cameraId_, on ? CameraFlashMode::torch : CameraFlashMode::off);
    co_await std::move(setting);
}

QCoro::Task<void> CameraXOpen::close() {
    if (closed_) {
        co_return;
    }
    // Set before the wait, so a second call returns at once and the camera is disposed of only
    // once. That second call does not wait for the first to finish.
    closed_ = true;
    disconnect(&camera_, nullptr, this, nullptr);
    try {
        QCoro::Task<void> disposing = camera_.dispose(cameraId_);
        co_await std::move(disposing);
    } catch (const std::exception& error) {
        // A failed close is logged and not thrown, as the session counts as closed either way.
        qCWarning(lcCameraCapture).noquote() << u"⚠️ Camera close failed: "_s + failureText(error);
    }
}

// --- listing and opening -------------------------------------------------------------------------

CameraXCapture::CameraXCapture(const CameraChannel& channel, CameraInterface& camera,
                               std::function<QString()> temporaryFolder, async::Clock* clock)
    : channel_(channel),
      camera_(camera),
      temporary_(std::move(temporaryFolder)),
      clock_(clock ? *clock : async::defaultClock()) {}

QCoro::Task<QList<CameraLens>> CameraXCapture::lenses() {
    QCoro::Task<QList<CameraDescription>> listing = camera_.availableCameras();
    const QList<CameraDescription> cameras = co_await std::move(listing);
    QCoro::Task<std::optional<CameraNativeInfo>> asking = channel_.info();
    const std::optional<CameraNativeInfo> info = co_await std::move(asking);
    // Without native information each lens is listed as having no flash.
    const QHash<QString, bool> flash = info ? info->flash : QHash<QString, bool>();
    // Cleared only after both waits, so the previous listing stays usable until the new one is
    // there, or if fetching it throws.
    byName_.clear();
    QList<CameraLens> lenses;
    for (const CameraDescription& c : cameras) {
        // External cameras enter the table but not the result, so `open` would still find one by
        // its name.
        byName_.insert(c.name, c);
        if (c.direction == CameraLensDirection::external) {
            continue;
        }
        lenses.append(
            CameraLens{c.name, c.direction == CameraLensDirection::front, flash.value(c.name, false)});
    }
    co_return lenses;
}

QCoro::Task<std::unique_ptr<CameraXOpen>> CameraXCapture::open(CameraLens lens, bool enableAudio) {
    const auto found = byName_.constFind(lens.name);
    if (found == byName_.constEnd()) {
        throw std::logic_error("unknown lens " + lens.name.toStdString());
    }
    QCoro::Task<int> creating = camera_.createCamera(*found, enableAudio);
    const int id = co_await std::move(creating);
    std::exception_ptr failed;
    try {
        async::SharedResult<CameraInitialized> init = async::shared(camera_.initializeCamera(id));
        QCoro::Task<std::optional<CameraInitialized>> bounded = async::waitAtMost(clock_, kInitLimitMs, init);
        const std::optional<CameraInitialized> ready = co_await std::move(bounded);
        // An empty result means the time limit passed. The 10 s in the message repeats
        // `kInitLimitMs`, so the two have to change together.
        if (!ready) {
            throw std::runtime_error("the camera did not start within 10 s");
        }
        // Only the path is put together here; `startRecording` creates the folder when it is first
        // needed.
        const QString folder = temporary_() + u"/camera"_s;
        co_return std::make_unique<CameraXOpen>(
            camera_, id, QSizeF(ready->previewWidth, ready->previewHeight), folder, clock_);
    } catch (...) {
        // The error is carried out of the handler because C++ does not allow `co_await` inside a
        // catch block, and disposing has to be awaited.
        failed = std::current_exception();
    }
    // The camera was already created, so it is released before the error goes on. A failure to
    // dispose is dropped, since it would hide the reason the opening failed.
    try {
        QCoro::Task<void> disposing = camera_.dispose(id);
        co_await std::move(disposing);
    } catch (...) {
    }
    std::rethrow_exception(failed);
}

}  // namespace zt
