// The stand-in's GIF service (gifs_state.h).

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QRegularExpression>

#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/gifs_state.h"
#include "testing/fake_service/routes.h"
#include "testing/fake_service/service_bases.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

struct Size {
    const char* name;
    int width;
    int height;
};
// The media route's name pattern lists the same four names and its lookup counts on finding them
// here, so the table and the pattern must change together.
constexpr Size kSizes[] = {{"hd", 240, 180}, {"md", 160, 120}, {"sm", 96, 72}, {"xs", 48, 36}};

// The first byte of the slug's MD5 picks the hue, so a slug keeps its colour across requests,
// sizes and formats. A byte of 128 gives 128 * 360 / 256 = 180 degrees; a shift of 180 turns that
// into 360 % 360 = 0. The cast to quint8 keeps bytes above 127 from giving negative hues.
QColor colourOf(const QString& slug, int shift) {
    const QByteArray hash = QCryptographicHash::hash(slug.toUtf8(), QCryptographicHash::Md5);
    return QColor::fromHsv((quint8(hash[0]) * 360 / 256 + shift) % 360, 150, 220);
}

// Two frames of a two-colour picture as a GIF: codes of 3 bits with a clear code after every two
// pixels, so the table never grows past what 3 bits hold (no compression needed for such sizes).
QByteArray gifOf(const QString& slug, int width, int height) {
    QByteArray out = "GIF89a";
    const auto word = [&out](int value) {
        out.append(char(value & 0xff));
        out.append(char((value >> 8) & 0xff));
    };
    word(width);
    word(height);
    out.append(char(0x80));  // a global palette of 2 entries
    out.append(char(0));
    out.append(char(0));
    // Entry 0 is the slug's hue and entry 1 the opposite one; the pixel codes 0 and 1 below refer
    // to this order.
    for (const QColor& colour : {colourOf(slug, 0), colourOf(slug, 180)}) {
        out.append(char(colour.red()));
        out.append(char(colour.green()));
        out.append(char(colour.blue()));
    }
    // The length is passed because the data holds zero bytes, where a plain C string would end: 3
    // bytes of header, 11 of name and 5 of loop data.
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop forever
    for (int frame = 0; frame < 2; ++frame) {
        out.append("\x21\xf9\x04\x00\x32\x00\x00\x00", 8);  // 0.5 s a frame
        out.append(char(0x2c));
        word(0);
        word(0);
        word(width);
        word(height);
        out.append(char(0));
        out.append(char(2));  // least code size
        QByteArray codes;
        quint32 bits = 0;
        int count = 0;
        // Packs codes from the low bit up, as GIF requires. The first three codes 4, 0, 0 make 9
        // bits: the byte 04 goes out and one bit waits in the buffer. At most 7 bits remain after
        // a call, so the buffer cannot overflow.
        const auto put = [&](int code) {
            bits |= quint32(code) << count;
            count += 3;
            while (count >= 8) {
                codes.append(char(bits & 0xff));
                bits >>= 8;
                count -= 8;
            }
        };
        int written = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // With a least code size of 2, code 4 clears the table and code 5 ends the data.
                // Pixels are counted across rows, so the pairs stay right for an odd width too.
                if (written % 2 == 0)
                    put(4);
                // Diagonal stripes, 12 pixels along a row: x + y from 0 to 11 gives colour 0, from
                // 12 to 23 colour 1. Frame 1 adds 12, which swaps the two.
                const bool stripe = ((x + y + frame * 12) / 12) % 2 == 1;
                put(stripe ? 1 : 0);
                ++written;
            }
        }
        put(5);
        if (count > 0)
            codes.append(char(bits & 0xff));
        // A sub-block's length is a single byte, hence at most 255. For hd, 43200 pixels, 21600
        // clear codes and the end code make 194403 bits, that is 24301 bytes in 96 blocks; the
        // empty block after them closes the frame's data.
        for (qsizetype at = 0; at < codes.size(); at += 255) {
            const QByteArray block = codes.mid(at, 255);
            out.append(char(block.size()));
            out.append(block);
        }
        out.append(char(0));
    }
    out.append(char(0x3b));
    return out;
}

// A still picture in the GIF's two colours, with an ellipse in the middle: for hd it is 120 by 108
// at (60, 36). Encoding needs Qt's webp image plugin.
QByteArray webpOf(const QString& slug, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colourOf(slug, 0));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colourOf(slug, 180));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(width * 0.25, height * 0.2, width * 0.5, height * 0.6));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "webp", 80);
    return bytes;
}

// The last part of each path, such as cat-md.webp, is what the media route takes apart again, so a
// slug may hold just lower-case letters, digits and hyphens. The size is a nominal width * height
// / 2, 9600 for md, not the length of the bytes served.
QJsonObject itemOf(FakeService& service, const GifsState::Gif& gif, int number) {
    QJsonObject file;
    for (const Size& size : kSizes) {
        QJsonObject formats;
        for (const char* format : {"gif", "webp"}) {
            const QString path = base::klipy + "/media/"_L1 + gif.slug + u'-' + QLatin1String(size.name) +
                                 u'.' + QLatin1String(format);
            formats.insert(QLatin1String(format), QJsonObject{{"url"_L1, service.url(path).toString()},
                                                              {"width"_L1, size.width},
                                                              {"height"_L1, size.height},
                                                              {"size"_L1, size.width * size.height / 2}});
        }
        file.insert(QLatin1String(size.name), formats);
    }
    return QJsonObject{{"id"_L1, number},
                       {"slug"_L1, gif.slug},
                       {"title"_L1, gif.title},
                       {"type"_L1, u"gif"_s},
                       {"file"_L1, file}};
}

// Every query value the client sends is checked; a wrong one is the client's fault.
std::optional<QString> badQuery(const Request& request, bool search) {
    const QUrlQuery& q = request.query;
    // Full decoding makes gif%2Cwebp equal to gif,webp. A missing item reads as an empty string,
    // which the checks for required values refuse.
    const auto value = [&q](const char* name) {
        return q.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
    };
    if (search && value("q").trimmed().isEmpty())
        return u"q is required"_s;
    if (!search && q.hasQueryItem(u"q"_s))
        return u"q is not a trending parameter"_s;
    // toInt gives 0 for text, fractions and numbers out of range, so abc, 2.5 and 0 are all
    // refused.
    bool whole = false;
    if (value("page").toInt(&whole) < 1 || !whole)
        return u"page must be a positive whole number"_s;
    if (value("per_page") != "30"_L1)
        return u"per_page must be 30"_s;
    if (value("customer_id").isEmpty())
        return u"customer_id is required"_s;
    static const QRegularExpression country(u"^[a-z]{2,3}$"_s);
    if (!country.match(value("locale")).hasMatch())
        return u"locale must be a lower-case country code"_s;
    if (value("content_filter") != "medium"_L1 && value("content_filter") != "off"_L1)
        return u"content_filter must be medium or off"_s;
    if (value("format_filter") != "gif,webp"_L1)
        return u"format_filter must be gif,webp"_s;
    return std::nullopt;
}

// The key and the query are checked before the failures set in the state, so a faulty request gets
// its 401 or 400 even while failStatus or notJson is set.
Reply answer(FakeService& service, const Request& request, bool search) {
    GifsState& state = service.state<GifsState>();
    if (request.param(u"key"_s) != state.key)
        return Reply::error(401, u"Invalid API key"_s);
    if (const std::optional<QString> problem = badQuery(request, search))
        return Reply::error(400, *problem);
    if (state.failStatus)
        return Reply::error(state.failStatus, u"The GIF service failed"_s);
    if (state.notJson)
        return Reply::text("<html>gateway</html>", 200, "text/html");
    const QString needle = request.query.queryItemValue(u"q"_s, QUrl::FullyDecoded).trimmed().toLower();
    QJsonArray items;
    // These odd entries come first and count towards paging: with all three present, page 1 has
    // room for 27 gifs.
    if (state.nonObjectElements) {
        items.append(7);
        items.append(u"not a gif"_s);
    }
    if (state.itemWithoutPictures)
        items.append(QJsonObject{{"id"_L1, 999}, {"slug"_L1, u"no-pictures"_s}, {"file"_L1, QJsonObject{}}});
    int number = 0;
    for (const GifsState::Gif& gif : state.catalogue) {
        // Counted before the filter, so a gif has the same id in trending and in search.
        ++number;
        // The title is lower-cased like the needle, but tags are compared as stored, so a capital
        // in a tag never matches.
        const bool found = !search || gif.title.toLower().contains(needle) ||
                           std::any_of(gif.tags.cbegin(), gif.tags.cend(),
                                       [&](const QString& tag) { return tag.contains(needle); });
        if (found)
            items.append(itemOf(service, gif, number));
    }
    const int page = request.query.queryItemValue(u"page"_s).toInt();
    // Page 2 starts at index 30, and a page past the end gives an empty list. With 61 items,
    // has_next is true on page 2 and false on page 3.
    QJsonArray shown;
    for (qsizetype i = qsizetype(page - 1) * 30; i < items.size() && shown.size() < 30; ++i)
        shown.append(items.at(i));
    return Reply::json(QJsonObject{{"result"_L1, true},
                                   {"data"_L1, QJsonObject{{"data"_L1, shown},
                                                           {"current_page"_L1, page},
                                                           {"per_page"_L1, 30},
                                                           {"has_next"_L1, items.size() > page * 30}}}});
}

}  // namespace

void addGifsRoutes(FakeService& service) {
    service.route(u"GET"_s, base::klipy + "/<key>/gifs/trending"_L1,
                  [&service](const Request& request) { return answer(service, request, false); });
    service.route(u"GET"_s, base::klipy + "/<key>/gifs/search"_L1,
                  [&service](const Request& request) { return answer(service, request, true); });
    service.route(u"GET"_s, base::klipy + "/media/<name>"_L1, [&service](const Request& request) {
        // The first group is greedy, so the last size in a name counts: cat-hd-md.gif is slug
        // cat-hd in size md.
        static const QRegularExpression form(u"^([a-z0-9-]+)-(hd|md|sm|xs)\\.(gif|webp)$"_s);
        const QRegularExpressionMatch match = form.match(request.param(u"name"_s));
        if (!match.hasMatch())
            return Reply::error(404, u"No such picture"_s);
        const GifsState& state = service.state<GifsState>();
        const QString slug = match.captured(1);
        if (std::none_of(state.catalogue.cbegin(), state.catalogue.cend(),
                         [&](const GifsState::Gif& gif) { return gif.slug == slug; }))
            return Reply::error(404, u"No such picture"_s);
        // The pattern has already limited the name to those in kSizes, so the search finds an
        // entry and size can be dereferenced.
        const Size* size = std::find_if(std::begin(kSizes), std::end(kSizes), [&](const Size& s) {
            return match.captured(2) == QLatin1String(s.name);
        });
        if (match.captured(3) == "gif"_L1)
            return Reply::text(gifOf(slug, size->width, size->height), 200, "image/gif");
        return Reply::text(webpOf(slug, size->width, size->height), 200, "image/webp");
    });
}

}  // namespace zt::fake
