#pragma once
// The one way a conversation with a person starts or reopens: ask the direct-messages service for
// the chat, then show it where the user is.
//
//     openDirectMessage(this, direct, userId, u"friends"_s);
//
// showConversation closes dialogs, sheets and menus above the current page; a chat already on screen
// stays as it is; over a page pushed on the main screen the chat is stacked on that page; on the main
// screen with a chat in the desktop pane (chats tab in front) it is stacked over that chat inside the
// pane; else the chats tab is selected with its direct-messages section and the chat opens there (in
// the pane on a wide window). Failures show a notice only while the asking widget still exists.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QString>

#include "features/chat/domain/chat.h"

class QWidget;

namespace zt {

class DirectMessagesService;
class Navigator;

// `via`: "messages", "friends" or "profile".
QCoro::Task<void> openDirectMessage(QWidget* context, DirectMessagesService* direct, QString userId,
                                    QString via);
void showConversation(Navigator* navigator, const Chat& chat);

}  // namespace zt
