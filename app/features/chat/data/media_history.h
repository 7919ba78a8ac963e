#pragma once
// Paging through a chat's media and link messages for the media history views.
//
//     MediaHistoryPage page = co_await loadMediaPage(http, chatBase, chatId, MediaHistoryKind::media,
//                                                    std::nullopt, 30);
//     while (page.nextBefore) page = co_await loadMediaPage(..., page.nextBefore, 30);

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include "features/chat/data/models/message_model.h"
#include "features/chat/domain/attachment.h"

namespace zt {

class HttpService;

// The tabs of the media history; the name is the wire value of the query "kind".
enum class MediaHistoryKind { media, links, files };
QString mediaHistoryKindName(MediaHistoryKind kind);
// Whether the tab lists the attachment: pictures, videos and GIFs for media, files and voice
// messages for files, none for links (those come from the text). Stickers belong to no tab.
bool mediaHistoryHolds(MediaHistoryKind kind, AttachmentType type);

struct MediaHistoryPage {
    QList<MessageModel> messages;
    std::optional<qint64> nextBefore;  // none: no older page
};

// GET <chatBaseUrl>/chats/<id>/media?kind=…&limit=…[&before=…]. 404 gives an empty page; another
// status but 200 fails with "Media page failed: " + status. Rows that are not objects are skipped.
QCoro::Task<MediaHistoryPage> loadMediaPage(HttpService& http, QString chatBaseUrl, QString chatId,
                                            MediaHistoryKind kind, std::optional<qint64> before, int limit);

struct MessageLink {
    Message message;
    QString shown;
    QUrl uri;
};

// One record per link of the message's text, in text order.
QList<MessageLink> linksIn(const Message& message);

}  // namespace zt
