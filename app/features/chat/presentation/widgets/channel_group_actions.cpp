// What a channel group's header does when swiped away or held: the question for the whole family
// (delete or leave the main chat, or end the threads of a placeholder) and the hold menu's entries.

#include <QPointer>

#include "core/analytics/analytics.h"
#include "core/services/chat_unread_service.h"
#include "core/theme/zt_tokens.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/widgets/channel_group.h"
#include "features/chat_list/presentation/chat_confirmations.h"
#include "features/chat_list/presentation/chat_hold_actions.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Reports the choice (kind "group"), then acts while the list is still there.
std::function<void()> chosen(QWidget* context, const QString& option, std::function<void(QWidget*)> act) {
    // The closure may run after the widget that opened the menu is gone; a QPointer turns null on
    // that deletion, where a captured raw pointer would dangle.
    const QPointer<QWidget> guard(context);
    return [guard, option, act = std::move(act)] {
        // Reported before the guard is tested, so a choice counts even when the list has vanished
        // and nothing is done about it.
        Analytics::chatHoldOption(option, false);
        if (guard) {
            act(guard.data());
        }
    };
}

}  // namespace

// Builds two closures for the caller to run in order: `confirm` asks, and `onSwiped` acts once the
// answer was yes. Both capture their data by value, so they do not depend on the arguments of this
// call.
GroupSwipe channelGroupSwipe(QWidget* context, Chat mainChat, bool owner, QList<Chat> joinedChats,
                             ChatListContext env) {
    const QPointer<QWidget> guard(context);
    const bool placeholder = ChannelGroup::isPlaceholder(mainChat);
    GroupSwipe swipe;
    swipe.deletes = owner;
    // This lambda is a coroutine, and its captures live in the closure stored in `swipe.confirm`,
    // not in the coroutine's frame. Whoever awaits the task must keep the GroupSwipe alive until
    // it finishes.
    swipe.confirm = [guard, mainChat, owner, joinedChats, env, placeholder]() -> QCoro::Task<bool> {
        if (!guard || !guard->isVisible()) {
            co_return false;
        }
        bool yes = false;
        // A placeholder asks only about its threads. A main chat with channels gets the plain
        // delete or leave question, without the joined chats; a main chat with none gets the
        // question that is handed the joined threads too.
        if (placeholder) {
            // Ends the threads itself when confirmed.
            QCoro::Task<bool> asking = confirmEndThreads(guard, owner, joinedChats, env);
            yes = co_await std::move(asking);
        } else if (!mainChat.channels.isEmpty()) {
            QCoro::Task<bool> asking =
                owner ? confirmDeleteChat(guard, mainChat, env) : confirmLeaveChat(guard, mainChat, env);
            yes = co_await std::move(asking);
        } else {
            QCoro::Task<bool> asking = owner ? confirmDeleteChatWithThreads(guard, mainChat, joinedChats, env)
                                             : confirmLeaveChatWithThreads(guard, mainChat, joinedChats, env);
            yes = co_await std::move(asking);
        }
        co_return yes;
    };
    swipe.onSwiped = [mainChat, owner, env, placeholder] {
        // There is no real main chat to delete or leave here, and the confirmation has already
        // ended the threads, so a request would name a chat that does not exist.
        if (placeholder) {
            return;
        }
        if (owner) {
            env.send(ChatDeleteRequested{mainChat.id, {}});
        } else {
            env.send(ChatLeaveRequested{mainChat.id, {}});
        }
        ChatPaneController::instance().closeIf(mainChat.id);
    };
    return swipe;
}

// Builds the menu from top to bottom: mark read, the main chat's own entries, then delete or
// leave. A placeholder skips the middle block, so with nothing unread it gets exactly one entry;
// the list is never empty.
QList<HoldMenuAction> channelGroupHoldActions(QWidget* context, QList<ChatRowAction> folderActions,
                                              Chat mainChat, bool owner, QList<Chat> joinedChats,
                                              ChatListContext env) {
    const AppLocalizations& texts = AppLocalizations::of(context);
    const ZtTokens tokens = zt(context);
    const bool placeholder = ChannelGroup::isPlaceholder(mainChat);
    QList<HoldMenuAction> entries;
    if (env.unread) {
        QList<Chat> unread;
        // A placeholder stands for no chat of its own, so only its joined chats are tested. With a
        // read main chat and two unread threads out of three, `unread` holds those two.
        for (const Chat& c : placeholder ? joinedChats : QList<Chat>{mainChat} + joinedChats) {
            if (env.unread->isUnread(c.id)) {
                unread.append(c);
            }
        }
        if (!unread.isEmpty()) {
            entries.append(HoldMenuAction{Glyph::markChatRead, texts.chatMarkRead(),
                                          chosen(context, u"mark_read"_s,
                                                 [unread, env](QWidget*) {
                                                     // Works on the list gathered when the menu was
                                                     // built: a chat that turns unread while the menu is
                                                     // open is not marked.
                                                     for (const Chat& c : unread) {
                                                         markChatRead(c, env);
                                                     }
                                                 }),
                                          std::nullopt, u"chat-hold-mark-read"_s,
                                          &AppLocalizations::chatMarkRead});
        }
    }
    if (!placeholder) {
        // Each helper may return none, which leaves its entry out. `entry` is a copy because the
        // elements of a braced list are const and could not be moved from.
        for (std::optional<HoldMenuAction> entry :
             {pinHoldAction(context, mainChat, env), muteHoldAction(context, mainChat, env),
              archiveHoldAction(context, mainChat, env)}) {
            if (entry) {
                entries.append(std::move(*entry));
            }
        }
        entries.append(HoldMenuAction{Glyph::settings, texts.chatSettings(),
                                      chosen(context, u"settings"_s,
                                             [mainChat, env](QWidget* w) {
                                                 if (w->isVisible()) {
                                                     openChatSettingsFromList(w, mainChat, env);
                                                 }
                                             }),
                                      std::nullopt, u"chat-hold-settings"_s,
                                      &AppLocalizations::chatSettings});
        if (std::optional<HoldMenuAction> duplicate = duplicateHoldAction(context, mainChat, owner, env)) {
            entries.append(std::move(*duplicate));
        }
        for (const ChatRowAction& action : folderActions) {
            entries.append(HoldMenuAction{action.icon, action.label,
                                          chosen(context, action.id,
                                                 [run = action.onSelected](QWidget*) {
                                                     // Calling an empty std::function throws, so a folder
                                                     // action without a handler does nothing instead.
                                                     if (run) {
                                                         run();
                                                     }
                                                 }),
                                          std::nullopt, u"chat-hold-"_s + action.id, action.text});
        }
    }
    const QString option = owner ? u"delete"_s : u"leave"_s;
    // The member pointer is picked once and serves both as the label's source and as the entry's
    // text getter, so the two cannot disagree. The owner of a placeholder gets deleteThreads, a
    // member of a normal group leaveChat.
    const auto text = owner ? (placeholder ? &AppLocalizations::deleteThreads : &AppLocalizations::deleteChat)
                            : (placeholder ? &AppLocalizations::leaveThreads : &AppLocalizations::leaveChat);
    const QString label = (texts.*text)();
    // The menu takes the same path as the swipe, so both ask the same question and send the same
    // request.
    auto finish = [mainChat, owner, joinedChats, env](QWidget* w) {
        if (!w->isVisible()) {
            return;
        }
        GroupSwipe swipe = channelGroupSwipe(w, mainChat, owner, joinedChats, env);
        // The GroupSwipe is passed as a parameter because a coroutine copies or moves its
        // parameters into its frame. Captured instead, it would die with the temporary lambda at
        // the end of this statement, while the question is still open.
        async::detach(
            [](GroupSwipe s) -> QCoro::Task<void> {
                QCoro::Task<bool> asking = s.confirm();
                const bool yes = co_await std::move(asking);
                if (yes) {
                    s.onSwiped();
                }
            }(std::move(swipe)),
            u"ChannelGroupEnd"_s);
    };
    entries.append(HoldMenuAction{owner ? Glyph::deleteOutline : Glyph::logout, label,
                                  chosen(context, option, finish),
                                  owner ? tokens.colors.danger : tokens.colors.warning,
                                  owner ? u"chat-hold-delete"_s : u"chat-hold-leave"_s, text});
    return entries;
}

}  // namespace zt
