// klipy_art: draws the GIF provider's "Powered by KLIPY" attribution for dark and light themes into
// app/assets/klipy/ (committed; run again only to change them). The provider's own files cannot be
// fetched here, so the app ships these drawn stand-ins at 36 px high (18 px at twice the density).
//
//     klipy_art [OUT_DIR]

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

QImage draw(const QColor& ink, const QColor& badge, const QColor& onBadge) {
    const double height = 36;
    QFont plain(QStringLiteral("DejaVu Sans"));
    plain.setPixelSize(20);
    QFont bold = plain;
    bold.setPixelSize(22);
    bold.setWeight(QFont::Black);
    bold.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    const QString lead = QStringLiteral("Powered by");
    const QString brand = QStringLiteral("KLIPY");
    const double leadWidth = QFontMetricsF(plain).horizontalAdvance(lead);
    const double brandWidth = QFontMetricsF(bold).horizontalAdvance(brand);
    const double width = std::ceil(leadWidth + 10 + brandWidth + 20);
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(plain);
    painter.setPen(ink);
    painter.drawText(QRectF(0, 0, leadWidth + 1, height), Qt::AlignVCenter | Qt::AlignLeft, lead);
    const QRectF pill(leadWidth + 10, 3, brandWidth + 20, height - 6);
    QPainterPath path;
    path.addRoundedRect(pill, 8, 8);
    painter.fillPath(path, badge);
    painter.setFont(bold);
    painter.setPen(onBadge);
    painter.drawText(pill, Qt::AlignCenter, brand);
    painter.end();
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("app/assets/klipy");
    QDir().mkpath(out);
    const bool ok = draw(QColor(0xE6, 0xE6, 0xE6), QColor(0xF2, 0xF2, 0xF2), QColor(0x14, 0x14, 0x14))
                        .save(out + QStringLiteral("/powered_by_klipy_dark.png")) &&
                    draw(QColor(0x44, 0x44, 0x44), QColor(0x14, 0x14, 0x14), QColor(0xFF, 0xFF, 0xFF))
                        .save(out + QStringLiteral("/powered_by_klipy_light.png"));
    if (!ok)
        std::fprintf(stderr, "klipy_art: cannot write into %s\n", qPrintable(out));
    return ok ? 0 : 1;
}
