#pragma once
// Where the roles screens find a chat's people: the participants at hand without waiting, the fresh
// participants, and the names of each member's characters in the chat (for searching people by a
// character's name). Screens take `RolesPeople::app()`; tests hand in their own functions.

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "features/chat/domain/chat_participant.h"

namespace zt {

struct RolesPeople {
    using Cached = std::function<std::optional<QList<ChatParticipant>>(const QString& chatId)>;
    using Fresh = std::function<QCoro::Task<QList<ChatParticipant>>(QString chatId)>;
    using CharacterNames = std::function<QCoro::Task<QHash<QString, QStringList>>(QString chatId)>;

    Cached cachedParticipants;
    Fresh participants;
    CharacterNames characterNames;

    // Over the services of the service locator: the chat service's cached and force-refreshed
    // participants, and the chat's characters looked up all at once in the character cache (a
    // character that fails or is gone adds nothing). A missing service answers nothing.
    static RolesPeople app();
};

}  // namespace zt
