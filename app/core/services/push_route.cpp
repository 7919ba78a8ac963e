/*
 * Reads a push's loosely typed JSON payload into a PushRoute. Single values pass through pushText,
 * which makes text of any JSON type and treats empty text as absent, so the routing code tests
 * only for presence. PushRoute::of compares the lowered "type" with the known types first, and
 * each match fills just the fields its kind needs and returns. What is left over is decided by
 * whether a chat id is present, then by the title. Nothing here keeps state between calls.
 */
#include "core/services/push_route.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace zt {

// An empty string gives none, but an empty array or object still gives text, "[]" or "{}". Strings
// are not trimmed, so a single space counts as a value.
std::optional<QString> pushText(const QJsonObject& data, const QString& key) {
    const QJsonValue value = data.value(key);
    QString text;
    switch (value.type()) {
        case QJsonValue::Undefined:
        case QJsonValue::Null:
            return std::nullopt;
        case QJsonValue::String:
            text = value.toString();
            break;
        case QJsonValue::Bool:
            text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            break;
        case QJsonValue::Double: {
            const double number = value.toDouble();
            // QString::number on a double keeps six significant digits, so an id sent as 1234567
            // would read "1.23457e+06". Whole numbers therefore go through qint64 and read
            // "1234567". The 9e15 bound lies just under 2^53, up to which a double holds every
            // whole number exactly.
            text = number == std::trunc(number) && std::fabs(number) < 9e15
                       ? QString::number(static_cast<qint64>(number))
                       : QString::number(number);
            break;
        }
        case QJsonValue::Array:
            text = QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
            break;
        case QJsonValue::Object:
            text = QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
            break;
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

namespace {

// The order of the keys is their priority. A key that is present but null or empty is passed over
// like a missing one, so the next key still gets its turn.
std::optional<QString> firstOf(const QJsonObject& data, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (std::optional<QString> text = pushText(data, QString::fromLatin1(key))) {
            return text;
        }
    }
    return std::nullopt;
}

// Reads the number itself instead of going through pushText, whose text form shortens large
// values. A string is accepted when, once trimmed, it is wholly a decimal integer: " 1700000000 "
// parses, "12.5" gives none. The unit is left as sent.
std::optional<std::int64_t> createdAtOf(const QJsonObject& data) {
    const QJsonValue value = data.value(QStringLiteral("created_at"));
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Converting a double outside the 64-bit range is undefined behaviour; 9e18 stays below
        // 2^63, about 9.22e18. A number with a fraction gives none rather than being rounded.
        if (number == std::trunc(number) && std::fabs(number) < 9e18) {
            return static_cast<std::int64_t>(number);
        }
        return std::nullopt;
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
        if (ok) {
            return parsed;
        }
    }
    return std::nullopt;
}

}  // namespace

PushRoute PushRoute::of(const QJsonObject& data, const std::optional<QString>& title) {
    PushRoute route;
    // Lowered once here, so the literals it is compared with below must be all lower case or they
    // can never match. A missing type becomes the empty string, which matches none of them.
    const QString type = pushText(data, QStringLiteral("type")).value_or(QString()).toLower();
    const std::optional<QString> messageType = firstOf(data, {"msg_type", "message_type"});
    const std::optional<QString> chatId = pushText(data, QStringLiteral("chat_id"));
    const QString loweredTitle = title.value_or(QString()).toLower();

    if (type == QLatin1String("friendrequest")) {
        // When a message type is present it decides alone, and the title counts only without one.
        // With "friend_request" as message type and "Accepted" in the title, the kind stays
        // friendRequest.
        const bool accepted = messageType ? *messageType == QLatin1String("friend_accepted")
                                          : loweredTitle.contains(QLatin1String("accepted"));
        route.kind = accepted ? PushKind::friendAccepted : PushKind::friendRequest;
        route.senderId = pushText(data, QStringLiteral("sender_id"));
        route.senderName = pushText(data, QStringLiteral("sender_name"));
        return route;
    }
    if (type == QLatin1String("familyrequest")) {
        // Unlike the friend branch there is no look at the title: without one of these three
        // message types the push reads as a received request.
        const bool accepted = messageType && (*messageType == QLatin1String("accepted") ||
                                              *messageType == QLatin1String("family_accepted") ||
                                              *messageType == QLatin1String("family_request_accepted"));
        route.kind = accepted ? PushKind::familyRequestAccepted : PushKind::familyRequestReceived;
        route.familyRequestId = pushText(data, QStringLiteral("request_id"));
        route.familyCharacterId = firstOf(data, {"target_character_id", "character_id"});
        // The person who accepted comes first, so a payload that names both sides yields the
        // accepter as sender. The names below follow the same order.
        route.senderId = firstOf(data, {"accepter_id", "requester_id", "sender_id"});
        route.senderName = firstOf(data, {"accepter_name", "requester_name", "sender_name"});
        return route;
    }
    if (type == QLatin1String("chatinvite")) {
        route.kind = PushKind::chatInvite;
        route.chatId = chatId;
        return route;
    }
    if (type == QLatin1String("sessionreminder")) {
        route.kind = PushKind::sessionReminder;
        route.chatId = chatId;
        return route;
    }
    if (type == QLatin1String("creditsreward")) {
        route.kind = PushKind::creditsReward;
        return route;
    }
    if (type == QLatin1String("gameturn")) {
        route.kind = PushKind::gameTurn;
        route.chatId = chatId;
        route.messageId = pushText(data, QStringLiteral("message_id"));
        return route;
    }
    if (type == QLatin1String("reaction")) {
        route.kind = PushKind::reaction;
        route.chatId = chatId;
        route.messageId = pushText(data, QStringLiteral("message_id"));
        route.senderId = pushText(data, QStringLiteral("sender_id"));
        route.senderName = pushText(data, QStringLiteral("sender_name"));
        return route;
    }
    if (type == QLatin1String("chatjoinrequest")) {
        route.kind = PushKind::chatJoinRequest;
        route.chatId = chatId;
        // For this kind the message type carries the state of the join request, so it goes to
        // joinStatus and messageType stays none.
        route.joinStatus = messageType;
        return route;
    }
    if (!chatId) {
        // The title is consulted only when the payload has no type at all. An unrecognised type
        // without a chat id stays unknown, even if its title mentions a friend.
        if (type.isEmpty() && loweredTitle.contains(QLatin1String("friend"))) {
            route.kind = loweredTitle.contains(QLatin1String("accepted")) ? PushKind::friendAccepted
                                                                          : PushKind::friendRequest;
        } else {
            route.kind = PushKind::unknown;
        }
        return route;
    }
    // Any type not handled above, an empty one included, counts as a chat message once it has a
    // chat id. A new kind whose payload carries a chat id needs its own branch before this point,
    // or it ends up here.
    route.kind = PushKind::chatMessage;
    route.chatId = chatId;
    route.messageId = pushText(data, QStringLiteral("message_id"));
    route.senderId = pushText(data, QStringLiteral("sender_id"));
    route.senderName = pushText(data, QStringLiteral("sender_name"));
    route.content = pushText(data, QStringLiteral("content"));
    route.messageType = messageType;
    route.createdAt = createdAtOf(data);
    route.characterId = pushText(data, QStringLiteral("character_id"));
    route.isMention = type == QLatin1String("mentionedinchat");
    return route;
}

}  // namespace zt
