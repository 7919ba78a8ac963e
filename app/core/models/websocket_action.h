#pragma once
// What the client writes on the realtime socket: one JSON object per text frame, keyed by "action".
// Each request is a small immutable value; `toJson` gives its object with the keys in their fixed order
// ("action" first). There is no envelope, counter or request id: answers come back as events
// (websocket_response.h) that are not matched to requests.
//
// Presence rules: keys documented "always" are written in every frame (null when the field is none);
// keys documented "when set" are left out when the field is none.

#include <QJsonArray>
#include <QList>
#include <QString>
#include <optional>

#include "core/models/ordered_json.h"
#include "features/chat/domain/attachment.h"
#include "features/chat/domain/mention.h"
#include "features/chat/domain/message.h"

namespace zt {

class WebSocketAction {
public:
    virtual ~WebSocketAction();
    // A new object whose first key is "action". Never fails.
    virtual OrderedJsonObject toJson() const = 0;

protected:
    WebSocketAction() = default;
    WebSocketAction(const WebSocketAction&) = default;
    WebSocketAction& operator=(const WebSocketAction&) = default;
};

// {"action":"joinChat","chat_id"}
class JoinChatAction final : public WebSocketAction {
public:
    explicit JoinChatAction(QString chatId) : chatId(std::move(chatId)) {}
    OrderedJsonObject toJson() const override;
    QString chatId;
    bool operator==(const JoinChatAction&) const = default;
};

// {"action":"leaveChat"}
class LeaveChatAction final : public WebSocketAction {
public:
    static const LeaveChatAction& instance();
    OrderedJsonObject toJson() const override;
};

// {"action":"ping"}
class PingAction final : public WebSocketAction {
public:
    static const PingAction& instance();
    OrderedJsonObject toJson() const override;
};

// "sendMessage": chat_id, content, message_type, attachments (always, [] when none), character_id
// (when set), temp_message_id (always), reply_to_message_id (when set), mentions (only when there is
// at least one; each exactly {"kind","id","name"}), ai_blocked (only when true).
class SendMessageAction final : public WebSocketAction {
public:
    SendMessageAction(QString chatId, QString content, MessageType messageType, QList<Attachment> attachments,
                      std::optional<QString> characterId, QString tempMessageId,
                      std::optional<QString> replyToMessageId = std::nullopt, QList<Mention> mentions = {},
                      bool aiBlocked = false);
    OrderedJsonObject toJson() const override;

    QString chatId;
    QString content;
    MessageType messageType;
    QList<Attachment> attachments;
    std::optional<QString> characterId;
    QString tempMessageId;
    std::optional<QString> replyToMessageId;
    QList<Mention> mentions;
    bool aiBlocked;
    bool operator==(const SendMessageAction&) const = default;
};

// "editMessage": chat_id, message_id, content.
class EditMessageAction final : public WebSocketAction {
public:
    EditMessageAction(QString chatId, QString messageId, QString content)
        : chatId(std::move(chatId)), messageId(std::move(messageId)), content(std::move(content)) {}
    OrderedJsonObject toJson() const override;
    QString chatId;
    QString messageId;
    QString content;
    bool operator==(const EditMessageAction&) const = default;
};

// "deleteMessage": chat_id, message_id.
class DeleteMessageAction final : public WebSocketAction {
public:
    DeleteMessageAction(QString chatId, QString messageId)
        : chatId(std::move(chatId)), messageId(std::move(messageId)) {}
    OrderedJsonObject toJson() const override;
    QString chatId;
    QString messageId;
    bool operator==(const DeleteMessageAction&) const = default;
};

// "reactToMessage": chat_id, message_id, reaction, op ("add" when adding, else "remove").
class ReactToMessageAction final : public WebSocketAction {
public:
    ReactToMessageAction(QString chatId, QString messageId, QString reaction, bool add)
        : chatId(std::move(chatId)),
          messageId(std::move(messageId)),
          reaction(std::move(reaction)),
          add(add) {}
    OrderedJsonObject toJson() const override;
    QString chatId;
    QString messageId;
    QString reaction;
    bool add;
    bool operator==(const ReactToMessageAction&) const = default;
};

// "readUpTo": chat_id, timestamp (epoch milliseconds).
class ReadUpToAction final : public WebSocketAction {
public:
    ReadUpToAction(QString chatId, qint64 timestamp) : chatId(std::move(chatId)), timestamp(timestamp) {}
    OrderedJsonObject toJson() const override;
    QString chatId;
    qint64 timestamp;
    bool operator==(const ReadUpToAction&) const = default;
};

// "typing": chat_id, is_typing, character_id only while typing and when set.
class TypingAction final : public WebSocketAction {
public:
    TypingAction(QString chatId, bool isTyping, std::optional<QString> characterId = std::nullopt)
        : chatId(std::move(chatId)), isTyping(isTyping), characterId(std::move(characterId)) {}
    OrderedJsonObject toJson() const override;
    QString chatId;
    bool isTyping;
    std::optional<QString> characterId;
    bool operator==(const TypingAction&) const = default;
};

// "aiSummarize": chat_id, locale.
class AiSummarizeAction final : public WebSocketAction {
public:
    AiSummarizeAction(QString chatId, QString locale)
        : chatId(std::move(chatId)), locale(std::move(locale)) {}
    OrderedJsonObject toJson() const override;
    QString chatId;
    QString locale;
    bool operator==(const AiSummarizeAction&) const = default;
};

// "estimateSummaryCost": chat_id.
class EstimateSummaryCostAction final : public WebSocketAction {
public:
    explicit EstimateSummaryCostAction(QString chatId) : chatId(std::move(chatId)) {}
    OrderedJsonObject toJson() const override;
    QString chatId;
    bool operator==(const EstimateSummaryCostAction&) const = default;
};

// "aiRespond": chat_id, character_id (the character that is to answer), locale.
class AiRespondAction final : public WebSocketAction {
public:
    AiRespondAction(QString chatId, QString characterId, QString locale)
        : chatId(std::move(chatId)), characterId(std::move(characterId)), locale(std::move(locale)) {}
    OrderedJsonObject toJson() const override;
    QString chatId;
    QString characterId;
    QString locale;
    bool operator==(const AiRespondAction&) const = default;
};

// "aiEvaluateTurn": chat_id, locale.
class AiEvaluateTurnAction final : public WebSocketAction {
public:
    AiEvaluateTurnAction(QString chatId, QString locale)
        : chatId(std::move(chatId)), locale(std::move(locale)) {}
    OrderedJsonObject toJson() const override;
    QString chatId;
    QString locale;
    bool operator==(const AiEvaluateTurnAction&) const = default;
};

// "aiQa": chat_id, question, conversation_history (objects {"role","content"}, sent unchanged), locale.
class AiQaAction final : public WebSocketAction {
public:
    AiQaAction(QString chatId, QString question, QJsonArray conversationHistory, QString locale)
        : chatId(std::move(chatId)),
          question(std::move(question)),
          conversationHistory(std::move(conversationHistory)),
          locale(std::move(locale)) {}
    OrderedJsonObject toJson() const override;
    QString chatId;
    QString question;
    QJsonArray conversationHistory;
    QString locale;
    bool operator==(const AiQaAction&) const = default;
};

// "command": chat_id, name, args, theme_id (always; "" by default), then character_id, message_type and
// temp_message_id when set.
class CommandAction final : public WebSocketAction {
public:
    CommandAction(QString chatId, QString name, QString args, QString themeId = {},
                  std::optional<QString> characterId = std::nullopt,
                  std::optional<QString> messageType = std::nullopt,
                  std::optional<QString> tempMessageId = std::nullopt)
        : chatId(std::move(chatId)),
          name(std::move(name)),
          args(std::move(args)),
          themeId(std::move(themeId)),
          characterId(std::move(characterId)),
          messageType(std::move(messageType)),
          tempMessageId(std::move(tempMessageId)) {}
    OrderedJsonObject toJson() const override;
    QString chatId;
    QString name;
    QString args;
    QString themeId;
    std::optional<QString> characterId;
    std::optional<QString> messageType;
    std::optional<QString> tempMessageId;
    bool operator==(const CommandAction&) const = default;
};

}  // namespace zt
