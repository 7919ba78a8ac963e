// The stand-in's dice artwork files, for themes that carry a picture of their own:
//
//   GET /files/dice-art/<name>   "swirl.png" a square picture; "banner.png" one twice as wide as
//                                tall; "stall.png" a picture that only arrives after 10 s (past the
//                                app's 8 s limit); "painted-<any>.png" the artwork of a painted theme,
//                                its colours picked by the name; "upload-<n>.png" a picture uploaded
//                                for a theme (kept in DiceState); any other name 404.
// Painted pictures are made on request; only uploads are kept.

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "testing/fake_service/dice_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/routes.h"

namespace zt::fake {

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray png(int width, int height, int hue = 208) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sea(0, 0, width, height);
    sea.setColorAt(0, QColor::fromHsv(hue, 197, 122));
    sea.setColorAt(1, QColor::fromHsv((hue + 320) % 360, 108, 209));
    p.fillRect(image.rect(), sea);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xf7, 0xe9, 0xc3), height / 24.0));
    for (int i = 0; i < 6; ++i) {
        p.drawEllipse(QPointF(width * 0.5, height * 0.5), width * 0.07 * (i + 1), height * 0.07 * (i + 1));
    }
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

Reply artwork(const DiceState& state, const QString& name) {
    if (name == "swirl.png"_L1) {
        return Reply::text(png(256, 256), 200, "image/png");
    }
    if (name == "banner.png"_L1) {
        return Reply::text(png(512, 256), 200, "image/png");
    }
    if (name == "stall.png"_L1) {
        return Reply::stream({png(256, 256)}, 10'000, false, 200, "image/png");
    }
    if (name.startsWith("painted-"_L1) && name.endsWith(".png"_L1)) {
        return Reply::text(png(256, 256, int(qHash(name) % 360)), 200, "image/png");
    }
    if (const QJsonValue upload = state.uploads.value(name); upload.isString()) {
        const QByteArray bytes = QByteArray::fromBase64(upload.toString().toLatin1());
        // What the app sends: PNG with transparency, else JPEG.
        return Reply::text(bytes, 200, bytes.startsWith("\x89PNG") ? "image/png" : "image/jpeg");
    }
    return Reply::error(404, u"Not found"_s);
}

}  // namespace

QString diceArtPath(const QString& name) {
    return QString(FakeService::kFilesPath) + "dice-art/"_L1 + name;
}

void addDiceArtRoutes(FakeService& service) {
    service.route(u"GET"_s, u"/files/dice-art/<name>"_s, [&service](const Request& request) {
        return artwork(service.state<DiceState>(), request.param(u"name"_s));
    });
}

}  // namespace zt::fake
