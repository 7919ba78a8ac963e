/*
 * Turns a parsed frame into one shared, read-only event object. WebSocketResponse::fromJson finds
 * the kind of the frame, looks it up in a constant table and calls the reader stored there, which
 * is mostly the fromJson of the matching event type. Those readers pair a value with its key in a
 * Field and pass it to small helpers that check the type, so a failure can name the key that was
 * read. A field of the wrong type ends the reading with an exception, while a kind that is not in
 * the table becomes an UnknownResponse. Events without data are handed out as a single shared
 * instance.
 */
#include "core/models/websocket_response.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <array>
#include <utility>

#include "core/services/transport_log.h"
#include "features/chat/domain/json_values.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// ---- Field readers: `key` names the key actually read, for the failure text. ----

struct Field {
    // Undefined when the key is missing, which the optional readers below treat like null.
    QJsonValue value;
    QLatin1StringView key;
};

// Used where a key has one spelling. A missing key is no failure yet; the reader the field is
// passed to decides that.
Field one(const QJsonObject& o, QLatin1StringView key) {
    return {o.value(key), key};
}

// `first`, and `second` when `first` is missing or null.
Field either(const QJsonObject& o, QLatin1StringView first, QLatin1StringView second) {
    // Only absence moves on to the second key. {"chatId":null,"chat_id":"c1"} gives "c1", but
    // {"chatId":5,"chat_id":"c1"} keeps the 5 and is then refused by text(). When both are absent,
    // the failure names the second key.
    QJsonValue v = o.value(first);
    if (wire::isAbsent(v)) {
        return {o.value(second), second};
    }
    return {v, first};
}

// The strict form: missing, null and mistyped values are all refused. An empty text is accepted.
QString text(const Field& f) {
    if (!f.value.isString()) {
        wire::typeError(f.key, "a text");
    }
    return f.value.toString();
}

// Optional means that the value may be absent, not that it may be of any type: a number in its
// place still throws through text().
std::optional<QString> optText(const Field& f) {
    if (wire::isAbsent(f.value)) {
        return std::nullopt;
    }
    return text(f);
}

// An empty text is a value and is kept; the fallback applies only to a missing or null one.
QString textOr(const Field& f, const QString& fallback) {
    return optText(f).value_or(fallback);
}

// An optional text where the empty text also means none.
std::optional<QString> optNonEmptyText(const Field& f) {
    // Works on the result of optText, so a mistyped value is refused before the test for
    // emptiness.
    auto t = optText(f);
    if (t && t->isEmpty()) {
        return std::nullopt;
    }
    return t;
}

// What counts as whole is decided by wire::wholeNumber, the same test the payload reader uses, so
// numbers are judged alike in both.
qint64 integer(const Field& f) {
    const auto n = wire::wholeNumber(f.value);
    if (!n) {
        wire::typeError(f.key, "an integer");
    }
    return *n;
}

std::optional<qint64> optInteger(const Field& f) {
    if (wire::isAbsent(f.value)) {
        return std::nullopt;
    }
    return integer(f);
}

// Qt reports any JSON number as a double, so a whole number such as 1 passes this test as well as
// 0.5.
std::optional<double> optReal(const Field& f) {
    if (wire::isAbsent(f.value)) {
        return std::nullopt;
    }
    if (!f.value.isDouble()) {
        wire::typeError(f.key, "a number");
    }
    return f.value.toDouble();
}

// Accepts true and false alone. A 1 or the text "true" is refused instead of being taken as true.
std::optional<bool> optBool(const Field& f) {
    if (wire::isAbsent(f.value)) {
        return std::nullopt;
    }
    if (!f.value.isBool()) {
        wire::typeError(f.key, "a truth value");
    }
    return f.value.toBool();
}

// One item that is not a text refuses the whole list. This is stricter than attachment lists,
// where a broken item is skipped.
QStringList texts(const Field& f) {
    if (!f.value.isArray()) {
        wire::typeError(f.key, "a list of texts");
    }
    QStringList list;
    const QJsonArray array = f.value.toArray();
    list.reserve(array.size());
    for (const QJsonValue& item : array) {
        if (!item.isString()) {
            wire::typeError(f.key, "a list of texts");
        }
        list.append(item.toString());
    }
    return list;
}

// Keeps "no list" apart from "an empty list": a missing key gives none, [] gives a list without
// items.
std::optional<QStringList> optTexts(const Field& f) {
    if (wire::isAbsent(f.value)) {
        return std::nullopt;
    }
    return texts(f);
}

// friendEvent and creditsChanged carry their fields under "data" or at the top level.
QJsonObject dataOrFrame(const QJsonObject& json) {
    // An object under "data" wins, and then fields at the top level are not looked at. A missing
    // or null "data" falls back to the frame itself, while any other value is refused rather than
    // ignored.
    const QJsonValue data = json.value("data"_L1);
    if (data.isObject()) {
        return data.toObject();
    }
    if (!wire::isAbsent(data)) {
        wire::typeError("data"_L1, "an object");
    }
    return json;
}

// The chat id is required in either spelling, and the camel-case one is preferred when both are
// present.
QString chatIdOf(const QJsonObject& json) {
    return text(either(json, "chatId"_L1, "chat_id"_L1));
}

QString messageIdOf(const QJsonObject& json) {
    return text(either(json, "messageId"_L1, "message_id"_L1));
}

// Gives each event type's static fromJson the one signature the table needs. The object is made
// const at once, so holders of the pointer share it without being able to change it.
template <typename T>
WebSocketResponsePtr make(const QJsonObject& json) {
    return std::make_shared<const T>(T::fromJson(json));
}

using Reader = WebSocketResponsePtr (*)(const QJsonObject&);

// Links the name on the wire to the function that reads such a frame. Plain function pointers are
// enough, as the lambdas in the table capture nothing.
struct Kind {
    QLatin1StringView name;
    Reader read;
};

// In the order the kinds are compared.
const std::array<Kind, 33>& kinds() {
    // Built on the first call and kept from then on. The size is written out: a new kind needs the
    // number raised as well, and a number larger than the list would leave entries with an empty
    // name and a null reader.
    static const std::array<Kind, 33> table{{
        {"newMessage"_L1, &make<NewMessageResponse>},
        {"messageAck"_L1, &make<MessageAckResponse>},
        {"messageEdited"_L1, &make<MessageEditedResponse>},
        {"messageDeleted"_L1, &make<MessageDeletedResponse>},
        {"messageReactions"_L1, &make<MessageReactionsResponse>},
        {"reactionRefused"_L1, &make<ReactionRefusedResponse>},
        {"messageAttachments"_L1, &make<MessageAttachmentsResponse>},
        {"messageSafety"_L1, &make<MessageSafetyResponse>},
        {"readUpTo"_L1,
         [](const QJsonObject& json) -> WebSocketResponsePtr {
             // The log line comes after the parsing, so a refused frame throws before anything is
             // logged.
             auto event = std::make_shared<const ReadUpToResponse>(ReadUpToResponse::fromJson(json));
             qCDebug(lcTransport).noquote() << "[ReadUpToResponse] 📥 Parsing from JSON: chat" << event->chatId
                                            << "user" << event->userId << "timestamp" << event->timestamp;
             return event;
         }},
        {"joinedChat"_L1, &make<JoinedChatResponse>},
        {"leftChat"_L1,
         [](const QJsonObject&) -> WebSocketResponsePtr { return LeftChatResponse::instance(); }},
        {"participantJoined"_L1, &make<ParticipantJoinedResponse>},
        {"typingIndicator"_L1, &make<TypingIndicatorResponse>},
        {"profilePictureUpdated"_L1, &make<ProfilePictureUpdatedResponse>},
        {"usernameUpdated"_L1, &make<UsernameUpdatedResponse>},
        {"appearanceUpdated"_L1, &make<AppearanceUpdatedResponse>},
        {"chatSettingsUpdated"_L1, &make<ChatSettingsUpdatedResponse>},
        {"chatParticipantChanged"_L1, &make<ChatParticipantChangedResponse>},
        {"chatCharacterChanged"_L1, &make<ChatCharacterChangedResponse>},
        {"aiChunk"_L1, &make<AiChunkResponse>},
        {"aiDone"_L1, [](const QJsonObject&) -> WebSocketResponsePtr { return AiDoneResponse::instance(); }},
        {"aiError"_L1, &make<AiErrorResponse>},
        {"aiTyping"_L1, &make<AiTypingResponse>},
        {"aiResponseComplete"_L1, &make<AiResponseCompleteResponse>},
        {"estimateSummaryCost"_L1, &make<EstimateSummaryCostResponse>},
        {"commandError"_L1, &make<CommandErrorResponse>},
        {"commandReply"_L1, &make<CommandReplyResponse>},
        {"gameUpdated"_L1, &make<GameUpdatedResponse>},
        {"error"_L1, &make<ErrorResponse>},
        {"pong"_L1, [](const QJsonObject&) -> WebSocketResponsePtr { return PongResponse::instance(); }},
        {"friendEvent"_L1, &make<FriendEventResponse>},
        {"directMessageRefused"_L1, &make<DirectMessageRefusedResponse>},
        {"creditsChanged"_L1, &make<CreditsChangedResponse>},
    }};
    return table;
}

}  // namespace

WebSocketResponse::~WebSocketResponse() = default;

// The kind comes from "action", or from "type" for two named events. An "action" that is present
// but not a text throws here, before any reader is chosen.
WebSocketResponsePtr WebSocketResponse::fromJson(const QJsonObject& json) {
    std::optional<QString> kind = optText(one(json, "action"_L1));
    if (!kind) {
        // Two events of the service arrive keyed by "type" instead.
        const QJsonValue type = json.value("type"_L1);
        // Compares whole JSON values, so a "type" that is a number or an object simply does not
        // match and throws nothing. Any other text under "type" is ignored too, and the frame goes
        // on as one without a kind.
        if (type == QJsonValue("messageAttachments"_L1) || type == QJsonValue("messageSafety"_L1)) {
            kind = type.toString();
        }
    }
    if (kind) {
        for (const Kind& candidate : kinds()) {
            // The names must match exactly, including their case, and the first match ends the
            // search.
            if (*kind == candidate.name) {
                return candidate.read(json);
            }
        }
    } else {
        // Reached only without a kind. {"message":"Internal server error"} becomes an
        // ErrorResponse with that text, whereas a frame with an unknown action goes to the end of
        // the function even if it has a "message".
        if (const auto notice = optText(one(json, "message"_L1))) {
            qCDebug(lcTransport).noquote() << "⚠️ API Gateway message: " + *notice;
            auto error = std::make_shared<ErrorResponse>();
            error->error = *notice;
            return error;
        }
    }
    qCDebug(lcTransport).noquote() << "⚠️ Unknown WebSocket response json: " +
                                          kind.value_or(u"unknown"_s);
    // The frame goes along with the event, so nothing of an unrecognised kind is lost. Without any
    // kind the name is "unknown".
    return std::make_shared<const UnknownResponse>(kind.value_or(u"unknown"_s), json);
}

NewMessageResponse NewMessageResponse::fromJson(const QJsonObject& json) {
    NewMessageResponse r;
    const QJsonValue message = json.value("message"_L1);
    // Checked before the conversion, because toObject() on any other value would give an empty
    // object and the failure would then name a field of the message instead of "message".
    if (!message.isObject()) {
        wire::typeError("message"_L1, "an object");
    }
    r.message = WebSocketMessagePayload::fromJson(message.toObject());
    r.tempMessageId = optText(one(json, "temp_message_id"_L1));
    return r;
}

// Both ids are required, while the temporary id may be missing.
MessageAckResponse MessageAckResponse::fromJson(const QJsonObject& json) {
    MessageAckResponse r;
    r.messageId = text(one(json, "message_id"_L1));
    r.chatId = text(one(json, "chat_id"_L1));
    r.tempMessageId = optText(one(json, "temp_message_id"_L1));
    return r;
}

MessageEditedResponse MessageEditedResponse::fromJson(const QJsonObject& json) {
    MessageEditedResponse r;
    r.chatId = chatIdOf(json);
    r.messageId = messageIdOf(json);
    r.content = text(one(json, "content"_L1));
    // The time of the edit is required in one of its two spellings, so an edit without it is
    // refused.
    r.updatedAt = integer(either(json, "updatedAt"_L1, "updated_at"_L1));
    return r;
}

MessageDeletedResponse MessageDeletedResponse::fromJson(const QJsonObject& json) {
    MessageDeletedResponse r;
    r.chatId = chatIdOf(json);
    r.messageId = messageIdOf(json);
    // Looks at both spellings instead of using either(), which would stop at the first one
    // present: {"byModerator":false,"by_moderator":true} gives true here.
    r.byModerator = wire::isTrue(json.value("byModerator"_L1)) || wire::isTrue(json.value("by_moderator"_L1));
    return r;
}

MessageReactionsResponse MessageReactionsResponse::fromJson(const QJsonObject& json) {
    MessageReactionsResponse r;
    r.chatId = chatIdOf(json);
    r.messageId = messageIdOf(json);
    // The two lists are passed on as raw values without a type check of their own, so what a
    // missing or odd one means is settled in reactionsFromJson.
    r.reactions = reactionsFromJson(either(json, "allReactions"_L1, "all_reactions"_L1).value,
                                    json.value("reactions"_L1));
    return r;
}

ReactionRefusedResponse ReactionRefusedResponse::fromJson(const QJsonObject& json) {
    ReactionRefusedResponse r;
    r.chatId = chatIdOf(json);
    r.messageId = messageIdOf(json);
    // A refusal without a reason still carries one, so readers of the event need no case for an
    // empty reason.
    r.reason = textOr(one(json, "reason"_L1), u"server_error"_s);
    return r;
}

MessageAttachmentsResponse MessageAttachmentsResponse::fromJson(const QJsonObject& json) {
    MessageAttachmentsResponse r;
    r.chatId = chatIdOf(json);
    r.messageId = messageIdOf(json);
    // Here a missing or mistyped list gives no attachments and does not refuse the event, unlike
    // the list inside a new message. The two ids are still required.
    r.attachments = attachmentsFromJson(json.value("attachments"_L1));
    return r;
}

MessageSafetyResponse MessageSafetyResponse::fromJson(const QJsonObject& json) {
    MessageSafetyResponse r;
    r.chatId = chatIdOf(json);
    r.messageId = messageIdOf(json);
    const auto warning = safetyWarningFromJson(either(json, "safetyWarning"_L1, "safety_warning"_L1).value);
    // The warning is the whole content of this event, so a missing or unreadable one refuses the
    // frame instead of yielding an event with nothing in it.
    if (!warning) {
        throw JsonTypeError(u"messageSafety without a warning"_s);
    }
    r.warning = *warning;
    return r;
}

ReadUpToResponse ReadUpToResponse::fromJson(const QJsonObject& json) {
    ReadUpToResponse r;
    r.chatId = chatIdOf(json);
    r.userId = text(either(json, "userId"_L1, "user_id"_L1));
    // The timestamp is required, while readAt may be absent and is then left unset rather than
    // copied from the timestamp.
    r.timestamp = integer(one(json, "timestamp"_L1));
    r.readAt = optInteger(one(json, "readAt"_L1));
    return r;
}

DirectMessageRefusedResponse DirectMessageRefusedResponse::fromJson(const QJsonObject& json) {
    DirectMessageRefusedResponse r;
    // Even the chat id may be missing here and is then empty, so this event is refused only for a
    // mistyped field, not for a missing one.
    r.chatId = textOr(one(json, "chat_id"_L1), QString());
    r.tempMessageId = optText(one(json, "temp_message_id"_L1));
    r.reason = textOr(one(json, "reason"_L1), u"not_friends"_s);
    return r;
}

JoinedChatResponse JoinedChatResponse::fromJson(const QJsonObject& json) {
    JoinedChatResponse r;
    // Reads the camel-case spelling alone; a frame with only "chat_id" gives an empty id and no
    // failure.
    r.chatId = textOr(one(json, "chatId"_L1), QString());
    return r;
}

// The event has no fields to read, so one object serves all frames of this kind. The local static
// is created on first use, and C++ guarantees that this happens once even with several threads.
const std::shared_ptr<const LeftChatResponse>& LeftChatResponse::instance() {
    static const auto shared = std::make_shared<const LeftChatResponse>();
    return shared;
}

ParticipantJoinedResponse ParticipantJoinedResponse::fromJson(const QJsonObject& json) {
    ParticipantJoinedResponse r;
    r.chatId = textOr(one(json, "chatId"_L1), QString());
    r.userId = textOr(one(json, "userId"_L1), QString());
    r.username = textOr(one(json, "username"_L1), QString());
    r.profilePicture = optText(one(json, "profilePicture"_L1));
    // The only default here that is not empty: a participant whose role is not given counts as
    // "participant".
    r.role = textOr(one(json, "role"_L1), u"participant"_s);
    return r;
}

TypingIndicatorResponse TypingIndicatorResponse::fromJson(const QJsonObject& json) {
    TypingIndicatorResponse r;
    r.chatId = chatIdOf(json);
    r.userId = text(either(json, "userId"_L1, "user_id"_L1));
    r.username = textOr(one(json, "username"_L1), QString());
    r.isTyping = optBool(either(json, "isTyping"_L1, "is_typing"_L1)).value_or(false);
    // An empty id means that no character is typing. The spelling is chosen before that test, so
    // {"characterId":"","character_id":"ch"} gives none, not "ch".
    r.characterId = optNonEmptyText(either(json, "characterId"_L1, "character_id"_L1));
    return r;
}

ChatSettingsUpdatedResponse ChatSettingsUpdatedResponse::fromJson(const QJsonObject& json) {
    ChatSettingsUpdatedResponse r;
    // Only the chat id is required. Each optional setting stays unset when its key is missing, so
    // a frame may carry just some of them.
    r.chatId = text(one(json, "chat_id"_L1));
    r.title = optText(one(json, "title"_L1));
    r.description = optText(one(json, "description"_L1));
    r.background = optText(one(json, "background"_L1));
    // An empty thumbnail is treated as none, while an empty title, description or background is
    // kept as an empty text.
    r.thumbnail = optNonEmptyText(one(json, "thumbnail"_L1));
    // A missing list stays unset and [] gives an empty one, so the two cases can be told apart
    // afterwards.
    r.backgroundImages = optTexts(one(json, "background_images"_L1));
    r.selectedBackgroundIndex = optInteger(one(json, "selected_background_index"_L1));
    r.backgroundOpacity = optReal(one(json, "background_opacity"_L1));
    r.rolesChanged = wire::isTrue(json.value("roles_changed"_L1));
    return r;
}

ChatParticipantChangedResponse ChatParticipantChangedResponse::fromJson(const QJsonObject& json) {
    ChatParticipantChangedResponse r;
    // All six fields are required, and one that is missing or mistyped refuses the event.
    r.chatId = text(one(json, "chat_id"_L1));
    r.changeType = text(one(json, "change_type"_L1));
    r.targetUserId = text(one(json, "target_user_id"_L1));
    r.targetUsername = text(one(json, "target_username"_L1));
    r.changedBy = text(one(json, "changed_by"_L1));
    r.changedAt = integer(one(json, "changed_at"_L1));
    return r;
}

ChatCharacterChangedResponse ChatCharacterChangedResponse::fromJson(const QJsonObject& json) {
    ChatCharacterChangedResponse r;
    r.chatId = text(one(json, "chat_id"_L1));
    r.changeType = text(one(json, "change_type"_L1));
    // The list must be present, but it may be empty; an item that is not a text refuses the event.
    r.characterIds = texts(one(json, "character_ids"_L1));
    r.changedBy = text(one(json, "changed_by"_L1));
    r.changedAt = integer(one(json, "changed_at"_L1));
    return r;
}

ProfilePictureUpdatedResponse ProfilePictureUpdatedResponse::fromJson(const QJsonObject& json) {
    ProfilePictureUpdatedResponse r;
    r.userId = text(one(json, "user_id"_L1));
    r.username = text(one(json, "username"_L1));
    // The address is required but may be empty, since text() checks the type and not the length.
    r.pictureUrl = text(one(json, "picture_url"_L1));
    return r;
}

UsernameUpdatedResponse UsernameUpdatedResponse::fromJson(const QJsonObject& json) {
    UsernameUpdatedResponse r;
    r.userId = text(one(json, "user_id"_L1));
    // Both names are required, the old one too, so the event can be understood without knowing the
    // earlier state.
    r.oldUsername = text(one(json, "old_username"_L1));
    r.newUsername = text(one(json, "new_username"_L1));
    return r;
}

AppearanceUpdatedResponse AppearanceUpdatedResponse::fromJson(const QJsonObject& json) {
    AppearanceUpdatedResponse r;
    r.userId = text(one(json, "user_id"_L1));
    r.border = optText(one(json, "border"_L1));
    r.avatarEffect = optText(one(json, "avatar_effect"_L1));
    // The optional alone cannot tell a missing key from a null one, so presence is recorded apart:
    // {"bubble":null} gives hasBubble true with no bubble, and {} gives false. The nameplate works
    // the same way.
    r.hasBubble = json.contains("bubble"_L1);
    r.bubble = optText(one(json, "bubble"_L1));
    r.bubbleOnCharacters = optBool(one(json, "bubble_on_characters"_L1));
    r.hasNameplate = json.contains("nameplate"_L1);
    r.nameplate = optText(one(json, "nameplate"_L1));
    return r;
}

FriendEventResponse FriendEventResponse::fromJson(const QJsonObject& json) {
    // The fields are taken from one place for the whole event, so those under "data" and those at
    // the top are never mixed.
    const QJsonObject data = dataOrFrame(json);
    FriendEventResponse r;
    r.eventType = textOr(one(data, "event_type"_L1), u"unknown"_s);
    r.fromUserId = optText(one(data, "from_user_id"_L1));
    r.fromUsername = optText(one(data, "from_username"_L1));
    r.fromPicture = optText(one(data, "from_picture"_L1));
    r.targetUserId = optText(one(data, "target_user_id"_L1));
    return r;
}

CreditsChangedResponse CreditsChangedResponse::fromJson(const QJsonObject& json) {
    const QJsonObject data = dataOrFrame(json);
    CreditsChangedResponse r;
    // Left unset when missing, so that an unknown balance is not mistaken for a balance of 0.
    r.balance = optInteger(one(data, "balance"_L1));
    r.reason = textOr(one(data, "reason"_L1), QString());
    return r;
}

AiChunkResponse AiChunkResponse::fromJson(const QJsonObject& json) {
    AiChunkResponse r;
    // A chunk without text is not an error and gives an empty piece.
    r.text = textOr(one(json, "text"_L1), QString());
    r.provider = textOr(one(json, "provider"_L1), u"venice"_s);
    return r;
}

// Shared like the other events without data; the frame itself is not looked at, so extra keys in
// it do no harm.
const std::shared_ptr<const AiDoneResponse>& AiDoneResponse::instance() {
    static const auto shared = std::make_shared<const AiDoneResponse>();
    return shared;
}

AiErrorResponse AiErrorResponse::fromJson(const QJsonObject& json) {
    AiErrorResponse r;
    r.error = textOr(one(json, "error"_L1), u"Unknown AI error"_s);
    r.ownKey = optText(one(json, "ownKey"_L1));
    // This is the textOr of wire, not the Field helper of the same name above. It takes the bare
    // value, so no key is passed along for a failure text.
    r.code = wire::textOr(json.value("code"_L1));
    return r;
}

AiTypingResponse AiTypingResponse::fromJson(const QJsonObject& json) {
    AiTypingResponse r;
    r.chatId = chatIdOf(json);
    r.characterId = optText(either(json, "characterId"_L1, "character_id"_L1));
    // A missing flag counts as not typing, while one that is present and no truth value is
    // refused.
    r.isTyping = optBool(either(json, "isTyping"_L1, "is_typing"_L1)).value_or(false);
    return r;
}

AiResponseCompleteResponse AiResponseCompleteResponse::fromJson(const QJsonObject& json) {
    AiResponseCompleteResponse r;
    r.chatId = chatIdOf(json);
    // A missing amount becomes 0, so from the event alone it cannot be told from a reply that
    // really says 0.
    r.creditsUsed = optInteger(either(json, "creditsUsed"_L1, "credits_used"_L1)).value_or(0);
    return r;
}

EstimateSummaryCostResponse EstimateSummaryCostResponse::fromJson(const QJsonObject& json) {
    EstimateSummaryCostResponse r;
    // The three numbers are independent: each falls back to 0 by itself, and a mistyped one
    // refuses the event.
    r.creditsNeeded = optInteger(one(json, "creditsNeeded"_L1)).value_or(0);
    r.inputTokens = optInteger(one(json, "inputTokens"_L1)).value_or(0);
    r.outputTokens = optInteger(one(json, "outputTokens"_L1)).value_or(0);
    return r;
}

CommandReplyResponse CommandReplyResponse::fromJson(const QJsonObject& json) {
    CommandReplyResponse r;
    // Both texts may be missing, so an empty frame of this kind still gives an event.
    r.command = textOr(one(json, "command"_L1), QString());
    r.text = textOr(one(json, "text"_L1), QString());
    return r;
}

CommandErrorResponse CommandErrorResponse::fromJson(const QJsonObject& json) {
    CommandErrorResponse r;
    r.command = textOr(one(json, "command"_L1), QString());
    // The default is a full sentence, so the event has an error text even when the frame gives
    // none.
    r.error = textOr(one(json, "error"_L1), u"That command could not be run"_s);
    r.tempMessageId = optText(one(json, "temp_message_id"_L1));
    r.code = optText(one(json, "code"_L1));
    r.game = optText(one(json, "game"_L1));
    return r;
}

GameUpdatedResponse GameUpdatedResponse::fromJson(const QJsonObject& json) {
    GameUpdatedResponse r;
    // The snake-case spelling comes first here, the reverse of chatIdOf, and a missing id gives an
    // empty text instead of a failure. The order matters only when a frame has both.
    r.chatId = textOr(either(json, "chat_id"_L1, "chatId"_L1), QString());
    r.messageId = textOr(either(json, "message_id"_L1, "messageId"_L1), QString());
    r.content = textOr(one(json, "content"_L1), QString());
    // A game that cannot be read leaves this field unset and the event goes on with its other
    // fields.
    r.game = FarkleGame::tryFromJson(json.value("game"_L1));
    r.updatedAt = optInteger(one(json, "updated_at"_L1)).value_or(0);
    return r;
}

// Rebuilds a small object from the three stored fields so that ContentRefusal's own reader decides
// whether they amount to a refusal. Unset fields go in as null, and the result is worked out anew
// on each call.
std::optional<ContentRefusal> ErrorResponse::refusal() const {
    QJsonObject o;
    o.insert(u"code"_s, wire::orNull(code));
    o.insert(u"category"_s, wire::orNull(category));
    o.insert(u"field"_s, wire::orNull(field));
    return ContentRefusal::fromJson(o);
}

// No field is required, so {"action":"error"} gives an event with the default text and everything
// else unset. retryable stays optional, which keeps "not said" apart from false.
ErrorResponse ErrorResponse::fromJson(const QJsonObject& json) {
    ErrorResponse r;
    r.error = textOr(one(json, "error"_L1), u"Unknown error"_s);
    r.tempMessageId = optText(one(json, "temp_message_id"_L1));
    r.code = optText(one(json, "code"_L1));
    r.retryable = optBool(one(json, "retryable"_L1));
    r.category = optText(one(json, "category"_L1));
    r.field = optText(one(json, "field"_L1));
    r.chatId = optText(one(json, "chat_id"_L1));
    r.messageId = optText(one(json, "message_id"_L1));
    return r;
}

// The reply to a ping carries nothing to read, so the same object is handed out each time.
const std::shared_ptr<const PongResponse>& PongResponse::instance() {
    static const auto shared = std::make_shared<const PongResponse>();
    return shared;
}

}  // namespace zt
