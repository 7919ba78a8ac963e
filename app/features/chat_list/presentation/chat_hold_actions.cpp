/*
 * Builds the entries of a chat row's hold menu and carries out what they start, from marking read
 * to leaving or deleting. Entries are decided from the chat's state when the list is built, and
 * their callbacks keep copies of what they need. Every choice passes through selected(), which
 * logs it and drops the action once the row's widget is gone. Longer work runs in detached
 * coroutines that take their arguments by value and watch widgets through QPointer, since the row
 * may vanish while they wait. Changes to the chat list are sent as events through env.send.
 */
#include "features/chat_list/presentation/chat_hold_actions.h"

#include <QPointer>

#include "core/analytics/analytics.h"
#include "core/navigation/navigator.h"
#include "core/purchases/slot_gate.h"
#include "core/services/chat_mute_service.h"
#include "core/services/chat_places_service.h"
#include "core/services/chat_unread_service.h"
#include "core/services/websocket_service.h"
#include "core/theme/chat_themes.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/duplicate_dialog.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/settings/pinned_chat.h"
#include "features/chat_list/presentation/chat_confirmations.h"
#include "features/chat_list/presentation/chat_mute_sheet.h"
#include "features/friends/friends_services.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

bool isDirect(const Chat& chat) {
    return chat.kind == ChatKind::direct;
}

// Reports the choice, then acts while the row's widget is still there.
std::function<void()> selected(QWidget* context, const QString& option, bool direct,
                               std::function<void(QWidget*)> act) {
    // The callback runs later than this call, perhaps after the row was deleted, so a raw pointer
    // could dangle. The choice is logged even then.
    const QPointer<QWidget> guard(context);
    return [guard, option, direct, act = std::move(act)] {
        Analytics::chatHoldOption(option, direct);
        if (guard) {
            act(guard.data());
        }
    };
}

// The shared failure message for pinning, unpinning, archiving and unarchiving. Takes the guard
// rather than a raw pointer because it is called after an await; with the widget gone it stays
// silent.
void failedChange(const QPointer<QWidget>& guard) {
    if (guard) {
        showTopErrorSnackBar(guard, AppLocalizations::of(guard.data()).chatListChangeFailed());
    }
}

// The chat and env are taken by value because the coroutine is detached: references into the menu
// callback's captures could dangle once the confirmation suspends it.
QCoro::Task<> leaveOrDelete(QWidget* context, Chat chat, bool remove, ChatListContext env) {
    const QPointer<QWidget> guard(context);
    bool yes = false;
    if (remove) {
        yes = co_await confirmDeleteChat(context, chat, env);
    } else {
        yes = co_await confirmLeaveChat(context, chat, env);
    }
    // A yes that arrives after the row's widget has gone counts as a no: nothing is sent and the
    // pane is left alone.
    if (!yes || !guard) {
        co_return;
    }
    if (remove) {
        env.send(ChatDeleteRequested{chat.id, {}});
    } else {
        env.send(ChatLeaveRequested{chat.id, {}});
    }
    // Follows the event directly, without waiting to learn whether the request succeeded.
    ChatPaneController::instance().closeIf(chat.id);
}

}  // namespace

// Gives an entry only while the chat is unread. A direct chat is looked up again by id in
// env.direct, so the answer comes from the copy held there and not from the `chat` passed in;
// other chats ask env.unread. When the service needed is null, or the direct chat is not found,
// the chat counts as read and there is no entry.
std::optional<HoldMenuAction> markReadHoldAction(QWidget* context, const Chat& chat,
                                                 const ChatListContext& env) {
    bool unread = false;
    if (isDirect(chat)) {
        if (env.direct) {
            const std::optional<Chat> own = env.direct->byId(chat.id);
            unread = own && own->direct && own->direct->unread;
        }
    } else {
        unread = env.unread && env.unread->isUnread(chat.id);
    }
    if (!unread) {
        return std::nullopt;
    }
    return HoldMenuAction{Glyph::markChatRead,
                          AppLocalizations::of(context).chatMarkRead(),
                          selected(context, QStringLiteral("mark_read"), isDirect(chat),
                                   [chat, env](QWidget*) { markChatRead(chat, env); }),
                          std::nullopt,
                          QStringLiteral("chat-hold-mark-read"),
                          &AppLocalizations::chatMarkRead};
}

std::optional<HoldMenuAction> pinHoldAction(QWidget* context, const Chat& chat, const ChatListContext& env) {
    if (!env.places) {
        return std::nullopt;
    }
    const AppLocalizations& texts = AppLocalizations::of(context);
    // Read once and captured, so the callback does what the label promised even if the pin changes
    // while the menu is open. A chat pinned now gets the unpin label, is logged as "unpin" and
    // runs unpinChat().
    const bool pinned = chatPins(env.places).value().contains(chat.id);
    return HoldMenuAction{
        pinned ? Glyph::pushPinFilled : Glyph::pushPin,
        pinned ? texts.chatUnpin() : texts.chatPin(),
        selected(context, pinned ? QStringLiteral("unpin") : QStringLiteral("pin"), isDirect(chat),
                 [chat, env, pinned](QWidget* w) {
                     if (pinned) {
                         async::detach(unpinChat(w, chat, env), QStringLiteral("ChatUnpin"));
                     } else {
                         async::detach(pinChat(w, chat, env), QStringLiteral("ChatPin"));
                     }
                 }),
        std::nullopt,
        pinned ? QStringLiteral("chat-hold-unpin") : QStringLiteral("chat-hold-pin"),
        pinned ? &AppLocalizations::chatUnpin : &AppLocalizations::chatPin};
}

std::optional<HoldMenuAction> muteHoldAction(QWidget* context, const Chat& chat, const ChatListContext& env) {
    const AppLocalizations& texts = AppLocalizations::of(context);
    // Unlike the pin and archive entries, this one is offered without its service too: a null
    // env.mutes reads as not muted, so the entry says mute.
    const bool muted = env.mutes && env.mutes->isMuted(chat.id);
    // The callback needs only this pointer, so env is not copied. The service has to exist for as
    // long as the menu can be used.
    ChatMuteService* mutes = env.mutes;
    return HoldMenuAction{
        muted ? Glyph::notificationsActive : Glyph::notificationsOff,
        muted ? texts.chatUnmute() : texts.chatMute(),
        selected(context, muted ? QStringLiteral("unmute") : QStringLiteral("mute"), isDirect(chat),
                 [chat, muted, mutes](QWidget* w) {
                     const QString via = QStringLiteral("hold_menu");
                     if (muted) {
                         async::detach(unmuteChat(w, chat, via, mutes), QStringLiteral("ChatUnmute"));
                     } else {
                         async::detach(muteChatAsked(w, chat, via, mutes), QStringLiteral("ChatMute"));
                     }
                 }),
        std::nullopt,
        muted ? QStringLiteral("chat-hold-unmute") : QStringLiteral("chat-hold-mute"),
        muted ? &AppLocalizations::chatUnmute : &AppLocalizations::chatMute};
}

std::optional<HoldMenuAction> archiveHoldAction(QWidget* context, const Chat& chat,
                                                const ChatListContext& env) {
    if (isDirect(chat) || !env.places) {
        return std::nullopt;
    }
    const AppLocalizations& texts = AppLocalizations::of(context);
    const bool archived = env.places->isArchived(chat.id);
    return HoldMenuAction{
        archived ? Glyph::unarchive : Glyph::archive,
        archived ? texts.chatUnarchive() : texts.chatArchive(),
        selected(context, archived ? QStringLiteral("unarchive") : QStringLiteral("archive"), false,
                 [chat, env, archived](QWidget* w) {
                     // archiveChat() takes the wanted state, not the present one: an archived chat
                     // passes false here and is unarchived.
                     async::detach(archiveChat(w, chat, !archived, env), QStringLiteral("ChatArchive"));
                 }),
        std::nullopt,
        archived ? QStringLiteral("chat-hold-unarchive") : QStringLiteral("chat-hold-archive"),
        archived ? &AppLocalizations::chatUnarchive : &AppLocalizations::chatArchive};
}

std::optional<HoldMenuAction> duplicateHoldAction(QWidget* context, const Chat& chat, bool isOwner,
                                                  const ChatListContext& env) {
    if (!isOwner || isDirect(chat) || chat.channel) {
        return std::nullopt;
    }
    return HoldMenuAction{Glyph::copy,
                          AppLocalizations::of(context).duplicate(),
                          selected(context, QStringLiteral("duplicate"), false,
                                   [chat, env](QWidget* w) {
                                       async::detach(duplicateChat(w, chat, QStringLiteral("hold_menu"), env),
                                                     QStringLiteral("ChatDuplicate"));
                                   }),
                          std::nullopt,
                          QStringLiteral("chat-hold-duplicate"),
                          &AppLocalizations::duplicate};
}

// The order of the appends is the order of the entries: mark read, pin, mute, archive, settings,
// duplicate, the caller's own actions, then delete or leave. For example, a chat that is read, not
// direct and not owned, with env.places set and no extra actions, gets five: pin, mute, archive,
// settings and leave.
QList<HoldMenuAction> chatRowHoldActions(QWidget* context, const Chat& chat, bool isOwner,
                                         const QList<ChatRowAction>& actions, const ChatListContext& env) {
    const AppLocalizations& texts = AppLocalizations::of(context);
    const ZtTokens tokens = zt(context);
    QList<HoldMenuAction> entries;
    // Elements of a braced list are const, so the loop takes each by value and moves from that
    // copy. Entries that do not apply come as nullopt and are skipped.
    for (std::optional<HoldMenuAction> entry :
         {markReadHoldAction(context, chat, env), pinHoldAction(context, chat, env),
          muteHoldAction(context, chat, env), archiveHoldAction(context, chat, env)}) {
        if (entry) {
            entries.append(std::move(*entry));
        }
    }
    entries.append(
        HoldMenuAction{Glyph::settings, texts.chatSettings(),
                       selected(context, QStringLiteral("settings"), false,
                                [chat, env](QWidget* w) { openChatSettingsFromList(w, chat, env); }),
                       std::nullopt, QStringLiteral("chat-hold-settings"), &AppLocalizations::chatSettings});
    if (std::optional<HoldMenuAction> duplicate = duplicateHoldAction(context, chat, isOwner, env)) {
        entries.append(std::move(*duplicate));
    }
    for (const ChatRowAction& action : actions) {
        // The id is used twice, as the logged option and as the end of the entry's identifier:
        // "share" would give "chat-hold-share".
        entries.append(HoldMenuAction{action.icon, action.label,
                                      selected(context, action.id, false,
                                               [run = action.onSelected](QWidget*) {
                                                   // Calling an empty std::function throws, so an
                                                   // action without a handler is logged and does
                                                   // nothing more.
                                                   if (run) {
                                                       run();
                                                   }
                                               }),
                                      std::nullopt, QStringLiteral("chat-hold-") + action.id, action.text});
    }
    // An owner gets delete and everyone else gets leave, never both. The same flag decides the
    // bool passed to leaveOrDelete(), which picks the confirmation and the event.
    if (isOwner) {
        entries.append(HoldMenuAction{
            Glyph::deleteOutline, texts.deleteChat(),
            selected(context, QStringLiteral("delete"), false,
                     [chat, env](QWidget* w) {
                         async::detach(leaveOrDelete(w, chat, true, env), QStringLiteral("ChatDelete"));
                     }),
            tokens.colors.danger, QStringLiteral("chat-hold-delete"), &AppLocalizations::deleteChat});
    } else {
        entries.append(HoldMenuAction{
            Glyph::logout, texts.leaveChat(),
            selected(context, QStringLiteral("leave"), false,
                     [chat, env](QWidget* w) {
                         async::detach(leaveOrDelete(w, chat, false, env), QStringLiteral("ChatLeave"));
                     }),
            tokens.colors.warning, QStringLiteral("chat-hold-leave"), &AppLocalizations::leaveChat});
    }
    return entries;
}

// The local mark and the socket report do not depend on each other: without a socket the list is
// still marked, and without the local service the socket is still told.
void markChatRead(const Chat& chat, const ChatListContext& env) {
    if (isDirect(chat)) {
        if (env.direct) {
            env.direct->markRead(chat.id);
        }
    } else if (env.unread) {
        env.unread->markRead(chat.id);
    }
    // The time is read as the call is made, so a slow socket does not move the point up to which
    // the chat is read.
    if (env.socket) {
        // Not awaited: the list is already read here; the socket catches up when it can.
        async::detach(env.socket->readUpTo(chat.id, env.clockOrDefault().nowMs()),
                      QStringLiteral("ChatReadUpTo"));
    }
}

QCoro::Task<> pinChat(QWidget* context, Chat chat, ChatListContext env) {
    // Taken before the first await; after it, `context` itself must not be used, only the guard.
    const QPointer<QWidget> guard(context);
    if (!env.places) {
        co_return;
    }
    bool full = false;
    bool failed = false;
    try {
        co_await env.places->pin(chat);
    } catch (const PinsFull&) {
        full = true;
    } catch (...) {
        failed = true;
    }
    // When the limit was hit but the widget has gone, `failed` is still false, so neither message
    // is shown.
    if (full && guard) {
        showTopInfoSnackBar(
            guard, AppLocalizations::of(guard.data()).chatPinsFull(ChatPlacesService::kMaxPinsPerKind));
    } else if (failed) {
        failedChange(guard);
    }
}

// Has no case for the pin limit: any exception ends in the general failure message, and success
// shows nothing here.
QCoro::Task<> unpinChat(QWidget* context, Chat chat, ChatListContext env) {
    const QPointer<QWidget> guard(context);
    if (!env.places) {
        co_return;
    }
    bool failed = false;
    try {
        co_await env.places->unpin(chat);
    } catch (...) {
        failed = true;
    }
    if (failed) {
        failedChange(guard);
    }
}

// `archive` is the state to reach. Both directions share one failure path, and the exception ends
// here, so the detached task does not fail with it.
QCoro::Task<> archiveChat(QWidget* context, Chat chat, bool archive, ChatListContext env) {
    const QPointer<QWidget> guard(context);
    if (!env.places) {
        co_return;
    }
    bool failed = false;
    try {
        if (archive) {
            co_await env.places->archive(chat);
        } else {
            co_await env.places->unarchive(chat);
        }
    } catch (...) {
        failed = true;
    }
    if (failed) {
        failedChange(guard);
    }
}

void openChatSettingsFromList(QWidget* context, const Chat& chat, const ChatListContext& env) {
    if (!env.openChatSettings) {
        return;
    }
    // Both env and the chat are copied, as the references may be gone when the page closes.
    // `opened` is the chat as it was on opening: it is what the answer is compared with, and it
    // goes into the event as the earlier version.
    env.openChatSettings(context, chat, [env, opened = chat](std::optional<Chat> changed) {
        // The page answers its chat however it is closed; one left as it was leaves the list alone.
        if (changed && !(*changed == opened)) {
            env.send(ChatUpdated{*changed, opened});
        }
    });
}

bool canDuplicateChat(const Chat& chat, const QString& userId) {
    // Without the first test, an empty user id would match a chat whose createdBy is empty as
    // well.
    return !userId.isEmpty() && chat.createdBy == userId && !isDirect(chat);
}

QCoro::Task<> duplicateChat(QWidget* context, Chat chat, QString via, ChatListContext env) {
    const QPointer<QWidget> guard(context);
    ChatRepository* repository = env.repository;
    // Looked up before any await, while the row's widget is still there to start from. It has a
    // guard of its own because it can go away separately from the row.
    const QPointer<QWidget> root(rootNavigatorOf(context));
    if (!repository || !context) {
        co_return;
    }
    const AppLocalizations& texts = AppLocalizations::of(context);
    // Worked out once, before the dialog, so that each call of `make` asks for the same title.
    const QString title = duplicateName(
        [&texts](const QString& name) { return texts.duplicateCopyName(name); }, chat.title, 200);
    const QString chatId = chat.id;
    // Captures plain values and the repository pointer, so the repository must outlast the dialog.
    // The request id comes from the caller of `make`.
    std::function<QCoro::Task<Chat>(QString)> make = [repository, chatId, title](QString requestId) {
        return repository->duplicateChat(chatId, requestId, title);
    };
    // Ties the general slot check to chat slots: `query` reads them from the repository and
    // `purchase` buys through it, with the cost and packs handed in by the caller.
    std::function<QCoro::Task<bool>(QWidget*)> gate = [repository](QWidget* at) {
        SlotQuery query = [repository] { return repository->getChatSlots(); };
        SlotPurchase purchase = [repository](int cost, int packs) {
            return repository->purchaseChatSlot(cost, packs);
        };
        return ensureFreeSlot(at, chatSlotCopy(), query, purchase);
    };
    // `make` and `gate` are named locals, so they live in this coroutine's frame until the await
    // below has finished.
    QCoro::Task<std::optional<Chat>> run = runDuplicate<Chat>(
        context, texts.duplicateCharacterTitle(chat.title), texts.duplicateChatBody(), make, gate);
    const std::optional<Chat> copy = co_await std::move(run);
    // No copy came back, so nothing is logged, added or opened.
    if (!copy) {
        co_return;
    }
    // The copy exists from here on, so it is logged and added to the list even if the row has
    // gone; only opening it and the message need the widget.
    Analytics::chatDuplicated(via);
    env.send(ChatAdded{*copy});
    if (env.themes) {
        // The copy has a new id, so the theme stored under the old one must be written again for
        // it. This is awaited before openChat(), so the choice is passed on before the copy opens.
        // With no stored theme, nothing is written.
        if (const std::optional<QString> theme = env.themes->storedId(chat.id)) {
            QCoro::Task<void> carry = env.themes->select(copy->id, theme);
            co_await std::move(carry);
        }
    }
    if (guard) {
        openChat(guard, *copy);
        // The message belongs to the opened copy, so it is skipped when the row has gone, even if
        // the root is still there.
        if (root) {
            showTopSuccessSnackBar(root, AppLocalizations::of(root.data()).duplicateDone(copy->title));
        }
    }
}

}  // namespace zt
