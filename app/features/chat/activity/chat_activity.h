#pragma once
// When members last wrote in a chat: the participants section shows last-message labels and sorts
// by activity, and the jump to an author's last message asks for that message.
//
//     auto activity = ChatActivityService::of(chatService);
//     QHash<QString, qint64> seen = co_await activity->memberActivity(chatId);   // epoch seconds
//     QString label = lastMessageLabel(texts, member.joinedAt, seen.value(member.userId), now);

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "features/chat/activity/chat_author.h"
#include "features/chat/domain/chat_participant.h"

namespace zt {

class AppLocalizations;
class ChatService;
class HttpService;

class ChatActivityService {
public:
    // `baseUrl`: the chat interface's (CHAT_API_URL).
    ChatActivityService(HttpService& http, QString baseUrl);
    static std::unique_ptr<ChatActivityService> of(ChatService& chatService);

    // The author's newest message in the chat, none when there is none. Fails on a status but 200.
    QCoro::Task<std::optional<QString>> lastMessageId(QString chatId, ChatAuthor author);
    // User id → time of the member's last message (epoch seconds). Fails on a status but 200.
    QCoro::Task<QHash<QString, qint64>> memberActivity(QString chatId);

private:
    HttpService& http_;
    QString baseUrl_;
};

// The authors whose name matches the trimmed query (accents ignored), in order; every author for a
// blank query.
QList<ChatAuthor> authorsMatching(const QList<ChatAuthor>& authors, const QString& query);

// "Last message today", "… 3 days ago", "No messages yet", … by the calendar days between the last
// message and `now` (local dates).
QString lastMessageLabel(const AppLocalizations& texts, qint64 joinedAtSeconds,
                         std::optional<qint64> lastMessageSeconds, const QDateTime& now);

// The user's own entries first (in their order), then the others by their last message, oldest first,
// members who never wrote before everybody; ties keep the given order.
QList<ChatParticipant> leastActiveFirst(const QList<ChatParticipant>& participants,
                                        const QHash<QString, qint64>& activity, const QString& myUserId);

}  // namespace zt
