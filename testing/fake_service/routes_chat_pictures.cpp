// The stand-in's AI chat pictures (chat_pictures_state.h): prices, creation and the pictures it
// serves under /files/pictures/<name>.

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QPainter>

#include "testing/fake_service/chat_pictures_state.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/fake_service_log.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

// A painted scene: a warm gradient with a moon, so a picture on screen reads as a picture.
QImage scene(int side) {
    // A new QImage holds undefined pixels; the gradient fill covers the whole square, so none of
    // them remain. All later shapes are fractions of the side: at 512 the moon sits at about (358,
    // 154) with a radius of about 61, and the ground starts at about 399.
    QImage image(side, side, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, side);
    sky.setColorAt(0, QColor(0x3a, 0x2f, 0x6b));
    sky.setColorAt(1, QColor(0xf0, 0x8a, 0x5d));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xff, 0xf4, 0xd6));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(side * 0.7, side * 0.3), side * 0.12, side * 0.12);
    p.setBrush(QColor(0x1d, 0x1a, 0x33));
    p.drawRect(QRectF(0, side * 0.78, side, side * 0.22));
    return image;
}

// Falls back to PNG when the wanted format can't be written, for example when Qt has no plugin for
// it, so the caller still gets a picture.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) {
        buffer.close();
        // Drops whatever the failed writer left behind, so the PNG starts at the first byte.
        bytes.clear();
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    return bytes;
}

// Two frames of one pixel each (100 ms apart): Qt writes no GIF, so it is written by hand.
QByteArray twoFrameGif() {
    // The lengths are passed explicitly because the data holds zero bytes, at which a plain C
    // string would end. Any edit to a literal must update its length.
    QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00", 19);
    for (int i = 0; i < 2; ++i) {
        gif += QByteArray("!\xf9\x04\x04\x0a\x00\x00\x00", 8);
        gif += QByteArray(",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 15);
    }
    return gif + ';';
}

// The ending of the name alone picks the format, in lower case only. Names with another ending, or
// none, get a PNG.
QByteArray pictureBytes(const QString& name) {
    if (name.endsWith(".gif"_L1)) {
        return twoFrameGif();
    }
    if (name.endsWith(".jpg"_L1) || name.endsWith(".jpeg"_L1)) {
        return encoded(scene(512), "JPEG");
    }
    if (name.endsWith(".webp"_L1)) {
        return encoded(scene(256), "WEBP");
    }
    return encoded(scene(512), "PNG");
}

Reply prices(FakeService& service, const Request& request) {
    const ChatPicturesState& state = service.state<ChatPicturesState>();
    QJsonObject answer{{"credits"_L1, state.standardPrice}, {"detailed_credits"_L1, state.detailedPrice}};
    // With the switch off the key is missing altogether, not zero.
    if (state.priceWithBalance) {
        answer.insert("balance"_L1, service.state<CosmeticsState>().balanceOf(bearerUser(request)));
    }
    return Reply::json(answer);
}

// Checks run in a fixed order: price (409), something to draw (400), balance (402). Nothing is
// charged or counted until all three have passed.
Reply create(FakeService& service, const Request& request) {
    ChatPicturesState& state = service.state<ChatPicturesState>();
    CosmeticsState& wallet = service.state<CosmeticsState>();
    const QString caller = bearerUser(request);
    const QJsonObject body = request.jsonObject().value_or(QJsonObject());
    // Noted before any check, so refused attempts appear in the list too; a body without an id
    // adds an empty string.
    state.requestIds.append(body.value("request_id"_L1).toString());
    // Any other quality, or none, is charged as standard.
    const bool detailed = body.value("quality"_L1).toString() == "detailed"_L1;
    const int price = detailed ? state.detailedPrice : state.standardPrice;
    // The caller must name the current price. A missing "expected_cost" reads as 0 and so fails
    // against any price but 0. The answer carries the right price for a new try.
    if (body.value("expected_cost"_L1).toInt() != price) {
        return Reply::json(QJsonObject{{"error"_L1, "price_changed"_L1}, {"credits"_L1, price}}, 409);
    }
    // A description of blanks counts as none, but a "message_id" key is enough by itself, whatever
    // its value.
    if (body.value("description"_L1).toString().trimmed().isEmpty() && !body.contains("message_id"_L1)) {
        return Reply::json(QJsonObject{{"error"_L1, "nothing_to_draw"_L1}}, 400);
    }
    const qint64 balance = wallet.balanceOf(caller);
    // A balance equal to the price is enough: 10 credits and a price of 10 leave 0.
    if (balance < price) {
        return Reply::json(QJsonObject{{"error"_L1, "insufficient_credits"_L1}, {"credits"_L1, price}}, 402);
    }
    wallet.balances[caller] = balance - price;
    // Raised before use, so the first picture is "pic-1". Refused requests take no number.
    ++state.made;
    const QString id = u"pic-"_s + QString::number(state.made);
    QJsonObject answer{
        {"attachment"_L1,
         QJsonObject{{"id"_L1, id},
                     {"url"_L1, QString(QString(FakeService::kFilesPath) + u"pictures/painted.png"_s)},
                     {"file_size"_L1, 0},
                     {"width"_L1, 512},
                     {"height"_L1, 512}}},
        {"credits_spent"_L1, price}};
    if (state.createWithBalance) {
        answer.insert("balance"_L1, wallet.balances[caller]);
    }
    // The id is echoed only when it came as a string. With numericMessageId on, the number 7 is
    // sent in its place, so the field changes its type.
    if (const QJsonValue messageId = body.value("message_id"_L1); messageId.isString()) {
        answer.insert("message_id"_L1, state.numericMessageId ? QJsonValue(7) : messageId);
    }
    return Reply::json(answer);
}

// contentTypes decides two things: a name without an entry does not exist, and the entry's text
// becomes the content type.
Reply servePicture(FakeService& service, const Request& request) {
    ChatPicturesState& state = service.state<ChatPicturesState>();
    const QString name = request.param(u"name"_s);
    const auto type = state.contentTypes.find(name);
    // The name is recorded by whether an Authorization header came along, before the lookup, so
    // requests that end in a 404 are recorded and logged as well.
    const bool withToken = !request.header("Authorization").isEmpty();
    (withToken ? state.servedWithToken : state.servedWithoutToken).append(name);
    qCInfo(lcFakeService).noquote() << "picture" << name << (withToken ? "(with a token)" : "(no token)");
    if (type == state.contentTypes.end()) {
        return Reply::error(404, u"Not found"_s);
    }
    Reply reply = Reply::text(pictureBytes(name), 200, type->second.toUtf8());
    // An empty entry means the picture is sent with no headers from this reply, and so without a
    // content type.
    if (type->second.isEmpty()) {
        reply.headers.clear();
    }
    return reply;
}

// Only the counter is saved, which lets picture numbers carry on after a reload. Prices, switches
// and the lists of requests are not part of it.
QJsonObject picturesToJson(const ChatPicturesState& state) {
    return {{"made"_L1, state.made}};
}

void picturesFromJson(ChatPicturesState& state, const QJsonObject& json) {
    state.made = json.value("made"_L1).toInt();
}

}  // namespace

void addChatPictureRoutes(FakeService& service) {
    service.route(u"GET"_s, base::chat + "/chats/<id>/pictures"_L1,
                  [&service](const Request& r) { return prices(service, r); });
    service.route(u"POST"_s, base::chat + "/chats/<id>/pictures"_L1,
                  [&service](const Request& r) { return create(service, r); });
    // This path does not start with base::chat, unlike the two above; it must fit the address that
    // create() hands out.
    service.route(u"GET"_s, u"/files/pictures/<name>"_s,
                  [&service](const Request& r) { return servePicture(service, r); });
    service.persist<ChatPicturesState>(u"chat_pictures"_s, picturesToJson, picturesFromJson);
}

}  // namespace zt::fake
