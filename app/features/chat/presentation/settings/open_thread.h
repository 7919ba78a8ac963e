#pragma once
// Opening a thread of a chat from outside its chat (the World's thread lines).
//
//     async::detach(openThread(this, threadChatId), u"OpenThread"_s);
//
// Least form: fetches the chat through the registered ChatRepository and opens it as any chat is
// opened (the chat pane when it shows, else the chat page); a failure shows "Something went wrong.
// Please try again.".

#include <qcoro/qcorotask.h>

#include <QString>

class QWidget;

namespace zt {

QCoro::Task<> openThread(QWidget* context, QString chatId);

}  // namespace zt
