#pragma once
// The members of each chat as last fetched, so names, roles and pictures show before the service
// answers. Members who left stay, marked inactive, so their earlier lines keep a name. The service
// locator hands it out under this interface.
//
// Nothing is caught here: a database failure ends the operation with sqlite::Error, and a failed write
// leaves the table as it was.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <optional>

#include "features/chat/domain/chat_participant.h"

namespace zt {

class ChatParticipantCacheDataSource {
public:
    virtual ~ChatParticipantCacheDataSource();

    // Stores the chat's member list: one row per entry (a repeated user gives two), and every member
    // cached before but missing from the list kept as inactive.
    virtual QCoro::Task<void> cacheParticipants(QString chatId, QList<ChatParticipant> participants) = 0;
    // Every member of the chat, inactive ones included; none (not an empty list) for a chat never cached.
    virtual QCoro::Task<std::optional<QList<ChatParticipant>>> getCachedParticipants(QString chatId) = 0;
    // The same, read at once on the calling (UI) thread.
    virtual std::optional<QList<ChatParticipant>> getCachedParticipantsSync(const QString& chatId) = 0;
    // In every chat the user is cached in.
    virtual QCoro::Task<void> updateUsername(QString userId, QString username) = 0;
    virtual QCoro::Task<void> updateProfilePicture(QString userId, QString pictureUrl) = 0;
    virtual QCoro::Task<void> clearAll() = 0;
};

}  // namespace zt
