/*
 * Builds the two derived values of the conversation state: the next state from a set of changes,
 * and the shown form of an outbox entry. Both return fresh objects and leave their source
 * untouched.
 */
#include "features/chat/presentation/bloc/messages_state.h"

#include "core/services/outbox_entry.h"

namespace zt {

MessagesState MessagesState::copyWith(const Changes& c) const {
    MessagesState next;
    next.status = c.status.value_or(status);
    next.messages = c.messages.value_or(messages);
    // An empty optional in the changes means "keep", so a chat id, like `localReadTimestamp`, can
    // be replaced here but not cleared. Plain fields can take their empty value: passing -1 as
    // `firstUnreadIndex` does replace the old index.
    next.chatId = c.chatId ? c.chatId : chatId;
    next.error = c.error;
    next.errorMessage = c.errorMessage;
    next.hasReachedMax = c.hasReachedMax.value_or(hasReachedMax);
    next.pendingMessages = c.pendingMessages.value_or(pendingMessages);
    next.readReceipts = c.readReceipts.value_or(readReceipts);
    next.localReadTimestamp = c.localReadTimestamp ? c.localReadTimestamp : localReadTimestamp;
    next.firstUnreadIndex = c.firstUnreadIndex.value_or(firstUnreadIndex);
    next.participants = c.participants.value_or(participants);
    next.chatGone = c.chatGone.value_or(chatGone);
    next.quoted = c.quoted.value_or(quoted);
    next.olderCached = c.olderCached.value_or(olderCached);
    return next;
}

PendingMessage PendingMessage::of(const OutboxEntry& entry) {
    PendingMessage p;
    p.chatId = entry.chatId;
    p.content = entry.content;
    p.messageType = entry.messageType;
    p.characterId = entry.characterId;
    p.createdAt = entry.createdAt;
    p.tempId = entry.tempId;
    p.attachments = entry.attachments;
    p.replyToMessageId = entry.replyToMessageId;
    // The outbox state shrinks to one flag: every state other than `failed` becomes false.
    p.failed = entry.state == OutboxState::failed;
    return p;
}

}  // namespace zt
