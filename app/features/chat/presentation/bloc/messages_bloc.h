#pragma once
// The state holder of one open conversation: the window of messages the chat screen shows.
//
//     MessagesBloc messages(chatsBloc, connection, messagesRepository, outbox, userId, socket,
//                           {&chatService, &emojis, warmup});
//     messages.add(MessagesLoadRequested{chatId});   // at once: a cached page, then the catch-up
//     messages.add(MessageAdded{chatId, u"Hello"_s, u"ooc"_s});
//
// What it guarantees:
// - The first paint comes from the cache (one page of 100); the service then fills in what was missed
//   since the chat's synced mark, 50 at a time and at most 20 pages. When those 20 pages do not reach
//   the mark, the window is what was fetched and scrolling up pages the rest from the service, so no
//   stretch of history is silently skipped. Service pages are asked by whole seconds with the bound's
//   second included and merged by id, so messages sharing the bound's second are neither lost nor
//   doubled.
// - What arrives or changes live while a load, refresh, older page, jump or cache refresh is out
//   wins over the copies its fetch brings; a window that a fetch starts afresh takes in no live
//   change older than its first message.
// - The user's messages show at once with "temp_" ids, go through the outbox and are swapped for the
//   service's message by the acknowledgement or the echoed message, whichever comes first; the chat
//   list counts each one once.
// - Reactions show at once and roll back to how they were before the first unconfirmed tap when the
//   service refuses them or they cannot be sent (`reactionRefusals`, "rate_limited" silently); edits
//   and deletes that cannot be sent and commands' answers are published on `commandFeedback` by the
//   holder of the chat on top only.
// - The own read mark only moves forward and is sent only for messages shown while on screen.
// - Loads, refreshes, the forced cache refresh and the reactions catch-up are restartable; everything
//   else runs as it arrives. Nothing changes after close(). UI thread only.

#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

#include "core/models/websocket_response.h"
#include "features/chat/presentation/bloc/messages_event.h"
#include "features/chat/presentation/bloc/messages_state.h"
#include "libs/async/serial_queue.h"
#include "libs/bloc/bloc.h"

namespace zt::async {
class Clock;
}

namespace zt {

class ChatService;
class ChatsBloc;
class ConnectionRepository;
class EmojiService;
class ImageWarmupService;
class MessageStatusStream;
class MessageStream;
class MessagesRepository;
class OutboxService;
class WebSocketAction;
class WebSocketService;
struct OutboxEntry;
struct MessagePage;

// Publishes values to whoever listens (the chat screen); closed with the holder.
class MessagesSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    // The reasons of refused reactions of this chat, except "rate_limited".
    void reactionRefusals(const QString& reason);
    // Commands' answers and refusals, and edits or deletes that could not be sent; only the holder of
    // the chat on top publishes them.
    void commandFeedback(const zt::CommandFeedback& feedback);
};

// Optional collaborators of MessagesBloc: without the chat service the participants stay as the events
// bring them, without the others their feature is left out.
struct MessagesBlocExtras {
    ChatService* chatService = nullptr;
    EmojiService* emojis = nullptr;
    ImageWarmupService* warmup = nullptr;
    async::Clock* clock = nullptr;  // "now" of new messages and joins; the default clock when none
    // The signed-in user's username, carried by their lines until the service's copy replaces them.
    std::function<std::optional<QString>()> username;
};

class MessagesBloc : public bloc::Bloc<MessagesEvent, MessagesState> {
public:
    static constexpr int kCachePage = 100;
    static constexpr int kServicePage = 50;
    static constexpr int kCatchUpPages = 20;
    static constexpr qint64 kUnreadSlackMs = 1000;

    using Extras = MessagesBlocExtras;

    MessagesBloc(ChatsBloc& chats, ConnectionRepository& connection, MessagesRepository& repository,
                 OutboxService& outbox, QString currentUserId, WebSocketService& socket, Extras extras = {},
                 QObject* parent = nullptr);
    ~MessagesBloc() override;

    // `reactionRefusals` and `commandFeedback`; closed (deleted) with the holder.
    MessagesSignals* streams() const { return signals_.get(); }

    void setOnScreen(bool visible);
    bool isOnScreen() const { return onScreen_; }
    // A row was shown: marks it read locally and sends the own mark when it is newer.
    void markMessageDisplayed(const Message& message);

    void close() override;

    // The optimistic message of an outbox entry.
    Message optimistic(const OutboxEntry& entry) const;
    // Whether a message counts for unread marks: neither the user's own nor a system line.
    bool counts(const Message& message) const;

    // Test seams: the cache cursor (creation time of the window's first message while older cached
    // messages exist).
    const std::optional<QDateTime>& cacheCursor() const { return cursor_; }

private:
    QDateTime now() const;

    // --- construction, participants, sending (messages_bloc.cpp)
    void subscribe();
    void onResponse(const WebSocketResponsePtr& response);
    void loadParticipantsAsync(const QString& chatId);
    void onParticipantsLoaded(const ParticipantsLoaded& event, Emitter& emit);
    void onMessageAdded(const MessageAdded& event, Emitter& emit);
    void onOutboxChanged(Emitter& emit);
    void onMessageStatusUpdated(const MessageStatusUpdated& event, Emitter& emit);
    void onRetry(const MessageRetryRequested& event, Emitter& emit);
    void onFailedDeleted(const FailedMessageDeleted& event, Emitter& emit);
    void onDirectRefused(const DirectMessageRefusedReceived& event, Emitter& emit);
    QList<Message> withUnsent(const QString& chatId, QList<Message> list) const;
    QList<PendingMessage> pendingOf(const QString& chatId) const;
    void count(const QString& chatId, const QDateTime& time, const QString& messageId);

    // --- realtime changes and reactions (messages_bloc_realtime.cpp)
    void onMessageReceived(const MessageReceived& event, Emitter& emit);
    void onEditRequested(const MessageEditRequested& event, Emitter& emit);
    void onEdited(const MessageEdited& event, Emitter& emit);
    void onGameCard(const GameCardUpdated& event, Emitter& emit);
    void onDeleteRequested(const MessageDeleteRequested& event, Emitter& emit);
    void onDeleted(const MessageDeleted& event, Emitter& emit);
    void onErrorResponse(const ErrorResponse& error);
    void onReactionRequested(const MessageReactionRequested& event, Emitter& emit);
    void onReactionsUpdated(const MessageReactionsUpdated& event, Emitter& emit);
    void onReactionRefused(const MessageReactionRefused& event, Emitter& emit);
    QCoro::Task<> onReactionsSync(const MessageReactionsSyncRequested& event, Emitter& emit);
    void onSafety(const MessageSafetyUpdated& event, Emitter& emit);
    void onAttachments(const MessageAttachmentsUpdated& event, Emitter& emit);
    void showReactions(Emitter& emit, qsizetype index, const ReactionMap& reactions);
    void publishFeedback(const CommandFeedback& feedback);
    void syncReactions(const QString& chatId);
    void retryFailedEmojis(const QString& text);
    void writeLater(const Message& message);
    // Writes a request on the socket; one that cannot be sent is told on `commandFeedback`.
    void sendOrTell(const WebSocketAction& action);
    bool isChat(const QString& chatId) const;

    // --- read marks (messages_bloc_reads.cpp)
    int firstUnreadIn(const QList<Message>& list) const;
    void onSyncFirstUnread(Emitter& emit);
    QCoro::Task<> onReadUpTo(const ReadUpToRequested& event, Emitter& emit);
    void onReadReceipt(const ReadReceiptUpdated& event, Emitter& emit);
    void onMarkedLocally(const MessagesMarkedAsReadLocally& event, Emitter& emit);
    void onReadUpToResponse(const ReadUpToResponse& response);

    // --- loading (messages_bloc_loading.cpp)
    struct Fetched {
        QList<Message> messages;
        bool reached = false;
    };
    struct OlderPage {
        QList<Message> page;  // the answer that was kept
        bool addedNew = false;
        int sent = 0;  // the rows the service sent for it, readable or not
    };
    QCoro::Task<> onLoad(const MessagesLoadRequested& event, Emitter& emit);
    QCoro::Task<> catchUp(QString chatId, QList<Message> page, Emitter& emit);
    QCoro::Task<> onRefresh(Emitter& emit);
    QCoro::Task<> cachePageStep(QString chatId);
    QCoro::Task<> onLoadMore(Emitter& emit);
    QCoro::Task<> onJump(const MessagesJumpToMessageRequested& event, Emitter& emit);
    QCoro::Task<> onCacheRefresh(const MessagesCacheRefreshRequested& event, Emitter& emit);
    void onQuotedLoaded(const QuotedMessagesLoaded& event, Emitter& emit);
    QCoro::Task<std::optional<QDateTime>> catchUpFrom(QString chatId, QList<Message> messages);
    QCoro::Task<Fetched> fetchSince(QString chatId, std::optional<QDateTime> after);
    QCoro::Task<OlderPage> pageBefore(QString chatId, std::optional<QDateTime> after, QDateTime bound,
                                      QSet<QString> known);
    QCoro::Task<> markSynced(QString chatId);
    QList<Message> merged(const QList<Message>& window, const QList<Message>& given) const;
    // The window after catching up from `point`: what was fetched, from the service onwards, when it
    // stopped short of the point; else the shown window with the fetched messages merged in.
    QList<Message> windowAfterCatchUp(const QString& chatId, const std::optional<QDateTime>& point,
                                      const Fetched& fetched);
    // `window` (built from a fetch) with what changed live while the fetch was out: the messages that
    // arrived, were edited or deleted since `before` (the shown window when the fetch began) win over
    // the fetched copies, and the ones that left the shown window (a sent message's temporary line)
    // leave. Arrivals older than `from` are left out (a window that starts at what was fetched keeps
    // no older page that was shown meanwhile, so no hole opens behind it).
    QList<Message> withLiveChanges(const QList<Message>& before, QList<Message> window,
                                   const std::optional<QDateTime>& from = std::nullopt) const;
    // The creation time of the first fetched message when the catch-up stopped short of `point`.
    static std::optional<QDateTime> fetchedFrom(const std::optional<QDateTime>& point,
                                                const Fetched& fetched);
    QCoro::Task<QMap<QString, Message>> quotesFor(QString chatId, QList<Message> window,
                                                  std::optional<QList<Message>> asking);
    void lookUpQuote(const Message& message);
    QCoro::Task<> prependCached(QString chatId, MessagePage page);
    QCoro::Task<> loadCachedFrom(QString chatId, QDateTime from);
    bool leaveIfGone(const std::exception_ptr& failure, Emitter& emit);
    void warmImages(const QString& chatId, const QList<Message>& messages);
    void requestOwnMark(const QString& chatId, const QList<Message>& messages);
    void report(const std::exception_ptr& failure, const QString& event, bool hadCache,
                const QString& chatId) const;

    ChatsBloc& chats_;
    ConnectionRepository& connection_;
    MessagesRepository& repository_;
    OutboxService& outbox_;
    QString userId_;
    WebSocketService& socket_;
    Extras extras_;
    async::Clock& clock_;

    std::unique_ptr<MessagesSignals> signals_;
    std::unique_ptr<MessageStream> messageStream_;
    std::unique_ptr<MessageStatusStream> statusStream_;
    QList<QMetaObject::Connection> connections_;

    std::optional<QDateTime> cursor_;
    bool beginningFetched_ = false;
    bool cachePaging_ = false;
    async::SerialQueue cacheChain_;
    bool synced_ = false;
    std::optional<qint64> readMark_;
    bool unreadTracking_ = false;
    bool onScreen_ = true;
    QMap<QString, ReactionMap> snapshots_;
    struct PendingDelete {
        QString chatId;
        QString messageId;
    };
    std::optional<PendingDelete> pendingDelete_;
};

}  // namespace zt
