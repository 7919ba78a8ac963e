/*
 * Turns a cosmetic item and the geometry of what it decorates into rectangles drawn on a canvas.
 * Avatar, scene and plate painters place one whole picture or one crop of it, while bubble and
 * card painters cut it into patches that a shared routine maps from design units to decoded
 * pixels. Each path asks ArtPictures for a width that suits the current scale, and a null image
 * means no picture on this pass. A negative time selects the still picture. The hat's outline and
 * the card frame's clip are kept between calls and rebuilt when their inputs change.
 */
#include "core/cosmetics/art_painters.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/art_pictures.h"
#include "core/cosmetics/head_room.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/rrect.h"

namespace zt::cosmetics {

namespace art_paint {

canvas::Paint picturePaint() {
    canvas::Paint paint;
    paint.filterQuality = canvas::FilterQuality::Medium;
    paint.antiAlias = true;
    return paint;
}

// The image is fetched once for the whole set, so the patches of one pass come from the same
// decode and frame. A null image gives 0 and leaves the canvas untouched.
int drawPatches(canvas::Canvas& canvas, const ArtItem& item, const std::vector<ArtPatch>& patches,
                const canvas::Paint& paint, double unit, double requestedWidth, double t) {
    const QImage image = ArtPictures::frame(item, requestedWidth * ArtPictures::deviceScaleOf(canvas), t);
    if (image.isNull()) {
        return 0;
    }
    // Decoded pixels per design unit: the decode may be narrower than the picture.
    const double k = double(image.width()) / item.width * unit;
    int drawn = 0;
    for (const ArtPatch& p : patches) {
        const QRectF& s = p.source;
        const QRectF& d = p.target;
        // Sides that meet (29a = h − 26a) come out a rounding error apart: those are empty too.
        constexpr double e = 1e-9;
        // Also skips rectangles whose edges have crossed, which happens when a shape is too small
        // for its edge strips. A bubble 56 wide at scale 1 has a top edge from 28 to 56 − 28 = 28,
        // so that piece is dropped.
        if (s.left() + e >= s.right() || s.top() + e >= s.bottom() || d.left() + e >= d.right() ||
            d.top() + e >= d.bottom()) {
            continue;
        }
        // Only the source is scaled by k; the target is already in logical pixels. For a picture
        // 1216 wide on the 304-unit template, unit is 4; decoded at 608 wide, k = 608 / 1216 × 4 =
        // 2, so a cut at 264 units starts at pixel 528.
        canvas.drawImageRect(image, QRectF(s.left() * k, s.top() * k, s.width() * k, s.height() * k), d,
                             paint);
        ++drawn;
    }
    return drawn;
}

}  // namespace art_paint

namespace {

// The corners are not sorted, so an edge strip with no room left keeps a right side smaller than
// its left, which drawPatches relies on to skip it.
QRectF ltrb(double l, double t, double r, double b) {
    return QRectF(QPointF(l, t), QPointF(r, b));
}

}  // namespace

ArtBorder::ArtBorder(ArtItem item) : item_(std::move(item)), paint_(art_paint::picturePaint()) {}

// The ring fit decides the rectangle, so an item without one draws nothing.
void ArtBorder::paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) {
    if (!item_.ring) {
        return;
    }
    ArtPictures::draw(canvas, item_, item_.ring->rectFor(centre, item_.width, item_.height, radius), paint_,
                      t);
}

ArtHat::ArtHat(ArtItem item) : item_(std::move(item)), paint_(art_paint::picturePaint()) {}

// Outline points are in avatar radii and are scaled without adding the centre: (0.5, −1.2) at
// radius 20 becomes (10, −24). One radius is remembered at a time, compared exactly; a new radius
// replaces the stored object, while callers that still hold the old one keep it alive through the
// shared pointer.
std::shared_ptr<HeadRoom> ArtHat::headRoom(double radius) {
    if (!item_.hat || item_.hat->outline.isEmpty()) {
        return nullptr;
    }
    if (room_ && roomRadius_ == radius) {
        return room_;
    }
    HeadRoom::Polygon outline;
    outline.reserve(size_t(item_.hat->outline.size()));
    for (const QPointF& p : item_.hat->outline) {
        outline.push_back(p * radius);
    }
    room_ = std::make_shared<HeadRoom>(std::vector<HeadRoom::Polygon>{outline}, radius);
    roomRadius_ = radius;
    return room_;
}

// Needs a hat fit: it is dereferenced without a check here, so both callers test for it first.
void ArtHat::paintHat(canvas::Canvas& canvas, QPointF centre, double radius, double t) {
    ArtPictures::draw(canvas, item_, item_.hat->rectFor(centre, item_.width, item_.height, radius), paint_,
                      t);
}

void ArtHat::paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) {
    if (item_.hat && item_.hat->front) {
        paintHat(canvas, centre, radius, t);
    }
}

// The mirror of paintFront: for a given hat exactly one of the two passes draws, so running both
// does not paint the picture twice.
void ArtHat::paintBack(canvas::Canvas& canvas, QPointF centre, double radius, double t) {
    if (item_.hat && !item_.hat->front) {
        paintHat(canvas, centre, radius, t);
    }
}

ArtBubble::ArtBubble(ArtItem item) : item_(std::move(item)), paint_(art_paint::picturePaint()) {}

// At height 55 the side strips vanish, since 29 + 26 = 55, and at width 56 the top and bottom
// strips do, since 28 + 28 = 56. Below either size the pieces shrink together: 100 × 44 gives 44 /
// 55 = 0.8. The cap at 1 makes larger bubbles stretch their strips instead of enlarging the
// corners.
double ArtBubble::scaleFor(QSizeF size) {
    return std::min({size.height() / 55, size.width() / 56, 1.0});
}

std::vector<ArtPatch> ArtBubble::patchesFor(QSizeF size) {
    const double w = size.width();
    const double h = size.height();
    const double a = scaleFor(size);
    // Corners keep their proportions round the template's own bubble corners.
    const auto anchored = [a](QRectF source, QPointF anchor, QPointF target) {
        // The anchor, a corner of the template's bubble, lands on the real bubble's corner. At
        // scale 1 the top-left piece goes to (0 − 12, 0 − 7) = (−12, −7) and ends at (28, 29),
        // which is where the top and left strips begin.
        return QRectF((source.topLeft() - anchor) * a + target, source.size() * a);
    };
    // Strips share their ends with the corners, so changing one number means changing its
    // neighbours. For 200 × 100 at scale 1 the top strip covers x 28 to 172 and the left strip y
    // 29 to 74. The inner borders of the top and bottom strips, 9.5 and h − 8.5, match the text
    // rect clipped in paint.
    return {
        {ltrb(0, 0, 40, 36), anchored(ltrb(0, 0, 40, 36), {12, 7}, {0, 0})},
        {ltrb(264, 0, 304, 36), anchored(ltrb(264, 0, 304, 36), {292, 7}, {w, 0})},
        {ltrb(0, 45, 40, 85), anchored(ltrb(0, 45, 40, 85), {12, 71}, {0, h})},
        {ltrb(264, 45, 304, 85), anchored(ltrb(264, 45, 304, 85), {292, 71}, {w, h})},
        {ltrb(40, 0, 264, 16.5), ltrb(28 * a, -7 * a, w - 28 * a, 9.5 * a)},
        {ltrb(40, 62.5, 264, 85), ltrb(28 * a, h - 8.5 * a, w - 28 * a, h + 14 * a)},
        {ltrb(0, 36, 24, 45), ltrb(-12 * a, 29 * a, 12 * a, h - 26 * a)},
        {ltrb(280, 36, 304, 45), ltrb(w - 12 * a, 29 * a, w + 12 * a, h - 26 * a)},
    };
}

void ArtBubble::paint(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    const double w = shape.w();
    const double h = shape.h();
    canvas.save();
    // The picture never covers the text.
    canvas.clipRect(ltrb(12, 9.5, w - 12, h - 8.5), canvas::ClipOp::Difference);
    const double a = scaleFor(shape.size());
    // The width asked for is the larger of the template at this scale and the bubble with 12 of
    // overhang on both sides. A bubble 100 wide at scale 1 asks for 304, which keeps the corners
    // sharp; one 400 wide asks for 424.
    art_paint::drawPatches(canvas, item_, patchesFor(shape.size()), paint_, item_.width / kDesignWidth,
                           std::max(kDesignWidth * a, w + 24), t);
    canvas.restore();
}

// Still and animated pictures split between this pass and paintFront, so an item is drawn in one
// of them and not twice.
void ArtBubble::paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) {
    if (!item_.animated) {
        paint(canvas, shape, -1);
    }
}

void ArtBubble::paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) {
    if (item_.animated) {
        paint(canvas, shape, t);
    }
}

ArtCardFrame::ArtCardFrame(ArtItem item) : item_(std::move(item)), paint_(art_paint::picturePaint()) {}

// A 720 × 400 picture gives 360 × 400 / 720 = 200 units. The lower bound of 1 keeps a zero width
// from dividing by zero.
double ArtCardFrame::designHeight() const {
    return kDesignWidth * item_.height / std::max(1, item_.width);
}

std::vector<ArtPatch> ArtCardFrame::patches(const CardShape& shape) const {
    return patchesFor(shape.size(), shape.scale(), designHeight());
}

// Corner pieces are 74 units, 10 outside the card and 64 inside. The bottom pieces are cut from d
// upwards, so the template's height may vary while its corners keep their size.
std::vector<ArtPatch> ArtCardFrame::patchesFor(QSizeF size, double s, double d) {
    const double w = size.width();
    const double h = size.height();
    std::vector<ArtPatch> out = {
        {ltrb(0, 0, 74, 74), ltrb(-10 * s, -10 * s, 64 * s, 64 * s)},
        {ltrb(286, 0, 360, 74), ltrb(w - 64 * s, -10 * s, w + 10 * s, 64 * s)},
        {ltrb(0, d - 74, 74, d), ltrb(-10 * s, h - 64 * s, 64 * s, h + 10 * s)},
        {ltrb(286, d - 74, 360, d), ltrb(w - 64 * s, h - 64 * s, w + 10 * s, h + 10 * s)},
    };
    // Two corners take up 64 s each, so at 128 s or less no gap is left for a strip between them.
    // At scale 1 a card 320 wide stretches the 212-unit strip over x 64 to 256, 192 wide.
    if (w > 128 * s) {
        out.push_back({ltrb(74, 0, 286, 26), ltrb(64 * s, -10 * s, w - 64 * s, 16 * s)});
        out.push_back({ltrb(74, d - 26, 286, d), ltrb(64 * s, h - 16 * s, w - 64 * s, h + 10 * s)});
    }
    if (h > 128 * s) {
        out.push_back({ltrb(0, 74, 26, d - 74), ltrb(-10 * s, 64 * s, 16 * s, h - 64 * s)});
        out.push_back({ltrb(334, 74, 360, d - 74), ltrb(w - 16 * s, 64 * s, w + 10 * s, h - 64 * s)});
    }
    return out;
}

void ArtCardFrame::paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) {
    const double s = shape.scale();
    canvas.save();
    // The overhang grows with the scale, to 15 at 1.5, but what shows outside the card is held to
    // 10.
    if (s > 1) {
        canvas.clipRect(shape.rect().adjusted(-10, -10, 10, 10));
    }
    if (!shape.keepClear().empty()) {
        // The clip depends on the keep-clear list and the card size, so both form the cache key.
        // Path combining is then skipped on frames where neither changed.
        const std::pair<KeepClear, QSizeF> seen{shape.keepClearList(), shape.size()};
        if (!lastShape_ || lastShape_->first != seen.first || lastShape_->second != seen.second) {
            canvas::Path path;
            path.addRect(shape.rect().adjusted(-11, -11, 11, 11));
            // Subtracting ovals, not the rects themselves, lets art still show in the corners of
            // each keep-clear rect.
            for (const QRectF& r : shape.keepClear()) {
                canvas::Path oval;
                oval.addOval(r);
                path = canvas::Path::combine(canvas::PathOp::Difference, path, oval);
            }
            clip_ = path;
            // Stored together with the clip: a match on this key means clip_ holds a path, which
            // the dereference below depends on.
            lastShape_ = seen;
        }
        canvas.clipPath(*clip_, canvas::ClipOp::Intersect, true);
    }
    art_paint::drawPatches(canvas, item_, patches(shape), paint_, item_.width / kDesignWidth,
                           std::max(kDesignWidth * s, shape.w() + 20), t);
    canvas.restore();
}

ArtScene::ArtScene(ArtItem item) : item_(std::move(item)), paint_(art_paint::picturePaint()) {
    cornerRadius = 0;
    pixelRatio = 1;
}

// The height follows the picture's aspect, not the area's. In an area 300 wide, a 600 × 900
// picture is drawn 450 tall: the clip cuts what runs past the bottom, and a taller area stays
// uncovered below the picture.
void ArtScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    const QRectF area = cardArea(size);
    if (area.isEmpty()) {
        return;
    }
    canvas.save();
    canvas.clipRRect(canvas::RRect::fromRectAndRadius(area, cornerRadius), canvas::ClipOp::Intersect, true);
    const QRectF rect(area.topLeft(),
                      QSizeF(area.width(), area.width() * item_.height / std::max(1, item_.width)));
    ArtPictures::draw(canvas, item_, rect, paint_, t);
    canvas.restore();
}

}  // namespace zt::cosmetics

namespace zt {

ArtPlate::ArtPlate(ArtItem item) : item_(std::move(item)) {
    paint_.filterQuality = canvas::FilterQuality::Medium;
    paint_.antiAlias = false;
}

canvas::Color ArtPlate::calm() const {
    const QColor c = item_.backdrop ? item_.backdrop->calm : QColor(Qt::black);
    return canvas::Color(c.rgba());
}

double ArtPlate::calmStrength() const {
    return item_.backdrop ? item_.backdrop->calmStrength : 0.7;
}

bool ArtPlate::isDark() const {
    return item_.backdrop && item_.backdrop->dark;
}

QString ArtPlate::cacheKey() const {
    return QStringLiteral("art:") + item_.id + u'#' +
           QString::number(cosmetics::ArtPictures::revision(item_));
}

// Taking the larger ratio makes the picture cover the plate, so the window fits inside the picture
// and the focus shares out the surplus. For a 300 × 80 picture in a 150 × 80 plate, c = max(0.5,
// 1) = 1, the window is 150 × 80 and focus 0.5 puts its left at 75. The size must not be 0 × 0, as
// c would be 0 and is divided by; paintPicture returns earlier for that.
QRectF ArtPlate::window(QSizeF size) const {
    const double W = item_.width;
    const double H = item_.height;
    const double c = std::max(size.width() / W, size.height() / H);
    const double fx = item_.backdrop ? item_.backdrop->focusX : 0.5;
    const double fy = item_.backdrop ? item_.backdrop->focusY : 0.5;
    const double ww = size.width() / c;
    const double wh = size.height() / c;
    return QRectF((W - ww) * fx, (H - wh) * fy, ww, wh);
}

void ArtPlate::paintPicture(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    if (shape.width() <= 0 || shape.height() <= 0) {
        return;
    }
    // The width asked for is that of the whole picture at cover scale, not the plate's, because
    // the decode holds the whole picture and the crop follows.
    const double c = std::max(shape.width() / item_.width, shape.height() / item_.height);
    const QImage image = cosmetics::ArtPictures::frame(item_, c * item_.width * shape.pixelRatio, t);
    if (image.isNull()) {
        return;
    }
    const QRectF w = window(shape.size);
    const double k = double(image.width()) / item_.width;
    canvas.drawImageRect(image, QRectF(w.left() * k, w.top() * k, w.width() * k, w.height() * k),
                         shape.rect(), paint_);
}

// The calm fill comes first, so the plate has its colour while the picture is absent or partly
// transparent.
void ArtPlate::paintStill(canvas::Canvas& canvas, const PlateShape& shape) {
    canvas.drawRect(shape.rect(), canvas::Paint::fill(calm()));
    paintPicture(canvas, shape, -1);
}

// Draws over the still without filling again. Negative times are refused, as paintStill already
// shows that picture.
void ArtPlate::paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    if (item_.animated && t >= 0) {
        paintPicture(canvas, shape, t);
    }
}

}  // namespace zt
