#pragma once
// What the realtime socket receives: one JSON object per text frame, turned by
// `WebSocketResponse::fromJson` into one typed, immutable event. Events are not replies to requests;
// each carries its own chat, message and temporary ids, and subscribers pick the kinds they need:
//
//     if (const auto* added = response->as<NewMessageResponse>()) { ... added->message.chatId ... }
//
// Reading rules of the fields below: "text", "integer" (a whole JSON number), "bool", "object" and
// "array" are the JSON types a key must have; "number" is any number cut toward zero; "real" any
// number. "a then b": key a is read, and key b when a is missing or null. Required keys must be
// present with their type; a present value of the wrong type rejects the frame for optional keys too,
// unless a field says otherwise. A rejected frame gives no event (JsonTypeError).

#include <QByteArrayView>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/models/websocket_message_payload.h"
#include "features/chat/domain/content_refusal.h"
#include "features/chat/domain/message.h"
#include "features/chat/domain/reactions.h"
#include "features/games/domain/farkle_game.h"

namespace zt {

class WebSocketResponse;
using WebSocketResponsePtr = std::shared_ptr<const WebSocketResponse>;

class WebSocketResponse {
public:
    virtual ~WebSocketResponse();

    // The event kind: the frame's "action", or the fallback of fromJson.
    QString action;

    // One event for a received object. Throws JsonTypeError when the frame is rejected: "action"
    // present but not a text, a required field missing or mistyped, an optional field mistyped, a
    // gateway notice whose "message" is not a text, or a "messageSafety" without a readable warning.
    //
    // The kind is "action", else "type" when that is "messageAttachments" or "messageSafety". Without
    // a kind, an object with a non-null "message" is a notice of the service's gateway and becomes an
    // ErrorResponse with that text; anything else becomes an UnknownResponse.
    static WebSocketResponsePtr fromJson(const QJsonObject& json);
    // The event of a frame's bytes when the frame is a "newMessage" the byte reader reads whole (what
    // fromJson would give for its document); none for any other frame, which the caller then parses
    // and hands to fromJson.
    static std::optional<WebSocketResponsePtr> fromFrame(QByteArrayView frame);

    template <typename T>
    const T* as() const {
        return dynamic_cast<const T*>(this);
    }

    bool operator==(const WebSocketResponse&) const = default;

protected:
    explicit WebSocketResponse(QString kind) : action(std::move(kind)) {}
    WebSocketResponse(const WebSocketResponse&) = default;
    WebSocketResponse& operator=(const WebSocketResponse&) = default;
};

// ---- Messages ----

// "newMessage": message ("message", object, required); tempMessageId ("temp_message_id", text), present
// on the sender's own messages.
struct NewMessageResponse final : WebSocketResponse {
    NewMessageResponse() : WebSocketResponse(QStringLiteral("newMessage")) {}
    WebSocketMessagePayload message;
    std::optional<QString> tempMessageId;
    static NewMessageResponse fromJson(const QJsonObject& json);
    bool operator==(const NewMessageResponse&) const = default;
};

// "messageAck": message_id, chat_id (texts, required); temp_message_id (text).
struct MessageAckResponse final : WebSocketResponse {
    MessageAckResponse() : WebSocketResponse(QStringLiteral("messageAck")) {}
    MessageAckResponse(QString messageId, QString chatId, std::optional<QString> tempMessageId)
        : MessageAckResponse() {
        this->messageId = std::move(messageId);
        this->chatId = std::move(chatId);
        this->tempMessageId = std::move(tempMessageId);
    }
    QString messageId;
    QString chatId;
    std::optional<QString> tempMessageId;
    static MessageAckResponse fromJson(const QJsonObject& json);
    bool operator==(const MessageAckResponse&) const = default;
};

// "messageEdited": chatId then chat_id, messageId then message_id, content (texts, required); updatedAt
// then updated_at (integer, required).
struct MessageEditedResponse final : WebSocketResponse {
    MessageEditedResponse() : WebSocketResponse(QStringLiteral("messageEdited")) {}
    QString chatId;
    QString messageId;
    QString content;
    qint64 updatedAt = 0;
    static MessageEditedResponse fromJson(const QJsonObject& json);
    bool operator==(const MessageEditedResponse&) const = default;
};

// "messageDeleted": chatId, messageId as above (required); byModerator: "byModerator" or
// "by_moderator" is true (never rejects).
struct MessageDeletedResponse final : WebSocketResponse {
    MessageDeletedResponse() : WebSocketResponse(QStringLiteral("messageDeleted")) {}
    QString chatId;
    QString messageId;
    bool byModerator = false;
    static MessageDeletedResponse fromJson(const QJsonObject& json);
    bool operator==(const MessageDeletedResponse&) const = default;
};

// "messageReactions": chatId, messageId (required); reactions from "allReactions" then
// "all_reactions", and "reactions" (never rejects).
struct MessageReactionsResponse final : WebSocketResponse {
    MessageReactionsResponse() : WebSocketResponse(QStringLiteral("messageReactions")) {}
    QString chatId;
    QString messageId;
    ReactionMap reactions;
    static MessageReactionsResponse fromJson(const QJsonObject& json);
    bool operator==(const MessageReactionsResponse&) const = default;
};

// "reactionRefused": chatId, messageId (required); reason (text, default "server_error").
struct ReactionRefusedResponse final : WebSocketResponse {
    ReactionRefusedResponse() : WebSocketResponse(QStringLiteral("reactionRefused")) {}
    QString chatId;
    QString messageId;
    QString reason;
    static ReactionRefusedResponse fromJson(const QJsonObject& json);
    bool operator==(const ReactionRefusedResponse&) const = default;
};

// "messageAttachments": chatId, messageId (required); attachments read by attachmentsFromJson.
struct MessageAttachmentsResponse final : WebSocketResponse {
    MessageAttachmentsResponse() : WebSocketResponse(QStringLiteral("messageAttachments")) {}
    QString chatId;
    QString messageId;
    QList<Attachment> attachments;
    static MessageAttachmentsResponse fromJson(const QJsonObject& json);
    bool operator==(const MessageAttachmentsResponse&) const = default;
};

// "messageSafety": chatId, messageId (required); warning from "safetyWarning" then "safety_warning",
// required ("messageSafety without a warning").
struct MessageSafetyResponse final : WebSocketResponse {
    MessageSafetyResponse() : WebSocketResponse(QStringLiteral("messageSafety")) {}
    QString chatId;
    QString messageId;
    SafetyWarning warning = SafetyWarning::money;
    static MessageSafetyResponse fromJson(const QJsonObject& json);
    bool operator==(const MessageSafetyResponse&) const = default;
};

// "readUpTo": chatId then chat_id, userId then user_id (texts, required); timestamp (integer,
// required); readAt (integer).
struct ReadUpToResponse final : WebSocketResponse {
    ReadUpToResponse() : WebSocketResponse(QStringLiteral("readUpTo")) {}
    QString chatId;
    QString userId;
    qint64 timestamp = 0;
    std::optional<qint64> readAt;
    static ReadUpToResponse fromJson(const QJsonObject& json);
    bool operator==(const ReadUpToResponse&) const = default;
};

// "directMessageRefused": chat_id (text, default ""); temp_message_id (text); reason (default
// "not_friends").
struct DirectMessageRefusedResponse final : WebSocketResponse {
    DirectMessageRefusedResponse() : WebSocketResponse(QStringLiteral("directMessageRefused")) {}
    QString chatId;
    std::optional<QString> tempMessageId;
    QString reason;
    static DirectMessageRefusedResponse fromJson(const QJsonObject& json);
    bool operator==(const DirectMessageRefusedResponse&) const = default;
};

// ---- Chats and their members ----

// "joinedChat": chatId (default "").
struct JoinedChatResponse final : WebSocketResponse {
    JoinedChatResponse() : WebSocketResponse(QStringLiteral("joinedChat")) {}
    QString chatId;
    static JoinedChatResponse fromJson(const QJsonObject& json);
    bool operator==(const JoinedChatResponse&) const = default;
};

// "leftChat": no fields; one shared instance.
struct LeftChatResponse final : WebSocketResponse {
    LeftChatResponse() : WebSocketResponse(QStringLiteral("leftChat")) {}
    static const std::shared_ptr<const LeftChatResponse>& instance();
};

// "participantJoined": chatId, userId, username (default ""); profilePicture (text); role (default
// "participant").
struct ParticipantJoinedResponse final : WebSocketResponse {
    ParticipantJoinedResponse() : WebSocketResponse(QStringLiteral("participantJoined")) {}
    QString chatId;
    QString userId;
    QString username;
    std::optional<QString> profilePicture;
    QString role;
    static ParticipantJoinedResponse fromJson(const QJsonObject& json);
    bool operator==(const ParticipantJoinedResponse&) const = default;
};

// "typingIndicator": chatId then chat_id, userId then user_id (required); username (default "");
// isTyping then is_typing (bool, default false); characterId then character_id (an empty text is none).
struct TypingIndicatorResponse final : WebSocketResponse {
    TypingIndicatorResponse() : WebSocketResponse(QStringLiteral("typingIndicator")) {}
    QString chatId;
    QString userId;
    QString username;
    bool isTyping = false;
    std::optional<QString> characterId;
    static TypingIndicatorResponse fromJson(const QJsonObject& json);
    bool operator==(const TypingIndicatorResponse&) const = default;
};

// "chatSettingsUpdated": chat_id (required); title, description, background, thumbnail (an empty text
// is none); background_images (array of texts); selected_background_index (integer);
// background_opacity (real); rolesChanged only when "roles_changed" is true.
struct ChatSettingsUpdatedResponse final : WebSocketResponse {
    ChatSettingsUpdatedResponse() : WebSocketResponse(QStringLiteral("chatSettingsUpdated")) {}
    QString chatId;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> background;
    std::optional<QString> thumbnail;
    std::optional<QStringList> backgroundImages;
    std::optional<qint64> selectedBackgroundIndex;
    std::optional<double> backgroundOpacity;
    bool rolesChanged = false;
    static ChatSettingsUpdatedResponse fromJson(const QJsonObject& json);
    bool operator==(const ChatSettingsUpdatedResponse&) const = default;
};

// "chatParticipantChanged": chat_id, change_type, target_user_id, target_username, changed_by (texts)
// and changed_at (integer), all required.
struct ChatParticipantChangedResponse final : WebSocketResponse {
    ChatParticipantChangedResponse() : WebSocketResponse(QStringLiteral("chatParticipantChanged")) {}
    QString chatId;
    QString changeType;
    QString targetUserId;
    QString targetUsername;
    QString changedBy;
    qint64 changedAt = 0;
    static ChatParticipantChangedResponse fromJson(const QJsonObject& json);
    bool operator==(const ChatParticipantChangedResponse&) const = default;
};

// "chatCharacterChanged": chat_id, change_type (texts), character_ids (array of texts), changed_by
// (text), changed_at (integer), all required.
struct ChatCharacterChangedResponse final : WebSocketResponse {
    ChatCharacterChangedResponse() : WebSocketResponse(QStringLiteral("chatCharacterChanged")) {}
    QString chatId;
    QString changeType;
    QStringList characterIds;
    QString changedBy;
    qint64 changedAt = 0;
    static ChatCharacterChangedResponse fromJson(const QJsonObject& json);
    bool operator==(const ChatCharacterChangedResponse&) const = default;
};

// ---- Users and the account ----

// "profilePictureUpdated": user_id, username, picture_url (texts, required).
struct ProfilePictureUpdatedResponse final : WebSocketResponse {
    ProfilePictureUpdatedResponse() : WebSocketResponse(QStringLiteral("profilePictureUpdated")) {}
    QString userId;
    QString username;
    QString pictureUrl;
    static ProfilePictureUpdatedResponse fromJson(const QJsonObject& json);
    bool operator==(const ProfilePictureUpdatedResponse&) const = default;
};

// "usernameUpdated": user_id, old_username, new_username (texts, required).
struct UsernameUpdatedResponse final : WebSocketResponse {
    UsernameUpdatedResponse() : WebSocketResponse(QStringLiteral("usernameUpdated")) {}
    QString userId;
    QString oldUsername;
    QString newUsername;
    static UsernameUpdatedResponse fromJson(const QJsonObject& json);
    bool operator==(const UsernameUpdatedResponse&) const = default;
};

// "appearanceUpdated": user_id (required); border, avatar_effect, bubble, nameplate (texts);
// bubble_on_characters (bool). hasBubble / hasNameplate: whether the key is present at all, null
// included (present and null: removed; absent: unchanged).
struct AppearanceUpdatedResponse final : WebSocketResponse {
    AppearanceUpdatedResponse() : WebSocketResponse(QStringLiteral("appearanceUpdated")) {}
    QString userId;
    std::optional<QString> border;
    std::optional<QString> avatarEffect;
    std::optional<QString> bubble;
    bool hasBubble = false;
    std::optional<bool> bubbleOnCharacters;
    std::optional<QString> nameplate;
    bool hasNameplate = false;
    static AppearanceUpdatedResponse fromJson(const QJsonObject& json);
    bool operator==(const AppearanceUpdatedResponse&) const = default;
};

// "friendEvent", read from the object under "data" when that holds an object, else from the frame
// ("data" holding anything but an object or null rejects): event_type (default "unknown");
// from_user_id, from_username, from_picture, target_user_id (texts).
struct FriendEventResponse final : WebSocketResponse {
    FriendEventResponse() : WebSocketResponse(QStringLiteral("friendEvent")) {}
    QString eventType;
    std::optional<QString> fromUserId;
    std::optional<QString> fromUsername;
    std::optional<QString> fromPicture;
    std::optional<QString> targetUserId;
    static FriendEventResponse fromJson(const QJsonObject& json);
    bool operator==(const FriendEventResponse&) const = default;
};

// "creditsChanged", read from "data" or the frame as friendEvent: balance (number); reason (default "").
struct CreditsChangedResponse final : WebSocketResponse {
    CreditsChangedResponse() : WebSocketResponse(QStringLiteral("creditsChanged")) {}
    std::optional<qint64> balance;
    QString reason;
    static CreditsChangedResponse fromJson(const QJsonObject& json);
    bool operator==(const CreditsChangedResponse&) const = default;
};

// ---- AI ----

// "aiChunk": text (default ""); provider (default "venice").
struct AiChunkResponse final : WebSocketResponse {
    AiChunkResponse() : WebSocketResponse(QStringLiteral("aiChunk")) {}
    QString text;
    QString provider;
    static AiChunkResponse fromJson(const QJsonObject& json);
    bool operator==(const AiChunkResponse&) const = default;
};

// "aiDone": the end of an AI stream; one shared instance.
struct AiDoneResponse final : WebSocketResponse {
    AiDoneResponse() : WebSocketResponse(QStringLiteral("aiDone")) {}
    static const std::shared_ptr<const AiDoneResponse>& instance();
};

// "aiError": error (default "Unknown AI error"); ownKey (text: the failure concerns the user's own AI
// key); code kept only when it is a text (never rejects).
struct AiErrorResponse final : WebSocketResponse {
    AiErrorResponse() : WebSocketResponse(QStringLiteral("aiError")) {}
    QString error;
    std::optional<QString> ownKey;
    std::optional<QString> code;
    // The reply was held back by the service ("reply_held_back").
    bool heldBack() const { return code == QStringLiteral("reply_held_back"); }
    static AiErrorResponse fromJson(const QJsonObject& json);
    bool operator==(const AiErrorResponse&) const = default;
};

// "aiTyping": chatId then chat_id (required); characterId then character_id; isTyping then is_typing
// (default false).
struct AiTypingResponse final : WebSocketResponse {
    AiTypingResponse() : WebSocketResponse(QStringLiteral("aiTyping")) {}
    QString chatId;
    std::optional<QString> characterId;
    bool isTyping = false;
    static AiTypingResponse fromJson(const QJsonObject& json);
    bool operator==(const AiTypingResponse&) const = default;
};

// "aiResponseComplete": chatId then chat_id (required); creditsUsed then credits_used (integer,
// default 0).
struct AiResponseCompleteResponse final : WebSocketResponse {
    AiResponseCompleteResponse() : WebSocketResponse(QStringLiteral("aiResponseComplete")) {}
    QString chatId;
    qint64 creditsUsed = 0;
    static AiResponseCompleteResponse fromJson(const QJsonObject& json);
    bool operator==(const AiResponseCompleteResponse&) const = default;
};

// "estimateSummaryCost": creditsNeeded, inputTokens, outputTokens (integers, default 0).
struct EstimateSummaryCostResponse final : WebSocketResponse {
    EstimateSummaryCostResponse() : WebSocketResponse(QStringLiteral("estimateSummaryCost")) {}
    qint64 creditsNeeded = 0;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    static EstimateSummaryCostResponse fromJson(const QJsonObject& json);
    bool operator==(const EstimateSummaryCostResponse&) const = default;
};

// ---- Commands and games ----

// "commandReply": command, text (defaults "").
struct CommandReplyResponse final : WebSocketResponse {
    CommandReplyResponse() : WebSocketResponse(QStringLiteral("commandReply")) {}
    QString command;
    QString text;
    static CommandReplyResponse fromJson(const QJsonObject& json);
    bool operator==(const CommandReplyResponse&) const = default;
};

// "commandError": command (default ""); error (default "That command could not be run");
// temp_message_id, code, game (texts).
struct CommandErrorResponse final : WebSocketResponse {
    CommandErrorResponse() : WebSocketResponse(QStringLiteral("commandError")) {}
    QString command;
    QString error;
    std::optional<QString> tempMessageId;
    std::optional<QString> code;
    std::optional<QString> game;
    static CommandErrorResponse fromJson(const QJsonObject& json);
    bool operator==(const CommandErrorResponse&) const = default;
};

// "gameUpdated" (snake_case read first here): chat_id then chatId, message_id then messageId (defaults
// ""); content (default ""); game (none when unreadable, never rejects); updated_at (number, default 0).
struct GameUpdatedResponse final : WebSocketResponse {
    GameUpdatedResponse() : WebSocketResponse(QStringLiteral("gameUpdated")) {}
    QString chatId;
    QString messageId;
    QString content;
    std::optional<FarkleGame> game;
    qint64 updatedAt = 0;
    static GameUpdatedResponse fromJson(const QJsonObject& json);
    bool operator==(const GameUpdatedResponse&) const = default;
};

// ---- Connection ----

// "error": error (default "Unknown error"); temp_message_id, code (texts); retryable (bool); category,
// field, chat_id, message_id (texts).
struct ErrorResponse final : WebSocketResponse {
    ErrorResponse() : WebSocketResponse(QStringLiteral("error")) {}
    QString error;
    std::optional<QString> tempMessageId;
    std::optional<QString> code;
    std::optional<bool> retryable;
    std::optional<QString> category;
    std::optional<QString> field;
    std::optional<QString> chatId;
    std::optional<QString> messageId;

    // The content refusal this error carries, for the three refusal codes; none otherwise.
    std::optional<ContentRefusal> refusal() const;

    static ErrorResponse fromJson(const QJsonObject& json);
    bool operator==(const ErrorResponse&) const = default;
};

// "pong": consumed by the socket service, never published; one shared instance.
struct PongResponse final : WebSocketResponse {
    PongResponse() : WebSocketResponse(QStringLiteral("pong")) {}
    static const std::shared_ptr<const PongResponse>& instance();
};

// Any other kind: the whole object, with `action` the received kind or "unknown".
struct UnknownResponse final : WebSocketResponse {
    explicit UnknownResponse(QString kind, QJsonObject json = {})
        : WebSocketResponse(std::move(kind)), json(std::move(json)) {}
    QJsonObject json;
    bool operator==(const UnknownResponse&) const = default;
};

}  // namespace zt

Q_DECLARE_METATYPE(zt::WebSocketResponsePtr)
