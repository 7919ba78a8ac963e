// The cathedral card frame ("card.cathedral").

#include "core/cosmetics/cathedral_frame.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/card_frames_a.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/shader.h"
#include "libs/canvas/vertices.h"

namespace zt::cosmetics {

namespace {

// Lays a stained-glass border round a card, bakes it into layers and moves a light over it. Both
// paint calls go through ensure, which rebuilds on a stale shape: build walks the rim corner by
// corner, curve and straight fill panes_ and spills_ through quad and diamond, and the three bakes
// draw from those lists. paintBack shows the coloured spill. paintFront puts glass, light and
// leads on top of one another in that order. Positions along the border are arc lengths on rim_,
// and sizes are multiples of the scale s_.
constexpr canvas::Color kRuby = 0xFFB3122Eu;
constexpr canvas::Color kAmber = 0xFFE39A1Bu;
constexpr canvas::Color kPale = 0xFFE6DDBEu;
constexpr canvas::Color kLight = 0xFFFFF4DBu;
constexpr canvas::Color kLead = 0xFF2B2B30u;
constexpr canvas::Color kLeadLight = 0x998E8C9Cu;
// nextJewel picks from this table modulo 5, so its length and that 5 must change together.
constexpr canvas::Color kJewels[] = {kRuby, 0xFF1F4FB8u, 0xFF18865Au, 0xFF7A3CB8u, kAmber};

canvas::Path polygon(std::initializer_list<QPointF> points) {
    canvas::Path path;
    path.addPolygon(std::vector<QPointF>(points), true);
    return path;
}

}  // namespace

CathedralFrame::CathedralFrame() : fill_(fillPaint()), line_(strokePaint()) {
    // The paint code changes only width, colour and shader on line_, so the round caps and joins
    // hold for every came, rim line and ring.
    line_.strokeCap = canvas::StrokeCap::Round;
    line_.strokeJoin = canvas::StrokeJoin::Round;
}

void CathedralFrame::ensure(const CardShape& shape) {
    if (built_.stale(shape)) {
        build(shape);
    }
}

// Turns an arc position and a depth into a point: depth 0 is the card's edge, band_ the border's
// inner side. It dereferences rim_, so build sets that before laying any pane.
QPointF CathedralFrame::at(double a, double d) const {
    return rim_->at(a) + rim_->inward(a) * d;
}

// Draws a colour that differs from the previous one. On a repeat it steps 1 to 3 places on, which
// modulo 5 cannot land on the same index: with last 4, j 4 and k 7 the step is 7 % 3 + 1 = 2,
// giving index 1. The initial last of -1 matches no index.
canvas::Color CathedralFrame::nextJewel(Jewels& jewels) const {
    int j = int(std::floor(5 * hash01(jewels.k, 801))) % 5;
    if (j == jewels.last) {
        j = (j + int(jewels.k % 3) + 1) % 5;
    }
    jewels.last = j;
    ++jewels.k;
    return kJewels[j];
}

// Follows the rim outwards at depth 0 and returns at depth band_, in steps of at most 2s, so a
// pane bends with a rounded corner. It also records a spill for coloured glass; diamond fills
// panes_ directly and therefore casts none.
void CathedralFrame::quad(double from, double to, canvas::Color colour, Part part) {
    const int n = std::max(1, int(std::ceil((to - from) / (2 * s_))));
    std::vector<QPointF> points;
    points.reserve(2 * size_t(n) + 2);
    for (int q = 0; q <= n; ++q) {
        points.push_back(at(from + (to - from) * q / n, 0));
    }
    for (int q = n; q >= 0; --q) {
        points.push_back(at(from + (to - from) * q / n, band_));
    }
    canvas::Path outline;
    outline.addPolygon(points, true);
    panes_.push_back({std::move(outline), colour, at((from + to) / 2, band_ / 2), part});
    if (colour != kPale) {
        spills_.push_back({from, to, colour});
    }
}

// Centres the corner glass on arc position a, c being the arc's length. With j = 0.85 * 11s =
// 9.35s, the triple needs c above 21.35s. A radius of 16s gives c of about 25.1s: an amber pane of
// 9.35s between two rubies of about 7.9s. Below 3s there is no pane.
void CathedralFrame::curve(double a, double c) {
    if (c < 3 * s_) {
        return;
    }
    const double half = c / 2, j = 0.85 * band_;
    if (c > 12 * s_ + j) {
        quad(a - half, a - j / 2, kRuby, Part::corner);
        quad(a - j / 2, a + j / 2, kAmber, Part::corner);
        quad(a + j / 2, a + half, kRuby, Part::corner);
    } else {
        quad(a - half, a + half, kRuby, Part::corner);
    }
}

void CathedralFrame::straight(double from, double to, Jewels& jewels) {
    const double s = s_;
    const double length = to - from;
    if (length < 4 * s) {
        return;
    }
    const double gap = 1.05 * band_;
    const double target = s < 0.6 ? 34 * s : 26 * s;
    // Chooses the pane count first, then stretches the panes so that n panes and n - 1 gaps fill
    // the length exactly. With s = 1 and length 200, the gap is 11.55, n = round(211.55 / 37.55) =
    // 6 and each pane is about 23.7.
    const int n = std::max(1, int(std::lround((length + gap) / (target + gap))));
    const double pane = (length - (n - 1) * gap) / n;
    double a = from;
    for (int p = 0; p < n; ++p) {
        double e = a + pane;
        // These draws read jewels.k without advancing it, under salts of their own; nextJewel
        // moves it on. A split falls 40 to 60 % of the way along, so neither half becomes a
        // sliver.
        if (pane > 30 * s && hash01(jewels.k, 803) < 0.35) {
            const double v = a + (0.4 + 0.2 * hash01(jewels.k, 804)) * pane;
            const canvas::Color first = nextJewel(jewels);
            quad(a, v, first, Part::edge);
            const canvas::Color second = nextJewel(jewels);
            quad(v, e, second, Part::edge);
        } else {
            const canvas::Color colour = nextJewel(jewels);
            quad(a, e, colour, Part::edge);
        }
        if (p + 1 < n) {
            diamond(e, gap, jewels);
            e += gap;
        }
        a = e;
    }
}

void CathedralFrame::diamond(double a, double width, Jewels& jewels) {
    const double s = s_, band = band_;
    const double m = a + width / 2;
    const QPointF T = at(m, 0.9 * s), B = at(m, band), P = at(a, band / 2), Q = at(a + width, band / 2);
    const canvas::Color jewel = hash01(jewels.k, 802) < 0.55 ? kAmber : kRuby;
    ++jewels.k;
    panes_.push_back({polygon({T, Q, B, P}), jewel, at(m, band / 2), Part::jewel});
    panes_.push_back({polygon({at(a, 0), at(m, 0), T, P}), kPale, at(m, band / 4), Part::pale});
    panes_.push_back({polygon({at(m, 0), at(a + width, 0), Q, T}), kPale, at(m, band / 4), Part::pale});
    panes_.push_back({polygon({P, B, at(a, band)}), kPale, at(m, 0.75 * band), Part::pale});
    panes_.push_back({polygon({B, Q, at(a + width, band)}), kPale, at(m, 0.75 * band), Part::pale});
}

// Order matters here: scale, band_, rim_ and length_ are what quad and at read, the panes must
// exist before paneNearClear_, and the bakes draw from the finished lists and clearMask_.
void CathedralFrame::build(const CardShape& shape) {
    const double s = shape.scale(), w = shape.w(), h = shape.h(), r = shape.radius();
    s_ = s;
    dark_ = shape.isDark();
    clearMask_ = frames_c::clearPath(shape, 1.5 * s);
    panes_.clear();
    spills_.clear();
    band_ = 11 * s;
    rim_.emplace(shape.rrect());
    length_ = rim_->length;
    // The middle of a corner arc lies r * (1 - 1/√2) in from both card edges, so r = 20 gives
    // 5.86. The nearest rim positions to those points centre the corner panes.
    const double d = 0.2928932188134524 * r;
    const double A[] = {rim_->nearest(QPointF(d, d)), rim_->nearest(QPointF(w - d, d)),
                        rim_->nearest(QPointF(w - d, h - d)), rim_->nearest(QPointF(d, h - d))};
    const double c = r * M_PI / 2;
    Jewels jewels;
    for (int i = 0; i < 4; ++i) {
        curve(A[i], c);
        // The last side runs on to the first corner, so a whole lap is added to keep its end
        // beyond its start.
        straight(A[i] + c / 2, (i == 3 ? A[0] + length_ : A[i + 1]) - c / 2, jewels);
    }
    paneNearClear_.clear();
    // Runs parallel to panes_: paintFront reads both with one index.
    for (const Pane& pane : panes_) {
        paneNearClear_.push_back(frames_c::nearClear(shape, 1.5 * s, pane.outline.bounds()));
    }
    glass_.bake(
        shape, [&](canvas::Canvas& canvas) { paintGlass(canvas); }, 64 * s + 2, 16 * s + 2);
    leads_.bake(
        shape, [&](canvas::Canvas& canvas) { paintLeads(canvas, shape); }, 64 * s + 2, 16 * s + 2);
    spill_.bake(
        shape, [&](canvas::Canvas& canvas) { paintSpill(canvas, shape); }, 80 * s, 30 * s);
}

void CathedralFrame::paintGlass(canvas::Canvas& canvas) {
    canvas.save();
    if (clearMask_) {
        canvas.clipPath(*clearMask_, canvas::ClipOp::Intersect, true);
    }
    for (size_t i = 0; i < panes_.size(); ++i) {
        const Pane& pane = panes_[i];
        const auto index = std::int64_t(i);
        const canvas::Color tint = canvas::Color::lerp(pane.colour, kLight, 0.16 * hash01(index, 811));
        fill_.shader = nullptr;
        fill_.color = kLight;
        canvas.drawPath(pane.outline, fill_);
        const double theta = 2 * M_PI * hash01(index, 812);
        // Growing the box by half a pixel keeps its sides above zero, so the gradient always has a
        // length. Its half-axis ends on the ellipse inscribed in the box, which fits the gradient
        // to the pane at any angle.
        const QRectF box = pane.outline.bounds().adjusted(-0.5, -0.5, 0.5, 0.5);
        const QPointF half(box.width() / 2 * std::cos(theta), box.height() / 2 * std::sin(theta));
        fill_.shader = canvas::Shader::linear(
            box.center() - half, box.center() + half,
            {canvas::Color::lerp(tint, kLight, 0.42), tint, canvas::Color::lerp(tint, 0xFF000000u, 0.38)},
            {0, 0.35 + 0.25 * hash01(index, 813), 1});
        fill_.color = 0xF2FFFFFFu;
        canvas.drawPath(pane.outline, fill_);
    }
    fill_.shader = nullptr;
    line_.shader = nullptr;
    // Wider than the 1.3s came that paintLeads puts over it, so a faint shade shows about 0.45s to
    // either side.
    line_.strokeWidth = 2.2 * s_;
    line_.color = frames_c::a(kLead, 0.3);
    for (const Pane& pane : panes_) {
        canvas.drawPath(pane.outline, line_);
    }
    canvas.restore();
}

void CathedralFrame::paintLeads(canvas::Canvas& canvas, const CardShape& shape) {
    const double s = s_, band = band_;
    canvas::Path came;
    for (const Pane& pane : panes_) {
        came.addPath(pane.outline);
    }
    const canvas::RRect rim = frames_a::inset(shape, 1.15 * s), inner = frames_a::inset(shape, band);
    canvas.save();
    if (clearMask_) {
        canvas.clipPath(*clearMask_, canvas::ClipOp::Intersect, true);
    }
    line_.shader = nullptr;
    line_.color = kLead;
    line_.strokeWidth = 1.3 * s;
    canvas.drawPath(came, line_);
    // Centred 1.15s inside the card, a 2.3s stroke reaches just to the edge.
    line_.strokeWidth = 2.3 * s;
    canvas.drawRRect(rim, line_);
    line_.strokeWidth = 1.7 * s;
    canvas.drawRRect(inner, line_);
    line_.strokeWidth = 0.45 * s;
    line_.color = kLeadLight;
    // The same lines again, thin, pale and shifted up and left, give the lead a lit side.
    canvas.save();
    canvas.translate(-0.3 * s, -0.35 * s);
    canvas.drawPath(came, line_);
    canvas.drawRRect(rim, line_);
    canvas.drawRRect(inner, line_);
    canvas.restore();
    canvas.restore();
    if (clearMask_) {
        canvas.save();
        canvas::Path outer, hole;
        outer.addRRect(shape.rrect());
        hole.addRRect(inner);
        canvas.clipPath(canvas::Path::combine(canvas::PathOp::Difference, outer, hole),
                        canvas::ClipOp::Intersect, true);
        canvas.clipPath(*clearMask_, canvas::ClipOp::Intersect, true);
        line_.strokeWidth = 1.8 * s;
        line_.color = kLead;
        // The mask's margin plus half the 1.8s stroke, so the ring's inner side meets the cut
        // about 1.5s outside the kept oval.
        const double grow = 1.5 * s + 0.9 * s;
        for (const QRectF& rect : shape.keepClear()) {
            canvas.drawOval(rect.adjusted(-grow, -grow, grow, grow), line_);
        }
        canvas.restore();
    }
}

void CathedralFrame::paintSpill(canvas::Canvas& canvas, const CardShape& shape) {
    const double s = s_, band = band_;
    const double k = dark_ ? 0.2 : 0.09;
    std::vector<QPointF> positions;
    std::vector<canvas::Color> colours;
    for (const Spill& spill : spills_) {
        const int n = std::max(2, int(std::ceil((spill.to - spill.from) / (2 * s))));
        // Strength rises from 0.35k at the ends of a pane to k in the middle, on a dark card 0.07
        // to 0.2. At least two steps are needed, because with one step both ends would have a sine
        // of 0 and the peak would vanish.
        auto alphaAt = [&](double x) { return (0.35 + 0.65 * std::sin(M_PI * x / n)) * k; };
        for (int q = 0; q < n; ++q) {
            const double a0 = spill.from + (spill.to - spill.from) * q / n;
            const double a1 = spill.from + (spill.to - spill.from) * (q + 1) / n;
            const QPointF p1 = at(a0, band), p2 = at(a1, band), p3 = at(a1, band + 8 * s),
                          p4 = at(a0, band + 8 * s);
            const canvas::Color c1 = frames_c::a(spill.colour, alphaAt(q));
            const canvas::Color c2 = frames_c::a(spill.colour, alphaAt(q + 1));
            // Keeping the hue at alpha 0 lets the colour fade out 8s inside the band without
            // turning towards another one.
            const canvas::Color clear = spill.colour.withAlpha(0);
            positions.insert(positions.end(), {p1, p2, p3, p1, p3, p4});
            colours.insert(colours.end(), {c1, c2, clear, c1, clear, clear});
        }
    }
    if (positions.empty()) {
        return;
    }
    canvas.save();
    canvas.clipRRect(frames_a::inset(shape, band), canvas::ClipOp::Intersect, true);
    canvas.drawVertices(
        canvas::Vertices::make(canvas::VertexMode::Triangles, std::move(positions), {}, std::move(colours)),
        canvas::BlendMode::Dst, fillPaint());
    canvas.restore();
}

// One lap takes 11 s, so t = 3.4 is about 31 % of the way round. Before the first build it gives
// the origin.
QPointF CathedralFrame::lightAt(double t) const {
    return rim_ ? rim_->at(frac(t / 11) * length_) : QPointF();
}

void CathedralFrame::paintBack(canvas::Canvas& canvas, const CardShape& shape) {
    ensure(shape);
    spill_.draw(canvas);
}

void CathedralFrame::paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) {
    ensure(shape);
    glass_.draw(canvas);
    const QPointF P = lightAt(t);
    const double reach = 70 * s_;
    // The mask is a rasterisation of the whole card; only a frame whose lit panes reach near a kept
    // area needs it (where it is fully open it leaves the pixels as they are).
    bool clip = false;
    for (size_t i = 0; i < panes_.size() && !clip; ++i) {
        const QPointF d = panes_[i].centre - P;
        clip = paneNearClear_[i] && std::hypot(d.x(), d.y()) < reach;
    }
    canvas.save();
    if (clip && clearMask_) {
        canvas.clipPath(*clearMask_, canvas::ClipOp::Intersect, true);
    }
    fill_.shader = nullptr;
    fill_.blendMode = dark_ ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver;
    const canvas::Color target = dark_ ? kLight : 0xFFFFFFFFu;
    const double toward = dark_ ? 0.35 : 0.5, factor = dark_ ? 0.7 : 0.6;
    for (const Pane& pane : panes_) {
        const QPointF d = pane.centre - P;
        const double distance = std::hypot(d.x(), d.y());
        // Written as a negation so that a NaN distance is skipped too, and a zero reach never gets
        // to the division below.
        if (!(distance < reach)) {
            continue;
        }
        // Squared fall-off: halfway out, g is 0.25, which on a dark card with opaque glass means
        // an opacity of 0.175.
        const double g = (1 - distance / reach) * (1 - distance / reach);
        const canvas::Color colour = canvas::Color::lerp(pane.colour, target, toward);
        fill_.color = colour.withOpacity(std::clamp(factor * g * colour.opacity(), 0.0, 1.0));
        canvas.drawPath(pane.outline, fill_);
    }
    // paintGlass uses the same fill_ without setting a blend mode, so Plus must not remain in it.
    fill_.blendMode = canvas::BlendMode::SrcOver;
    canvas.restore();
    // Drawn after the light, so the leads stay dark while the glass beside them glows.
    leads_.draw(canvas);
}

}  // namespace zt::cosmetics
