// The application's desktop service against the host's real window channel handler, on a fake
// platform: tray texts, hide-on-close, the still-running notice, balloons and their clicks.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/desktop/desktop_integration.h"
#include "core/desktop/desktop_window.h"
#include "engine/binary_messenger.h"
#include "host/fake_host_platform.h"
#include "host/window_channel_handler.h"
#include "l10n/localizations.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using zt::testing::await;
using zt::testing::spinUntil;

// These tests run the desktop service and the host's channel handler in one process, joined by a
// messenger link: the service talks through the application end, the handler listens on the
// platform end, and a fake platform records what would reach the system. Each test calls start()
// first and then plays the system's part by calling the handler directly. Answers cross the link
// asynchronously, so results are awaited or polled for.
class DesktopWindowHostTest : public ::testing::Test {
protected:
    // The members exist before this body runs, so the link is ready; the destructor takes the
    // pointer back while the link is still alive.
    DesktopWindowHostTest() { DesktopWindow::setMessenger(&link.app()); }
    ~DesktopWindowHostTest() override { DesktopWindow::setMessenger(nullptr); }

    std::shared_ptr<DesktopIntegration> start() {
        return await(DesktopIntegration::start([this]() -> const AppLocalizations& { return *texts; },
                                               [this](std::int64_t id) { clicked.push_back(id); }, prefs));
    }

    engine::MessengerLink link;
    host::testing::FakeHostPlatform platform;
    // Members are built in declaration order, so the handler must stay below the link and the
    // platform it is given.
    host::WindowChannelHandler handler{&link.platform(), platform};
    QTemporaryDir dir;
    std::shared_ptr<prefs::Preferences> prefs =
        std::make_shared<prefs::Preferences>(dir.filePath(QStringLiteral("prefs.json")));
    std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(u"en");
    std::vector<std::int64_t> clicked;
};

TEST_F(DesktopWindowHostTest, TheTrayIsPutUpAndClosingHidesToItOnceWithTheNotice) {
    const auto integration = start();
    EXPECT_TRUE(handler.trayShown());
    EXPECT_TRUE(handler.hideOnClose());
    EXPECT_EQ(handler.trayTexts(), (host::TrayTexts{u"Zantux", u"Open Zantux", u"Quit Zantux"}));

    EXPECT_TRUE(handler.closeRequested());  // hidden to the tray, not closed
    ASSERT_TRUE(spinUntil([&] { return !platform.balloons.empty(); }));
    EXPECT_EQ(handler.notificationId(), 1);
    EXPECT_TRUE(handler.closeRequested());
    // Lets a second notice that is still queued arrive before the balloons are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(platform.balloons.size(), 1u);
}

TEST_F(DesktopWindowHostTest, WithoutATrayIconClosingQuits) {
    // Must come before start(), which is when the tray icon is asked for.
    platform.trayAddAccepted = false;
    const auto integration = start();
    EXPECT_FALSE(handler.trayShown());
    EXPECT_FALSE(handler.hideOnClose());
    EXPECT_FALSE(handler.closeRequested());  // the window closes and the program ends
    EXPECT_EQ(await(integration->show(QStringLiteral("t"), QStringLiteral("b"))), std::nullopt);
}

TEST_F(DesktopWindowHostTest, ABalloonClickShowsTheWindowAndReportsItsId) {
    const auto integration = start();
    EXPECT_EQ(await(integration->show(QStringLiteral("Ann"), QStringLiteral("hello"))),
              std::optional<std::int64_t>(1));
    // Passing id 1 again keeps that id instead of taking a new one, so the next new notification
    // gets 2.
    EXPECT_EQ(await(integration->show(QStringLiteral("Ann"), QStringLiteral("again"), 1)),
              std::optional<std::int64_t>(1));
    EXPECT_EQ(await(integration->show(QStringLiteral("Bo"), QStringLiteral("hey"))),
              std::optional<std::int64_t>(2));
    handler.balloonClicked();
    ASSERT_TRUE(spinUntil([&] { return !clicked.empty(); }));
    // Only the latest balloon's id is reported, not 1 from the earlier ones.
    EXPECT_EQ(clicked, std::vector<std::int64_t>{2});
    EXPECT_TRUE(platform.called("show"));

    await(integration->close(2));
    EXPECT_EQ(handler.notificationId(), 0);
}

}  // namespace
}  // namespace zt
