/*
 * Passes an incoming message to the hooks that are set, in a fixed order: direct, unread, count,
 * then the awaited cache write of a model built from the payload.
 */
#include "core/services/heard_message.h"

#include "core/utils/epoch_utils.h"

namespace zt {

MessageModel heardMessageModel(const WebSocketMessagePayload& payload) {
    MessageModel m;
    m.messageId = payload.messageId;
    m.chatId = payload.chatId;
    m.userId = payload.userId;
    m.content = payload.content;
    m.messageType = parseMessageType(payload.messageType);
    m.createdAt = epochToDateTime(payload.createdAt);
    m.edited = false;
    m.deleted = false;
    m.characterId = payload.characterId;
    m.status = MessageStatus::sent;
    m.isReadByMe = false;
    m.attachments = payload.attachments;
    m.username = payload.username;
    m.mentions = payload.mentions;
    m.chatEvent = payload.chatEvent;
    m.game = payload.game;
    return m;
}

// Payload and hooks are taken by value, so the coroutine still owns them while the cache write is
// suspended.
QCoro::Task<void> heardNewMessage(WebSocketMessagePayload payload, HeardMessageHooks hooks, bool viewing) {
    // System messages skip direct, unread and count but are still cached.
    const bool system = parseMessageType(payload.messageType) == MessageType::system;
    if (!system) {
        if (hooks.direct) {
            hooks.direct();
        }
        if (hooks.unread) {
            hooks.unread();
        }
    }
    // Viewing skips count and cache, while direct and unread have already run.
    if (viewing) {
        co_return;
    }
    if (!system && hooks.count) {
        hooks.count(epochToDateTime(payload.createdAt), payload.messageId);
    }
    if (hooks.cache) {
        co_await hooks.cache(heardMessageModel(payload));
    }
}

}  // namespace zt
