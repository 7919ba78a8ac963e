#pragma once
// The row of a chat's member as last fetched (table "CachedChatParticipant"). Members who left keep
// their row, marked inactive, so their earlier lines still show a name and a picture.

#include <QString>
#include <optional>

#include "features/chat/domain/chat_participant.h"

namespace zt::sqlite {
class Statement;
}

namespace zt {

struct CachedChatParticipant {
    qint64 id = 0;
    QString chatId;
    QString userId;
    QString username;  // as the service gave it; the username rule applies on the way out
    QString role;
    qint64 joinedAt = 0;  // as the service gave it (epoch seconds)
    std::optional<QString> profilePicture;
    std::optional<QString> aiContext;
    bool isActive = true;

    static CachedChatParticipant fromChatParticipant(const QString& chatId, const ChatParticipant& p);
    ChatParticipant toChatParticipant() const;

    static const char* const kColumns;  // after `id`
    void bind(sqlite::Statement& statement, int first = 1) const;
    static CachedChatParticipant read(const sqlite::Statement& statement, int first = 0);

    bool operator==(const CachedChatParticipant&) const = default;
};

}  // namespace zt
