// The grimoire card frame ("card.grimoire").

#include "core/cosmetics/grimoire_frame.h"

#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>

#include "core/cosmetics/bubble_decorations.h"
#include "core/cosmetics/card_frames_a.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/glow_batch.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

namespace {

using frames_c::a;
using frames_c::inClear;

// One straight segment in a rune's unit box, y down, given before the size and the vertical
// stretch in rune() are applied.
struct Stroke {
    double x1, y1, x2, y2;
};

// The fourteen carved runes, stroke by stroke.
const std::vector<Stroke>& futhark(int index) {
    // Built on the first call and kept for the life of the program, so the reference returned
    // below stays valid.
    static const std::array<std::vector<Stroke>, 14> runes = {{
        {{0, 1, 0, -1}, {0, -.2, .45, -.6}, {0, .25, .45, -.15}},
        {{-.4, 1, -.4, -1}, {-.4, -1, .4, -.4}, {.4, -.4, .4, 1}},
        {{0, 1, 0, -1}, {0, -.45, .45, 0}, {.45, 0, 0, .45}},
        {{0, 1, 0, -1}, {0, -1, .45, -.55}, {0, -.45, .45, 0}},
        {{-.2, 1, -.2, -1}, {-.2, -1, .35, -.55}, {.35, -.55, -.2, -.1}, {-.2, -.1, .4, 1}},
        {{.35, -.7, -.3, 0}, {-.3, 0, .35, .7}},
        {{-.45, -1, .45, 1}, {.45, -1, -.45, 1}},
        {{-.4, 1, -.4, -1}, {.4, 1, .4, -1}, {-.4, -.3, .4, .3}},
        {{0, 1, 0, -1}, {-.4, -.35, .4, .2}},
        {{0, 1, 0, -1}, {0, 0, -.45, -.6}, {0, 0, .45, -.6}},
        {{.35, -1, -.35, -.3}, {-.35, -.3, .35, .3}, {.35, .3, -.35, 1}},
        {{0, 1, 0, -1}, {0, -1, -.45, -.45}, {0, -1, .45, -.45}},
        {{-.3, 1, -.3, -1}, {-.3, -1, .35, -.5}, {.35, -.5, -.3, 0}, {-.3, 0, .35, .5}, {.35, .5, -.3, 1}},
        {{-.42, 1, -.42, -1}, {.42, 1, .42, -1}, {-.42, -1, .42, -.2}, {.42, -1, -.42, -.2}},
    }};
    // An index outside the table is pulled to the nearest end instead of reading past it: −1 gives
    // the first rune, 20 the last.
    return runes[size_t(std::clamp(index, 0, 13))];
}

const GlowRamp& glowRamp() {
    // One ramp serves all the frames, built on first use; the colours run from dark gold to pale
    // gold.
    static const GlowRamp ramp({0xFFB8741Cu, 0xFFE3B65Au, 0xFFFFE7A6u}, 0.22, 8);
    return ramp;
}

// The leather ring between the card's outline and the same outline moved inwards by depth. With
// the even-odd rule the inner rounded rect cancels the outer one where they overlap, which leaves
// the middle of the card open.
canvas::Path band(const CardShape& shape, double depth) {
    canvas::Path path;
    path.addRRect(shape.rrect());
    path.addRRect(frames_a::inset(shape, depth));
    path.setFillType(canvas::FillType::EvenOdd);
    return path;
}

// What is left of p once a copy of it moved by shift is taken away: thin slivers along the edges
// facing away from the shift. A shift right and down leaves the upper and left edges, which take
// the highlight; the opposite shift leaves the lower and right ones, which take the shade.
canvas::Path minus(const canvas::Path& p, QPointF shift) {
    return canvas::Path::combine(canvas::PathOp::Difference, p, p.shifted(shift));
}

canvas::Path circle(QPointF centre, double radius) {
    canvas::Path path;
    path.addCircle(centre, radius);
    return path;
}

}  // namespace

// Runes are made of separate segments, each begun with its own moveTo, so it is the round caps
// that close the corners where two segments meet.
GrimoireFrame::GrimoireFrame() : fill_(fillPaint()), light_(lightPaint()), stroke_(strokePaint()) {
    stroke_.strokeCap = canvas::StrokeCap::Round;
    stroke_.strokeJoin = canvas::StrokeJoin::Round;
}

// Must run before anything reads the layout: the scale, the clear mask, the marks and the jewels
// all come from build(). paintFront calls it first.
void GrimoireFrame::ensure(const CardShape& shape) {
    if (built_.stale(shape)) {
        build(shape);
    }
}

// Scales the unit strokes by g about c and makes them a tenth taller. With g = 4 a stave from −1
// to 1 is 8.8 high, and an arm reaching x 0.45 ends 1.8 from the centre.
canvas::Path GrimoireFrame::rune(int index, QPointF c, double g) {
    canvas::Path path;
    for (const Stroke& k : futhark(index)) {
        path.moveTo(c + QPointF(k.x1 * g, k.y1 * 1.1 * g));
        path.lineTo(c + QPointF(k.x2 * g, k.y2 * 1.1 * g));
    }
    return path;
}

// Each mark runs 0.3 s behind the one before it in a cycle of 16 s: up in 0.5 s, full until 0.8 s,
// then down over 2 s. At t = 2.6 mark 2 has u = 2.0 and is 0.6 of the way through its fall.
double GrimoireFrame::runeGlow(int i, double t) {
    const double u = t - 0.3 * i;
    // Taking the floor keeps m in 0..16 when u is negative as well, which std::fmod would not.
    // Mark 10 at t = 2.6 has u = −0.4 and m = 15.6, so it waits dark for its turn.
    const double m = u - std::floor(u / 16) * 16;
    if (m < 0.5) {
        return bubble::smoothstep(m / 0.5);
    }
    if (m < 0.8) {
        return 1;
    }
    // m runs on to 16, so the argument here goes far past 1; the mark stays dark through the rest
    // of the cycle only because smoothstep holds its end value there.
    return 1 - bubble::smoothstep((m - 0.8) / 2);
}

double GrimoireFrame::glint(int i, double t) {
    // The phase goes round once in 7.3 s and is stretched to 0..4.5, so its stretch from 0 to 1
    // takes about 1.6 s. Each jewel is 0.27 of a cycle, about 2 s, ahead of the one before.
    return bump(frac(0.27 * i + t / 7.3) * 4.5);
}

// Tests a triangle of 325 sample points in the corner, its legs 42 units long at scale 1 and k 1,
// a little more than the cap's 38. One point within 2.5 units of a keep-clear area is enough to
// refuse the size. cx and cy pick the corner by mirroring the points.
bool GrimoireFrame::capClear(const CardShape& shape, int cx, int cy, double k) const {
    if (shape.keepClear().empty()) {
        return true;
    }
    const double d = 42 * shape.scale() * k;
    for (int i = 0; i <= 24; ++i) {
        for (int j = 0; i + j <= 24; ++j) {
            double x = i * d / 24, y = j * d / 24;
            if (cx <= 0) {
                x = shape.w() - x;
            }
            if (cy <= 0) {
                y = shape.h() - y;
            }
            if (inClear(shape, QPointF(x, y), 2.5 * shape.scale())) {
                return false;
            }
        }
    }
    return true;
}

// Outlines the cap as it sits in the top left corner; paintStill mirrors it into the others. Two
// curves leave the ends of the legs and meet in a point at (0.6 L, 0.6 L).
canvas::Path GrimoireFrame::capPath(const CardShape& shape, double k) const {
    const double L = 38 * shape.scale() * k, r = shape.radius();
    canvas::Path path;
    path.moveTo(L, 0);
    // The cap follows the card's rounding only while the arc is shorter than its leg. With a
    // larger radius the arc would start beyond (L, 0), so the outline goes to the square corner.
    if (r < L) {
        path.lineTo(r, 0);
        path.arcTo(QRectF(0, 0, 2 * r, 2 * r), -M_PI / 2, -M_PI / 2);
    } else {
        path.lineTo(0, 0);
    }
    path.lineTo(0, L);
    path.cubicTo(0.3 * L, 0.96 * L, 0.27 * L, 0.6 * L, 0.6 * L, 0.6 * L);
    path.cubicTo(0.6 * L, 0.27 * L, 0.96 * L, 0.3 * L, L, 0);
    path.close();
    return path;
}

// The order matters. The scale, theme, band and mask are read by the helpers; the cap size decides
// where the runes may start; caps and runes must stand before the still layer is painted; and that
// painting fills jewels_, which the last loop reads.
void GrimoireFrame::build(const CardShape& shape) {
    const double s = shape.scale(), w = shape.w(), h = shape.h();
    s_ = s;
    dark_ = shape.isDark();
    band_ = 12.5 * s;
    clearMask_ = frames_c::clearPath(shape, 2 * s);

    static constexpr std::pair<int, int> kCorners[] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    // Every corner looks for its largest clear size, and the smallest of these becomes the size of
    // all caps, so that they match. If two corners fit at 1 and one at 0.85, all three get 0.85. A
    // corner blocked at all nine sizes does not shrink the others.
    double smallest = 1;
    for (const auto& [cx, cy] : kCorners) {
        for (int step = 0; step < 9; ++step) {
            const double k = 1 - 0.05 * step;
            if (capClear(shape, cx, cy, k)) {
                smallest = std::min(smallest, k);
                break;
            }
        }
    }
    caps_.clear();
    for (const auto& [cx, cy] : kCorners) {
        // Tested again at the common size, which drops the corners that found no size at all.
        if (capClear(shape, cx, cy, smallest)) {
            caps_.push_back({cx, cy, smallest});
        }
    }

    runeMarks_.clear();
    const bool small = s < 0.6;
    // The rows of runes keep 12 units away from the end of the cap's leg, and they do so in a
    // corner without a cap too, so both sides stay even.
    const double top = 38 * s * smallest + 12 * s;
    const double span = h - 2 * top;
    // At scale 1 with h = 400 and full caps, top is 50 and span 300, which gives 14 runes a side,
    // about 23 apart. Dividing by count − 1 below puts the first and last exactly on the ends, and
    // the spacing comes out no tighter than the 21 or 34 asked for.
    const int count = int(std::floor(span / (small ? 34 * s : 21 * s)));
    // Also keeps a short card out, where span may be negative, and a count of one, where the step
    // would divide by zero.
    if (count > 1) {
        const double step = span / (count - 1);
        std::vector<QPointF> slots;
        for (int i = 0; i < count; ++i) {
            slots.emplace_back(w - band_ / 2, top + i * step);
        }
        // The left side is filled from the bottom up. The place in runeMarks_ is the place in the
        // lighting order, so the light goes down the right side and climbs the left.
        for (int i = count - 1; i >= 0; --i) {
            slots.emplace_back(band_ / 2, top + i * step);
        }
        for (size_t p = 0; p < slots.size(); ++p) {
            if (!inClear(shape, slots[p], 6 * s)) {
                // The rune follows from the slot number, not from the marks kept, so a blocked
                // slot does not change its neighbours. As 5 and 14 share no factor, any fourteen
                // slots in a row would show all fourteen runes: 3, 8, 13, 4, 9 and so on.
                runeMarks_.push_back({slots[p], int((5 * p + 3) % 14), small ? 5.2 * s : 4 * s});
            }
        }
    }
    jewels_.clear();
    stillBake_.bake(
        shape, [&](canvas::Canvas& c) { paintStill(c, shape); }, 64 * s + 2, 16 * s + 2);

    // The mask costs a rasterisation of the whole card every frame; where it is fully open it
    // leaves the pixels as they are, so a frame whose lit marks all lie there draws without it.
    runePaths_.clear();
    runeNearClear_.clear();
    // Must stay at least as large as the glow radius in paintFront, or a glow could spill into the
    // keep-clear area without the clip.
    const double reach = 8.5 * s;  // the larger glow, on a dark card
    for (const RuneMark& mark : runeMarks_) {
        runePaths_.push_back(rune(mark.rune, mark.centre, mark.size));
        const QRectF glowBounds(mark.centre - QPointF(reach, reach), mark.centre + QPointF(reach, reach));
        // The bounds of the path leave out the width of the line. The margin of 1.05 is twice the
        // half width drawn in paintFront.
        const QRectF strokeBounds =
            runePaths_.back().bounds().adjusted(-1.05 * s, -1.05 * s, 1.05 * s, 1.05 * s);
        runeNearClear_.push_back(frames_c::nearClear(shape, 2 * s, glowBounds.united(strokeBounds)));
    }
    jewelNearClear_.clear();
    for (const Jewel& jewel : jewels_) {
        // The square round the stone is enough, since paintFront clips the glint to the stone's
        // circle.
        const QPointF r(jewel.radius, jewel.radius);
        jewelNearClear_.push_back(
            frames_c::nearClear(shape, 2 * s, QRectF(jewel.centre - r, jewel.centre + r)));
    }
}

// Reads s_ and dark_, so build() must have set them. The gradient is fixed to the card's origin
// and mirrored every 24 units, so caps, gilt line and jewel settings show parts of one continuous
// sheen.
std::shared_ptr<const canvas::Shader> GrimoireFrame::gold() const {
    const double s = s_;
    return canvas::Shader::linear(QPointF(0, 0), QPointF(24 * s, 24 * s),
                                  dark_ ? std::vector<canvas::Color>{0xFF8C6A1Eu, 0xFFE3B65Au, 0xFFFFF0C2u,
                                                                     0xFFD2A044u, 0xFF8C6A1Eu, 0xFFF0CB72u}
                                        : std::vector<canvas::Color>{0xFF6E500Fu, 0xFFC9962Eu, 0xFFF6DC8Eu,
                                                                     0xFFB0821Eu, 0xFF6E500Fu, 0xFFDDB050u},
                                  {}, canvas::TileMode::Mirror);
}

// Makes a line look carved: a dark stroke, then a lighter one of half the width moved right and
// down, as if light from the upper left caught the far wall. It clears the shader and blur of
// stroke_ and leaves its own width and colour behind, so callers set theirs again afterwards.
void GrimoireFrame::groove(canvas::Canvas& canvas, const canvas::Path& path, double width) {
    const double s = s_;
    stroke_.shader = nullptr;
    stroke_.maskFilter.reset();
    stroke_.strokeWidth = width;
    stroke_.color = a(0xFF1C0705u, 0.85);
    canvas.drawPath(path, stroke_);
    stroke_.strokeWidth = width / 2;
    stroke_.color = a(0xFFA0614Au, 0.5);
    canvas.drawPath(path.shifted(QPointF(0.45 * s, 0.5 * s)), stroke_);
}

// Paints from the bottom up: shadow, leather, tooling, gilt line, then the caps over all of it. It
// needs caps_ and runeMarks_ from build().
void GrimoireFrame::paintStill(canvas::Canvas& canvas, const CardShape& shape) {
    const double s = s_, bandW = band_, w = shape.w(), h = shape.h();
    // The painter fills these as it goes, so they start empty on each run; otherwise a second run
    // would double them.
    jewels_.clear();
    stitches_ = 0;
    canvas.save();
    if (clearMask_) {
        canvas.clipPath(*clearMask_, canvas::ClipOp::Intersect, true);
    }
    const canvas::Path B = band(shape, bandW);

    // The band's shadow on the card. It goes down before the leather, which then covers its outer
    // part and leaves the soft inner side showing.
    stroke_.shader = nullptr;
    stroke_.strokeWidth = 3.2 * s;
    stroke_.color = canvas::Color(0xFF140604u).withOpacity(dark_ ? 0.5 : 0.22);
    stroke_.maskFilter = glow(1.3 * s);
    canvas.drawRRect(frames_a::inset(shape, bandW + 1.1 * s), stroke_);
    stroke_.maskFilter.reset();

    fill_.shader = canvas::Shader::linear(QPointF(0, 0), QPointF(160 * s, 160 * s),
                                          {0xFF5A2219u, 0xFF4A1A15u, 0xFF3C1411u, 0xFF4F1D17u},
                                          {0, 0.35, 0.7, 1}, canvas::TileMode::Mirror);
    fill_.color = 0xFFFFFFFFu;
    canvas.drawPath(B, fill_);
    // While a shader is set the paint takes its colours from it, so it has to go before the flat
    // fills that follow.
    fill_.shader = nullptr;

    canvas.save();
    canvas.clipPath(B, canvas::ClipOp::Intersect, true);
    const frames_c::Rim middle(frames_a::inset(shape, bandW / 2));
    const double Lr = middle.length;
    canvas::Paint blotch = fillPaint();
    blotch.maskFilter = glow(3.2 * s);
    // A blotch about every 11 units along the middle of the band, moved by up to 4 units along and
    // across. The first can start below 0 and the last can end past the rim's length, so d is not
    // confined to 0..Lr.
    for (int i = 0; i < Lr / (11 * s); ++i) {
        const double d = 11 * s * i + (hash01(i, 701) * 8 - 4) * s;
        const QPointF centre = middle.at(d) + middle.inward(d) * ((hash01(i, 702) * 8 - 4) * s);
        blotch.color = hash01(i, 703) < 0.5 ? 0x2E7A3226u : 0x381A0605u;
        canvas.drawCircle(centre, (hash01(i, 704) * 4 + 3) * s, blotch);
    }
    canvas::Path pores, poreLights;
    // One pore for each 5 square units of leather. The scale cancels out, so the grain is equally
    // dense on small and large cards: a rim of 1000 with a band of 12.5 at scale 1 has 2500 pores.
    const int n = int(std::lround(Lr * bandW / (5 * s * s)));
    for (int i = 0; i < n; ++i) {
        const double d = hash01(i, 705) * Lr;
        const QPointF C = middle.at(d) + middle.inward(d) * ((hash01(i, 706) - 0.5) * bandW);
        const double q = (hash01(i, 707) * 0.4 + 0.35) * s;
        pores.addCircle(C, q);
        poreLights.addCircle(C + QPointF(0.3 * s, 0.35 * s), 0.8 * q);
    }
    // The light discs go first; the dark pores then cover them except for a thin crescent at the
    // lower right.
    fill_.color = 0x2EC07A5Eu;
    canvas.drawPath(poreLights, fill_);
    fill_.color = 0x401A0605u;
    canvas.drawPath(pores, fill_);
    canvas.restore();

    fill_.color = 0x8CB97257u;
    canvas.drawPath(minus(B, QPointF(0.9 * s, s)), fill_);
    fill_.color = 0xB3120403u;
    canvas.drawPath(minus(B, QPointF(-0.9 * s, -s)), fill_);

    stroke_.strokeWidth = 0.7 * s;
    stroke_.color = 0xE6200806u;
    canvas.drawRRect(frames_a::inset(shape, 0.35 * s), stroke_);

    for (double depth : {2.7 * s, bandW - 2.7 * s}) {
        canvas::Path outline;
        outline.addRRect(frames_a::inset(shape, depth));
        groove(canvas, outline, 0.85 * s);
    }

    // The same limit as `small` in build(): below it the runes are larger and sparser and the
    // stitches are left out, so stitches_ stays 0.
    if (s >= 0.6) {
        // The first cap can stand for all of them because build() gives them one size.
        const double capL = caps_.empty() ? 0 : 38 * s * caps_.front().k;
        canvas::Path stitches;
        for (double y : {bandW / 2, h - bandW / 2}) {
            const double span = w - 2 * (capL + 10 * s);
            // At scale 1 with w = 300 and full caps, span is 204 and count 12, giving 13 stitches
            // 17 apart. The test for count > 0 in the loop prevents a division by zero when the
            // caps leave no room.
            const int count = int(std::floor(span / (16 * s)));
            for (int j = 0; count > 0 && j <= count; ++j) {
                const double x = capL + 10 * s + j * span / count;
                if (inClear(shape, QPointF(x, y), 6 * s)) {
                    continue;
                }
                stitches.addPolygon(std::vector<QPointF>{QPointF(x, y - 2.4 * s), QPointF(x + 1.7 * s, y),
                                                         QPointF(x, y + 2.4 * s), QPointF(x - 1.7 * s, y)},
                                    true);
                ++stitches_;
            }
        }
        groove(canvas, stitches, 0.7 * s);
    }
    for (const RuneMark& mark : runeMarks_) {
        groove(canvas, rune(mark.rune, mark.centre, mark.size), 0.9 * s);
    }

    stroke_.strokeWidth = 1.5 * s;
    stroke_.color = 0xCC1A0805u;
    canvas.drawRRect(frames_a::inset(shape, bandW - 0.2 * s), stroke_);
    // Narrower than the dark line under it and set further into the band, so the dark shows mostly
    // on the card's side as an edge to the gilt.
    stroke_.strokeWidth = 0.95 * s;
    stroke_.shader = gold();
    stroke_.color = 0xFFFFFFFFu;
    canvas.drawRRect(frames_a::inset(shape, bandW - 0.45 * s), stroke_);
    stroke_.shader = nullptr;

    if (!shape.keepClear().empty()) {
        canvas.save();
        canvas.clipPath(B, canvas::ClipOp::Intersect, true);
        stroke_.strokeWidth = 1.3 * s;
        stroke_.color = 0xF2200806u;
        // Half the line's width of 1.3 taken from 2.65 leaves 2.0, the margin of the clear mask,
        // so the line starts right where the leather is cut away. The clip to the band drops the
        // rest of each oval.
        const double g = 2.65 * s;
        for (const QRectF& rect : shape.keepClear()) {
            canvas.drawOval(rect.adjusted(-g, -g, g, g), stroke_);
        }
        canvas.restore();
    }

    for (const Cap& cap : caps_) {
        const double L = 38 * s * cap.k;
        // Mirrors top left coordinates into the cap's corner: at the top right (x, y) becomes (w −
        // x, y). Shadows and bevels are shifted after the mapping, so the light comes from the
        // upper left in all four corners.
        const QTransform M(cap.cx, 0, 0, cap.cy, cap.cx > 0 ? 0 : w, cap.cy > 0 ? 0 : h);
        auto mirrored = [&](QPointF p) { return M.map(p); };
        const canvas::Path P = capPath(shape, cap.k).transformed(M);
        fill_.shader = nullptr;
        fill_.color = 0x8C0C0302u;
        fill_.maskFilter = glow(0.9 * s);
        canvas.drawPath(P.shifted(QPointF(0.8 * s, 1.1 * s)), fill_);
        fill_.maskFilter.reset();
        fill_.shader = gold();
        fill_.color = 0xFFFFFFFFu;
        canvas.drawPath(P, fill_);
        fill_.shader = nullptr;
        fill_.color = dark_ ? 0xE6FFF6D8u : 0xD9FFF2C8u;
        canvas.drawPath(minus(P, QPointF(0.7 * s, 0.85 * s)), fill_);
        fill_.color = dark_ ? 0xA6402A06u : 0x994A3204u;
        canvas.drawPath(minus(P, QPointF(-0.7 * s, -0.85 * s)), fill_);
        stroke_.strokeWidth = 0.7 * s;
        stroke_.color = dark_ ? 0xFF3A2604u : 0xFF4A3204u;
        canvas.drawPath(P, stroke_);

        // The filigree repeats the curve of the cap's edge at 0.78 of its size, moved in by o, so
        // it runs alongside the edge within the gold.
        const double q = 0.78 * L, o = 1.4 * s * cap.k;
        canvas::Path filigree;
        filigree.moveTo(o, q + o);
        filigree.cubicTo(0.3 * q + o, 0.96 * q + o, 0.27 * q + o, 0.6 * q + o, 0.6 * q + o, 0.6 * q + o);
        filigree.cubicTo(0.6 * q + o, 0.27 * q + o, 0.96 * q + o, 0.3 * q + o, q + o, o);
        const canvas::Path line = filigree.transformed(M);
        stroke_.strokeWidth = 0.55 * s;
        stroke_.color = dark_ ? 0xCC4A3306u : 0xCC4A3204u;
        canvas.drawPath(line, stroke_);
        stroke_.strokeWidth = 0.3 * s;
        stroke_.color = 0x8CFFF4D0u;
        canvas.drawPath(line.shifted(QPointF(0.3 * s * 0.7071067811865476, 0.35 * s)), stroke_);

        // Nails shrink with the cap only down to 0.8, so they can still be seen on the smallest
        // caps.
        const double nailR = 1.05 * s * std::max(cap.k, 0.8);
        nail(canvas, mirrored(QPointF(0.8 * L, 4.4 * s)), nailR);
        nail(canvas, mirrored(QPointF(4.4 * s, 0.8 * L)), nailR);
        const QPointF stone = mirrored(QPointF(0.29 * L, 0.29 * L));
        cabochon(canvas, stone, 3.5 * s * cap.k);
        // Records the stone exactly as drawn, so that the glint in paintFront lands on it. The
        // order of the caps becomes the order of the glints.
        jewels_.push_back({stone, 3.5 * s * cap.k});
    }
    canvas.restore();
}

// Stacks discs of falling radius, each leaving a rim of the one below: shadow, gold setting, dark
// seam, stone. The stone is palest at the lower right, opposite its highlight. The caller must
// have cleared the blur of fill_.
void GrimoireFrame::cabochon(canvas::Canvas& canvas, QPointF c, double r) {
    const double s = s_;
    fill_.shader = nullptr;
    fill_.color = 0xCC2A1A02u;
    canvas.drawCircle(c + QPointF(0.3 * s, 0.45 * s), r + 1.3 * s, fill_);
    fill_.shader = gold();
    fill_.color = 0xFFFFFFFFu;
    canvas.drawCircle(c, r + 1.2 * s, fill_);
    fill_.shader = nullptr;
    fill_.color = 0xFF3A2604u;
    canvas.drawCircle(c, r + 0.15 * s, fill_);
    fill_.shader = canvas::Shader::radial(c + QPointF(0.35 * r, 0.45 * r), 2.2 * r,
                                          {0xFF7FD9B4u, 0xFF2FA37Eu, 0xFF0F4F3Du}, {0, 0.5, 1});
    fill_.color = 0xFFFFFFFFu;
    canvas.drawCircle(c, r, fill_);
    fill_.shader = nullptr;
    fill_.color = 0xD9F2FFF8u;
    const QPointF h = c + QPointF(-0.38 * r, -0.42 * r);
    canvas.drawOval(QRectF(h.x() - 0.19 * r, h.y() - 0.275 * r, 0.38 * r, 0.55 * r), fill_);
}

void GrimoireFrame::nail(canvas::Canvas& canvas, QPointF c, double r) {
    fill_.shader = nullptr;
    fill_.color = 0x990C0302u;
    canvas.drawCircle(c + QPointF(0.3 * r, 0.45 * r), r, fill_);
    fill_.shader =
        canvas::Shader::radial(c + QPointF(-0.4 * r, -0.45 * r), r,
                               dark_ ? std::vector<canvas::Color>{0xFFFFF3CCu, 0xFFD6A447u, 0xFF6E500Fu}
                                     : std::vector<canvas::Color>{0xFFFBE7AEu, 0xFFB8862Au, 0xFF5A400Au},
                               {0, 0.45, 1});
    fill_.color = 0xFFFFFFFFu;
    canvas.drawCircle(c, r, fill_);
    fill_.shader = nullptr;
}

// Draws the baked still layer, then only the parts that change with t: the lit runes and the
// glints. The paints are members shared with the still painting, so whatever is changed here must
// not leak into the next build.
void GrimoireFrame::paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) {
    ensure(shape);
    const double s = s_;
    stillBake_.draw(canvas);
    // Strokes of a device pixel or less are drawn another way under a clip, so they keep it.
    const QTransform m = canvas.getTransform();
    // The root of the determinant gives the scale of the transform, also under rotation. At s =
    // 0.5 with no further scaling the line is 0.525 device pixels wide and counts as thin; at s =
    // 1 on a display of scale 2 it is 2.1 and does not.
    const bool thin = 1.05 * s * std::sqrt(std::abs(m.determinant())) * canvas.deviceScale() <= 1;
    bool clip = clearMask_ && thin;
    for (size_t i = 0; i < runeMarks_.size(); ++i) {
        // Only marks lit at this moment count. The limits here and for the jewels match those that
        // skip drawing below, so change them together.
        clip = clip || (runeNearClear_[i] && runeGlow(int(i), t) >= 0.01);
    }
    for (size_t i = 0; i < jewels_.size(); ++i) {
        const bool near = i >= jewelNearClear_.size() || jewelNearClear_[i];
        clip = clip || (near && glint(int(i), t) >= 0.03);
    }
    canvas.save();
    if (clip) {
        canvas.clipPath(*clearMask_, canvas::ClipOp::Intersect, true);
    }
    for (size_t i = 0; i < runeMarks_.size(); ++i) {
        const RuneMark& mark = runeMarks_[i];
        const double e = runeGlow(int(i), t);
        if (e < 0.01) {
            continue;
        }
        light_.blendMode = canvas::BlendMode::Plus;
        glowRamp().draw(canvas, light_, mark.centre, dark_ ? 8.5 * s : 7 * s, 0.55 + 0.3 * e,
                        dark_ ? 0.5 * e : 0.36 * e);
        const canvas::Path& path = runePaths_[i];
        stroke_.shader = nullptr;
        stroke_.maskFilter.reset();
        stroke_.blendMode = canvas::BlendMode::SrcOver;
        stroke_.strokeWidth = 1.05 * s;
        // Starts from the dark colour of the groove, so a rune brightens out of its carving
        // instead of popping in.
        stroke_.color = canvas::Color::lerp(0xFF1C0705u, dark_ ? 0xFFF2C25Eu : 0xFFE0A93Eu, e);
        canvas.drawPath(path, stroke_);
        stroke_.blendMode = canvas::BlendMode::Plus;
        stroke_.strokeWidth = 0.5 * s;
        stroke_.color = canvas::Color(0xFFFFECBEu).withOpacity(0.85 * e);
        canvas.drawPath(path, stroke_);
        // groove() and paintStill never set a blend mode, so Plus left behind here would make the
        // next still layer additive.
        stroke_.blendMode = canvas::BlendMode::SrcOver;
    }
    light_.shader = nullptr;
    for (size_t i = 0; i < jewels_.size(); ++i) {
        const Jewel& jewel = jewels_[i];
        const double g = glint(int(i), t);
        if (g < 0.03) {
            continue;
        }
        const double r = jewel.radius;
        const QPointF G = jewel.centre + QPointF(-0.32 * r, -0.36 * r);
        fill_.blendMode = canvas::BlendMode::SrcOver;
        fill_.maskFilter.reset();
        fill_.color = 0xFFFFFFFFu;
        fill_.shader = canvas::Shader::radial(G, 0.75 * r,
                                              {canvas::Color(0xFFFFFFFFu).withOpacity(0.85 * g),
                                               canvas::Color(0xFFDCFFF0u).withOpacity(0.35 * g), 0x00FFFFFFu},
                                              {0, 0.4, 1});
        canvas.save();
        // The glint's centre lies about 0.48 r from the stone's and its radius is 0.75 r, so
        // without this clip it would run over the gold setting.
        canvas.clipPath(circle(jewel.centre, r), canvas::ClipOp::Intersect, true);
        canvas.drawCircle(G, 0.75 * r, fill_);
        canvas.restore();
        fill_.shader = nullptr;
    }
    canvas.restore();
}

}  // namespace zt::cosmetics
