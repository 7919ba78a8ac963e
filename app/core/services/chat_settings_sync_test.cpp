// The settings sync on a fake clock: one fetch 400 ms after the last event of a chat, chats
// debounced apart, interest checked before and after the fetch, one subscription, and dispose. Also
// the open channel lists of the chat list.

#include "core/services/chat_settings_sync.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/errors/app_exception.h"
#include "core/services/chat_channels_open.h"
#include "core/services/connectivity_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/services/testing/held_gate.h"
#include "core/services/websocket_service.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Runs the sync on a socket service whose signal the tests emit themselves. The chat getter waits
// at a gate, so a test can change the list while a fetch is under way.
class ChatSettingsSyncTest : public ::testing::Test {
protected:
    ChatSettingsSyncTest()
        : connectivity_(std::make_unique<testing::FakeReachabilitySource>()),
          socket_(tokens_, connectivity_, nullptr, nullptr, WebSocketService::Options{&clock_, nullptr, {}}) {
        // Built in the body, when the members declared after sync_, which the lambdas use, exist.
        sync_ = std::make_unique<ChatSettingsSync>(
            socket_,
            [this](QString chatId) -> QCoro::Task<Chat> {
                // Noted before the gate, so that fetched_ also shows a fetch still held.
                fetched_.append(chatId);
                co_await gate_.pass();
                // Read after the gate: what counts is the value when the fetch goes on.
                if (failing_) {
                    throw Exception(u"offline"_s);
                }
                Chat chat;
                chat.id = chatId;
                chat.title = u"fresh"_s;
                co_return chat;
            },
            [this](const QString& chatId) { return listed_.contains(chatId); },
            [this](const Chat& chat) { applied_.append(chat.id); }, &clock_);
    }

    void event(const QString& chatId) {
        // Emitted directly, without a connection. The sync reads only the chat id; the title it
        // applies comes from the fetch.
        Q_EMIT socket_.responses(WebSocketResponse::fromJson(QJsonObject{
            {"action"_L1, u"chatSettingsUpdated"_s}, {"chat_id"_L1, chatId}, {"title"_L1, u"t"_s}}));
    }

    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    ConnectivityService connectivity_;
    WebSocketService socket_;
    // Declared after clock_ and socket_, to which it holds references, so it is destroyed before
    // them.
    std::unique_ptr<ChatSettingsSync> sync_;
    testing::HeldGate gate_;
    QSet<QString> listed_{u"a"_s, u"b"_s};
    QStringList fetched_;
    QStringList applied_;
    bool failing_ = false;
};

TEST_F(ChatSettingsSyncTest, ABurstForOneChatFetchesOnce400MsAfterTheLastEvent) {
    sync_->start();
    sync_->start();
    event(u"a"_s);
    clock_.advance(100);
    event(u"a"_s);
    clock_.advance(100);
    event(u"a"_s);
    event(u"b"_s);
    // The last events of both chats fell at 200 ms, so their timers are due at 600; this stops at
    // 599.
    clock_.advance(399);
    EXPECT_TRUE(fetched_.isEmpty());
    clock_.advance(1);
    EXPECT_EQ(fetched_, (QStringList{u"a"_s, u"b"_s}));  // once each, though start ran twice
    EXPECT_EQ(applied_, (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(sync_->pendingCount(), 0);
}

TEST_F(ChatSettingsSyncTest, InterestIsCheckedBeforeAndAfterTheFetch) {
    sync_->start();
    event(u"elsewhere"_s);
    // The id is not in listed_, so no timer was made and the pause passes without a fetch.
    clock_.advance(400);
    EXPECT_TRUE(fetched_.isEmpty());

    // Holds the fetch between its start and its answer, where the second interest check matters.
    gate_.hold = true;
    event(u"a"_s);
    clock_.advance(400);
    ASSERT_EQ(fetched_, QStringList{u"a"_s});
    listed_.remove(u"a"_s);  // the chat left the list while it was fetched
    gate_.releaseAll();
    EXPECT_TRUE(applied_.isEmpty());

    gate_.hold = false;
    failing_ = true;
    // This chat is still listed and the gate is open, so only the failure can keep it from being
    // applied.
    event(u"b"_s);
    clock_.advance(400);
    EXPECT_TRUE(applied_.isEmpty());
}

TEST_F(ChatSettingsSyncTest, DisposeCancelsTimersAndTheSubscription) {
    sync_->start();
    event(u"a"_s);
    sync_->dispose();
    clock_.advance(1'000);
    // The first advance covered the cancelled timer; this event covers the connection.
    event(u"b"_s);
    clock_.advance(1'000);
    EXPECT_TRUE(fetched_.isEmpty());
    EXPECT_FALSE(sync_->isStarted());
}

TEST(ChatChannelsOpenTest, RowsStayOpenForOneUserAndTheOldFormIsRemoved) {
    QTemporaryDir dir;
    prefs::Preferences prefs(dir.filePath(u"prefs.json"_s));
    // Planted before any load, so that the last check can tell that loading u2 removes it.
    prefs.setStringList(ChatChannelsOpen::legacyKey(u"u2"_s), {u"x"_s});
    ChatChannelsOpen open(&prefs);
    open.load(u"u1"_s);
    open.toggle(u"g1"_s);
    open.load(u"u1"_s);
    EXPECT_TRUE(open.isOpen(u"g1"_s));
    open.toggle(u"g1"_s);
    EXPECT_FALSE(open.isOpen(u"g1"_s));
    // Left open for u1, so the empty set after loading u2 shows that rows do not carry over
    // between users.
    open.toggle(u"g2"_s);
    open.load(u"u2"_s);
    EXPECT_TRUE(open.openIds().isEmpty());
    EXPECT_FALSE(prefs.contains(ChatChannelsOpen::legacyKey(u"u2"_s)));
}

}  // namespace
}  // namespace zt
