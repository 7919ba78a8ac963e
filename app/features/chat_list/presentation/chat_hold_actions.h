#pragma once
// The entries of a chat row's hold menu and what they do. Each builder reads the state behind its
// entry when it is called (the menu calls them as it opens) and gives nothing when the entry does
// not apply; services that are missing from the context drop their entries (mark as read, pin,
// archive), while mute is always offered. Every choice is reported as "chat_hold_option" first;
// actions that need the row's widget are skipped once it is gone.
//
//     QList<HoldMenuAction> entries = chatRowHoldActions(list, chat, isOwner, listActions, context);

#include <qcoro/qcorotask.h>

#include <QList>
#include <optional>

#include "features/chat/domain/chat.h"
#include "features/chat/presentation/widgets/hold_menu_action.h"
#include "features/chat_list/presentation/chat_list_context.h"

class QWidget;

namespace zt {

std::optional<HoldMenuAction> markReadHoldAction(QWidget* context, const Chat& chat,
                                                 const ChatListContext& env);
std::optional<HoldMenuAction> pinHoldAction(QWidget* context, const Chat& chat, const ChatListContext& env);
std::optional<HoldMenuAction> muteHoldAction(QWidget* context, const Chat& chat, const ChatListContext& env);
std::optional<HoldMenuAction> archiveHoldAction(QWidget* context, const Chat& chat,
                                                const ChatListContext& env);
// Only for an owner's group chat that is not a channel.
std::optional<HoldMenuAction> duplicateHoldAction(QWidget* context, const Chat& chat, bool isOwner,
                                                  const ChatListContext& env);

// A chat row's entries in order: mark as read, pin, mute, archive, chat settings, duplicate, the
// list's own entries, and "Delete Chat" (owners) or "Leave Chat" (others) last.
QList<HoldMenuAction> chatRowHoldActions(QWidget* context, const Chat& chat, bool isOwner,
                                         const QList<ChatRowAction>& actions, const ChatListContext& env);

// Marks the chat read (direct or group), then tells the socket without waiting for it.
void markChatRead(const Chat& chat, const ChatListContext& env);
// Pins; a sixth pin of the chat's kind shows "You can pin up to 5 chats. Unpin one to pin another.",
// other failures the list's change failure.
QCoro::Task<> pinChat(QWidget* context, Chat chat, ChatListContext env);
QCoro::Task<> unpinChat(QWidget* context, Chat chat, ChatListContext env);
QCoro::Task<> archiveChat(QWidget* context, Chat chat, bool archive, ChatListContext env);
// Opens the chat settings (when that page is part of the build); a changed chat goes to the list.
void openChatSettingsFromList(QWidget* context, const Chat& chat, const ChatListContext& env);

// The user (not empty) created the chat and it is not a direct chat.
bool canDuplicateChat(const Chat& chat, const QString& userId);
// Asks through the duplicate dialog (slot gate first, one request id per run), adds the copy to the
// list, carries the chat's colour theme over and opens the copy.
QCoro::Task<> duplicateChat(QWidget* context, Chat chat, QString via, ChatListContext env);

}  // namespace zt
