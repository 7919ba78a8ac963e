/*
 * Runs Engine against libraries built for the tests and checks what a host sees of it. Start
 * failures return at once, but frames and channel messages come on later turns of the event loop,
 * so the tests spin or await before they check them. The test application answers calls on
 * test/app with what its entry was given. gDestroyed carries the order of plug-in destruction out
 * of the engine's shutdown.
 */
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include "engine/method_channel.h"
#include "testing/support/test_support.h"

namespace zt::engine {
namespace {

using zt::testing::await;
using zt::testing::spinUntil;

// For checks that something does not happen, where no condition can end the wait. spinFor(50)
// passes a limit of 1050, so the elapsed time is meant to end it, not the limit.
void spinFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    spinUntil([&] { return timer.elapsed() >= ms; }, ms + 1000);
}

EngineProject projectFor(const QString& library, QStringList arguments = {}) {
    return EngineProject{QStringLiteral("/tmp/zt-assets"), library, std::move(arguments)};
}

TEST(EngineTest, StartFailuresAreClearErrors) {
    QTemporaryDir dir;
    // An existing file passes the isFile() check, so this case gets as far as QLibrary::load().
    const QString notALibrary = dir.filePath(QStringLiteral("app.so"));
    QFile file(notALibrary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an ELF file");
    file.close();
    struct Case {
        const char* name;
        EngineProject project;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"missing library", projectFor(dir.filePath(QStringLiteral("missing.so"))), "does not exist"},
        {"no library given", projectFor(QString()), "no application library"},
        {"not a library", projectFor(notALibrary), "cannot load the application library"},
        {"no entry", projectFor(QStringLiteral(ZT_TEST_NO_ENTRY_LIBRARY)), "has no entry zt_app_main"},
        {"entry fails", projectFor(QStringLiteral(ZT_TEST_APP_LIBRARY), {QStringLiteral("--fail")}),
         "failed with code 3"},
    };
    for (const auto& c : cases) {
        Engine engine(c.project);
        QString error;
        EXPECT_FALSE(engine.start(&error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.name << ": " << error.toStdString();
        EXPECT_FALSE(engine.isRunning()) << c.name;
        // Only the failing entry had a view by then; start() deletes it, which turns the QPointer
        // null.
        EXPECT_EQ(engine.view(), nullptr) << c.name;
    }
}

TEST(EngineTest, RunsTheEntryWithTheContextAndDrawsAFirstFrameWhileHidden) {
    Engine engine(
        projectFor(QStringLiteral(ZT_TEST_APP_LIBRARY), {QStringLiteral("a"), QStringLiteral("b c")}));
    int frames = 0;
    QObject::connect(&engine, &Engine::firstFrame, [&] { ++frames; });
    QString error;
    ASSERT_TRUE(engine.start(&error)) << error.toStdString();
    ASSERT_NE(engine.view(), nullptr);
    // Nothing shows the view, so the frame awaited next comes from drawFirstFrame rendering it
    // into an image.
    EXPECT_FALSE(engine.view()->isVisible());
    ASSERT_TRUE(spinUntil([&] { return frames == 1; }));

    MethodChannel channel(engine.messenger(), QStringLiteral("test/app"));
    const auto response = await(channel.invoke(QStringLiteral("context")));
    EXPECT_EQ(response, MethodResponse::success(EncodableMap{
                            {"assets", "/tmp/zt-assets"},
                            {"arguments", EncodableList{"a", "b c"}},
                        }));
    EXPECT_EQ(await(channel.invoke(QStringLiteral("other"))).kind, MethodResponse::Kind::NotImplemented);
    // start() checks running_ before anything else, so the refusal leaves the running view alone.
    EXPECT_FALSE(engine.start(&error));
}

// The host reveals its window on the first frame: a view drawn before the application filled it is
// not that frame, the one with the application's first screen is.
TEST(EngineTest, TheFirstFrameWaitsForTheApplicationsContent) {
    Engine engine(projectFor(QStringLiteral(ZT_TEST_APP_LIBRARY), {QStringLiteral("--later")}));
    int frames = 0;
    bool filledAtFrame = false;
    QObject::connect(&engine, &Engine::firstFrame, [&] {
        ++frames;
        // Looked up inside the signal: a check after the wait could pass although the frame came
        // before the label.
        filledAtFrame = engine.view()->findChild<QLabel*>() != nullptr;
    });
    QString error;
    ASSERT_TRUE(engine.start(&error)) << error.toStdString();
    // Gives the zero-delay drawFirstFrame its turn, which finds no content and returns. 50 ms also
    // stays far below the 3000 ms deadline, which would send an empty frame.
    spinFor(50);
    EXPECT_EQ(frames, 0);
    ASSERT_TRUE(spinUntil([&] { return frames == 1; }));
    EXPECT_TRUE(filledAtFrame);
    EXPECT_FALSE(engine.view()->isVisible());
    // Time for a second frame to show up: a firstPaint queued by the drawing must find
    // firstFrameSent_ set.
    spinFor(50);
    EXPECT_EQ(frames, 1);
}

TEST(EngineTest, TheSystemsAnimationSettingReachesTheEntryAndFollowsChanges) {
    Engine engine(projectFor(QStringLiteral(ZT_TEST_APP_LIBRARY)));
    // No view exists yet, so the engine keeps the value and start() puts it on the new view before
    // the entry runs.
    engine.setAnimationsDisabled(true);
    QString error;
    ASSERT_TRUE(engine.start(&error)) << error.toStdString();
    MethodChannel channel(engine.messenger(), QStringLiteral("test/app"));
    EXPECT_EQ(await(channel.invoke(QStringLiteral("motion"))),
              MethodResponse::success(EncodableMap{{"atEntry", true}, {"now", true}}));
    // Goes straight to the live view: "now" turns false while "atEntry" keeps what the entry read.
    engine.setAnimationsDisabled(false);
    EXPECT_EQ(await(channel.invoke(QStringLiteral("motion"))),
              MethodResponse::success(EncodableMap{{"atEntry", true}, {"now", false}}));
}

TEST(EngineTest, RelativePathsAreTakenFromTheProgramsFolder) {
    EXPECT_EQ(Engine::resolvePath(QStringLiteral("data/app.so")),
              QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app.so")));
    EXPECT_EQ(Engine::resolvePath(QStringLiteral("/abs/app.so")), QStringLiteral("/abs/app.so"));
}

// A plug-in as a registration function sees it: through the opaque reference only.
std::vector<QString>* gDestroyed = nullptr;

// name must stay declared before channel: members are built in that order, and channel is made
// from name after n has been moved from.
struct RecordingPlugin : Plugin {
    QString name;
    MethodChannel channel;
    RecordingPlugin(QString n, BinaryMessenger* messenger) : name(std::move(n)), channel(messenger, name) {
        channel.setMethodCallHandler(
            [this](const MethodCall&, MethodResult result) { result.success(name); });
    }
    // The body runs before the members are destroyed, so name is still whole. gDestroyed must
    // point to a live vector whenever a plug-in dies.
    ~RecordingPlugin() override { gDestroyed->push_back(name); }
};

extern "C" void RecordingPluginRegisterWithRegistrar(ZtDesktopPluginRegistrarRef ref) {
    PluginRegistrar* registrar = PluginRegistrar::fromRef(ref);
    registrar->addPlugin(std::make_unique<RecordingPlugin>(registrar->name(), registrar->messenger()));
}

TEST(EngineTest, RegistrarsServePluginsUntilShutdownInReverseOrder) {
    std::vector<QString> destroyed;
    gDestroyed = &destroyed;
    {
        // The inner block ends the engine while the vector still lives. ~Engine pops registrars
        // from the back, so "second" goes before "first".
        Engine engine(projectFor(QStringLiteral(ZT_TEST_APP_LIBRARY)));
        ASSERT_TRUE(engine.start());
        // Asked for after start(): a registrar is given the view when it is created, and before
        // start() that is null.
        PluginRegistrar* first = engine.registrarForPlugin(QStringLiteral("first"));
        EXPECT_EQ(engine.registrarForPlugin(QStringLiteral("first")), first);
        EXPECT_EQ(first->view(), engine.view());
        const ZtPluginRegistrationFunction registerPlugin = RecordingPluginRegisterWithRegistrar;
        registerPlugin(first->ref());
        registerPlugin(engine.registrarForPlugin(QStringLiteral("second"))->ref());

        // The plug-ins serve the application's end of the channels.
        MethodChannel fromApp(engine.appMessenger(), QStringLiteral("second"));
        EXPECT_EQ(await(fromApp.invoke(QStringLiteral("who"))), MethodResponse::success("second"));
        EXPECT_TRUE(destroyed.empty());
    }
    EXPECT_EQ(destroyed, (std::vector<QString>{QStringLiteral("second"), QStringLiteral("first")}));
    gDestroyed = nullptr;
}

}  // namespace
}  // namespace zt::engine
