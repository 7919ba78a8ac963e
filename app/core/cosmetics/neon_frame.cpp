// The neon card frame ("card.neon").

#include "core/cosmetics/neon_frame.h"

#include <QTransform>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

namespace {

using frames_b::Rim;

// Draws a neon tube just inside a card's edge: a halo behind the card, then unlit glass, blurred
// glow, lit strokes, a travelling pulse and end caps in front. Both paint entries first call
// ensure(), which on a changed shape has build() cut the tube into pieces around the keep-clear
// areas and prepare the images. The front pass first tries pixels kept per device place and falls
// back to direct drawing in the same order. The drawing methods read the scale, theme and pieces
// that build() left in members, and several share one stroke paint, so each sets the paint fields
// it depends on.
struct Variant {
    std::vector<canvas::Color> tube;
    double toWhite;
    canvas::Color halo;
    struct Stroke {
        double width, sigma, alpha;  // width and sigma in units of s
    } glows[2];
    canvas::Color glass;
    canvas::BlendMode blend;
    double coreFactor;
    double pulseCore;
    canvas::Color body;
    canvas::Color face;
};

// The blend mode here also picks a route: paintPlaced() draws the Plus card's lit pieces as
// strokes each frame, and keeps them as pixels for the SrcOver card.
const Variant& variantOf(bool dark) {
    // A tube list needs five colours to match the five stops in sweepOf(), and it ends on the
    // colour it starts with so that the sweep shows no seam where it closes.
    static const Variant darkCard{{0xFF3FE9FFu, 0xFF9D5CFFu, 0xFFFF4FD8u, 0xFF9D5CFFu, 0xFF3FE9FFu},
                                  0.72,
                                  canvas::Color(0xFFFFFFFFu).withOpacity(0.34),
                                  {{8.0, 3.4, 0.55}, {4.4, 1.5, 0.6}},
                                  canvas::Color(0xFFCED2ECu).withOpacity(0.17),
                                  canvas::BlendMode::Plus,
                                  0.95,
                                  0.95,
                                  0xFF2A2C35u,
                                  0xFF3C3F4Bu};
    static const Variant lightCard{{0xFF00A3BEu, 0xFF7A3CF0u, 0xFFE0158Fu, 0xFF7A3CF0u, 0xFF00A3BEu},
                                   0.55,
                                   canvas::Color(0xFFFFFFFFu).withOpacity(0.18),
                                   {{7.0, 3.0, 0.32}, {4.2, 1.4, 0.42}},
                                   canvas::Color(0xFF626080u).withOpacity(0.22),
                                   canvas::BlendMode::SrcOver,
                                   0.85,
                                   0.8,
                                   0xFF353742u,
                                   0xFF4A4D5Au};
    return dark ? darkCard : lightCard;
}

// A sweep over the card, centred on it and turned by π/4.
std::shared_ptr<const canvas::Shader> sweepOf(const CardShape& shape, std::vector<canvas::Color> colours) {
    const QPointF c = shape.rect().center();
    // QTransform applies the last call to a point first: the centre moves to the origin, the turn
    // happens there, and the centre moves back. In another order the sweep would leave the card's
    // centre.
    QTransform turn;
    turn.translate(c.x(), c.y());
    turn.rotateRadians(0.7853981633974483);
    turn.translate(-c.x(), -c.y());
    return canvas::Shader::sweep(c, std::move(colours), {0, 0.25, 0.5, 0.75, 1}, canvas::TileMode::Clamp, 0,
                                 6.283185307179586, canvas::toMatrix4(turn));
}

// Rounding down keeps the result at or above 0 for negative x, where fmod would give a negative
// one: positiveMod(-1, 14) is 13. The modulus must be positive.
double positiveMod(double x, double m) {
    return x - std::floor(x / m) * m;
}

}  // namespace

NeonFrame::NeonFrame() : line_(strokePaint()), fill_(fillPaint()) {
    // glass() and the kept strokes copy line_ and so inherit this join; glow() starts from a fresh
    // strokePaint() and does not.
    line_.strokeJoin = canvas::StrokeJoin::Round;
    image_.filterQuality = canvas::FilterQuality::Medium;
}

// The other drawing methods read the built members without checking the shape, so this has to run
// before them in a paint.
void NeonFrame::ensure(const CardShape& shape) {
    if (stale(shape)) {
        build(shape);
    }
}

double NeonFrame::tired(double t) {
    const double m = positiveMod(t, 14);
    if (m < 3.4 || m > 5.2) {
        return 1;
    }
    // The step number comes from the time within the cycle, not from t, so each 14 s cycle repeats
    // the same stutter. A step lasts 1/19 s: m = 3.5 gives k = 66.
    const auto k = std::int64_t(std::floor(19 * m));
    // The chance threshold for a drop-out falls from 0.62 at m = 3.4 to 0.17 at m = 5.2, so the
    // stretch settles as the stutter ends. A second hash, salted with 72, sets the brightness of
    // the other steps.
    if (hash01(k, 71) < 0.62 - (m - 3.4) / 1.8 * 0.45) {
        return 0.06;
    }
    return 0.55 + 0.45 * hash01(k, 72);
}

// With t = 9.4, m is 1.2 and the envelope is at its peak, bump(0.5) = 1. It is back at 0 when m
// reaches 2.4, so the cut to 0 makes no jump.
double NeonFrame::pulseEnvelope(double t) {
    const double m = positiveMod(t, 8.2);
    return m > 2.4 ? 0 : bump(m / 2.4);
}

// glass() and glow() take no shape and read s_, dark_, shader_ and pieces_, so those are set
// before the images are made. The halo's callback holds references to locals of this method and
// may run only while build() does.
void NeonFrame::build(const CardShape& shape) {
    haloImage_.reset();
    glowImage_.reset();
    tiredImage_.reset();
    const double s = shape.scale();
    s_ = s;
    const QRectF tubeRect = shape.rect().adjusted(2.3 * s, 2.3 * s, -2.3 * s, -2.3 * s);
    // The corner radius shrinks by the same inset as the rect, so the tube stays parallel to the
    // edge: at s = 1 a card radius of 12 becomes 9.7. It is also held to half the tube's shorter
    // side.
    const double radius =
        std::min(std::max(shape.radius() - 2.3 * s, 0.0), std::min(tubeRect.width(), tubeRect.height()) / 2);
    // A card narrower than 4.6s gives the inset rect a negative side and so a negative radius; the
    // outer max turns that into 0.
    const canvas::RRect tubeRRect = canvas::RRect::fromRectAndRadius(tubeRect, std::max(radius, 0.0));
    tube_.emplace(tubeRRect);
    const double L = tube_->length;
    dark_ = shape.isDark();
    const Variant& v = variantOf(dark_);
    shader_ = sweepOf(shape, v.tube);
    clip_ = frames_b::clearArea(shape, 2 * s);
    // The pulse's head starts at the arc position nearest the middle of the bottom edge.
    pulseFrom_ = tube_->nearest(QPointF(shape.w() / 2, tubeRect.bottom()), 1);

    // One sample stands for 1.5 units of arc, rounded up so the samples reach the end: L = 1000
    // gives 667, the last at 999. At least one is kept, because the count is used as a modulus
    // below and in pulse().
    const int n = std::max(1, int(std::ceil(L / 1.5)));
    blocked_.assign(size_t(n), false);
    bool any = false;
    for (int i = 0; i < n; ++i) {
        blocked_[size_t(i)] = frames_b::inClear(shape, tube_->at(1.5 * i), 4 * s);
        any = any || blocked_[size_t(i)];
    }
    // The tired stretch ends on the left edge 62% of the way down and covers 7.5% of the tube
    // before that point. With L = 1000 and T = 900 it is 825 to 900. T0 can be negative when T
    // lies near the start.
    const double T = tube_->nearest(QPointF(tubeRect.left(), tubeRect.top() + 0.62 * tubeRect.height()), 1);
    const double T0 = T - 0.075 * L;

    pieces_.clear();
    electrodes_.clear();
    // An unbroken tube needs no caps: the tired piece and the rest meet at T and again at T0 + L,
    // which together make one full turn.
    if (!any) {
        pieces_.push_back({tube_->extract(T0, T), true, T0, T});
        pieces_.push_back({tube_->extract(T, T0 + L), false, T, T0 + L});
    } else {
        // Starting from a blocked sample means no free stretch is split at arc position 0. The
        // search ends because at least one sample is blocked in this branch.
        int f = 0;
        while (!blocked_[size_t(f)]) {
            ++f;
        }
        auto isBlocked = [&](int index) { return blocked_[size_t(index % n)]; };
        for (int i = f; i < f + n; ++i) {
            if (isBlocked(i)) {
                continue;
            }
            int h = i + 1;
            while (h < f + n && !isBlocked(h)) {
                ++h;
            }
            const int first = i;
            i = h;  // the loop steps past the blocked index h
            // A stretch of fewer than four samples, under 6 units, is dropped whole and gets
            // neither a piece nor caps.
            if (h - first < 4) {
                continue;
            }
            const double lo = 1.5 * first, hi = 1.5 * h;
            // The tangent is negated at the low end so that both caps face out of the stretch.
            electrodes_.push_back({tube_->at(lo), -tube_->tangent(lo)});
            electrodes_.push_back({tube_->at(hi), tube_->tangent(hi)});
            std::vector<double> cuts{lo, hi};
            // The walk starts at f and can pass the tube's length, so the tired edges are tried
            // one turn back to two turns on. With L = 1000 and the tired range 825 to 900, a
            // stretch from 1500 to 1890 is cut at 1825, and its last 65 units are tired.
            for (int m = -1; m <= 2; ++m) {
                for (double edge : {T0 + m * L, T + m * L}) {
                    if (edge > lo && edge < hi) {
                        cuts.push_back(edge);
                    }
                }
            }
            std::sort(cuts.begin(), cuts.end());
            for (size_t c = 0; c + 1 < cuts.size(); ++c) {
                const double a = cuts[c], b = cuts[c + 1];
                if (!(b - a > 0.5)) {
                    continue;
                }
                // The midpoint decides the kind, since the piece's own ends may lie exactly on a
                // tired edge.
                const double mid = (a + b) / 2;
                bool inTired = false;
                for (int m = -1; m <= 2; ++m) {
                    inTired = inTired || (mid > T0 + m * L && mid < T + m * L);
                }
                pieces_.push_back({tube_->extract(a, b), inTired, a, b});
            }
        }
    }

    std::vector<canvas::Color> core;
    for (canvas::Color c : v.tube) {
        // The core takes the same sweep pulled towards white: at 0.72 a channel of 63 becomes
        // about 201.
        core.push_back(canvas::Color::lerp(c, 0xFFFFFFFFu, v.toWhite));
    }
    core_ = sweepOf(shape, std::move(core));

    // The tube runs 2.3s inside the edge and comes furthest in at the middle of a corner's arc
    // (0.3 of its radius); the strips reach past it by half the glass and two pixels.
    const double band = 4.6 * s + 0.3 * radius + 2;
    // With no pieces nothing is baked, and placedGlass() then falls through to glass(), whose loop
    // has nothing to draw.
    glassBake_.dispose();
    glassRatio_ = frames_b::bakeRatio();
    if (!pieces_.empty()) {
        glassBake_.bake(shape, [&](canvas::Canvas& c) { glass(c); }, band, band, glassRatio_);
    }
    // The tired pieces' glow is a separate image because the two are painted at different
    // brightness, F and K.
    glowImage_.emplace(
        shape, [&](canvas::Canvas& c) { glow(c, false); }, 1.0);
    tiredImage_.emplace(
        shape, [&](canvas::Canvas& c) { glow(c, true); }, 1.0);
    litRuns_.clear();
    // Neighbouring pieces of one kind share a run, stored as a half-open index range: kinds tired,
    // lit, lit give [0, 1) and [1, 3). The indices refer to pieces_, so the runs are valid only
    // for this layout.
    for (size_t i = 0; i < pieces_.size(); ++i) {
        if (litRuns_.empty() || litRuns_.back()->tired != pieces_[i].tired) {
            litRuns_.push_back(std::make_unique<LitRun>());
            litRuns_.back()->tired = pieces_[i].tired;
            litRuns_.back()->from = i;
        }
        litRuns_.back()->to = i + 1;
    }
    // These stills hold pixels of the previous layout. The runs' own stills need no reset, as the
    // runs were just created anew.
    for (PlacedStill* still : {&haloPixels_, &glassPixels_, &glowPixels_, &tiredPixels_, &capPixels_}) {
        still->reset();
    }
    haloImage_.emplace(
        shape,
        [&](canvas::Canvas& c) {
            c.save();
            // The clip keeps the wide blurred stroke from spilling past the card's outline.
            c.clipRRect(shape.rrect(), canvas::ClipOp::Intersect, true);
            canvas::Paint halo = strokePaint(12 * s);
            halo.shader = shader_;
            halo.maskFilter = cosmetics::glow(11 * s);
            halo.color = v.halo;
            c.drawRRect(tubeRRect, halo);
            c.restore();
        },
        1.0);
}

void NeonFrame::placedGlass(canvas::Canvas& canvas) const {
    // The glass is the first drawing in the pass's fresh layer, so its baked strips give the same
    // pixels as the strokes where they are drawn at the scale they were baked at.
    const QTransform m = canvas.getTransform();
    // The square root of the determinant is the mean scale of the transform, so this is device
    // pixels per unit: a scale of 1.5 on a device scale of 2 gives 3.
    const double scale = std::sqrt(std::abs(m.determinant())) * canvas.deviceScale();
    // Strokes are drawn when there are no strips, when the transform goes beyond moving and
    // scaling, or when the scale differs from the baked one.
    if (glassBake_.tiles().empty() || m.type() > QTransform::TxScale || std::abs(scale - glassRatio_) > 1e-6) {
        glass(canvas);
    } else {
        glassBake_.draw(canvas);
    }
}

// Works on a copy of line_ and clears the shader and blend mode that lit() or pulse() may have
// left there. Butt caps matter because the glass is translucent: caps reaching past the ends would
// overlap and darken the joints between pieces.
void NeonFrame::glass(canvas::Canvas& canvas) const {
    canvas::Paint paint = line_;
    paint.shader = nullptr;
    paint.maskFilter.reset();
    paint.blendMode = canvas::BlendMode::SrcOver;
    paint.strokeCap = canvas::StrokeCap::Butt;
    paint.strokeWidth = 4.6 * s_;
    paint.color = variantOf(dark_).glass;
    for (const Piece& piece : pieces_) {
        canvas.drawPath(piece.path, paint);
    }
}

// Draws the blurred strokes of one kind of piece, the wide faint one first. The shader gives the
// hue, and the white paint colour carries only the opacity.
void NeonFrame::glow(canvas::Canvas& canvas, bool tiredPieces) const {
    canvas::Paint paint = strokePaint();
    paint.shader = shader_;
    paint.strokeCap = canvas::StrokeCap::Butt;
    for (const Variant::Stroke& g : variantOf(dark_).glows) {
        paint.strokeWidth = g.width * s_;
        paint.maskFilter = cosmetics::glow(g.sigma * s_);
        paint.color = canvas::Color(0xFFFFFFFFu).withOpacity(g.alpha);
        for (const Piece& piece : pieces_) {
            if (piece.tired == tiredPieces) {
                canvas.drawPath(piece.path, paint);
            }
        }
    }
}

void NeonFrame::paintBack(canvas::Canvas& canvas, const CardShape& shape) {
    ensure(shape);
    image_.blendMode = canvas::BlendMode::SrcOver;
    // paintFront() can leave a reduced opacity in image_, which would dim the halo if it were not
    // set back here.
    image_.color = 0xFFFFFFFFu;
    if (!haloImage_) {
        return;
    }
    if (!haloPixels_.draw(canvas, shape, 1, canvas::BlendMode::SrcOver,
                          [&](canvas::Canvas& c) { haloImage_->draw(c, image_); })) {
        haloImage_->draw(canvas, image_);
    }
}

void NeonFrame::clipped(canvas::Canvas& canvas, const CardShape& shape, const CardDraw& draw) const {
    canvas.save();
    if (!shape.keepClear().empty()) {
        canvas.clipPath(clip_, canvas::ClipOp::Intersect, true);
    }
    draw(canvas);
    canvas.restore();
}

// Walks the same eight 12s segments as pulse(), so the timing, spacing and widest stroke in the
// two must change together.
bool NeonFrame::pulseNearClear(const CardShape& shape, double t) const {
    const double m = positiveMod(t, 8.2);
    if (shape.keepClear().empty() || m > 2.4 || !tube_ || blocked_.empty()) {
        return false;
    }
    // The widest stroke reaches 4.5s from the tube; samples 1.5 apart miss at most 0.75 of it, and
    // the clip's ovals (grown by 2s) lie inside their rects grown as much, soft by a pixel.
    const double s = s_, L = tube_->length;
    // At s = 1 the reach is 4.5 + 0.75 + 1 + 2 = 8.25 units.
    const double reach = 4.5 * s + 0.75 + 1 + 2 * s;
    const double u = m / 2.4;
    for (int i = 0; i < 8; ++i) {
        const double b = pulseFrom_ + u * L - 12 * s * i;
        // The loop runs one step past the segment and clamps to b, so the segment's end is tested
        // even when 12s is no multiple of 1.5.
        for (double d = b - 12 * s; d < b + 1.5; d += 1.5) {
            const QPointF p = tube_->at(std::min(d, b));
            for (const QRectF& r : shape.keepClear()) {
                if (r.adjusted(-reach, -reach, reach, reach).contains(p)) {
                    return true;
                }
            }
        }
    }
    return false;
}

bool NeonFrame::paintPlaced(canvas::Canvas& canvas, const CardShape& shape, double t) {
    const Variant& v = variantOf(dark_);
    // The glass decides for the whole pass: if the canvas does not take it, paintFront() draws
    // every part itself.
    const bool ready = glassPixels_.draw(canvas, shape, 1, canvas::BlendMode::SrcOver, [&](canvas::Canvas& c) {
        clipped(c, shape, [&](canvas::Canvas& g) { placedGlass(g); });
    });
    if (!ready) {
        return false;
    }
    const double F = 0.94 + 0.06 * noise1(7, 2.6 * t);
    // The tired stretch shares the tube's overall flicker. With the noise at 0 a drop-out gives
    // 0.06 * 0.94 = 0.056, still over the 0.02 cut-off, so the stretch dims but does not vanish.
    const double K = tired(t) * F;
    image_.blendMode = canvas::BlendMode::SrcOver;
    // The images enter the kept pixels at full opacity, and F and K are applied when those are
    // laid. A brightness set here would be frozen into the stills.
    image_.color = 0xFFFFFFFFu;
    if (glowImage_) {
        glowPixels_.draw(canvas, shape, F, v.blend, [&](canvas::Canvas& c) {
            clipped(c, shape, [&](canvas::Canvas& g) { glowImage_->draw(g, image_); });
        });
    }
    if (K > 0.02 && tiredImage_) {
        tiredPixels_.draw(canvas, shape, K, v.blend, [&](canvas::Canvas& c) {
            clipped(c, shape, [&](canvas::Canvas& g) { tiredImage_->draw(g, image_); });
        });
    }
    // Added light saturates where the core passes over the outer stroke, and a pixel's coverage then
    // weighs the saturated sum: the dark card's lit pieces are drawn as strokes.
    if (v.blend != canvas::BlendMode::SrcOver) {
        clipped(canvas, shape, [&](canvas::Canvas& c) {
            for (const Piece& piece : pieces_) {
                lit(c, piece.path, piece.tired ? K : F);
            }
        });
    }
    for (const auto& run : litRuns_) {
        if (v.blend != canvas::BlendMode::SrcOver) {
            break;
        }
        const double a = run->tired ? K : F;
        if (a <= 0.02) {
            continue;
        }
        auto strokes = [&](bool core) {
            // The returned callback outlives this call, so core is captured by value; run refers
            // to the loop's element and is used only within the same turn of the loop.
            return [this, &shape, &run, core](canvas::Canvas& c) {
                clipped(c, shape, [&](canvas::Canvas& g) {
                    canvas::Paint paint = line_;
                    paint.strokeCap = canvas::StrokeCap::Butt;
                    paint.blendMode = canvas::BlendMode::SrcOver;
                    paint.shader = core ? core_ : shader_;
                    paint.strokeWidth = (core ? 1.6 : 4.4) * s_;
                    paint.color = 0xFFFFFFFFu;
                    for (size_t i = run->from; i < run->to; ++i) {
                        g.drawPath(pieces_[i].path, paint);
                    }
                });
            };
        };
        // Widths and opacities repeat those in lit() so that both routes look alike. On the light
        // card a = 0.94 gives 0.893 for the outer stroke and 0.799 for the core.
        run->outer.draw(canvas, shape, 0.95 * a, v.blend, strokes(false));
        run->core.draw(canvas, shape, a * v.coreFactor, v.blend, strokes(true));
    }
    if (pulseEnvelope(t) > 0) {
        canvas.save();
        if (pulseNearClear(shape, t)) {
            canvas.clipPath(clip_, canvas::ClipOp::Intersect, true);
        }
        pulse(canvas, t);
        canvas.restore();
    }
    // The caps come after the pulse, so they cover the tube's ends even while it passes.
    capPixels_.draw(canvas, shape, 1, canvas::BlendMode::SrcOver, [&](canvas::Canvas& c) {
        clipped(c, shape, [&](canvas::Canvas& g) {
            line_.blendMode = canvas::BlendMode::SrcOver;
            line_.shader = nullptr;
            for (const Electrode& e : electrodes_) {
                electrode(g, e);
            }
        });
    });
    return true;
}

void NeonFrame::paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) {
    ensure(shape);
    if (paintPlaced(canvas, shape, t)) {
        return;
    }
    const Variant& v = variantOf(dark_);
    canvas.save();
    if (!shape.keepClear().empty()) {
        canvas.clipPath(clip_, canvas::ClipOp::Intersect, true);
    }
    // Direct drawing under one clip for the whole pass; here the brightness goes into the image
    // paint's colour.
    placedGlass(canvas);
    const double F = 0.94 + 0.06 * noise1(7, 2.6 * t);
    const double K = tired(t) * F;
    image_.blendMode = v.blend;
    image_.color = canvas::Color(0xFFFFFFFFu).withOpacity(F);
    if (glowImage_) {
        glowImage_->draw(canvas, image_);
    }
    if (K > 0.02 && tiredImage_) {
        image_.color = canvas::Color(0xFFFFFFFFu).withOpacity(K);
        tiredImage_->draw(canvas, image_);
    }
    for (const Piece& piece : pieces_) {
        lit(canvas, piece.path, piece.tired ? K : F);
    }
    pulse(canvas, t);
    line_.blendMode = canvas::BlendMode::SrcOver;
    line_.shader = nullptr;
    for (const Electrode& e : electrodes_) {
        electrode(canvas, e);
    }
    image_.blendMode = canvas::BlendMode::SrcOver;
    canvas.restore();
}

// A coloured stroke with a narrower, whiter one on top. It changes the shared line_ and leaves the
// core shader in it, so later users must set their own.
void NeonFrame::lit(canvas::Canvas& canvas, const canvas::Path& path, double a) {
    if (a <= 0.02) {
        return;
    }
    const Variant& v = variantOf(dark_);
    line_.strokeCap = canvas::StrokeCap::Butt;
    line_.blendMode = v.blend;
    line_.shader = shader_;
    line_.strokeWidth = 4.4 * s_;
    line_.color = canvas::Color(0xFFFFFFFFu).withOpacity(0.95 * a);
    canvas.drawPath(path, line_);
    line_.shader = core_;
    line_.strokeWidth = 1.6 * s_;
    line_.color = canvas::Color(0xFFFFFFFFu).withOpacity(a * v.coreFactor);
    canvas.drawPath(path, line_);
}

void NeonFrame::pulse(canvas::Canvas& canvas, double t) {
    const double m = positiveMod(t, 8.2);
    if (m > 2.4 || !tube_ || blocked_.empty()) {
        return;
    }
    const Variant& v = variantOf(dark_);
    const double s = s_, L = tube_->length;
    const double u = m / 2.4;
    const double E = bump(u);
    const int n = int(blocked_.size());
    line_.strokeCap = canvas::StrokeCap::Butt;
    line_.blendMode = v.blend;
    for (int i = 0; i < 8; ++i) {
        // The head makes one full turn as u goes from 0 to 1, with each segment 12s behind the one
        // before. At s = 1, L = 1000 and u = 0.5 the segments end 500, 488 and so on down to 416
        // units past the start.
        const double b = pulseFrom_ + u * L - 12 * s * i;
        const double mid = b - 6 * s;
        // The segment's middle can be negative or past L, so it is wrapped before the lookup. A
        // segment with a blocked middle is skipped whole; one only partly inside an area is left
        // to the caller's clip.
        const int index = int(std::floor(positiveMod(mid, L) / 1.5)) % n;
        if (blocked_[size_t(index)]) {
            continue;
        }
        // Opacity falls along the tail: the factor is 1 for the head, 0.38 for i = 4 and 0.05 for
        // i = 7. E fades the whole pulse in and out.
        const double q = std::pow(1 - i / 8.0, 1.4) * E;
        const canvas::Path path = tube_->extract(b - 12 * s, b);
        line_.shader = shader_;
        // This widest stroke is the source of the 4.5s in pulseNearClear().
        line_.strokeWidth = 9 * s;
        line_.color = canvas::Color(0xFFFFFFFFu).withOpacity(0.22 * q);
        canvas.drawPath(path, line_);
        line_.strokeWidth = 5 * s;
        line_.color = canvas::Color(0xFFFFFFFFu).withOpacity(0.4 * q);
        canvas.drawPath(path, line_);
        line_.shader = nullptr;
        line_.strokeWidth = 2.4 * s;
        line_.color = canvas::Color(0xFFFFFFFFu).withOpacity(q * v.pulseCore);
        canvas.drawPath(path, line_);
    }
}

void NeonFrame::electrode(canvas::Canvas& canvas, const Electrode& e) {
    const Variant& v = variantOf(dark_);
    const double s = s_;
    canvas.save();
    canvas.translate(e.at.x(), e.at.y());
    // After the turn, x points out of the stretch. The body runs from 3s back over the tube to
    // 6.6s beyond its end, and its 6.8s height covers the 4.6s glass.
    canvas.rotate(std::atan2(e.facing.y(), e.facing.x()));
    fill_.blendMode = canvas::BlendMode::SrcOver;
    fill_.shader = nullptr;
    const canvas::RRect body =
        canvas::RRect::fromRectAndRadius(QRectF(-3 * s, -3.4 * s, 9.6 * s, 6.8 * s), 3 * s);
    fill_.color = v.body;
    canvas.drawRRect(body, fill_);
    fill_.color = v.face;
    canvas.drawRRect(body.deflated(1.1 * s), fill_);
    fill_.color = 0x66FFFFFFu;
    // The highlight's radius is half its height, which makes its ends round.
    canvas.drawRRect(canvas::RRect::fromRectAndRadius(QRectF(-1.8 * s, -2.6 * s, 7.2 * s, 1.1 * s), 0.55 * s),
                     fill_);
    canvas.restore();
}

}  // namespace zt::cosmetics
