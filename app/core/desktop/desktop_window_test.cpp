#include "core/desktop/desktop_window.h"

#include <gtest/gtest.h>

#include "core/desktop/fake_window_host.h"

namespace zt {
namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodResponse;
using zt::testing::await;
using zt::testing::FakeWindowHost;

TEST(DesktopWindowTest, OutgoingCallsCarryTheirArgumentsAndAnswers) {
    FakeWindowHost host;
    EXPECT_TRUE(await(DesktopWindow::setTray(QStringLiteral("Open it"), QStringLiteral("Quit it"))));
    await(DesktopWindow::setHideOnClose(true));
    await(DesktopWindow::show());
    EXPECT_TRUE(
        await(DesktopWindow::notify(std::int64_t(1) << 40, QStringLiteral("T"), QStringLiteral("B"))));
    await(DesktopWindow::closeNotification(7));
    EXPECT_TRUE(await(DesktopWindow::relaunch()));
    await(DesktopWindow::setBadge(12));

    ASSERT_EQ(host.calls.size(), 7u);
    EXPECT_EQ(host.calls[0].arguments,
              EncodableValue(EncodableMap{{"tooltip", "Zantux"}, {"open", "Open it"}, {"quit", "Quit it"}}));
    EXPECT_EQ(host.calls[1].arguments, EncodableValue(true));
    EXPECT_EQ(host.calls[2].method, QStringLiteral("show"));
    EXPECT_TRUE(host.calls[2].arguments.isNull());
    EXPECT_EQ(host.calls[3].arguments,
              EncodableValue(EncodableMap{{"id", std::int64_t(1) << 40}, {"title", "T"}, {"body", "B"}}));
    EXPECT_EQ(host.calls[4].arguments, EncodableValue(7));
    EXPECT_EQ(host.calls[5].method, QStringLiteral("relaunch"));
    EXPECT_EQ(host.calls[6].arguments, EncodableValue(EncodableMap{{"count", 12}}));
}

TEST(DesktopWindowTest, EmptyOrNonBoolAnswersCountAsFalse) {
    FakeWindowHost host;
    for (const EncodableValue& answer : {EncodableValue(), EncodableValue(1), EncodableValue("true")}) {
        host.answers[QStringLiteral("setTray")] = {answer, {}};
        host.answers[QStringLiteral("notify")] = {answer, {}};
        host.answers[QStringLiteral("relaunch")] = {answer, {}};
        EXPECT_FALSE(await(DesktopWindow::setTray(QStringLiteral("o"), QStringLiteral("q"))));
        EXPECT_FALSE(await(DesktopWindow::notify(1, QStringLiteral("t"), QStringLiteral("b"))));
        EXPECT_FALSE(await(DesktopWindow::relaunch()));
    }
}

TEST(DesktopWindowTest, ErrorsAndUnservedCallsReachTheCaller) {
    FakeWindowHost host;
    host.refuse(QStringLiteral("show"));
    EXPECT_THROW(await(DesktopWindow::show()), DesktopPlatformError);
    host.answers.erase(QStringLiteral("relaunch"));
    EXPECT_THROW(await(DesktopWindow::relaunch()), DesktopChannelMissing);

    DesktopWindow::setMessenger(nullptr);
    EXPECT_THROW(await(DesktopWindow::setHideOnClose(false)), DesktopChannelMissing);
}

TEST(DesktopWindowTest, IncomingCallsAreAnsweredEmptyAndBadClickArgumentsIgnored) {
    FakeWindowHost host;
    int closed = 0;
    std::vector<std::int64_t> clicked;
    DesktopWindow::listen([&] { ++closed; }, [&](std::int64_t id) { clicked.push_back(id); });

    EXPECT_EQ(host.callApp(QStringLiteral("closedToTray")), MethodResponse::success());
    EXPECT_EQ(host.callApp(QStringLiteral("notificationClicked"), 3), MethodResponse::success());
    EXPECT_EQ(host.callApp(QStringLiteral("notificationClicked"), std::int64_t(1) << 35),
              MethodResponse::success());
    for (const EncodableValue& bad : {EncodableValue(), EncodableValue("3"), EncodableValue(3.0),
                                      EncodableValue(EncodableMap{{"id", 3}})}) {
        EXPECT_EQ(host.callApp(QStringLiteral("notificationClicked"), bad), MethodResponse::success());
    }
    EXPECT_EQ(host.callApp(QStringLiteral("somethingNew"), 1), MethodResponse::success());

    EXPECT_EQ(closed, 1);
    EXPECT_EQ(clicked, (std::vector<std::int64_t>{3, std::int64_t(1) << 35}));
    DesktopWindow::listen({}, {});
}

}  // namespace
}  // namespace zt
