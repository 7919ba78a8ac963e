// The seafoam card frame ("card.seafoam"): its layout, foam holes and still layers. The moving front
// pass is in seafoam_front.cpp.

#include "core/cosmetics/seafoam_frame.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/card_frames_a.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

namespace {

using frames_c::a;

constexpr canvas::Color kTeal = 0xFF2EC4C6u;

// The three body colours are gradient stops, listed from the gradient's centre outwards.
struct ShellColours {
    canvas::Color body[3];
    canvas::Color ribs;
    canvas::Color rings;
    canvas::Color outline;
};

const ShellColours& shellColours(bool rose) {
    static const ShellColours salmon{
        {0xFFE88E72u, 0xFFF6C3A8u, 0xFFFCEBDDu}, 0xFFF2735Au, 0xFFB4553Eu, 0xFF9A4632u};
    static const ShellColours pink{
        {0xFFD9839Au, 0xFFF4C9D2u, 0xFFFDF0F1u}, 0xFFC96A86u, 0xFFA8506Au, 0xFF8E4460u};
    return rose ? pink : salmon;
}

// With y growing downwards, negative angles point up: −π/2 gives (0, −1).
QPointF unit(double angle) {
    return {std::cos(angle), std::sin(angle)};
}

}  // namespace

// Cuts the rounded rectangle straight across at `top` and keeps the part below. It counts on an
// outline that starts on the left edge below `top`, runs over the top corners and comes down the
// right edge, and returns none for an outline of another order or shape.
std::optional<canvas::Path> SeafoamFrame::lowerOutline(const canvas::RRect& rrect, double top) {
    canvas::Path whole;
    whole.addRRect(rrect);
    const QPainterPath& path = whole.qpath();
    const QRectF& r = rrect.rect;
    if (path.elementCount() < 2 || !path.elementAt(0).isMoveTo() || path.elementAt(0).x != r.left()) {
        return std::nullopt;
    }
    const double leftStart = path.elementAt(0).y;
    // The right side's line down to the bottom-right corner.
    int side = -1;
    // Looks for the one line that crosses `top` on the right edge, from a point above it to a
    // point below it.
    for (int i = 1; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        if (e.isLineTo() && e.x == r.right() && e.y > top && path.elementAt(i - 1).x == r.right() &&
            path.elementAt(i - 1).y < top) {
            side = i;
            break;
        }
    }
    if (side < 0 || !(leftStart > top) || !(top > r.top())) {
        return std::nullopt;
    }
    // Every point before the right side lies above `top`, every point after it below: the corners cut
    // away are the top ones, and the ones kept the bottom ones.
    for (int i = 1; i < path.elementCount(); ++i) {
        const double y = path.elementAt(i).y;
        // Curve control points are elements too, so they are tested as well. A cubic stays within
        // the hull of its points, so with all of them on one side of `top` no curve can cross the
        // cut.
        if (i < side ? !(y < top) : !(y > top)) {
            return std::nullopt;
        }
    }
    QPainterPath lower;
    lower.setFillRule(path.fillRule());
    // On a 300 × 500 card of radius 20 cut at 448, this goes from (0, 480) up to (0, 448) and
    // across to (300, 448); the loop then follows the right edge down and round the bottom
    // corners.
    lower.moveTo(r.left(), leftStart);
    lower.lineTo(r.left(), top);
    lower.lineTo(r.right(), top);
    for (int i = side; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        if (e.isLineTo()) {
            lower.lineTo(e.x, e.y);
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const QPainterPath::Element& c2 = path.elementAt(i + 1);
            const QPainterPath::Element& end = path.elementAt(i + 2);
            lower.cubicTo(e.x, e.y, c2.x, c2.y, end.x, end.y);
            // A cubic takes up three elements, its first control point and two data elements, so
            // the two just read are skipped. Met on their own, they would end in the branch below.
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    lower.closeSubpath();
    return canvas::Path(lower);
}

// `fill_` and `line_` are shared by the rim, shell and sea glass drawings, so a shader or blur
// left on them carries over into the next draw unless it is cleared or replaced.
SeafoamFrame::SeafoamFrame() : fill_(fillPaint()), line_(strokePaint()), meshPaint_(fillPaint()) {
    // The meshes' vertex colours modulate opaque white, which leaves them as they are: the raster
    // canvas draws such batches four channels at a time, where taking the vertex colour alone goes
    // through its general path (the same bytes, at twice the cost).
    meshPaint_.color = 0xFFFFFFFFu;
    line_.strokeCap = canvas::StrokeCap::Round;
    line_.strokeJoin = canvas::StrokeJoin::Round;
}

void SeafoamFrame::ensure(const CardShape& shape) {
    if (built_.stale(shape)) {
        build(shape);
    }
}

// The order matters: the painters handed to the bakes read the scale, size, darkness and clear
// mask from the fields, so these are set first, and `measureShells` reads the tiles of the shell
// bake, so it comes last.
void SeafoamFrame::build(const CardShape& shape) {
    const double s = shape.scale(), w = shape.w(), h = shape.h();
    s_ = s;
    w_ = w;
    h_ = h;
    dark_ = shape.isDark();
    clearMask_ = frames_c::clearPath(shape, 2 * s);
    // The rows are appended below, so without clearing, a rebuild would add to the old layout.
    holeRows_.clear();
    holeSets_.clear();
    holeMask_ = QImage();
    holeImage_ = QImage();
    bands_ = QImage();
    // Both parts of the key: a wave numbered −1 (t just below 0) must not match a fresh layout.
    noiseWave_ = -1;
    noiseRow_ = -1;

    // The number of holes sought in a row follows the width in scale units: w / s = 340 gives 459.
    const int target = int(std::lround(1.35 * w / s));
    for (int j = 0; j < 3; ++j) {
        std::vector<Candidate> row;
        // At most six tries are made per hole wanted, so a crowded row ends with fewer holes
        // instead of looping on.
        for (int i = 0; i < 6 * target && int(row.size()) < target; ++i) {
            // The key depends on the row and the try alone, so the same size gives the same layout
            // again. Row 1, try 2 has the key 7919 + 62 = 7981.
            const std::int64_t key = 7919 * std::int64_t(j) + 31 * std::int64_t(i);
            // The power below 1 shifts holes away from the edge: a hash of 0.5 gives e = 0.57 and
            // a depth of about 4.9s. Hashes under about 0.043 fall short of 0.7s and are skipped.
            const double e = std::pow(hash01(key, 932), 0.8);
            const double depth = 8.6 * s * e;
            if (depth < 0.7 * s) {
                continue;
            }
            // Runs from 6s left of the card to 6s right of it, so the row does not thin out at the
            // sides.
            const double x = ((w / s + 12) * hash01(key, 931) - 6) * s;
            const double F = std::pow(0.55 + 1.05 * hash01(key, 933), 1.2);
            // Shares `e` with the depth, so deeper holes tend to be larger; `F` varies that by a
            // factor of about 0.49 to 1.76.
            const double radius = (0.35 + 1.55 * e) * s * F;
            const double stretch = 1.25 + 1.45 * hash01(key, 934);
            const double angle = 0.76 * hash01(key, 935) - 0.38;
            // Distances along the row are divided by the mean stretch, since holes are longer that
            // way; the tilt is left out. Two holes of radius 1 and stretch 2 at the same depth
            // need 0.78 × 2 = 1.56: centres 3 apart count as 1.5 and crowd, 3.2 apart count as 1.6
            // and pass.
            const bool crowds = std::any_of(row.begin(), row.end(), [&](const Candidate& A) {
                const double dx = (A.x - x) / ((A.stretch + stretch) / 2), dy = A.depth - depth;
                const double room = 0.78 * (A.radius + radius);
                return dx * dx + dy * dy < room * room;
            });
            if (!crowds) {
                row.push_back({x, depth, radius, stretch, angle, key});
            }
        }
        std::vector<Hole> holes;
        for (const Candidate& c : row) {
            Hole hole{c.x,
                      c.depth,
                      c.radius,
                      c.stretch,
                      std::cos(c.angle),
                      std::sin(c.angle),
                      0.6 + 0.5 * hash01(c.key, 942),
                      0.75 + 0.6 * hash01(c.key, 941),
                      {}};
            // Each of the seven points moves by at most a quarter step from its even place, so
            // neighbours keep their order round the hole. Keys in a row lie 31 apart, so adding l
            // up to 6 does not make two holes of a row share a hash.
            for (int l = 0; l < 7; ++l) {
                const double angle = (l + 0.5 * hash01(c.key + l, 971) - 0.25) * 2 * M_PI / 7;
                const double distance = 0.62 + 0.68 * hash01(7 * c.key + l, 970);
                hole.outline[size_t(2 * l)] = distance * std::cos(angle);
                hole.outline[size_t(2 * l + 1)] = distance * std::sin(angle);
            }
            holes.push_back(hole);
        }
        // Moved only now, because the loop above still reads the row. Both lists grow together, so
        // one index finds a row's candidates and its holes.
        holeRows_.push_back(std::move(row));
        holeSets_.push_back(std::move(holes));
    }

    shellBake_.bake(
        shape, [&](canvas::Canvas& c) { paintShells(c); }, 64 * s + 2, 16 * s + 2);
    stillBake_.bake(
        shape, [&](canvas::Canvas& c) { paintBackStill(c, shape); }, 40 * s, 22 * s);
    rimBake_.bake(
        shape, [&](canvas::Canvas& c) { paintRim(c, shape); }, 64 * s + 2, 16 * s + 2);
    // Every drawing of the front pass under the card's clip lies in its bottom 48s.
    lowerOutline_ = lowerOutline(shape.rrect(), h - 52 * s);
    // The 2s matches the margin given to `clearPath`: a kept-clear area matters to the foam once
    // its grown edge reaches into the bottom 48s.
    clipFoam_ = clearMask_ && std::any_of(shape.keepClear().begin(), shape.keepClear().end(),
                                          [&](const QRectF& r) { return r.bottom() + 2 * s > h - 48 * s; });
    measureShells(shape);
}

// Scans the baked shells for the drawn pixel nearest to the card's outline, or farthest outside
// it, and notes the largest pixel side in local units. The radius must be at most half the shorter
// side, since `std::clamp` needs its limits in order.
void SeafoamFrame::measureShells(const CardShape& shape) {
    const double w = shape.w(), h = shape.h(), r = shape.radius();
    // How far inside the outline a point lies (negative outside it).
    const auto inset = [&](double x, double y) {
        const double cx = std::clamp(x, r, w - r), cy = std::clamp(y, r, h - r);
        // For w = 300, h = 500 and r = 20, the point (30, 100) is in the core and gives 20 + 10 =
        // 30. The point (5, 100) is 15 from the core and gives 5; the corner (0, 0) gives 20 −
        // 28.3 = −8.3.
        if (cx == x && cy == y) {
            return r + std::min(std::min(x - r, w - r - x), std::min(y - r, h - r - y));
        }
        return r - std::hypot(x - cx, y - cy);
    };
    // Stays infinite when no pixel is drawn, as on a card whose scale is too small for shells.
    shellsInset_ = HUGE_VAL;
    shellPixel_ = 0;
    for (const BandBaker::Tile& tile : shellBake_.tiles()) {
        const QImage& image = tile.image;
        // The scan reads pixels as 32-bit values. For another format it gives the answer for
        // shells reaching endlessly far outside, whatever earlier tiles gave.
        if (image.format() != QImage::Format_ARGB32_Premultiplied) {
            shellsInset_ = -HUGE_VAL;
            return;
        }
        const double kx = tile.rect.width() / image.width(), ky = tile.rect.height() / image.height();
        shellPixel_ = std::max(shellPixel_, std::max(kx, ky));
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            const double top = tile.rect.top() + y * ky, bottom = top + ky;
            for (int x = 0; x < image.width(); ++x) {
                if (line[x] == 0) {
                    continue;
                }
                // The outline is convex: the point of a pixel nearest to it is one of its corners.
                const double left = tile.rect.left() + x * kx, right = left + kx;
                shellsInset_ = std::min({shellsInset_, inset(left, top), inset(right, top), inset(left, bottom),
                                         inset(right, bottom)});
            }
        }
    }
}

void SeafoamFrame::paintBackStill(canvas::Canvas& canvas, const CardShape& shape) {
    const double s = s_, w = w_, h = h_;
    canvas.save();
    // The stroke is centred on the outline, so the clip leaves its inner half: 6s of line and the
    // blur beyond it.
    canvas.clipRRect(shape.rrect(), canvas::ClipOp::Intersect, true);
    canvas::Paint edge = strokePaint(12 * s);
    edge.color = a(kTeal, dark_ ? 0.2 : 0.16);
    edge.maskFilter = glow(5 * s);
    canvas.drawRRect(shape.rrect(), edge);
    canvas::Paint wash = fillPaint();
    // The gradient reaches zero alpha at 34s, exactly where the rectangle ends, so the wash has no
    // visible upper edge.
    wash.shader = canvas::Shader::linear(QPointF(0, h), QPointF(0, h - 34 * s),
                                         {a(kTeal, dark_ ? 0.22 : 0.16), kTeal.withAlpha(0)});
    canvas.drawRect(QRectF(QPointF(0, h - 34 * s), QPointF(w, h)), wash);
    canvas.restore();
}

void SeafoamFrame::paintRim(canvas::Canvas& canvas, const CardShape& shape) {
    const double s = s_;
    canvas.save();
    if (clearMask_) {
        canvas.clipPath(*clearMask_, canvas::ClipOp::Intersect, true);
    }
    line_.shader = nullptr;
    line_.strokeWidth = 3.2 * s;
    line_.color = a(kTeal, dark_ ? 0.5 : 0.42);
    // This blur serves the next stroke too, and is taken off before the two crisp ones.
    line_.maskFilter = glow(0.35 * s);
    canvas.drawRRect(frames_a::inset(shape, 2.6 * s), line_);
    line_.strokeWidth = 0.6 * s;
    line_.color = a(0xFFBFF2F0u, dark_ ? 0.55 : 0.75);
    canvas.drawRRect(frames_a::inset(shape, 4.1 * s), line_);
    line_.maskFilter.reset();
    // At an inset of 0.7s this 1.4s line covers 0 to 1.4s from the edge; the 0.6s line at 1.7s
    // covers 1.4s to 2s, so the two meet without overlapping.
    line_.strokeWidth = 1.4 * s;
    line_.color = dark_ ? 0xF2D4F4F2u : 0xFF4FA8AEu;
    canvas.drawRRect(frames_a::inset(shape, 0.7 * s), line_);
    line_.strokeWidth = 0.6 * s;
    line_.color = dark_ ? 0x6680DCDCu : 0xD9FFFFFFu;
    canvas.drawRRect(frames_a::inset(shape, 1.7 * s), line_);
    canvas.restore();
}

// Places the ornaments by distances from the bottom corners, in units of the scale, so they keep
// their places there at any card size. Each piece of glass is drawn after the shell beside it and
// so lies over it where they meet. Below a scale of 0.6 nothing is drawn and the count stays 0.
void SeafoamFrame::paintShells(canvas::Canvas& canvas) {
    ornaments_ = 0;
    const double s = s_, w = w_, h = h_;
    if (s < 0.6) {
        return;
    }
    scallop(canvas, QPointF(20 * s, h - 15 * s), 18 * s, -0.35, false);
    seaGlass(canvas, QPointF(38 * s, h - 7.5 * s), 0, 4.6 * s, 0.4);
    scallop(canvas, QPointF(w - 21 * s, h - 14 * s), 15 * s, 0.5, true);
    seaGlass(canvas, QPointF(w - 42 * s, h - 6.5 * s), 1, 4 * s, 1.9);
    seaGlass(canvas, QPointF(w - 9 * s, h - 27 * s), 0, 3.2 * s, 0.9);
}

// Draws one shell round `at` in turned coordinates: the shadow first, then the plate and fan, the
// ribs, the rings and last the outlines. `H` is the point from which the fan spreads.
void SeafoamFrame::scallop(canvas::Canvas& canvas, QPointF at, double size, double angle, bool rose) {
    ++ornaments_;
    const ShellColours& colours = shellColours(rose);
    const double s = s_;
    canvas.save();
    canvas.translate(at.x(), at.y());
    canvas.rotate(angle);
    const QPointF H(0, 0.42 * size);
    const double R = 0.62 * size;
    // Spreads the fan over 0.72π from i = 0 to 9, with i = 4.5 at −π/2, so it stands upright
    // before the rotation.
    auto theta = [](double i) { return -2.701769682087222 + i * 2.2619467105846507 / 9; };
    canvas::Path fan;
    fan.moveTo(H);
    fan.lineTo(H + R * unit(theta(0)));
    for (int i = 1; i <= 9; ++i) {
        // The control point lies half a step on and beyond the rim, which makes each of the nine
        // edges bulge to about 1.04R between joints at R.
        const QPointF control = H + 1.09 * R * unit(theta(i - 0.5));
        const QPointF end = H + R * unit(theta(i));
        fan.quadraticBezierTo(control.x(), control.y(), end.x(), end.y());
    }
    fan.close();
    canvas::Path plate;
    plate.addPolygon(
        std::vector<QPointF>{H + QPointF(-0.26 * size, -0.05 * size), H + QPointF(0.26 * size, -0.05 * size),
                             H + QPointF(0.18 * size, 0.1 * size), H + QPointF(-0.18 * size, 0.1 * size)},
        true);
    fill_.shader = nullptr;
    fill_.color = 0x4D0B3C44u;
    fill_.maskFilter = glow(0.8 * s);
    canvas.drawPath(fan.shifted(QPointF(0.8 * s, s)), fill_);
    canvas.drawPath(plate.shifted(QPointF(0.8 * s, s)), fill_);
    fill_.maskFilter.reset();
    fill_.color = 0xFFFFFFFFu;
    // The centre lies 0.9R below `H`, so `H` itself is at 0.9 / 1.1 = 0.82 of the radius, between
    // the second and third colours.
    fill_.shader = canvas::Shader::radial(H + QPointF(0, 0.9 * R), 1.1 * R,
                                          {colours.body[0], colours.body[1], colours.body[2]}, {0, 0.45, 1});
    canvas.drawPath(plate, fill_);
    canvas.drawPath(fan, fill_);
    fill_.shader = nullptr;

    line_.shader = nullptr;
    line_.maskFilter.reset();
    // Ribs run to the eight inner joints; 0 and 9 are the fan's straight sides, which the outline
    // draws.
    for (int i = 1; i <= 8; ++i) {
        const QPointF d = unit(theta(i));
        line_.strokeWidth = 0.55 * s;
        line_.color = a(colours.ribs, 0.7);
        canvas.drawLine(H + 0.18 * R * d, H + 1.02 * R * d, line_);
        // At right angles to the rib: for one pointing straight up, (0, −1), the light line lies
        // 0.55s to its left.
        const QPointF shift = 0.55 * s * QPointF(d.y(), -d.x());
        line_.strokeWidth = 0.4 * s;
        line_.color = 0xB3FFF8F0u;
        canvas.drawLine(H + 0.18 * R * d + shift, H + 1.02 * R * d + shift, line_);
    }
    line_.strokeWidth = 0.3 * s;
    line_.color = a(colours.rings, 0.35);
    for (double k : {0.5, 0.72}) {
        canvas::Path ring;
        // The same start and span as the fan's angles, so the rings end at its sides.
        ring.addArc(QRectF(H.x() - k * R, H.y() - k * R, 2 * k * R, 2 * k * R), -0.86 * M_PI, 0.72 * M_PI);
        canvas.drawPath(ring, line_);
    }
    line_.strokeWidth = 0.5 * s;
    line_.color = a(colours.outline, 0.6);
    canvas.drawPath(fan, line_);
    canvas.drawPath(plate, line_);
    canvas.restore();
}

// `kind` must be 0 or 1, as it picks the row of colours. It also seeds the outline, so pieces of
// one kind share their irregularities and differ by size and turn.
void SeafoamFrame::seaGlass(canvas::Canvas& canvas, QPointF at, int kind, double b, double angle) {
    ++ornaments_;
    static const canvas::Color kGlass[2][3] = {{0xFFCDEFD9u, 0xFF8FD3B0u, 0xFF4E9E7Au},
                                               {0xFFD6ECFAu, 0xFF8CC0E2u, 0xFF4F86AEu}};
    const double s = s_;
    QPointF p[7];
    for (int i = 0; i < 7; ++i) {
        const double rho = (0.78 + 0.34 * hash01(i, kind + 903)) * b * (i % 2 != 0 ? 0.92 : 1);
        // The shift of up to 0.25 either way is small against the step of about 0.9 radians, so
        // the points stay in order round the pebble.
        const double phi = 2 * M_PI * i / 7 + angle + 0.5 * hash01(i, kind + 901) - 0.25;
        p[i] = at + QPointF(rho * std::cos(phi), 0.72 * rho * std::sin(phi));
    }
    canvas::Path pebble;
    // The curve starts and ends at midpoints between corners, with the corners as control points,
    // so neighbouring pieces share a tangent and no corner shows. At i = 7 the indices wrap:
    // corner 0 is the control and the end is the starting point.
    pebble.moveTo((p[0] + p[1]) / 2);
    for (int i = 1; i <= 7; ++i) {
        const QPointF end = (p[i % 7] + p[(i + 1) % 7]) / 2;
        pebble.quadraticBezierTo(p[i % 7].x(), p[i % 7].y(), end.x(), end.y());
    }
    pebble.close();
    fill_.shader = nullptr;
    fill_.color = 0x400B3C44u;
    fill_.maskFilter = glow(0.7 * s);
    canvas.drawPath(pebble.shifted(QPointF(0.6 * s, 0.8 * s)), fill_);
    fill_.maskFilter.reset();
    fill_.color = 0xF2FFFFFFu;
    fill_.shader = canvas::Shader::radial(at + QPointF(-0.35 * b, -0.4 * b), b,
                                          {kGlass[kind][0], kGlass[kind][1], kGlass[kind][2]}, {0, 0.5, 1});
    canvas.drawPath(pebble, fill_);
    // Cleared so that the highlight oval below is filled with its flat colour, not the pebble's
    // gradient.
    fill_.shader = nullptr;
    line_.shader = nullptr;
    line_.maskFilter.reset();
    line_.strokeWidth = 0.6 * s;
    line_.color = a(kGlass[kind][0], 0.8);
    canvas.drawPath(pebble, line_);
    fill_.color = canvas::Color(0xFFFFFFFFu).withOpacity(0.6);
    const QPointF g = at + QPointF(-0.3 * b, -0.3 * b);
    canvas.drawOval(QRectF(g.x() - 0.2 * b, g.y() - 0.35 * b, 0.4 * b, 0.7 * b), fill_);
}

void SeafoamFrame::paintBack(canvas::Canvas& canvas, const CardShape& shape) {
    // Comes before the draw because the still bake is made in `build`; the shell and rim bakes
    // made with it are not drawn here.
    ensure(shape);
    stillBake_.draw(canvas);
}

}  // namespace zt::cosmetics
