#pragma once
// The shared rules and steps of channel views: whether a chat is shown as a channel or as a main chat
// with channels, the text and notice of a failed channel call, the leave and delete confirmations,
// and joining, asking to join and withdrawing a request. The channels switch is read at every call.
//
//     if (co_await confirmLeaveChannel(this, channel.name)) chats.add(ChatLeaveRequested{...});
//     try { Chat joined = co_await joinChannel(this, ref.id, main.id); openChat(this, joined); }
//     catch (const std::exception& e) { showChannelError(this, e); }
//
// The steps report nothing themselves: a failure reaches the caller unchanged. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <exception>
#include <functional>

#include "features/chat/domain/chat.h"

class QWidget;

namespace zt {

class AppLocalizations;
class ChatsBloc;

// The chat list's state holder that channel steps keep in step. The root installs the lookup; without
// it no chat list is reachable.
struct ChannelChatList {
    static std::function<ChatsBloc*(const QWidget* context)>& lookup();
    static ChatsBloc* of(const QWidget* context);
};

// The channels switch is on and the chat has channel facts.
bool shownAsChannel(const Chat& chat);
// The channels switch is on and the chat lists channels.
bool hasChannelsShown(const Chat& chat);
// Whether any of the chats is a channel of the chat `chatId`.
bool inChannelOf(const QList<Chat>& chats, const QString& chatId);

// A refused channel name has its own text; every other failure the general one.
QString channelErrorText(const AppLocalizations& texts, const std::exception& error);
// The text in the top error notice, unless the context's screen is gone (null).
void showChannelError(QWidget* context, const std::exception& error);
// The same for a caught failure; one that is no std::exception (or none) shows nothing.
void showChannelError(QWidget* context, const std::exception_ptr& error);

// Each asks with Cancel first and answers true only for the confirming button; any other dismissal
// is false. The caller performs the leave or delete.
QCoro::Task<bool> confirmLeaveMainChat(QWidget* context, bool inChannels, QString mainTitle);
// With the channels note when the listed chats hold a channel of this main chat.
QCoro::Task<bool> confirmLeaveMainFromList(QWidget* context, Chat mainChat);
QCoro::Task<bool> confirmLeaveChannel(QWidget* context, QString channelName);
QCoro::Task<bool> confirmDeleteChannel(QWidget* context, QString channelName);

// Joins and answers the channel's chat; while the context is shown the chat list gains it at once.
QCoro::Task<Chat> joinChannel(QWidget* context, QString channelId, QString parentId);
// Sends the request, then marks it pending in the join requests (when registered).
QCoro::Task<void> askToJoinChannel(QString channelId, QString parentId);
// Withdraws the request, then unmarks it.
QCoro::Task<void> cancelChannelRequest(QString channelId);

}  // namespace zt
