// The stand-in's media objects, CDN copies and media history (media_state.h).

#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/media_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

Reply image(FakeService& service, const Request& request) {
    MediaState& state = service.state<MediaState>();
    const QString id = request.param(u"id"_s);
    const auto it = state.images.find(id);
    if (it == state.images.end()) {
        return Reply::error(404, u"Image not found"_s);
    }
    MediaState::Image& img = it->second;
    ++img.asks;
    const QString cdnKey = img.cdnKey.isEmpty() ? id : img.cdnKey;
    const QString status = img.asks <= img.pendingAsks ? u"pending"_s : u"active"_s;
    const QString cdnUrl =
        u"http://"_s + QString::fromUtf8(request.header("Host")) + base::media + u"/cdn/"_s + cdnKey;
    return Reply::json(QJsonObject{
        {"image_id"_L1, id}, {"cdn_url"_L1, img.withoutCdnUrl ? QString() : cdnUrl}, {"status"_L1, status}});
}

Reply cdn(FakeService& service, const Request& request) {
    if (!service.state<MediaState>().cdnReady.contains(request.param(u"key"_s))) {
        return Reply::error(404, u"Not on the CDN yet"_s);
    }
    return Reply::text("image bytes", 200, "image/png");
}

Reply history(FakeService& service, const Request& request) {
    MediaState& state = service.state<MediaState>();
    const auto it = state.chats.find(request.param(u"id"_s));
    if (it == state.chats.end()) {
        return Reply::error(404, u"Chat not found"_s);
    }
    const QJsonArray& all = request.queryValue(u"kind"_s) == "links"_L1 ? it->second.links : it->second.media;
    const int limit = qMax(1, request.queryValue(u"limit"_s).toInt());
    const QString before = request.queryValue(u"before"_s);
    const qsizetype from = before.isEmpty() ? 0 : before.toLongLong() + 1;
    QJsonArray page;
    for (qsizetype i = from; i < all.size() && page.size() < limit; ++i) {
        page.append(all.at(i));
    }
    QJsonObject answer{{"messages"_L1, page}};
    const qsizetype last = from + page.size() - 1;
    if (last + 1 < all.size()) {
        answer.insert("next_before"_L1, last);
    }
    return Reply::json(answer);
}

}  // namespace

void addMediaRoutes(FakeService& service) {
    service.route(u"GET"_s, base::media + "/images/<id>"_L1,
                  [&service](const Request& r) { return image(service, r); });
    service.route(u"GET"_s, base::media + "/cdn/<key>"_L1,
                  [&service](const Request& r) { return cdn(service, r); });
    service.route(u"GET"_s, base::chat + "/chats/<id>/media"_L1,
                  [&service](const Request& r) { return history(service, r); });
}

}  // namespace zt::fake
