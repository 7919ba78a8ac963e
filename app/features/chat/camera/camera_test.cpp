// The in-app camera with fakes: the channel's parse tables (capabilities, permissions, capture
// answers and error codes, the limit sent as 120.0) and its answers without a handler; the capture
// backend (external lenses left out, flash from the channel, the preview's shape and orientation, a
// recording the system ended, closing once); and the screen's state machine (no handler, blocked,
// askable, no lens, the 120 s stop on the 250 ms tick, going away while recording or ready, "Use"
// twice, a retake while away).

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include "core/app_lock/app_lock.h"
#include "core/connection/app_returns.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "features/chat/camera/camera_capture.h"
#include "features/chat/camera/camera_channel.h"
#include "features/chat/camera/camera_screen.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using engine::EncodableMap;
using engine::EncodableValue;
using testing::await;
using testing::spinUntil;

// The native end of the camera channel, answering as told.
struct NativeCamera {
    // Must stay the first member: channel and app are built on its two ends, and members are
    // destroyed in reverse order, so the link outlives both.
    engine::MessengerLink link;
    engine::MethodChannel channel{&link.platform(), QString::fromLatin1(kCameraChannel)};
    // Answers by method name. A method without an entry is answered as not implemented, so a test
    // sets up only the calls it cares about.
    std::map<QString, std::function<void(const engine::MethodCall&, engine::MethodResult)>> answers;
    // Each call is stored before it is answered, including those without an answer, so a test can
    // check the arguments afterwards.
    QList<engine::MethodCall> calls;
    CameraChannel app{&link.app()};

    NativeCamera() {
        // The handler captures this, so the object has to stay where it was built for as long as
        // the channel can call it.
        channel.setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
            calls << call;
            const auto it = answers.find(call.method);
            if (it == answers.end()) {
                result.notImplemented();
            } else {
                it->second(call, result);
            }
        });
    }
    // The value is copied into the handler and given again on every call; a second answer() for
    // the same method replaces the first.
    void answer(const QString& method, EncodableValue value) {
        answers[method] = [value](const engine::MethodCall&, engine::MethodResult r) { r.success(value); };
    }
    // Query and request give the same result, so asking never improves the access: a camera set to
    // "denied" stays denied after the request, which lets a screen come to rest in needsAccess.
    void permissions(const char* camera, const char* microphone) {
        const EncodableValue p = EncodableMap{{"camera", camera}, {"microphone", microphone}};
        answer(u"permissions"_s, p);
        answer(u"requestPermissions"_s, p);
    }
};

// The table shows that an answer counts only with a whole-number version of at least 1; zero, a
// negative number, text or no answer at all give no info. Missing or null entries read as true:
// the "null camera" row has no video entry either, yet expects both to be true.
TEST(CameraChannelTest, CapabilitiesAnswers) {
    struct Case {
        const char* name;
        EncodableValue answer;
        bool some;
        // Compared only when some is true; in the other rows these values are never read.
        bool camera, video;
    };
    const Case cases[] = {
        {"version 0", EncodableMap{{"version", 0}}, false, true, true},
        {"negative", EncodableMap{{"version", -1}}, false, true, true},
        {"text version", EncodableMap{{"version", "1"}}, false, true, true},
        {"null camera", EncodableMap{{"version", 1}, {"camera", EncodableValue()}}, true, true, true},
        {"camera false", EncodableMap{{"version", 2}, {"camera", false}, {"video", false}}, true, false,
         false},
        {"no answer", EncodableValue(), false, true, true},
    };
    for (const Case& c : cases) {
        NativeCamera native;
        native.answer(u"capabilities"_s, c.answer);
        const std::optional<CameraNativeInfo> info = await(native.app.info());
        EXPECT_EQ(info.has_value(), c.some) << c.name;
        if (info) {
            EXPECT_EQ(info->camera, c.camera) << c.name;
            EXPECT_EQ(info->video, c.video) << c.name;
        }
    }
    // Of the three flash entries, "back" keeps its true, "front" turns false because the number 1
    // is not a boolean, and the entry with the key 7 is dropped because its key is not text.
    const auto flash = CameraNativeInfo::fromMap(
        EncodableMap{{"version", 1}, {"flash", EncodableMap{{"back", true}, {"front", 1}, {7, true}}}});
    ASSERT_TRUE(flash);
    EXPECT_EQ(flash->flash, (QHash<QString, bool>{{u"back"_s, true}, {u"front"_s, false}}));
}

// Only the exact words "granted" and "blocked" have a meaning of their own; any other text here,
// and an answer that is not a map, counts as askable. For captures, a null answer means no shot,
// while a malformed one throws.
TEST(CameraChannelTest, PermissionsAndCaptureAnswers) {
    const std::pair<const char*, CameraAccess> access[] = {{"granted", CameraAccess::granted},
                                                           {"blocked", CameraAccess::blocked},
                                                           {"denied", CameraAccess::askable},
                                                           {"", CameraAccess::askable}};
    for (const auto& [text, expected] : access) {
        EXPECT_EQ(CameraPermissions::fromMap(EncodableMap{{"camera", text}}).camera, expected) << text;
    }
    EXPECT_EQ(CameraPermissions::fromMap(EncodableValue("x")).microphone, CameraAccess::askable);

    EXPECT_FALSE(CameraChannel::shotFrom(EncodableValue()));
    const auto video = CameraChannel::shotFrom(EncodableMap{{"path", "/tmp/v.mov"}, {"kind", "video"}});
    ASSERT_TRUE(video);
    EXPECT_EQ(video->file.mimeType(), u"video/quicktime"_s);
    EXPECT_EQ(video->toString(), u"CameraShot(video, /tmp/v.mov)"_s);
    // An empty path, a missing kind and an unknown kind. Reaching ADD_FAILURE means that the
    // answer was accepted instead of throwing.
    for (const EncodableValue& bad : {EncodableValue(EncodableMap{{"path", ""}, {"kind", "photo"}}),
                                      EncodableValue(EncodableMap{{"path", "/a.jpg"}}),
                                      EncodableValue(EncodableMap{{"path", "/a.jpg"}, {"kind", "gif"}})}) {
        try {
            CameraChannel::shotFrom(bad);
            ADD_FAILURE() << engine::describe(bad).toStdString();
        } catch (const SystemCameraException& e) {
            EXPECT_EQ(e.problem(), SystemCameraProblem::failed);
        }
    }

    const std::pair<const char*, SystemCameraProblem> codes[] = {
        {"noCamera", SystemCameraProblem::noCamera},
        {"notAllowed", SystemCameraProblem::notAllowed},
        {"busy", SystemCameraProblem::busy},
        {"other", SystemCameraProblem::failed}};
    for (const auto& [code, problem] : codes) {
        NativeCamera native;
        // The code is copied into the handler as a QString, so the handler does not depend on the
        // loop's variable. An unlisted code such as "other" has to come out as failed.
        native.answers[u"capture"_s] = [c = QString::fromLatin1(code)](const engine::MethodCall&,
                                                                       engine::MethodResult r) {
            r.error(c, u"no"_s);
        };
        try {
            await(native.app.captureWithSystemCamera(true));
            ADD_FAILURE() << code;
        } catch (const SystemCameraException& e) {
            EXPECT_EQ(e.problem(), problem) << code;
            // The message joins code and text, for example "busy: no".
            EXPECT_EQ(e.message(), QString::fromLatin1(code) + u": no"_s);
        }
        // The capture is this channel's first call, so the front entry holds its arguments. The
        // comparison is with the double 120.0, which pins the type of the limit as well as its
        // value.
        const auto* args = native.calls.front().arguments.getIf<EncodableMap>();
        EXPECT_EQ(*engine::findValue(*args, u"maxDuration"_s), EncodableValue(120.0));
    }
}

// With nobody at the other end, info() and openSettings() yield an empty or false result, the two
// permission calls throw CameraChannelError, and the capture reports failed through its own
// exception type. Callers therefore need a catch for some calls and a plain check for others.
TEST(CameraChannelTest, WithoutAHandlerEachCallGivesItsDocumentedResult) {
    engine::MessengerLink bare;
    const CameraChannel channel(&bare.app());
    EXPECT_FALSE(await(channel.info()));
    EXPECT_THROW(await(channel.permissions()), CameraChannelError);
    EXPECT_THROW(await(channel.requestPermissions(true)), CameraChannelError);
    EXPECT_FALSE(await(channel.openSettings()));
    try {
        await(channel.captureWithSystemCamera(false));
        ADD_FAILURE();
    } catch (const SystemCameraException& e) {
        EXPECT_EQ(e.problem(), SystemCameraProblem::failed);
    }
}

// A camera whose coroutines finish without suspending. It notes the main calls in order, counts
// disposals, and takes its results from public fields that a test can change before or during a
// session.
class FakeCamera final : public CameraInterface {
public:
    QList<CameraDescription> cameras{{u"back0"_s, CameraLensDirection::back},
                                     {u"front1"_s, CameraLensDirection::front}};
    CameraInitialized initialized{1, 1920, 1080};
    QStringList calls;
    int disposed = 0;
    int nextId = 1;
    // Just a path by default, with no file created for it; a test that checks the file has to
    // write one and point this at it.
    QString picture = u"/tmp/photo.jpg"_s;
    QString lastOutput;
    // Replaceable so that a test can make stopping throw. By default it returns the path given to
    // the last recording.
    std::function<QString()> stop = [this] { return lastOutput; };
    bool failPermissions = false;

    QCoro::Task<QList<CameraDescription>> availableCameras() override { co_return cameras; }
    QCoro::Task<int> createCamera(CameraDescription camera, bool audio) override {
        calls << u"create %1 %2"_s.arg(camera.name).arg(audio);
        co_return nextId++;
    }
    QCoro::Task<CameraInitialized> initializeCamera(int id) override {
        // The size comes from the configured value but the id from the caller, so the id stored in
        // initialized has no effect.
        CameraInitialized i = initialized;
        i.cameraId = id;
        co_return i;
    }
    QCoro::Task<QString> takePicture(int) override {
        calls << u"picture"_s;
        co_return picture;
    }
    QCoro::Task<void> startVideoCapturing(int, QString output) override {
        calls << u"record"_s;
        lastOutput = output;
        // Writes four bytes so that a recording leaves a real, non-empty file behind, which the
        // tests for kept recordings rely on.
        QFile f(output);
        if (f.open(QIODevice::WriteOnly)) {
            f.write("clip");
        }
        co_return;
    }
    QCoro::Task<QString> stopVideoRecording(int) override {
        calls << u"stop"_s;
        co_return stop();
    }
    QCoro::Task<void> setFlashMode(int, CameraFlashMode mode) override {
        calls << u"flash %1"_s.arg(int(mode));
        co_return;
    }
    QCoro::Task<void> dispose(int) override {
        ++disposed;
        co_return;
    }
    QWidget* buildPreview(int, QWidget* parent) override { return new QWidget(parent); }
};

TEST(CameraCaptureTest, LensesFlashPreviewAndClosing) {
    NativeCamera native;
    FakeCamera camera;
    QTemporaryDir dir;
    camera.cameras = {{u"usb"_s, CameraLensDirection::external}};
    CameraXCapture capture(native.app, camera, [&] { return dir.path(); });
    EXPECT_TRUE(await(capture.lenses()).isEmpty());

    camera.cameras = {{u"back0"_s, CameraLensDirection::back}, {u"front1"_s, CameraLensDirection::front}};
    // Flash is looked up by the lens name: back0 has an entry and gets true, front1 has none and
    // gets false.
    native.answer(u"capabilities"_s, EncodableMap{{"version", 1}, {"flash", EncodableMap{{"back0", true}}}});
    const QList<CameraLens> lenses = await(capture.lenses());
    EXPECT_EQ(lenses, (QList<CameraLens>{{u"back0"_s, false, true}, {u"front1"_s, true, false}}));
    EXPECT_THROW(await(capture.open(CameraLens{u"gone"_s, false, false}, true)), std::logic_error);

    // A preview width of 0 gives no usable ratio, so a fallback is expected: 9/16 (0.5625)
    // upright, and its inverse 16/9 once the device is turned to landscape.
    camera.initialized = {1, 0, 1080};
    std::unique_ptr<CameraXOpen> open = await(capture.open(lenses.front(), true));
    EXPECT_DOUBLE_EQ(open->previewAspect(), 9.0 / 16.0);
    Q_EMIT camera.deviceOrientationChanged(DeviceOrientation::landscapeLeft);
    EXPECT_DOUBLE_EQ(open->previewAspect(), 16.0 / 9.0);
    // Recording starts in landscape and the device then turns upright. The preview must keep the 3
    // quarter turns of the start until the recording ends, and only then go to 0.
    await(open->startRecording());
    Q_EMIT camera.deviceOrientationChanged(DeviceOrientation::portraitUp);
    EXPECT_EQ(open->previewQuarterTurns(), 3);  // still the recording's start
    EXPECT_TRUE(open->recordingPath()->startsWith(dir.path() + u"/camera/VID_"_s));
    // The system ended the recording: its non-empty file is kept.
    camera.stop = []() -> QString { throw std::runtime_error("ended"); };
    const PickedFile kept = await(open->stopRecording());
    EXPECT_TRUE(kept.path().startsWith(dir.path()));
    EXPECT_EQ(open->previewQuarterTurns(), 0);
    await(open->startRecording());
    QFile::resize(camera.lastOutput, 0);
    EXPECT_THROW(await(open->stopRecording()), std::runtime_error);
    await(open->close());
    // A second close must do nothing, so the fake counts a single disposal.
    await(open->close());
    EXPECT_EQ(camera.disposed, 1);
}

class CameraScreenTest : public ::testing::Test {
protected:
    NativeCamera native;
    FakeCamera camera;
    async::FakeClock clock;
    QTemporaryDir dir;
    // Parent of the screens from make(). It is declared after native, camera, clock and dir, so it
    // is destroyed before them and takes its screens along while those are still alive.
    QWidget window;
    LocalizationScope* texts = new LocalizationScope(u"en", &window);

    // No lock is set, so the screen falls back to the one in the service locator. Without a
    // handler it gets bareChannel, whose permission calls throw. Permissions have to be set before
    // this call if the screen is to start with them.
    CameraScreen* make(bool withHandler = true, CameraInterface* cam = nullptr) {
        CameraScreenDeps deps;
        deps.channel = withHandler ? &native.app : &bareChannel;
        deps.camera = cam ? cam : &camera;
        deps.clock = &clock;
        deps.temporaryFolder = [this] { return dir.path(); };
        auto* screen = new CameraScreen(true, deps, &window);
        screen->resize(400, 700);
        return screen;
    }
    // The start runs through coroutines and the channel, so the phase is awaited by spinning the
    // event loop, up to a limit, rather than read at once.
    bool reaches(CameraScreen* s, CameraPhase phase) {
        return spinUntil([&] { return s->phase() == phase; }, 3000);
    }
    engine::MessengerLink bare;
    CameraChannel bareChannel{&bare.app()};
};

TEST_F(CameraScreenTest, PermissionAndLensStates) {
    CameraScreen* none = make(false);
    EXPECT_TRUE(reaches(none, CameraPhase::failed));
    struct Case {
        const char* camera;
        CameraPhase phase;
    };
    for (const Case c : {Case{"blocked", CameraPhase::blocked}, Case{"denied", CameraPhase::needsAccess}}) {
        // Set before make(), since the new screen asks on its own. The screens of earlier rounds
        // stay alive under the window.
        native.permissions(c.camera, "granted");
        CameraScreen* s = make();
        EXPECT_TRUE(reaches(s, c.phase)) << c.camera;
    }
    native.permissions("granted", "granted");
    FakeCamera empty;
    // Access is granted but the sole lens is external, so the result is noCamera and not a
    // permission notice.
    empty.cameras = {{u"usb"_s, CameraLensDirection::external}};
    EXPECT_TRUE(reaches(make(true, &empty), CameraPhase::noCamera));
    CameraScreen* ready = make();
    EXPECT_TRUE(reaches(ready, CameraPhase::ready));
    EXPECT_EQ(ready->lens()->name, u"back0"_s);
}

// Opened the way the composer opens it: pushed as a page over the chat, its texts read there.
TEST_F(CameraScreenTest, OpenedOverAPageItIsBuiltWithItsTexts) {
    native.permissions("granted", "granted");
    Navigator navigator;
    // The fixture's texts hang on window, which is not an ancestor here, so the navigator needs a
    // scope of its own.
    new LocalizationScope(u"en", &navigator);
    navigator.resize(400, 700);
    navigator.show();
    QWidget* page = nullptr;
    navigator.push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"chat"_s, {}}, [&page] {
        page = new QWidget;
        return page;
    }));
    QApplication::processEvents();
    CameraScreenDeps deps;
    deps.channel = &native.app;
    deps.camera = &camera;
    deps.clock = &clock;
    deps.temporaryFolder = [this] { return dir.path(); };
    // Detached because the task completes only when the camera page is done; awaiting it here
    // would block the test. The depth of 2, the chat page plus the camera, is checked before any
    // further events run, so the push has to happen at once.
    async::detach(CameraScreen::open(page, true, deps), u"Camera"_s);
    EXPECT_EQ(navigator.depth(), 2);
    CameraScreen* screen = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (screen = navigator.findChild<CameraScreen*>()) != nullptr; }));
    EXPECT_TRUE(reaches(screen, CameraPhase::ready));
    navigator.pop();
    // Deferred deletions are sent explicitly because a nested event loop does not have to process
    // them by itself. The aim is to have the screen gone before the local navigator and the
    // fixture go.
    spinUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return navigator.findChild<CameraScreen*>() == nullptr;
    });
}

TEST_F(CameraScreenTest, ARecordingStopsByItselfAtTwoMinutesAndIsKept) {
    native.permissions("granted", "granted");
    CameraScreen* s = make();
    ASSERT_TRUE(reaches(s, CameraPhase::ready));
    await(s->setMode(CameraShotKind::video));
    s->shutter();
    ASSERT_TRUE(reaches(s, CameraPhase::recording));
    // 119,750 ms is 479 ticks of 250 ms, one short of the limit; the 480th tick reaches 120,000
    // ms, which is kMaxVideo. Events are processed in between so that a stop queued too early
    // would show up.
    clock.advance(119'750);
    QCoreApplication::processEvents();
    EXPECT_EQ(s->phase(), CameraPhase::recording);
    EXPECT_EQ(s->elapsed().count(), 119'750);
    clock.advance(250);
    ASSERT_TRUE(reaches(s, CameraPhase::review));
    ASSERT_TRUE(s->shot());
    EXPECT_EQ(s->shot()->kind, CameraShotKind::video);
    EXPECT_TRUE(QFile::exists(s->shot()->file.path()));
}

TEST_F(CameraScreenTest, GoingAwayKeepsARecordingAndReopensAReadyCamera) {
    native.permissions("granted", "granted");
    CameraScreen* s = make();
    ASSERT_TRUE(reaches(s, CameraPhase::ready));
    s->setLifecycle(AppLifecycleState::inactive);  // a system dialog in front changes nothing
    EXPECT_TRUE(s->cameraOpen());
    // With no recording to keep, a ready camera is closed and the screen returns to starting.
    // While recording, going away leads to review with a shot instead.
    s->setLifecycle(AppLifecycleState::hidden);
    ASSERT_TRUE(reaches(s, CameraPhase::starting));
    EXPECT_FALSE(s->cameraOpen());
    s->setLifecycle(AppLifecycleState::resumed);
    ASSERT_TRUE(reaches(s, CameraPhase::ready));
    EXPECT_TRUE(s->cameraOpen());

    await(s->setMode(CameraShotKind::video));
    s->shutter();
    ASSERT_TRUE(reaches(s, CameraPhase::recording));
    s->setLifecycle(AppLifecycleState::paused);
    ASSERT_TRUE(reaches(s, CameraPhase::review));
    EXPECT_TRUE(s->shot().has_value());
    // A retake while away shows starting and waits for the app to come back.
    await(s->retake());
    EXPECT_EQ(s->phase(), CameraPhase::starting);
    EXPECT_FALSE(s->cameraOpen());
    s->setLifecycle(AppLifecycleState::resumed);
    EXPECT_TRUE(reaches(s, CameraPhase::ready));
}

// The app's own lock (the one the app registers), not one handed in: the camera opened from the
// composer stays closed while the app is locked and opens once it is released.
TEST_F(CameraScreenTest, TheAppsLockKeepsTheCameraClosedUntilReleased) {
    native.permissions("granted", "granted");
    prefs::Preferences preferences(dir.filePath(u"prefs.json"_s));
    // The setting has to be stored before the lock is built from these preferences; the assertion
    // below confirms that it starts out locked.
    preferences.setBool(QString::fromLatin1(AppLock::kEnabledKey), true);
    auto lock = std::make_shared<AppLock>(std::make_shared<LocalAuthAuthenticator>(), &preferences, true,
                                          false, &clock);
    ASSERT_TRUE(lock->locked());
    locator::Locator& registry = locator::locator();
    // Registered before make(), as the screen is given no lock and takes the one found in the
    // locator.
    registry.registerSingleton<AppLock>(lock);
    CameraScreen* s = make();
    QCoreApplication::processEvents();
    EXPECT_TRUE(s->away());
    EXPECT_FALSE(s->cameraOpen());
    EXPECT_EQ(s->phase(), CameraPhase::starting);
    lock->turnOff();
    EXPECT_TRUE(reaches(s, CameraPhase::ready));
    EXPECT_TRUE(s->cameraOpen());
    // The screen goes first because it is connected to the lock, and the lock is then taken out of
    // the global registry so that later tests do not find it.
    delete s;
    registry.unregister<AppLock>();
}

TEST_F(CameraScreenTest, UseTwiceReturnsOnceAndTheFileStaysWithTheCaller) {
    native.permissions("granted", "granted");
    // A real file, so that a wrongful deletion by the screen can be noticed at the end.
    QFile photo(dir.filePath(u"photo.jpg"_s));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.write("jpg");
    photo.close();
    camera.picture = photo.fileName();
    CameraScreen* s = make();
    ASSERT_TRUE(reaches(s, CameraPhase::ready));
    int finished = 0;
    QObject::connect(s, &CameraScreen::finished, [&](const std::optional<CameraShot>& shot) {
        ++finished;
        EXPECT_TRUE(shot.has_value());
    });
    s->shutter();
    ASSERT_TRUE(reaches(s, CameraPhase::review));
    s->use();
    // The second call must not emit finished again, so the count stays at 1.
    s->use();
    EXPECT_EQ(finished, 1);
    delete s;
    // Lets work queued on the global pool finish first, so a deletion started there by the
    // destructor could not slip past the check below.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(QFile::exists(photo.fileName()));
}

}  // namespace
}  // namespace zt
