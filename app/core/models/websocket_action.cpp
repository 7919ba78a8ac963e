/*
 * Turns each client request into the ordered object that is written to the socket. Every toJson
 * starts from frame, which puts "action" first, and then inserts its keys in the order they are to
 * appear, so reordering the insert calls changes the text that is sent. Optional fields go through
 * insertWhenSet, which leaves the key out instead of writing null. No method checks its values;
 * ids and texts are written as they were given.
 */
#include "core/models/websocket_action.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// Has to be the start of each frame, since later inserts append behind the key set here.
OrderedJsonObject frame(const QString& action) {
    OrderedJsonObject o;
    o.insert(u"action"_s, action);
    return o;
}

// Tests whether a value is present, not whether it has text: an optional holding "" is still
// written as an empty string.
void insertWhenSet(OrderedJsonObject& o, const QString& key, const std::optional<QString>& value) {
    if (value) {
        o.insert(key, *value);
    }
}

}  // namespace

// Kept out of the header: as the first virtual that is neither inline nor pure, it lets common
// ABIs emit the class's vtable in this file alone.
WebSocketAction::~WebSocketAction() = default;

OrderedJsonObject JoinChatAction::toJson() const {
    OrderedJsonObject o = frame(u"joinChat"_s);
    o.insert(u"chat_id"_s, chatId);
    return o;
}

// The request has no fields, so one constant object serves all callers. It is created on the first
// call, and the language makes that initialisation thread-safe.
const LeaveChatAction& LeaveChatAction::instance() {
    static const LeaveChatAction shared;
    return shared;
}

OrderedJsonObject LeaveChatAction::toJson() const {
    return frame(u"leaveChat"_s);
}

const PingAction& PingAction::instance() {
    static const PingAction shared;
    return shared;
}

OrderedJsonObject PingAction::toJson() const {
    return frame(u"ping"_s);
}

// Inside the parentheses a name means the parameter, outside it the member. The parameters are
// moved from, so code added to the body should read the members.
SendMessageAction::SendMessageAction(QString chatId, QString content, MessageType messageType,
                                     QList<Attachment> attachments, std::optional<QString> characterId,
                                     QString tempMessageId, std::optional<QString> replyToMessageId,
                                     QList<Mention> mentions, bool aiBlocked)
    : chatId(std::move(chatId)),
      content(std::move(content)),
      messageType(messageType),
      attachments(std::move(attachments)),
      characterId(std::move(characterId)),
      tempMessageId(std::move(tempMessageId)),
      replyToMessageId(std::move(replyToMessageId)),
      mentions(std::move(mentions)),
      aiBlocked(aiBlocked) {}

// Keys that are left out do not disturb the order of the rest. A plain message has action,
// chat_id, content, message_type, attachments and temp_message_id, with character_id slotting in
// before the last when set.
OrderedJsonObject SendMessageAction::toJson() const {
    OrderedJsonObject o = frame(u"sendMessage"_s);
    o.insert(u"chat_id"_s, chatId);
    o.insert(u"content"_s, content);
    o.insert(u"message_type"_s, messageTypeName(messageType));
    QJsonArray list;
    for (const Attachment& attachment : attachments) {
        list.append(attachment.toJson());
    }
    // Inserted outside any condition, so a message without attachments carries [] here, unlike
    // mentions below.
    o.insert(u"attachments"_s, list);
    insertWhenSet(o, u"character_id"_s, characterId);
    o.insert(u"temp_message_id"_s, tempMessageId);
    insertWhenSet(o, u"reply_to_message_id"_s, replyToMessageId);
    if (!mentions.isEmpty()) {
        // The short form: the service fills in who plays a character itself.
        QJsonArray items;
        for (const Mention& mention : mentions) {
            // Each item is a QJsonObject, so its keys come out sorted as id, kind, name, whatever
            // order they are listed in here. Only the outer frame keeps insertion order.
            items.append(QJsonObject{{u"kind"_s, mentionKindName(mention.kind)},
                                     {u"id"_s, mention.id},
                                     {u"name"_s, mention.name}});
        }
        o.insert(u"mentions"_s, items);
    }
    // False is expressed by the missing key; the frame never contains "ai_blocked":false.
    if (aiBlocked) {
        o.insert(u"ai_blocked"_s, true);
    }
    return o;
}

OrderedJsonObject EditMessageAction::toJson() const {
    OrderedJsonObject o = frame(u"editMessage"_s);
    o.insert(u"chat_id"_s, chatId);
    o.insert(u"message_id"_s, messageId);
    o.insert(u"content"_s, content);
    return o;
}

OrderedJsonObject DeleteMessageAction::toJson() const {
    OrderedJsonObject o = frame(u"deleteMessage"_s);
    o.insert(u"chat_id"_s, chatId);
    o.insert(u"message_id"_s, messageId);
    return o;
}

OrderedJsonObject ReactToMessageAction::toJson() const {
    OrderedJsonObject o = frame(u"reactToMessage"_s);
    o.insert(u"chat_id"_s, chatId);
    o.insert(u"message_id"_s, messageId);
    o.insert(u"reaction"_s, reaction);
    // One action covers both directions, and the flag picks the word: true gives "add", false
    // gives "remove".
    o.insert(u"op"_s, add ? u"add"_s : u"remove"_s);
    return o;
}

OrderedJsonObject ReadUpToAction::toJson() const {
    OrderedJsonObject o = frame(u"readUpTo"_s);
    o.insert(u"chat_id"_s, chatId);
    // Passed as a 64-bit integer, which Qt 6 keeps exact, so a millisecond value such as
    // 1700000000000 is written with all its digits.
    o.insert(u"timestamp"_s, timestamp);
    return o;
}

OrderedJsonObject TypingAction::toJson() const {
    OrderedJsonObject o = frame(u"typing"_s);
    o.insert(u"chat_id"_s, chatId);
    o.insert(u"is_typing"_s, isTyping);
    // A stop frame names no character even if one was given: with isTyping false and a characterId
    // set, the keys are action, chat_id and is_typing.
    if (isTyping) {
        insertWhenSet(o, u"character_id"_s, characterId);
    }
    return o;
}

OrderedJsonObject AiSummarizeAction::toJson() const {
    OrderedJsonObject o = frame(u"aiSummarize"_s);
    o.insert(u"chat_id"_s, chatId);
    o.insert(u"locale"_s, locale);
    return o;
}

OrderedJsonObject EstimateSummaryCostAction::toJson() const {
    OrderedJsonObject o = frame(u"estimateSummaryCost"_s);
    o.insert(u"chat_id"_s, chatId);
    return o;
}

OrderedJsonObject AiRespondAction::toJson() const {
    OrderedJsonObject o = frame(u"aiRespond"_s);
    o.insert(u"chat_id"_s, chatId);
    // A plain string rather than an optional, so the key is present in each of these frames, even
    // for an empty id.
    o.insert(u"character_id"_s, characterId);
    o.insert(u"locale"_s, locale);
    return o;
}

OrderedJsonObject AiEvaluateTurnAction::toJson() const {
    OrderedJsonObject o = frame(u"aiEvaluateTurn"_s);
    o.insert(u"chat_id"_s, chatId);
    o.insert(u"locale"_s, locale);
    return o;
}

OrderedJsonObject AiQaAction::toJson() const {
    OrderedJsonObject o = frame(u"aiQa"_s);
    o.insert(u"chat_id"_s, chatId);
    o.insert(u"question"_s, question);
    // The array is nested as it is. Its objects are QJsonObjects, so "content" is written before
    // "role".
    o.insert(u"conversation_history"_s, conversationHistory);
    o.insert(u"locale"_s, locale);
    return o;
}

OrderedJsonObject CommandAction::toJson() const {
    OrderedJsonObject o = frame(u"command"_s);
    o.insert(u"chat_id"_s, chatId);
    o.insert(u"name"_s, name);
    o.insert(u"args"_s, args);
    // Written even when the caller left the default, which gives "" instead of a missing key.
    o.insert(u"theme_id"_s, themeId);
    insertWhenSet(o, u"character_id"_s, characterId);
    // Already text here, so it is sent unchanged, whereas sendMessage converts its enum through
    // messageTypeName.
    insertWhenSet(o, u"message_type"_s, messageType);
    insertWhenSet(o, u"temp_message_id"_s, tempMessageId);
    return o;
}

}  // namespace zt
