#pragma once
// The in-app camera's capture backend over a platform camera interface: `CameraXCapture` lists the
// usable lenses and opens one; the opened session (`CameraXOpen`) draws the preview, takes photos,
// records videos into "<temporary>/camera", switches the flash or torch, reports failures and closes.
//
//     CameraXCapture capture(CameraChannel::instance(), *CameraInterface::registered(), temporaryFolder);
//     QList<CameraLens> lenses = co_await capture.lenses();
//     std::unique_ptr<CameraXOpen> open = co_await capture.open(lenses.front(), true);
//
// This build registers no camera interface: the camera screen is opened only where one is.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/picked_file.h"

class QWidget;

namespace zt {

class CameraChannel;

namespace async {
class Clock;
}

enum class CameraLensDirection { front, back, external };
enum class DeviceOrientation { portraitUp, landscapeRight, portraitDown, landscapeLeft };
enum class CameraFlashMode { off, automatic, always, torch };
enum class CameraFlash { off, automatic, on };

struct CameraDescription {
    QString name;
    CameraLensDirection direction = CameraLensDirection::back;
};

struct CameraInitialized {
    int cameraId = 0;
    double previewWidth = 0;
    double previewHeight = 0;
};

// The platform's camera, a seam: which library serves it is the platform's choice. Calls may throw.
class CameraInterface : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CameraInterface() override;

    // The interface of this process; none unless a platform registers one (never in this build).
    static CameraInterface*& registered();

    virtual QCoro::Task<QList<CameraDescription>> availableCameras() = 0;
    // A camera at the very-high resolution preset, with or without sound; its id.
    virtual QCoro::Task<int> createCamera(CameraDescription camera, bool enableAudio) = 0;
    // Initialises the camera and answers its first initialisation event.
    virtual QCoro::Task<CameraInitialized> initializeCamera(int cameraId) = 0;
    virtual QCoro::Task<QString> takePicture(int cameraId) = 0;
    virtual QCoro::Task<void> startVideoCapturing(int cameraId, QString outputPath) = 0;
    virtual QCoro::Task<QString> stopVideoRecording(int cameraId) = 0;
    virtual QCoro::Task<void> setFlashMode(int cameraId, CameraFlashMode mode) = 0;
    virtual QCoro::Task<void> dispose(int cameraId) = 0;
    virtual QWidget* buildPreview(int cameraId, QWidget* parent) = 0;

Q_SIGNALS:
    void deviceOrientationChanged(zt::DeviceOrientation orientation);
    void cameraError(int cameraId, const QString& description);
};

struct CameraLens {
    QString name;
    bool front = false;
    bool hasFlash = false;
    // "CameraLens(<name>, front)".
    QString toString() const;
    bool operator==(const CameraLens&) const = default;
};

// One opened camera session.
class CameraXOpen : public QObject {
    Q_OBJECT
public:
    CameraXOpen(CameraInterface& camera, int cameraId, QSizeF previewSize, QString workFolder,
                async::Clock& clock);
    ~CameraXOpen() override;

    // The preview's width over height: the preview size's, 16/9 when either side is 0, inverted
    // unless the orientation is a landscape one.
    double previewAspect() const;
    // Clockwise quarter turns of the preview: the recording's orientation while recording, else the
    // device's.
    int previewQuarterTurns() const;
    DeviceOrientation shownOrientation() const;
    QWidget* preview(QWidget* parent);

    QCoro::Task<PickedFile> takePhoto();
    QCoro::Task<void> startRecording();
    QCoro::Task<PickedFile> stopRecording();
    QCoro::Task<void> setFlash(CameraFlash flash);
    QCoro::Task<void> setTorch(bool on);
    QCoro::Task<void> close();
    bool closed() const { return closed_; }
    std::optional<QString> recordingPath() const { return recordingPath_; }

Q_SIGNALS:
    void failure(const QString& description);
    void orientationChanged();

private:
    CameraInterface& camera_;
    int cameraId_;
    QSizeF previewSize_;
    QString workFolder_;
    async::Clock& clock_;
    DeviceOrientation device_ = DeviceOrientation::portraitUp;
    std::optional<DeviceOrientation> recording_;
    std::optional<QString> recordingPath_;
    bool closed_ = false;
};

class CameraXCapture {
public:
    static constexpr int kInitLimitMs = 10000;

    CameraXCapture(const CameraChannel& channel, CameraInterface& camera,
                   std::function<QString()> temporaryFolder, async::Clock* clock = nullptr);

    QCoro::Task<QList<CameraLens>> lenses();
    // Throws std::logic_error("unknown lens <name>") for a lens the last listing did not have.
    QCoro::Task<std::unique_ptr<CameraXOpen>> open(CameraLens lens, bool enableAudio);

private:
    const CameraChannel& channel_;
    CameraInterface& camera_;
    std::function<QString()> temporary_;
    async::Clock& clock_;
    QHash<QString, CameraDescription> byName_;
};

}  // namespace zt
