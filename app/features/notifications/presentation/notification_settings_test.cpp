// Notification settings and the muted chats in a window over fake services: five message rows
// without rich push and seven with it, the session row following its switch while the page is open,
// the rows that need message text, a change that cannot be saved (signed out), the unavailable
// notice, the muted count; the muted order (an hour before "always"), chats that are not loaded,
// unmuting the last one, a failed unmute told although the list was rebuilt during the call, "Unknown
// User", and where the button stands on a narrow row.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "core/errors/app_exception.h"
#include "core/notifications/notification_services.h"
#include "core/services/chat_mute_service.h"
#include "core/services/testing/held_gate.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/toggles.h"
#include "features/chat/domain/feature_switches.h"
#include "features/notifications/presentation/muted_chats_screen.h"
#include "features/notifications/presentation/notification_settings_screen.h"
#include "features/profile/presentation/settings_tiles.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::await;
using S = NotificationSwitch;

// Plays the server in memory: `answer` is its stored state, and `fail` makes both calls throw the
// exception that the service treats as unreachable.
struct FakeSettingsApi : NotificationSettingsApi {
    NotificationSwitches answer;
    bool fail = false;
    QCoro::Task<NotificationSwitches> fetch() override {
        if (fail) {
            throw NotificationSettingsUnavailable(u"GET 500"_s);
        }
        NotificationSwitches copy = answer;  // `co_return answer;` would move from the member
        co_return copy;
    }
    QCoro::Task<NotificationSwitches> save(std::map<NotificationSwitch, bool> changes) override {
        if (fail) {
            throw NotificationSettingsUnavailable(u"PUT 500"_s);
        }
        // Merges the changes into the stored state and returns the full set, so a later fetch()
        // gives the same result as the save.
        for (const auto& [value, on] : changes) {
            answer = answer.withSwitch(value, on);
        }
        NotificationSwitches copy = answer;
        co_return copy;
    }
};

// Accepts every mute without returning an end time. An unmute first waits at the gate and reads
// `failUnmute` only after it, so a test can look at the page while the call is still running and
// then let it fail.
struct FakeMuteApi : ChatMuteApi {
    QCoro::Task<std::optional<QDateTime>> mute(QString, MuteDuration) override { co_return std::nullopt; }
    QCoro::Task<> unmute(QString) override {
        co_await gate.pass();
        if (failUnmute) {
            throw Exception::http(500, u"DELETE mute 500"_s);
        }
    }
    testing::HeldGate gate;
    bool failUnmute = false;
};

Chat group(const QString& id, const QString& title) {
    Chat chat;
    chat.id = id;
    chat.title = title;
    return chat;
}

// Real services over fake APIs, shared by the tests. SetUp() signs a user in to the mute service
// but not to the settings service; a test that needs saved switches calls load() itself, and
// leaving that out is how the signed-out case is made.
class NotificationScreensTest : public ::testing::Test {
protected:
    // A fixed noon makes mute ends predictable: eight hours ends at 20:00 the same day, well
    // before a week.
    NotificationScreensTest() : clock_(QDateTime(QDate(2025, 6, 15), QTime(12, 0))) {}

    void SetUp() override {
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        auto api = std::make_unique<FakeSettingsApi>();
        // The raw pointer is taken before the move, since the service owns the fake afterwards. It
        // stays valid as long as settings_ lives.
        api_ = api.get();
        settings_ = std::make_unique<NotificationSettingsService>(std::move(api), *prefs_);
        auto muteApi = std::make_unique<FakeMuteApi>();
        muteApi_ = muteApi.get();
        mutes_ = std::make_unique<ChatMuteService>(std::move(muteApi), *prefs_, &clock_);
        mutes_->signedIn(u"me"_s);
        // Starts as not offered, but opening the page calls refresh(), which asks for richAnswer_.
        // A test that wants the rows from the start must therefore set richAnswer_ before open();
        // a value set directly has to come after it.
        richPush_ = std::make_unique<RichPushOffered>(
            false, [this]() -> QCoro::Task<bool> { co_return richAnswer_; });
    }

    // `games` and `sounds` stay null, so the games row counts as offered and there is no sounds
    // section.
    NotificationSettingsServices services() {
        NotificationSettingsServices s;
        s.settings = settings_.get();
        s.richPush = richPush_.get();
        s.sessions = &sessions_;
        s.muted = sources();
        return s;
    }
    // The lambdas read the members when they are called, so a test can change loaded_ or direct_
    // after the page is open. `unmute` stays empty, which selects the regular unmuteChat path.
    MutedChatsSources sources() {
        MutedChatsSources s;
        s.mutes = mutes_.get();
        s.loadedChats = [this] { return loaded_; };
        s.directChat = [this](const QString& id) -> std::optional<Chat> {
            for (const Chat& chat : direct_) {
                if (chat.id == id) {
                    return chat;
                }
            }
            return std::nullopt;
        };
        s.userId = [] { return u"me"_s; };
        return s;
    }
    // Processing events lets the work that the constructor started, the sync and the rich-push
    // question, proceed before the test looks at the rows.
    NotificationSettingsScreen* open() {
        auto* screen = new NotificationSettingsScreen(services(), window_.home());
        window_.add(screen);
        QCoreApplication::processEvents();
        return screen;
    }
    // Counts only the switches of the messages section, so games or session rows appearing do not
    // change the number.
    static int messageRows(NotificationSettingsScreen* screen) {
        int count = 0;
        for (S value : screen->shownSwitches()) {
            count += (value == S::groupMessages || value == S::directMessages || value == S::mentions ||
                      value == S::reactions || value == S::previews || value == S::pictures ||
                      value == S::quickReply)
                         ? 1
                         : 0;
        }
        return count;
    }

    QTemporaryDir dir_;
    async::FakeClock clock_;
    std::unique_ptr<prefs::Preferences> prefs_;
    FakeSettingsApi* api_ = nullptr;
    FakeMuteApi* muteApi_ = nullptr;
    std::unique_ptr<NotificationSettingsService> settings_;
    std::unique_ptr<ChatMuteService> mutes_;
    std::unique_ptr<RichPushOffered> richPush_;
    bool richAnswer_ = false;
    FeatureSwitch sessions_;
    QList<Chat> loaded_;
    QList<Chat> direct_;
    // Declared last and so destroyed first, while the services its screens point to still exist.
    // In the same way dir_ and prefs_ come before the services that use them.
    testing::ControlsWindow window_;
};

TEST_F(NotificationScreensTest, RichPushAndSessionsDecideWhichRowsShow) {
    await(settings_->load(u"me"_s));
    NotificationSettingsScreen* screen = open();
    EXPECT_EQ(messageRows(screen), 5);
    EXPECT_FALSE(screen->shownSwitches().contains(S::sessionReminders));
    EXPECT_TRUE(screen->shownSwitches().contains(S::games));  // no games offer registered: offered

    // Set after open(), whose refresh answered false. The signal rebuilds the page, and the two
    // rich-push rows raise the count from 5 to 7.
    richPush_->setValue(true);
    EXPECT_EQ(messageRows(screen), 7);
    sessions_.setValue(true);
    EXPECT_TRUE(screen->shownSwitches().contains(S::sessionReminders));
    ASSERT_TRUE(screen->row(S::sessionReminders));
    EXPECT_EQ(screen->row(S::sessionReminders)->objectName(), u"notif_switch_session_reminders"_s);
}

TEST_F(NotificationScreensTest, WithPreviewsOffThePictureAndReplyRowsAreOffAndDisabled) {
    richAnswer_ = true;  // the page asks the feature answer again when it opens
    api_->answer = NotificationSwitches({S::previews}, 5);
    await(settings_->load(u"me"_s));
    NotificationSettingsScreen* screen = open();
    // Only previews is off in the server's answer; these two switches are stored as on, so the off
    // state seen here comes from the dependency alone.
    for (S value : {S::pictures, S::quickReply}) {
        SettingsSwitchTile* row = screen->row(value);
        ASSERT_TRUE(row);
        EXPECT_FALSE(row->value());
        EXPECT_FALSE(row->toggle()->isEnabled());
        EXPECT_EQ(row->subtitleLabel()->text(), u"Turn on Show message text first"_s);
    }
    await(screen->set(S::previews, true));
    EXPECT_TRUE(screen->row(S::pictures)->toggle()->isEnabled());
    // Nothing saved `pictures` in between: its stored value shows again as soon as previews is on.
    EXPECT_TRUE(screen->row(S::pictures)->value());
    EXPECT_EQ(screen->row(S::pictures)->subtitleLabel()->text(),
              u"The sender's picture and images they send"_s);
}

TEST_F(NotificationScreensTest, AChangeThatCannotBeSavedFlipsBackWithTheBanner) {
    NotificationSettingsScreen* screen = open();  // signed out: no user
    ASSERT_TRUE(screen->row(S::mentions)->value());
    // The fake API is not set to fail here; the refusal comes from the settings service having no
    // user.
    await(screen->set(S::mentions, false));
    EXPECT_TRUE(screen->row(S::mentions)->value());
    ASSERT_FALSE(window_.said().isEmpty());
    EXPECT_EQ(window_.said().last(), u"Couldn't save that. Try again."_s);
}

TEST_F(NotificationScreensTest, AnUnreachableServiceShowsTheNoticeAndKeepsTheRows) {
    // Loading succeeds first, so there are cached switches to show when the following requests
    // fail.
    await(settings_->load(u"me"_s));
    api_->fail = true;
    NotificationSettingsScreen* screen = open();
    // Waits for a sync that is sure to have failed, rather than relying on how far the one started
    // by the page has come.
    await(settings_->sync());
    EXPECT_TRUE(screen->showsUnavailable());
    EXPECT_TRUE(screen->row(S::groupMessages)->toggle()->isEnabled());
}

TEST_F(NotificationScreensTest, TheMutedRowCountsLoadedChatsOnly) {
    NotificationSettingsScreen* screen = open();
    EXPECT_EQ(screen->mutedRow()->subtitleLabel()->text(), u"None"_s);
    // Assigning the list emits nothing; the page counts again because the mute below emits
    // mutesChanged.
    loaded_ = {group(u"c1"_s, u"Tavern"_s)};
    await(mutes_->mute(u"c1"_s, MuteDuration::eightHours, false, u"test"_s));
    // This chat is in neither list, so two mutes exist but the row says "1 chat". mutedRow() is
    // read again because the rebuild replaced the tile.
    await(mutes_->mute(u"gone"_s, MuteDuration::always, false, u"test"_s));
    EXPECT_EQ(screen->mutedRow()->subtitleLabel()->text(), u"1 chat"_s);
}

TEST_F(NotificationScreensTest, MutedChatsSortByTheirEndWithAlwaysLast) {
    Chat dm;
    dm.id = u"d1"_s;
    dm.kind = ChatKind::direct;
    DirectInfo info;
    // The other member's name is a bare UUID, which must appear as "Unknown User" and not as the
    // id.
    info.members = {ChatMember{u"me"_s, u"Me"_s, std::nullopt},
                    ChatMember{u"u2"_s, u"123e4567-e89b-12d3-a456-426614174000"_s, std::nullopt}};
    dm.direct = info;
    direct_ = {dm};
    loaded_ = {group(u"c1"_s, u"Forever muted"_s), group(u"c2"_s, u"Hour"_s)};
    // Muted in an order different from the expected one, so the result can only come from sorting:
    // c2 ends after eight hours, d1 after a week, c1 has no end.
    await(mutes_->mute(u"c1"_s, MuteDuration::always, false, u"test"_s));
    await(mutes_->mute(u"d1"_s, MuteDuration::week, true, u"test"_s));
    await(mutes_->mute(u"c2"_s, MuteDuration::eightHours, false, u"test"_s));
    const QList<Chat> chats = mutedChats(sources());
    QStringList ids;
    for (const Chat& chat : chats) {
        ids.append(chat.id);
    }
    EXPECT_EQ(ids, (QStringList{u"c2"_s, u"d1"_s, u"c1"_s}));

    auto* screen = new MutedChatsScreen(sources(), window_.home());
    window_.add(screen);
    EXPECT_EQ(screen->rowIds(), ids);
    auto* direct = screen->findChild<MutedChatRow*>(u"muted_chat_d1"_s);
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->title(), u"Unknown User"_s);
    auto* always = screen->findChild<MutedChatRow*>(u"muted_chat_c1"_s);
    ASSERT_TRUE(always);
    EXPECT_EQ(always->muteText(), u"Muted until you unmute it"_s);

    for (const QString& id : ids) {
        await(mutes_->unmute(id, id == u"d1"_s, u"test"_s));
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->showsEmpty());
}

TEST_F(NotificationScreensTest, AFailedUnmuteIsToldAlthoughTheListWasRebuiltDuringTheCall) {
    loaded_ = {group(u"c1"_s, u"Tavern"_s)};
    await(mutes_->mute(u"c1"_s, MuteDuration::eightHours, false, u"test"_s));
    auto* screen = new MutedChatsScreen(sources(), window_.home());
    window_.add(screen);
    auto* unmute = screen->findChild<QPushButton*>(u"muted_chat_unmute_c1"_s);
    ASSERT_TRUE(unmute);
    muteApi_->failUnmute = true;
    muteApi_->gate.hold = true;
    unmute->click();
    // processEvents() does not carry out deleteLater() requests made at this loop level, so they
    // are delivered explicitly; otherwise findChild() below would still find the old row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(screen->showsEmpty()) << "the row went with the local unmute";
    EXPECT_FALSE(screen->findChild<MutedChatRow*>(u"muted_chat_c1"_s));

    // The API call fails only now, when the row whose button was clicked no longer exists, so the
    // message must not depend on that row.
    muteApi_->gate.releaseAll();
    QCoreApplication::processEvents();
    ASSERT_FALSE(window_.said().isEmpty());
    EXPECT_EQ(window_.said().last(), u"Couldn't change this chat's notifications. Try again."_s);
    EXPECT_EQ(screen->rowIds(), QStringList{u"c1"_s}) << "the refused unmute brings the row back";
}

// The width is divided by the text scale before the comparison: 400 / 1.3 is about 308 and so
// below 340, while 442 / 1.3 is exactly 340 and keeps the button inline, since the limit itself is
// not below.
TEST(MutedChatRowLayout, TheButtonMovesUnderTheTextBelow340AfterTheTextScale) {
    EXPECT_FALSE(MutedChatRow::buttonBelow(340, 1.0));
    EXPECT_TRUE(MutedChatRow::buttonBelow(339, 1.0));
    EXPECT_TRUE(MutedChatRow::buttonBelow(400, 1.3));
    EXPECT_FALSE(MutedChatRow::buttonBelow(442, 1.3));
}

}  // namespace
}  // namespace zt
