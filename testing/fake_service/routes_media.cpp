// The stand-in's media objects, CDN copies and media history (media_state.h).

#include <QFile>
#include <QRegularExpression>
#include <utility>

#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/media_state.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/upload_store.h"
#include "testing/fake_service/world.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// Uses the Host header of the request, so the client is sent back to the address it already
// reached the service by. The path must match the "/cdn/<key>" route: for Host "localhost:8080"
// and key "k1" it ends in "/cdn/k1".
QString cdnAddress(const Request& request, const QString& key) {
    return u"http://"_s + QString::fromUtf8(request.header("Host")) + base::media + u"/cdn/"_s + key;
}

Reply image(FakeService& service, const Request& request) {
    MediaState& state = service.state<MediaState>();
    const QString id = request.param(u"id"_s);
    const auto it = state.images.find(id);
    // An id the state does not know may still be a seeded picture. That one is active from the
    // first ask and nothing is counted for it.
    if (it == state.images.end()) {
        if (!seedFileOfImage(id).isEmpty()) {
            return Reply::json(QJsonObject{
                {"image_id"_L1, id}, {"cdn_url"_L1, cdnAddress(request, id)}, {"status"_L1, u"active"_s}});
        }
        return Reply::error(404, u"Image not found"_s);
    }
    MediaState::Image& img = it->second;
    // This GET changes state: the ask is counted before it is compared. With pendingAsks at 2, the
    // first and second asks answer "pending" and the third "active".
    ++img.asks;
    // Without a key of its own, the image is found on the CDN under its id.
    const QString cdnKey = img.cdnKey.isEmpty() ? id : img.cdnKey;
    const QString status = img.asks <= img.pendingAsks ? u"pending"_s : u"active"_s;
    const QString cdnUrl = cdnAddress(request, cdnKey);
    // With withoutCdnUrl set, the field is still there but holds an empty string.
    return Reply::json(QJsonObject{
        {"image_id"_L1, id}, {"cdn_url"_L1, img.withoutCdnUrl ? QString() : cdnUrl}, {"status"_L1, status}});
}

// Looks in a fixed order: seeded file, readiness, uploaded bytes, fixed filler. Seeded pictures
// need no entry in cdnReady.
Reply cdn(FakeService& service, const Request& request) {
    const QString key = request.param(u"key"_s);
    if (const QString file = seedFileOfImage(key); !file.isEmpty()) {
        return seedFileReply(file);
    }
    const MediaState& state = service.state<MediaState>();
    // An upload alone is not enough: its key must also be in cdnReady. The status that image()
    // reports is worked out separately, so an image can be "active" there and still be answered
    // 404 here.
    if (!state.cdnReady.contains(key)) {
        return Reply::error(404, u"Not on the CDN yet"_s);
    }
    const UploadStore& uploads = service.state<UploadStore>();
    // Uploads are looked up by the CDN key itself. One stored without a content type is sent as
    // PNG.
    if (const auto upload = uploads.objects.constFind(key); upload != uploads.objects.constEnd()) {
        const QByteArray type =
            upload->contentType.isEmpty() ? QByteArray("image/png") : upload->contentType.toUtf8();
        return Reply::text(upload->body, 200, type);
    }
    // A key that is ready but has no upload still answers 200, with bytes that are not a decodable
    // picture.
    return Reply::text("image bytes", 200, "image/png");
}

// The history a chat's stored messages make, newest first.
MediaState::History fromMessages(const QList<QJsonObject>& messages) {
    // Static, so the pattern is compiled once. It matches anywhere in the text, not only at its
    // start.
    static const QRegularExpression link(u"https?://"_s);
    MediaState::History h;
    for (auto m = messages.crbegin(); m != messages.crend(); ++m) {
        if (m->value("deleted"_L1).toBool()) {
            continue;
        }
        // Flags, not appends inside the loop, so a message with three pictures is listed once. The
        // lists do not exclude each other: a message with an image, an attached file and a link in
        // its text lands in all three.
        bool media = false;
        bool files = false;
        for (const QJsonValue& a : m->value("attachments"_L1).toArray()) {
            const QString type = a.toObject().value("file_type"_L1).toString().toLower();
            media = media || type == "image"_L1 || type == "video"_L1 || type == "gif"_L1;
            files = files || type == "file"_L1 || type == "audio"_L1;
        }
        if (media) {
            h.media.append(*m);
        }
        if (files) {
            h.files.append(*m);
        }
        if (m->value("content"_L1).toString().contains(link)) {
            h.links.append(*m);
        }
    }
    return h;
}

// A chat with an entry in MediaState answers from that entry; otherwise the history is worked out
// from the chat's stored messages on each request. A chat known to neither is a 404.
Reply history(FakeService& service, const Request& request) {
    MediaState& state = service.state<MediaState>();
    const QString chatId = request.param(u"id"_s);
    auto it = state.chats.find(chatId);
    // Declared out here because found may point at it until the end of the function.
    MediaState::History derived;
    const MediaState::History* found = it == state.chats.end() ? nullptr : &it->second;
    if (!found) {
        const MessagesState& messages = service.state<MessagesState>();
        const auto stored = messages.chats.find(chatId);
        if (stored == messages.chats.end()) {
            return Reply::error(404, u"Chat not found"_s);
        }
        derived = fromMessages(stored->second);
        found = &derived;
    } else if (it->second.failWith != 0) {
        // The failure works once: exchange resets it to 0, so the next ask for this chat gets its
        // history.
        const int status = std::exchange(it->second.failWith, 0);
        return Reply::error(status, u"Media history failed"_s);
    }
    const QString kind = request.queryValue(u"kind"_s);
    // A missing or unknown kind falls through to the media list.
    const QJsonArray& all = kind == "links"_L1   ? found->links
                            : kind == "files"_L1 ? found->files
                                                 : found->media;
    // toInt gives 0 for a missing or unreadable limit, which becomes a page of one message.
    const int limit = qMax(1, request.queryValue(u"limit"_s).toInt());
    const QString before = request.queryValue(u"before"_s);
    // The cursor is the index of the last message already sent, so the page starts one after it.
    // With 5 messages and limit 2, the first page holds 0 and 1 with next_before 1, the second
    // holds 2 and 3 with next_before 3, and the third holds 4 and has no cursor.
    const qsizetype from = before.isEmpty() ? 0 : before.toLongLong() + 1;
    QJsonArray page;
    for (qsizetype i = from; i < all.size() && page.size() < limit; ++i) {
        page.append(all.at(i));
    }
    QJsonObject answer{{"messages"_L1, page}};
    const qsizetype last = from + page.size() - 1;
    // Hands back the cursor the client came with, or 0 on the first ask, so following it makes no
    // progress. Otherwise the field is left out at the end of the list, which is how a client
    // knows to stop.
    if (found->repeatCursor) {
        answer.insert("next_before"_L1, before.isEmpty() ? 0 : before.toLongLong());
    } else if (last + 1 < all.size()) {
        answer.insert("next_before"_L1, last);
    }
    return Reply::json(answer);
}

}  // namespace

// Turns "/files/seed/luna.png" into "seed_luna", cutting at the first dot of the file name. Gives
// an empty string for a path outside the seed files or a name with nothing before the dot.
QString seedImageIdOf(const QString& picturePath) {
    static const QLatin1String seedFiles{"/files/seed/"};
    if (!picturePath.startsWith(seedFiles)) {
        return {};
    }
    const QString base = picturePath.mid(seedFiles.size()).section(u'.', 0, 0);
    return base.isEmpty() ? QString() : u"seed_"_s + base;
}

// Goes the other way: "seed_luna" becomes "luna.png", provided that file exists. The pattern
// allows no dot or slash, so an id names a file directly in the directory. An empty result tells
// image() and cdn() to go on with their other lookups.
QString seedFileOfImage(const QString& imageId) {
    static const QRegularExpression seeded(u"^seed_([A-Za-z0-9_-]+)$"_s);
    const QRegularExpressionMatch match = seeded.match(imageId);
    if (!match.hasMatch()) {
        return {};
    }
    const QString file = match.captured(1) + u".png"_s;
    return QFile::exists(seedDirectory() + u"/files/"_s + file) ? file : QString();
}

// The names in angle brackets must match those the handlers pass to param(). The history route
// sits under the chat base, not the media base.
void addMediaRoutes(FakeService& service) {
    service.route(u"GET"_s, base::media + "/images/<id>"_L1,
                  [&service](const Request& r) { return image(service, r); });
    service.route(u"GET"_s, base::media + "/cdn/<key>"_L1,
                  [&service](const Request& r) { return cdn(service, r); });
    service.route(u"GET"_s, base::chat + "/chats/<id>/media"_L1,
                  [&service](const Request& r) { return history(service, r); });
}

}  // namespace zt::fake
