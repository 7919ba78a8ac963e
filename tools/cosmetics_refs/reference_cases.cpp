/*
 * Turns the review kit's lists of cosmetics into named cases, each holding a closure that paints
 * one picture for a given clock time. Listing the cases paints nothing; a closure makes its art
 * afresh on each call and draws it over an opaque ground. Avatars, bubbles, cards and plates go
 * through `settled`, which repaints until late sprites have landed, while scenes settle through
 * the kit's own `settleScene`. The picture items must be loaded before the first closure runs.
 * Sizes, ratios and grounds are fixed here because the pictures are compared pixel by pixel with
 * stored ones.
 */
#include "tools/cosmetics_refs/reference_cases.h"

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <cmath>
#include <memory>

#include "core/cosmetics/art_items.h"
#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/decoration_pass.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/scene_art.h"
#include "libs/canvas/raster_canvas.h"
#include "tools/cosmetics_gallery/bubble_review.h"
#include "tools/cosmetics_gallery/card_review.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"
#include "tools/cosmetics_gallery/decoration_review.h"
#include "tools/cosmetics_gallery/plate_review.h"

namespace zt::cosmetics::reference {

namespace {

// A mid slate under the avatars, bubbles and plates: dark shadows and light glows both show on it.
constexpr QRgb kGround = 0xFF4A5060u;
constexpr QRgb kCardPage = 0xFF2E3340u;
// The ring the avatar effects are also worn with: it takes head room and lends the effect's back
// the clip of the rim's sides.
const QString kRing = QStringLiteral("border.fairylights");

constexpr double kAvatarRatio = 1.5;
constexpr double kAvatarRadius = 20;
// Half the avatar cell: 3 r + 12, as far as any avatar art may paint.
constexpr double kAvatarHalf = 3 * kAvatarRadius + 12;
// The box's left and top offsets are repeated as the right and bottom margins: 32 + 240 + 32 by 32
// + 70 + 32 is 304 × 134, or 456 × 201 pixels at 1.5.
constexpr double kBubbleRatio = 1.5;
const QRectF kBubbleBox(32, 32, 240, 70);
constexpr double kCardRatio = 1;
// With the same margin on every side the picture is 380 × 520.
const QRectF kCardBox(20, 20, 340, 480);
constexpr double kSceneRatio = 1;
const QSizeF kSceneCard(240, 340);
constexpr double kPlateRatio = 1.5;
const QSizeF kPlate(300, 64);

// `size` is in logical units: an avatar cell of 144 × 144 at 1.5 becomes 216 × 216 pixels.
// Rounding up keeps a fractional last row or column.
QImage ground(QSizeF size, double ratio, QRgb fill) {
    QImage image(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, so the fill must cover all of it before anything is
    // blended on top.
    image.fill(fill);
    return image;
}

// Paints `draw` on a fresh ground three times, letting sprites and pictures arrive after each, and
// returns the last: the frame of a painter whose caches have settled.
QImage settled(QSizeF size, double ratio, QRgb fill, const std::function<void(canvas::Canvas&)>& draw) {
    QImage image;
    for (int pass = 0; pass < 3; ++pass) {
        // A fresh ground for each pass, or translucent paint would build up over the previous one.
        image = ground(size, ratio, fill);
        canvas::RasterCanvas c(image);
        draw(c);
        // Painting has to end before the image is replaced or returned.
        c.end();
        // What a pass asked for arrives here and shows in the next pass, so art whose sprites lead
        // to further requests gets two rounds before the frame that is kept.
        review::drainSprites();
    }
    return image;
}

// A flat grey avatar with a lighter face, drawn here rather than by the review kit so that the
// references hold only what the painters changed.
void paintAvatar(canvas::Canvas& c, QPointF centre, double radius) {
    c.drawCircle(centre, radius, canvas::Paint::fill(0xFF8A95A3u));
    // y grows downward, so the face sits above the centre: at radius 20 it is 3.6 up and 7.2 in
    // radius.
    c.drawCircle(centre + QPointF(0, -0.18 * radius), 0.36 * radius, canvas::Paint::fill(0xFFE9D7C8u));
}

// Either maker may be empty, which leaves that layer null. The makers are captured by value
// because the closure outlives this call.
std::function<QImage(double)> avatarCase(std::function<std::shared_ptr<AvatarArt>()> makeBorder,
                                         std::function<std::shared_ptr<AvatarArt>()> makeEffect) {
    return [makeBorder, makeEffect](double t) {
        // Made once per call and kept through all the passes, so both clock times start from new
        // art objects.
        const std::shared_ptr<AvatarArt> border = makeBorder ? makeBorder() : nullptr;
        const std::shared_ptr<AvatarArt> effect = makeEffect ? makeEffect() : nullptr;
        const QPointF centre(kAvatarHalf, kAvatarHalf);
        return settled(
            QSizeF(2 * kAvatarHalf, 2 * kAvatarHalf), kAvatarRatio, kGround, [&](canvas::Canvas& c) {
                // The order is the layering: the decorations' back pass, the avatar over it, then
                // the front pass.
                paintDecorationPass(c, centre, border.get(), effect.get(), false, kAvatarRadius, t, t);
                paintAvatar(c, centre, kAvatarRadius);
                paintDecorationPass(c, centre, border.get(), effect.get(), true, kAvatarRadius, t, t);
            });
    };
}

}  // namespace

QString ReferenceCase::fileName(double t) const {
    // The time is rounded, not cut, to hundredths: 4.25 gives "@425". The program that writes the
    // pictures and the test that reads them both build paths from this, so a new format would
    // orphan the stored files.
    return kind + QLatin1Char('/') + id + QStringLiteral("@%1.png").arg(int(std::lround(t * 100)));
}

void loadReferenceAssets() {
    // Blocks in a nested event loop until the load has finished, so an application object must
    // exist first.
    QCoro::waitFor(ArtItems::load());
}

// Makes no art itself: the test lists its cases before its suite set-up loads the assets, so that
// work has to stay inside the closures.
std::vector<ReferenceCase> referenceCases() {
    std::vector<ReferenceCase> cases;
    // Found in a pass of its own, since the worn cases need it wherever it stands in the list.
    std::function<std::shared_ptr<AvatarArt>()> ring;
    for (const review::ReviewedArt& art : review::avatarArts()) {
        if (art.registry == QLatin1String("border") && art.id == kRing) {
            ring = art.make;
        }
    }
    for (const review::ReviewedArt& art : review::avatarArts()) {
        if (art.registry == QLatin1String("border")) {
            cases.push_back({QStringLiteral("border"), art.id, kAvatarRatio, avatarCase(art.make, nullptr)});
        } else {
            cases.push_back({QStringLiteral("avatar"), art.id, kAvatarRatio, avatarCase(nullptr, art.make)});
        }
    }
    for (const review::ReviewedArt& art : review::avatarArts()) {
        // Each effect thus gives two cases, alone and worn. Without the ring in the registry the
        // worn ones are left out.
        if (art.registry != QLatin1String("border") && ring) {
            cases.push_back({QStringLiteral("worn"), art.id, kAvatarRatio, avatarCase(ring, art.make)});
        }
    }
    for (const review::ReviewedBubble& bubble : review::bubbleArts()) {
        // Copied so that the closure holds no reference to the loop's element.
        auto make = bubble.make;
        cases.push_back({QStringLiteral("bubble"), bubble.id, kBubbleRatio, [make](double t) {
                             const auto art = make();
                             const QSizeF size(kBubbleBox.right() + kBubbleBox.left(),
                                               kBubbleBox.bottom() + kBubbleBox.top());
                             return settled(size, kBubbleRatio, kGround, [&](canvas::Canvas& c) {
                                 review::paintBubble(c, *art, kBubbleBox, QColor(0x6750A4), false, t, true);
                             });
                         }});
    }
    for (const review::ReviewedCard& card : review::cardArts()) {
        auto make = card.make;
        cases.push_back({QStringLiteral("card"), card.id, kCardRatio, [make](double t) {
                             const auto art = make();
                             const QSizeF size(kCardBox.right() + kCardBox.left(),
                                               kCardBox.bottom() + kCardBox.top());
                             return settled(size, kCardRatio, kCardPage, [&](canvas::Canvas& c) {
                                 review::paintCard(c, *art, kCardBox, QColor(review::kLightSurface.argb),
                                                   review::profileKeepClear(kCardBox.width()), t, true);
                             });
                         }});
    }
    for (const review::ReviewedScene& scene : review::sceneArts()) {
        auto make = scene.make;
        cases.push_back({QStringLiteral("scene"), scene.id, kSceneRatio, [make](double t) {
                             const auto art = make();
                             // Lives outside `frame`, so that every run replaces it and the last
                             // one is what is returned.
                             QImage image;
                             const auto frame = [&] {
                                 image = ground(kSceneCard, kSceneRatio, review::kDarkSurface.argb);
                                 canvas::RasterCanvas c(image);
                                 review::paintSceneFrame(c, *art, kSceneCard, review::kDarkSurface, 24, t);
                                 c.end();
                             };
                             review::settleScene(frame);
                             // Painted once more after settling, so the picture includes whatever
                             // arrived last.
                             frame();
                             return image;
                         }});
    }
    for (const review::ReviewedPlate& plate : review::plateArts()) {
        auto make = plate.make;
        cases.push_back({QStringLiteral("plate"), plate.id, kPlateRatio, [make](double t) {
                             const auto art = make();
                             return settled(kPlate, kPlateRatio, kGround, [&](canvas::Canvas& c) {
                                 review::paintPlate(c, *art, kPlate, kPlateRatio, t);
                             });
                         }});
    }
    return cases;
}

}  // namespace zt::cosmetics::reference
