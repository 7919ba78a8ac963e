// The chat service's reads of one chat's contents: message pages, one message, read receipts and
// readers, reaction changes, participants with the memory cache, attachment upload addresses and the
// chat's AI context.

#include <QJsonArray>
#include <QUrlQuery>

#include "core/services/chat_service.h"
#include "core/services/chat_service_wire.h"
#include "core/services/http_service.h"
#include "features/chat/data/datasources/chat_participant_cache_data_source.h"
#include "features/chat/data/models/message_page_reader.h"
#include "features/chat/domain/attachment.h"
#include "features/chat/domain/json_values.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;
using chatwire::decodeObject;
using chatwire::failStatus;
using chatwire::rethrowGuarded;

// The request shared by getMessages and getMessagePage, which differ only in how they read the
// body. It hands back the undecoded answer and does no wrapping of its own; both callers do that
// in their catch.
QCoro::Task<HttpResponse> ChatService::getMessagesAnswer(QString chatId, int limit,
                                                         std::optional<qint64> afterTimestamp,
                                                         std::optional<qint64> beforeTimestamp) {
    QUrlQuery query;
    // Each bound is left out when not given, and both may be sent together. A limit of 50 with
    // only beforeTimestamp 1000 asks for "messages?before=1000&limit=50".
    if (afterTimestamp) {
        query.addQueryItem(u"after"_s, QString::number(*afterTimestamp));
    }
    if (beforeTimestamp) {
        query.addQueryItem(u"before"_s, QString::number(*beforeTimestamp));
    }
    query.addQueryItem(u"limit"_s, QString::number(limit));
    HttpResponse r =
        co_await http_.get(url(chatPath(chatId) + u"/messages?"_s + query.toString(QUrl::FullyEncoded)));
    // Must precede the general check: both callers name ChatGoneException in rethrowGuarded, so a
    // chat that is gone stays distinct from a failed load.
    if (r.statusCode == 404) {
        throw ChatGoneException(chatId);
    }
    if (r.statusCode != 200) {
        failStatus(u"Failed to load messages: "_s, r.statusCode);
    }
    co_return r;
}

QCoro::Task<QList<QJsonObject>> ChatService::getMessages(QString chatId, int limit,
                                                         std::optional<qint64> afterTimestamp,
                                                         std::optional<qint64> beforeTimestamp) {
    try {
        const HttpResponse r = co_await getMessagesAnswer(chatId, limit, afterTimestamp, beforeTimestamp);
        co_return chatwire::objectsUnder(decodeObject(r), u"messages"_s);
    } catch (...) {
        rethrowGuarded<ChatGoneException>(u"Failed to load messages: "_s);
    }
}

// Reads the page in two stages: readMessagePage works on the bytes directly, and if it gives no
// result the body is decoded as a whole document and converted row by row. Both ways yield
// MessagePageRow values, so the caller cannot tell which one ran.
QCoro::Task<QList<MessagePageRow>> ChatService::getMessagePage(QString chatId, int limit,
                                                               std::optional<qint64> afterTimestamp,
                                                               std::optional<qint64> beforeTimestamp) {
    try {
        const HttpResponse r = co_await getMessagesAnswer(chatId, limit, afterTimestamp, beforeTimestamp);
        const QByteArray bytes = r.body.toUtf8();
        // This tests whether there is a result, not whether it has rows. An empty page that was
        // read is returned as it is and does not start the fallback.
        if (std::optional<QList<MessagePageRow>> rows = readMessagePage(bytes)) {
            co_return std::move(*rows);
        }
        QList<MessagePageRow> rows;
        for (const QJsonObject& row : chatwire::objectsUnder(decodeObject(r), u"messages"_s)) {
            rows.append(readDocumentRow(row));
        }
        co_return rows;
    } catch (...) {
        rethrowGuarded<ChatGoneException>(u"Failed to load messages: "_s);
    }
}

// nullopt covers both a 404 and a 200 whose "message" is missing or not an object. Any other
// status throws, so a caller can tell a message that is not there from a failed request.
QCoro::Task<std::optional<QJsonObject>> ChatService::getMessageById(QString chatId, QString messageId) {
    const HttpResponse r =
        co_await http_.get(url(chatPath(chatId) + u"/messages/"_s + HttpService::pathSegment(messageId)));
    if (r.statusCode == 404) {
        co_return std::nullopt;
    }
    if (r.statusCode != 200) {
        failStatus(u"Failed to load message: "_s, r.statusCode);
    }
    const QJsonValue message = decodeObject(r).value("message"_L1);
    if (!message.isObject()) {
        co_return std::nullopt;
    }
    co_return message.toObject();
}

// Failures of the request or of decoding never reach the caller. An empty map may therefore mean
// no receipts, a status other than 200 or an exception on the way.
QCoro::Task<QMap<QString, qint64>> ChatService::getReadReceipts(QString chatId) {
    QMap<QString, qint64> receipts;
    try {
        const HttpResponse r = co_await http_.get(url(chatPath(chatId) + u"/read-receipts"_s));
        if (r.statusCode != 200) {
            co_return receipts;
        }
        const QJsonObject map = decodeObject(r).value("readReceipts"_L1).toObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            // A time that is not a whole number drops only that user; the other receipts are kept.
            if (const std::optional<qint64> at = wire::wholeNumber(it.value())) {
                receipts.insert(it.key(), *at);
            }
        }
    } catch (...) {
        receipts.clear();  // receipts are a nicety: a failed read shows none
    }
    co_return receipts;
}

// The message is addressed by its sending time, not by its id. A reader without a string "user_id"
// is skipped, whereas one whose "read_at" does not read stays in the result without a time.
QCoro::Task<ChatService::Readers> ChatService::getMessageReaders(QString chatId, qint64 sentAtMs) {
    const HttpResponse r =
        co_await http_.get(url(chatPath(chatId) + u"/read-receipts/"_s + QString::number(sentAtMs)));
    if (r.statusCode != 200) {
        failStatus(u"Readers: "_s, r.statusCode);
    }
    Readers readers;
    for (const QJsonObject& reader : chatwire::objectsUnder(decodeObject(r), u"readers"_s)) {
        const QJsonValue user = reader.value("user_id"_L1);
        if (user.isString()) {
            readers.insert(user.toString(), wire::wholeNumber(reader.value("read_at"_L1)));
        }
    }
    co_return readers;
}

// Returns the decoded object unopened. A 404 gives nullopt, which differs from an object that
// lists no changes.
QCoro::Task<std::optional<QJsonObject>> ChatService::getReactionChanges(QString chatId, qint64 sinceMs) {
    const HttpResponse r =
        co_await http_.get(url(chatPath(chatId) + u"/reactions?since="_s + QString::number(sinceMs)));
    if (r.statusCode == 404) {
        co_return std::nullopt;
    }
    if (r.statusCode != 200) {
        failStatus(u"Failed to load reactions: "_s, r.statusCode);
    }
    co_return decodeObject(r);
}

// Looks in memory, then in the participant cache, then asks the service through getChat;
// forceRefresh skips the first two. A list found in the cache is copied into memory so that the
// next call ends at the first step.
QCoro::Task<QList<ChatParticipant>> ChatService::getChatParticipantsFull(QString chatId, bool forceRefresh) {
    if (!forceRefresh) {
        // A list held in memory counts even when it is empty, while an empty one from the
        // participant cache is passed over and leads to a request.
        if (const auto known = participantsByChat_.constFind(chatId); known != participantsByChat_.cend()) {
            co_return *known;
        }
        const std::optional<QList<ChatParticipant>> cached =
            co_await participantCache_.getCachedParticipants(chatId);
        if (cached && !cached->isEmpty()) {
            participantsByChat_.insert(chatId, *cached);
            co_return *cached;
        }
    }
    try {
        const QJsonObject chat = co_await getChat(chatId);
        const QJsonValue listed = chat.value("participants"_L1);
        // Without a participants array the call returns an empty list before touching either
        // cache, so the lists already known survive such an answer.
        if (!listed.isArray()) {
            co_return QList<ChatParticipant>{};
        }
        QList<ChatParticipant> fresh;
        for (const QJsonValue& v : listed.toArray()) {
            if (v.isObject() && !wire::isAbsent(v.toObject().value("user_id"_L1))) {
                fresh.append(ChatParticipant::fromJson(v.toObject()));
            }
        }
        // The earlier list is looked up after getChat has finished, because other calls can change
        // the map while this coroutine is suspended. It must also be read before cacheParticipants
        // below writes the new list for this chat.
        std::optional<QList<ChatParticipant>> known;
        if (const auto it = participantsByChat_.constFind(chatId); it != participantsByChat_.cend()) {
            known = *it;
        } else {
            known = participantCache_.getCachedParticipantsSync(chatId);
        }
        // Memory receives the fresh list merged with the earlier one, while the participant cache
        // and the caller get the fresh list alone. A later call that is not forced is answered
        // from the merged list and may differ from what is returned here.
        participantsByChat_.insert(
            chatId, known && !known->isEmpty() ? ChatParticipant::mergeForAttribution(fresh, *known) : fresh);
        co_await participantCache_.cacheParticipants(chatId, fresh);
        co_return fresh;
    } catch (...) {
        rethrowGuarded<>(u"Failed to load chat participants: "_s);
    }
}

// Answers without a request or a suspension, for callers that cannot wait. nullopt means nothing
// is known yet; a list found in the participant cache is also put in memory, where
// getChatParticipantsFull finds it.
std::optional<QList<ChatParticipant>> ChatService::getCachedParticipantsSync(const QString& chatId) {
    if (const auto it = participantsByChat_.constFind(chatId); it != participantsByChat_.cend()) {
        return *it;
    }
    std::optional<QList<ChatParticipant>> cached = participantCache_.getCachedParticipantsSync(chatId);
    if (!cached || cached->isEmpty()) {
        return std::nullopt;
    }
    participantsByChat_.insert(chatId, *cached);
    return cached;
}

QCoro::Task<ChatImageUploadInfo> ChatService::getMessageAttachmentUploadUrl(QString chatId, qint64 fileSize,
                                                                            QString fileType) {
    try {
        const QJsonObject body{{"file_type"_L1, fileType}, {"file_size"_L1, fileSize}};
        const HttpResponse r =
            co_await http_.post(url(chatPath(chatId) + u"/attachments/upload-url"_s), body);
        // A 400 is thrown as its own type with the server's reason. The fallback is an empty
        // string, so a missing reason adds no invented text.
        if (r.statusCode == 400) {
            throw AttachmentRejectedException(serverErrorMessage(r, QString()));
        }
        if (r.statusCode != 200) {
            failStatus(u"Failed to get attachment upload URL: "_s, r.statusCode);
        }
        co_return ChatImageUploadInfo::fromJson(decodeObject(r));
    } catch (...) {
        rethrowGuarded<AttachmentRejectedException>(u"Failed to get attachment upload URL: "_s);
    }
}

// Here nullopt is sent as an explicit JSON null, where updateCharacter would leave the key out. An
// empty string goes out as "" and so remains distinct from null.
QCoro::Task<void> ChatService::updateAiContext(QString chatId, std::optional<QString> aiContext) {
    try {
        const QJsonObject body{{"ai_context"_L1, aiContext ? QJsonValue(*aiContext) : QJsonValue()}};
        const HttpResponse r = co_await http_.put(url(chatPath(chatId) + u"/ai-context"_s), body);
        if (r.statusCode != 200) {
            failStatus(u"Failed to update AI context: "_s, r.statusCode);
        }
    } catch (...) {
        rethrowGuarded<>(u"Failed to update AI context: "_s);
    }
}

}  // namespace zt
