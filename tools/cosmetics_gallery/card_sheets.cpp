/*
 * Builds two sheets from the list of card frames. One paints each frame on a raster canvas as a
 * small still, two large stills and a strip of times, and adds a row for one particular frame if
 * the list holds it. The other grabs thumbnail widgets at four sizes, with an unframed one in the
 * first row. Both sheets are painted twice with the sprites drained after each painting, so the
 * returned picture has what the first one only started.
 */
#include "tools/cosmetics_gallery/card_sheets.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "core/cosmetics/card_frame_sample.h"
#include "core/theme/zt_tokens.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/text.h"
#include "tools/cosmetics_gallery/card_review.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"
#include "tools/cosmetics_gallery/sheet_label.h"

namespace zt::cosmetics::review {

QImage cardSheet(double scale, bool dark) {
    const auto arts = cardArts();
    const QSizeF small(150, 180), large(340, 480);
    constexpr int kStrip = 4;  // t = 0, 2, 4, 6 at the small size
    constexpr double kGap = 40;
    const double rowHeight = large.height() + 140;  // room for the avatar kept clear above the card
    // The seafoam frame's wave takes 7.5 s: a last row shows one wave on the profile card.
    constexpr int kWave = 6;
    // Looked up by id, so the list may lack this frame; the iterator is read only where `wave` is
    // true.
    const auto seafoam = std::find_if(arts.begin(), arts.end(), [](const ReviewedCard& c) {
        return c.id == QStringLiteral("card.seafoam");
    });
    const bool wave = seafoam != arts.end();
    // The wider of the two row layouts decides. Ordinary rows need 130 + 5 * 190 + 2 * 380 = 1840
    // units and the wave row 130 + 6 * 380 = 2410, so the sheet is wider when the wave is shown.
    const double width = std::max(130 + (small.width() + kGap) * (1 + kStrip) + 2 * (large.width() + kGap),
                                  wave ? 130 + kWave * (large.width() + kGap) : 0.0);
    // The wave adds a row of its own; an empty list still gives one.
    const int rows = std::max<int>(1, int(arts.size()) + (wave ? 1 : 0));
    QImage sheet(int(std::ceil(width * scale)), int(std::ceil((rows * rowHeight + 30) * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    const canvas::Color ground = dark ? 0xFF0E1016 : 0xFFE6E2D8;
    const canvas::Color ink = dark ? 0xFFE8E8EE : 0xFF202020;
    const QColor surface = dark ? QColor(0x1C1B1F) : QColor(0xFFFBFE);
    // The first painting starts the sprites and is painted over by the second.
    for (int pass = 0; pass < 2; ++pass) {
        sheet.fill(ground.argb);
        canvas::RasterCanvas c(sheet);
        c.scale(scale);
        sheetLabel(
            c,
            QStringLiteral("still: 150 x 180; 340 x 480 plain, then with the profile card's avatar and three "
                           "actions kept clear; then 150 x 180 at t = 0, 2, 4, 6 s"),
            QPointF(10, 8), ink);
        for (size_t i = 0; i < arts.size(); ++i) {
            const double y = 30 + double(i) * rowHeight;
            sheetLabel(c, arts[i].id, QPointF(10, y + rowHeight / 2 - 8), ink);
            double x = 130;
            // Captures x and y by reference, so each call places the card at the current x.
            // Advance x only after painting.
            auto centred = [&](QSizeF size) {
                return QRectF(QPointF(x + 20, y + (rowHeight - size.height()) / 2), size);
            };
            {
                // Each still gets an art of its own; no time is passed, which makes it a still
                // painting.
                auto art = arts[i].make();
                paintCard(c, *art, centred(small), surface, nullptr, std::nullopt, true);
                x += small.width() + kGap;
            }
            // The same large card twice, first free and then with the avatar and actions kept
            // clear, so the two can be compared side by side.
            for (bool kept : {false, true}) {
                auto art = arts[i].make();
                paintCard(c, *art, centred(large), surface, kept ? profileKeepClear(large.width()) : nullptr,
                          std::nullopt, true);
                x += large.width() + kGap;
            }
            // One art runs through the strip, with times handed over, so here the painters
            // animate.
            auto art = arts[i].make();
            for (int k = 0; k < kStrip; ++k) {
                paintCard(c, *art, centred(small), surface, nullptr, 2.0 * k, true);
                // The first term is the card's lower edge, 400 units into a row of 620, and the
                // label stands 16 below it.
                sheetLabel(c, QString::number(2 * k) + QStringLiteral(" s"),
                           QPointF(x + 80, y + (rowHeight + small.height()) / 2 + 16), ink);
                x += small.width() + kGap;
            }
        }
        if (wave) {
            const double y = 30 + double(arts.size()) * rowHeight;
            sheetLabel(c, QStringLiteral("card.seafoam\none wave"), QPointF(10, y + rowHeight / 2 - 8), ink);
            auto art = seafoam->make();
            for (int k = 0; k < kWave; ++k) {
                const double x = 130 + k * (large.width() + kGap);
                // Six even steps of 1.25 s, from 0 to 6.25. The end at 7.5 s is left out, as it
                // would begin the next wave.
                const double t = 7.5 * k / kWave;
                paintCard(c, *art, QRectF(QPointF(x + 20, y + (rowHeight - large.height()) / 2), large),
                          surface, nullptr, t, true);
                sheetLabel(c, QString::number(t) + QStringLiteral(" s"),
                           QPointF(x + 180, y + (rowHeight + large.height()) / 2 + 16), ink);
            }
        }
        c.end();
        drainSprites();
    }
    return sheet;
}

// Rows are the bare sample and then each frame; columns are the four box sizes. Ground and ink
// come from the theme.
QImage cardSampleSheet(double scale) {
    // The empty entry stands for a card without a frame and is labelled "(none)".
    std::vector<std::optional<QString>> ids = {std::nullopt};
    for (const ReviewedCard& entry : cardArts()) {
        ids.push_back(entry.id);
    }
    // Never shown; it gives the theme's tokens and is the samples' parent, so it is declared
    // before them and outlives them.
    QWidget host;
    const ZtTokens tokens = zt(&host);
    const QSize boxes[] = {{44, 44}, {72, 64}, {88, 88}, {144, 128}};
    constexpr double kCellW = 170, kCellH = 150;
    // The 4 is the number of boxes and has to follow that list: 130 + 4 * 170 = 810 units across.
    QImage sheet(int(std::ceil((130 + 4 * kCellW) * scale)),
                 int(std::ceil((30 + ids.size() * kCellH) * scale)), QImage::Format_ARGB32_Premultiplied);
    // From here the painter's coordinates are sheet units, whatever the scale.
    sheet.setDevicePixelRatio(scale);
    for (int pass = 0; pass < 2; ++pass) {
        sheet.fill(tokens.colors.bg);
        QPainter p(&sheet);
        p.setPen(tokens.colors.ink);
        p.drawText(QPointF(10, 18),
                   QStringLiteral("CardFrameSample at 44 x 44 and 72 x 64, then at twice those"));
        for (size_t row = 0; row < ids.size(); ++row) {
            const double y = 30 + double(row) * kCellH;
            p.drawText(QPointF(10, y + kCellH / 2), ids[row].value_or(QStringLiteral("(none)")));
            int column = 0;
            for (const QSize& box : boxes) {
                auto sample = std::make_unique<CardFrameSample>(ids[row], false, &host);
                // The size is forced to the box, not taken from the widget's preferred size, since
                // the sheet is about how a frame fits each box.
                sample->resize(box);
                const QImage shot = sample->grab().toImage();
                // Centred by the box and not by the picture, whose height counts pixels: a 44-unit
                // box gets 53 units above it, the 128-unit one 11.
                p.drawImage(QPointF(130 + column * kCellW, y + (kCellH - box.height()) / 2), shot);
                ++column;
            }
        }
        // Ends the painter before the sheet is refilled in the next pass.
        p.end();
        drainSprites();
    }
    return sheet;
}

}  // namespace zt::cosmetics::review
