/*
 * Paints five looping animations for a card: rain, confetti, paper lanterns, pumpkin lanterns and
 * starfall. Nothing is simulated from frame to frame: seed tables made at construction and hashes
 * keyed by a cycle number turn the time passed to paint into positions, sizes and opacities, so a
 * given time gives the same layout whichever frames came before. What does persist between frames
 * is scratch storage, plus gradients, outlines and baked glows that are rebuilt when the geometry
 * they depend on changes. Rain and starfall can also compose into the image of a faded frame; that
 * pass opens inside paint and has to be closed before paint returns.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_kit.h"
#include "core/cosmetics/profile_effects.h"
#include "core/cosmetics/soft_disc.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/image_bands.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/rrect.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

using canvas::Color;

// ---- rain ----------------------------------------------------------------------------------------

RainScene::RainScene()
    : streaks_(seeds(48, 4, 1201)),
      drops_(seeds(11, 5, 1202)),
      streak_(strokePaint()),
      splash_(strokePaint()),
      body_(fillPaint()),
      rim_(strokePaint()),
      highlight_(fillPaint()),
      trail_(fillPaint()),
      mist_(fillPaint()) {
    streak_.strokeCap = canvas::StrokeCap::Round;
    splash_.strokeCap = canvas::StrokeCap::Round;
}

// The mist goes down first, then the streaks with their splashes, and last the drops with their
// wet trails, so drops lie over the falling rain.
void RainScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    const double s = scaleFor(size);
    const QRectF card = cardArea(size);
    const double left = card.left();
    const double top = card.top();
    const double bottom = card.bottom();
    const double w = card.width();
    const double h = card.height();

    const QRectF band(left, bottom - 0.25 * h, w, 0.25 * h);
    // The gradient's end points are card coordinates, so it is valid for one card rectangle and is
    // built again when that rectangle changes.
    if (card != mistCard_) {
        mistCard_ = card;
        mist_.shader =
            canvas::Shader::linear({band.center().x(), band.bottom()}, {band.center().x(), band.top()},
                                   {Color(0x3380A8C8), Color(0x0080A8C8)});
        ++mistsBuilt_;
    }
    // The rounded clip covers the mist alone. It is undone before the streaks, which start above
    // the card's top edge and may run past its sides.
    canvas.save();
    canvas.clipRRect(canvas::RRect::fromRectAndRadius(card, cornerRadius));
    canvas.drawRect(band, mist_);
    canvas.restore();

    // The short circuit matters: begin runs only for a faded frame, and hand records that it
    // succeeded. The same flag decides at the bottom whether end is called, so a return added in
    // between would leave the pass open.
    const bool hand = faded.drawing && pass_.begin(canvas, canvas.localClipBounds(), faded.image);
    // Outlines are stored with the streak's lower end at the origin, so they depend on the seed
    // and the scale but not on time, and each frame only translates them. Length, slant, split
    // point and width repeat the formulas of the loop below; change both together or the two
    // drawing paths will differ.
    if (hand && outlineScale_ != s) {
        streakOutlines_.resize(48);
        for (int i = 0; i < 48; ++i) {
            const double c = streaks_[size_t(i) * 4] * 0.65 + 0.35;
            const double f = (c * 20 + 14) * s;
            const QPointF upper(0.18 * f, -f);
            const QPointF middle = 0.45 * upper;
            streak_.strokeWidth = (c * 0.9 + 0.6) * s;
            for (int part = 0; part < 2; ++part) {
                canvas::Path line;
                line.moveTo(part == 0 ? QPointF() : middle);
                line.lineTo(part == 0 ? middle : upper);
                streakOutlines_[size_t(i)][size_t(part)] = strokeOutlineOf(line, streak_);
            }
        }
        outlineScale_ = s;
    }
    for (int i = 0; i < 48; ++i) {
        const double* p = &streaks_[size_t(i) * 4];
        // Stands for nearness and drives length, width, speed and opacity together. A seed of 0.5
        // gives c = 0.675, so a length of 27.5 s and an opacity of 0.52.
        const double c = p[0] * 0.65 + 0.35;
        const double d = c * 0.9;
        // Progress of the fall, wrapping from 1 back to 0. The rate grows with c: at c = 1 it is
        // (0.9 + 1.3) * 0.55 = 1.21 falls per unit of time, at c = 0.35 about 0.89.
        const double e = frac(p[1] + (d + 1.3) * t * 0.55);
        const double f = (c * 20 + 14) * s;
        // The lower end travels from one streak length above the card, at e = 0, to exactly the
        // bottom edge at e = 1, so a streak enters from outside the card.
        const double y1 = top - f + (h + f) * e;
        // Rain drifts left by 0.18 of the distance fallen, the same slope as the streak itself.
        // Over the full height that is 0.18 h, so start positions reach that much past the right
        // edge; otherwise the lower right corner would stay dry.
        const double x1 = p[2] * (w + 0.18 * h) + left - (y1 - top) * 0.18;
        const QPointF lower(x1, y1);
        const QPointF upper(x1 + 0.18 * f, y1 - f);
        const QPointF middle = 0.55 * lower + 0.45 * upper;
        streak_.strokeWidth = (d + 0.6) * s;
        const double alpha = c * 0.4 + 0.25;
        if (hand) {
            // Width is judged after the canvas transform. A streak thin enough to count as a
            // hairline is rebuilt as a line at its true position; a wider one reuses the cached
            // outline.
            const bool hairline = pass_.hairline(pass_.canvasTransform(), streak_.strokeWidth);
            for (int part = 0; part < 2; ++part) {
                // Part 0 is the leading 45 percent of the streak and part 1 the rest at 0.4 of the
                // opacity, which gives a fading tail without a gradient per streak.
                const Color colour = Color(0xAAC8EB).withOpacity(part == 0 ? alpha : alpha * 0.4);
                if (hairline) {
                    line_.reset();
                    line_.moveTo(part == 0 ? lower : middle);
                    line_.lineTo(part == 0 ? middle : upper);
                    pass_.hairline(line_, pass_.canvasTransform(), colour, streak_.strokeWidth, true);
                } else {
                    pass_.fillPath(streakOutlines_[size_t(i)][size_t(part)],
                                   QTransform::fromTranslate(lower.x(), lower.y()), colour, false);
                }
            }
        } else {
            streak_.color = Color(0xAAC8EB).withOpacity(alpha);
            canvas.drawLine(lower, middle, streak_);
            streak_.color = Color(0xAAC8EB).withOpacity(alpha * 0.4);
            canvas.drawLine(middle, upper, streak_);
        }
        // Near streaks alone splash, during the last tenth of their fall. At e = 0.95, k is 0.5
        // and the opacity 0.35; the splash has faded out by the time the streak wraps.
        if (c > 0.7 && e > 0.9) {
            const double k = (e - 0.9) / 0.1;
            splash_.strokeWidth = 0.9 * s;
            splash_.color = Color(0xC8E1FA).withOpacity((1 - k) * 0.7);
            // Follows the streak's slope down to the bottom edge. The result is the same
            // throughout one fall, so the splash stays put while the streak is still coming down.
            const double xb = x1 - (bottom - y1) * 0.18;
            const double ya = bottom - 2 * s - 3 * s * k;
            const double yb = bottom - 2 * s - 6 * s * k + 4 * s * k * k;
            for (double sigma : {-1.0, 1.0}) {
                canvas.drawLine({xb + sigma * 2 * s * k, ya}, {xb + sigma * 5 * s * k, yb}, splash_);
            }
        }
    }

    for (int i = 0; i < 11; ++i) {
        const double* q = &drops_[size_t(i) * 5];
        const double period = q[1] * 5 + 5;
        // Whole part and fraction of u are the number of the drop's life and its progress. Because
        // the number feeds the hashes below, a drop moves to a new place between lives, when its
        // opacity is 0.
        const double u = (q[2] * period + t) / period;
        const double n = std::floor(u);
        const double e = u - n;
        const auto cycle = std::int64_t(n);
        const double x0 = hash01(i * 31 + cycle, 1203) * w + left;
        const double y0 = (hash01(i * 31 + cycle, 1204) * 0.55 + 0.05) * h + top;
        // The drop clings for the first 60 percent of its life, then slides with growing speed. At
        // e = 0.8 it has moved 0.5^1.6 * 0.55, about 0.18 of the card's height.
        const double l = e < 0.6 ? 0.0 : std::pow((e - 0.6) / 0.4, 1.6) * 0.55 * h;
        // The smallest of three ramps: fade in over the first 8 percent, fade out over the last 10
        // percent, and full opacity between.
        const double a = std::min({e / 0.08, (1 - e) / 0.1, 1.0});
        // The sway follows the distance slid rather than time, so a clinging drop holds still and
        // the trail can retrace the same curve from earlier distances.
        const double x = x0 + std::sin(l * 0.05 + i) * 2 * s;
        const double y = y0 + l;
        const double rho = (q[0] * 3.2 + 2) * s;
        if (l > 0) {
            // Caps the trail at seven radii and at the distance slid, so it cannot reach above the
            // place where the drop started.
            const double lambda = std::min(l, 7 * rho);
            for (int j = 0; j < 6; ++j) {
                // Six samples from the drop (j = 0) back to the tail (j = 5). The sine must match
                // the one that places x, or the trail comes away from its drop.
                points_[size_t(j)] = {x0 + std::sin((l - j * lambda / 5) * 0.05 + i) * 2 * s,
                                      y - j * lambda / 5};
            }
            if (wet_.build(points_, 6, rho * 1.1, 1, 0.8)) {
                trail_.color = Color(0xBED7F0).withOpacity(a * 0.28);
                if (hand) {
                    pass_.fillPath(wet_.path(), QTransform(), trail_.color, false);
                } else {
                    canvas.drawPath(wet_.path(), trail_);
                }
            }
        }
        const double halfHeight = l > 0 ? rho * 1.2 : rho;
        const QRectF oval(x - rho, y - halfHeight, 2 * rho, 2 * halfHeight);
        body_.color = Color(0x96B9DC).withOpacity(a * 0.3);
        canvas.drawOval(oval, body_);
        // Insets the arc by about half the stroke width, which keeps the rim inside the drop's
        // edge until the 0.6 minimum width takes over on tiny drops.
        const double in = rho * 0.08;
        rim_.strokeWidth = std::max(rho * 0.18, 0.6);
        rim_.color = Color(0x283C5A).withOpacity(a * 0.35);
        canvas.drawArc(oval.adjusted(in, in, -in, -in), 0.2, kPi - 0.4, false, rim_);
        highlight_.color = Color(0xFFFFFF).withOpacity(a * 0.85);
        canvas.drawCircle({x - 0.35 * rho, y - 0.35 * rho}, rho * 0.28, highlight_);
    }
    // Closes the pass after the last draw, and only where begin returned true.
    if (hand) {
        pass_.end(canvas);
    }
}

// ---- confetti ------------------------------------------------------------------------------------

namespace {

constexpr Color kConfettiPalette[] = {0xFFFF4D6D, 0xFFFFC233, 0xFF3DDC97, 0xFF4CC9F0,
                                      0xFF9B5DE5, 0xFFFF8FAB, 0xFFF15BB5};

// Metallic strips alternate gold and silver by their place among the metallic indices.
Color confettiBase(int index) {
    // Shape repeats every six indices and colour every seven, so the same shape comes up in
    // different colours: index 0 and index 6 are both plain strips but take palette entries 0 and
    // 6. The index must not be negative, since it selects an array entry.
    if (index % 6 == 5) {
        return (index / 6) % 2 == 0 ? Color(0xFFE8B84A) : Color(0xFFC8D2E0);
    }
    return kConfettiPalette[index % 7];
}

}  // namespace

ConfettiScene::ConfettiScene() : seeds_(seeds(43, 8, 1101)), flat_(fillPaint()), ribbon_(strokePaint()) {
    ribbon_.strokeCap = canvas::StrokeCap::Round;
    // These two entries stay at 1 for the scene's lifetime; drawPiece overwrites just the six
    // entries for the flat 2 by 2 part and the translation.
    matrix_[10] = 1;
    matrix_[15] = 1;
}

// Lights a piece by nz, the depth component of its turned normal: 1 or -1 faces the viewer, 0 is
// edge-on, negative shows the back. Matte colours darken towards the edge and by a further 0.22 on
// the back: nz = 0.5 mixes in 0.125 black, nz = -0.5 mixes in 0.345.
Color ConfettiScene::shadeOf(int index, double nz) {
    const Color base = confettiBase(index);
    const double flat = 1 - std::abs(nz);
    if (index % 6 == 5) {
        const Color dim = Color::lerp(base, Color(0xFF3A3020), flat * 0.45);
        // The sixth power keeps the glint to nearly face-on moments: nz = 0.9 blends about 0.45 of
        // the highlight, nz = 0.5 little more than 0.01.
        return Color::lerp(dim, Color(0xFFFFFBEA), std::pow(std::abs(nz), 6) * 0.85);
    }
    return Color::lerp(base, Color(0xFF000000), nz < 0 ? 0.22 + flat * 0.25 : flat * 0.25);
}

// Two layers share drawPiece: 43 pieces that fall without pause, then a burst from both lower
// corners that repeats every 6.25 units of time.
void ConfettiScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    const double s = scaleFor(size);
    const QRectF card = cardArea(size);
    const double w = card.width();
    const double h = card.height();
    for (int i = 0; i < 43; ++i) {
        const double* p = &seeds_[size_t(i) * 8];
        // One depth value scales speed, sway, size and opacity, so far pieces are slower, smaller
        // and fainter together.
        const double b = p[0] * 0.5 + 0.5;
        const double f = p[2] + (p[1] * 0.05 + 0.07) * (b * 0.5 + 0.6) * t;
        // Maps progress to -0.08 to 1.08 of the card's height, so the jump from bottom to top
        // happens beyond the card's edges.
        const double y = (frac(f) * 1.16 - 0.08) * h + card.top();
        const double x = p[3] * w + card.left() + std::sin((p[4] + 1.2) * t + i) * 16 * s * b;
        drawPiece(canvas, {x, y}, i, (b * 3 + 5) * s, t, p[5] * 4 + 3, b * 0.4 + 0.6);
    }
    const double n = std::floor(t / 6.25);
    const double a = t - 6.25 * n;
    // A burst lasts 4.2 of its 6.25 units and the rest is a pause. The falling layer has to be
    // drawn before this return.
    if (a >= 4.2) {
        return;
    }
    // Eases the sideways flutter in over 0.6. At a = 0 the sine is already non-zero for most
    // pieces, so without this they would not all leave from the same point.
    const double e = std::min(a / 0.6, 1.0);
    const auto burst = std::int64_t(n);
    for (int k = 0; k < 2; ++k) {
        const double sigma = k == 0 ? 1.0 : -1.0;
        const double x0 = k == 0 ? card.left() + 6 * s : card.right() - 6 * s;
        for (int j = 0; j < 30; ++j) {
            // Keys within a burst run from 0 to 90, less than the step of 131 between bursts, so
            // no two pieces share random values, in one burst or across neighbouring ones.
            const std::int64_t hk = burst * 131 + k * 61 + j;
            const double tau = hash01(hk, 1107) * 0.08 + 0.22;
            // Distance factor for a speed that decays as exp(-a / tau). It levels off at tau: with
            // tau = 0.26 and v = 2.9 h, the launch carries a piece 0.75 h at most.
            const double d = tau * (1 - std::exp(-a / tau));
            // Minus a quarter turn is straight up, as y grows downwards. Sigma leans the left
            // burst to the right and the right burst to the left.
            const double theta = sigma * (hash01(hk, 1102) * 0.76 + 0.12) - kPi / 2;
            const double v = (hash01(hk, 1103) * 1.4 + 2.2) * h;
            const double g = (hash01(hk, 1108) * 0.06 + 0.1) * h;
            const double x = x0 + std::cos(theta) * v * d + std::sin((j % 3 + 2.5) * a + j) * 10 * s * e;
            // The launch lifts the piece while the last term pulls it down. That term starts with
            // zero speed and approaches the steady rate g as the launch dies out, so the arc has
            // no kink.
            const double y = card.bottom() + std::sin(theta) * v * d + g * (a - d);
            // Fades over the last 0.8 before the cut-off at 4.2: at a = 3.8 the opacity is 0.5.
            const double alpha = a > 3.4 ? (4.2 - a) / 0.8 : 1.0;
            drawPiece(canvas, {x, y}, k * 7 + j, 6.5 * s, t, j % 4 + 5, alpha);
        }
    }
}

// Draws one piece, its shape chosen by the index modulo six. Ribbons are a waving stroke in the
// plane and return early; the rest are flat shapes tumbling in space, flattened into a 2D
// transform.
void ConfettiScene::drawPiece(canvas::Canvas& canvas, QPointF centre, int index, double size, double t,
                              double spin, double alpha) {
    const int kind = index % 6;
    if (kind == 4) {
        // Scales the height of the wave and, by its sign, tells front from back: below zero the
        // ribbon is drawn 25 percent darker, as if its reverse were showing. The change of shade
        // falls where the ribbon is flat.
        const double c = std::cos(t * spin * 0.5 + index);
        wave_.reset();
        for (int m = 0; m <= 10; ++m) {
            const QPointF point((m / 10.0 - 0.5) * size * 3,
                                std::sin(m / 10.0 * 2 * kPi * 1.3 + 3 * t + index) * size * 0.55 * c);
            if (m == 0) {
                wave_.moveTo(point);
            } else {
                wave_.lineTo(point);
            }
        }
        const Color base = confettiBase(index);
        ribbon_.strokeWidth = size * 0.38;
        ribbon_.color = (c < 0 ? Color::lerp(base, Color(0xFF000000), 0.25) : base).withOpacity(alpha);
        canvas.save();
        canvas.translate(centre.x(), centre.y());
        canvas.rotate(t * spin * 0.2 + index * 1.3);
        canvas.drawPath(wave_, ribbon_);
        canvas.restore();
        return;
    }
    double ax = hash01(index, 1104) * 2 - 1;
    double ay = hash01(index, 1105) * 2 - 1;
    // The axis gets a small depth component, so pieces mostly flip over instead of just spinning
    // in the plane of the card.
    double az = hashRange(index, 1106, -0.4, 0.4);
    // The tiny addend avoids a division by zero should all three components come out as 0.
    const double length = std::sqrt(ax * ax + ay * ay + az * az) + 1e-9;
    ax /= length;
    ay /= length;
    az /= length;
    const double phi = t * spin + index * 2.1;
    const double cp = std::cos(phi);
    const double sp = std::sin(phi);
    const double cc = 1 - cp;
    // Rotation by phi about the axis (Rodrigues' formula), stored column by column. Just the x and
    // y parts are kept, which is a projection without perspective, so an edge-on piece shrinks to
    // a sliver. The shapes below are in units of the piece's size.
    matrix_[0] = (cp + ax * ax * cc) * size;
    matrix_[1] = (ax * ay * cc + az * sp) * size;
    matrix_[4] = (ax * ay * cc - az * sp) * size;
    matrix_[5] = (cp + ay * ay * cc) * size;
    matrix_[12] = centre.x();
    matrix_[13] = centre.y();
    // The depth-to-depth entry of the same rotation, which is the facing that shadeOf expects.
    const double nz = cp + az * az * cc;
    flat_.color = shadeOf(index, nz).withOpacity(alpha);
    canvas.save();
    canvas.transform(matrix_);
    if (kind == 2) {
        canvas.drawCircle({0, 0}, 0.5, flat_);
    } else if (kind == 3) {
        canvas.drawRect(QRectF(-0.45, -0.45, 0.9, 0.9), flat_);
    } else {
        canvas.drawRect(QRectF(-0.32, -0.8, 0.64, 1.6), flat_);
    }
    canvas.restore();
}

// ---- lanterns and pumpkins -----------------------------------------------------------------------

namespace {

// Pale at the opening, deep red at the top, in lantern units.
const std::shared_ptr<const canvas::Shader>& lanternPaper() {
    // Built on the first call and shared by every scene afterwards. This works because its
    // coordinates are lantern units, with the opening at y = 0 and the top near -1, independent of
    // card size.
    static const std::shared_ptr<const canvas::Shader> shader = canvas::Shader::linear(
        {0, 0}, {0, -1}, {Color(0xFFFFE9A6), Color(0xFFFFA23C), Color(0xFFE2541E), Color(0xFFB8321A)},
        {0, 0.3, 0.75, 1});
    return shader;
}

// Row numbers sorted by the first column of each row, smallest first, so that larger (nearer) ones
// are painted last and on top. The stable sort leaves equal depths in index order, and the table
// needs at least count * stride entries.
std::vector<int> byDepth(const std::vector<double>& table, int count, int stride) {
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        order[size_t(i)] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return table[size_t(a) * stride] < table[size_t(b) * stride]; });
    return order;
}

}  // namespace

LanternsScene::LanternsScene()
    : seeds_(seeds(5, 6, 1001)),
      ramp_({Color(0x00FF7A1A), Color(0xFFFF8A2A), Color(0xFFFFC266)}, 0.18, 4),
      glow_(fillPaint()),
      paper_(fillPaint()),
      rib_(strokePaint()),
      rim_(fillPaint()),
      flame_(fillPaint()),
      glowStills_(5) {
    paper_.shader = lanternPaper();
    // The outline is fixed in lantern units and never rebuilt; paint moves and scales it. It
    // begins at the opening, which is also the point a lantern tilts about.
    body_.moveTo(-0.34, 0);
    body_.quadraticBezierTo(-0.52, -0.55, -0.44, -0.92);
    body_.quadraticBezierTo(0, -1.04, 0.44, -0.92);
    body_.quadraticBezierTo(0.52, -0.55, 0.34, 0);
    body_.quadraticBezierTo(0, 0.05, -0.34, 0);
    body_.close();
}

const std::vector<int>& LanternsScene::order() {
    // Sorted on first use and kept, since depth comes from seeds set in the constructor. An empty
    // list means not sorted yet.
    if (order_.empty()) {
        order_ = byDepth(seeds_, 5, 6);
    }
    return order_;
}

// Lanterns are painted far to near, each one complete with glow, paper, ribs, rim and flame before
// the next, so a near lantern covers the glow of those behind it.
void LanternsScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    const bool raster = dynamic_cast<canvas::RasterCanvas*>(&canvas) != nullptr;
    const double s = scaleFor(size);
    const QRectF card = cardArea(size);
    const double w = card.width();
    const double hc = card.height();
    for (int c : order()) {
        const double* p = &seeds_[size_t(c) * 6];
        // All lanterns take 13 units of time per rise. Adding c / 5 spreads the five over the
        // cycle, and the seed shifts each by less than a tenth of it.
        const double e = (p[1] * 0.35 + c) / 5 + t / 13;
        const double n = std::floor(e);
        const double phi = e - n;
        const auto cycle = std::int64_t(n);
        const double d = p[0] * 0.7 + 0.3;
        const double h = (d * 26 + 18) * s;
        // The column: (2 * c) % 5 yields the slots 0, 2, 4, 1, 3, so lanterns that follow each
        // other in time are not side by side. Each new rise adds 0.618, which frac folds back:
        // lantern 3 is near 0.3 on rise 0 and near 0.918 on rise 1, before jitter.
        const double o = ((2 * c) % 5 + 0.5) / 5 + 0.618 * n + (hash01(cycle + 17 * c, 1002) - 0.5) * 0.08;
        const double x =
            (frac(o) * 0.84 + 0.08) * w + card.left() + std::sin((p[2] * 0.3 + 0.4) * t + c) * 10 * s * d;
        const double k = d * 0.38 + 0.62;
        const double head = hash01(cycle + 31 * c, 1004);
        // The whole path runs from 1.2 h below the card to 1.4 h above it, and a lantern covers
        // the share k of it from a random start. With d = 0.3, k is 0.734, so it rises more slowly
        // and may appear inside the card, where the fade in u hides its arrival.
        const double y = card.bottom() + 1.2 * h - ((1 - k) * head + k * phi) * (hc + 2.6 * h);
        const double tilt = std::sin((p[3] * 0.4 + 0.7) * t + 2 * c) * 0.08;
        const double flicker = noise1(1003, 3 * c + 6 * t) * 0.25 + 0.75;
        const double u = std::min({phi / 0.08, (1 - phi) / 0.12, 1.0});
        const double a = (d * 0.55 + 0.45) * u;
        // The glow only moves and flickers: baked once per lantern and laid on the nearest pixels.
        const QPointF at(x, y - 0.4 * h);
        const double r = 1.5 * h;
        const double alpha = 0.45 * a * flicker;
        if (alpha > 0.004 && r > 0.05) {
            glowStills_[size_t(c)].drawNear(
                canvas, QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r), alpha, glow_.blendMode,
                [&](canvas::Canvas& g, double opacity) { ramp_.draw(g, glow_, at, r, 1, opacity); });
        }
        // Scaling is applied last, closest to the shape. With unequal factors for x and y, scaling
        // before the rotation would shear a tilted lantern. From here to restore, coordinates and
        // stroke widths are in lantern units.
        canvas.save();
        canvas.translate(x, y);
        canvas.rotate(tilt);
        canvas.scale(0.78 * h, h);
        paper_.color = Color(0xFFFFFF).withOpacity(a);
        canvas.drawPath(body_, paper_);
        rib_.strokeWidth = 0.025;
        rib_.color = Color(0x8C280A).withOpacity(0.3 * a);
        for (double v : {-0.2, 0.0, 0.2}) {
            if (!raster) {
                canvas.drawLine({1.1 * v, -0.02}, {v, -0.95}, rib_);
                continue;
            }
            // A rib stroked across most of a lantern's height is spans enough to wake the raster
            // engine's threads: its outline is filled in bands of device rows.
            ribPath_.reset();
            ribPath_.moveTo(1.1 * v, -0.02);
            ribPath_.lineTo(v, -0.95);
            canvas::drawPathInBands(canvas, ribPath_, rib_);
        }
        rim_.color = Color(0x78280C).withOpacity(0.7 * a);
        canvas.drawOval(QRectF(-0.34, -0.05, 0.68, 0.1), rim_);
        flame_.color = Color(0xFFFADC).withOpacity(a * flicker);
        // Top and height change together, so the flame stretches about a fixed centre at y =
        // -0.08.
        canvas.drawOval(QRectF(-0.07, -0.08 - 0.11 * flicker, 0.14, 0.22 * flicker), flame_);
        canvas.restore();
    }
}

PumpkinLanternsScene::PumpkinLanternsScene()
    : pumpkins_(seeds(4, 6, 1201)),
      sparks_(seeds(20, 5, 1202)),
      ramp_({Color(0x00FF5A0A), Color(0xFFFF7A1A), Color(0xFFFFC85A)}, 0.3, 3),
      glow_(fillPaint()),
      core_(fillPaint()),
      ground_(fillPaint()),
      glows_(std::make_unique<GlowPixels>()),
      haloStills_(4) {}

// Defined here, where GlowPixels is a complete type, as destroying the unique_ptr that owns one
// requires.
PumpkinLanternsScene::~PumpkinLanternsScene() = default;

const std::vector<int>& PumpkinLanternsScene::order() {
    if (order_.empty()) {
        order_ = byDepth(pumpkins_, 4, 6);
    }
    return order_;
}

// Layers from back to front: the glow on the ground, the rising sparks, then the pumpkins from far
// to near.
void PumpkinLanternsScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    const double s = scaleFor(size);
    const QRectF card = cardArea(size);
    const double w = card.width();
    const double h = card.height();
    const QRectF band(card.left(), card.top() + 0.62 * h, w, 0.38 * h);
    // Both the gradient and the baked still belong to one band. Dropping the still along with the
    // shader is essential, or the old pixels would go on being drawn.
    if (!groundBand_ || *groundBand_ != band) {
        groundBand_ = band;
        ground_.shader =
            canvas::Shader::linear({band.center().x(), band.bottom()}, {band.center().x(), band.top()},
                                   {Color(0x66FF8424), Color(0x29FF7A1A), Color(0x00FF7A1A)}, {0, 0.45, 1});
        groundStill_.reset();
        ++groundsBuilt_;
    }
    // The rounded clip is baked into the still, so a new corner radius invalidates the still while
    // the gradient remains valid.
    if (cornerRadius != groundRadius_) {
        groundRadius_ = cornerRadius;
        groundStill_.reset();
    }
    // The glow only breathes: baked with its clip once per band and corner, laid at the frame's
    // opacity. It is the first draw, so the frame's order is kept.
    groundStill_.draw(canvas, band, noise1(1203, 0.9 * t) * 0.25 + 0.75, canvas::BlendMode::SrcOver,
                      [&](canvas::Canvas& c, double opacity) {
                          ground_.color = Color(0xFFFFFF).withOpacity(opacity);
                          c.save();
                          c.clipRRect(canvas::RRect::fromRectAndRadius(card, cornerRadius),
                                      canvas::ClipOp::Intersect, true);
                          c.drawRect(band, ground_);
                          c.restore();
                      });

    // A null pointer means the glow buffer could not begin on this canvas; addRampGlow is given
    // that null and has to cope without the buffer.
    GlowPixels* glows = glows_->begin(canvas, size, canvas::BlendMode::SrcOver) ? glows_.get() : nullptr;
    for (int i = 0; i < 20; ++i) {
        const double* q = &sparks_[size_t(i) * 5];
        const double period = q[0] * 4 + 5;
        const double u = (q[1] * period + t) / period;
        const double n = std::floor(u);
        const double e = u - n;
        // Fades in over the first tenth and out over the last 35 percent, multiplied by a shimmer
        // of its own for each spark.
        const double strength =
            std::min({e / 0.1, (1 - e) / 0.35, 1.0}) * (noise1(1206, 2.3 * i + 5 * t) * 0.4 + 0.6);
        if (strength < 0.02) {
            continue;
        }
        // One random number per life sets both the column and the height of the climb, 0.55 to
        // 0.95 of the card, so sparks further right also rise higher.
        const double r = hash01(13 * i + std::int64_t(n), 1204);
        const double y = card.bottom() + 6 * s - e * h * (0.4 * r + 0.55);
        const double x =
            (0.92 * r + 0.04) * w + card.left() + (noise1(1205, 3.7 * i + 0.6 * t) - 0.5) * 34 * s;
        const double z = (q[2] * 1.6 + 1.2) * s;
        // A true result must imply that glows is set, as it is used without a check. Laying the
        // glow at this point puts it beneath the spark's core, drawn next.
        if (addRampGlow(canvas, glows, ramp_, glow_, {x, y}, 3.2 * z, 1 - e, 0.7 * strength)) {
            glows->lay(canvas);
        }
        // Green drops from 236 to 146 over the spark's life, turning it from pale yellow to
        // orange, while the glow moves down its ramp with 1 - e.
        core_.color = Color::fromARGB(Color::alphaByte(strength), 255, int(std::lround(236 - 90 * e)), 160);
        canvas.drawCircle({x, y}, 0.55 * z, core_);
    }

    // Indexed by pumpkin number, so it needs one entry per pumpkin. The order keeps pumpkins a
    // quarter cycle apart from always taking the neighbouring column.
    constexpr int kSlots[] = {0, 2, 1, 3};
    for (int c : order()) {
        const double* p = &pumpkins_[size_t(c) * 6];
        const double f = (p[1] * 0.4 + c) / 4 + t / 13;
        const double n = std::floor(f);
        const double phi = f - n;
        const auto cycle = std::int64_t(n);
        const double o = (kSlots[c] + 0.5) / 4 + 0.618 * n + (hash01(c, cycle + 1207) - 0.5) * 0.1;
        const double d = p[0] * 0.75 + 0.25;
        const double size_ = (d * 16 + 12) * s;
        const double x =
            (frac(o) * 0.8 + 0.1) * w + card.left() + std::sin((p[2] * 0.25 + 0.35) * t + c) * 14 * s * d;
        // Rises from 1.6 sizes below the card to 1.8 sizes above it, so both ends of the path are
        // off the card.
        const double y = card.bottom() + 1.6 * size_ - (h + 3.4 * size_) * phi;
        const double tilt = std::sin((p[3] * 0.35 + 0.6) * t + 2 * c) * 0.1;
        const double turn = std::sin((p[4] * 0.2 + 0.25) * t + 1.3 * c) * 0.7;
        // A fast and a slow noise mixed 55 to 45; the clamp holds the result within 0 to 1 for the
        // halo and the painter.
        const double flicker = std::clamp(
            noise1(1208, 5.1 * c + 8 * t) * 0.55 + noise1(1209, 2.7 * c + 2.1 * t) * 0.45, 0.0, 1.0);
        const double fade = std::min({phi / 0.1, (1 - phi) / 0.12, 1.0});
        const double light = 0.45 * d + 0.55;
        // The remainder of a negative number is negative in C++, so 3 is added and the remainder
        // taken again. Pumpkin 0 in cycle -1 gets (-1 + 3) % 3 = 2; the face stays within 0 to 2
        // and changes with each rise.
        const int face = int(((c + cycle) % 3 + 3) % 3);
        PumpkinPainter::Options options;
        options.turn = turn;
        options.opacity = fade * light;
        options.paintedAt = 30;
        options.composed = true;
        // The halo (the painter's, of reach 1.9, drawn first where the painter would draw it) only
        // moves and flickers: baked once per lantern and laid on the nearest pixels.
        const double halo = PumpkinPainter::haloOpacity(flicker, light * options.opacity);
        if (size_ >= 0.5 && options.opacity > 0.01 && halo > 0.01) {
            const double reach = 1.9 * size_;
            haloStills_[size_t(c)].drawNear(canvas, QRectF(x - reach, y - reach, 2 * reach, 2 * reach), halo,
                                            canvas::BlendMode::SrcOver,
                                            [&](canvas::Canvas& g, double opacity) {
                                                pumpkin_.halo(g, {x, y}, size_, 1, opacity);
                                            });
        }
        pumpkin_.draw(canvas, {x, y}, face, size_, flicker, tilt, 0, options);
    }
}

// ---- starfall ------------------------------------------------------------------------------------

namespace {

// The two lists are parallel: a comet's colour index picks the same hue from both, the light one
// for its streak and the dark one for the trail beneath. Reorder them together.
constexpr quint32 kCometLight[] = {0xFF6CFF7E, 0xFF5CF4FF, 0xFF6C9CFF, 0xFFB77CFF,
                                   0xFFFF6AD8, 0xFFFFA03E, 0xFFFFEA5C, 0xFFFF5252};
constexpr quint32 kCometDark[] = {0xFF0E9A34, 0xFF0890AE, 0xFF1C3FD8, 0xFF6A1ED0,
                                  0xFFC0158C, 0xFFD9520A, 0xFFC79200, 0xFFC4121C};

// Accepts arrays of exactly eight entries, so a list of another length fails to compile.
std::vector<Color> colours(const quint32 (&list)[8]) {
    return std::vector<Color>(std::begin(list), std::end(list));
}

}  // namespace

// Sizes the arrays once for the given capacity: four floats of transform, four of source rectangle
// and one colour per sparkle. add fills them from the front and draw passes on the filled part.
SoftSparkles::SoftSparkles(int capacity)
    : capacity_(capacity),
      transforms_(size_t(capacity) * 4),
      rects_(size_t(capacity) * 4),
      colours_(size_t(capacity)) {
    paint_.filterQuality = canvas::FilterQuality::Medium;
}

const QImage& SoftSparkles::image() {
    // One white, blurred sparkle of size 12 centred in a 64 by 64 image, made on first use and
    // shared. White lets the atlas tint it to any colour; add relies on the centre of 32 and the
    // size of 12.
    static const QImage sprite = [] {
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        canvas::RasterCanvas c(image);
        canvas::Paint p = fillPaint();
        p.color = Color(0xFFFFFFFF);
        p.maskFilter = glow(5.52);
        drawUnit(c, unitSparkle(), p, {32, 32}, 0, 12);
        return image;
    }();
    return sprite;
}

void SoftSparkles::add(QPointF centre, Color colour, double size) {
    // Silently ignores a sparkle when the arrays are full, when it is practically transparent, or
    // when it has no size.
    if (count_ == capacity_ || colour.alpha() <= 0.004 * 255 || size <= 0) {
        return;
    }
    const size_t at = size_t(count_) * 4;
    const double scale = size / 12;
    // Scale and rotation terms, then the offset that brings the sprite's centre to the requested
    // point. A size of 6 gives scale 0.5, so the image's corner goes 16 to the left of and above
    // the centre.
    transforms_[at] = float(scale);
    transforms_[at + 1] = 0;
    transforms_[at + 2] = float(centre.x() - 32 * scale);
    transforms_[at + 3] = float(centre.y() - 32 * scale);
    rects_[at] = 0;
    rects_[at + 1] = 0;
    rects_[at + 2] = 64;
    rects_[at + 3] = 64;
    colours_[size_t(count_)] = qint32(colour.argb);
    ++count_;
}

// Submits all collected sparkles in one call, with Modulate multiplying the white sprite by each
// colour. The count is not reset here, so the owner must clear before collecting the next frame.
void SoftSparkles::draw(canvas::Canvas& canvas) {
    if (count_ == 0) {
        return;
    }
    const size_t n = size_t(count_);
    canvas.drawRawAtlas(image(), std::span<const float>(transforms_.data(), n * 4),
                        std::span<const float>(rects_.data(), n * 4),
                        std::span<const qint32>(colours_.data(), n), canvas::BlendMode::Modulate,
                        std::nullopt, paint_);
}

StarfallScene::StarfallScene()
    : seeds_(seeds(48, 4, 707)),
      light_(colours(kCometLight), 0.22, 8),
      dark_(colours(kCometDark), 0.3, 8),
      core_(fillPaint()),
      halo_(fillPaint()),
      trailPaint_(fillPaint()),
      darkGlow_(fillPaint()),
      streakPaint_(lightPaint()),
      lightGlow_(lightPaint()),
      headPaint_(lightPaint()) {}

// Derives a comet entirely from slot and epoch, so each frame recomputes the same one and nothing
// is stored between frames.
StarfallScene::Comet StarfallScene::comet(int slot, std::int64_t epoch, const QRectF& card, double k) {
    const std::int64_t n = epoch + 57 * slot;
    auto hash = [n](int seed) { return hash01(n, seed); };
    const double w = card.width();
    const double h = card.height();
    // Roughly the card's diagonal with a small random deviation, held between 0.6 and 1.1 radians
    // so that very wide or tall cards still get a slanted path. The direction points left and
    // down.
    const double theta = std::clamp(std::atan2(h, w) - 0.09 + 0.18 * hash(712), 0.6, 1.1);
    const QPointF direction(-std::cos(theta), std::sin(theta));
    // One number picks both edge and position. 0.75 starts on the right edge 0.17 h down; 0.25
    // starts on the top edge at three quarters of the width.
    const double h710 = hash(710);
    QPointF origin = h710 >= 0.5 ? QPointF(card.left() + w, card.top() + 0.68 * h * (h710 - 0.5))
                                 : QPointF(card.left() + (h710 + 0.5) * w, card.top());
    origin += direction * (w * (0.16 * hash(711) - 0.06));
    // Values are given by position, so their order must follow the members of Comet. As 3 and 8
    // share no factor, the eight slots get eight different colours. Each slot owns 7.8 / 8 = 0.975
    // of the epoch and starts within its first 60 percent: slot 2 of epoch 1 starts between 9.75
    // and 10.335.
    return {direction,
            1.4 + 0.6 * hash(715),
            origin,
            (3 * slot) % 8,
            7.8 * double(epoch) + 0.975 * (slot + 0.6 * hash(717)),
            std::sqrt(w * w + h * h) * (0.5 + 0.35 * hash(713)),
            (3 + 1.8 * hash(716)) * k};
}

void StarfallScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    const double k = scaleFor(size);
    const QRectF card = cardArea(size);
    sparkles_.clear();
    // The halos' gradients change opacity every frame: on a faded frame's image composed onto it in
    // drawing order, on another raster canvas blended by hand into one image, laid before anything
    // else is drawn over them.
    byHand_ = faded.drawing && pass_.begin(canvas, canvas.localClipBounds(), faded.image);
    const bool byHand = !byHand_ && halos_.begin(canvas, size, halo_.blendMode);
    const double deviceScale = std::abs(canvas.getTransform().m11()) * canvas.deviceScale();
    for (int i = 0; i < 48; ++i) {
        const double* s = &seeds_[size_t(i) * 4];
        const double c = frac(t / (1.4 + 1.6 * s[2]) + s[3]);
        const double sine = std::sin(kPi * c);
        // Twinkle between 0.3 and 1; the squared sine eases in and out at both ends, so the wrap
        // of the phase does not show.
        const double d = 0.3 + 0.7 * (c > 0 && c < 1 ? sine * sine : 0.0);
        // Kept for the second star loop, so that each core has the same brightness as its halo.
        levels_[size_t(i)] = d;
        const QPointF p(card.left() + s[0] * card.width(), card.top() + s[1] * card.height());
        const Color halo = Color(0x3050B0).withOpacity(0.45 * d);
        const double radius = (2.2 + 1.6 * s[2]) * k;
        if (byHand_) {
            // What SoftDisc::draw lays: the level's ramp over the circle of its reach, clear at its rim
            // from the first level on (a sharp disc, or one of a few pixels, is drawn as it is).
            const int level = SoftDisc::levelOf(radius, 2.4 * k);
            const double reach = radius * (1 + 3 * level / 20.0);
            if (level == 0 || reach * deviceScale < 3) {
                SoftDisc::draw(canvas, halo_, p, halo, radius, 2.4 * k);
            } else if (halo.alpha() > 0.004 * 255) {
                pass_.radialRamp(GlowPixels::rampOf(SoftDisc::shaderOf(halo, level)).data(), halo.alpha(), p,
                                 reach, reach, false);
            }
        } else if (!byHand || !halos_.add(p, halo, radius, 2.4 * k)) {
            SoftDisc::draw(canvas, halo_, p, halo, radius, 2.4 * k);
        }
        if (i % 5 == 0) {
            sparkles_.add(p, Color(0x3C60C8).withOpacity(0.6 * d), 5.2 * k * d);
        }
    }
    // The collected halos must reach the canvas before the sparkles and cores that belong on top
    // of them.
    if (byHand) {
        halos_.lay(canvas);
    }
    sparkles_.draw(canvas);
    // A separate pass over the stars, so no halo can cover the core of a neighbouring star. Every
    // fifth star, the ones given a soft sparkle above, gets a sharp sparkle in place of a dot.
    for (int i = 0; i < 48; ++i) {
        const double* s = &seeds_[size_t(i) * 4];
        const double d = levels_[size_t(i)];
        const QPointF p(card.left() + s[0] * card.width(), card.top() + s[1] * card.height());
        core_.color = Color(0xECF3FF).withOpacity(0.9 * d);
        if (i % 5 != 0) {
            canvas.drawCircle(p, (0.7 + s[2]) * k, core_);
        } else {
            drawUnit(canvas, unitSparkle(), core_, p, 0, 4.2 * k * d);
        }
    }
    const auto epoch = std::int64_t(std::floor(t / 7.8));
    for (int j = 0; j < 8; ++j) {
        // A comet can outlive its epoch: slot 7 may start 0.975 * 7.6 = 7.41 in and last up to 2,
        // ending at 9.41, past 7.8. That is well short of two epochs, so looking back one is
        // enough.
        for (std::int64_t e : {epoch - 1, epoch}) {
            const Comet c = comet(j, e, card, k);
            const double a = t - c.start;
            if (a >= 0 && a < c.duration) {
                drawComet(canvas, c, a / c.duration, k);
            }
        }
    }
    if (byHand_) {
        // Closes the pass after the last comet and clears the flag, so the next frame decides
        // afresh.
        pass_.end(canvas);
        byHand_ = false;
    }
}

// Paints one comet at progress p, from back to front: dark soft trail, coloured streak, dark glow,
// light glow and white head.
void StarfallScene::drawComet(canvas::Canvas& canvas, const Comet& comet, double p, double k) {
    const double alpha = std::min(p / 0.1, 1.0) * std::min((1 - p) / 0.4, 1.0);
    if (alpha <= 0.01) {
        return;
    }
    // Slightly accelerating: the factors add up to 1, so the comet covers exactly its length at p
    // = 1.
    const double travel = comet.length * (0.82 * p + 0.18 * p * p);
    const QPointF head = comet.origin + comet.direction * travel;
    // The tail grows from 0.3 to 0.62 of the path by p = 0.4, but is limited to the distance
    // covered plus a little, so a new comet does not trail far behind its origin.
    const double lambda = std::min(travel + 6 * k, comet.length * (0.3 + 0.32 * std::min(p / 0.4, 1.0)));
    if (lambda < 2 * k) {
        return;
    }
    // Evenly spaced from the head at index 0 to the tail at 13. The trail, the streak and the end
    // of the gradient all rely on this order.
    for (int i = 0; i < 14; ++i) {
        trail_[size_t(i)] = head - comet.direction * (i * lambda / 13);
    }
    const double z = comet.head;
    const Color light(kCometLight[comet.colour]);
    SoftLine::Options options;
    options.capped = true;
    // Two straight slopes that meet at x = 0.5, where both give 0.32 of alpha, then fall to 0 at
    // the tail with no visible step.
    options.alpha = [alpha](int i) {
        const double x = i / 13.0;
        return x < 0.5 ? alpha * (0.7 - 0.76 * x) : alpha * 0.64 * (1 - x);
    };
    line_.draw(
        canvas, trailPaint_, trail_, 14, Color(kCometDark[comet.colour]),
        [z](int i) {
            const double x = i / 13.0;
            return 1.5 * z * std::pow(1 - x, 0.9) * (0.9 + 0.1 * std::min(x / 0.2, 1.0));
        },
        3.2 * k, options);
    if (streak_.build(trail_, 14, z, 0.85, 1.0)) {
        const std::array<Color, 5> stops = {Color(0xFFFFFFFF).withOpacity(alpha), light.withOpacity(alpha),
                                            light.withOpacity(0.8 * alpha), light.withOpacity(0.32 * alpha),
                                            light.withAlpha(0)};
        constexpr std::array<double, 5> at = {0, 0.08, 0.35, 0.7, 1};
        // Both branches fill the same path with the same stops from head to tail; the pass takes
        // them as a ready-made table, the canvas as a new shader, since the stops change with
        // alpha every frame.
        if (byHand_) {
            PassPixels::gradientTableInto(stops, at, streakTable_.data());
            pass_.fillPathLinear(streak_.path(), QTransform(), streakTable_.data(), head, trail_[13],
                                 PassPixels::Curves::Own, true);
        } else {
            streakPaint_.shader = canvas::Shader::linear(head, trail_[13], {stops.begin(), stops.end()},
                                                         {at.begin(), at.end()});
            canvas.drawPath(streak_.path(), streakPaint_);
        }
    }
    if (byHand_) {
        // Dividing by 7 spreads the colour indices 0 to 7 over 0 to 1, the position along a ramp
        // built from eight colours. Radii and strengths repeat those of the canvas branch and must
        // stay equal to them.
        pass_.glow(dark_, head, 3.6 * z, comet.colour / 7.0, 0.7 * alpha, 1, false);
        pass_.glow(light_, head, 2.8 * z, comet.colour / 7.0, 0.9 * alpha, 1, true);
    } else {
        dark_.draw(canvas, darkGlow_, head, 3.6 * z, comet.colour / 7.0, 0.7 * alpha);
        light_.draw(canvas, lightGlow_, head, 2.8 * z, comet.colour / 7.0, 0.9 * alpha);
    }
    headPaint_.color = Color(0xFFFFFF).withOpacity(alpha);
    canvas.drawCircle(head, 0.62 * z, headPaint_);
}

}  // namespace zt::cosmetics
