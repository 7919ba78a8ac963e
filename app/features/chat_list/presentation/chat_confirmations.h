#pragma once
// The questions asked before a chat is left or deleted from the list. What is asked depends on what
// the chat is: a channel, a main chat with channels, a chat with threads, a thread, or a plain chat.
// Each answers true when the caller should go ahead; a dismissed dialog is no. The callers send the
// request for the chat itself; when the user chooses to end the threads too, these functions send
// the requests for the threads (to the ChatsBloc of the context, taken before the dialog opens) and
// close the chat pane where it shows one of them.

#include <qcoro/qcorotask.h>

#include <QList>

#include "features/chat/domain/chat.h"
#include "features/chat_list/presentation/chat_list_context.h"

class QWidget;

namespace zt {

QCoro::Task<bool> confirmLeaveChat(QWidget* context, Chat chat, ChatListContext env);
QCoro::Task<bool> confirmDeleteChat(QWidget* context, Chat chat, ChatListContext env);
// Three answers: cancel (false), "Leave this chat only" (true, threads untouched), "Leave the chat and
// its threads" (true, each thread left in order).
QCoro::Task<bool> confirmLeaveChatWithThreads(QWidget* context, Chat chat, QList<Chat> threads,
                                              ChatListContext env);
QCoro::Task<bool> confirmDeleteChatWithThreads(QWidget* context, Chat chat, QList<Chat> threads,
                                               ChatListContext env);
// Leaves (`remove` false) or deletes (`remove` true) threads of one chat; true when it did.
QCoro::Task<bool> confirmEndThreads(QWidget* context, bool remove, QList<Chat> threads, ChatListContext env);

// The single-question dialog of a chat that is neither a channel nor asked about its threads: the
// thread texts for a thread (its owner deletes, others leave), else the chat texts, with the
// channels note when an owner deletes a main chat with channels.
QCoro::Task<bool> confirmPlainLeaveOrDelete(QWidget* context, Chat chat, bool remove, bool seenAsThread,
                                            ChatListContext env);

}  // namespace zt
