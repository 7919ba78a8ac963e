/*
 * Draws a ring of two wavy, thorny stems with roses, leaves and buds on it, and petals that drop
 * from the roses. The geometry is worked out once per radius, in multiples of the ring width and
 * round the origin, and has to exist before anything is painted. Glow, stems and thorns are then
 * replayed from cached images, while leaves, buds, roses and petals are placed anew from the time
 * on each frame. Rose angles, radii and images are parallel lists with one index, and the list of
 * turns holds the roses first and then the buds; painting and the keep-clear calculation both rely
 * on that order.
 */
#include "core/cosmetics/borders/thorn_rose_border.h"

#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/soft_ring.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;
using canvas::Path;

namespace {

constexpr Color kStem = 0xFF1A0A13;
// The top byte is alpha: 0xE6 is about 90 %, so a little of the stem shows through its highlight.
constexpr Color kStemHighlight = 0xE68A4563;
constexpr Color kThornFill = 0xFF14070E;
constexpr Color kThornOutline = 0x996E3450;
constexpr Color kLeafDark = 0xFF15301B;
constexpr Color kLeafLight = 0xFF356A3C;
constexpr Color kLeafRib = 0xCC0A170D;

// `fmod` keeps the sign of `k`, so negatives are shifted up: −1 with n = 3 gives 2. `n` must be
// positive.
int wrapIndex(double k, int n) {
    const int i = int(std::fmod(k, n));
    return i < 0 ? i + n : i;
}

}  // namespace

// Sets only what holds for every radius; widths come later. The stem, thorn and leaf paints are
// shared by several shapes, so their colour is set again before each use.
ThornRoseBorder::ThornRoseBorder(const RosePalette& palette)
    : palette_(palette),
      imagePaint_(fillPaint()),
      glowPaint_(strokePaint()),
      stemPaint_(strokePaint()),
      thornPaint_(fillPaint()),
      ribPaint_(strokePaint()),
      loosePetalPaint_(fillPaint()),
      leafPaint_(fillPaint()) {
    imagePaint_.filterQuality = canvas::FilterQuality::Medium;
    stemPaint_.strokeCap = canvas::StrokeCap::Round;
    stemPaint_.strokeJoin = canvas::StrokeJoin::Round;
    ribPaint_.strokeCap = canvas::StrokeCap::Round;
}

void ThornRoseBorder::build(const RingMetrics& m) {
    const double w = m.width;
    const double ring = m.ring();
    small_ = m.radius < 30;
    roses_ = small_ ? std::vector<Rose>{{2.3, 1.0}, {-0.75, 0.8}}
                    : std::vector<Rose>{{2.05, 1.0}, {2.75, 0.78}, {-0.66, 0.88}};
    // With no buds in the small variant, the bud loops do nothing and the turns list holds roses
    // only.
    buds_ = small_ ? std::vector<double>{} : std::vector<double>{0.72, -2.38};
    glowPaint_.strokeWidth = 2.4 * w;
    glowPaint_.color = palette_.glow;
    glowSigma_ = 1.5 * w + 1.4;

    waves_ = small_ ? 5 : 7;
    stemSegments_ = small_ ? 72 : 200;
    // The two stems swing in opposite directions, the outer by 0.5 w and the inner by 0.425 w, so
    // they cross wherever the sine is zero: 14 times for 7 waves. `waves_` must be a whole number,
    // or the ends would not meet at 2π.
    auto radiusAt = [&](double theta, bool outer) {
        return ring + (outer ? 1.0 : -0.85) * 0.5 * w * std::sin(waves_ * theta);
    };
    for (bool outer : {true, false}) {
        Path& stem = outer ? stemA_ : stemB_;
        stem.reset();
        // The `<=` is needed: the last point, at 2π, falls on the first and closes the ring.
        for (int i = 0; i <= stemSegments_; ++i) {
            const double theta = 2 * M_PI * i / stemSegments_;
            const QPointF p = polar(QPointF(), theta, radiusAt(theta, outer));
            if (i == 0) {
                stem.moveTo(p);
            } else {
                stem.lineTo(p);
            }
        }
    }

    thornCount_ = small_ ? 12 : 28;
    thorns_.reset();
    for (int i = 0; i < thornCount_; ++i) {
        // Thorns shift forward by at most half a spacing, so they keep their order and never share
        // an angle. Hashing the index gives the same thorns on every build.
        const double theta = 2 * M_PI * (i + 0.5 * hash01(i, 71)) / thornCount_;
        // Must use the same parity as the stems: even thorns sit on the outer stem, odd ones on
        // the inner.
        const QPointF base = polar(QPointF(), theta, radiusAt(theta, i % 2 == 0));
        // `u` points about 62 % of the thorns outward and the rest inward; `s` picks the side to
        // which the tip leans.
        const double u = hash01(i, 72) < 0.62 ? 1 : -1;
        const double s = hash01(i, 74) < 0.5 ? 1 : -1;
        const double length = (small_ ? 0.62 : 0.74) * w * (0.8 + 0.35 * hash01(i, 73));
        const QPointF normal = u * QPointF(std::cos(theta), std::sin(theta));
        const QPointF tangent(-std::sin(theta), std::cos(theta));
        // The root is 0.44 w wide and lies 0.12 w off the stem's centre line. That is less than
        // the stem's half width of 0.21 w, so no gap opens between them.
        const QPointF start = base + 0.22 * w * tangent + 0.12 * w * normal;
        const QPointF tip = base + (length + 0.14 * w) * normal + 0.45 * s * length * tangent;
        // Bends one flank outward by way of this control point; the other flank is a straight line
        // back to the root.
        const QPointF control = (start + tip) / 2 + 0.1 * length * normal;
        thorns_.moveTo(start);
        thorns_.quadraticBezierTo(control.x(), control.y(), tip.x(), tip.y());
        thorns_.lineTo(base - 0.22 * w * tangent + 0.12 * w * normal);
        thorns_.close();
    }

    roseRadii_.clear();
    roseImages_.clear();
    for (const Rose& rose : roses_) {
        const double radius = (small_ ? 2.1 : 2.5) * w * rose.scale;
        roseRadii_.push_back(radius);
        roseImages_.push_back(RoseBloom::image(palette_, small_, radius));
    }
    ribPaint_.strokeWidth = std::max(0.09 * w, 0.4);
    ribPaint_.color = kLeafRib;
    loosePetalPaint_.color = palette_.loosePetal;
    // The stems and thorns never move: one image per place on the screen.
    still_.record(ring + 2.5 * w, [this](canvas::Canvas& c) { drawStill(c); });
    // Has to follow the stroke width and sigma set above, since the size of the image is derived
    // from them; the extra 1 is a margin.
    glowLayer_.reset(SoftRing::reachOf(ring, glowPaint_.strokeWidth, glowSigma_) + 1);
}

void ThornRoseBorder::back(canvas::Canvas& canvas, QPointF centre, double) {
    const double ring = m().ring();
    // The layer paints round its own origin and places the result at `centre`. When it reports
    // false, the same glow is painted straight onto the canvas instead.
    if (!glowLayer_.draw(canvas, centre, 1, [&](canvas::Canvas& c) {
            SoftRing::glowOf(c, QPointF(0, 0), glowPaint_, ring, glowSigma_);
        })) {
        SoftRing::glowOf(canvas, centre, glowPaint_, ring, glowSigma_);
    }
}

void ThornRoseBorder::front(canvas::Canvas& canvas, QPointF centre, double) {
    still_.draw(canvas, centre);
}

void ThornRoseBorder::drawStill(canvas::Canvas& canvas) {
    const double w = m().width;
    // The outer stem comes second and so lies on top at every crossing.
    for (const Path* stem : {&stemB_, &stemA_}) {
        stemPaint_.strokeWidth = std::max(0.42 * w, 1.0);
        stemPaint_.color = kStem;
        canvas.drawPath(*stem, stemPaint_);
        stemPaint_.strokeWidth = std::max(0.12 * w, 0.35);
        stemPaint_.color = kStemHighlight;
        // The highlight is shifted up and to the left; restoring keeps that shift from adding up
        // on the next stem.
        canvas.save();
        canvas.translate(-0.07 * w, -0.09 * w);
        canvas.drawPath(*stem, stemPaint_);
        canvas.restore();
    }
    thornPaint_.color = kThornFill;
    canvas.drawPath(thorns_, thornPaint_);
    if (!small_) {
        stemPaint_.strokeWidth = std::max(0.06 * w, 0.3);
        stemPaint_.color = kThornOutline;
        canvas.drawPath(thorns_, stemPaint_);
    }
}

// Describes each rose with its two leaves, and each bud, as a group of discs (angle, distance from
// the centre, radius), and has `clearTurns` find one turn per group. The discs repeat the
// placement used in `ornaments`, so a change there has to be made here too.
std::vector<double> ThornRoseBorder::turns() const {
    if (!room) {
        return std::vector<double>(roses_.size() + buds_.size(), 0.0);
    }
    const double w = m().width;
    const double ring = m().ring();
    std::vector<std::vector<RoomItem>> elements;
    for (size_t k = 0; k < roses_.size(); ++k) {
        const Rose& rose = roses_[k];
        // The 0.12 w allows for the rose's bobbing in and out by that amount.
        std::vector<RoomItem> discs{{rose.angle, ring + 0.25 * w, 0.95 * roseRadii_[k] + 0.12 * w}};
        // The drawn length of a leaf: 1.5 times the size that `ornaments` passes to `drawLeaf`.
        const double leaf = 1.5 * 1.45 * w * rose.scale;
        for (int j : {-1, 1}) {
            const QPointF base = polar(QPointF(), rose.angle + 0.27 * j * rose.scale, ring + 0.1 * w);
            const double o = rose.angle + j * (M_PI / 2 - 0.5);
            // Angle 0 points up here, as for the rib in `drawLeaf`, so the disc sits halfway along
            // the resting leaf.
            const QPointF mid = base + 0.5 * leaf * QPointF(std::sin(o), -std::cos(o));
            discs.push_back({std::atan2(mid.y(), mid.x()), std::hypot(mid.x(), mid.y()), 0.45 * leaf});
        }
        elements.push_back(std::move(discs));
    }
    for (double beta : buds_) {
        elements.push_back({{beta, ring + 0.8 * w, 0.9 * w}, {beta - 0.25, ring + 0.4 * w, 0.8 * w}});
    }
    return clearTurns(elements);
}

// The reference points to a member that the next call overwrites.
const std::vector<double>& ThornRoseBorder::currentTurns() {
    if (room) {
        turns_ = turns();
    } else {
        turns_.assign(roses_.size() + buds_.size(), 0.0);  // in place: nothing allocated per frame
    }
    return turns_;
}

void ThornRoseBorder::drawLeaf(canvas::Canvas& canvas, QPointF at, double angle, double size) {
    leafPaint_.color = kLeafDark;
    drawUnit(canvas, roseLeafShape(), leafPaint_, at, angle, 0.8 * size, 1.5 * size);
    leafPaint_.color = kLeafLight;
    drawUnit(canvas, roseLeafHalfShape(), leafPaint_, at, angle, 0.8 * size, 1.5 * size);
    // The rib runs for 1.35 of the leaf's 1.5 lengths and so ends short of the tip.
    canvas.drawLine(at, at + 1.35 * size * QPointF(std::sin(angle), -std::cos(angle)), ribPaint_);
}

// The order of the passes sets the overlap: leaves, then buds, then roses over both.
void ThornRoseBorder::ornaments(canvas::Canvas& canvas, QPointF centre, double t) {
    const double w = m().width;
    const double ring = m().ring();
    const std::vector<double>& tau = currentTurns();
    for (size_t k = 0; k < roses_.size(); ++k) {
        const Rose& rose = roses_[k];
        const double a = rose.angle + tau[k];
        for (int j : {-1, 1}) {
            drawLeaf(canvas, polar(centre, a + 0.27 * j * rose.scale, ring + 0.1 * w),
                     a + j * (M_PI / 2 - 0.5) + 0.08 * std::sin(1.7 * double(k) + 1.3 * t + j),
                     1.45 * w * rose.scale);
        }
    }
    for (size_t b = 0; b < buds_.size(); ++b) {
        const double beta = buds_[b];
        // Bud turns follow those of the roses, hence the offset.
        const double l = beta + tau[roses_.size() + b];
        const double sway = std::sin(beta + 1.1 * t);
        drawLeaf(canvas, polar(centre, l - 0.12, ring), l - 1.2, 0.9 * w);
        const QPointF q = polar(centre, l, ring + 0.3 * w);
        const double phi = l + M_PI / 2 + 0.1 * sway;
        thornPaint_.color = palette_.bud;
        drawUnit(canvas, roseBudShape(), thornPaint_, q, phi, 0.7 * w, 1.3 * w);
        thornPaint_.color = palette_.budTip;
        drawUnit(canvas, roseBudShape(), thornPaint_, q, phi, 0.22 * w, 1.1 * w);
        leafPaint_.color = kLeafDark;
        drawUnit(canvas, unitLeaf(), leafPaint_, q, phi - 0.5, 0.3 * w, 0.8 * w);
        drawUnit(canvas, unitLeaf(), leafPaint_, q, phi + 0.5, 0.3 * w, 0.8 * w);
    }
    for (size_t k = 0; k < roses_.size(); ++k) {
        const double kd = double(k);
        const double radius = roseRadii_[k];
        const QImage& image = roseImages_[k];
        const QPointF at = polar(centre, roses_[k].angle + tau[k],
                                 ring + 0.25 * w + 0.12 * w * std::sin(2.1 * kd + 1.2 * t));
        // Moving the origin to the rose first makes it rock about its own centre.
        canvas.save();
        canvas.translate(at.x(), at.y());
        canvas.rotate(0.07 * std::sin(1.3 * kd + 0.9 * t));
        canvas.drawImageRect(image, QRectF(QPointF(), QSizeF(image.size())),
                             QRectF(-1.4 * radius, -1.4 * radius, 2.8 * radius, 2.8 * radius), imagePaint_);
        canvas.restore();
    }
}

void ThornRoseBorder::movers(canvas::Canvas& canvas, QPointF centre, double t) {
    // Also keeps a count of zero away from `wrapIndex`.
    if (roses_.empty()) {
        return;
    }
    const double w = m().width;
    const double ring = m().ring();
    const std::vector<double>& tau = currentTurns();
    for (int i = 0; i < 2; ++i) {
        // Two petals run half a cycle apart, each cycle taking 4.6 s, and move on to the next rose
        // every time. At t = 5, petal 0 has c = 1.087 and falls from rose 1; petal 1 has c = 1.587
        // and falls from index 2, or index 0 when there are only two roses.
        const double c = t / 4.6 + i / 2.0;
        const double p = c - std::floor(c);
        const int k = wrapIndex(std::floor(c) + i, int(roses_.size()));
        const Rose& rose = roses_[size_t(k)];
        const QPointF start = polar(centre, rose.angle + tau[size_t(k)], ring + 0.25 * w);
        const QPointF at =
            start + QPointF(0.9 * w * std::sin(5.5 * p + i) + 0.6 * w * p, p * w * (rose.scale + 3.2));
        // Grows over the first fifth of the fall and shrinks over the last two fifths: 0.5 at p =
        // 0.1, 1 from 0.2 to 0.6, and 0.5 again at 0.8. A petal thus has no size when it jumps to
        // its next rose.
        const double e = std::min(5 * p, 1.0) * std::min(2.5 * (1 - p), 1.0);
        const double length = 0.9 * w * e;
        // Skips only this petal; the other may be at full size.
        if (length < 1.2) {
            continue;
        }
        // The width swings between 45 % and 100 %, so the petal seems to tumble without ever
        // vanishing edge-on.
        drawUnit(canvas, loosePetalShape(), loosePetalPaint_, at, 6 * p + 2 * i,
                 0.8 * w * (0.45 + 0.55 * std::abs(std::cos(8 * p + i))) * e, length);
    }
}

}  // namespace zt::cosmetics
