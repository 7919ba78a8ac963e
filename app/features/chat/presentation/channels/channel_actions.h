#pragma once
// The shared rules of channel views: whether a chat is shown as a channel or as a main chat with
// channels, and the text a failed channel call shows. The channels switch is read at every call.

#include <QList>
#include <QString>
#include <exception>

#include "features/chat/domain/chat.h"

namespace zt {

class AppLocalizations;

// The channels switch is on and the chat has channel facts.
bool shownAsChannel(const Chat& chat);
// The channels switch is on and the chat lists channels.
bool hasChannelsShown(const Chat& chat);
// Whether any of the chats is a channel of the chat `chatId`.
bool inChannelOf(const QList<Chat>& chats, const QString& chatId);

// A refused channel name has its own text; every other failure the general one.
QString channelErrorText(const AppLocalizations& texts, const std::exception& error);

}  // namespace zt
