// The whole application started against the stand-in, signed out, with the remote app
// configuration the stand-in serves: a minimum build above ours covers the window with the
// update-required screen whose "Update" opens the web site's "/download"; a recommended build shows
// the banner until "Later". The start also sends the install funnel's first step, anonymously.

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include "app.h"
#include "core/analytics/install_funnel.h"
#include "core/app_update/app_version.h"
#include "core/app_update/update_gate_overlay.h"
#include "core/content/content_assets.h"
#include "core/content/remote_content.h"
#include "core/desktop/desktop_window.h"
#include "core/desktop/fake_window_host.h"
#include "core/di/service_locator.h"
#include "core/platform/google_services.h"
#include "core/services/deep_link_service.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/storage/preferences_store.h"
#include "libs/dotenv/dotenv.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "libs/secure_storage/testing/file_secure_storage.h"
#include "main.h"
#include "testing/fake_service/env_file.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/lifecycle_state.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using zt::testing::await;
using zt::testing::spinUntil;

// Stands in for the browser: records the pages the application asks the desktop to open.
class FakeBrowser : public QObject {
    Q_OBJECT
public:
    // Kept in the order the pages were asked for; an empty list means that nothing was opened.
    QList<QUrl> opened;
public Q_SLOTS:
    // Called by Qt through the name given to setUrlHandler, so it has to stay a slot named "open"
    // that takes one QUrl.
    void open(const QUrl& url) { opened.append(url); }
};

class AppLifecycleIntegrationTest : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, yet TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(service_.start()) << service_.errorString().toStdString();
        // Written after start(), since the ports it holds are those of the running service;
        // startApp() passes the same folder to zt::main.
        ASSERT_TRUE(fake::writeEnvFile(dir_.filePath(QStringLiteral(".env.prod")), service_.httpPort(),
                                       service_.wsPort()));
        preferences_ = std::make_shared<prefs::Preferences>(dir_.filePath(QStringLiteral("prefs.json")));
        setPreferencesStore(preferences_);
        // While this is set, QDesktopServices::openUrl hands http links to browser_ and starts no
        // real browser. The handler holds for the whole process.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser_, "open");
    }

    // Undoes what the start left in process-wide state, so that the next test of this program
    // begins without it. It also runs when no application came up: deleting a null MyApp does
    // nothing.
    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        // view_ would delete its child too, but only after TearDown; deleted here, the application
        // goes while its services are still in the locator.
        delete view_.findChild<MyApp*>();
        locator::locator().reset();
        GoogleServices::setCurrent(nullptr);
        ContentAssets::use(nullptr);
        InstallFunnel::stop();
        setPlatformServices({});
        setPreferencesStore(nullptr);
        dotenv::env().clear();
        uninstallPrintHook();
    }

    MyApp* startApp(const QByteArray& configuration) {
        // Set before the start, so the first request already gets this body.
        service_.state<fake::AppConfigState>().body = configuration;
        PlatformServices platform;
        platform.secrets = std::make_shared<secure_storage::testing::FileSecureStorage>(
            dir_.filePath(QStringLiteral("secrets.json")));
        platform.reachability = [] { return std::make_unique<zt::testing::FakeReachabilitySource>(); };
        platform.databaseDirectory = dir_.filePath(QStringLiteral("db"));
        platform.contentDirectory = dir_.filePath(QStringLiteral("content"));
        // The funnel step that the minimum-build test waits for belongs to a fresh install.
        platform.isFreshInstall = [] { return true; };
        setPlatformServices(platform);
        // Runs the event loop until the start's coroutine ends and rethrows its failure, so the
        // window is shown only after a completed start.
        await(zt::main(StartContext{&view_, dir_.path()}));
        view_.resize(1280, 800);
        view_.show();
        return view_.findChild<MyApp*>();
    }

    // Relative to the running build, so the tests hold whatever its number: at build 40, build(1)
    // gives "41" and build(5) gives "45".
    QString build(int offset) const { return QString::number(AppVersion::ofThisBuild().build + offset); }

    // Declared first and so destroyed last, after the service, the preferences and the window
    // whose files lie in it.
    QTemporaryDir dir_;
    fake::FakeService service_;
    std::shared_ptr<prefs::Preferences> preferences_;
    FakeBrowser browser_;
    QWidget view_;
};

TEST_F(AppLifecycleIntegrationTest, AMinimumBuildAboveOursCoversTheWindowAndUpdateOpensTheDownloadPage) {
    MyApp* app =
        startApp(QStringLiteral(R"({"min_build": {"windows": %1, "android": 1}})").arg(build(1)).toUtf8());
    ASSERT_NE(app, nullptr) << "the start failed";
    ASSERT_NE(app->updateOverlay(), nullptr);
    // The screen is awaited because the configuration may arrive only after startApp() has
    // returned.
    ASSERT_TRUE(spinUntil([&] { return app->updateOverlay()->requiredScreen() != nullptr; }, 10000));
    UpdateRequiredScreen* screen = app->updateOverlay()->requiredScreen();
    EXPECT_EQ(screen->geometry(), app->updateOverlay()->rect());
    EXPECT_TRUE(screen->isVisible());

    screen->findChild<QPushButton*>(QStringLiteral("update-required-button"))->click();
    ASSERT_TRUE(spinUntil([&] { return !browser_.opened.isEmpty(); }));
    EXPECT_EQ(browser_.opened.front().path(), QStringLiteral("/web/download"));
    EXPECT_EQ(browser_.opened.front().port(), service_.httpPort());

    // The fresh install's first step went out with no sign of the account or the device.
    const auto& funnel = service_.state<fake::FunnelState>();
    // The step is sent independently of the click above, so the log may still be empty here, and
    // front() needs an entry.
    ASSERT_TRUE(spinUntil([&] { return !funnel.log.isEmpty(); }, 10000));
    EXPECT_EQ(funnel.log.front().record.value(QStringLiteral("step")).toString(),
              QStringLiteral("app_opened"));
    EXPECT_EQ(funnel.log.front().record.value(QStringLiteral("app_version")).toString(),
              AppVersion::ofThisBuild().versionHeader());
    EXPECT_FALSE(funnel.log.front().authorized);
}

TEST_F(AppLifecycleIntegrationTest, ARecommendedBuildShowsTheBannerUntilLater) {
    MyApp* app = startApp(QStringLiteral(R"({"recommended_build": {"windows": %1}})").arg(build(5)).toUtf8());
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(spinUntil([&] { return app->updateOverlay()->banner() != nullptr; }, 10000));
    EXPECT_EQ(app->updateOverlay()->requiredScreen(), nullptr);
    UpdateBanner* banner = app->updateOverlay()->banner();
    EXPECT_EQ(banner->objectName(), QStringLiteral("update-banner"));
    banner->laterButton()->click();
    // Checked without running the event loop: the click itself has to clear the banner.
    EXPECT_EQ(app->updateOverlay()->banner(), nullptr);
    EXPECT_TRUE(browser_.opened.isEmpty());
}

TEST_F(AppLifecycleIntegrationTest, PublishedContentIsFetchedAfterTheFirstFrameAndKeptForTheNextStart) {
    fake::PublishedFile file;
    file.body = R"({"theme": ["nebula"]})";
    file.eager = true;
    auto& content = service_.state<fake::ContentState>();
    // Published before the start, under a name ending in this build's version: for version 1.2.3
    // it is "local/1.2.3".
    content.publish(QStringLiteral("local/") + AppVersion::ofThisBuild().version,
                    {{QStringLiteral("assets/cosmetics/new.json"), file}});
    MyApp* app = startApp("{}");
    ASSERT_NE(app, nullptr);
    // content() is null until the start sets it, hence the check before fileCount().
    ASSERT_TRUE(spinUntil(
        [] { return ContentAssets::content() && ContentAssets::content()->fileCount() == 1; }, 10000));
    EXPECT_EQ(content.fileGets, 1);
    EXPECT_EQ(ContentAssets::content()->cached(QStringLiteral("assets/cosmetics/new.json")), file.body);
    EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("content/published_content/manifest.json"))));
}

// A link the program was started with, and one a later start hands over through the host, reach
// the root's link handling: signed out, a chat link is held for the sign-in.
TEST_F(AppLifecycleIntegrationTest, LinksFromTheStartAndFromALaterStartReachTheRootsLinkHandling) {
    testing::FakeWindowHost host;
    const QUrl first(QStringLiteral("zantu://open.app/chats/first-chat/join"));
    // Handed over before any application exists, so the link has to be kept until the root takes
    // it. The other argument is no link and must not end up as the pending one.
    DesktopWindow::takeStartArguments({QStringLiteral("--verbose"), first.toString()});
    ASSERT_NE(startApp("{}"), nullptr);
    DeepLinkService& links = locator::locator().get<DeepLinkService>();
    ASSERT_TRUE(spinUntil([&] { return links.pending() == first; }));

    const QUrl second(QStringLiteral("zantu://open.app/chats/second-chat/join"));
    // Arrives while the first link is still pending; the newer one takes its place.
    host.callApp(QStringLiteral("arguments"), engine::EncodableList{second.toString()});
    EXPECT_TRUE(spinUntil([&] { return links.pending() == second; }));
}

}  // namespace
}  // namespace zt

#include "app_lifecycle_integration_test.moc"
