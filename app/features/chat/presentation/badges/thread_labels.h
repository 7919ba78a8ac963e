#pragma once
// Whether a chat shows as a thread of another chat, and the labels of a thread: its name, its title
// ("<chat title> · <thread name>"), its people line. Threads show only while the threads switch is on.
//
//     const QList<Chat> listed = listedChats(this);   // the chat list reachable from a widget
//     title->setText(threadTitleFor(chat, me, listed, texts).value_or(chat.title));
//
// A chat started from another counts as a thread for a user who created it, or whose chat list holds
// the chat it was started from or at least two threads of that chat (this one and a sibling). Every
// function is a plain read: none fails, an empty or missing user id counts as nobody signed in.

#include <QList>
#include <QString>
#include <optional>

#include "features/chat/domain/chat.h"

class QWidget;

namespace zt {

class AppLocalizations;
class ChatsBloc;

bool seenAsThread(const Chat& chat, const std::optional<QString>& userId, const QList<Chat>& listedChats);
bool ownsThread(const Chat& chat, const std::optional<QString>& userId);
// The thread's own name trimmed, else "Thread <position>" (1 without a position).
QString threadName(const Chat& chat, const AppLocalizations& texts);
// "<chat title> · <thread name>".
QString threadTitle(const Chat& chat, const AppLocalizations& texts);
std::optional<QString> threadTitleFor(const Chat& chat, const std::optional<QString>& userId,
                                      const QList<Chat>& listedChats, const AppLocalizations& texts);
// The other members' names, the starting player first, joined with ", "; "No one else yet" when
// there are none.
QString threadPeople(const Chat& chat, const std::optional<QString>& userId, const AppLocalizations& texts);
std::optional<QString> threadSubtitle(const Chat& chat, const std::optional<QString>& userId,
                                      const QList<Chat>& listedChats, const AppLocalizations& texts);
// The chats of the chat list's holder; empty without one.
QList<Chat> listedChats(const ChatsBloc* chats);
// The chats of the chat list reachable from `context` (the one the root installs for every screen);
// empty when none is reachable.
QList<Chat> listedChats(const QWidget* context);

}  // namespace zt
