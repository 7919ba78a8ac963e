// The shell's share-in hooks with fakes: the notices' texts and looks, a notice told only once the
// root navigator exists (at most 60 × 50 ms on the fake clock), the chooser waiting for the main
// screen and opening over the root navigator, and a chat already on screen not opened again.

#include "root_share_in.h"

#include <gtest/gtest.h>

#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/share_in/share_in_coordinator.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Runs each notice through both helpers, so text and look are checked as a pair. The `tooMany`
// text expects 10, which the code fills in from `ShareInService::kMaxFiles`; changing that limit
// means changing this row.
TEST(RootShareInTest, NoticeTextsAndLooks) {
    const std::unique_ptr<AppLocalizations> en = lookupAppLocalizations(u"en"_s);
    struct Case {
        ShareInNotice notice;
        QString text;
        bool error;
    };
    const Case cases[] = {
        {ShareInNotice::unsupported, u"Only pictures can be shared this way."_s, true},
        {ShareInNotice::tooLarge, u"A picture was too large to send."_s, true},
        {ShareInNotice::unreadable, u"A picture couldn't be opened. Try sharing it again."_s, true},
        {ShareInNotice::tooMany, u"Only the first 10 pictures were added."_s, false},
        {ShareInNotice::signInFirst, u"Sign in to send your picture."_s, false},
        {ShareInNotice::notAttached, u"We couldn't add your picture to that chat."_s, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shareInNoticeText(c.notice, *en), c.text);
        EXPECT_EQ(shareInNoticeIsError(c.notice), c.error) << c.text.toStdString();
    }
}

TEST(RootShareInTest, ANoticeWaitsForTheNavigatorAtMostThreeSeconds) {
    async::FakeClock clock;
    int asked = 0;
    ShareInRootContext context;
    context.clock = &clock;
    // Never yields a navigator, so the wait runs to its limit, and counts the lookups on the way.
    context.navigator = [&asked]() -> Navigator* {
        ++asked;
        return nullptr;
    };
    bool done = false;
    // The lambda captures nothing and takes its data as parameters, because a coroutine copies
    // parameters into its frame, while captures would vanish with the temporary lambda at the end
    // of this statement.
    async::detach(
        [](ShareInRootContext c, bool* finished) -> QCoro::Task<void> {
            co_await tellShareIn(c, ShareInNotice::notAttached);
            *finished = true;
        }(context, &done),
        u"tell"_s);
    // Advances to 2950 ms, one 50 ms sleep short of the limit, so the coroutine must still be
    // waiting.
    clock.advance(60 * 50 - 50);
    EXPECT_FALSE(done);
    clock.advance(50);
    ASSERT_TRUE(testing::spinUntil([&] { return done; }));
    // One lookup before the loop plus one after each of the 60 sleeps gives 61.
    EXPECT_EQ(asked, 61);
}

TEST(RootShareInTest, TheChooserOpensOverTheRootNavigatorOnceTheMainScreenIsThere) {
    Navigator navigator;
    new LocalizationScope(u"en", &navigator);
    // The home route makes the starting depth 1, so a depth of 2 below means the chooser was
    // pushed.
    navigator.push(
        std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"home"_s, {}}, [] { return new QWidget; }));
    navigator.resize(480, 800);
    navigator.show();
    ShareInPending pending;
    // Holds the main screen back until the test completes it, which lets the waiting state be
    // observed.
    auto screen = std::make_shared<async::Completer<QWidget*>>();
    ShareInRootContext context;
    context.navigator = [&navigator] { return &navigator; };
    context.mainScreen = [screen]() -> QCoro::Task<QWidget*> {
        // The captured completer is read before the suspension; afterwards the coroutine uses only
        // its local result.
        const async::SharedResult<QWidget*> shown = screen->result();
        QWidget* widget = co_await shown;
        co_return widget;
    };
    // The outer optional tells whether the coroutine has finished, the inner one whether a chat
    // was chosen.
    std::optional<std::optional<Chat>> result;
    async::detach(
        [](ShareInRootContext c, ShareInPending* files, std::optional<std::optional<Chat>>* out)
            -> QCoro::Task<void> { *out = co_await chooseShareInChat(c, files); }(context, &pending, &result),
        u"choose"_s);
    EXPECT_EQ(navigator.depth(), 1);  // still waiting for the main screen
    QWidget main;
    // Completing resumes the chooser coroutine; the depth is asserted right away, without spinning
    // the event loop, so the push must happen within this call.
    screen->complete(&main);
    ASSERT_EQ(navigator.depth(), 2);
    EXPECT_EQ(navigator.top()->name(), u"share_in_chooser"_s);
    // Removing the route without a tap must end the chooser's task with no chat instead of leaving
    // it suspended.
    navigator.removeRoute(navigator.top());
    ASSERT_TRUE(testing::spinUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);

    // No main screen at all: nothing opens.
    context.mainScreen = []() -> QCoro::Task<QWidget*> { co_return nullptr; };
    // Without this the spin below would succeed at once on the first run's answer.
    result.reset();
    async::detach(
        [](ShareInRootContext c, ShareInPending* files, std::optional<std::optional<Chat>>* out)
            -> QCoro::Task<void> { *out = co_await chooseShareInChat(c, files); }(context, &pending, &result),
        u"choose"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_EQ(navigator.depth(), 1);
}

// The two calls stop at different checks: "c1" returns because it is on screen, while "c2" passes
// that check and returns for want of a navigator. Neither may reach `showSection`, so the count
// stays 0.
TEST(RootShareInTest, AChatAlreadyOnScreenIsNotOpenedAgain) {
    int sections = 0;
    ShareInRootContext context;
    context.onScreen = [](const QString& id) { return id == u"c1"_s; };
    context.navigator = []() -> Navigator* { return nullptr; };
    context.showSection = [&sections](int) { ++sections; };
    Chat chat;
    chat.id = u"c1"_s;
    openShareInChat(context, chat);
    chat.id = u"c2"_s;
    openShareInChat(context, chat);  // no navigator: nothing either
    EXPECT_EQ(sections, 0);
}

}  // namespace
}  // namespace zt
