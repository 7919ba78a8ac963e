// The taskbar badge on the fake clock: a burst of changes sends once 300 ms after the last, an
// unchanged number sends nothing, nothing while the unread state is stale and the number once it is
// current, an update pending when the app leaves the front goes at once, every return to the front
// sends again; the read-chat hook; the window channel's "setBadge" and a host without it; clearing a
// chat closes its desktop notice and asks the mobile channel, whose absence is ignored.

#include "core/services/app_icon_badge.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/desktop/desktop_integration.h"
#include "core/desktop/desktop_notifier.h"
#include "core/desktop/fake_window_host.h"
#include "core/utils/bool_notifier.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// The badge takes ownership of its target, so the numbers go to a vector that the fixture owns and
// the tests can read. show() completes without suspending.
class RecordingTarget : public IconBadgeTarget {
public:
    explicit RecordingTarget(std::vector<int>& sent) : sent_(sent) {}
    QCoro::Task<void> show(int count) override {
        sent_.push_back(count);
        co_return;
    }

private:
    std::vector<int>& sent_;
};

// Builds the badge on plain fields that a test can change at any time. badge_ is declared last and
// so destroyed first, while the clock, notifiers and vectors it refers to still exist.
class BadgeTest : public ::testing::Test {
protected:
    BadgeTest() {
        AppIconBadge::Sources sources;
        sources.count = [this] { return count; };
        sources.unreadIds = [this] { return unread; };
        sources.listen = [this](QObject* context, std::function<void()> onChange) {
            // A BoolNotifier serves as a bare change signal here; its value means nothing.
            return QObject::connect(&changes_, &BoolNotifier::valueChanged, context, std::move(onChange));
        };
        badge_ = std::make_unique<AppIconBadge>(
            sources, [this](const QString& chatId) { read.append(chatId); }, current_,
            std::make_unique<RecordingTarget>(sent), clock_);
    }
    // Flipping the value fires the signal even when the count stays the same, which the
    // unchanged-number case needs.
    void change(int to) {
        count = to;
        changes_.setValue(!changes_.value());
    }
    // 1000 ms is well past the 300 ms debounce, so a pending update has fired afterwards.
    void settle() {
        clock_.advance(1000);
        QCoreApplication::processEvents();
    }

    async::FakeClock clock_;
    BoolNotifier changes_;
    BoolNotifier current_{true};
    int count = 0;
    QSet<QString> unread;
    QStringList read;
    std::vector<int> sent;
    std::unique_ptr<AppIconBadge> badge_;
};

// The first send is 0, because an empty last number differs from it.
TEST_F(BadgeTest, ABurstSendsOnce300MsAfterTheLastChange) {
    badge_->start();
    settle();
    ASSERT_EQ(sent, std::vector<int>{0});
    for (int i = 1; i <= 10; ++i) {
        change(i);
        clock_.advance(10);
    }
    // The last change came 10 ms before this point, as the loop advances after each change.
    // Another 289 ms makes 299 ms since that change, still too early; the next millisecond
    // completes the 300.
    clock_.advance(AppIconBadge::kDebounceMs - 11);
    QCoreApplication::processEvents();
    EXPECT_EQ(sent, std::vector<int>{0});
    clock_.advance(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(sent, (std::vector<int>{0, 10}));
    change(10);  // a chat read while a join request arrives: the same number
    settle();
    EXPECT_EQ(sent, (std::vector<int>{0, 10}));
}

// The timer does fire while the state is stale, but apply() returns without recording a number.
// Turning current starts a new wait without any further change of the count.
TEST_F(BadgeTest, NothingWhileTheUnreadStateIsStaleThenTheNumberOnceCurrent) {
    current_.setValue(false);
    badge_->start();
    change(4);
    settle();
    EXPECT_TRUE(sent.empty());
    current_.setValue(true);
    clock_.advance(AppIconBadge::kDebounceMs);
    QCoreApplication::processEvents();
    EXPECT_EQ(sent, std::vector<int>{4});
}

TEST_F(BadgeTest, LeavingTheFrontFlushesAndReturningSendsAgain) {
    badge_->start();
    settle();
    change(2);
    // The clock does not move between the change and this call, so the 2 can only come from the
    // flush, not from the timer.
    badge_->didChangeAppLifecycleState(AppLifecycleState::hidden);
    QCoreApplication::processEvents();
    EXPECT_EQ(sent, (std::vector<int>{0, 2}));
    change(3);  // away from the front: the number of the moment it left stays
    settle();
    EXPECT_EQ(sent, (std::vector<int>{0, 2}));
    // Inactive alone sends nothing; the 3 that was held back goes out after the resume.
    badge_->didChangeAppLifecycleState(AppLifecycleState::inactive);
    badge_->didChangeAppLifecycleState(AppLifecycleState::resumed);
    // Checked before the clock moves: the return forgets the last number at once, while the new
    // send waits for the debounce.
    EXPECT_EQ(badge_->lastSent(), std::nullopt);
    settle();
    EXPECT_EQ(sent, (std::vector<int>{0, 2, 3}));
    // Nothing is pending now, so leaving sends nothing and the second 3 comes from the return
    // alone.
    badge_->didChangeAppLifecycleState(AppLifecycleState::hidden);
    badge_->didChangeAppLifecycleState(AppLifecycleState::resumed);
    settle();
    EXPECT_EQ(sent, (std::vector<int>{0, 2, 3, 3}));  // unchanged, sent again on return
}

// The clock stands still until dispose(), so the updates that start() and the change scheduled are
// cancelled and no number is ever sent.
TEST_F(BadgeTest, ChatsThatStopBeingUnreadReachTheHookAndDisposeStopsObserving) {
    unread = {u"a"_s, u"b"_s};
    badge_->start();
    unread = {u"b"_s, u"c"_s};
    change(2);
    // The hook has run already, without waiting for the debounce. It gets a, which left the set,
    // but not b, which stayed, or c, which is new.
    EXPECT_EQ(read, QStringList{u"a"_s});
    badge_->dispose();
    unread = {};
    change(0);
    settle();
    EXPECT_EQ(read, QStringList{u"a"_s});
    EXPECT_EQ(sent, std::vector<int>{});
}

TEST(ChannelBadgeTest, SendsSetBadgeAndIgnoresAHostWithoutIt) {
    testing::FakeWindowHost host;
    const std::unique_ptr<IconBadgeTarget> target = IconBadgeTarget::forPlatform();
    testing::await(target->show(7));
    ASSERT_EQ(host.callsOf(u"setBadge"_s).size(), 1u);
    EXPECT_EQ(host.callsOf(u"setBadge"_s).front().arguments,
              engine::EncodableValue(
                  engine::EncodableMap{{engine::EncodableValue("count"), engine::EncodableValue(7)}}));
    // Without a scripted answer the host acts as one that does not know the method, which show()
    // has to absorb.
    host.answers.erase(u"setBadge"_s);
    testing::await(target->show(8));  // not implemented: no failure
}

// Two notices about the same chat are shown, one for a message and one for a session. Clearing the
// chat must close the first and leave the second.
TEST(NotificationClearTest, OpeningAChatClosesItsNoticeAndTheMissingMobileChannelIsIgnored) {
    testing::FakeWindowHost host;
    QTemporaryDir dir;
    auto prefs = std::make_shared<prefs::Preferences>(dir.filePath(u"prefs.json"_s));
    const std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(u"en");
    auto integration = std::make_shared<DesktopIntegration>(
        [&]() -> const AppLocalizations& { return *texts; }, [](std::int64_t) {}, prefs);
    DesktopNotifier::Inputs inputs;
    // These answers let the message through to a notice: the switch is on, the chat is not muted,
    // the app is not in front, the chat is not open, and the sender is not the current user.
    inputs.isOn = [](NotificationSwitch) { return true; };
    inputs.currentUserId = [] { return std::optional<QString>(u"me"_s); };
    inputs.l10n = [&]() -> const AppLocalizations& { return *texts; };
    inputs.isMuted = [](const QString&) { return false; };
    inputs.appInFront = [] { return false; };
    inputs.isViewingChat = [](const QString&) { return false; };
    inputs.notifiedChat = [](QString) -> QCoro::Task<std::optional<NotifiedChat>> { co_return std::nullopt; };
    auto notifier = std::make_shared<DesktopNotifier>(integration, inputs);
    // The clearing service finds the notifier through the global locator, so it has to be
    // registered there, and taken out again before the test ends.
    locator::locator().registerSingleton<DesktopNotifier>(notifier);
    auto event = std::make_shared<NewMessageResponse>();
    event->message.chatId = u"g1"_s;
    event->message.messageId = u"m1"_s;
    event->message.userId = u"u_mira"_s;
    event->message.messageType = u"ooc"_s;
    testing::await(notifier->onEvent(event));
    testing::await(notifier->sessionReminder(u"g1"_s, u"Ball"_s, 15));
    // Makes sure both notices exist; otherwise the checks after clearing would prove little.
    ASSERT_EQ(notifier->ids().size(), 2u);

    NotificationClearService clear;
    testing::await(clear.clearNotificationsForChat(u"g1"_s));
    EXPECT_EQ(host.callsOf(u"closeNotification"_s).size(), 1u);
    EXPECT_FALSE(notifier->ids().contains(u"chat:g1"_s));
    EXPECT_TRUE(notifier->ids().contains(u"session:g1"_s));
    // Goes to the mobile channel only and has no handler here, so completing without a failure is
    // the whole check.
    testing::await(clear.clearNotificationsForRequest(u"r1"_s));
    locator::locator().unregister<DesktopNotifier>();
    testing::await(clear.clearNotificationsForChat(u"w1"_s));  // no notifier at all
}

}  // namespace
}  // namespace zt
