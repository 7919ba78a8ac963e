/*
 * Paints sheets of avatar effects worn on a placeholder avatar, and one sheet of pumpkins, ghosts
 * and bats in varied poses. The worn effects all go through one helper that keeps the order of
 * back pass, avatar and front pass. dressedSheet drops the ids that have no painter, then repaints
 * the whole sheet three times with drainSprites after each, and the last pass is the one returned.
 * creatureSheet paints directly and only once.
 */
#include "tools/cosmetics_gallery/headwear_sheets.h"

#include <cmath>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/avatar_effect_registry.h"
#include "core/cosmetics/bats/bat_painter.h"
#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/decoration_pass.h"
#include "core/cosmetics/ghosts/ghost_painter.h"
#include "core/cosmetics/pumpkin_painter.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/text.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"
#include "tools/cosmetics_gallery/sheet_label.h"

namespace zt::cosmetics::review {

namespace {

// The avatar must come between the two passes: painted first it would be covered by the back
// parts, painted last it would hide the front ones. A null border means the effect is worn alone.
void dressed(canvas::Canvas& c, AvatarArt* border, AvatarArt& effect, QPointF centre, double r, double t) {
    paintDecorationPass(c, centre, border, &effect, false, r, t, t);
    paintPlaceholderAvatar(c, centre, r);
    paintDecorationPass(c, centre, border, &effect, true, r, t, t);
}

}  // namespace

// The order here is the order of the rows on the sheet. The list is static, so the reference stays
// valid after the call.
const std::vector<QString>& headwearIds() {
    static const std::vector<QString> ids = {
        QStringLiteral("avatar.horns"),     QStringLiteral("avatar.goggles"),
        QStringLiteral("avatar.antlers"),   QStringLiteral("avatar.raincloud"),
        QStringLiteral("avatar.puppyears"), QStringLiteral("avatar.wolfears"),
        QStringLiteral("avatar.foxears"),   QStringLiteral("avatar.bunnyears")};
    return ids;
}

const std::vector<QString>& paintedEffectIds() {
    static const std::vector<QString> ids = {
        QStringLiteral("avatar.sparkle"),     QStringLiteral("avatar.hearts"),
        QStringLiteral("avatar.halo"),        QStringLiteral("avatar.orbit"),
        QStringLiteral("avatar.crown"),       QStringLiteral("avatar.melody"),
        QStringLiteral("avatar.refraction"),  QStringLiteral("avatar.foxfire"),
        QStringLiteral("avatar.fairies"),     QStringLiteral("avatar.catears"),
        QStringLiteral("avatar.bats"),        QStringLiteral("avatar.ghosts"),
        QStringLiteral("avatar.moonphases"),  QStringLiteral("avatar.rosepetals"),
        QStringLiteral("avatar.moonglow"),    QStringLiteral("avatar.holocat"),
        QStringLiteral("avatar.midnightcat"), QStringLiteral("avatar.gingercat"),
        QStringLiteral("avatar.monarch"),     QStringLiteral("avatar.dragon")};
    return ids;
}

QImage headwearSheet(double scale, bool dark) {
    return dressedSheet(headwearIds(), scale, dark);
}

QImage dressedSheet(const std::vector<QString>& wanted, double scale, bool dark) {
    std::vector<QString> ids;
    for (const QString& id : wanted) {
        // Ids without a painter get no row, and the loops below can dereference the effect without
        // a test.
        if (avatarEffectArtFor(id)) {
            ids.push_back(id);
        }
    }
    const double radii[] = {16, 24, 54};
    constexpr int kStrip = 8;  // t = 0, 1.7, … 11.9: the rain cloud's loop, the ears' events
    constexpr double kRow = 200;
    const double width = 170 + 3 * 160 + kStrip * 90;
    // Each id takes two rows, alone and with the ring, so 8 ids make 16. The minimum of 1 leaves
    // an empty list with a sheet that still has its heading.
    const int rows = std::max<int>(1, 2 * int(ids.size()));
    QImage sheet(int(std::ceil(width * scale)), int(std::ceil((rows * kRow + 30) * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    const canvas::Color ground = dark ? 0xFF14161F : 0xFFF4F1EA;
    const canvas::Color ink = dark ? 0xFFE8E8EE : 0xFF202020;
    const QString ring = QStringLiteral("border.fairylights");
    for (int pass = 0; pass < 3; ++pass) {  // sprites and pages arrive over the first paints
        sheet.fill(ground.argb);
        canvas::RasterCanvas c(sheet);
        c.scale(scale);
        sheetLabel(
            c,
            QStringLiteral("still at r 16, 24, 54; then r 24 at t = 0, 1.7, … 11.9 s; alone and with ") +
                ring,
            QPointF(10, 8), ink);
        for (size_t i = 0; i < ids.size(); ++i) {
            for (int withRing = 0; withRing < 2; ++withRing) {
                // The ringed row of the second id is row 3 and starts at 30 + 3 × 200 = 630.
                const double y = 30 + double(2 * i + size_t(withRing)) * kRow;
                sheetLabel(c, ids[i] + (withRing ? QStringLiteral(" + ring") : QString()),
                           QPointF(10, y + kRow / 2 - 8), ink);
                for (int k = 0; k < 3; ++k) {
                    // Each still gets fresh painters, so nothing one keeps for a radius reaches
                    // the next size.
                    auto border = withRing ? borderArtFor(ring) : nullptr;
                    auto effect = avatarEffectArtFor(ids[i]);
                    // The centre sits 110 below the top of a row of 200, which leaves more room
                    // above the head than below; at r 54 the rim is 56 from the top.
                    dressed(c, border.get(), *effect, QPointF(170 + 160 * k + 80, y + kRow / 2 + 10),
                            radii[k], effect->stillTime());
                }
                auto border = withRing ? borderArtFor(ring) : nullptr;
                // One pair of painters serves the whole strip, stepping forward in time at a
                // single radius.
                auto effect = avatarEffectArtFor(ids[i]);
                for (int k = 0; k < kStrip; ++k) {
                    const QPointF centre(170 + 3 * 160 + 90 * k + 45, y + kRow / 2 + 10);
                    dressed(c, border.get(), *effect, centre, 24, 1.7 * k);
                    sheetLabel(c, QString::number(1.7 * k) + QStringLiteral(" s"), centre + QPointF(-10, 62),
                               ink);
                }
            }
        }
        c.end();
        drainSprites();
    }
    return sheet;
}

QImage creatureSheet(double scale, bool dark) {
    constexpr double kCell = 110;
    constexpr int kColumns = 8;
    QImage sheet(int(std::ceil(kColumns * kCell * scale)), int(std::ceil((3 * kCell + 30) * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    const canvas::Color ground = dark ? 0xFF14161F : 0xFFF4F1EA;
    const canvas::Color ink = dark ? 0xFFE8E8EE : 0xFF202020;
    sheet.fill(ground.argb);
    canvas::RasterCanvas c(sheet);
    c.scale(scale);
    sheetLabel(c,
               QStringLiteral(
                   "pumpkins: faces, glow, turn, halo; ghosts: turn, blink, wave, look; bats: beat phase"),
               QPointF(10, 8), ink);
    // One painter of each kind draws all eight columns, so the columns differ only in the
    // arguments passed.
    PumpkinPainter pumpkin;
    GhostPainter ghost;
    BatPainter bat;
    for (int k = 0; k < kColumns; ++k) {
        const double x = kCell * k + kCell / 2;
        PumpkinPainter::Options options;
        // Columns 5, 6 and 7 turn by -0.5, 0 and 0.5; the earlier ones do not turn.
        options.turn = k >= 5 ? (k - 6) * 0.5 : 0;
        // The remainder is taken before the division, so k % 4 / 3.0 runs 0, 1/3, 2/3, 1 and then
        // repeats. The size grows from 14 to 26 and jumps to 30 in the last column.
        pumpkin.draw(c, QPointF(x, 30 + kCell / 2), k, k == 7 ? 30 : 14 + 2 * k, k % 4 / 3.0, 0.15 * (k - 3),
                     k >= 3 ? 1 : 0, options);
        // (k - 3.5) / 3.5 sweeps evenly from -1 to 1 across the row, while the conditional
        // arguments are nonzero only in their own columns, 2 to 6.
        ghost.draw(c, QPointF(x, 30 + 1.5 * kCell), 10 + 2 * k, k == 2 ? 1 : 0, 0.1 * (k - 3),
                   (k - 3.5) / 3.5, 1, 1.1 * k,
                   k == 4   ? 0.25
                   : k == 5 ? 0.5
                   : k == 6 ? 0.05
                            : 0,
                   k == 3 ? 1 : 0);
        // Steps of a quarter of pi spread one full turn over the eight columns: the last is at 7/4
        // pi, and a ninth would repeat the first.
        bat.draw(c, QPointF(x, 30 + 2.5 * kCell), k == 0 ? 6 : 12 + 4 * k, 0.2 * (k - 3), k * M_PI / 4, 1);
    }
    c.end();
    return sheet;
}

}  // namespace zt::cosmetics::review
