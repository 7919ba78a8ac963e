#pragma once
// The root's reaction to a new message heard on the socket: it tells the chat list, the unread state
// and the direct-message list, and caches the message when its chat is not on screen (the open chat's
// state holder takes its own messages). What each callback does is the root's business.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <functional>

#include "core/models/websocket_message_payload.h"
#include "features/chat/data/models/message_model.h"

namespace zt {

struct HeardMessageHooks {
    std::function<QCoro::Task<void>(MessageModel)> cache;  // writes it to the local message cache
    std::function<void()> direct;                          // tells the direct-message list
    // One more message in the chat at that time; the id lets the chat list count each message once.
    std::function<void(QDateTime, QString messageId)> count;
    std::function<void()> unread;  // tells the unread counts and chat places
};

// The message the cache keeps of a heard payload: its ids, author, text, type, time (seconds or
// milliseconds, see epochToDateTime), character, attachments, author's name, mentions, chat event and
// game; sent, not edited, not deleted, not read, no reactions.
MessageModel heardMessageModel(const WebSocketMessagePayload& payload);

// System messages reach only the cache. A failure of the cache passes on to the caller.
QCoro::Task<void> heardNewMessage(WebSocketMessagePayload payload, HeardMessageHooks hooks, bool viewing);

}  // namespace zt
