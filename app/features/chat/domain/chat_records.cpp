/*
 * Turns JSON objects into the small chat records and, for queue entries and upload slots, back
 * again. Parsing is strict by default: a missing required key or a mistyped one ends in
 * JsonTypeError, and no half-filled record is returned. The exceptions are a join request's
 * channel, which is dropped when malformed, and seat counts, which fall back to zero. Two local
 * helpers hold the checks for epoch seconds and for numbers that may be absent.
 */
#include "features/chat/domain/chat_records.h"

#include "features/chat/domain/json_values.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// Fails in two stages: when the key holds no whole number, and when the number is there but can't
// be turned into a time. Both dereferences rely on typeError not returning.
QDateTime requireSeconds(const QJsonObject& json, QLatin1StringView key) {
    auto n = wire::optInteger(json, key);
    if (!n) {
        wire::typeError(key, "whole seconds");
    }
    auto t = wire::instantFromSeconds(*n);
    if (!t) {
        wire::typeError(key, "a representable time");
    }
    return *t;
}

// Checks the type without looking at the value, so a fraction passes.
void requireNumberOrAbsent(const QJsonObject& json, QLatin1StringView key) {
    const QJsonValue v = json.value(key);
    if (!wire::isAbsent(v) && !v.isDouble()) {
        wire::typeError(key, "a number");
    }
}

}  // namespace

ChatInvitation ChatInvitation::fromJson(const QJsonObject& json) {
    ChatInvitation i;
    i.chatId = wire::requireText(json, "chat_id"_L1);
    i.invitedUserId = wire::requireText(json, "invited_user_id"_L1);
    // The results of this call and the next are dropped but the calls matter: they reject a record
    // without an inviter id or with a mistyped username.
    wire::requireText(json, "inviter_user_id"_L1);
    wire::optText(json, "invited_username"_L1);
    i.inviterUsername = wire::requireText(json, "inviter_username"_L1);
    i.chatTitle = wire::requireText(json, "chat_title"_L1);
    i.chatThumbnail = wire::optText(json, "chat_thumbnail"_L1);
    i.status = wire::requireText(json, "status"_L1);
    i.createdAt = requireSeconds(json, "created_at"_L1);
    return i;
}

// Gives none instead of throwing, so a malformed channel doesn't cost the whole join request. An
// empty parent id is accepted, an empty name is not.
std::optional<JoinRequestChannel> JoinRequestChannel::tryFromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = json.toObject();
    const QJsonValue parent = o.value("parent_id"_L1);
    const QJsonValue name = o.value("name"_L1);
    if (!parent.isString() || !name.isString() || name.toString().isEmpty()) {
        return std::nullopt;
    }
    return JoinRequestChannel{parent.toString(), wire::textOr(o.value("parent_title"_L1)).value_or(QString()),
                              name.toString()};
}

JoinRequest JoinRequest::fromJson(const QJsonObject& json) {
    JoinRequest r;
    r.chatId = wire::requireText(json, "chat_id"_L1);
    r.invitedUserId = wire::requireText(json, "invited_user_id"_L1);
    // This call and the two after it are made for their checks alone; a numeric "kind", for
    // instance, makes the whole request fail.
    wire::requireText(json, "inviter_user_id"_L1);
    wire::optText(json, "inviter_username"_L1);
    wire::optText(json, "kind"_L1);
    r.invitedUsername = wire::optText(json, "invited_username"_L1).value_or(QString());
    r.invitedAvatar = wire::optText(json, "invited_avatar"_L1);
    // Becomes empty text when absent, whereas an invitation requires its title.
    r.chatTitle = wire::optText(json, "chat_title"_L1).value_or(QString());
    r.chatThumbnail = wire::optText(json, "chat_thumbnail"_L1);
    r.status = wire::requireText(json, "status"_L1);
    r.createdAt = requireSeconds(json, "created_at"_L1);
    r.message = wire::trimmedText(json.value("message"_L1));
    r.channel = JoinRequestChannel::tryFromJson(json.value("channel"_L1));
    return r;
}

SeatPurchaseResult SeatPurchaseResult::fromJson(const QJsonObject& json) {
    // All five numbers are checked though two are kept, so text in "new_balance" fails the parse.
    for (auto key : {"max_participants"_L1, "credits_spent"_L1, "seats_added"_L1, "seat_purchase_count"_L1,
                     "new_balance"_L1}) {
        requireNumberOrAbsent(json, key);
    }
    SeatPurchaseResult r;
    // A value such as 8.9 passed the number check but isn't whole, so it becomes 0 rather than 8.
    r.maxParticipants = wire::wholeInt(json.value("max_participants"_L1)).value_or(0);
    r.creditsSpent = wire::wholeInt(json.value("credits_spent"_L1)).value_or(0);
    return r;
}

PendingAction PendingAction::fromJson(const QJsonObject& json) {
    PendingAction a;
    a.id = wire::requireText(json, "id"_L1);
    const QString type = wire::requireText(json, "type"_L1);
    if (type != "sendMessage"_L1) {
        throw JsonTypeError(u"no pending action type named \"%1\""_s.arg(type));
    }
    a.type = PendingActionType::sendMessage;
    const QJsonValue data = json.value("data"_L1);
    if (!data.isObject()) {
        wire::typeError("data"_L1, "an object");
    }
    a.data = data.toObject();
    const QString created = wire::requireText(json, "createdAt"_L1);
    const QDateTime t = QDateTime::fromString(created, Qt::ISODateWithMs);
    if (!t.isValid()) {
        throw JsonTypeError(u"\"createdAt\" is not an ISO-8601 time"_s);
    }
    // The instant stays the same and is merely expressed in local time; toJson converts it back to
    // UTC.
    a.createdAt = t.toLocalTime();
    a.retryCount = wire::optInt(json, "retryCount"_L1).value_or(0);
    return a;
}

QJsonObject PendingAction::toJson() const {
    // The type text is fixed because the enumeration has a single value; a second one would need a
    // mapping here and in fromJson.
    return QJsonObject{{"id"_L1, id},
                       {"type"_L1, u"sendMessage"_s},
                       {"data"_L1, data},
                       {"createdAt"_L1, createdAt.toUTC().toString(Qt::ISODateWithMs)},
                       {"retryCount"_L1, retryCount}};
}

ChatImageUploadInfo ChatImageUploadInfo::fromJson(const QJsonObject& json) {
    return ChatImageUploadInfo{wire::requireText(json, "upload_url"_L1),
                               wire::requireText(json, "cdn_url"_L1), wire::requireText(json, "image_id"_L1)};
}

QJsonObject ChatImageUploadInfo::toJson() const {
    return QJsonObject{{"upload_url"_L1, uploadUrl}, {"cdn_url"_L1, cdnUrl}, {"image_id"_L1, imageId}};
}

ChatBatchImageUploadResponse ChatBatchImageUploadResponse::fromJson(const QJsonObject& json) {
    const QJsonValue uploads = json.value("uploads"_L1);
    // An empty object is accepted and gives no slots; a missing key is an error.
    if (!uploads.isObject()) {
        wire::typeError("uploads"_L1, "an object");
    }
    ChatBatchImageUploadResponse r;
    const QJsonObject slots = uploads.toObject();
    for (auto it = slots.begin(); it != slots.end(); ++it) {
        // One bad slot fails the whole response, so callers never see a partial set.
        if (!it.value().isObject()) {
            wire::typeError("uploads"_L1, "an object of slot objects");
        }
        r.uploads.insert(it.key(), ChatImageUploadInfo::fromJson(it.value().toObject()));
    }
    return r;
}

QJsonObject ChatBatchImageUploadResponse::toJson() const {
    QJsonObject slots;
    for (auto it = uploads.begin(); it != uploads.end(); ++it) {
        slots.insert(it.key(), it.value().toJson());
    }
    return QJsonObject{{"uploads"_L1, slots}};
}

std::optional<ChatImageUploadInfo> ChatBatchImageUploadResponse::thumbnail() const {
    const auto it = uploads.constFind(u"thumbnail"_s);
    if (it == uploads.constEnd()) {
        return std::nullopt;
    }
    return it.value();
}

}  // namespace zt
