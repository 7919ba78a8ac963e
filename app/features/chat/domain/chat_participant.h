#pragma once
// A member of a chat as its participant list gives it, and the rule on a chat's AI character limit.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "features/chat/domain/chat_character.h"

namespace zt {

struct ChatParticipant {
    QString userId;
    QString username;                              // displayable, possibly empty
    QString role = QStringLiteral("participant");  // "spectator" marks a watcher, "blocked" a blocked user
    qint64 joinedAt = 0;                           // epoch seconds; 0 when unknown
    std::optional<QString> profilePicture;
    std::optional<QString> aiContext;  // the member's own note for the AI in this chat
    bool isActive = true;

    // Throws JsonTypeError on a missing "user_id" or a value of the wrong type. The name is the first
    // of "username" and "name" that is neither blank nor only a user id, else empty.
    static ChatParticipant fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    // The current participants, then every former one who is not current, marked inactive, so that
    // lines of people who left keep their names.
    static QList<ChatParticipant> mergeForAttribution(const QList<ChatParticipant>& current,
                                                      const QList<ChatParticipant>& former);

    QString toString() const;

    bool operator==(const ChatParticipant&) const = default;
};

// The failure of adding an AI character to a chat that already holds its maximum.
struct AiCharactersFull {
    static constexpr int kLimit = 20;

    // True for a 400 answer whose JSON "error" text mentions "AI characters per chat".
    static bool isIn(int status, const QByteArray& body);
    // True when 20 or more of the chat's characters are played by the AI.
    static bool reached(const QList<ChatCharacter>& characters);

    QString toString() const { return QStringLiteral("AiCharactersFull"); }
};

}  // namespace zt
