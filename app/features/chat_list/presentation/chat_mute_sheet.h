#pragma once
// Muting a chat: the sheet that asks for how long, and the mute and unmute flows the hold menu,
// the chat screen's menu and the settings screens share. The flows change the mute through
// ChatMuteService (which shows the change at once and puts it back on failure) and show
// "Couldn't change this chat's notifications. Try again." when the service refuses.
//
//     co_await muteChatAsked(this, chat, u"hold_menu"_s, context.mutes);

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

#include "core/services/chat_mute_service.h"
#include "features/chat/domain/chat.h"

class QWidget;

namespace zt {

// The chosen duration; none when the sheet was dismissed. Entries are keyed "mute-for-" + the
// duration's wire value; the mentions line ("mute-mentions-line") shows only when asked.
QCoro::Task<std::optional<MuteDuration>> showMuteDurationSheet(QWidget* context, bool showMentionsLine);

// Asks for a duration (with the mentions line for group chats) and mutes. Nothing happens when the
// sheet is dismissed, the context went away, or there is no mute service.
QCoro::Task<> muteChatAsked(QWidget* context, Chat chat, QString via, ChatMuteService* mutes);
// Unmutes at once, without asking.
QCoro::Task<> unmuteChat(QWidget* context, Chat chat, QString via, ChatMuteService* mutes);

}  // namespace zt
