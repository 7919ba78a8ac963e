#pragma once
// The chat list's state holder as the root creates and drives it. Until the chat-state layer fills
// it in it loads nothing: a reset empties the list, an updated chat replaces its old value, and the
// loads and refreshes leave the list as it is.

#include <QDateTime>
#include <QList>
#include <QString>
#include <variant>

#include "features/chat/domain/chat.h"
#include "libs/bloc/bloc.h"

namespace zt {

class ChatCacheDataSource;
class ChatLocalCleanupService;
class ChatMuteService;
class ChatPlacesService;
class ChatRepository;
class ChatUnreadService;

enum class ChatsStatus { initial, loading, success, failure };

struct ChatsState {
    QList<Chat> chats;
    ChatsStatus status = ChatsStatus::initial;

    bool hasChat(const QString& chatId) const;
    bool operator==(const ChatsState&) const = default;
};

struct ChatLoadRequested {};
struct ChatRefreshRequested {};
struct ChatStoreReloadRequested {};
struct ChatResetRequested {};
struct ChatUpdated {
    Chat chat;
};
struct ChatMessageCountIncremented {
    QString chatId;
    QDateTime time;
};

using ChatsEvent = std::variant<ChatLoadRequested, ChatRefreshRequested, ChatStoreReloadRequested,
                                ChatResetRequested, ChatUpdated, ChatMessageCountIncremented>;

class ChatsBloc : public bloc::Bloc<ChatsEvent, ChatsState> {
public:
    ChatsBloc(ChatCacheDataSource& cache, ChatLocalCleanupService& cleanup, ChatMuteService& mutes,
              ChatPlacesService& places, ChatRepository& repository, ChatUnreadService& unread,
              QObject* parent = nullptr);
};

// Every remembered per-chat search of the chat screens.
class ChatSearchStateCache {
public:
    ChatSearchStateCache() = delete;
    static void clearAll() {}
};

}  // namespace zt
