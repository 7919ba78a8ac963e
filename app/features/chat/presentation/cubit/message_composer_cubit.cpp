/*
 * Builds a MessageAdded from the input bar's values and the reply held in the state, and passes it
 * to the send_ callback. The reply and redraft methods each copy the current state, change one
 * field and publish the copy, so the other field survives.
 */
#include "features/chat/presentation/cubit/message_composer_cubit.h"

#include "features/chat/presentation/bloc/messages_bloc.h"

namespace zt {

// The callback keeps a reference, so the messages holder must outlive this composer.
MessageComposerCubit::MessageComposerCubit(MessagesBloc& messages)
    : MessageComposerCubit([&messages](MessageAdded event) { messages.add(std::move(event)); }) {}

MessageComposerCubit::MessageComposerCubit(Send send)
    : Cubit(MessageComposerState{}), send_(std::move(send)) {
    setObjectName(QStringLiteral("MessageComposerCubit"));
}

void MessageComposerCubit::send(QList<Attachment> attachments, QString chatId, QString text,
                                const Speaker& speaker, QList<Mention> mentions) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() && attachments.isEmpty()) {
        return;
    }
    MessageAdded event;
    event.chatId = std::move(chatId);
    event.content = trimmed;
    event.messageType = speaker.wireType();
    // A narrator never carries a character id, even if the speaker has one set.
    event.characterId = speaker.narrator ? std::nullopt : speaker.characterId;
    event.attachments = std::move(attachments);
    if (state().replyingTo) {
        event.replyToMessageId = state().replyingTo->messageId;
    }
    event.mentions = std::move(mentions);
    const bool hadReply = state().replyingTo.has_value();
    send_(std::move(event));
    if (hadReply) {
        // Copied only after send_ returns, so a redraft requested during the callback is not lost.
        MessageComposerState next = state();
        next.replyingTo.reset();
        emit(std::move(next));
    }
}

void MessageComposerCubit::startReply(Message message) {
    MessageComposerState next = state();
    next.replyingTo = std::move(message);
    emit(std::move(next));
}

void MessageComposerCubit::cancelReply() {
    MessageComposerState next = state();
    next.replyingTo.reset();
    emit(std::move(next));
}

void MessageComposerCubit::redraft(QString text) {
    MessageComposerState next = state();
    // The number keeps equal texts apart: "fix" twice gives (1, "fix"), then (2, "fix").
    next.redraft = std::pair(++redrafts_, std::move(text));
    emit(std::move(next));
}

}  // namespace zt
