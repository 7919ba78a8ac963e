#pragma once
// "Leave" and "Delete" of an open chat (the chat screen's menu, the settings' danger zone): the
// chat's creator deletes, everybody else leaves; channels, main chats with channels and chats with
// threads are asked with their own questions. On yes, and only while the calling screen is still
// there, one ChatDeleteRequested or ChatLeaveRequested goes to the chats state holder and the user
// is moved out: to the channel's main chat when it is listed, else back to the first route.

#include <qcoro/qcorotask.h>

#include "features/chat/domain/chat.h"
#include "features/chat_list/presentation/chat_list_context.h"

class QWidget;

namespace zt {

QCoro::Task<> leaveOrDeleteChat(QWidget* context, Chat chat, ChatListContext env);

}  // namespace zt
