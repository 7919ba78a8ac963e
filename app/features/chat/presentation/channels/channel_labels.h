#pragma once
// The titles and entry points of channels: the title a channel chat is shown under, the number-sign
// form of a channel name, whether the chat settings show the Channels section and the chat screen
// the channels button, and the other chats of a channel family (for the button's unread dot).

#include <QList>
#include <QString>
#include <QStringList>

#include "features/chat/domain/chat.h"

namespace zt {

// A channel is shown under its main chat's title when the main chat is among `chats`; otherwise its
// own title without a trailing " · <channel name>". Other chats keep their title.
QString channelChatTitle(const Chat& chat, const QList<Chat>& chats);
// "# " and the name.
QString channelHashName(const QString& name);
// Never with channels off, in a direct chat, a channel or a started chat; with channels listed; else
// for the chat's owner only.
bool channelsSectionShown(const Chat& chat, const QString& userId);
// Never with channels off or in a direct chat; in a channel; with channels listed; else for the owner.
bool channelsButtonShown(const Chat& chat, const QString& userId);
// The main chat and the channels of the chat's family among `chats`, in list order, the chat itself
// left out. Not gated by the channels switch.
QStringList otherChannelIds(const Chat& chat, const QList<Chat>& chats);

}  // namespace zt
