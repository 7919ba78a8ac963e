/*
 * Runs the window bridge against FakeWindowHost: outgoing arguments and answers, failures,
 * incoming calls and the link queue. Each test builds its own host, which becomes the messenger
 * and is removed again at the end of the test. Listeners and the link receiver live in
 * process-wide state that outlasts the host, and the callbacks here capture locals by reference.
 * Tests that set them therefore put empty ones back before they return.
 */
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
    // An id above 32 bits shows that it is not narrowed on its way to the host.
    EXPECT_TRUE(
        await(DesktopWindow::notify(std::int64_t(1) << 40, QStringLiteral("T"), QStringLiteral("B"))));
    await(DesktopWindow::closeNotification(7));
    EXPECT_TRUE(await(DesktopWindow::relaunch()));
    await(DesktopWindow::setBadge(12));

    // An ASSERT, because the indexing below would run past the end if a call were missing.
    ASSERT_EQ(host.calls.size(), 7u);
    EXPECT_EQ(host.calls[0].arguments,
              EncodableValue(EncodableMap{{"tooltip", "Zantux"}, {"open", "Open it"}, {"quit", "Quit it"}}));
    EXPECT_EQ(host.calls[1].arguments, EncodableValue(true));
    EXPECT_EQ(host.calls[2].method, QStringLiteral("show"));
    // A call without arguments arrives as null, not as an empty map.
    EXPECT_TRUE(host.calls[2].arguments.isNull());
    EXPECT_EQ(host.calls[3].arguments,
              EncodableValue(EncodableMap{{"id", std::int64_t(1) << 40}, {"title", "T"}, {"body", "B"}}));
    // The method sends a 64-bit id and this value is built from an int, so the comparison relies
    // on the two being equal.
    EXPECT_EQ(host.calls[4].arguments, EncodableValue(7));
    EXPECT_EQ(host.calls[5].method, QStringLiteral("relaunch"));
    EXPECT_EQ(host.calls[6].arguments, EncodableValue(EncodableMap{{"count", 12}}));
}

// The integer 1 and the text "true" would pass a loose conversion, so they pin down that only a
// real bool counts.
TEST(DesktopWindowTest, EmptyOrNonBoolAnswersCountAsFalse) {
    FakeWindowHost host;
    for (const EncodableValue& answer : {EncodableValue(), EncodableValue(1), EncodableValue("true")}) {
        // The empty second member means no error: the call succeeds and only its value is
        // unusable.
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
    // With no preset answer the fake replies "not implemented", which takes a different path
    // through call() than the error envelope above.
    host.answers.erase(QStringLiteral("relaunch"));
    EXPECT_THROW(await(DesktopWindow::relaunch()), DesktopChannelMissing);

    // With no messenger, call() throws before it creates a channel. The host's destructor later
    // sets null once more, which changes nothing.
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
    // 3.0 is refused although it is a whole number, and the map is refused because the id has to
    // be the bare argument.
    for (const EncodableValue& bad : {EncodableValue(), EncodableValue("3"), EncodableValue(3.0),
                                      EncodableValue(EncodableMap{{"id", 3}})}) {
        EXPECT_EQ(host.callApp(QStringLiteral("notificationClicked"), bad), MethodResponse::success());
    }
    // An unknown method succeeds too, since the answer is sent before the name is looked at.
    EXPECT_EQ(host.callApp(QStringLiteral("somethingNew"), 1), MethodResponse::success());

    EXPECT_EQ(closed, 1);
    // Only the two integers got through, the second of them wider than 32 bits.
    EXPECT_EQ(clicked, (std::vector<std::int64_t>{3, std::int64_t(1) << 35}));
    // Replaces the callbacks before the locals they refer to go out of scope.
    DesktopWindow::listen({}, {});
}

TEST(DesktopWindowTest, LinksAmongTheArgumentsWaitForTheReceiverInOrder) {
    FakeWindowHost host;
    EXPECT_EQ(
        DesktopWindow::linksIn({QStringLiteral("--minimised"), QStringLiteral("C:\\Users\\a.mp4"),
                                QStringLiteral("file:///etc/passwd"), QStringLiteral("zantu:chats"),
                                QStringLiteral("zantu://open.app/chats"), QStringLiteral("javascript://x"),
                                QStringLiteral("HTTPS://zantu.example/invite/ABC234"),
                                QStringLiteral("https://exa mple/x")}),
        (QList<QUrl>{QUrl(QStringLiteral("zantu://open.app/chats")),
                     QUrl(QStringLiteral("HTTPS://zantu.example/invite/ABC234"))}));

    // Before a receiver: the start's link and a later start's wait, also when the listeners of the
    // other host calls were never installed.
    DesktopWindow::takeStartArguments({QStringLiteral("zantu://open.app/messages")});
    // The 3 is skipped when the texts are collected and "-v" when links are picked out, so one
    // link joins the queue behind the start's.
    EXPECT_EQ(host.callApp(
                  QStringLiteral("arguments"),
                  engine::EncodableList{QStringLiteral("-v"), 3, QStringLiteral("zantu://open.app/chats")}),
              MethodResponse::success());
    QList<QUrl> received;
    DesktopWindow::receiveLinks([&](const QUrl& url) { received.append(url); });
    EXPECT_EQ(received, (QList<QUrl>{QUrl(QStringLiteral("zantu://open.app/messages")),
                                     QUrl(QStringLiteral("zantu://open.app/chats"))}));

    // A receiver is set now, so this link is delivered during the call instead of waiting.
    host.callApp(QStringLiteral("arguments"),
                 engine::EncodableList{QStringLiteral("zantu://open.app/messages/new")});
    host.callApp(QStringLiteral("arguments"),
                 EncodableValue(QStringLiteral("zantu://open.app/chats")));  // not a list
    EXPECT_EQ(received.size(), 3);
    EXPECT_EQ(received.back(), QUrl(QStringLiteral("zantu://open.app/messages/new")));

    // Without a receiver only the most recent links are kept.
    DesktopWindow::receiveLinks({});
    // Eleven links, c0 to c10, compete for eight places. c0, c1 and c2 are pushed out, so c3 comes
    // first below.
    for (int i = 0; i < DesktopWindow::kHeldLinks + 3; ++i) {
        DesktopWindow::takeStartArguments({QStringLiteral("zantu://open.app/chats/c%1").arg(i)});
    }
    // Removes the three links received earlier, so that the count below covers the held ones
    // alone.
    received.clear();
    DesktopWindow::receiveLinks([&](const QUrl& url) { received.append(url); });
    ASSERT_EQ(received.size(), DesktopWindow::kHeldLinks);
    EXPECT_EQ(received.front(), QUrl(QStringLiteral("zantu://open.app/chats/c3")));
    DesktopWindow::receiveLinks({});
}

}  // namespace
}  // namespace zt
