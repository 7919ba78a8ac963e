/*
 * Builds each chat event as one flat JSON object and broadcasts it through the service's sockets,
 * whose count is returned; no chat record is read or changed here, so a caller that wants the
 * stored state to match must change it separately.
 */
#include "testing/fake_service/chat_events.h"

#include <QDateTime>
#include <QJsonArray>

#include "testing/fake_service/fake_service.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

int announceChatSettingsUpdated(FakeService& service, const QString& chatId, const QJsonObject& settings) {
    QJsonObject event = settings;
    // Inserted after the copy because insert replaces an existing key: settings holding their own
    // "action" or "chat_id" cannot redirect the event.
    event.insert("action"_L1, u"chatSettingsUpdated"_s);
    event.insert("chat_id"_L1, chatId);
    return service.sockets().broadcastJson(event);
}

int announceParticipantChanged(FakeService& service, const QString& chatId, const QString& changeType,
                               const QString& targetUserId, const QString& targetUsername,
                               const QString& changedBy) {
    // With "kicked", target "u7" and no `changedBy`, the event says u7 did it, so pass the actor
    // whenever it is someone else.
    return service.sockets().broadcastJson(
        QJsonObject{{"action"_L1, u"chatParticipantChanged"_s},
                    {"chat_id"_L1, chatId},
                    {"change_type"_L1, changeType},
                    {"target_user_id"_L1, targetUserId},
                    {"target_username"_L1, targetUsername},
                    {"changed_by"_L1, changedBy.isEmpty() ? targetUserId : changedBy},
                    {"changed_at"_L1, QDateTime::currentSecsSinceEpoch()}});
}

int announceCharacterChanged(FakeService& service, const QString& chatId, const QString& changeType,
                             const QStringList& characterIds, const QString& changedBy) {
    // Unlike the participant event, an empty `changedBy` is sent as it is, since there is no
    // single target to fall back on.
    return service.sockets().broadcastJson(
        QJsonObject{{"action"_L1, u"chatCharacterChanged"_s},
                    {"chat_id"_L1, chatId},
                    {"change_type"_L1, changeType},
                    {"character_ids"_L1, QJsonArray::fromStringList(characterIds)},
                    {"changed_by"_L1, changedBy},
                    {"changed_at"_L1, QDateTime::currentSecsSinceEpoch()}});
}

}  // namespace zt::fake
