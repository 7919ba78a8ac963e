// The foil-edge card frame ("card.foiledge").

#include "core/cosmetics/foil_edge_frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

#include "core/cosmetics/card_frames_a.h"
#include "core/cosmetics/card_frames_b.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/prism_light.h"

namespace zt::cosmetics {

namespace {

// The foil and film gradients run from the origin to these, times s.
constexpr QPointF kFoil(290, 116);
// Both ends need a non-zero x, since periodOf divides by it. The opposite signs of y make the
// foil's and the film's bands lean opposite ways.
constexpr QPointF kFilm(140, -180);

}  // namespace

FoilEdgeFrame::FoilEdgeFrame()
    : foil_(strokePaint()), film_(strokePaint()), outer_(strokePaint()), inner_(strokePaint()) {
    foil_.color = 0xFFFFFFFFu;
    film_.color = 0xFFFFFFFFu;
}

// Bands lie square to v, so a level line crosses one repeat over |v| divided by the cosine of v's
// angle, which is |v|² / x. For (290, 116) that is 97556 / 290 = 336.4.
double FoilEdgeFrame::periodOf(QPointF v) {
    return (v.x() * v.x() + v.y() * v.y()) / v.x();
}

// The inset arc keeps the corner's centre and has radius r - inset, so its 45° point lies r - (r -
// inset) / √2 from both edges. With r 24 and inset 1.8 that is about 8.3.
QPointF FoilEdgeFrame::cornerMid(const CardShape& shape, int corner, double inset) {
    const double k = shape.radius() * (1 - 1 / std::numbers::sqrt2) + inset / std::numbers::sqrt2;
    const double x = corner == 0 || corner == 3 ? k : shape.w() - k;
    const double y = corner == 0 || corner == 1 ? k : shape.h() - k;
    return {x, y};
}

// Uses the scale and period of the last ensure, so that must have run for this shape. At 8 units a
// second the foil comes round after 336.4 / 8 = 42.05 s at any scale.
double FoilEdgeFrame::foilShift(double t) const {
    return wrappedShift(8 * s_ * t, foilPeriod_);
}

double FoilEdgeFrame::filmShift(double t) const {
    return -wrappedShift(0.7 * 8 * s_ * t, filmPeriod_);
}

double FoilEdgeFrame::glintAt(int k, double t) {
    const double p = frac(k / 2.0 + t / 6);
    // Written as a negated range so that a NaN phase also gives 0.
    if (!(p > 0 && p < 1)) {
        return 0;
    }
    const double v = std::sin(std::numbers::pi * p);
    // The squared sine starts and ends flat, and half a cycle apart the two glints add up to 1: at
    // t 1.5 the phases are 0.25 and 0.75, and both give 0.5.
    return v * v;
}

void FoilEdgeFrame::ensure(const CardShape& shape) {
    if (size_ && *size_ == shape.size() && radius_ == shape.radius() && dark_ == shape.isDark() &&
        sameRects(keepClear_, shape.keepClear())) {
        return;
    }
    ++builds_;
    size_ = shape.size();
    radius_ = shape.radius();
    dark_ = shape.isDark();
    keepClear_ = shape.keepClear();
    clip_.reset();
    if (!keepClear_.empty()) {
        clip_ = frames_a::clearPath(keepClear_);
    }
    const double s = shape.scale();
    s_ = s;
    // The 3.6 wide stroke centred here covers 0 to 3.6 from the card's edge; the hairlines, 0.6
    // wide, cover 0 to 0.6 and 3.6 to 4.2.
    rr_ = frames_a::inset(shape, 1.8 * s);
    outerRect_ = frames_a::inset(shape, 0.3 * s);
    innerRect_ = frames_a::inset(shape, 3.9 * s);
    foilPeriod_ = periodOf(kFoil * s);
    filmPeriod_ = periodOf(kFilm * s);
    foil_.strokeWidth = 3.6 * s;
    foil_.shader = foilBands(kFoil * s);
    film_.strokeWidth = 3.6 * s;
    film_.shader = filmBands(kFilm * s);
    outer_.strokeWidth = 0.6 * s;
    outer_.color = 0xB37E86A8u;
    inner_.strokeWidth = 0.6 * s;
    inner_.color = dark_ ? 0xB3FFFFFFu : 0x667E86A8u;
}

bool FoilEdgeFrame::paintComposed(canvas::Canvas& canvas, const CardShape& shape, double t) {
    using Kind = CoverageStack::Kind;
    static constexpr std::array<Kind, 4> kKinds = {Kind::Ramp, Kind::Ramp, Kind::Painted, Kind::Painted};
    const QPointF foilEnd = kFoil * s_, filmEnd = kFilm * s_;
    auto shapes = [&](canvas::Canvas& c, int layer, canvas::Color colour, canvas::BlendMode mode) {
        c.save();
        // The clip becomes part of the kept coverage, which is why paintFront need not set it for
        // composed bands.
        if (clip_) {
            c.clipPath(*clip_, canvas::ClipOp::Intersect, true);
        }
        if (layer >= 2) {
            c.drawRRect(layer == 2 ? outerRect_ : innerRect_, layer == 2 ? outer_ : inner_);
        } else {
            // The foil's paint serves the film's layer too, as both strokes have the same width
            // and outline; only the shader differs, and it is dropped here.
            canvas::Paint white = foil_;
            white.shader.reset();
            white.color = colour;
            white.blendMode = mode;
            c.drawRRect(rr_, white);
        }
        c.restore();
    };
    auto rampAt = [&](int layer, QPointF p) { return alongBands(p, layer == 0 ? foilEnd : filmEnd); };
    // Every build counts: the key then covers the dark flag and the keep-clear clip. The shapes go by
    // reference, so a frame makes no function objects.
    const bool ready = stack_.prepare(canvas, shape.rect().adjusted(-1, -1, 1, 1), shape.size(), shape.radius(),
                                      quint64(builds_), kKinds, std::cref(shapes), std::cref(rampAt));
    if (!ready) {
        return false;
    }
    std::array<CoverageStack::Source, 4> sources;
    setFoilSources(sources, foilEnd, foilShift(t), filmEnd, filmShift(t));
    stack_.draw(canvas, sources, false);
    return true;
}

bool FoilEdgeFrame::glintNearClear(const CardShape& shape, int corner, double size) const {
    // The disc reaches 1.3 × size and the rays 1.18 × size; the clip's edge is soft by a pixel.
    const QPointF c = cornerMid(shape, corner, 1.8 * s_);
    const double reach = 1.5 * size + 1;
    const QRectF disc(c.x() - reach, c.y() - reach, 2 * reach, 2 * reach);
    // Boxes stand in for the disc and the ovals, so this may say yes for a near miss, which only
    // costs a clip.
    return std::any_of(keepClear_.begin(), keepClear_.end(),
                       [&](const QRectF& r) { return disc.intersects(r.adjusted(-3, -3, 3, 3)); });
}

void FoilEdgeFrame::paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) {
    ensure(shape);
    constexpr int kCorners[] = {0, 2};
    const bool composed = paintComposed(canvas, shape, t);
    bool clip = clip_.has_value();
    if (composed && clip) {
        clip = false;
        for (int k = 0; k < 2; ++k) {
            // The size and inset here must match those the glints are drawn with below, or one
            // could spill into a keep-clear oval unclipped.
            clip = clip || (glintAt(k, t) > 0 && glintNearClear(shape, kCorners[k], 5 * s_));
        }
    }
    canvas.save();
    if (clip) {
        canvas.clipPath(*clip_, canvas::ClipOp::Intersect, true);
    }
    if (!composed) {
        strokeSlid(canvas, rr_, foil_, QPointF(foilShift(t), 0));
        strokeSlid(canvas, rr_, film_, QPointF(filmShift(t), 0));
        canvas.drawRRect(outerRect_, outer_);
        canvas.drawRRect(innerRect_, inner_);
    }
    for (int k = 0; k < 2; ++k) {
        const double o = glintAt(k, t);
        if (o > 0) {
            glints_.add(canvas, cornerMid(shape, kCorners[k], 1.8 * s_), 5 * s_, o, 0);
        }
    }
    // Must come before the restore, so that the batched sparkles still fall under the clip.
    glints_.flush(canvas);
    canvas.restore();
}

}  // namespace zt::cosmetics
