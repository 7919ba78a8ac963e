#pragma once
// What the chat list's rows, menus, sheets and flows read of the rest of the app, in one value the
// composition root fills from the service locator and hands to the chats tab (and the chat screen
// hands to the flows it calls). Every service is optional: a missing one removes its menu entries
// (mark as read, pin, archive) or reads as empty (nothing muted, nothing archived).
//
//     ChatListContext context = chatListContextFrom(registry, &auth, &chats);
//     co_await leaveOrDeleteChat(this, chat, context);
//
// Plain pointers: the services live for the whole process. UI thread only.

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "features/chat/domain/chat.h"
#include "features/chat/domain/shared_chat.h"
#include "features/chat/presentation/bloc/chats_bloc.h"

namespace zt::async {
class Clock;
}
namespace zt::prefs {
class Preferences;
}

namespace zt {

class ChatChannelsOpen;
class ChatFoldersService;
class ChatMuteService;
class ChatPlacesService;
class ChatRepository;
class ChatService;
class ChatThemes;
class ChatUnreadService;
class DirectMessagesService;
class ImageWarmupService;
class IncomingJoinRequestsService;
class JoinRequestsCubit;
class MessagesRepository;
class WebSocketService;
class WorldService;

struct ChatListContext {
    ChatsBloc* chats = nullptr;
    ChatUnreadService* unread = nullptr;
    ChatPlacesService* places = nullptr;
    ChatMuteService* mutes = nullptr;
    DirectMessagesService* direct = nullptr;
    WebSocketService* socket = nullptr;
    ChatRepository* repository = nullptr;
    ChatService* chatService = nullptr;
    WorldService* world = nullptr;
    JoinRequestsCubit* joinRequests = nullptr;
    ChatThemes* themes = nullptr;
    ChatChannelsOpen* channelsOpen = nullptr;  // none: the list keeps its own
    MessagesRepository* messages = nullptr;
    ChatFoldersService* folders = nullptr;
    IncomingJoinRequestsService* incoming = nullptr;
    ImageWarmupService* warmup = nullptr;
    prefs::Preferences* preferences = nullptr;  // the installation's ("chat_sort_by")
    async::Clock* clock = nullptr;              // null: the default clock
    // The signed-in user's id ("" when none) and display name and user name.
    std::function<QString()> userId;
    std::function<std::optional<QString>()> userName;
    std::function<std::optional<QString>()> userUsername;
    // The chat settings page, when its feature is part of the build: closes with the changed chat.
    std::function<void(QWidget* context, const Chat& chat, std::function<void(std::optional<Chat>)> done)>
        openChatSettings;

    // The create-chat page (pushed once the slot gate let the user through); the World tab.
    std::function<void(QWidget* context)> openCreateChat;
    std::function<void()> browseWorld;

    // Tests: where requests go and what is listed instead of the chats state holder.
    std::function<void(ChatsEvent)> sendToChats;
    std::function<QList<Chat>()> listed;

    QString currentUserId() const { return userId ? userId() : QString(); }
    // The chats of the chats state (empty without one): its own objects, shared, not copies.
    ChatList listedChats() const;
    // Hands the event to the chats state holder.
    void send(ChatsEvent event) const;
    async::Clock& clockOrDefault() const;
    QDateTime now() const;
};

}  // namespace zt
