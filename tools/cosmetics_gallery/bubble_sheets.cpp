/*
 * Builds two sheets from the list of bubble arts. One paints the arts straight onto a raster
 * canvas, in two sizes and both directions and then at four times; the other grabs real sample
 * widgets and lays their pictures in a grid. Both paint everything twice with the sprites drained
 * after each painting, because an art may start its sprites only when first painted. The second
 * painting covers the first and is the one returned.
 */
#include "tools/cosmetics_gallery/bubble_sheets.h"

#include <QPainter>
#include <QWidget>
#include <cmath>
#include <memory>

#include "core/cosmetics/bubble_decorations.h"
#include "core/cosmetics/bubble_sample.h"
#include "core/theme/zt_tokens.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/text.h"
#include "tools/cosmetics_gallery/bubble_review.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"
#include "tools/cosmetics_gallery/sheet_label.h"

namespace zt::cosmetics::review {

QImage bubbleSheet(double scale, bool dark) {
    const auto arts = bubbleArts();
    const QSizeF small(120, 34), large(304, 85);
    constexpr double kRow = 130;
    constexpr int kStrip = 4;  // t = 0, 1, 2, 3 at the small size
    // The terms are the label column, two small and two large stills, and the strip, each figure
    // with a gap of 40: 130 + 320 + 688 + 640 = 1778 units. The x steps below must add up to the
    // same sum.
    const double width =
        130 + 2 * (small.width() + 40) + 2 * (large.width() + 40) + kStrip * (small.width() + 40);
    // With no arts the sheet still has one row.
    const int rows = std::max<int>(1, int(arts.size()));
    QImage sheet(int(std::ceil(width * scale)), int(std::ceil((rows * kRow + 30) * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    const canvas::Color ground = dark ? 0xFF14161F : 0xFFF4F1EA;
    const canvas::Color ink = dark ? 0xFFE8E8EE : 0xFF202020;
    const QColor bubble = dark ? QColor(0x2B2D42) : QColor(0xE4E8FF);
    // The first pass sets the sprites going, and the second paints with what the drain has
    // finished.
    for (int pass = 0; pass < 2; ++pass) {
        sheet.fill(ground.argb);
        canvas::RasterCanvas c(sheet);
        c.scale(scale);
        sheetLabel(
            c,
            QStringLiteral(
                "still: 120 x 34 and 304 x 85, each plain then mirrored; then 120 x 34 at t = 0, 1, 2, 3 s"),
            QPointF(10, 8), ink);
        for (size_t i = 0; i < arts.size(); ++i) {
            const double y = 30 + double(i) * kRow;
            sheetLabel(c, arts[i].id, QPointF(10, y + kRow / 2 - 8), ink);
            double x = 130;
            for (const QSizeF& size : {small, large}) {
                for (bool mirrored : {false, true}) {
                    // Each still gets an art of its own and is painted at that art's still time.
                    auto art = arts[i].make();
                    // Half the gap goes on either side, and the bubble is centred in its row: 48
                    // units above the small one, 22.5 above the large one.
                    paintBubble(c, *art, QRectF(QPointF(x + 20, y + (kRow - size.height()) / 2), size),
                                bubble, mirrored, art->stillTime(), true);
                    x += size.width() + 40;
                }
            }
            // The strip reuses one art with rising times, starting at the x where the stills
            // ended.
            auto art = arts[i].make();
            for (int k = 0; k < kStrip; ++k) {
                paintBubble(c, *art, QRectF(QPointF(x + 20, y + (kRow - small.height()) / 2), small), bubble,
                            false, k, true);
                sheetLabel(c, QString::number(k) + QStringLiteral(" s"), QPointF(x + 60, y + kRow - 22), ink);
                x += small.width() + 40;
            }
        }
        c.end();
        drainSprites();
    }
    return sheet;
}

// The rows are the sample without a decoration and then each art; the columns are two colours
// times three font sizes. Colours, ground and ink come from the theme, so there is no light or
// dark argument.
QImage bubbleSampleSheet(double scale) {
    // The empty first entry is the undecorated bubble, shown as "(none)", to compare the others
    // with.
    std::vector<std::optional<QString>> ids = {std::nullopt};
    for (const ReviewedBubble& entry : bubbleArts()) {
        ids.push_back(entry.id);
    }
    // The host is never shown. It supplies the theme's tokens and is the parent of the samples, so
    // it has to live as long as they do.
    QWidget host;
    const ZtTokens tokens = zt(&host);
    const QColor colours[] = {tokens.colors.bubbleIc, tokens.colors.bubbleOoc};
    const double fontSizes[] = {11, 12, 15};
    constexpr double kCellW = 230, kCellH = 80;
    // The 6 is 2 colours times 3 font sizes and has to follow those lists; it gives 130 + 6 * 230
    // = 1510 units across.
    QImage sheet(int(std::ceil((130 + 6 * kCellW) * scale)),
                 int(std::ceil((30 + ids.size() * kCellH) * scale)), QImage::Format_ARGB32_Premultiplied);
    // The painter then works in sheet units by itself, so no scale call is needed, unlike on the
    // raster canvas above.
    sheet.setDevicePixelRatio(scale);
    for (int pass = 0; pass < 2; ++pass) {
        sheet.fill(tokens.colors.bg);
        QPainter p(&sheet);
        p.setPen(tokens.colors.ink);
        p.drawText(QPointF(10, 18),
                   QStringLiteral("BubbleSample at 11, 12, 15 px: in character, then out of character"));
        for (size_t row = 0; row < ids.size(); ++row) {
            const double y = 30 + double(row) * kCellH;
            p.drawText(QPointF(10, y + kCellH / 2), ids[row].value_or(QStringLiteral("(none)")));
            int column = 0;
            for (const QColor& colour : colours) {
                for (double fontSize : fontSizes) {
                    auto sample = std::make_unique<BubbleSample>(
                        ids[row], QStringLiteral("The tide is turning"), colour, fontSize, false, &host);
                    // No layout ever sizes this widget, so it must take its preferred size before
                    // it is grabbed.
                    sample->adjustSize();
                    const QImage shot = sample->grab().toImage();
                    p.drawImage(QPointF(130 + column * kCellW, y + (kCellH - shot.height()) / 2), shot);
                    ++column;
                }
            }
        }
        // A painter must be finished with the image before the next pass refills it.
        p.end();
        drainSprites();
    }
    return sheet;
}

}  // namespace zt::cosmetics::review
