/*
 * Asks the question that fits the chat, then sends the delete or leave request and moves the user
 * off the screen. One coroutine does this in two branches, channels first and then other chats; in
 * both, the answer and the guarded widget are checked before anything is sent. The chat list is
 * read once before asking, to choose the question, and a channel reads it again afterwards to find
 * its main chat.
 */
#include "features/chat_list/presentation/leave_or_delete_chat.h"

#include <QPointer>

#include "core/navigation/navigator.h"
#include "features/chat/domain/chat_channels.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/badges/thread_labels.h"
#include "features/chat_list/presentation/chat_confirmations.h"

namespace zt {

namespace {

void request(const ChatListContext& env, const QString& chatId, bool remove) {
    if (remove) {
        env.send(ChatDeleteRequested{chatId, {}});
    } else {
        env.send(ChatLeaveRequested{chatId, {}});
    }
}

// The predicate accepts no route, so it never ends the popping itself. Without a navigator nothing
// happens.
void backToFirstRoute(QWidget* context) {
    if (Navigator* navigator = Navigator::of(context)) {
        navigator->popUntil([](const Route*) { return false; });
    }
}

}  // namespace

QCoro::Task<> leaveOrDeleteChat(QWidget* context, Chat chat, ChatListContext env) {
    // The widget can be destroyed while a question is awaited; the guard is then null and the
    // coroutine ends without sending.
    const QPointer<QWidget> guard(context);
    const QString userId = env.currentUserId();
    // An unknown user owns nothing: two empty ids are not the same person.
    const bool owner = !userId.isEmpty() && chat.createdBy == userId;
    const QList<Chat> listed = env.listedChats();

    if (shownAsChannel(chat)) {
        bool yes = false;
        if (owner) {
            yes = co_await confirmDeleteChannel(context, chat.channel->name);
        } else {
            yes = co_await confirmLeaveChannel(context, chat.channel->name);
        }
        if (!yes || !guard) {
            co_return;
        }
        request(env, chat.id, owner);
        std::optional<Chat> main;
        // Read afresh, because `listed` dates from before the question and the list may have
        // changed while it was open.
        for (const Chat& listedChat : env.listedChats()) {
            if (listedChat.id == chat.channel->parentId) {
                main = listedChat;
            }
        }
        if (main) {
            openChat(guard, *main);
        } else {
            backToFirstRoute(guard);
        }
        co_return;
    }

    bool yes = false;
    if (!owner && hasChannelsShown(chat)) {
        yes = co_await confirmLeaveMainFromList(context, chat);
    } else if (const QList<Chat> threads = ChatChannels::threadsFrom(listed, chat.id);
               !owner && !chat.startedFrom && !threads.isEmpty()) {
        // Reached only when the user is not the owner, the chat has no `startedFrom` and at least
        // one thread is listed; an owner goes on to the plain question.
        yes = co_await confirmLeaveChatWithThreads(context, chat, threads, env);
    } else {
        const bool thread = !owner && seenAsThread(chat, userId, listed);
        yes = co_await confirmPlainLeaveOrDelete(context, chat, owner, thread, env);
    }
    if (!yes || !guard) {
        co_return;
    }
    request(env, chat.id, owner);
    backToFirstRoute(guard);
}

}  // namespace zt
