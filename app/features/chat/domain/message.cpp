/*
 * Converts message types and safety warnings to and from their wire names, and makes changed
 * copies of a message. Unknown type names and warning kinds fall back to ic and money instead of
 * failing.
 */
#include "features/chat/domain/message.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

QString messageTypeName(MessageType type) {
    switch (type) {
        case MessageType::ic:
            return u"ic"_s;
        case MessageType::ooc:
            return u"ooc"_s;
        case MessageType::narrator:
            return u"narrator"_s;
        case MessageType::system:
            return u"system"_s;
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can point
    // out a type that was added without a name.
    return u"ic"_s;
}

MessageType parseMessageType(const std::optional<QString>& text) {
    if (!text) {
        return MessageType::ic;
    }
    const QString t = text->toLower();
    if (t == "ooc"_L1) {
        return MessageType::ooc;
    }
    if (t == "narrator"_L1) {
        return MessageType::narrator;
    }
    if (t == "system"_L1) {
        return MessageType::system;
    }
    return MessageType::ic;
}

std::optional<SafetyWarning> safetyWarningFromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    // The comparison is exact in case and type, so "Selling" or a missing "kind" gives money.
    return json.toObject().value("kind"_L1) == QJsonValue(u"selling"_s) ? SafetyWarning::selling
                                                                        : SafetyWarning::money;
}

QJsonObject safetyWarningToJson(SafetyWarning warning) {
    return QJsonObject{{"kind"_L1, warning == SafetyWarning::selling ? u"selling"_s : u"money"_s}};
}

// Fields that Changes does not list, such as the mentions, come over from this message as they
// are. A present but empty list or content does replace the old one.
Message Message::copyWith(const Changes& c) const {
    Message m = *this;
    if (c.messageId) {
        m.messageId = *c.messageId;
    }
    if (c.content) {
        m.content = *c.content;
    }
    if (c.updatedAt) {
        m.updatedAt = c.updatedAt;
    }
    if (c.edited) {
        m.edited = *c.edited;
    }
    if (c.deleted) {
        m.deleted = *c.deleted;
    }
    if (c.status) {
        m.status = *c.status;
    }
    if (c.attachments) {
        m.attachments = *c.attachments;
    }
    if (c.replyToMessageId) {
        m.replyToMessageId = c.replyToMessageId;
    }
    if (c.reactions) {
        m.reactions = *c.reactions;
    }
    if (c.game) {
        m.game = c.game;
    }
    if (c.safetyWarning) {
        m.safetyWarning = c.safetyWarning;
    }
    return m;
}

}  // namespace zt
