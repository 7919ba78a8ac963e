/*
 * Drives one camera page from the permission check to a finished shot, as coroutines that move a
 * single phase along. `start` settles access, chooses a lens and opens a session; the shutter
 * takes a photo or starts and stops a recording, after which the session is closed and the shot is
 * put up for review. `use` and `cancel` end the page through `finished`, whose value `open`
 * returns to its caller. `start` and `closeCamera` raise a generation counter, so that an opening
 * overtaken by a newer one or by a close can tell and stop. Being locked or in the background
 * closes the camera, and coming back reopens it if the phase allows.
 */
#include "features/chat/camera/camera_screen.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

#include "core/app_lock/app_lock.h"
#include "core/connection/app_returns.h"
#include "core/errors/app_exception.h"
#include "core/navigation/navigator.h"
#include "core/navigation/navigator_utils.h"
#include "core/storage/app_directories.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/progress_spinner.h"
#include "features/chat/media/chat_media_services.h"
#include "features/chat/voice/voice_record_bar.h"
#include "features/chat/voice/voice_waveform.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

Q_LOGGING_CATEGORY(lcCamera, "zt.chat.camera")

namespace zt {

using namespace Qt::Literals::StringLiterals;
using std::chrono::milliseconds;

QString cameraPhaseName(CameraPhase phase) {
    // Indexed by the phase's value, so the order of the names must follow CameraPhase.
    static const char* const names[] = {"starting", "needsAccess", "blocked",   "noCamera", "failed",
                                        "ready",    "busy",        "recording", "review"};
    return QString::fromLatin1(names[int(phase)]);
}

CameraScreen::CameraScreen(bool allowVideo, CameraScreenDeps deps, QWidget* parent)
    : QWidget(parent),
      allowVideo_(allowVideo),
      deps_(std::move(deps)),
      clock_(deps_.clock ? *deps_.clock : async::defaultClock()) {
    setObjectName(u"camera-screen"_s);
    setFocusPolicy(Qt::StrongFocus);
    if (!deps_.channel) {
        deps_.channel = &CameraChannel::instance();
    }
    if (!deps_.camera) {
        deps_.camera = CameraInterface::registered();
    }
    if (!deps_.lock) {
        deps_.lock = AppLock::registered();  // the camera stays closed while the app is locked
    }
    if (!deps_.temporaryFolder) {
        deps_.temporaryFolder = [] { return AppDirectories::system().temporary; };
    }
    // Paired with removeCapture in the destructor.
    VoiceRecordBar::addCapture();
    if (deps_.lock) {
        lockConnection_ = connect(deps_.lock, &AppLock::changed, this, [this] { awayChanged(); });
    }
    // With no lifecycle state known yet, backgrounded_ keeps its initial value.
    if (const std::optional<AppLifecycleState>& now = appLifecycleNow()) {
        backgrounded_ = *now == AppLifecycleState::hidden || *now == AppLifecycleState::paused ||
                        *now == AppLifecycleState::detached;
    }
    // Must hold the real state before any change arrives, because awayChanged acts on a difference
    // from away_ alone. The build comes before the start, since `start` calls refresh through
    // setPhase straight away.
    away_ = shouldBeAway();
    build();
    if (!away_) {
        async::detach(start(), u"CameraStart"_s);
    }
}

CameraScreen::~CameraScreen() {
    if (VoiceRecordBar::captureCount() > 0) {
        VoiceRecordBar::removeCapture();
    }
    disconnect(lockConnection_);
    recordingTimer_.reset();
    // Makes the token of an opening that is still running stale.
    ++generation_;
    if (open_) {
        // Closed without waiting; the session outlives the screen until it has.
        std::shared_ptr<CameraXOpen> session(open_.release());
        async::detach([](std::shared_ptr<CameraXOpen> s) -> QCoro::Task<> { co_await s->close(); }(session),
                      u"CameraClose"_s);
    }
    // The screen owns the shot's file until `use` hands it over; a page closed from review by
    // other means removes it here.
    if (!handedOver_ && shot_) {
        deleteFile(shot_->file);
    }
}

QCoro::Task<std::optional<CameraShot>> CameraScreen::open(QWidget* context, bool allowVideo,
                                                          CameraScreenDeps deps) {
    if (!deps.camera && !CameraInterface::registered()) {
        co_return std::nullopt;
    }
    // Shared with the page's closure, as both outlive this call's first part. It stays empty, and
    // the caller gets none, when the page closes without `finished`.
    auto result = std::make_shared<std::optional<CameraShot>>();
    const async::SharedResult<QVariant> shown = NavigatorUtils::pushPage(
        context, u"camera"_s, [allowVideo, deps, result, host = QPointer<QWidget>(context)] {
            // Made under the asking widget for its texts; the route takes it over.
            auto* screen = new CameraScreen(allowVideo, deps, host);
            QObject::connect(screen, &CameraScreen::finished, screen,
                             [screen, result](std::optional<CameraShot> s) {
                                 *result = std::move(s);
                                 // The result is stored before the pop, because the waiting caller
                                 // reads it once the page has ended.
                                 if (Navigator* navigator = Navigator::of(screen)) {
                                     navigator->pop();
                                 }
                             });
            return screen;
        });
    co_await shown;
    co_return *result;
}

CameraXCapture& CameraScreen::capture() {
    if (!capture_) {
        // Both callers sit inside the try of `start`, so this throw shows up as the failed phase.
        if (!deps_.camera) {
            throw std::runtime_error("no camera interface on this platform");
        }
        capture_ =
            std::make_unique<CameraXCapture>(*deps_.channel, *deps_.camera, deps_.temporaryFolder, &clock_);
    }
    return *capture_;
}

void CameraScreen::setPhase(CameraPhase phase) {
    phase_ = phase;
    refresh();
    Q_EMIT stateChanged();
}

void CameraScreen::deleteFile(const std::optional<PickedFile>& file) {
    if (!file || file->path().isEmpty()) {
        return;
    }
    const QString path = file->path();
    // The removal runs on the thread pool with its own copy of the path, so it neither blocks the
    // interface nor needs the screen to live on. Its result is not looked at.
    QThreadPool::globalInstance()->start([path] { QFile::remove(path); });
}

bool CameraScreen::shouldBeAway() const {
    return backgrounded_ || (deps_.lock && deps_.lock->locked());
}

// With `ask` false the permissions are only read again and no request is made, which is what
// comeBack uses after a refusal.
QCoro::Task<void> CameraScreen::start(bool ask) {
    if (away_) {
        co_return;
    }
    const QPointer<CameraScreen> self(this);
    // Marks this run as the newest. If it takes 5 and closeCamera then raises the counter to 6,
    // the checks of current(token) after the waits fail and the run ends without touching the
    // phase.
    const quint64 token = ++generation_;
    setPhase(CameraPhase::starting);
    bool failed = false;
    try {
        QCoro::Task<CameraPermissions> reading = deps_.channel->permissions();
        CameraPermissions p = co_await std::move(reading);
        if (p.camera != CameraAccess::granted && ask) {
            QCoro::Task<CameraPermissions> asking = deps_.channel->requestPermissions(false);
            p = co_await std::move(asking);
        }
        if (!self || !current(token)) {
            co_return;
        }
        permissions_ = p;
        if (p.camera == CameraAccess::blocked) {
            setPhase(CameraPhase::blocked);
            co_return;
        }
        if (p.camera == CameraAccess::askable) {
            setPhase(CameraPhase::needsAccess);
            co_return;
        }
        // Sound is fixed when the session opens, so in video mode the microphone is settled first
        // and `sound` below already reflects the answer.
        if (mode_ == CameraShotKind::video) {
            QCoro::Task<void> mic = askMicrophoneOnce();
            co_await std::move(mic);
            if (!self || !current(token)) {
                co_return;
            }
        }
        // A list that was found is kept for later starts; an empty one is not, so the next start
        // lists again.
        if (lenses_.isEmpty()) {
            QCoro::Task<QList<CameraLens>> listing = capture().lenses();
            QList<CameraLens> listed = co_await std::move(listing);
            if (!self || !current(token)) {
                co_return;
            }
            lenses_ = listed;
            if (lenses_.isEmpty()) {
                setPhase(CameraPhase::noCamera);
                co_return;
            }
        }
        // Keeps the current lens if its name is still listed, which is how a choice made by
        // switchLens survives the restart. Otherwise the first lens that is not a front one wins,
        // then the first of all: with front A and back B and no earlier choice, B is taken; with A
        // alone, A.
        std::optional<CameraLens> chosen;
        for (const CameraLens& l : lenses_) {
            if (lens_ && l.name == lens_->name) {
                chosen = l;
            }
        }
        if (!chosen) {
            for (const CameraLens& l : lenses_) {
                if (!l.front) {
                    chosen = l;
                    break;
                }
            }
        }
        lens_ = chosen.value_or(lenses_.front());
        const bool sound = permissions_ && permissions_->microphone == CameraAccess::granted;
        QCoro::Task<std::unique_ptr<CameraXOpen>> opening = capture().open(*lens_, sound);
        std::unique_ptr<CameraXOpen> session = co_await std::move(opening);
        // A session that arrives after the run was overtaken, or while away, has no other owner
        // and must be closed here, or the camera would stay in use.
        if (!self || !current(token) || away_) {
            std::shared_ptr<CameraXOpen> late(session.release());
            co_await late->close();
            co_return;
        }
        // Stored before the light is applied, because applyLight works on open_ and returns at
        // once without it.
        open_ = std::move(session);
        connect(open_.get(), &CameraXOpen::failure, this, &CameraScreen::cameraFailed);
        QCoro::Task<void> light = applyLight();
        co_await std::move(light);
        if (!self || !current(token)) {
            co_return;
        }
        setPhase(CameraPhase::ready);
    } catch (...) {
        const std::exception& error = caughtException();
        qCWarning(lcCamera).noquote() << u"⚠️ Camera did not open: "_s + failureText(error);
        // A co_await is not allowed inside a catch handler, so the handler only notes the failure
        // and the closing follows below.
        failed = true;
    }
    if (failed && self && current(token)) {
        QCoro::Task<void> closing = closeCamera();
        co_await std::move(closing);
        // Only the screen's life is checked now: closeCamera has itself raised the generation, so
        // the token would no longer match.
        if (self) {
            setPhase(CameraPhase::failed);
        }
    }
}

QCoro::Task<void> CameraScreen::askMicrophoneOnce() {
    if (microphoneAsked_ || (permissions_ && permissions_->microphone == CameraAccess::granted)) {
        co_return;
    }
    // Set before the wait, so a second call meanwhile does not ask again. Whatever the answer, the
    // screen does not ask a second time.
    microphoneAsked_ = true;
    const std::optional<CameraAccess> before =
        permissions_ ? std::optional(permissions_->microphone) : std::nullopt;
    const QPointer<CameraScreen> self(this);
    QCoro::Task<CameraPermissions> asking = deps_.channel->requestPermissions(true);
    const CameraPermissions p = co_await std::move(asking);
    if (!self) {
        co_return;
    }
    permissions_ = p;
    refresh();
    // Restarts only for access that is new and a session already open without it. When `start`
    // asks before opening, open_ is empty and it simply goes on to open with sound.
    if (p.microphone == CameraAccess::granted && before != CameraAccess::granted && open_) {
        // Recording gets sound only from a session opened with it.
        QCoro::Task<void> closing = closeCamera();
        co_await std::move(closing);
        if (self) {
            async::detach(self->start(), u"CameraStart"_s);
        }
    }
}

QCoro::Task<void> CameraScreen::closeCamera() {
    // Overtakes a `start` that is still waiting, so it cannot install a session after this close.
    ++generation_;
    recordingTimer_.reset();
    if (open_) {
        // Disconnected first, so a failure signalled while closing does not reach cameraFailed.
        open_->disconnect(this);
        // open_ is empty before the wait begins, so a second call finds nothing to close. The
        // local pointer keeps the session alive until it has closed, and no member is used after
        // the wait, so the screen may go in the meantime.
        std::shared_ptr<CameraXOpen> session(open_.release());
        refresh();
        co_await session->close();
    }
}

// Photo mode sets the flash and video mode the torch. An error is only logged, so a light that
// fails does not fail the opening in `start`.
QCoro::Task<void> CameraScreen::applyLight() {
    if (!open_ || !lens_ || !lens_->hasFlash) {
        co_return;
    }
    try {
        if (mode_ == CameraShotKind::photo) {
            co_await open_->setFlash(flash_);
        } else {
            co_await open_->setTorch(torch_);
        }
    } catch (...) {
        const std::exception& error = caughtException();
        qCWarning(lcCamera).noquote() << u"⚠️ Camera light: "_s + failureText(error);
    }
}

QCoro::Task<void> CameraScreen::cycleLight() {
    if (!open_) {
        co_return;
    }
    if (mode_ == CameraShotKind::photo) {
        // Steps off, automatic, on and back to off.
        flash_ = flash_ == CameraFlash::off         ? CameraFlash::automatic
                 : flash_ == CameraFlash::automatic ? CameraFlash::on
                                                    : CameraFlash::off;
    } else {
        torch_ = !torch_;
    }
    refresh();
    co_await applyLight();
}

QCoro::Task<void> CameraScreen::setMode(CameraShotKind kind) {
    // While starting or failed the mode may change as well; there only the choice is stored, and
    // asking for the microphone is left to `start`.
    if (kind == mode_ || !allowVideo_ ||
        (phase_ != CameraPhase::ready && phase_ != CameraPhase::failed && phase_ != CameraPhase::starting)) {
        co_return;
    }
    mode_ = kind;
    torch_ = false;
    refresh();
    Q_EMIT stateChanged();
    if (kind == CameraShotKind::video && phase_ == CameraPhase::ready) {
        QCoro::Task<void> mic = askMicrophoneOnce();
        co_await std::move(mic);
    }
    co_await applyLight();
}

QCoro::Task<void> CameraScreen::switchLens() {
    if (phase_ != CameraPhase::ready || lenses_.size() < 2 || !lens_) {
        co_return;
    }
    std::optional<CameraLens> next;
    // Prefers the first lens facing the other way.
    for (const CameraLens& l : lenses_) {
        if (l.front != lens_->front) {
            next = l;
            break;
        }
    }
    if (!next) {
        qsizetype at = 0;
        for (qsizetype i = 0; i < lenses_.size(); ++i) {
            if (lenses_[i].name == lens_->name) {
                at = i;
            }
        }
        // With all lenses facing the same way, takes the next in the list and wraps round: on the
        // second of two, (1 + 1) % 2 = 0 leads back to the first.
        next = lenses_[(at + 1) % lenses_.size()];
    }
    // Set before the restart, since `start` looks for this lens by name.
    lens_ = next;
    torch_ = false;
    const QPointer<CameraScreen> self(this);
    QCoro::Task<void> closing = closeCamera();
    co_await std::move(closing);
    if (self) {
        co_await self->start();
    }
}

void CameraScreen::runShutter(QCoro::Task<void> action) {
    // Identifies this action, so that its end clears pending_ only if no newer action has replaced
    // it.
    const quint64 id = ++pendingId_;
    pending_ = async::shared(std::move(action));
    const QPointer<CameraScreen> self(this);
    // The lambda takes parameters and captures nothing: a coroutine's parameters are copied into
    // its frame, whereas captures would vanish with the temporary lambda at the end of this
    // statement.
    async::detach(
        [](QPointer<CameraScreen> screen, async::SharedResult<void> done, quint64 mine) -> QCoro::Task<> {
            try {
                // Errors end here; the shutter actions log their own failures.
                co_await done;
            } catch (...) {
            }
            if (screen && screen->pendingId_ == mine) {
                screen->pending_.reset();
                screen->refresh();
            }
        }(self, *pending_, id),
        u"CameraShutter"_s);
    refresh();
}

void CameraScreen::shutter() {
    // One action at a time: a press while a photo is being taken, or a recording is starting or
    // stopping, is dropped.
    if (pending_ && !pending_->isReady()) {
        return;
    }
    if (phase_ == CameraPhase::ready) {
        runShutter(mode_ == CameraShotKind::photo ? takePhoto() : startRecording());
    } else if (phase_ == CameraPhase::recording) {
        runShutter(stopRecording(true));
    }
}

QCoro::Task<void> CameraScreen::settled() {
    if (pending_) {
        // A copy, because runShutter may reset pending_ while this waits.
        async::SharedResult<void> waiting = *pending_;
        try {
            co_await waiting;
        } catch (...) {
        }
    }
}

QCoro::Task<void> CameraScreen::takePhoto() {
    if (!open_) {
        co_return;
    }
    const QPointer<CameraScreen> self(this);
    setPhase(CameraPhase::busy);
    try {
        QCoro::Task<PickedFile> taking = open_->takePhoto();
        const PickedFile photo = co_await std::move(taking);
        if (!self) {
            // With the screen gone nobody will take the photo over, so its file is removed.
            deleteFile(photo);
            co_return;
        }
        // Review runs with the camera closed; `retake` opens a new session.
        QCoro::Task<void> closing = closeCamera();
        co_await std::move(closing);
        if (self) {
            shot_ = CameraShot{CameraShotKind::photo, photo};
            setPhase(CameraPhase::review);
        }
    } catch (...) {
        const std::exception& error = caughtException();
        qCWarning(lcCamera).noquote() << u"⚠️ Photo failed: "_s + failureText(error);
        if (self) {
            setPhase(CameraPhase::ready);
            showTopErrorSnackBar(self, AppLocalizations::of(self).cameraPhotoFailed());
        }
    }
}

QCoro::Task<void> CameraScreen::startRecording() {
    if (!open_) {
        co_return;
    }
    const QPointer<CameraScreen> self(this);
    setPhase(CameraPhase::busy);
    try {
        QCoro::Task<void> starting = open_->startRecording();
        co_await std::move(starting);
        if (!self) {
            co_return;
        }
    } catch (...) {
        const std::exception& error = caughtException();
        qCWarning(lcCamera).noquote() << u"⚠️ Recording did not start: "_s + failureText(error);
        if (self) {
            setPhase(CameraPhase::ready);
            showTopErrorSnackBar(self, AppLocalizations::of(self).cameraVideoFailed());
        }
        // Leaves before the timer is set up, so a recording that did not start has no running
        // clock.
        co_return;
    }
    ticks_ = 0;
    elapsed_ = milliseconds(0);
    recordingTimer_ = clock_.createTimer([this] {
        // The time shown is the number of ticks times kTickMs, counted from zero for each
        // recording.
        elapsed_ = milliseconds(kTickMs * ++ticks_);
        refresh();
        // The tick that reaches two minutes starts the stop; the clip is kept.
        if (elapsed_ >= kMaxVideo && !(pending_ && !pending_->isReady())) {
            shutter();
        }
    });
    recordingTimer_->startRepeating(kTickMs);
    setPhase(CameraPhase::recording);
}

QCoro::Task<void> CameraScreen::stopRecording(bool keep) {
    if (!open_ || phase_ != CameraPhase::recording) {
        co_return;
    }
    const QPointer<CameraScreen> self(this);
    // Stops the count first, so no tick can ask for another stop while the clip is being finished.
    recordingTimer_.reset();
    stopping_ = true;
    setPhase(CameraPhase::busy);
    std::optional<PickedFile> file;
    try {
        QCoro::Task<PickedFile> stoppingTask = open_->stopRecording();
        // If this throws, `file` stays empty, and deleteFile accepts that.
        file = co_await std::move(stoppingTask);
    } catch (...) {
        qCWarning(lcCamera).noquote() << u"⚠️ Recording did not end well: "_s + caughtFailureText();
    }
    if (!self) {
        deleteFile(file);
        co_return;
    }
    stopping_ = false;
    QCoro::Task<void> closing = closeCamera();
    co_await std::move(closing);
    // `cancel` passes keep as false: the clip is removed and the phase is left alone, because the
    // page is about to end.
    if (!self || !keep) {
        deleteFile(file);
        co_return;
    }
    if (!file) {
        showTopErrorSnackBar(self, AppLocalizations::of(self).cameraVideoFailed());
        // Set before `start`, which returns at once while away. The phase then stays at starting,
        // and comeBack opens the camera later.
        setPhase(CameraPhase::starting);
        co_await start();
        co_return;
    }
    shot_ = CameraShot{CameraShotKind::video, *file};
    setPhase(CameraPhase::review);
}

void CameraScreen::cameraFailed(const QString& message) {
    qCWarning(lcCamera).noquote() << u"⚠️ Camera stopped: "_s + message;
    // Acts only on a session in use, ready or recording; in other phases, or while away, the
    // message is just logged.
    if (away_ || (phase_ != CameraPhase::ready && phase_ != CameraPhase::recording)) {
        return;
    }
    // Read now, as the phase has moved to failed by the time the notice is shown. No clip is
    // fetched from a recording that ends this way.
    const bool wasRecording = phase_ == CameraPhase::recording;
    recordingTimer_.reset();
    const QPointer<CameraScreen> self(this);
    async::detach(
        [](QPointer<CameraScreen> screen, bool recording) -> QCoro::Task<> {
            co_await screen->closeCamera();
            if (screen) {
                screen->setPhase(CameraPhase::failed);
                if (recording) {
                    showTopErrorSnackBar(screen, AppLocalizations::of(screen).cameraVideoFailed());
                }
            }
        }(self, wasRecording),
        u"CameraFailed"_s);
}

void CameraScreen::use() {
    if (!shot_ || leaving_) {
        return;
    }
    // Set before the signal, because its receiver may close the page, and the destructor would
    // otherwise delete the file just handed over.
    handedOver_ = true;
    leaving_ = true;
    Q_EMIT finished(shot_);
}

QCoro::Task<void> CameraScreen::retake() {
    if (phase_ != CameraPhase::review) {
        co_return;
    }
    if (shot_) {
        deleteFile(shot_->file);
    }
    // Emptied so that the destructor does not remove the same file again.
    shot_.reset();
    // Away, the camera stays closed until the app comes back: meanwhile the screen shows starting.
    setPhase(CameraPhase::starting);
    co_await start();
}

QCoro::Task<void> CameraScreen::cancel() {
    if (leaving_) {
        co_return;
    }
    // Set before the waits, so a second cancel or a `use` meanwhile has no effect.
    leaving_ = true;
    const QPointer<CameraScreen> self(this);
    // Lets a running shutter action finish first. A recording that was just starting is then
    // stopped and dropped below; a photo that reached review is removed by the destructor, as it
    // was never handed over.
    co_await settled();
    if (self && phase_ == CameraPhase::recording) {
        co_await stopRecording(false);
    }
    if (self) {
        co_await self->closeCamera();
    }
    if (self) {
        Q_EMIT self->finished(std::nullopt);
    }
}

void CameraScreen::back() {
    // From review, going back returns to the camera; from other phases it leaves the page.
    if (phase_ == CameraPhase::review) {
        async::detach(retake(), u"CameraRetake"_s);
    } else {
        async::detach(cancel(), u"CameraCancel"_s);
    }
}

void CameraScreen::setLifecycle(AppLifecycleState state) {
    // Changes nothing: the last definite state stays in force, so the camera is neither closed nor
    // reopened.
    if (state == AppLifecycleState::inactive) {
        return;
    }
    backgrounded_ = state == AppLifecycleState::hidden || state == AppLifecycleState::paused ||
                    state == AppLifecycleState::detached;
    awayChanged();
}

void CameraScreen::awayChanged() {
    const bool away = shouldBeAway();
    // Lock and background count as one state. Hidden and then locked acts once, and unlocking
    // while still hidden does nothing; the camera comes back when both have ended.
    if (away == away_) {
        return;
    }
    away_ = away;
    async::detach(away ? goAway() : comeBack(), u"CameraAway"_s);
}

QCoro::Task<void> CameraScreen::goAway() {
    const QPointer<CameraScreen> self(this);
    co_await settled();
    // The app may have returned during the wait, and the camera then stays as it is.
    if (!self || !away_) {
        co_return;
    }
    if (phase_ == CameraPhase::recording) {
        // The clip is kept and goes to review, ready for when the user returns.
        co_await stopRecording(true);
        co_return;
    }
    co_await closeCamera();
    if (self &&
        (phase_ == CameraPhase::ready || phase_ == CameraPhase::busy || phase_ == CameraPhase::starting)) {
        // Marks the camera as to be reopened, since comeBack starts from this phase. Review,
        // failed and the access phases keep their own state.
        setPhase(CameraPhase::starting);
    }
}

QCoro::Task<void> CameraScreen::comeBack() {
    if (phase_ == CameraPhase::starting) {
        co_await start();
    } else if (phase_ == CameraPhase::needsAccess || phase_ == CameraPhase::blocked) {
        // Access may have been changed in the system settings meanwhile, so it is read again,
        // without a new request.
        co_await start(false);
    }
}

void CameraScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        back();
        // The key is used up here and is not passed on to the base class.
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace zt
