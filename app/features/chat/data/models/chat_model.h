#pragma once
// A Chat with the service's JSON form: every chat the service returns (the chat list, one chat, a
// created, joined or updated chat, the direct-message list) is read here.
//
// toJson is not the inverse of fromJson: it writes neither the settings, the kind, the channel links
// nor the direct facts, so nothing may persist chats through it (the chat cache has its own form).

#include <QJsonObject>

#include "features/chat/domain/chat.h"
#include "features/chat/domain/json_values.h"

namespace zt {

struct ChatModel : Chat {
    ChatModel() = default;
    explicit ChatModel(const Chat& chat) : Chat(chat) {}

    // Times are whole seconds since 1970, but "pinned_at" is milliseconds. Throws JsonTypeError when a
    // strict key holds another type, "chat_id" or "title" is missing, "created_at" or "updated_at" is
    // missing or not an integer (or decimal integer text), a direct or started-from chat carries
    // unreadable participants, or any time lies outside the representable range.
    static ChatModel fromJson(const QJsonObject& json);

    QJsonObject toJson() const;

    // Lenient times: none when missing, null, unreadable or not after 1970; a number loses its
    // fraction. Throws JsonTypeError for a time beyond the representable range.
    static std::optional<QDateTime> epochSeconds(const QJsonValue& value);
    static std::optional<QDateTime> epochMillis(const QJsonValue& value);
};

}  // namespace zt
