/*
 * Renders the registered borders as one labelled sheet with two rows per border, bare and then
 * under the probe hat. Each row shows three radii, with an art made for each, followed by a strip
 * of times that runs through a single art. Every figure goes through one helper that lays the back
 * decoration, the placeholder avatar and the front decoration in that order. The whole sheet is
 * painted twice with a drain of the sprites after each painting, and what the second painting
 * leaves is returned.
 */
#include "tools/cosmetics_gallery/border_sheets.h"

#include <cmath>
#include <vector>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/decoration_pass.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/text.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"
#include "tools/cosmetics_gallery/decoration_review.h"
#include "tools/cosmetics_gallery/sheet_label.h"

namespace zt::cosmetics::review {

namespace {

// The avatar goes between the two passes, and both passes must get the same arts and times, or the
// halves in front and behind would not match. The hat stands at its own still time while the
// border moves with `t`; a null `hat` gives the bare avatar.
void dressed(canvas::Canvas& c, AvatarArt& border, AvatarArt* hat, QPointF centre, double r, double t) {
    const double th = hat ? hat->stillTime() : 0;
    paintDecorationPass(c, centre, &border, hat, false, r, t, th);
    paintPlaceholderAvatar(c, centre, r);
    paintDecorationPass(c, centre, &border, hat, true, r, t, th);
}

}  // namespace

QImage borderSheet(double scale, bool dark) {
    std::vector<ReviewedArt> borders;
    for (const ReviewedArt& art : avatarArts()) {
        if (art.registry == QLatin1String("border")) {
            borders.push_back(art);
        }
    }
    const double radii[] = {16, 24, 54};
    constexpr int kStrip = 7;
    constexpr double kRow = 190;
    const double width = 170 + 3 * 150 + kStrip * 90;
    // An empty registry still gives a sheet one row high.
    const int rows = std::max<int>(1, 2 * int(borders.size()));
    QImage sheet(int(std::ceil(width * scale)), int(std::ceil((rows * kRow + 30) * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    const canvas::Color ground = dark ? 0xFF14161F : 0xFFF4F1EA;
    const canvas::Color ink = dark ? 0xFFE8E8EE : 0xFF202020;
    for (int pass = 0; pass < 2; ++pass) {  // sprites start on the first paint
        sheet.fill(ground.argb);
        canvas::RasterCanvas c(sheet);
        c.scale(scale);
        sheetLabel(
            c, QStringLiteral("still at r 16, 24, 54; then r 24 at t = 0, 0.5, … 3 s; alone and under a hat"),
            QPointF(10, 8), ink);
        for (size_t i = 0; i < borders.size(); ++i) {
            for (int withHat = 0; withHat < 2; ++withHat) {
                // Border 1 under the hat is row 2 * 1 + 1 = 3, so y = 30 + 3 * 190 = 600.
                const double y = 30 + double(2 * i + size_t(withHat)) * kRow;
                sheetLabel(c, borders[i].id + (withHat ? QStringLiteral(" + hat") : QString()),
                           QPointF(10, y + kRow / 2 - 8), ink);
                // One hat serves the whole row, stills and strip alike; it is null in the bare
                // row.
                auto hat = withHat ? probeHat().make() : nullptr;
                for (int k = 0; k < 3; ++k) {
                    auto art = borders[i].make();
                    // Cells are 150 wide with centres at x = 245, 395 and 545, so the largest
                    // avatar, 108 across, leaves 21 units a side for its ornaments.
                    dressed(c, *art, hat.get(), QPointF(170 + 150 * k + 75, y + kRow / 2), radii[k],
                            art->stillTime());
                }
                // The strip keeps one art and steps its time upwards, as a running border is
                // painted frame after frame.
                auto art = borders[i].make();
                for (int k = 0; k < kStrip; ++k) {
                    const QPointF centre(170 + 3 * 150 + 90 * k + 45, y + kRow / 2);
                    dressed(c, *art, hat.get(), centre, 24, 0.5 * k);
                    sheetLabel(c, QString::number(0.5 * k) + QStringLiteral(" s"), centre + QPointF(-10, 62),
                               ink);
                }
            }
        }
        c.end();
        // Runs once the canvas has ended; the next pass then refills the ground, so nothing of the
        // first painting shows through.
        drainSprites();
    }
    return sheet;
}

}  // namespace zt::cosmetics::review
