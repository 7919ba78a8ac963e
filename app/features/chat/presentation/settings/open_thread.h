#pragma once
// Opening a chat by id in the chat pane, from outside its chat (the World's thread lines, the "Open"
// action after a join request was approved into a thread).
//
//     async::detach(openThread(this, threadChatId), u"OpenThread"_s);
//
// Fetches the chat through the registered ChatRepository and opens it on the root navigator of the
// context (the chat pane when it shows, switching the main navigation to the chats tab); a failure
// shows "Something went wrong. Please try again." while that navigator is still there.

#include <qcoro/qcorotask.h>

#include <QString>

class QWidget;

namespace zt {

QCoro::Task<> openThread(QWidget* context, QString chatId);

}  // namespace zt
