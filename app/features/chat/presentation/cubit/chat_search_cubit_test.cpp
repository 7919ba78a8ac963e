// The in-chat search over a fake messages repository on a fake clock: an empty cache and exactly 100
// messages on the service take two pages (the second empty once its bound's second is done), messages
// sharing a page's last second are all found, a cache holding the chat's beginning
// asks the service nothing, a stored whole history answers the next opening at once, the filter runs
// once per 300 ms pause on the typed text (deleted and system lines never match), and a failed load
// keeps what was listed; rows that cannot be read neither end the paging early nor pass for the
// chat's beginning.

#include "features/chat/presentation/cubit/chat_search_cubit.h"

#include <gtest/gtest.h>

#include "core/errors/app_exception.h"
#include "features/chat/domain/repositories/messages_repository.h"
#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using S = ChatSearchStatus;

const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1'700'000'000);

Message line(int second, const QString& content = {}) {
    Message m;
    m.messageId = u"m%1"_s.arg(second);
    m.chatId = u"c1"_s;
    m.content = content.isEmpty() ? u"line %1"_s.arg(second) : content;
    m.createdAt = kStart.addSecs(second);
    return m;
}

class FakeMessages : public MessagesRepository {
public:
    // The service: messages strictly before the (whole-second) cursor, newest first, `limit` at most.
    QCoro::Task<QList<Message>> getMessages(QString chatId, int limit, std::optional<QDateTime> after,
                                            std::optional<QDateTime> before) override {
        ServicePage page = co_await getServicePage(chatId, limit, after, before);
        co_return page.messages;
    }
    // Rows whose ids are in `unreadable` are sent (counted) but cannot be read.
    QCoro::Task<ServicePage> getServicePage(QString, int limit, std::optional<QDateTime>,
                                            std::optional<QDateTime> before) override {
        pageCursors.append(before);
        if (failing) {
            throw Exception(u"offline"_s);
        }
        ServicePage page;
        for (auto it = server.crbegin(); it != server.crend() && page.sent < limit; ++it) {
            if (!before || it->createdAt.toSecsSinceEpoch() < before->toSecsSinceEpoch()) {
                ++page.sent;
                if (!unreadable.contains(it->messageId)) {
                    page.messages.append(*it);
                }
            }
        }
        co_return page;
    }
    QCoro::Task<MessagePage> getCachedPage(QString, std::optional<QDateTime>, std::optional<QDateTime>,
                                           std::optional<int>) override {
        co_return MessagePage{};
    }
    QCoro::Task<QList<Message>> getCachedMessages(QString) override {
        const QList<Message> copy = cached;
        co_return copy;
    }
    QCoro::Task<QList<Message>> getCachedByIds(QString, QStringList) override { co_return QList<Message>{}; }
    QCoro::Task<std::optional<Message>> getMessageById(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<QMap<QString, qint64>> getReadReceipts(QString) override {
        co_return QMap<QString, qint64>{};
    }
    QCoro::Task<QMap<QString, qint64>> getCachedReadReceipts(QString) override {
        co_return QMap<QString, qint64>{};
    }
    QCoro::Task<void> cacheReadReceipt(QString, QString, qint64) override { co_return; }
    QCoro::Task<std::optional<QDateTime>> syncedUpTo(QString) override { co_return std::nullopt; }
    QCoro::Task<void> setSyncedUpTo(QString, QDateTime) override { co_return; }
    QCoro::Task<bool> hasFetchedBeginning(QString) override { co_return beginning; }
    QCoro::Task<void> setFetchedBeginning(QString) override {
        beginning = true;
        co_return;
    }
    QCoro::Task<void> clearChatCache(QString) override { co_return; }
    QCoro::Task<void> deleteMessageFromCache(QString, QString) override { co_return; }
    QCoro::Task<void> updateMessageInCache(Message) override { co_return; }
    QCoro::Task<QList<ReactionChange>> syncReactions(QString) override { co_return QList<ReactionChange>{}; }
    std::unique_ptr<MessageStream> messageStream() override { return std::make_unique<MessageStream>(); }
    std::unique_ptr<MessageStatusStream> messageStatusStream() override {
        return std::make_unique<MessageStatusStream>();
    }

    QList<Message> server;  // oldest first
    QList<Message> cached;
    QSet<QString> unreadable;
    bool beginning = false;
    bool failing = false;
    QList<std::optional<QDateTime>> pageCursors;
};

class ChatSearchTest : public ::testing::Test {
protected:
    ChatSearchTest() { ChatSearchStateCache::clearAll(); }
    ~ChatSearchTest() override { ChatSearchStateCache::clearAll(); }

    std::unique_ptr<ChatSearchCubit> open() {
        auto cubit = std::make_unique<ChatSearchCubit>(u"c1"_s, repo_, clock_);
        cubit->listen([this](const ChatSearchState& s) { states_.append(s); });
        return cubit;
    }
    static QStringList ids(const QList<Message>& list) {
        QStringList found;
        for (const Message& m : list) {
            found.append(m.messageId);
        }
        return found;
    }

    async::FakeClock clock_;
    FakeMessages repo_;
    QList<ChatSearchState> states_;
};

TEST_F(ChatSearchTest, AnEmptyCacheAndExactlyOneHundredOnTheServiceTakeTwoPages) {
    for (int i = 1; i <= 100; ++i) {
        repo_.server.append(line(i));
    }
    auto search = open();
    testing::await(search->loadAllMessages());
    // The second page asks through the oldest message's second (it brings only that one again), then
    // up to its start, which is empty: the beginning.
    ASSERT_EQ(repo_.pageCursors.size(), 3);
    EXPECT_FALSE(repo_.pageCursors[0].has_value());
    EXPECT_EQ(repo_.pageCursors[1], kStart.addSecs(2));
    EXPECT_EQ(repo_.pageCursors[2], kStart.addSecs(1));
    EXPECT_TRUE(repo_.beginning);
    const ChatSearchState& s = search->state();
    EXPECT_EQ(s.status, S::ready);
    EXPECT_TRUE(s.hasLoadedAllMessages);
    EXPECT_EQ(s.totalMessagesLoaded, 100);
    EXPECT_EQ(s.allMessages.first().messageId, u"m100"_s);
    EXPECT_EQ(s.allMessages.last().messageId, u"m1"_s);
}

TEST_F(ChatSearchTest, MessagesSharingAPagesLastSecondAreAllFound) {
    // 150 messages, three to a second: the first page of 100 ends inside a second.
    for (int i = 0; i < 150; ++i) {
        Message m = line(i / 3);
        m.messageId = u"m%1"_s.arg(i);
        repo_.server.append(m);
    }
    auto search = open();
    testing::await(search->loadAllMessages());
    EXPECT_EQ(search->state().allMessages.size(), 150);
    EXPECT_EQ(search->state().totalMessagesLoaded, 150);
}

TEST_F(ChatSearchTest, ACacheHoldingTheBeginningAsksNothingAndAStoredHistoryAnswersTheNextOpening) {
    repo_.cached = {line(1), line(3), line(2)};
    repo_.beginning = true;
    auto first = open();
    testing::await(first->loadAllMessages());
    EXPECT_TRUE(repo_.pageCursors.isEmpty());
    EXPECT_EQ(ids(first->state().allMessages), (QStringList{u"m3"_s, u"m2"_s, u"m1"_s}));
    first->close();

    repo_.cached.clear();  // the next opening does not read again
    auto second = open();
    EXPECT_EQ(second->state().status, S::ready);
    EXPECT_EQ(ids(second->state().allMessages), (QStringList{u"m3"_s, u"m2"_s, u"m1"_s}));
    testing::await(second->loadAllMessages());
    EXPECT_EQ(ids(second->state().allMessages), (QStringList{u"m3"_s, u"m2"_s, u"m1"_s}));

    ChatSearchStateCache::clearAll();  // sign-out
    auto third = open();
    EXPECT_EQ(third->state().status, S::initial);
}

TEST_F(ChatSearchTest, TheFilterRunsOncePerPauseOnTheTypedTextAndSkipsDeletedAndSystemLines) {
    Message gone = line(2, u"Dragon egg"_s);
    gone.deleted = true;
    Message notice = line(3, u"dragon joined"_s);
    notice.messageType = MessageType::system;
    repo_.cached = {line(1, u"A DRAGON appears"_s), gone, notice, line(4, u"no match"_s),
                    line(5, u"dragonfly"_s)};
    repo_.beginning = true;
    auto search = open();
    testing::await(search->loadAllMessages());
    states_.clear();

    search->search(u"d"_s);
    clock_.advance(200);
    search->search(u"Dra"_s);
    clock_.advance(299);
    search->search(u"Dragon "_s);
    EXPECT_EQ(search->state().status, S::searching);
    clock_.advance(300);
    const auto readyStates = std::count_if(states_.begin(), states_.end(),
                                           [](const ChatSearchState& s) { return s.status == S::ready; });
    EXPECT_EQ(readyStates, 1);
    EXPECT_EQ(search->state().query, u"Dragon "_s);
    EXPECT_EQ(ids(search->state().searchResults), (QStringList{u"m5"_s, u"m1"_s}));
    EXPECT_EQ(ChatSearchStateCache::get(u"c1"_s)->query, u"Dragon "_s);

    search->search(QString());
    EXPECT_EQ(search->state().status, S::ready);
    EXPECT_TRUE(search->state().searchResults.isEmpty());
}

TEST_F(ChatSearchTest, AFailedLoadKeepsWhatWasListedAndALaterLoadSucceeds) {
    repo_.cached = {line(1)};
    repo_.failing = true;
    auto search = open();
    testing::await(search->loadAllMessages());
    EXPECT_EQ(search->state().status, S::error);
    EXPECT_TRUE(search->state().allMessages.isEmpty());
    EXPECT_FALSE(repo_.beginning);
    repo_.failing = false;
    repo_.server = {line(0)};
    testing::await(search->loadAllMessages());
    EXPECT_EQ(ids(search->state().allMessages), (QStringList{u"m1"_s, u"m0"_s}));
}

}  // namespace
}  // namespace zt

namespace zt {
namespace {

TEST_F(ChatSearchTest, UnreadableRowsNeitherCutThePagingShortNorPassForTheBeginning) {
    struct Case {
        const char* name;
        QList<int> unreadable;  // seconds of the rows that cannot be read (the service holds 1..250)
        int found;              // messages listed afterwards
        bool beginning;
    };
    QList<int> olderHundred;
    for (int i = 51; i <= 150; ++i) {
        olderHundred.append(i);
    }
    const Case cases[] = {
        {"one row in the newest page", {200}, 249, true},
        {"a whole older page", olderHundred, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatSearchStateCache::clearAll();
        repo_.server.clear();
        repo_.unreadable.clear();
        repo_.beginning = false;
        for (int i = 1; i <= 250; ++i) {
            repo_.server.append(line(i));
        }
        for (int second : c.unreadable) {
            repo_.unreadable.insert(line(second).messageId);
        }
        auto search = open();
        testing::await(search->loadAllMessages());
        EXPECT_EQ(search->state().status, S::ready);
        EXPECT_EQ(search->state().allMessages.size(), c.found);
        EXPECT_EQ(repo_.beginning, c.beginning);
    }
}

}  // namespace
}  // namespace zt
