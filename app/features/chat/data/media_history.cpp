/*
 * Fetches pages of a chat's media history and picks the links out of message text. loadMediaPage()
 * turns the kind, limit and cursor into a query, converts the returned rows to messages and passes
 * the service's next cursor back. No paging state is kept here: the caller carries nextBefore from
 * one call to the next. The attachment filter and the link extraction work on data already loaded
 * and make no requests.
 */
#include "features/chat/data/media_history.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include "core/errors/app_exception.h"
#include "core/services/http_service.h"
#include "features/chat/domain/json_values.h"
#include "features/chat/domain/message_text.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

QString mediaHistoryKindName(MediaHistoryKind kind) {
    switch (kind) {
        case MediaHistoryKind::media:
            return u"media"_s;
        case MediaHistoryKind::links:
            return u"links"_s;
        case MediaHistoryKind::files:
            return u"files"_s;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new kind is not handled.
    return u"media"_s;
}

bool mediaHistoryHolds(MediaHistoryKind kind, AttachmentType type) {
    switch (kind) {
        case MediaHistoryKind::media:
            return type == AttachmentType::image || type == AttachmentType::video ||
                   type == AttachmentType::gif;
        case MediaHistoryKind::files:
            return type == AttachmentType::file || type == AttachmentType::audio;
        case MediaHistoryKind::links:
            return false;
    }
    return false;
}

// The strings are taken by value and so live in the coroutine frame during the request; `http` is
// a reference and must outlive the task.
QCoro::Task<MediaHistoryPage> loadMediaPage(HttpService& http, QString chatBaseUrl, QString chatId,
                                            MediaHistoryKind kind, std::optional<qint64> before, int limit) {
    QUrlQuery query;
    query.addQueryItem(u"kind"_s, mediaHistoryKindName(kind));
    query.addQueryItem(u"limit"_s, QString::number(limit));
    if (before) {
        query.addQueryItem(u"before"_s, QString::number(*before));
    }
    const QString url = chatBaseUrl + u"/chats/"_s + HttpService::pathSegment(chatId) + u"/media?"_s +
                        query.toString(QUrl::FullyEncoded);
    const HttpResponse response = co_await http.get(url);
    // The empty page carries no cursor, so a caller's paging loop ends here.
    if (response.statusCode == 404) {
        co_return MediaHistoryPage{};
    }
    if (response.statusCode != 200) {
        throw Exception::http(response.statusCode,
                              u"Media page failed: "_s + QString::number(response.statusCode));
    }
    // A body that is not a JSON object reads as an empty one, which gives a page without messages
    // instead of an error.
    const QJsonObject answer = QJsonDocument::fromJson(response.body.toUtf8()).object();
    MediaHistoryPage page;
    for (const QJsonValue& row : answer.value("messages"_L1).toArray()) {
        if (!row.isObject()) {
            continue;
        }
        try {
            page.messages.append(MessageModel::fromJson(row.toObject()));
        } catch (const std::exception&) {
            // A malformed row takes down only itself.
        }
    }
    // The cursor comes from the answer and not from the last row kept. A page can therefore be
    // short, or even empty after skipped rows, and still lead to an older one; callers should stop
    // on a missing cursor, not on a low count.
    page.nextBefore = wire::wholeNumber(answer.value("next_before"_L1));
    co_return page;
}

// Every record holds its own copy of the message, so a text with three links gives three copies.
// Pieces of plain text between links are passed over.
QList<MessageLink> linksIn(const Message& message) {
    QList<MessageLink> links;
    for (const LinkPiece& piece : splitLinks(message.content)) {
        if (piece.link) {
            links.append(MessageLink{message, piece.text, *piece.link});
        }
    }
    return links;
}

}  // namespace zt
