// "newMessage" frames, the largest and most frequent the socket delivers, read straight from their
// bytes. Any frame of another kind, and any message with a part the byte reader leaves to the
// document (a dice roll, a chat event, a game, a coin flip, a safety warning, a fraction, an unusual
// attachment, a key written twice), is declined and read through a document as before, so both
// routes give the same event.

#include "core/models/websocket_response.h"
#include "core/services/transport_log.h"
#include "features/chat/data/models/json_cursor.h"
#include "features/chat/domain/json_values.h"

namespace zt {

namespace {

using jsonfast::Cursor;
using jsonfast::Invalid;
using jsonfast::keyIs;
using jsonfast::markSeen;
using jsonfast::Unsupported;

WebSocketMessagePayload readPayload(Cursor& c) {
    enum : unsigned {
        kType = 1u << 0,
        kCreated = 1u << 1,
        kUpdated = 1u << 2,
        kTtl = 1u << 3,
        kRequired = kType | kCreated | jsonfast::kSharedRequired,
    };
    WebSocketMessagePayload p;
    unsigned seen = 0;
    qsizetype skipped = 0;
    c.expect('{');
    if (!c.take('}')) {
        do {
            const QByteArrayView key = c.plainKey();
            if (keyIs(key, "message_type")) {
                markSeen(seen, kType);
                p.messageType = c.requiredText();
            } else if (keyIs(key, "created_at")) {
                markSeen(seen, kCreated);
                p.createdAt = c.wholeNumber();
                if (!wire::instantFromEither(p.createdAt)) {
                    throw Unsupported{};  // the document reader refuses it, with its reason
                }
            } else if (keyIs(key, "updated_at")) {
                markSeen(seen, kUpdated);
                if (!c.takeNull()) {
                    p.updatedAt = c.wholeNumber();
                }
            } else if (keyIs(key, "ttl")) {
                markSeen(seen, kTtl);
                p.ttl = c.takeNull() ? 0 : c.wholeNumber();
            } else if (!jsonfast::readSharedField(c, key, p, seen, skipped)) {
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
