/*
 * Tests the window channel handler from both ends: calls go in as the application sends them, over
 * a linked pair of messengers, and events go in as the platform raises them. A fake platform
 * records the names, texts and badges it was given and can be told to refuse or to answer late.
 * The tests compare replies, the recorded order of platform calls and the calls that came back to
 * the application. Because delivery over the link is not immediate, replies are awaited and
 * incoming calls are given time to arrive.
 */
#include "host/window_channel_handler.h"

#include <gtest/gtest.h>

#include "host/fake_host_platform.h"
#include "host/taskbar_badge.h"
#include "testing/support/test_support.h"

namespace zt::host {
namespace {

using zt::engine::EncodableList;
using zt::engine::EncodableMap;
using zt::engine::EncodableValue;
using zt::engine::MethodCall;
using zt::engine::MethodResponse;
using zt::testing::await;
using Kind = MethodResponse::Kind;

// The members' order matters: they are destroyed from last to first, so the handler goes before
// the platform and the link, and its destructor can still remove the tray icon.
class WindowChannelTest : public ::testing::Test {
protected:
    WindowChannelTest() {
        app.setMethodCallHandler([this](const MethodCall& call, zt::engine::MethodResult result) {
            // Keeps what the host sent, in order of arrival, and answers it with an empty success.
            received.push_back(call);
            result.success();
        });
    }

    MethodResponse call(const char* method, const EncodableValue& arguments = {}) {
        return await(app.invoke(QString::fromLatin1(method), arguments));
    }
    // Lets the calls the host sent to the application arrive.
    void settle() {
        const auto before = received.size();
        // Returns once one more call has come in. When none is due it waits out the limit, which
        // is what gives a later check for an empty list its meaning.
        zt::testing::spinUntil([&] { return received.size() > before; }, 200);
    }
    // The empty map also empties all three tray texts, so tests that use this do not see the
    // built-in ones.
    void showTray() { ASSERT_EQ(call("setTray", EncodableMap{}), MethodResponse::success(true)); }

    zt::engine::MessengerLink link;
    testing::FakeHostPlatform platform;
    WindowChannelHandler handler{&link.platform(), platform};
    zt::engine::MethodChannel app{&link.app(), QString::fromLatin1(kWindowChannelName)};
    std::vector<MethodCall> received;
};

// Follows one handler through three calls, each building on the icon and texts the one before
// left.
TEST_F(WindowChannelTest, SetTrayTakesTheTextsOfAMapAndKeepsThemOtherwise) {
    // Null keeps the built-in texts; the first call adds the icon.
    EXPECT_EQ(call("setTray"), MethodResponse::success(true));
    EXPECT_EQ(platform.trayTexts.back(), (TrayTexts{u"Zantux", u"Open", u"Quit"}));
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"trayAdd"}));

    // A second call updates the shown icon; missing or non-text values become empty.
    EXPECT_EQ(call("setTray", EncodableMap{{"tooltip", "Zantux"}, {"open", "Open Zantux"}, {"quit", 7}}),
              MethodResponse::success(true));
    EXPECT_EQ(platform.trayTexts.back(), (TrayTexts{u"Zantux", u"Open Zantux", u""}));
    EXPECT_EQ(platform.calls.back(), "trayUpdate");

    // An empty map empties all three; a refused update still leaves the icon shown.
    platform.trayUpdateAccepted = false;
    // The reply says whether the icon is shown, not whether the update was taken, so it stays
    // true.
    EXPECT_EQ(call("setTray", EncodableMap{}), MethodResponse::success(true));
    EXPECT_EQ(platform.trayTexts.back(), (TrayTexts{}));
    EXPECT_TRUE(handler.trayShown());
}

// The reply, the flag and the close decision must agree: with no icon shown, the hide setting
// alone does not keep the window.
TEST_F(WindowChannelTest, ARefusedTrayIconRepliesFalseAndNeverHidesToTheTray) {
    platform.trayAddAccepted = false;
    EXPECT_EQ(call("setTray", EncodableMap{{"tooltip", "Zantux"}}), MethodResponse::success(false));
    EXPECT_FALSE(handler.trayShown());
    EXPECT_EQ(call("setHideOnClose", true), MethodResponse::success());
    EXPECT_TRUE(handler.hideOnClose());
    // False lets the window close although hiding is switched on.
    EXPECT_FALSE(handler.closeRequested());
    EXPECT_FALSE(platform.called("hide"));
}

TEST_F(WindowChannelTest, TheTooltipIsCutAt127UnitsWithoutSplittingASurrogatePair) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
    // 126 letters and a pair make 128 units. A plain cut at 127 would keep half of the pair, so
    // the whole pair goes and 126 units remain.
    const QString tooltip = QString(126, QLatin1Char('a')) + emoji;
    showTray();
    EXPECT_EQ(call("setTray", EncodableMap{{"tooltip", tooltip}}), MethodResponse::success(true));
    EXPECT_EQ(platform.trayTexts.back().tooltip, std::u16string(126, u'a'));
    // Without a pair at the edge the full 127 of the 130 units stay.
    EXPECT_EQ(call("setTray", EncodableMap{{"tooltip", QString(130, QLatin1Char('b'))}}),
              MethodResponse::success(true));
    EXPECT_EQ(platform.trayTexts.back().tooltip, std::u16string(127, u'b'));
}

TEST_F(WindowChannelTest, SetHideOnCloseTakesOnlyABool) {
    // The number 1 and the text "true" are there to show that nothing is converted to a bool.
    const std::vector<std::pair<EncodableValue, bool>> cases = {
        {true, true}, {false, false}, {EncodableValue(), false}, {1, false}, {"true", false}};
    for (const auto& [argument, expected] : cases) {
        // Switched on before each case, so that a false afterwards comes from the argument and not
        // from the starting value.
        EXPECT_EQ(call("setHideOnClose", true), MethodResponse::success());
        EXPECT_EQ(call("setHideOnClose", argument), MethodResponse::success());
        EXPECT_EQ(handler.hideOnClose(), expected) << zt::engine::describe(argument).toStdString();
    }
}

TEST_F(WindowChannelTest, NotifyNeedsAMapAndAShownTrayIcon) {
    const EncodableValue balloon = EncodableMap{{"id", 1}, {"title", "T"}, {"body", "B"}};
    // No icon yet: the reply is false and the platform never hears of the balloon.
    EXPECT_EQ(call("notify", balloon), MethodResponse::success(false));
    EXPECT_TRUE(platform.balloons.empty());

    showTray();
    EXPECT_EQ(call("notify", "not a map"), MethodResponse::success(false));
    EXPECT_EQ(call("notify", balloon), MethodResponse::success(true));
    EXPECT_EQ(platform.balloons, (std::vector<BalloonText>{{u"T", u"B"}}));
    EXPECT_EQ(handler.notificationId(), 1);

    // The system refuses: false, and the remembered id stays.
    platform.balloonAccepted = false;
    // The id is taken over only after the platform reports the balloon as shown, so 2 does not
    // replace 1.
    EXPECT_EQ(call("notify", EncodableMap{{"id", 2}}), MethodResponse::success(false));
    EXPECT_EQ(handler.notificationId(), 1);
}

// The steps run on one handler and share its remembered id, so their order is part of the test:
// the second one expects the 5 of the first.
TEST_F(WindowChannelTest, BalloonClicksReportTheRememberedId) {
    showTray();
    struct Step {
        const char* name;
        EncodableMap arguments;
        std::optional<std::int64_t> clicked;  // what a click reports, none for nothing
    };
    // The id 1 << 40 does not fit in 32 bits and would come back changed if it were narrowed on
    // the way. The last two steps both end with a remembered 0, for which a click sends nothing.
    const std::vector<Step> steps = {
        {"id 5", {{"id", 5}, {"title", "a"}}, 5},
        {"without an id the previous one stays", {{"title", "b"}}, 5},
        {"a 64-bit id", {{"id", std::int64_t(1) << 40}}, std::int64_t(1) << 40},
        {"id 0: nothing is reported", {{"id", 0}}, std::nullopt},
        {"an id that is no integer counts as 0", {{"id", "7"}}, std::nullopt},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(call("notify", step.arguments), MethodResponse::success(true)) << step.name;
        // Drops what the setup and the balloon itself left behind, so the checks below see the
        // click alone.
        received.clear();
        platform.calls.clear();
        handler.balloonClicked();
        if (step.clicked) {
            settle();
            ASSERT_EQ(received.size(), 1u) << step.name;
            EXPECT_EQ(received[0].method, QLatin1String("notificationClicked"));
            EXPECT_EQ(received[0].arguments.asInteger(), *step.clicked) << step.name;
        } else {
            // Waits the full time before the list is checked, as a call sent by mistake would need
            // a moment to arrive.
            settle();
            EXPECT_TRUE(received.empty()) << step.name;
        }
        // The window is shown first, and the id stays for a second click.
        EXPECT_EQ(platform.calls, (std::vector<std::string>{"show"})) << step.name;
    }
}

// Splits the request from its answer to look at the state between them: the balloon has been
// handed over, but neither the reply nor the id may exist yet.
TEST_F(WindowChannelTest, ABalloonAnsweredLateStillRepliesAndRemembersItsId) {
    showTray();
    platform.balloonsAnswerLater = true;
    // Not awaited here, because the reply cannot come before finishBalloons() runs.
    auto pending = app.invoke(QStringLiteral("notify"), EncodableMap{{"id", 9}});
    // Lets the request travel over the link until the platform holds the balloon.
    zt::testing::spinUntil([&] { return !platform.balloons.empty(); }, 1000);
    ASSERT_EQ(platform.balloons.size(), 1u);
    EXPECT_EQ(handler.notificationId(), 0);
    // Now the platform answers; the handler stores the 9 and sends the reply that `pending` waits
    // for.
    platform.finishBalloons(true);
    EXPECT_EQ(await(std::move(pending)), MethodResponse::success(true));
    EXPECT_EQ(handler.notificationId(), 9);
}

// Each text is tried once with a pair across its limit or a plain overlong text, and once the
// other way, so both limits are met exactly.
TEST_F(WindowChannelTest, BalloonTextsAreCutAt63And255Units) {
    showTray();
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The title drops from 70 to 63 units. The body has 254 letters and a pair, 256 units in all;
    // a cut at 255 would split the pair, so 254 remain.
    EXPECT_EQ(call("notify", EncodableMap{{"id", 1},
                                          {"title", QString(70, QLatin1Char('t'))},
                                          {"body", QString(QString(254, QLatin1Char('b')) + emoji)}}),
              MethodResponse::success(true));
    EXPECT_EQ(platform.balloons.back().title, std::u16string(63, u't'));
    EXPECT_EQ(platform.balloons.back().body, std::u16string(254, u'b'));
    // Here 61 letters and the pair make exactly 63 units, so the title stays whole, while the body
    // drops from 300 to 255.
    EXPECT_EQ(call("notify", EncodableMap{{"id", 1},
                                          {"title", QString(QString(61, QLatin1Char('t')) + emoji)},
                                          {"body", QString(300, QLatin1Char('b'))}}),
              MethodResponse::success(true));
    EXPECT_EQ(platform.balloons.back().title, std::u16string(61, u't') + u"\U0001F600");
    EXPECT_EQ(platform.balloons.back().body, std::u16string(255, u'b'));
}

// Compares the argument with the id set by a balloon just before it, including the kinds of
// argument that count as 0.
TEST_F(WindowChannelTest, CloseNotificationWithdrawsOnlyTheRememberedBalloon) {
    struct Case {
        const char* name;
        std::int64_t remembered;
        EncodableValue argument;
        bool withdraws;
    };
    // Null and the text "x" meet the same remembered 0 but differ: null is turned away before the
    // comparison, while the text counts as 0 and matches.
    const std::vector<Case> cases = {
        {"matching id", 4, 4, true},
        {"another id", 4, 5, false},
        {"null is no argument", 0, EncodableValue(), false},
        {"nothing remembered, 0", 0, 0, true},
        {"nothing remembered, a text counts as 0", 0, "x", true},
        {"a 64-bit id", std::int64_t(1) << 40, std::int64_t(1) << 40, true},
    };
    showTray();
    for (const Case& c : cases) {
        // Each case sets the remembered id anew through a real balloon, so a withdrawal in one
        // case does not affect the next.
        EXPECT_EQ(call("notify", EncodableMap{{"id", c.remembered}}), MethodResponse::success(true));
        platform.calls.clear();
        EXPECT_EQ(call("closeNotification", c.argument), MethodResponse::success()) << c.name;
        EXPECT_EQ(platform.called("withdraw"), c.withdraws) << c.name;
        // A withdrawal forgets the id; otherwise it stays for a later click or call.
        EXPECT_EQ(handler.notificationId(), c.withdraws ? 0 : c.remembered) << c.name;
    }
    // Without a tray icon nothing is withdrawn.
    handler.RemoveTrayIcon();
    platform.calls.clear();
    // The last case left 0 remembered, so this argument would match; only the missing icon
    // prevents the withdrawal.
    EXPECT_EQ(call("closeNotification", 0), MethodResponse::success());
    EXPECT_FALSE(platform.called("withdraw"));
}

// The count must end between 0 and 999 whatever is sent, and each call must reach the platform,
// even one that ends at 0.
TEST_F(WindowChannelTest, SetBadgeClampsTheCount) {
    struct Case {
        EncodableValue argument;
        int count;
    };
    // The low 32 bits of 1 << 40 are all zero, so narrowing before the clamp would give 0 and not
    // 999. A text, a missing key, a list and null have no usable count and give 0.
    const std::vector<Case> cases = {
        {EncodableMap{{"count", 7}}, 7},
        {EncodableMap{{"count", -5}}, 0},
        {EncodableMap{{"count", 1000}}, 999},
        {EncodableMap{{"count", std::int64_t(1) << 40}}, 999},
        {EncodableMap{{"count", -(std::int64_t(1) << 40)}}, 0},
        {EncodableMap{{"count", "3"}}, 0},
        {EncodableMap{}, 0},
        {EncodableList{3}, 0},
        {EncodableValue(), 0},
    };
    // A value other than 96 shows that the window's own DPI is passed on with the badge.
    platform.windowDpiValue = 144;
    for (const Case& c : cases) {
        EXPECT_EQ(call("setBadge", c.argument), MethodResponse::success());
        EXPECT_EQ(handler.badgeCount(), c.count) << zt::engine::describe(c.argument).toStdString();
        // At 0 the platform must get an empty description along with the count.
        const std::u16string description = c.count > 0 ? badgeDescription(c.count) : u"";
        EXPECT_EQ(platform.badges.back(), (testing::FakeHostPlatform::Badge{c.count, 144, description}));
    }
}

TEST_F(WindowChannelTest, UnknownAndIgnoredMethods) {
    EXPECT_EQ(call("setTitle", "x").kind, Kind::NotImplemented);
    // Method names are compared with their case, so this is not "setTray".
    EXPECT_EQ(call("SetTray").kind, Kind::NotImplemented);
    EXPECT_EQ(call("notificationIcon", EncodableList{1, "a"}), MethodResponse::success());
    EXPECT_EQ(call("show"), MethodResponse::success());
    // Only "show" was recorded, so neither the unknown names nor "notificationIcon" reached the
    // platform.
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"show"}));
}

// Both conditions for hiding are met here: the setting is on and the icon is shown.
TEST_F(WindowChannelTest, ClosingWithHidingAndATrayIconHidesSavesAndTellsTheApplication) {
    showTray();
    EXPECT_EQ(call("setHideOnClose", true), MethodResponse::success());
    platform.calls.clear();
    EXPECT_TRUE(handler.closeRequested());
    // The placement is saved before the window is hidden, and the icon is not removed, as it is
    // the way back.
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"savePlacement", "hide"}));
    settle();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (MethodCall{QStringLiteral("closedToTray"), {}}));
    EXPECT_TRUE(handler.trayShown());
}

TEST_F(WindowChannelTest, ALaterStartsArgumentsGoToTheApplication) {
    // An empty list sends nothing, so the single call counted below belongs to the second list.
    handler.argumentsArrived({});
    handler.argumentsArrived({QStringLiteral("zantu://open.app/chats"), QStringLiteral("--x")});
    settle();
    ASSERT_EQ(received.size(), 1u);
    // The list goes over as it is: the link and the other argument keep their order, and nothing
    // is filtered here.
    EXPECT_EQ(received[0],
              (MethodCall{QStringLiteral("arguments"),
                          EncodableList{QStringLiteral("zantu://open.app/chats"), QStringLiteral("--x")}}));
}

// The icon is shown but the setting is off, so a close is a real one.
TEST_F(WindowChannelTest, ClosingWithoutHidingSavesRemovesTheIconAndLetsTheWindowClose) {
    showTray();
    platform.calls.clear();
    EXPECT_FALSE(handler.closeRequested());
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"savePlacement", "trayRemove"}));
    EXPECT_FALSE(handler.trayShown());
    // Time for a "closedToTray" that must not come, since the window was not hidden.
    settle();
    EXPECT_TRUE(received.empty());
}

TEST_F(WindowChannelTest, QuitRepliesThenSavesRemovesAndDestroys) {
    showTray();
    platform.calls.clear();
    // The awaited reply shows that quitting does not swallow the answer.
    EXPECT_EQ(call("quit"), MethodResponse::success());
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"savePlacement", "trayRemove", "destroy"}));

    // The tray menu's quit item does the same, also for a hidden window.
    showTray();
    platform.calls.clear();
    handler.trayMenuChosen(TrayMenuItem::Quit);
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"savePlacement", "trayRemove", "destroy"}));
}

TEST_F(WindowChannelTest, RelaunchQuitsOnlyWhenTheNewInstanceStarted) {
    platform.relaunchStarts = false;
    EXPECT_EQ(call("relaunch"), MethodResponse::success(false));
    // A failed start leaves the running program alone: no saving and no destroying.
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"relaunch"}));

    platform.relaunchStarts = true;
    platform.calls.clear();
    EXPECT_EQ(call("relaunch"), MethodResponse::success(true));
    // The new instance is started before this one winds down. No icon was shown in this test, so
    // there is no "trayRemove" between the last two.
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"relaunch", "savePlacement", "destroy"}));
}

// Three separate events, from a second start, a click on the icon and its menu, lead to the same
// single platform call.
TEST_F(WindowChannelTest, TrayAndShowEventsBringTheWindowBack) {
    handler.showRequested();
    handler.trayActivated();
    handler.trayMenuChosen(TrayMenuItem::Open);
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"show", "show", "show"}));
}

TEST_F(WindowChannelTest, ATaskbarRestartAddsTheIconAndTheBadgeAgain) {
    EXPECT_FALSE(handler.taskbarCreated());  // no icon shown: not ours to handle
    showTray();
    EXPECT_EQ(call("setBadge", EncodableMap{{"count", 3}}), MethodResponse::success());
    platform.calls.clear();
    EXPECT_TRUE(handler.taskbarCreated());
    // The icon is added, not updated, since the new taskbar does not know it. The badge waits for
    // the message about the taskbar button.
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"trayAdd"}));
    handler.taskbarButtonCreated();
    EXPECT_EQ(platform.calls.back(), "badge");
    EXPECT_EQ(platform.badges.back().count, 3);

    EXPECT_EQ(call("setBadge", EncodableMap{{"count", 0}}), MethodResponse::success());
    platform.calls.clear();
    // With a count of 0 a new button needs no badge, so the platform is not called.
    handler.taskbarButtonCreated();
    EXPECT_TRUE(platform.calls.empty());
}

// Uses a platform of its own, declared outside the inner scope so that its record can be read
// after the handler is gone.
TEST_F(WindowChannelTest, TheHandlerRemovesItsTrayIconWhenDestroyed) {
    testing::FakeHostPlatform other;
    {
        WindowChannelHandler second(&link.platform(), other);
        EXPECT_TRUE(second.EnsureTrayIcon());
    }
    EXPECT_EQ(other.calls.back(), "trayRemove");
}

TEST_F(WindowChannelTest, TheSystemsAnimationSettingGoesOnToItsSink) {
    std::vector<bool> sunk;
    handler.setAnimationSettingSink([&](bool disabled) { sunk.push_back(disabled); });
    // Connects the fake's events to the handler, so the change takes the same way in as one from
    // the platform.
    platform.events = &handler;
    platform.switchAnimations(true);
    platform.switchAnimations(false);
    // Both values arrive unchanged and in order; true means that animations are off.
    EXPECT_EQ(sunk, (std::vector<bool>{true, false}));
    EXPECT_TRUE(received.empty()) << "nothing goes over the window channel";
}

}  // namespace
}  // namespace zt::host
