#pragma once
// Socket events about chats that the stand-in sends to every connected client: a chat's settings
// changed elsewhere, and a member's join request was made, withdrawn or answered.
//
//     announceChatSettingsUpdated(service, "c1", {{"title", "New title"}});
//     announceParticipantChanged(service, "c1", "join_requested", "u7");
//     announceCharacterChanged(service, "c1", "edited", {"ch1"}, "u7");

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace zt::fake {

class FakeService;

// {"action": "chatSettingsUpdated", "chat_id", ...settings}. Answers how many clients got it.
int announceChatSettingsUpdated(FakeService& service, const QString& chatId,
                                const QJsonObject& settings = {});

// {"action": "chatParticipantChanged", "chat_id", "change_type", "target_user_id", "target_username",
// "changed_by" (the target when empty), "changed_at"}; `changeType` is "join_requested",
// "join_request_withdrawn", "join_request_resolved", "kicked", … Answers how many clients got it.
int announceParticipantChanged(FakeService& service, const QString& chatId, const QString& changeType,
                               const QString& targetUserId, const QString& targetUsername = {},
                               const QString& changedBy = {});

// {"action": "chatCharacterChanged", "chat_id", "change_type", "character_ids", "changed_by",
// "changed_at" (epoch seconds)}; the character routes send "added" (AI characters too), "removed" and
// "updated"; "edited" (a character's own details changed) is for the character routes and tests.
// Answers how many clients got it.
int announceCharacterChanged(FakeService& service, const QString& chatId, const QString& changeType,
                             const QStringList& characterIds, const QString& changedBy);

}  // namespace zt::fake
