#pragma once
// The signed-in account's chat list: group chats, direct chats, channels and threads as the service
// lists them, kept in step with the local chat cache and handed, fresh from the service, to the unread,
// mute and pin services. The root creates one for the life of the process.
//
//     chats.add(ChatLoadRequested{});                       // on sign-in
//     chats.add(ChatDeleteRequested{chatId, [](std::exception_ptr failure) { ... }});
//
// Loads and refreshes are restartable (a newer one of the same kind drops the older one's states);
// every other event runs as it arrives. Deletes and leaves are shown at once and put back when the
// service refuses. Every chat deleted in this sign-in stays out of later lists, so a late answer of
// the service cannot bring it back; a reset (sign-out) drops the answers of everything started before.
// The list is never sorted here: the cache orders it by activity and the screens group it.
//
// A message is counted once per chat: the root and the open chat's messages holder may both hear it,
// so `ChatMessageCountIncremented` carries the message id and an id counted lately is skipped.
// A busy account hears hundreds of messages a second, often many in one turn: the counts of a turn
// are applied to the list together, after the turn, in one new state.
// UI thread only.

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>
#include <variant>

#include "features/chat/domain/chat.h"
#include "features/chat/domain/content_refusal.h"
#include "features/chat/domain/shared_chat.h"
#include "libs/bloc/bloc.h"

namespace zt {

class ChatCacheDataSource;
class ChatLocalCleanupService;
class ChatMuteService;
class ChatPlacesService;
class ChatRepository;
class ChatService;
class ChatUnreadService;

enum class ChatsStatus { initial, loading, success, failure };

struct ChatsState {
    // As received; the cache orders it newest activity first. A new state holds the same objects of
    // the chats it did not change.
    ChatList chats;
    ChatsStatus status = ChatsStatus::initial;
    std::optional<QString> error;                     // the user text of the last failure
    std::optional<QString> errorMessage;              // the service's own text when no chat slot was free
    std::optional<Chat> createdChat;                  // what the last create made
    std::optional<ContentRefusal> listingRefusal;     // the new chat's listing was refused
    std::optional<ContentRefusal> charactersRefusal;  // the new chat's characters were refused
    bool isFromCache = false;  // the list is the cache's and no server answer replaced it yet
    bool isSyncing = false;    // a load or refresh runs while a list is shown

    bool hasChat(const QString& chatId) const;
    // This state with the one-shot fields (failure texts, creation results) cleared: every later state
    // starts from it.
    ChatsState carried() const;
    bool operator==(const ChatsState&) const = default;
};

struct ChatLoadRequested {};
struct ChatRefreshRequested {};
struct ChatStoreReloadRequested {};
struct ChatResetRequested {};
// A chat as someone holds it now. An update carries what it holds and leaves the rest (see onUpdated):
// the list's own facts (counts, last message, places, channel references) stay when the copy has none.
// `since`: the chat the sender began from (a settings page: the chat it was opened with); then only
// the fields that differ from it are carried, so a page closed without a change changes nothing.
struct ChatUpdated {
    Chat chat;
    std::optional<Chat> since = std::nullopt;
};
struct ChatMessageCountIncremented {
    QString chatId;
    QDateTime time;
    QString messageId;  // empty: counted without the once-only check
};
struct ChatCreateRequested {
    QString title;
    QString description;
    QString background;
    QStringList characterIds;
    QJsonObject settings;
};
// `done` (optional) is called exactly once: with null when the service confirmed, else with the failure.
using ChatDone = std::function<void(std::exception_ptr failure)>;
struct ChatDeleteRequested {
    QString chatId;
    ChatDone done;
};
struct ChatLeaveRequested {
    QString chatId;
    ChatDone done;
};
struct ChatAdded {
    Chat chat;
};
// The bloc's own: the messages counted in this turn go into the list together.
struct ChatCountsDue {
    int generation = 0;
};

using ChatsEvent =
    std::variant<ChatLoadRequested, ChatRefreshRequested, ChatStoreReloadRequested, ChatResetRequested,
                 ChatUpdated, ChatMessageCountIncremented, ChatCreateRequested, ChatDeleteRequested,
                 ChatLeaveRequested, ChatAdded, ChatCountsDue>;

class ChatsBloc : public bloc::Bloc<ChatsEvent, ChatsState> {
public:
    // How many message ids per chat are remembered as counted.
    static constexpr int kCountedIdsPerChat = 64;

    // Starts from the cache's in-memory list (shown as from the cache) when it holds any.
    ChatsBloc(ChatCacheDataSource& cache, ChatLocalCleanupService& cleanup, ChatMuteService& mutes,
              ChatPlacesService& places, ChatRepository& repository, ChatUnreadService& unread,
              ChatService& chatService, QObject* parent = nullptr);

    // `chats` without the deleted chats, and with the deleted ids taken out of the channel references.
    static QList<Chat> withoutDeleted(const QList<Chat>& chats, const QSet<QString>& deleted);
    // The listed chat with what `update` carries (see ChatUpdated).
    static Chat mergedUpdate(const Chat& listed, const Chat& update, const std::optional<Chat>& since);

private:
    QCoro::Task<> onLoad(const ChatLoadRequested& event, Emitter& emit);
    QCoro::Task<> onRefresh(const ChatRefreshRequested& event, Emitter& emit);
    QCoro::Task<> onStoreReload(const ChatStoreReloadRequested& event, Emitter& emit);
    QCoro::Task<> onCreate(const ChatCreateRequested& event, Emitter& emit);
    QCoro::Task<> onDelete(const ChatDeleteRequested& event, Emitter& emit);
    QCoro::Task<> onLeave(const ChatLeaveRequested& event, Emitter& emit);
    QCoro::Task<> onAdded(const ChatAdded& event, Emitter& emit);
    QCoro::Task<> onReset(const ChatResetRequested& event, Emitter& emit);
    void onCounted(const ChatMessageCountIncremented& event, Emitter& emit);
    void onCountsDue(const ChatCountsDue& event, Emitter& emit);
    void onUpdated(const ChatUpdated& event, Emitter& emit);

    // The service's list without deleted chats, handed to the mark services and written to the cache
    // (reconciling the cache first when asked); none when a reset came meanwhile. Throws OwnerGone
    // when the handler is done.
    QCoro::Task<std::optional<QList<Chat>>> mergeServerList(Emitter emit, bool reconcile);
    // Writes the list to the cache without waiting.
    void cacheLater(QList<Chat> chats);
    // Writes a counted chat's new activity to the cache after this turn, with the others counted in it.
    void cacheActivityLater(const Chat& chat);
    // The state showing the merged server list: loaded, no longer from the cache. The counts still
    // waiting were heard before it and are the service's own in it, so they are dropped.
    ChatsState withServerList(QList<Chat> merged);

    ChatCacheDataSource& cache_;
    ChatLocalCleanupService& cleanup_;
    ChatMuteService& mutes_;
    ChatPlacesService& places_;
    ChatRepository& repository_;
    ChatUnreadService& unread_;
    ChatService& chatService_;

    int generation_ = 0;
    QSet<QString> deleted_;
    QHash<QString, QStringList> counted_;   // chat id -> recently counted message ids, oldest first
    QHash<QString, Chat> activityToCache_;  // counted chats whose rows are written after this turn
    bool activityFlushQueued_ = false;
    QList<ChatMessageCountIncremented> countsDue_;  // heard this turn, applied after it
};

}  // namespace zt
