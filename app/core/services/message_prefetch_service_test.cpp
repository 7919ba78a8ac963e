// The prefetch after sign-in: which chats it fills, how it stops offline, and what it caches.

#include "core/services/message_prefetch_service.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include "core/services/connectivity_service.h"
#include "core/services/testing/fake_reachability_source.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// createdAt is in seconds: the first test passes 1'700'000'300 and expects a sync time of
// 1'700'000'300'000 ms.
QJsonObject row(const QString& id, const QString& chat, qint64 createdAt) {
    return {{"message_id"_L1, id},   {"chat_id"_L1, chat},         {"user_id"_L1, u"u2"_s},
            {"content"_L1, u"hi"_s}, {"message_type"_L1, u"ic"_s}, {"created_at"_L1, createdAt}};
}

// The callbacks built by sources() work directly on this fixture's members. A test fills chats_,
// cached_ and server_ before it runs the prefetch, and reads fetched_, limits_, stored_ and
// synced_ afterwards.
class PrefetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto source =
            std::make_unique<testing::FakeReachabilitySource>(QList<ConnectionKind>{ConnectionKind::wifi});
        // The raw pointer is taken before the move, because source can no longer be used to reach
        // the fake afterwards.
        reach_ = source.get();
        connectivity_ = std::make_unique<ConnectivityService>(std::move(source));
        testing::await(connectivity_->initialize());
    }

    PrefetchSources sources() {
        PrefetchSources s;
        s.cachedChatIds = [this] { return chats_; };
        // The id is taken by value so that it lives in the coroutine's own frame and does not
        // depend on the caller's string.
        s.hasCachedMessages = [this](QString chatId) -> QCoro::Task<bool> {
            co_return cached_.contains(chatId);
        };
        s.getMessages = [this](QString chatId, int limit) -> QCoro::Task<QList<QJsonObject>> {
            // Recorded before the throw below, so a chat whose fetch fails still shows up in
            // fetched_ and limits_.
            fetched_.append(chatId);
            limits_.append(limit);
            if (chatId == u"fails"_s) {
                throw std::runtime_error("Failed to load messages: 500");
            }
            if (chatId == u"last"_s) {
                reach_->set({});  // the network goes while this chat is fetched
            }
            // A chat without an entry in server_ yields an empty list, which is how "empty" and
            // "a" come to have no messages.
            const QList<QJsonObject> rows = server_.value(chatId);
            co_return rows;
        };
        s.cacheMessages = [this](QList<MessageModel> messages) -> QCoro::Task<void> {
            for (const MessageModel& m : messages) {
                stored_.append(m.messageId);
            }
            co_return;
        };
        s.setSyncedUpTo = [this](QString chatId, QDateTime time) -> QCoro::Task<void> {
            synced_.insert(chatId, time);
            co_return;
        };
        return s;
    }

    testing::FakeReachabilitySource* reach_ = nullptr;
    std::unique_ptr<ConnectivityService> connectivity_;
    QList<QString> chats_;
    QSet<QString> cached_;
    QHash<QString, QList<QJsonObject>> server_;
    QStringList fetched_;
    QList<int> limits_;
    QStringList stored_;
    QHash<QString, QDateTime> synced_;
};

// Of the four chats, "has" is skipped without a fetch, "fails" throws, "empty" returns no rows and
// "new" stores three messages. Only the last counts as filled, hence the result of 1.
TEST_F(PrefetchTest, FillsOnlyEmptyChatsAndGoesOnPastFailures) {
    chats_ = {u"has"_s, u"fails"_s, u"empty"_s, u"new"_s};
    cached_ = {u"has"_s};
    // The newest row stands in the middle, so taking the time of the first or last row as the sync
    // point would fail the check on synced_.
    server_[u"new"_s] = {row(u"m1"_s, u"new"_s, 1'700'000'100), row(u"m2"_s, u"new"_s, 1'700'000'300),
                         QJsonObject{{"message_id"_L1, 7}},  // one malformed message costs only itself
                         row(u"m3"_s, u"new"_s, 1'700'000'200)};
    MessagePrefetchService prefetch(sources(), *connectivity_);
    EXPECT_EQ(testing::await(prefetch.prefetchAllChats()), 1);
    EXPECT_EQ(fetched_, (QStringList{u"fails"_s, u"empty"_s, u"new"_s}));
    EXPECT_EQ(limits_, (QList<int>{50, 50, 50}));
    // The ids keep the order of the server's rows, not the order of their times.
    EXPECT_EQ(stored_, (QStringList{u"m1"_s, u"m2"_s, u"m3"_s}));
    ASSERT_TRUE(synced_.contains(u"new"_s));
    EXPECT_EQ(synced_[u"new"_s].toMSecsSinceEpoch(), 1'700'000'300'000);
    // A chat that returned no rows gets no sync time.
    EXPECT_FALSE(synced_.contains(u"empty"_s));
}

// Both runs use the same service object, so an offline run must not keep a later one from working.
TEST_F(PrefetchTest, DoesNothingOfflineAndStopsWhenTheNetworkGoes) {
    chats_ = {u"a"_s, u"last"_s, u"b"_s};
    reach_->set({});
    MessagePrefetchService prefetch(sources(), *connectivity_);
    EXPECT_EQ(testing::await(prefetch.prefetchAllChats()), 0);
    EXPECT_TRUE(fetched_.isEmpty());

    reach_->set({ConnectionKind::wifi});
    server_[u"last"_s] = {row(u"m1"_s, u"last"_s, 1'700'000'000)};
    // "a" is fetched but has no rows, so it adds nothing. "last" loses the network during its
    // fetch, yet its row still counts, and "b" is not fetched any more.
    EXPECT_EQ(testing::await(prefetch.prefetchAllChats()), 1);
    EXPECT_EQ(fetched_, (QStringList{u"a"_s, u"last"_s}));
}

}  // namespace
}  // namespace zt
