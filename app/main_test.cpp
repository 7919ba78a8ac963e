/*
 * Checks how the app starts, from single helpers up to whole runs of main(). The first tests call
 * the log-line hook and the crash filter directly. The StartTest cases run the start over a
 * temporary directory, with or without an environment file, then look inside the root widget for
 * the MyApp child or the label with the failure reason. The start works through process-wide
 * objects such as the service locator, the environment and the crash reporter, so the fixture
 * resets them before and after each case.
 */
#include "main.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QLabel>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <stdexcept>

#include "app.h"
#include "core/di/service_locator.h"
#include "core/errors/app_exception.h"
#include "core/errors/auth_exceptions.h"
#include "core/platform/google_services.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/storage/preferences_store.h"
#include "libs/crash_reporting/crash_reporter.h"
#include "libs/dotenv/dotenv.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "libs/secure_storage/memory_secure_storage.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using crash_reporting::Event;
using crash_reporting::ExceptionEntry;
using crash_reporting::StackFrame;

Q_LOGGING_CATEGORY(lcPrintHookTest, "zt.test")

QStringList printed;
// qInstallMessageHandler takes a plain function pointer, which cannot carry captured state, so the
// lines are collected in the list above.
void capture(QtMsgType, const QMessageLogContext&, const QString& text) {
    printed.append(text);
}

TEST(PrintHookTest, PrefixesEveryLineWithTheLocalTime) {
    // Fields are zero-padded to a fixed width, milliseconds to three digits, which gives the 12
    // characters the category pattern below counts on.
    EXPECT_EQ(formatLogLine(QTime(9, 5, 3, 7), QStringLiteral("hello")),
              QStringLiteral("[09:05:03.007] hello"));
    EXPECT_EQ(formatLogLine(QTime(23, 59, 59, 999), QString()), QStringLiteral("[23:59:59.999] "));

    printed.clear();
    // The capturing handler goes in before the hook, because the hook passes its prefixed lines on
    // to the handler it finds. The handler that was there first is put back at the end, so later
    // tests log as before.
    const QtMessageHandler before = qInstallMessageHandler(&capture);
    installPrintHook();
    installPrintHook();  // a second install keeps one prefix
    qInfo("InstallFunnel: %s", "offline");
    qCInfo(lcPrintHookTest, "window shown");
    uninstallPrintHook();
    qInfo("after");
    qInstallMessageHandler(before);

    ASSERT_EQ(printed.size(), 3);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\[\\d{2}:\\d{2}:\\d{2}\\.\\d{3}\\] InstallFunnel: offline$"))
            .match(printed.at(0))
            .hasMatch())
        << printed.at(0).toStdString();
    // A category follows the time instead of preceding it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[[\\d:.]{12}\\] zt\\.test: window shown$"))
                    .match(printed.at(1))
                    .hasMatch())
        << printed.at(1).toStdString();
    EXPECT_EQ(printed.at(2), QStringLiteral("after"));
}

// Type and value are fillers; the cases differ in the thrown object and the frames. With no frames
// given, the event still has one exception entry, with an empty frame list.
Event eventWith(std::exception_ptr thrown, QList<StackFrame> frames = {}) {
    Event event;
    event.throwable = std::move(thrown);
    event.exceptions.append(ExceptionEntry{QStringLiteral("E"), QStringLiteral("v"), std::move(frames)});
    return event;
}

TEST(CrashFilterTest, DropsExpectedFailuresAndTheUnfixableListError) {
    // The list's source file can be recognised by its bare name or, when that is empty, by the end
    // of the path. The third frame belongs to another file and must not match.
    const StackFrame listFrame{QStringLiteral("positioned_list.cpp"), {}, QStringLiteral("layout"), 12};
    const StackFrame listByPath{{}, QStringLiteral("/src/app/core/widgets/positioned_list.cpp"), {}, 0};
    const StackFrame otherFrame{QStringLiteral("chat_view.cpp"), {}, {}, 3};
    const auto listError = [] {
        return std::make_exception_ptr(std::runtime_error("Infinity or NaN toInt"));
    };
    struct Case {
        const char* name;
        Event event;
        bool sent;
    };
    // The list rule needs both the message and a frame from the list: the same error is sent with
    // the chat view's frame alone and dropped once a list frame follows it. The last case has no
    // list frame and is dropped all the same, so its exception type is enough.
    const Case cases[] = {
        {"no thrown object", Event{}, true},
        {"format failure", eventWith(std::make_exception_ptr(std::invalid_argument("bad json"))), true},
        {"lost connection", eventWith(std::make_exception_ptr(NetworkException(QStringLiteral("refused")))),
         false},
        {"signed out",
         eventWith(std::make_exception_ptr(SignedOutException(QStringLiteral("User is not signed in")))),
         false},
        {"banned",
         eventWith(std::make_exception_ptr(Exception::http(403, QStringLiteral("ZANTU_ACCOUNT_BANNED:x")))),
         false},
        {"local broken pipe", eventWith(std::make_exception_ptr(Exception(QStringLiteral("Broken pipe")))),
         true},
        {"list error elsewhere", eventWith(listError(), {otherFrame}), true},
        {"list error in the list", eventWith(listError(), {otherFrame, listFrame}), false},
        {"list error by path", eventWith(listError(), {listByPath}), false},
        {"list error without entries",
         [&] {
             Event event;
             event.throwable = listError();
             return event;
         }(),
         true},
        {"network failure matching the list rule",
         eventWith(std::make_exception_ptr(NetworkException(QStringLiteral("Infinity or NaN toInt"))),
                   {otherFrame}),
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_beforeSend(c.event, {}).has_value(), c.sent) << c.name;
    }
}

// A loopback ingest service for the start's crash reports.
class Ingest {
public:
    // The route matches the project number 1 at the end of dsn(). Requests are served from the
    // test thread's event loop, so bodies fills up while that loop runs, as it does in spinUntil.
    Ingest() {
        server_.route(QStringLiteral("/api/1/envelope/"), [this](const QHttpServerRequest& request) {
            bodies.append(request.body());
            return QHttpServerResponse(QHttpServerResponder::StatusCode::Ok);
        });
        // With no port given the system picks a free one, so parallel test runs do not collide.
        port_ = server_.listen(QHostAddress::LocalHost);
    }
    QString dsn() const { return QStringLiteral("http://key@127.0.0.1:%1/1").arg(port_); }
    QList<QByteArray> bodies;

private:
    QHttpServer server_;
    quint16 port_ = 0;
};

class StartTest : public ::testing::Test {
protected:
    // The store is created here and handed to the start, which lets a case inspect or fill the
    // very object the start uses.
    void SetUp() override {
        locator::locator().reset();
        dotenv::env().clear();
        crash_reporting::CrashReporter::instance().close();
        store_ = std::make_shared<prefs::Preferences>(dir_.filePath(QStringLiteral("prefs.json")));
        setPreferencesStore(store_);
        // The start's secrets and network readings stay inside the test.
        PlatformServices platform;
        platform.secrets = std::make_shared<secure_storage::MemorySecureStorage>();
        platform.reachability = [] { return std::make_unique<testing::FakeReachabilitySource>(); };
        platform.databaseDirectory = dir_.filePath(QStringLiteral("db"));
        setPlatformServices(platform);
    }
    // The current GoogleServices is the locator's own instance, as the first start test checks, so
    // the pointer is cleared before the reset lets that instance go.
    void TearDown() override {
        GoogleServices::setCurrent(nullptr);
        locator::locator().reset();
        setPreferencesStore(nullptr);
        setPlatformServices({});
        dotenv::env().clear();
        crash_reporting::CrashReporter::instance().close();
        uninstallPrintHook();
    }
    // The text must end with a newline: without one, ENVIRONMENT=staging would run on into the
    // next key as stagingUSER_POOL_ID. A failed ASSERT here leaves this helper, not the calling
    // test.
    void writeEnv(const QByteArray& text) {
        QFile file(dir_.filePath(QStringLiteral(".env.prod")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The account service cannot start without a user pool to sign in to, nor the chat and
        // character services without their addresses.
        file.write(text +
                   "USER_POOL_ID=us-east-1_test\nUSER_POOL_CLIENT_ID=test-client\nCHAT_API_URL=http://"
                   "127.0.0.1:1/chat\nCHARACTER_API_URL=http://127.0.0.1:1/character\n");
    }
    void start() { testing::await(main(StartContext{&view_, dir_.path()})); }
    QString failureReason() const {
        auto* reason = view_.findChild<QLabel*>(QStringLiteral("startFailureReason"));
        return reason ? reason->text() : QString();
    }

    QTemporaryDir dir_;
    std::shared_ptr<prefs::Preferences> store_;
    // Members are destroyed after TearDown has run, so a MyApp still inside outlives the services
    // in the locator.
    QWidget view_;
};

TEST_F(StartTest, StartsWithoutCrashReportingWhenTheDsnIsEmpty) {
    writeEnv("SENTRY_DSN=\nAPP_CONFIG_URL=http://127.0.0.1:1/config\nMEDIA_API_URL=http://127.0.0.1:1/media\n");
    start();
    EXPECT_FALSE(crash_reporting::CrashReporter::instance().isEnabled());
    EXPECT_NE(view_.findChild<MyApp*>(), nullptr);
    EXPECT_EQ(view_.findChild<QWidget*>(QStringLiteral("startFailure")), nullptr);
    EXPECT_TRUE(freshInstall());  // the store held nothing
    EXPECT_TRUE(locator::locator().isRegistered<prefs::Preferences>());
    EXPECT_EQ(&GoogleServices::current(), &locator::locator().get<GoogleServices>());
    EXPECT_EQ(GoogleServices::current().answersUrl(), QUrl(QStringLiteral("http://127.0.0.1:1/config")));
}

TEST_F(StartTest, TheStartsPreferencesReachTheFileOnceTheWindowIsOnScreen) {
    writeEnv("APP_CONFIG_URL=http://127.0.0.1:1/config\nMEDIA_API_URL=http://127.0.0.1:1/media\n");
    start();
    ASSERT_NE(view_.findChild<MyApp*>(), nullptr);
    // A fresh install keeps at least the features it has seen; they wait for the window.
    EXPECT_TRUE(store_->writesHeld());
    EXPECT_TRUE(store_->hasPendingWrite());
    view_.resize(800, 600);
    view_.show();
    // Well before the deadline that lets held writes go for a window never shown.
    ASSERT_TRUE(testing::spinUntil([&] { return !store_->hasPendingWrite(); }, 1500));
    EXPECT_FALSE(store_->writesHeld());
    // A second Preferences reads the file afresh, which shows that the keys are on disk and not
    // just in memory.
    EXPECT_EQ(prefs::Preferences(store_->filePath()).keys(), store_->keys());
    // A shown root lets go of what it took from the services while they are still there.
    delete view_.findChild<MyApp*>();
}

TEST_F(StartTest, FreshInstallMeansAnEmptyStore) {
    EXPECT_TRUE(isFreshInstall(*store_));
    // False is still a stored key: the check asks whether the store holds anything, not what the
    // values are.
    store_->setBool(QStringLiteral("any_feature_flag"), false);
    EXPECT_FALSE(isFreshInstall(*store_));
}

TEST_F(StartTest, CrashReportingStartsFirstWithTheDefaultEnvironment) {
    Ingest ingest;
    writeEnv("SENTRY_DSN=" + ingest.dsn().toUtf8() + "\nMEDIA_API_URL=http://127.0.0.1:1/media\n");
    start();
    auto& reporter = crash_reporting::CrashReporter::instance();
    ASSERT_TRUE(reporter.isEnabled());
    // No ENVIRONMENT line was written, so this is the fallback, although the file is named
    // .env.prod.
    EXPECT_EQ(reporter.options().environment, QStringLiteral("development"));
    EXPECT_EQ(reporter.options().appHangTimeoutMs, 5000);
    EXPECT_FALSE(reporter.tags().value(QStringLiteral("platform")).isEmpty());
    EXPECT_NE(view_.findChild<MyApp*>(), nullptr);
    // The filter is in place: an expected failure is dropped.
    EXPECT_EQ(reporter.captureException(std::make_exception_ptr(NetworkException(QStringLiteral("x")))),
              QString());
}

TEST_F(StartTest, AMissingEnvironmentFileLeavesAWindowWithTheReason) {
    start();
    EXPECT_EQ(view_.findChild<MyApp*>(), nullptr);
    EXPECT_TRUE(failureReason().contains(QStringLiteral(".env.prod"))) << failureReason().toStdString();
}

TEST_F(StartTest, AFailedCompositionRootIsReportedAndShown) {
    Ingest ingest;
    writeEnv("SENTRY_DSN=" + ingest.dsn().toUtf8() + "\nENVIRONMENT=staging\n");
    // A second registration of the store makes the composition root fail.
    locator::locator().registerSingleton<prefs::Preferences>(store_);
    start();
    EXPECT_FALSE(failureReason().isEmpty());
    EXPECT_EQ(view_.findChild<MyApp*>(), nullptr);
    // The report is posted asynchronously; spinning the loop lets the server in this same thread
    // receive it.
    ASSERT_TRUE(testing::spinUntil([&] { return !ingest.bodies.isEmpty(); }));
    const QByteArray body = ingest.bodies.first();
    EXPECT_TRUE(body.contains("\"environment\":\"staging\""));
    EXPECT_TRUE(body.contains("\"step\":\"services\""));
    EXPECT_TRUE(body.contains("\"service\":\"startup\""));
}

}  // namespace
}  // namespace zt
