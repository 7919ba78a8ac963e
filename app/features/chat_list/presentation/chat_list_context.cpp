/*
 * Fills the gaps of an incomplete context at each call: a replacement function wins over the chats
 * state holder, which may then be null; with neither, the list is empty and the event is dropped.
 */
#include "features/chat_list/presentation/chat_list_context.h"

#include <QWidget>

#include "features/chat/presentation/bloc/chats_bloc.h"
#include "libs/async/clock.h"

namespace zt {

ChatList ChatListContext::listedChats() const {
    if (listed) {
        return listed();
    }
    return chats ? chats->state().chats : ChatList();
}

void ChatListContext::send(ChatsEvent event) const {
    if (sendToChats) {
        sendToChats(std::move(event));
    } else if (chats) {
        chats->add(std::move(event));
    }
}

async::Clock& ChatListContext::clockOrDefault() const {
    return clock ? *clock : async::defaultClock();
}

QDateTime ChatListContext::now() const {
    return clockOrDefault().now();
}

}  // namespace zt
