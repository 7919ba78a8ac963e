#pragma once
// MessagesBloc under test: a messages repository kept in memory (a cache and a service that cut their
// bounds to whole seconds as the real ones do), the real outbox with a fake socket route, the chat list
// holder over the stand-in, and the realtime socket that a test may connect to the stand-in.

#include <QCoroTimer>
#include <QJsonArray>
#include <algorithm>

#include "core/connection/connection_repository.h"
#include "core/services/cache/chat_local_cleanup_service.h"
#include "core/services/chat_mute_service.h"
#include "core/services/chat_places_service.h"
#include "core/services/chat_unread_service.h"
#include "core/services/connectivity_service.h"
#include "core/services/outbox_service.h"
#include "core/services/testing/fake_outbox_routes.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/services/websocket_service.h"
#include "features/chat/data/datasources/sqlite_chat_cache_data_source.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/domain/repositories/messages_repository.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "tests/integration/chat_test_support.h"

namespace zt::testing {

// The chat id is ignored throughout, so one instance stands for the history of a single chat.
class MemoryMessagesRepository final : public MessagesRepository {
public:
    QList<Message> cached;
    // The order of this list does not matter for pages, which sort a copy by time. If two messages
    // share an id, getMessageById answers with the first one here.
    QList<Message> service;
    QSet<QString> unreadable;
    std::optional<QDateTime> synced;
    bool beginning = false;
    QMap<QString, qint64> cachedReceipts;
    QMap<QString, qint64> serviceReceipts;
    QList<ReactionChange> reactionChanges;
    // Counts service pages when they are asked for, including those asked through getMessages and
    // those that fail later.
    int serviceAsks = 0;
    // While set, service pages are answered as the service held them when asked, once it is cleared.
    bool holdService = false;
    // The same for messages asked by id (a jump's look-up), counted when asked and when answered.
    bool holdLookups = false;
    int lookups = 0;
    int lookupsAnswered = 0;
    // While set, service pages fail once answered.
    bool failService = false;
    // Owned by whoever called messageStream: null before the first call, replaced by the next one,
    // and usable only while that caller keeps the stream alive. The same holds for `statuses`.
    MessageStream* stream = nullptr;
    MessageStatusStream* statuses = nullptr;

    // Integer division drops the fraction, so 10200 ms and 10900 ms both give 10.
    static qint64 second(const QDateTime& t) { return t.toMSecsSinceEpoch() / 1000; }

    // Goes through getServicePage, so holding, failing and counting apply here too. The count of
    // rows sent is dropped, so a caller cannot tell that unreadable rows were left out.
    QCoro::Task<QList<Message>> getMessages(QString chatId, int limit, std::optional<QDateTime> after,
                                            std::optional<QDateTime> before) override {
        ServicePage page = co_await getServicePage(chatId, limit, after, before);
        co_return page.messages;
    }
    // Rows of `service` whose ids are in `unreadable` are sent but cannot be read: they count in the
    // page's rows and are neither returned nor cached.
    QCoro::Task<ServicePage> getServicePage(QString, int limit, std::optional<QDateTime> after,
                                            std::optional<QDateTime> before) override {
        ++serviceAsks;
        QList<Message> sorted = service;
        sortByTime(sorted);
        QList<Message> picked;
        for (const Message& m : sorted) {
            // Both bounds are exclusive by whole seconds. With `after` at 10.2 s, a message at
            // 10.9 s is skipped because 10 <= 10, and one at 11.0 s is taken. With `before` at
            // 10.9 s, a message at 10.1 s is skipped as well.
            if ((after && second(m.createdAt) <= second(*after)) ||
                (before && second(m.createdAt) >= second(*before))) {
                continue;
            }
            picked.append(m);
        }
        // Keeps the newest rows and relies on the time order made above: with 5 picked and a limit
        // of 3, mid(2) drops the two oldest.
        if (picked.size() > limit) {
            picked = picked.mid(picked.size() - limit);
        }
        ServicePage page;
        // Taken before unreadable rows are left out, so three rows with one unreadable give 3 sent
        // and two messages.
        page.sent = int(picked.size());
        for (const Message& m : picked) {
            if (!unreadable.contains(m.messageId)) {
                // Happens before the wait and the failure below, so a page that is held or throws
                // has already changed `cached`.
                put(m);
                page.messages.append(m);
            }
        }
        // The page is complete by now, so a message added to `service` during the wait is not in
        // it. Sleeping gives control back to the event loop, which lets the test go on and clear
        // the flag.
        while (holdService) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
        // Read after the wait, so a test can hold a page, set this flag and then release the page
        // to make it fail.
        if (failService) {
            throw std::runtime_error("service unavailable");
        }
        co_return page;
    }
    // Compares full times, not whole seconds: `before` is exclusive and `from` is inclusive, so
    // with `before` at 10.5 s a message at 10.4 s is still taken.
    QCoro::Task<MessagePage> getCachedPage(QString, std::optional<QDateTime> before,
                                           std::optional<QDateTime> from, std::optional<int> limit) override {
        QList<Message> sorted = cached;
        sortByTime(sorted);
        QList<Message> picked;
        for (const Message& m : sorted) {
            if ((before && m.createdAt >= *before) || (from && m.createdAt < *from)) {
                continue;
            }
            picked.append(m);
        }
        if (limit && picked.size() > *limit) {
            picked = picked.mid(picked.size() - *limit);
        }
        MessagePage page;
        page.messages = picked;
        // With messages at 1, 2, 3 and 4 s and a limit of 2, the page holds 3 and 4, `first` is 3
        // s and `more` is true. An empty page falls back to `before`, so `more` then tells whether
        // the cache has something older than that bound, even if `from` excluded it.
        const QDateTime first =
            picked.isEmpty() ? (before ? *before : QDateTime()) : picked.first().createdAt;
        page.more = std::any_of(sorted.cbegin(), sorted.cend(),
                                [&](const Message& m) { return m.createdAt < first; });
        co_return page;
    }
    QCoro::Task<QList<Message>> getCachedMessages(QString) override {
        auto copy = cached;  // co_return of a member would move it
        co_return copy;
    }
    // The answer follows the order of `cached`, not that of `ids`, and ids that are not cached are
    // left out.
    QCoro::Task<QList<Message>> getCachedByIds(QString, QStringList ids) override {
        QList<Message> out;
        for (const Message& m : cached) {
            if (ids.contains(m.messageId)) {
                out.append(m);
            }
        }
        co_return out;
    }
    // The message is found and cached before the wait, so a later change to `service` does not
    // alter a held answer. `unreadable` plays no part here. An unknown id gives an empty result
    // and still counts as answered.
    QCoro::Task<std::optional<Message>> getMessageById(QString, QString id) override {
        ++lookups;
        std::optional<Message> found;
        for (const Message& m : service) {
            if (m.messageId == id) {
                put(m);
                found = m;
                break;
            }
        }
        while (holdLookups) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
        ++lookupsAnswered;
        co_return found;
    }
    QCoro::Task<QMap<QString, qint64>> getReadReceipts(QString) override {
        auto copy = serviceReceipts;  // co_return of a member would move it
        co_return copy;
    }
    QCoro::Task<QMap<QString, qint64>> getCachedReadReceipts(QString) override {
        auto copy = cachedReceipts;  // co_return of a member would move it
        co_return copy;
    }
    // Replaces the held time without comparing, so an earlier receipt overwrites a later one.
    QCoro::Task<void> cacheReadReceipt(QString, QString userId, qint64 at) override {
        cachedReceipts.insert(userId, at);
        co_return;
    }
    QCoro::Task<std::optional<QDateTime>> syncedUpTo(QString) override {
        auto copy = synced;  // co_return of a member would move it
        co_return copy;
    }
    QCoro::Task<void> setSyncedUpTo(QString, QDateTime moment) override {
        synced = moment;
        co_return;
    }
    QCoro::Task<bool> hasFetchedBeginning(QString) override {
        auto copy = beginning;  // co_return of a member would move it
        co_return copy;
    }
    QCoro::Task<void> setFetchedBeginning(QString) override {
        beginning = true;
        co_return;
    }
    // The sync moment and the beginning flag describe what the cache holds, so they must go with
    // the messages. Cached receipts stay.
    QCoro::Task<void> clearChatCache(QString) override {
        cached.clear();
        synced.reset();
        beginning = false;
        co_return;
    }
    // Leaves `service` alone, so a later page or look-up can bring the message back.
    QCoro::Task<void> deleteMessageFromCache(QString, QString id) override {
        cached.removeIf([&](const Message& m) { return m.messageId == id; });
        co_return;
    }
    QCoro::Task<void> updateMessageInCache(Message message) override {
        put(message);
        co_return;
    }
    QCoro::Task<QList<ReactionChange>> syncReactions(QString) override {
        auto copy = reactionChanges;  // co_return of a member would move it
        co_return copy;
    }
    std::unique_ptr<MessageStream> messageStream() override {
        auto s = std::make_unique<MessageStream>();
        stream = s.get();
        return s;
    }
    std::unique_ptr<MessageStatusStream> messageStatusStream() override {
        auto s = std::make_unique<MessageStatusStream>();
        statuses = s.get();
        return s;
    }

    // Replaces by id in place and appends new ids at the end, so it adds no duplicates, but
    // `cached` is not kept in time order.
    void put(const Message& m) {
        for (Message& held : cached) {
            if (held.messageId == m.messageId) {
                held = m;
                return;
            }
        }
        cached.append(m);
    }
    // The sort is stable, so messages of the same moment keep their list order, which decides
    // which of them a limit cuts off first. It changes the list it is given, so callers pass a
    // copy.
    static void sortByTime(QList<Message>& list) {
        std::stable_sort(list.begin(), list.end(),
                         [](const Message& a, const Message& b) { return a.createdAt < b.createdAt; });
    }
};

class QuietConnection final : public ConnectionRepository {
public:
    QCoro::Task<> connect() override { co_return; }
    void disconnect() override {}
};

// Purges finish at once and remove nothing.
class QuietCleanup final : public ChatLocalCleanupService {
public:
    QCoro::Task<void> purgeChat(QString) override { co_return; }
    QCoro::Task<void> purgeChats(QStringList) override { co_return; }
    QCoro::Task<void> purgeOrphanedRows(QSet<QString>, LiveChatCoverage) override { co_return; }
};

class MessagesBlocFixture : public ChatServiceFixture {
protected:
    void SetUp() override {
        ChatServiceFixture::SetUp();
        world().slots.insert(QStringLiteral("limit"), 10);
        env_.loadFromString(QStringLiteral("WEBSOCKET_URL=") + stub_.wsUrl().toString());
        auto source = std::make_unique<FakeReachabilitySource>(QList<ConnectionKind>{ConnectionKind::wifi});
        connectivity_ = std::make_unique<ConnectivityService>(std::move(source));
        await(connectivity_->initialize());
        WebSocketService::Options options;
        options.clock = &clock_;
        options.env = &env_;
        socket_ = std::make_unique<WebSocketService>(
            tokens_, *connectivity_, []() -> QCoro::Task<QString> { co_return QString(); }, [] {}, options);

        // ChatsBloc is given references to these services, so they are built before it and must
        // outlive it.
        repository_ = std::make_unique<ChatRepository>(*chats_);
        chatCache_ = std::make_unique<SqliteChatCacheDataSource>(db_, clock_);
        mutes_ = std::make_unique<ChatMuteService>(
            std::make_unique<HttpChatMuteApi>(*http_, chats_->baseUrl()), prefs_.preferences, &clock_);
        places_ = std::make_unique<ChatPlacesService>(
            std::make_unique<HttpChatPlacesApi>(*http_, chats_->baseUrl()), prefs_.preferences, &clock_);
        unread_ = std::make_unique<ChatUnreadService>(prefs_.preferences, &clock_);
        chatsBloc_ = std::make_unique<ChatsBloc>(*chatCache_, cleanup_, *mutes_, *places_, *repository_,
                                                 *unread_, *chats_);
        // The chat is created before the list is asked for, so that the load can find it. If the
        // wait fails, SetUp ends here with no outbox; the test body is skipped, but TearDown still
        // runs and its resets accept empty pointers.
        chatId_ = newChat(QStringLiteral("Tavern"));
        chatsBloc_->add(ChatLoadRequested{});
        ASSERT_TRUE(spinUntil([&] { return chatsBloc_->state().hasChat(chatId_); }));

        auto transport = std::make_unique<FakeOutboxTransport>();
        outbox_ = std::make_unique<OutboxService>(nullptr, nullptr, prefs_.preferences, std::move(transport),
                                                  clock_);
        // The same user id that makeBloc passes to the bloc; change both together.
        outbox_->load(QStringLiteral("owner"));
    }
    void TearDown() override {
        // The bloc refers to the outbox, the chat list and the socket, so it goes first.
        bloc_.reset();
        outbox_.reset();
        chatsBloc_.reset();
        socket_.reset();
        ChatServiceFixture::TearDown();
    }

    // Uses `messages_` unless another repository is given, which must then outlive the bloc. A
    // second call replaces the bloc, and references returned earlier become invalid.
    MessagesBloc& makeBloc(MessagesRepository* repository = nullptr) {
        MessagesBloc::Extras extras;
        extras.chatService = chats_.get();
        extras.clock = &clock_;
        bloc_ = std::make_unique<MessagesBloc>(*chatsBloc_, connection_, repository ? *repository : messages_,
                                               *outbox_, QStringLiteral("owner"), *socket_, extras);
        return *bloc_;
    }
    void load() {
        bloc_->add(MessagesLoadRequested{chatId_});
        ASSERT_TRUE(settled());
    }
    // Looks only at the status, so a success left from an earlier load satisfies it too; it does
    // not prove that a later event was handled.
    bool settled() {
        return spinUntil([&] { return bloc_->state().status == MessagesStatus::success; });
    }
    void connectSocket() {
        auto pending = start(socket_->connect());
        ASSERT_TRUE(spinUntil([&] { return pending->done; }));
        ASSERT_EQ(socket_->currentStatus(), WebSocketStatus::connected);
        ASSERT_TRUE(spinUntil([&] { return !stub_.sockets().clients().isEmpty(); }));
    }
    // Emits the parsed response directly from the socket service, so it needs no connectSocket.
    void frame(const QJsonObject& json) { Q_EMIT socket_->responses(WebSocketResponse::fromJson(json)); }
    // Gives -1 when the chat is not listed, which keeps that case apart from a chat with 0
    // messages.
    qint64 listedCount() const {
        for (const Chat& chat : chatsBloc_->state().chats) {
            if (chat.id == chatId_) {
                return chat.messageCount;
            }
        }
        return -1;
    }

    // A message of `user` at `at` with id `id`.
    Message line(const QString& id, const QDateTime& at, const QString& user = QStringLiteral("bea"),
                 const QString& text = QString()) const {
        Message m;
        m.messageId = id;
        m.chatId = chatId_;
        m.userId = user;
        // An empty `text` becomes "line " and the id, such as "line m1", so a message with empty
        // content has to be changed after this call.
        m.content = text.isEmpty() ? QStringLiteral("line ") + id : text;
        m.createdAt = at;
        return m;
    }
    QStringList windowIds() const {
        QStringList ids;
        for (const Message& m : bloc_->state().messages) {
            ids.append(m.messageId);
        }
        return ids;
    }

    dotenv::DotEnv env_;
    std::unique_ptr<ConnectivityService> connectivity_;
    std::unique_ptr<WebSocketService> socket_;
    QuietCleanup cleanup_;
    QuietConnection connection_;
    std::unique_ptr<ChatRepository> repository_;
    std::unique_ptr<SqliteChatCacheDataSource> chatCache_;
    std::unique_ptr<ChatMuteService> mutes_;
    std::unique_ptr<ChatPlacesService> places_;
    std::unique_ptr<ChatUnreadService> unread_;
    std::unique_ptr<ChatsBloc> chatsBloc_;
    std::unique_ptr<OutboxService> outbox_;
    // Declared before `bloc_`, so it is destroyed after the bloc that refers to it.
    MemoryMessagesRepository messages_;
    std::unique_ptr<MessagesBloc> bloc_;
    QString chatId_;
};

}  // namespace zt::testing
