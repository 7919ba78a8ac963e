/*
 * Reads and writes the last message of a direct conversation, and derives changed copies of a
 * DirectInfo. fromJson and toJson use the same keys, so a new field needs a change in both.
 * copyWith leaves the original untouched.
 */
#include "features/chat/domain/direct_info.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "features/chat/domain/json_values.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

std::optional<DirectLastMessage> DirectLastMessage::fromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = json.toObject();
    DirectLastMessage m;
    m.messageId = wire::textForm(o.value("message_id"_L1));
    m.userId = wire::textForm(o.value("user_id"_L1));
    m.preview = wire::textForm(o.value("preview"_L1));
    // A time that does not read (another type, beyond what a date-time holds) is the missing time.
    const QJsonValue created = o.value("created_at"_L1);
    std::optional<QDateTime> at = wire::instantOf(created, wire::EpochUnit::Seconds);
    // Text takes its own path, and that result replaces what instantOf gave, even when it is
    // nullopt. So "1700000000" gives that second, while "soon" ends up at the epoch below.
    if (created.isString()) {
        const std::optional<qint64> seconds = wire::parseDecimal(created.toString());
        at = seconds ? wire::instantFromSeconds(*seconds) : std::nullopt;
    }
    m.createdAt = at.value_or(*wire::instantFromSeconds(0));
    m.attachment = wire::optText(o, "attachment"_L1);
    m.deleted = wire::isTrue(o.value("deleted"_L1));
    m.characterId = wire::optText(o, "character_id"_L1);
    m.characterName = wire::optText(o, "character_name"_L1);
    return m;
}

QJsonObject DirectLastMessage::toJson() const {
    // A default-built message has an invalid createdAt; it is written as 0, which fromJson reads
    // back as the epoch.
    QJsonObject o{{"message_id"_L1, messageId},
                  {"user_id"_L1, userId},
                  {"preview"_L1, preview},
                  {"created_at"_L1, createdAt.isValid() ? createdAt.toSecsSinceEpoch() : 0}};
    if (attachment) {
        o.insert("attachment"_L1, *attachment);
    }
    if (deleted) {
        o.insert("deleted"_L1, true);
    }
    if (characterId) {
        o.insert("character_id"_L1, *characterId);
    }
    if (characterName) {
        o.insert("character_name"_L1, *characterName);
    }
    return o;
}

DirectInfo DirectInfo::copyWith(std::optional<bool> unread, std::optional<bool> canMessage,
                                std::optional<bool> hidden,
                                std::optional<std::optional<DirectLastMessage>> last) const {
    DirectInfo copy = *this;
    if (unread) {
        copy.unread = *unread;
    }
    if (canMessage) {
        copy.canMessage = *canMessage;
    }
    if (hidden) {
        copy.hidden = *hidden;
    }
    // The outer optional says whether to change the message, the inner one is the new value. An
    // outer optional holding an empty inner one clears the message; a plain std::nullopt keeps it.
    if (last) {
        copy.lastMessage = *last;
    }
    return copy;
}

std::optional<ChatMember> DirectInfo::otherFor(const QString& userId) const {
    // When there are no members, or they all have the given id, the result is nullopt.
    for (const ChatMember& m : members) {
        if (m.id != userId) {
            return m;
        }
    }
    return std::nullopt;
}

}  // namespace zt
