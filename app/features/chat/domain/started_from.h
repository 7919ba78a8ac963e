#pragma once
// The link of a chat started from another chat (a thread, or a chat a player opened from a chat):
// where it came from, who started it, who was carried over, and a thread's place and name.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "features/chat/domain/chat_member.h"

namespace zt {

struct StartedFrom {
    QString chatId;               // the origin chat; never empty when read from the service
    QString title;                // the origin's title at the time
    QString playerId;             // who started this chat
    QList<ChatMember> members;    // carried over, in the service's order
    std::optional<int> position;  // the thread's place among the origin's threads
    std::optional<QString> name;  // the thread's own name

    // The link of a chat object (its "started_from" plus the chat's active "participants"), or none.
    // Throws JsonTypeError when the link is present and "participants" is neither a list nor missing,
    // or a participant's "username" is present and not text.
    static std::optional<StartedFrom> fromChatJson(const QJsonObject& chat);

    // The form the chat cache keeps (JSON text); fromCache never fails: unreadable text gives none.
    QString toCache() const;
    static std::optional<StartedFrom> fromCache(const std::optional<QString>& text);

    // The members other than `userId`, the starting player first.
    QList<ChatMember> othersFor(const QString& userId) const;

    struct Changes {
        std::optional<QString> name = std::nullopt;
        std::optional<int> position = std::nullopt;
        bool clearName = false;  // empties the name whatever `name` says
    };
    StartedFrom copyWith(const Changes& changes) const;

    bool operator==(const StartedFrom&) const = default;
};

}  // namespace zt
