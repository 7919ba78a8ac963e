#include "features/chat/presentation/bloc/chats_bloc.h"

#include <algorithm>

namespace zt {

bool ChatsState::hasChat(const QString& chatId) const {
    return std::any_of(chats.cbegin(), chats.cend(), [&](const Chat& chat) { return chat.id == chatId; });
}

ChatsBloc::ChatsBloc(ChatCacheDataSource&, ChatLocalCleanupService&, ChatMuteService&, ChatPlacesService&,
                     ChatRepository&, ChatUnreadService&, QObject* parent)
    : Bloc(ChatsState{}, parent) {
    on<ChatLoadRequested>([](const ChatLoadRequested&, Emitter&) {});
    on<ChatRefreshRequested>([](const ChatRefreshRequested&, Emitter&) {});
    on<ChatStoreReloadRequested>([](const ChatStoreReloadRequested&, Emitter&) {});
    on<ChatResetRequested>([](const ChatResetRequested&, Emitter& emit) { emit(ChatsState{}); });
    on<ChatUpdated>([this](const ChatUpdated& event, Emitter& emit) {
        ChatsState next = state();
        for (Chat& chat : next.chats) {
            if (chat.id == event.chat.id) {
                chat = event.chat;
            }
        }
        emit(next);
    });
    on<ChatMessageCountIncremented>([](const ChatMessageCountIncremented&, Emitter&) {});
}

}  // namespace zt
