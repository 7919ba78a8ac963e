// "newMessage" frames, the largest and most frequent the socket delivers, read straight from their
// bytes. Any frame of another kind, and any message with a part the byte reader leaves to the
// document (a dice roll, a chat event, a game, a coin flip, a safety warning, a fraction, an unusual
// attachment, a key written twice), is declined and read through a document as before, so both
// routes give the same event.

#include "core/models/websocket_response.h"
#include "core/services/transport_log.h"
#include "features/chat/data/models/json_cursor.h"

namespace zt {

namespace {

using jsonfast::Cursor;
using jsonfast::Invalid;
using jsonfast::keyIs;
using jsonfast::markSeen;
using jsonfast::Unsupported;

WebSocketMessagePayload readPayload(Cursor& c) {
    enum : unsigned {
        kMessageId = 1u << 0,
        kChatId = 1u << 1,
        kUserId = 1u << 2,
        kContent = 1u << 3,
        kType = 1u << 4,
        kCharacter = 1u << 5,
        kCreated = 1u << 6,
        kUpdated = 1u << 7,
        kEdited = 1u << 8,
        kDeleted = 1u << 9,
        kTtl = 1u << 10,
        kAttachments = 1u << 11,
        kReply = 1u << 12,
        kTrigger = 1u << 13,
        kUsername = 1u << 14,
        kMentions = 1u << 15,
        kRequired = kMessageId | kChatId | kUserId | kContent | kType | kCreated,
    };
    WebSocketMessagePayload p;
    unsigned seen = 0;
    qsizetype skipped = 0;
    c.expect('{');
    if (!c.take('}')) {
        do {
            const QByteArrayView key = c.plainKey();
            if (keyIs(key, "message_id")) {
                markSeen(seen, kMessageId);
                p.messageId = c.requiredText();
            } else if (keyIs(key, "chat_id")) {
                markSeen(seen, kChatId);
                p.chatId = c.requiredText();
            } else if (keyIs(key, "user_id")) {
                markSeen(seen, kUserId);
                p.userId = c.requiredText();
            } else if (keyIs(key, "content")) {
                markSeen(seen, kContent);
                p.content = c.requiredText();
            } else if (keyIs(key, "message_type")) {
                markSeen(seen, kType);
                p.messageType = c.requiredText();
            } else if (keyIs(key, "character_id")) {
                markSeen(seen, kCharacter);
                p.characterId = c.textOrNull();
            } else if (keyIs(key, "created_at")) {
                markSeen(seen, kCreated);
                p.createdAt = c.wholeNumber();
            } else if (keyIs(key, "updated_at")) {
                markSeen(seen, kUpdated);
                if (!c.takeNull()) {
                    p.updatedAt = c.wholeNumber();
                }
            } else if (keyIs(key, "edited")) {
                markSeen(seen, kEdited);
                p.edited = c.truth(false);
            } else if (keyIs(key, "deleted")) {
                markSeen(seen, kDeleted);
                p.deleted = c.truth(false);
            } else if (keyIs(key, "ttl")) {
                markSeen(seen, kTtl);
                p.ttl = c.takeNull() ? 0 : c.wholeNumber();
            } else if (keyIs(key, "reply_to_message_id")) {
                markSeen(seen, kReply);
                p.replyToMessageId = c.textOrNull();
            } else if (keyIs(key, "triggered_by")) {
                markSeen(seen, kTrigger);
                p.triggeredBy = c.textOrNull();
            } else if (keyIs(key, "username")) {
                markSeen(seen, kUsername);
                p.username = c.textOrNull();
            } else if (keyIs(key, "attachments")) {
                markSeen(seen, kAttachments);
                if (c.takeNull()) {
                    continue;
                }
                if (c.peek() != '[') {
                    throw Unsupported{};
                }
                c.expect('[');
                if (!c.take(']')) {
                    do {
                        if (c.peek() != '{') {
                            c.skipValue();  // not an attachment: only itself is dropped
                            ++skipped;
                            continue;
                        }
                        p.attachments.append(jsonfast::readAttachment(c));
                    } while (c.take(','));
                    c.expect(']');
                }
            } else if (keyIs(key, "mentions")) {
                markSeen(seen, kMentions);
                p.mentions = jsonfast::readMentions(c);
            } else if (keyIs(key, "dice_roll") || keyIs(key, "chat_event") || keyIs(key, "game") ||
                       keyIs(key, "coin_flip") || keyIs(key, "safety_warning")) {
                if (!c.takeNull()) {
                    throw Unsupported{};
                }
            } else {
                c.skipValue();
            }
        } while (c.take(','));
        c.expect('}');
    }
    if ((seen & kRequired) != kRequired) {
        throw Unsupported{};
    }
    if (skipped > 0) {
        qCDebug(lcTransport).noquote() << QStringLiteral("newMessage %1: skipped %2 unreadable attachment(s)")
                                              .arg(p.messageId)
                                              .arg(skipped);
    }
    return p;
}

}  // namespace

std::optional<WebSocketResponsePtr> WebSocketResponse::fromFrame(QByteArrayView frame) {
    Cursor c(frame.data(), frame.data() + frame.size());
    try {
        auto event = std::make_shared<NewMessageResponse>();
        bool action = false;
        bool message = false;
        bool temp = false;
        c.expect('{');
        if (!c.take('}')) {
            do {
                const QByteArrayView key = c.plainKey();
                if (keyIs(key, "action")) {
                    if (action || c.peek() != '"' || c.text() != QLatin1String("newMessage")) {
                        return std::nullopt;
                    }
                    action = true;
                } else if (keyIs(key, "message")) {
                    if (message || c.peek() != '{') {
                        return std::nullopt;
                    }
                    message = true;
                    event->message = readPayload(c);
                } else if (keyIs(key, "temp_message_id")) {
                    if (temp) {
                        return std::nullopt;
                    }
                    temp = true;
                    event->tempMessageId = c.textOrNull();
                } else {
                    c.skipValue();
                }
            } while (c.take(','));
            c.expect('}');
        }
        if (!action || !message || !c.atEnd()) {
            return std::nullopt;
        }
        return WebSocketResponsePtr(std::move(event));
    } catch (const Invalid&) {
        return std::nullopt;
    } catch (const Unsupported&) {
        return std::nullopt;
    }
}

}  // namespace zt
