#pragma once
// The application's own full-screen camera: one photo, or one video of at most two minutes, shown
// for review and handed back with "Use" (or thrown away with "Retake", close or back).
//
//     std::optional<CameraShot> shot = co_await CameraScreen::open(this, true);
//
// It opens only where a platform camera interface is registered (none in this build: `open` answers
// none at once). Opened anyway, its first permission call fails for want of a channel handler and
// it shows its failed notice.
//
// - Every start takes a new generation; after each wait it goes on only while that generation is
//   current (closing the camera or the screen moves it on), so a start that resumes late closes the
//   session it opened and changes nothing.
// - One shutter action at a time; going away and closing wait for it. "Use" and close act once.
// - The app in the background or locked closes the camera (a recording stops and is kept for
//   review); coming back starts it again. A retake while away shows the starting state.
// - The screen holds one unit of the capture count while it exists and deletes the file of a shot
//   that was not handed over.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "features/chat/camera/camera_capture.h"
#include "features/chat/camera/camera_channel.h"
#include "libs/async/shared_result.h"

class QLabel;
class QPushButton;

namespace zt {

class AppLock;
enum class AppLifecycleState;

namespace async {
class Clock;
class Timer;
}  // namespace async

enum class CameraPhase { starting, needsAccess, blocked, noCamera, failed, ready, busy, recording, review };
QString cameraPhaseName(CameraPhase phase);

struct CameraScreenDeps {
    const CameraChannel* channel = nullptr;  // default: CameraChannel::instance()
    CameraInterface* camera = nullptr;       // default: CameraInterface::registered()
    AppLock* lock = nullptr;                 // default: the app lock registered in the service locator
    async::Clock* clock = nullptr;
    std::function<QString()> temporaryFolder;  // default: the cache folder
};

class CameraScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kMaxVideo{120};
    static constexpr qint64 kTickMs = 250;

    CameraScreen(bool allowVideo, CameraScreenDeps deps = {}, QWidget* parent = nullptr);
    ~CameraScreen() override;

    // Pushes the screen as a full-screen page; the shot on "Use", none otherwise (and at once where
    // no camera interface is registered).
    static QCoro::Task<std::optional<CameraShot>> open(QWidget* context, bool allowVideo,
                                                       CameraScreenDeps deps = {});

    CameraPhase phase() const { return phase_; }
    CameraShotKind mode() const { return mode_; }
    const std::optional<CameraShot>& shot() const { return shot_; }
    std::chrono::milliseconds elapsed() const { return elapsed_; }
    const std::optional<CameraPermissions>& permissions() const { return permissions_; }
    bool away() const { return away_; }
    CameraFlash flash() const { return flash_; }
    bool torch() const { return torch_; }
    const std::optional<CameraLens>& lens() const { return lens_; }
    bool cameraOpen() const { return bool(open_); }

    // What the controls do.
    QCoro::Task<void> start(bool ask = true);
    void shutter();
    QCoro::Task<void> setMode(CameraShotKind kind);
    QCoro::Task<void> cycleLight();
    QCoro::Task<void> switchLens();
    void use();
    QCoro::Task<void> retake();
    QCoro::Task<void> cancel();
    void back();
    // The app's lifecycle as the root sees it (inactive changes nothing).
    void setLifecycle(AppLifecycleState state);
    // Waits for the running shutter action, if any.
    QCoro::Task<void> settled();

Q_SIGNALS:
    void finished(std::optional<zt::CameraShot> shot);
    void stateChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> askMicrophoneOnce();
    QCoro::Task<void> closeCamera();
    QCoro::Task<void> applyLight();
    QCoro::Task<void> takePhoto();
    QCoro::Task<void> startRecording();
    QCoro::Task<void> stopRecording(bool keep = true);
    void cameraFailed(const QString& message);
    QCoro::Task<void> goAway();
    QCoro::Task<void> comeBack();
    void awayChanged();
    bool shouldBeAway() const;
    bool current(quint64 token) const { return generation_ == token; }
    static void deleteFile(const std::optional<PickedFile>& file);
    CameraXCapture& capture();
    void setPhase(CameraPhase phase);
    void runShutter(QCoro::Task<void> action);
    void build();
    void refresh();

    bool allowVideo_;
    CameraScreenDeps deps_;
    async::Clock& clock_;
    std::unique_ptr<CameraXCapture> capture_;
    CameraPhase phase_ = CameraPhase::starting;
    CameraShotKind mode_ = CameraShotKind::photo;
    QList<CameraLens> lenses_;
    std::optional<CameraLens> lens_;
    std::unique_ptr<CameraXOpen> open_;
    std::optional<CameraPermissions> permissions_;
    bool microphoneAsked_ = false;
    CameraFlash flash_ = CameraFlash::off;
    bool torch_ = false;
    std::chrono::milliseconds elapsed_{0};
    std::unique_ptr<async::Timer> recordingTimer_;
    int ticks_ = 0;
    bool stopping_ = false;
    std::optional<CameraShot> shot_;
    bool handedOver_ = false;
    bool leaving_ = false;
    bool away_ = false;
    bool backgrounded_ = false;
    quint64 generation_ = 0;
    std::optional<async::SharedResult<void>> pending_;
    quint64 pendingId_ = 0;
    QMetaObject::Connection lockConnection_;

    // The controls.
    QWidget* picture_ = nullptr;
    QWidget* preview_ = nullptr;
    QWidget* notice_ = nullptr;
    QLabel* noticeText_ = nullptr;
    QPushButton* noticeButton_ = nullptr;
    QLabel* reviewPhoto_ = nullptr;
    QWidget* reviewVideo_ = nullptr;
    QWidget* spinner_ = nullptr;
    QPushButton* close_ = nullptr;
    QLabel* timer_ = nullptr;
    QPushButton* light_ = nullptr;
    QWidget* lightSpace_ = nullptr;
    QWidget* controls_ = nullptr;
    QWidget* noSound_ = nullptr;
    QPushButton* modePhoto_ = nullptr;
    QPushButton* modeVideo_ = nullptr;
    QPushButton* shutter_ = nullptr;
    QPushButton* switchLens_ = nullptr;
    QWidget* reviewBar_ = nullptr;
    QPushButton* retake_ = nullptr;
    QPushButton* use_ = nullptr;
};

}  // namespace zt
