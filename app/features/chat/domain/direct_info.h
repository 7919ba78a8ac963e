#pragma once
// What only direct conversations carry: the two people, the unread, may-message and hidden marks, and
// the last message. The chat reader fills it; the direct-messages service changes it by copy.

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

#include "features/chat/domain/chat_member.h"

namespace zt {

struct DirectLastMessage {
    QString messageId;
    QString userId;  // the sender
    QString preview;
    QDateTime createdAt;                // whole seconds
    std::optional<QString> attachment;  // kind of the first attachment
    bool deleted = false;
    std::optional<QString> characterId;
    std::optional<QString> characterName;

    // None unless the value is an object. Ids and preview take the text form of whatever is there
    // (empty when missing); "created_at" is epoch seconds as a number or decimal text (1970 when
    // missing or unreadable). Throws JsonTypeError when "attachment", "character_id" or
    // "character_name" is present and not text.
    static std::optional<DirectLastMessage> fromJson(const QJsonValue& json);
    // The wire form: ids, preview and whole epoch seconds always; the optional keys only when set,
    // "deleted" only when true.
    QJsonObject toJson() const;

    bool operator==(const DirectLastMessage&) const = default;
};

struct DirectInfo {
    QList<ChatMember> members;  // in wire order
    bool unread = false;
    bool canMessage = true;
    bool hidden = false;
    std::optional<DirectLastMessage> lastMessage;

    // The first member whose id differs from the given one, or none.
    std::optional<ChatMember> otherFor(const QString& userId) const;
    // Each given field replaced; the members are always kept.
    DirectInfo copyWith(std::optional<bool> unread = std::nullopt,
                        std::optional<bool> canMessage = std::nullopt,
                        std::optional<bool> hidden = std::nullopt,
                        std::optional<std::optional<DirectLastMessage>> last = std::nullopt) const;

    bool operator==(const DirectInfo&) const = default;
};

}  // namespace zt
