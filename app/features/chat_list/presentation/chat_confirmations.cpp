/*
 * Builds the questions shown before leaving or deleting a chat and turns the button pressed into a
 * yes or no for the caller. The leave and delete entry points sort the chat by kind and hand it to
 * a channel dialog, a question that also covers its threads, or a single plain question. The
 * dialogs built here go through one awaiting helper that yields the pressed button's value as a
 * QVariant. Requests are sent from here only for threads; the chat itself is left to the caller,
 * who acts on true.
 */
#include "features/chat_list/presentation/chat_confirmations.h"

#include <QPointer>
#include <QWidget>

#include "core/widgets/choice_dialog.h"
#include "features/chat/domain/chat_channels.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/badges/thread_labels.h"
#include "l10n/app_localizations.h"

namespace zt {

namespace {

// Title, body and buttons are taken by value so that they live in the coroutine frame while the
// dialog is open.
QCoro::Task<QVariant> ask(QWidget* context, QString title, QString body, QList<ChoiceButton> buttons) {
    const async::SharedResult<QVariant> shown = showChoiceDialog(context, title, body, buttons);
    const QVariant answer = co_await shown;
    co_return answer;
}

// Falls back to the chat's own title when it has no source or the source's title is empty, so the
// question still has a name to show.
QString sourceTitle(const Chat& chat) {
    if (chat.startedFrom && !chat.startedFrom->title.isEmpty()) {
        return chat.startedFrom->title;
    }
    return chat.title;
}

// Works through the threads in list order, sending one request for each and then closing the pane
// if it shows that thread. Nothing here waits for a request to finish.
void endThreads(const ChatListContext& env, const QList<Chat>& threads, bool remove) {
    for (const Chat& thread : threads) {
        if (remove) {
            env.send(ChatDeleteRequested{thread.id, {}});
        } else {
            env.send(ChatLeaveRequested{thread.id, {}});
        }
        ChatPaneController::instance().closeIf(thread.id);
    }
}

// Three outcomes have to fit in one QVariant: invalid means cancel, false means this chat only,
// true means the threads too. With 3 threads, "only" skips endThreads and returns true, while the
// last button sends 3 thread requests first and then returns true.
QCoro::Task<bool> askWithThreads(QWidget* context, Chat chat, QList<Chat> threads, ChatListContext env,
                                 bool remove) {
    const AppLocalizations& texts = AppLocalizations::of(context);
    const qint64 count = threads.size();
    const QString body = remove ? texts.deleteChatConfirmation(chat.title) + QStringLiteral("\n\n") +
                                      texts.deleteChatThreadsNote(count)
                                : texts.leaveChatConfirmation(chat.title) + QStringLiteral("\n\n") +
                                      texts.leaveChatThreadsNote(count);
    const ChoiceTone tone = remove ? ChoiceTone::danger : ChoiceTone::warning;
    const QList<ChoiceButton> buttons{
        {texts.cancel(), QVariant()},
        {remove ? texts.deleteChatOnly() : texts.leaveChatOnly(), false, tone,
         remove ? QStringLiteral("delete-chat-only") : QStringLiteral("leave-chat-only")},
        {remove ? texts.deleteChatAndThreads() : texts.leaveChatAndThreads(), true, tone,
         remove ? QStringLiteral("delete-chat-and-threads") : QStringLiteral("leave-chat-and-threads")}};
    const QString title = remove ? texts.deleteChat() : texts.leaveChat();
    QCoro::Task<QVariant> asking = ask(context, title, body, buttons);
    const QVariant answer = co_await std::move(asking);
    // Validity must be tested before toBool(), because an invalid QVariant also converts to false
    // and cancel would then pass for "this chat only".
    if (!answer.isValid()) {
        co_return false;
    }
    if (answer.toBool()) {
        endThreads(env, threads, remove);
    }
    co_return true;
}

}  // namespace

// `seenAsThread` matters only when leaving; for a delete, ownsThread picks between the thread and
// chat texts.
QCoro::Task<bool> confirmPlainLeaveOrDelete(QWidget* context, Chat chat, bool remove, bool seenAsThread,
                                            ChatListContext env) {
    const AppLocalizations& texts = AppLocalizations::of(context);
    const QString userId = env.currentUserId();
    QString title;
    QString body;
    if (remove) {
        if (ownsThread(chat, userId)) {
            title = texts.deleteThread();
            body = texts.deleteThreadConfirmation(threadPeople(chat, userId, texts), sourceTitle(chat));
        } else {
            title = texts.deleteChat();
            body = texts.deleteChatConfirmation(chat.title);
            if (hasChannelsShown(chat)) {
                body += QStringLiteral("\n\n") + texts.channelMainDeleteNote();
            }
        }
    } else if (seenAsThread) {
        title = texts.leaveThread();
        body = texts.leaveThreadConfirmation(threadPeople(chat, userId, texts));
    } else {
        title = texts.leaveChat();
        body = texts.leaveChatConfirmation(chat.title);
    }
    // With just two outcomes cancel can carry a plain false, since an invalid answer converts to
    // false as well.
    const QList<ChoiceButton> buttons{
        {texts.cancel(), false},
        {remove ? texts.delete_() : texts.leave(), true, remove ? ChoiceTone::danger : ChoiceTone::warning}};
    QCoro::Task<QVariant> asking = ask(context, title, body, buttons);
    const QVariant answer = co_await std::move(asking);
    co_return answer.toBool();
}

// The order of the checks decides which question wins: a main chat with channels gets the channels
// question even if it also has threads.
QCoro::Task<bool> confirmLeaveChat(QWidget* context, Chat chat, ChatListContext env) {
    if (shownAsChannel(chat)) {
        const bool yes = co_await confirmLeaveChannel(context, chat.channel->name);
        co_return yes;
    }
    if (hasChannelsShown(chat)) {
        const bool yes = co_await confirmLeaveMainFromList(context, chat);
        co_return yes;
    }
    const QList<Chat> listed = env.listedChats();
    const QList<Chat> threads = ChatChannels::threadsFrom(listed, chat.id);
    // A chat that was itself started from another is never asked about threads of its own; it
    // falls through to the single question.
    if (!threads.isEmpty() && !chat.startedFrom) {
        const bool yes = co_await confirmLeaveChatWithThreads(context, chat, threads, env);
        co_return yes;
    }
    const bool thread = seenAsThread(chat, env.currentUserId(), listed);
    const bool yes = co_await confirmPlainLeaveOrDelete(context, chat, false, thread, env);
    co_return yes;
}

// Unlike leaving, there is no separate branch for a main chat with channels; the plain question
// adds the channels note to its body instead.
QCoro::Task<bool> confirmDeleteChat(QWidget* context, Chat chat, ChatListContext env) {
    if (shownAsChannel(chat)) {
        const bool yes = co_await confirmDeleteChannel(context, chat.channel->name);
        co_return yes;
    }
    const QList<Chat> threads = ChatChannels::threadsFrom(env.listedChats(), chat.id);
    if (!chat.startedFrom && !threads.isEmpty()) {
        const bool yes = co_await confirmDeleteChatWithThreads(context, chat, threads, env);
        co_return yes;
    }
    const bool yes = co_await confirmPlainLeaveOrDelete(context, chat, true, false, env);
    co_return yes;
}

// Not a coroutine itself: the arguments are moved into the parameters of askWithThreads, whose
// task is returned directly.
QCoro::Task<bool> confirmLeaveChatWithThreads(QWidget* context, Chat chat, QList<Chat> threads,
                                              ChatListContext env) {
    return askWithThreads(context, std::move(chat), std::move(threads), std::move(env), false);
}

QCoro::Task<bool> confirmDeleteChatWithThreads(QWidget* context, Chat chat, QList<Chat> threads,
                                               ChatListContext env) {
    return askWithThreads(context, std::move(chat), std::move(threads), std::move(env), true);
}

// An empty list returns false without opening a dialog, which also keeps threads.first() below
// valid.
QCoro::Task<bool> confirmEndThreads(QWidget* context, bool remove, QList<Chat> threads, ChatListContext env) {
    if (threads.isEmpty()) {
        co_return false;
    }
    const AppLocalizations& texts = AppLocalizations::of(context);
    // The first thread's source names the parent for the whole list, so the threads passed in must
    // share one source chat.
    const QString parent = sourceTitle(threads.first());
    const qint64 count = threads.size();
    const QList<ChoiceButton> buttons{
        {texts.cancel(), false},
        {remove ? texts.delete_() : texts.leave(), true, remove ? ChoiceTone::danger : ChoiceTone::warning,
         QStringLiteral("end-threads")}};
    const QString title = remove ? texts.deleteThreads() : texts.leaveThreads();
    const QString body = remove ? texts.deleteThreadsConfirmation(count, parent)
                                : texts.leaveThreadsConfirmation(count, parent);
    QCoro::Task<QVariant> asking = ask(context, title, body, buttons);
    const QVariant answer = co_await std::move(asking);
    if (!answer.toBool()) {
        co_return false;
    }
    // Runs only after a yes, so true means that the thread requests have been sent, not that they
    // have completed.
    endThreads(env, threads, remove);
    co_return true;
}

}  // namespace zt
