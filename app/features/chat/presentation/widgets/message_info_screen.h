#pragma once
// Who has read one of the user's own messages, and who has not yet: the conversation's read
// receipts, one request for the message's readers and live read-up-to events, merged.
//
//     showMessageInfo(this, message, chatId, {chatService, socket, &messagesBloc, me});
//
// Readers with a known time come first, earliest first, then the others by name; the people still
// waiting (present when the line was written, not spectators) follow by name. A live event never
// replaces a time already known. A failed readers request shows what the receipts and events give
// (readers without a time then say "Read"). UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "core/models/websocket_response.h"
#include "features/chat/domain/chat_participant.h"
#include "features/chat/domain/message.h"

class QVBoxLayout;

namespace zt {

class ChatService;
class MessagesBloc;
class WebSocketService;

struct MessageInfoSources {
    ChatService* chatService = nullptr;
    WebSocketService* socket = nullptr;
    MessagesBloc* messages = nullptr;
    QString me;
};

// One row of the page.
struct MessageInfoPerson {
    QString userId;
    std::optional<ChatParticipant> participant;
    std::optional<qint64> readAt;  // a reader's known time
    bool pending = false;          // a reader without a time while the readers are loading
    bool operator==(const MessageInfoPerson&) const = default;
};

struct MessageInfoLists {
    QList<MessageInfoPerson> readers;
    QList<MessageInfoPerson> waiting;

    // `readAt`: user id → time (none: read at a time not given). `receipts`: the conversation's marks.
    static MessageInfoLists of(const Message& message, const QMap<QString, ChatParticipant>& participants,
                               const QMap<QString, qint64>& receipts,
                               const QMap<QString, std::optional<qint64>>& readAt, const QString& me,
                               bool loading);
    // The message's creation time cut down to the whole second (ms).
    static qint64 sentAtMs(const Message& message);
};

class MessageInfoScreen : public QWidget {
    Q_OBJECT
public:
    MessageInfoScreen(Message message, QString chatId, MessageInfoSources sources, QWidget* parent = nullptr);

    bool loading() const { return loading_; }
    const QMap<QString, std::optional<qint64>>& readAt() const { return readAt_; }
    const MessageInfoLists& lists() const { return lists_; }
    // A live event as the socket hands it (tests too).
    void onReadUpTo(const ReadUpToResponse& event);

private:
    QCoro::Task<> load();
    void rebuild();

    Message message_;
    QString chatId_;
    MessageInfoSources sources_;
    QPointer<MessagesBloc> messages_;
    QMap<QString, std::optional<qint64>> readAt_;
    bool loading_ = true;
    MessageInfoLists lists_;
    QWidget* body_ = nullptr;
    QVBoxLayout* column_ = nullptr;
};

// Pushes the page, carrying the chat's theme.
void showMessageInfo(QWidget* context, const Message& message, const QString& chatId,
                     MessageInfoSources sources);

}  // namespace zt
