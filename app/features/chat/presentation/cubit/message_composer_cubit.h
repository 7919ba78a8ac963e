#pragma once
// What the input bar needs beyond its own text field: the message the next send answers and requests
// to put a text back into the input, and the step that turns a send into the conversation's
// `MessageAdded`.
//
//     MessageComposerCubit composer(messagesBloc);
//     composer.startReply(message);
//     composer.send({}, chatId, u"  hello "_s, speaker);   // MessageAdded{"hello", reply id, ...}
//
// A send of blank text without attachments does nothing; a send clears the reply (never the redraft).
// Each redraft is a new request, even of the same text. Failures of a sent message are the messages
// holder's to report, on that message. UI thread only.

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "features/chat/domain/attachment.h"
#include "features/chat/domain/mention.h"
#include "features/chat/domain/message.h"
#include "features/chat/domain/speaker.h"
#include "features/chat/presentation/bloc/messages_event.h"
#include "libs/bloc/cubit.h"

namespace zt {

class MessagesBloc;

struct MessageComposerState {
    std::optional<Message> replyingTo;
    std::optional<std::pair<int, QString>> redraft;  // (request number, text)

    bool operator==(const MessageComposerState&) const = default;
};

class MessageComposerCubit final : public bloc::Cubit<MessageComposerState> {
public:
    using Send = std::function<void(MessageAdded)>;

    // Sends into the conversation's messages holder.
    explicit MessageComposerCubit(MessagesBloc& messages);
    explicit MessageComposerCubit(Send send);

    void send(QList<Attachment> attachments, QString chatId, QString text, const Speaker& speaker,
              QList<Mention> mentions = {});
    void startReply(Message message);
    void cancelReply();
    void redraft(QString text);

private:
    Send send_;
    int redrafts_ = 0;
};

}  // namespace zt
