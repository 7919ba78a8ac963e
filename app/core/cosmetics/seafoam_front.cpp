// The seafoam card frame's moving front pass: the water, its foam, streaks, flecks and lines.

#include <QImage>
#include <QTransform>
#include <emmintrin.h>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "core/cosmetics/bubble_decorations.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/pixel_share.h"
#include "core/cosmetics/seafoam_frame.h"
#include "libs/canvas/blur.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/vertices.h"

namespace zt::cosmetics {

namespace {

using bubble::smoothstep;
using frames_c::a;

// Opaque on its own: the core of the foam line uses it as it is, while the sheet and the streaks
// take it through a() with the opacity they need.
constexpr canvas::Color kFoam = 0xFFF2FBFBu;

// The first row (or column) of pixels whose centre lies at or past y (device pixels, well within int's
// range).
inline int firstRow(double y) {
    // A ceiling of y - 0.5 made from a truncating cast, which rounds towards zero, so one is added
    // only where the cast fell short. 3.2 gives v = 2.7, cut to 2 and raised to 3, whose centre
    // 3.5 lies past it; 3.5 gives 3 exactly; -1.2 gives v = -1.7, cut to -1 and left there. A
    // centre exactly on y belongs to the row, so bands that end at firstRow(y) and begin at it
    // share no row and leave none out.
    const double v = y - 0.5;
    const int t = int(v);
    return t + int(double(t) < v);
}
inline int firstColumn(double x) {
    return firstRow(x);
}

}  // namespace

// Blends a low level g and a high level H by the wave's rise and fall c, both levels lifted near
// the sides by e. It reads s_ and w_, so it means something only after ensure has laid out the
// card. At mid-width the low level is 7.5s, at the sides 17.5s, so the water stays deeper in the
// corners even when the wave is out.
std::pair<double, double> SeafoamFrame::reach(double x, double t) const {
    const double s = s_, w = w_;
    const double e = smoothstep(1 - std::min(x, w - x) / (46 * s));
    const double k = x < w / 2 ? 1 : 0.6;
    // The cosine term puts the left edge 0.07 of a wave ahead and the right edge 0.042 behind, so
    // the wash runs across the card; k only shrinks the lag on the right half. At x = 0 the sum is
    // t / 7.5 + 0.07, the value waveOf floors, so the wave number steps exactly when the phase at
    // the left edge wraps.
    const double f = 0.07 * std::cos(M_PI * x / w) * k + t / 7.5 + 0.04 * std::sin(x / (53 * s));
    const double phase = f - std::floor(f);
    const double g = (10 * e * e + 7.5) * s;
    // The noise is offset by the wave number, so successive waves reach different heights. That
    // offset jumps for the whole width at once, but H counts only through c, which is small late
    // in a wave, so the jump hardly shows where the phase has not wrapped yet.
    const double H =
        (21 * e * e + 13.4) * s * (0.88 + 0.12 * noise1(41, x / (38 * s) + 3.7 * double(waveOf(t))));
    // Rises over the first 0.28 of the wave (2.1 s), fast at first and then slowing, and falls
    // back over the other 0.72 (5.4 s). At phase 0.14 it is 1 - 0.5^2.2, about 0.78; at phase 0.64
    // it is back to 0.5. Both ends are 0, so the wrap from one wave to the next has no step.
    const double c =
        phase < 0.28 ? 1 - std::pow(1 - phase / 0.28, 2.2) : 1 - smoothstep((phase - 0.28) / 0.72);
    // The small travelling ripple is scaled by c as well, so it dies away as the water reaches its
    // low level.
    return {g + (H - g) * c + 0.5 * s * std::sin(x / (9 * s) - 1.3 * t) * c, phase};
}

std::vector<SeafoamFrame::Sample> SeafoamFrame::samples(double t) const {
    const double step = 2.5 * s_;
    // Sampling starts one step left of the card, hence the j - 1 below and the three extra
    // samples. With w = 340 and s = 1 the step is 2.5 and n is 136 + 3 = 139, running from -2.5 to
    // 342.5. The edge pieces thus reach past both sides and no column of the card is left without
    // one. n depends only on the size, which keeps the shared index list valid from paint to
    // paint.
    const int n = int(std::ceil(w_ / step)) + 3;
    std::vector<Sample> result;
    result.reserve(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        const double x = (j - 1) * step;
        const auto [height, phase] = reach(x, t);
        result.push_back({x, h_ - height, phase});
    }
    return result;
}

// The inverse of the spacing in samples: sample j lies at (j - 1) steps, so one step is added
// before dividing. With s = 1, x = 100 gives 102.5 / 2.5 = 41, and sample 41 lies at 100. Places
// off the card clamp to the end samples. n must be at least 1, which fleck and streak make sure of
// by testing for an empty span first.
int SeafoamFrame::nearest(double x, int n) const {
    const double step = 2.5 * s_;
    return std::clamp(int(std::lround((x + step) / step)), 0, n - 1);
}

std::optional<QRectF> SeafoamFrame::fleck(int i, double t, std::span<const Sample> samples) const {
    const double s = s_, w = w_, h = h_;
    // Each fleck runs a cycle of 2.1 s, the six of them staggered by a sixth of it plus a seeded
    // offset. After the floor is taken off, e is the time within the cycle: it shows for the first
    // 1.3 s and rests for 0.8 s. For i = 3 at t = 3 with an offset of 0, e is 4.05, so the cycle
    // is 1 and the time 1.95, which is rest.
    double e = 2.1 * i / 6 + t + 0.3 * hash01(i, 960);
    const double f = std::floor(e / 2.1);
    e -= 2.1 * f;
    if (e > 1.3 || samples.empty()) {
        return std::nullopt;
    }
    // The cycle number is part of the key, so a fleck keeps its place and size through one
    // appearance and gets new ones for the next. The change falls into the rest, where nothing is
    // drawn.
    const std::int64_t key = std::int64_t(f) + 4099 * std::int64_t(i);
    const double x = (0.04 + 0.92 * hash01(key, 961)) * w + 5 * s * e;
    const Sample& o = samples[size_t(nearest(x, int(samples.size())))];
    // The depth test also keeps the height below in order: the seeded range is the depth less
    // 5.6s, so at 7s deep it is still 1.4s and the fleck lies between 3.2s and 4.6s under the
    // edge. In general it stays 2.4s above the card's bottom.
    if (h - o.y < 7 * s) {
        return std::nullopt;
    }
    const double life = e / 1.3;
    const double y = o.y + (3.2 + hash01(key, 962) * ((h - o.y) / s - 5.6)) * s;
    const double v = bump(life) * (0.8 + 0.45 * hash01(key, 963)) * s;
    if (v < 0.15 * s) {
        return std::nullopt;
    }
    return QRectF(x - 1.3 * v, y - 0.375 * v, 2.6 * v, 0.75 * v);
}

// Everything random about a streak comes from its index and the wave number, so it keeps its
// place, bend and length factors for a whole wave and only its fade and stretch follow the phase.
// It hangs from the nearest edge sample and so moves down with the falling water.
std::optional<SeafoamFrame::Streak> SeafoamFrame::streak(int i, std::int64_t d,
                                                         std::span<const Sample> samples) const {
    const double s = s_, w = w_;
    const std::int64_t k = 131 * std::int64_t(i) + 977 * d;
    const double x = (0.06 + 0.88 * hash01(k, 951)) * w;
    if (samples.empty()) {
        return std::nullopt;
    }
    const Sample& g = samples[size_t(nearest(x, int(samples.size())))];
    if (g.phase < 0.2) {
        return std::nullopt;
    }
    // q runs from 0 at phase 0.2 to 1 at the wave's end. The seeded divisor, 0.55 to 0.85, lets
    // streaks vanish at different times, between phase 0.64 and 0.88. They are gone before the
    // phase wraps, so the new places that come with the next wave number do not make them jump.
    const double q = (g.phase - 0.2) / 0.8;
    const double fade = 1 - smoothstep(q / (0.55 + 0.3 * hash01(k, 952)));
    if (fade <= 0.05) {
        return std::nullopt;
    }
    const QPointF from(g.x, g.y + 0.8 * s);
    // The length doubles as the water falls back, from 0.6 of the seeded length at q = 0 to 1.2 at
    // q = 1. The control point sits halfway down with a sideways shift of its own, which bends the
    // streak, and the width thins with the fade.
    const double L = (3.5 + 4.5 * hash01(k, 953)) * s * (0.6 + 0.6 * q);
    return Streak{from, QPointF(g.x + (2 * hash01(k, 955) - 1) * s, from.y() + L / 2),
                  QPointF(g.x + (hash01(k, 954) - 0.5) * L, from.y() + L),
                  (0.45 + 0.35 * hash01(k, 956)) * s * fade};
}

void SeafoamFrame::softCurve(canvas::Canvas& canvas, QPointF p0, QPointF p1, QPointF p2, canvas::Color colour,
                             double width) {
    const double s = s_;
    // Nine points on the quadratic curve, eight equal steps of its parameter; the ends are moved
    // afterwards, so the points between them stay on the curve.
    QPointF points[9];
    for (int k = 0; k <= 8; ++k) {
        const double u = k / 8.0;
        points[k] = (1 - u) * (1 - u) * p0 + 2 * u * (1 - u) * p1 + u * u * p2;
    }
    // How far each end moves along its own direction, to allow for the soft cap drawn beyond it.
    // The subtracted part is 0.4375s, half the cap's reach below. Streaks are at most 0.8s wide,
    // so for them this is negative and the ends are drawn in, by 0.0375s at the widest and more as
    // they fade. An end that coincides with its neighbour has no direction and is left in place.
    const double b = width / 2 - 1.25 * (0.35 * s);
    auto push = [b](QPointF& end, QPointF from) {
        const QPointF d = end - from;
        const double length = std::hypot(d.x(), d.y());
        if (length >= 1e-9) {
            end += d / length * b;
        }
    };
    push(points[0], points[1]);
    push(points[8], points[7]);
    SoftLine::Options options;
    options.capped = true;
    options.capReach = 0.875 * s;
    softLine_.draw(
        canvas, softPaint_, points, 9, colour, [width](int) { return width / 2; }, 0.35 * s, options);
}

// Builds the water as a mesh of four rows across all edge samples, then lays it by hand or, where
// waterOnPixels declines, through the canvas under a clip. It must run before foam in each paint,
// because it makes the index list that foam takes its triangles from.
void SeafoamFrame::water(canvas::Canvas& canvas, std::span<const Sample> samples) {
    const double s = s_, h = h_;
    const int n = int(samples.size());
    // This outline is the clip for the canvas route; the route by hand cuts along the same samples
    // instead. It closes 4s below the card while the mesh ends at 2s below, so only the wavy edge
    // trims the mesh, not the outline's bottom line.
    water_.reset();
    water_.moveTo(samples.front().x, samples.front().y);
    for (int j = 1; j < n; ++j) {
        water_.lineTo(samples[size_t(j)].x, samples[size_t(j)].y);
    }
    water_.lineTo(samples.back().x, h + 4 * s);
    water_.lineTo(samples.front().x, h + 4 * s);
    water_.close();

    const canvas::Color lip = dark_ ? a(0xFF7EE6DFu, 0.42) : a(0xFF8BE8E2u, 0.36);
    const canvas::Color surface = dark_ ? a(0xFF27B5BAu, 0.62) : a(0xFF2EC4C6u, 0.56);
    const canvas::Color shallow = dark_ ? a(0xFF27B5BAu, 0.66) : a(0xFF2EC4C6u, 0.6);
    const canvas::Color deep = dark_ ? a(0xFF0A5662u, 0.9) : a(0xFF0E6C7Au, 0.9);
    std::vector<float> positions(size_t(8 * n));
    std::vector<std::int32_t> colours(size_t(4 * n));
    for (int j = 0; j < n; ++j) {
        const Sample& p = samples[size_t(j)];
        const double c = std::max(h - p.y, 0.0);
        // The lit band under the edge is at most 2.6s deep and never more than 0.3 of the depth,
        // so shallow water does not become all surface colour. With s = 1 and 10 of depth, l is
        // 2.6 and the rows lie 1.5 above the edge and 2.6, 7 and 12 below it, the lower two fully
        // deep.
        const double l = std::min(2.6 * s, 0.3 * c);
        const canvas::Color D = canvas::Color::lerp(shallow, deep, smoothstep(c / (10 * s)));
        // The rows must stay in order from top to bottom, since bandOnPixels refuses a mesh whose
        // rows swap. The max keeps the third row 0.5s under the second when the bottom is near: at
        // a depth of 3s, h - 3s is the edge itself, and the row goes to 1.4s below it instead. The
        // first row starts above the edge so that the cut, not the mesh's own border, shapes the
        // waterline.
        const double ys[4] = {p.y - 1.5 * s, p.y + l, std::max(p.y + l + 0.5 * s, h - 3 * s), h + 2 * s};
        const canvas::Color cs[4] = {lip, surface, D, D};
        for (int row = 0; row < 4; ++row) {
            const size_t v = size_t(row * n + j);
            positions[2 * v] = float(p.x);
            positions[2 * v + 1] = float(ys[row]);
            colours[v] = packed(cs[row]);
        }
    }
    // The triangles depend only on the number of samples, so the list is kept while that number
    // stays: three bands of n - 1 quads, six indices each, 2484 for 139 samples.
    if (meshIndices_.size() != size_t(18 * (n - 1))) {
        meshIndices_.clear();
        meshIndices_.reserve(size_t(18 * (n - 1)));
        // Band after band, not column after column: foam uses the first 12(n - 1) entries as the
        // two bands of its own three-row mesh. Another order here would break the sheet. Indices
        // are 16 bits wide, so 4n vertices must stay within 65536.
        for (int k = 0; k < 3; ++k) {
            for (int j = 0; j + 1 < n; ++j) {
                const int v = k * n + j;
                for (int index : {v, v + 1, v + n + 1, v, v + n + 1, v + n}) {
                    meshIndices_.push_back(std::uint16_t(index));
                }
            }
        }
        ++indexBuilds_;
    }
    // True also means that no part of the water is visible, so there is nothing left to draw in
    // either case.
    if (waterOnPixels(canvas, samples, positions, colours)) {
        return;
    }
    canvas.save();
    canvas.clipPath(water_, canvas::ClipOp::Intersect, true);
    canvas.drawVertices(
        canvas::Vertices::raw(canvas::VertexMode::Triangles, positions, {}, colours, meshIndices_),
        canvas::BlendMode::Modulate, meshPaint_);
    canvas.restore();
}

// Draws the foam sheet into a layer of its own, cuts the growing holes out of it, lays the layer
// down and then adds the streaks over it. It needs the index list made by water for the same
// number of samples.
void SeafoamFrame::foam(canvas::Canvas& canvas, std::span<const Sample> samples, double t) {
    const double s = s_;
    const int n = int(samples.size());
    const std::int64_t d = waveOf(t);
    // Adding 3 before the second remainder keeps the row within 0 to 2 for negative waves too:
    // wave -1 gives -1, then 2.
    const int row = int(((d % 3) + 3) % 3);
    const std::vector<Hole>& holes = holeSets_[size_t(row)];
    // A hole's noise changes only with the wave, so it is computed once per wave, in the order of
    // the holes, and read by the same index further down. The row is compared as well because both
    // kept values start at -1: a first paint in wave -1 would match the wave, but its row is 2, so
    // the noise is still computed.
    if (d != noiseWave_ || row != noiseRow_) {
        noiseWave_ = d;
        noiseRow_ = row;
        holeNoise_.clear();
        for (const Hole& hole : holes) {
            holeNoise_.push_back(noise1(63, hole.x / (26 * s) + 2.3 * double(d)));
        }
        ++noiseComputations_;
    }

    std::vector<double> thickness(static_cast<size_t>(n));
    bool any = false;
    for (int j = 0; j < n; ++j) {
        const Sample& p = samples[size_t(j)];
        // No foam while the water rushes in; the sheet then grows to its full thickness between
        // phase 0.12 and 0.2, which takes 0.6 s.
        const double e = p.phase < 0.12 ? 0 : smoothstep((p.phase - 0.12) / 0.08);
        thickness[size_t(j)] = (7 + 2.5 * noise1(61, p.x / (11 * s) + 1.7 * double(d))) * s * e;
        any = any || e > 0;
    }
    // With no sample past phase 0.12 there can be no streak either, as those start at 0.2, so
    // returning here leaves out nothing and saves the layer.
    if (!any) {
        return;
    }
    // The holes are laid destination-out, which erases whatever lies beneath. In a layer of its
    // own only the sheet is erased; drawn straight onto the canvas they would punch through the
    // water as well.
    canvas.saveLayer(foamBounds(), canvas::Paint());
    std::vector<float> positions(size_t(6 * n));
    std::vector<std::int32_t> colours(size_t(3 * n));
    const std::int32_t rowColours[3] = {packed(a(kFoam, 0.95)), packed(a(kFoam, 0.86)), packed(a(kFoam, 0))};
    for (int j = 0; j < n; ++j) {
        const Sample& p = samples[size_t(j)];
        const double o = thickness[size_t(j)];
        // Nearly even foam over the first 62% of the thickness, then a fade to nothing. With s = 1
        // and a thickness of 8 the rows lie 0.2, 5.16 and 8.2 below the edge. Where the thickness
        // is 0 the three rows coincide and the triangles there cover nothing.
        const double ys[3] = {p.y + 0.2 * s, p.y + 0.2 * s + 0.62 * o, p.y + 0.2 * s + o};
        for (int r = 0; r < 3; ++r) {
            const size_t v = size_t(r * n + j);
            positions[2 * v] = float(p.x);
            positions[2 * v + 1] = float(ys[r]);
            colours[v] = rowColours[r];
        }
    }
    // The first two of the water mesh's three bands. The vertices here are numbered row by row
    // with the same n, so those indices fit this mesh unchanged.
    const std::span<const std::uint16_t> sheet(meshIndices_.data(), size_t(12 * (n - 1)));
    canvas.drawVertices(canvas::Vertices::raw(canvas::VertexMode::Triangles, positions, {}, colours, sheet),
                        canvas::BlendMode::Modulate, meshPaint_);

    // What the sheet covers between each two samples (its triangles' bounds).
    sheetPieces_.clear();
    // The y of the first and the last row at both ends of a piece bound all its triangles, since
    // the middle row lies between them. holesOnPixels uses these boxes to lay the cut only where
    // there is foam.
    for (int j = 0; j + 1 < n; ++j) {
        const double top = std::min(positions[size_t(2 * j + 1)], positions[size_t(2 * (j + 1) + 1)]);
        const double bottom =
            std::max(positions[size_t(2 * (2 * n + j) + 1)], positions[size_t(2 * (2 * n + j + 1) + 1)]);
        sheetPieces_.emplace_back(QPointF(positions[size_t(2 * j)], top),
                                  QPointF(positions[size_t(2 * (j + 1))], bottom));
    }
    holePoints_.clear();
    for (size_t i = 0; i < holes.size(); ++i) {
        const Hole& hole = holes[i];
        const Sample& p = samples[size_t(nearest(hole.x, n))];
        if (p.phase < 0.12) {
            continue;
        }
        const double q = (p.phase - 0.12) / 0.88;
        // The growth has three parts: the hole's own swelling with q, the noise of this wave, and
        // a late factor that climbs from 1 to 4 between q = 0.72 and 0.92, that is phase 0.75 to
        // 0.93. That last part makes the holes run together and dissolve the sheet before the
        // phase wraps.
        const double m = (1.5 * hole.swell * std::pow(q, hole.ease) + 0.55) * (0.78 + 0.44 * holeNoise_[i]) *
                         (1 + 3 * smoothstep((q - 0.72) / 0.2));
        const double ry = hole.radius * m, rx = hole.stretch * hole.radius * m;
        // The centre is measured from the water's edge, so holes travel with it, and their depth
        // stretches from 0.9 to 1.25 of the seeded one as the water falls back.
        const QPointF centre(hole.x, p.y + hole.depth * (0.9 + 0.35 * q));
        for (int l = 0; l < 7; ++l) {
            const double px = hole.outline[size_t(2 * l)] * rx, py = hole.outline[size_t(2 * l + 1)] * ry;
            // Seven points per hole, scaled first and then turned by the hole's angle. Both ways
            // of cutting step through the list in sevens, so a hole must add all seven or none.
            holePoints_.push_back(centre + QPointF(px * hole.cos - py * hole.sin, px * hole.sin + py * hole.cos));
        }
    }
    if (!holesOnPixels(canvas, 0.34 * s)) {
        holes_.reset();
        for (size_t k = 0; k < holePoints_.size(); k += 7) {
            holes_.moveTo(holePoints_[k]);
            for (size_t l = 1; l < 7; ++l) {
                holes_.lineTo(holePoints_[k + l]);
            }
            holes_.close();
        }
        fill_.shader = nullptr;
        fill_.color = 0xFFFFFFFFu;
        fill_.blendMode = canvas::BlendMode::DstOut;
        fill_.maskFilter = glow(0.34 * s);
        canvas.drawPath(holes_, fill_);
        // fill_ lives on between paints, and paintFront uses it for an empty rect before setting
        // it up again. The cutting mode and the blur are therefore taken off as soon as the holes
        // are filled.
        fill_.blendMode = canvas::BlendMode::SrcOver;
        fill_.maskFilter.reset();
    }
    canvas.restore();

    // Drawn after the layer is laid, so the holes do not cut the streaks.
    for (int i = 0; i < 7; ++i) {
        if (const auto line = streak(i, d, samples)) {
            softCurve(canvas, line->from, line->control, line->to, a(kFoam, 0.8), line->width);
        }
    }
}

// Works in device pixels from the mapping to the final laying. Returning true tells foam that the
// cut is done or that there is nothing to cut; false makes it fill the holes as a path.
bool SeafoamFrame::holesOnPixels(canvas::Canvas& canvas, double sigma) {
    if (dynamic_cast<canvas::RasterCanvas*>(&canvas) == nullptr) {
        return false;
    }
    const double ds = canvas.deviceScale();
    const QTransform m = canvas.getTransform() * QTransform::fromScale(ds, ds);
    if (m.type() > QTransform::TxScale || !(m.m11() > 0) || !(m.m22() > 0) || !std::isfinite(m.dx()) ||
        !std::isfinite(m.dy()) || std::abs(m.dx()) > 1e7 || std::abs(m.dy()) > 1e7) {
        return false;
    }
    if (holePoints_.empty()) {
        return true;
    }
    // The raster engine blurs the holes' coverage by the sigma mapped to device pixels along each axis.
    const double sx = sigma * m.m11(), sy = sigma * m.m22();
    const int rx = canvas::blurReach(sx), ry = canvas::blurReach(sy);
    // The points are mapped in place, so from here on they no longer hold card units. Past this
    // line the method must not return false, or foam would draw the device positions as a path in
    // card units.
    for (QPointF& p : holePoints_) {
        p = m.map(p);
    }
    double left = holePoints_.front().x(), right = left, top = holePoints_.front().y(), bottom = top;
    for (const QPointF& p : holePoints_) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    // Only the foam layer's pixels (and what a blur carries into them) matter.
    const QRect layer = m.mapRect(foamBounds()).toAlignedRect().adjusted(-rx, -ry, rx, ry);
    // Room for the blur's reach and one pixel more on every side, so the soft rims are not cut
    // off, then limited to what can still affect the layer.
    const QRect box = QRectF(QPointF(left, top), QPointF(right, bottom))
                          .toAlignedRect()
                          .adjusted(-rx - 1, -ry - 1, rx + 1, ry + 1)
                          .intersected(layer);
    if (box.isEmpty()) {
        return true;
    }
    // Each dimension grows to the largest seen, so the image settles after a few paints. The
    // wrapper below gives the same memory the box's size, and the blur works on the box alone
    // instead of the whole, possibly larger, image.
    if (holeMask_.width() < box.width() || holeMask_.height() < box.height()) {
        holeMask_ = QImage(box.size().expandedTo(holeMask_.size()), QImage::Format_Alpha8);
    }
    QImage mask(holeMask_.bits(), box.width(), box.height(), holeMask_.bytesPerLine(), QImage::Format_Alpha8);
    holeCover_.reset(box.size());
    const QPointF origin(box.topLeft());
    for (size_t k = 0; k < holePoints_.size(); k += 7) {
        std::array<QPointF, 7> polygon;
        for (size_t l = 0; l < 7; ++l) {
            polygon[l] = holePoints_[k + l] - origin;
        }
        holeCover_.add(polygon);
    }
    for (int y = 0; y < box.height(); ++y) {
        holeCover_.takeRow(y, mask.scanLine(y));
    }
    canvas::blurMask(mask, sx, sy);
    if (holeImage_.width() < box.width() || holeImage_.height() < box.height()) {
        holeImage_ = QImage(box.size().expandedTo(holeImage_.size()), QImage::Format_ARGB32_Premultiplied);
    }
    static const canvas::Paint cut = [] {
        canvas::Paint p;
        p.filterQuality = canvas::FilterQuality::None;
        p.blendMode = canvas::BlendMode::DstOut;
        return p;
    }();
    // The layer holds the sheet alone, and cutting changes none of its clear pixels: the cut is laid in
    // stretches of columns, each over the rows the sheet's triangles reach there (and two beyond).
    sheetDevice_.clear();
    for (const QRectF& piece : sheetPieces_) {
        sheetDevice_.push_back(m.mapRect(piece));
    }
    constexpr int kStretch = 64;
    canvas.save();
    // Undoes the canvas's transform and its device scale, so that one unit is one device pixel and
    // the image lands pixel on pixel without filtering. The inverse exists because both scales
    // were checked above to be positive.
    canvas.transform(canvas.getTransform().inverted());
    canvas.scale(1 / ds, 1 / ds);
    for (int x0 = box.left(); x0 <= box.right(); x0 += kStretch) {
        const int x1 = std::min(box.right(), x0 + kStretch - 1);
        // Starting from infinities, a stretch that no piece of the sheet touches keeps top above
        // bottom and is skipped by the test below.
        double top = HUGE_VAL, bottom = -HUGE_VAL;
        for (const QRectF& piece : sheetDevice_) {
            if (piece.right() + 2 >= x0 && piece.left() - 2 <= x1 + 1) {
                top = std::min(top, piece.top());
                bottom = std::max(bottom, piece.bottom());
            }
        }
        if (!(top <= bottom)) {
            continue;
        }
        const QRect stretch =
            QRect(QPoint(x0, int(std::floor(top)) - 2), QPoint(x1, int(std::ceil(bottom)) + 2)).intersected(box);
        if (stretch.isEmpty()) {
            continue;
        }
        const QRect at = stretch.translated(-box.topLeft());
        for (int y = at.top(); y <= at.bottom(); ++y) {
            const uchar* c = mask.constScanLine(y);
            auto* out = reinterpret_cast<quint32*>(holeImage_.scanLine(y));
            for (int x = at.left(); x <= at.right(); ++x) {
                // One multiplication copies the coverage into all four bytes, giving premultiplied
                // white: 128 becomes 0x80808080, and laid destination-out it leaves about half of
                // the foam. Only the part about to be drawn is written; the rest of the image may
                // hold old pixels and is never read.
                out[x] = quint32(c[x]) * 0x01010101u;
            }
        }
        canvas.drawImageRect(holeImage_, QRectF(at), QRectF(stretch), cut);
    }
    canvas.restore();
    return true;
}

// Describes the foam edge as an upper and a lower curve and turns them into a centre line with a
// half-width at each sample. The same shape is then drawn three times, with different shifts,
// colours and blurs.
void SeafoamFrame::foamLine(canvas::Canvas& canvas, std::span<const Sample> samples, double t) {
    const double s = s_;
    const int n = int(samples.size());
    std::vector<QPointF> centre(static_cast<size_t>(n));
    std::vector<double> half(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        const Sample& p = samples[size_t(j)];
        // The line swells within phase 0.07, stays full until 0.28 when the water is highest, and
        // thins out by 0.78. At g = 1 and a noise of 1 it reaches from 0.6s above the edge to 3s
        // below, so the centre is 1.2s below with a half-width of 1.8s; at g = 0 a thin line of
        // half-width 0.4s remains.
        const double g = p.phase < 0.28 ? smoothstep(p.phase / 0.07) : 1 - smoothstep((p.phase - 0.28) / 0.5);
        const double upper = p.y - 0.6 * s * g;
        const double lower =
            p.y + (0.8 + 2.2 * g) * s * (0.65 + 0.35 * noise1(51, p.x / (4.5 * s) + 0.6 * t));
        centre[size_t(j)] = QPointF(p.x, (upper + lower) / 2);
        half[size_t(j)] = (lower - upper) / 2;
    }
    std::vector<double> across(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        // The half-widths above are vertical, while the line is widened across its direction.
        // Multiplying by the cosine of the slope keeps the vertical thickness: on a slope of 45
        // degrees a half of 1.8s becomes about 1.27s. The direction is taken between the two
        // neighbours, or from the point itself at either end.
        const QPointF d = centre[size_t(std::min(j + 1, n - 1))] - centre[size_t(std::max(j - 1, 0))];
        const double length = std::hypot(d.x(), d.y());
        across[size_t(j)] = half[size_t(j)] * (length < 1e-9 ? 1 : std::abs(d.x()) / length);
    }
    std::array<std::vector<QPointF>, 2> moved;
    const double shifts[2] = {0.6 * s, -0.3 * s};
    for (int l = 0; l < 2; ++l) {
        moved[size_t(l)].resize(size_t(n));
        for (int j = 0; j < n; ++j) {
            moved[size_t(l)][size_t(j)] = centre[size_t(j)] + QPointF(0, shifts[l]);
        }
    }
    const auto halfWidth = [&](int j) { return across[size_t(j)]; };
    // Order matters, as each line covers the one before: a darker one 0.6s lower, a tinted one
    // 0.3s higher, then the opaque foam. The strokes only refer to the points and widths held
    // here, so they must not outlive this call.
    const SoftStroke lines[3] = {
        {moved[0], a(0xFF3E9EA6u, dark_ ? 0.22 : 0.42), halfWidth, s},
        {moved[1], dark_ ? a(kFoam, 0.55) : a(0xFF8FD8D8u, 0.6), halfWidth, dark_ ? 1.1 * s : 1.3 * s},
        {centre, kFoam, halfWidth, 0.45 * s},
    };
    softLines(canvas, lines);
}

// The cast is unchecked, so this is called only once handLaidDevice has given a transform for the
// canvas. The size limit is tested before the image is made, so an oversized box allocates
// nothing.
int SeafoamFrame::openBands(canvas::Canvas& canvas, const QRectF& bounds, const QTransform& device) {
    const QRect clip = static_cast<canvas::RasterCanvas&>(canvas).deviceClipBounds().toAlignedRect();
    const QRect box = device.mapRect(bounds).toAlignedRect().adjusted(-1, -1, 1, 1).intersected(clip);
    if (box.isEmpty()) {
        return 0;
    }
    if (box.width() > 4096 || box.height() > 4096) {
        return -1;
    }
    // Only a new image is cleared here. One that is already large enough is taken to be clear, so
    // whoever writes into it must leave it clear again after laying it.
    if (bands_.width() < box.width() || bands_.height() < box.height()) {
        bands_ = QImage(box.size().expandedTo(bands_.size()), QImage::Format_ARGB32_Premultiplied);
        bands_.fill(0);
    }
    bandsOrigin_ = box.topLeft();
    bandsSize_ = box.size();
    bandsDirty_ = QRect();
    return 1;
}

// Composes the water mesh into bands_ like a soft line, then lowers the pixels along the edge to
// the share that lies in the water, and lays the result once.
bool SeafoamFrame::waterOnPixels(canvas::Canvas& canvas, std::span<const Sample> samples,
                                 std::span<const float> positions, std::span<const std::int32_t> colours) {
    const std::optional<QTransform> device = handLaidDevice(canvas);
    if (!device || !(device->m11() > 0) || !(device->m22() > 0)) {
        return false;
    }
    const int n = int(samples.size());
    // The mesh section by section (its rows are laid out row after row).
    constexpr int kRows = 4;
    waterPositions_.resize(size_t(2 * kRows * n));
    waterColours_.resize(size_t(kRows * n));
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    for (int j = 0; j < n; ++j) {
        for (int row = 0; row < kRows; ++row) {
            // Turns the mesh from row after row into sample after sample, the order bandOnPixels
            // reads. With 139 samples, row 2 of sample 5 moves from 2 * 139 + 5 = 283 to 5 * 4 + 2
            // = 22.
            const size_t from = size_t(row * n + j), to = size_t(j * kRows + row);
            waterPositions_[2 * to] = positions[2 * from];
            waterPositions_[2 * to + 1] = positions[2 * from + 1];
            waterColours_[to] = colours[from];
            left = std::min(left, double(positions[2 * from]));
            right = std::max(right, double(positions[2 * from]));
            top = std::min(top, double(positions[2 * from + 1]));
            bottom = std::max(bottom, double(positions[2 * from + 1]));
        }
    }
    const int open = openBands(canvas, QRectF(QPointF(left, top), QPointF(right, bottom)), *device);
    // 0 means nothing is visible, which counts as drawn; -1 means the box is too large, and the
    // caller draws through the canvas.
    if (open <= 0) {
        return open == 0;
    }
    const SoftLine::Mesh mesh{waterPositions_, waterColours_, n, kRows, false};
    if (!bandOnPixels(mesh, *device)) {
        return false;
    }
    // Cut to the water: each pixel keeps its share below the edge, as the anti-aliased clip to the
    // water's outline would leave it (the edge taken straight across a pixel, from the piece of the
    // edge over the pixel's centre).
    const QTransform& m = *device;
    const QRect dirty = bandsDirty_;
    if (!dirty.isEmpty()) {
        const qsizetype stride = bands_.bytesPerLine() / 4;
        quint32* const bits = reinterpret_cast<quint32*>(bands_.bits());
        int j = 0;
        for (int c = dirty.left(); c <= dirty.right(); ++c) {
            const double cx = bandsOrigin_.x() + c + 0.5;
            auto edgeX = [&](int k) { return m.m11() * samples[size_t(k)].x + m.dx(); };
            // j only moves forward, as the columns run left to right and so do the samples. The
            // bound keeps j + 1 a valid sample, so columns past the last one use the last piece.
            while (j + 2 < n && edgeX(j + 1) <= cx) {
                ++j;
            }
            const QPointF p0(edgeX(j), m.m22() * samples[size_t(j)].y + m.dy());
            const QPointF p1(edgeX(j + 1), m.m22() * samples[size_t(j + 1)].y + m.dy());
            const QPointF along = p1 - p0;
            const double length = std::hypot(along.x(), along.y());
            if (!(length > 0)) {
                continue;
            }
            // The outward (upward) normal and its sorted components.
            const double nx = along.y() / length, ny = -along.x() / length;
            const double a = std::max(std::abs(nx), std::abs(ny)), b = std::min(std::abs(nx), std::abs(ny));
            quint32* px = bits + qsizetype(dirty.top()) * stride + c;
            for (int y = dirty.top(); y <= dirty.bottom(); ++y, px += stride) {
                const double cy = bandsOrigin_.y() + y + 0.5;
                // The signed distance from the edge to the pixel's centre, positive above the
                // water. For a level edge the normal is (0, -1), so each row down lowers d by one.
                // The samples run to the right, so ny is negative on any slope and the share can
                // only grow down a column, which is what allows the early break.
                const double d = (cx - p0.x()) * nx + (cy - p0.y()) * ny;
                const double share = insideShare(d, a, b);
                if (share >= 1) {
                    break;  // the rest of the column lies deeper
                }
                if (*px == 0) {
                    continue;
                }
                if (share <= 0) {
                    *px = 0;
                    continue;
                }
                // All four channels are scaled and rounded alike, so no colour rises above alpha
                // and the pixel stays validly premultiplied: a share of 0.5 turns alpha 200 and
                // blue 101 into 100 and 51.
                const auto cut = [share](int v) { return int(v * share + 0.5); };
                *px = qRgba(cut(qRed(*px)), cut(qGreen(*px)), cut(qBlue(*px)), cut(qAlpha(*px)));
            }
        }
        layDevicePixels(canvas, bands_, bandsOrigin_, dirty);
        bandsDirty_ = QRect();
    }
    return true;
}

// Opens one box for all the lines but composes and lays them one at a time, in the order given. A
// line that cannot be composed by hand goes through the canvas at its own turn, so the stacking
// stays the same whichever way each line takes.
void SeafoamFrame::softLines(canvas::Canvas& canvas, std::span<const SoftStroke> lines) {
    const std::optional<QTransform> device = handLaidDevice(canvas);
    bool byHand = device && device->m11() > 0 && device->m22() > 0;
    if (byHand) {
        // Every vertex of a line lies within its widest half-width and three sigmas of one of its points.
        double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
        for (const SoftStroke& line : lines) {
            double reach = 3 * line.sigma;
            for (int j = 0; j < int(line.points.size()); ++j) {
                reach = std::max(reach, std::max(0.0, line.halfWidth(j)) + 3 * line.sigma);
            }
            for (const QPointF& p : line.points) {
                left = std::min(left, p.x() - reach);
                right = std::max(right, p.x() + reach);
                top = std::min(top, p.y() - reach);
                bottom = std::max(bottom, p.y() + reach);
            }
        }
        // Without a single point the bounds stay inverted and there is nothing to draw.
        if (!(left <= right) || !(top <= bottom)) {
            return;
        }
        const int open = openBands(canvas, QRectF(QPointF(left, top), QPointF(right, bottom)), *device);
        if (open == 0) {
            return;
        }
        byHand = open > 0;
    }
    // Clearing the dirty rect after each laying makes the next line report only its own pixels.
    auto lay = [&] {
        if (!bandsDirty_.isEmpty()) {
            layDevicePixels(canvas, bands_, bandsOrigin_, bandsDirty_);
            bandsDirty_ = QRect();
        }
    };
    for (const SoftStroke& line : lines) {
        const std::optional<SoftLine::Mesh> mesh =
            softLine_.make(line.points, int(line.points.size()), line.colour, line.halfWidth, line.sigma, {});
        if (!mesh) {
            continue;
        }
        // Each line is laid on its own: where the clip covers a pixel in part, lines laid together
        // would be cut once where the mesh, drawn line by line, is cut at every line.
        if (byHand && bandOnPixels(*mesh, *device)) {
            lay();
        } else {
            softLine_.drawMade(canvas, softPaint_, *mesh, false);
        }
    }
}

// Treats the mesh as rails running left to right. It finds where every pixel column crosses every
// rail and fills each column between neighbouring crossings with a colour stepped from row to row.
// All tests that can refuse the mesh come before the first pixel is written, so false leaves
// bands_ clear and the caller can draw the mesh another way. True with an empty dirty rect means
// that it covers no pixel of the box.
bool SeafoamFrame::bandOnPixels(const SoftLine::Mesh& mesh, const QTransform& m) {
    constexpr int kMaxRails = 13;
    const int n = mesh.sections, perSection = mesh.perSection;
    if (mesh.closed || n < 2 || perSection < 2 || perSection > kMaxRails) {
        return false;
    }
    int K = perSection;
    // Rail after rail (vertex k of every section in turn), mapped as the canvas maps a vertex batch's
    // points onto the device.
    const size_t count = size_t(n) * size_t(K);
    railX_.resize(count);
    railY_.resize(count);
    double minX = HUGE_VAL, maxX = -HUGE_VAL;
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < K; ++k) {
            const size_t v = size_t(i) * size_t(perSection) + size_t(k), r = size_t(k) * size_t(n) + size_t(i);
            const double x = m.m11() * mesh.positions[2 * v] + m.dx();
            const double y = m.m22() * mesh.positions[2 * v + 1] + m.dy();
            if (!std::isfinite(x) || !std::isfinite(y)) {
                return false;
            }
            railX_[r] = x;
            railY_[r] = y;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
        }
    }
    // A rail lying on the one above it in every section, in the same colour, bounds no pixel (the
    // middle ones of a line narrower than two sigmas): it is left out.
    int source[kMaxRails];
    int rails = 0;
    // Kept rails are moved down over the ones left out, and each is compared with the last one
    // kept, not simply with the one above. source remembers the original rail, because the mesh's
    // colours are not moved along. If fewer than two rails remain, the mesh has no area.
    for (int k = 0; k < perSection; ++k) {
        const size_t r = size_t(k) * size_t(n);
        if (rails > 0) {
            const size_t q = size_t(rails - 1) * size_t(n);
            bool same = true;
            for (int i = 0; i < n && same; ++i) {
                same = railX_[r + size_t(i)] == railX_[q + size_t(i)] && railY_[r + size_t(i)] == railY_[q + size_t(i)] &&
                       mesh.colors[size_t(i) * size_t(perSection) + size_t(k)] ==
                           mesh.colors[size_t(i) * size_t(perSection) + size_t(source[rails - 1])];
            }
            if (same) {
                continue;
            }
        }
        if (rails != k) {
            std::copy_n(railX_.begin() + std::ptrdiff_t(r), n, railX_.begin() + std::ptrdiff_t(size_t(rails) * size_t(n)));
            std::copy_n(railY_.begin() + std::ptrdiff_t(r), n, railY_.begin() + std::ptrdiff_t(size_t(rails) * size_t(n)));
        }
        source[rails++] = k;
    }
    K = rails;
    if (K < 2) {
        return true;
    }
    // Rails run left to right and sections top to bottom.
    double from = -HUGE_VAL, to = HUGE_VAL;
    // Each rail must run strictly to the right: every column then meets it once, and the divisions
    // by a piece's width below never meet zero. from and to become the stretch that all rails have
    // in common. The comparisons are negated so that anything unordered is refused as well.
    for (int k = 0; k < K; ++k) {
        const double* xs = railX_.data() + size_t(k) * size_t(n);
        for (int i = 0; i + 1 < n; ++i) {
            if (!(xs[i + 1] > xs[i])) {
                return false;
            }
        }
        from = std::max(from, xs[0]);
        to = std::min(to, xs[n - 1]);
        if (k + 1 < K) {
            const double* above = railY_.data() + size_t(k) * size_t(n);
            for (int i = 0; i < n; ++i) {
                if (!(above[i + n] >= above[i])) {
                    return false;
                }
            }
        }
    }
    // The columns whose centres the mesh may cover, within the box; each must meet every rail.
    const int lo = std::max(bandsOrigin_.x(), int(std::ceil(minX - 0.5)));
    const int hi = std::min(bandsOrigin_.x() + bandsSize_.width() - 1, int(std::floor(maxX - 0.5)));
    if (lo > hi) {
        return true;
    }
    // A column that only some rails reach has no full set of crossings, so such a mesh is refused.
    // The right end is exclusive, matching the pieces below.
    if (!(lo + 0.5 >= from) || !(hi + 0.5 < to)) {
        return false;
    }
    // Each vertex's colour, premultiplied, in the pixel's byte order.
    railColour_.resize(count);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < K; ++k) {
            const canvas::Premul c = canvas::Premul::fromColor(
                canvas::Color(quint32(mesh.colors[size_t(i) * size_t(perSection) + size_t(source[k])])));
            railColour_[size_t(k) * size_t(n) + size_t(i)] = {c.b, c.g, c.r, c.a};
        }
    }
    // Where each column meets the rails, top to bottom: the height, the colour there and the first row
    // below; none where two rails cross (a folded mesh, drawn as a mesh). Rail by rail, piece by piece,
    // each piece over the columns whose centres lie from its left end to before its right one.
    const int columns = hi - lo + 1;
    columnYs_.resize(size_t(columns) * size_t(K));
    columnRows_.resize(size_t(columns) * size_t(K));
    columnColours_.resize(size_t(columns) * size_t(K));
    // Through plain pointers: the colour stores may alias anything, members included.
    double* const columnYs = columnYs_.data();
    int* const columnRows = columnRows_.data();
    std::array<float, 4>* const columnColours = columnColours_.data();
    for (int k = 0; k < K; ++k) {
        const double* xs = railX_.data() + size_t(k) * size_t(n);
        const double* ys = railY_.data() + size_t(k) * size_t(n);
        const std::array<float, 4>* colours = railColour_.data() + size_t(k) * size_t(n);
        // c carries on from piece to piece, so each column is filled once for each rail. A piece
        // too narrow to hold a pixel centre, or left of the box, simply moves on to the next.
        int c = 0;
        for (int i = 0; i + 1 < n && c < columns; ++i) {
            const double x0 = xs[i], run = xs[i + 1] - x0;
            const double rise = (ys[i + 1] - ys[i]) / run;
            const __m128 colour0 = _mm_loadu_ps(colours[i].data());
            const __m128 colourStep =
                _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(colours[i + 1].data()), colour0), _mm_set1_ps(float(1 / run)));
            // The last piece also takes what lies past its end (none: every column meets every rail).
            const int end = i + 2 < n ? std::min(columns, firstColumn(xs[i + 1]) - lo) : columns;
            for (; c < end; ++c) {
                const double u = lo + c + 0.5 - x0;
                const double y = ys[i] + rise * u;
                // Crossings are stored column by column, the K rails of a column side by side, so
                // at - 1 is the rail above in the same column. The fill below then reads one
                // column's data in a row.
                const size_t at = size_t(c) * size_t(K) + size_t(k);
                // The order was checked only at the vertices. Rails whose vertices lie at
                // different x can still cross between them, so each column is tested as well.
                if (k > 0 && y < columnYs[at - 1]) {
                    return false;
                }
                columnYs[at] = y;
                columnRows[at] = firstRow(y);
                _mm_storeu_ps(columnColours[at].data(),
                              _mm_add_ps(colour0, _mm_mul_ps(colourStep, _mm_set1_ps(float(u)))));
            }
        }
    }
    const int top = bandsOrigin_.y(), bottom = bandsOrigin_.y() + bandsSize_.height() - 1;
    int dirtyTop = INT_MAX, dirtyBottom = INT_MIN;
    quint32* const bits = reinterpret_cast<quint32*>(bands_.bits());
    const qsizetype stride = bands_.bytesPerLine() / 4;
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), k255 = _mm_set1_ps(255.0f),
                 half = _mm_set1_ps(0.5f);
    for (int c = 0; c < columns; ++c) {
        const int x = lo + c;
        const double* ys = columnYs + size_t(c) * size_t(K);
        const int* rows = columnRows + size_t(c) * size_t(K);
        const std::array<float, 4>* colours = columnColours + size_t(c) * size_t(K);
        // Pixel centres from the top rail down to, not on, the bottom one.
        const int y0 = std::max(top, rows[0]);
        const int y1 = std::min(bottom, rows[K - 1] - 1);
        if (y0 > y1) {
            continue;
        }
        dirtyTop = std::min(dirtyTop, y0);
        dirtyBottom = std::max(dirtyBottom, y1);
        quint32* const column = bits + (x - bandsOrigin_.x());
        int first = y0;
        for (int k = 0; k + 1 < K && first <= y1; ++k) {
            // The rows between this rail and the next, the colour stepped from row to row.
            const int last = std::min(y1, rows[k + 1] - 1);
            if (last < first) {
                continue;
            }
            const __m128 above = _mm_loadu_ps(colours[k].data());
            const __m128 step = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(colours[k + 1].data()), above),
                                           _mm_set1_ps(float(1 / (ys[k + 1] - ys[k]))));
            // The colour at the centre of the first row, which may lie well below the rail when
            // the box cuts off the top; from there each row adds one step.
            __m128 colour = _mm_add_ps(above, _mm_mul_ps(step, _mm_set1_ps(float(first + 0.5 - ys[k]))));
            quint32* px = column + (first - top) * stride;
            for (int y = first; y <= last; ++y, px += stride, colour = _mm_add_ps(colour, step)) {
                // The image is clear under the line: its pixel is the colour as the canvas rounds a
                // vertex colour to bytes, no channel above alpha.
                const __m128 clamped = _mm_min_ps(_mm_max_ps(colour, zero), one);
                const __m128i ints = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, k255), half));
                const __m128i shorts = _mm_packs_epi32(ints, ints);
                const __m128i capped = _mm_min_epi16(shorts, _mm_shufflelo_epi16(shorts, 0xFF));
                *px = quint32(_mm_cvtsi128_si32(_mm_packus_epi16(capped, capped)));
            }
            first = last + 1;
        }
    }
    if (dirtyTop <= dirtyBottom) {
        // Kept relative to the image's corner, not in device positions, as the users of the dirty
        // rect expect.
        bandsDirty_ |=
            QRect(QPoint(lo - bandsOrigin_.x(), dirtyTop - top), QPoint(hi - bandsOrigin_.x(), dirtyBottom - top));
    }
    return true;
}

// Decides whether the shells may be laid before the card's clip is set. With 2 device pixels to a
// card unit and a bake pixel of 0.5, the shells must lie at least 0.5 + 0.5 = 1 unit inside the
// outline. Any keep-clear cut at the bottom, and any turned or mirrored canvas, sends them through
// the clips.
bool SeafoamFrame::shellsWithinCard(canvas::Canvas& canvas) const {
    if (clipFoam_) {
        return false;
    }
    const double ds = canvas.deviceScale();
    const QTransform m = canvas.getTransform() * QTransform::fromScale(ds, ds);
    if (m.type() > QTransform::TxScale || !(m.m11() > 0) || !(m.m22() > 0)) {
        return false;
    }
    // A device pixel and a bake pixel inside the card's outline: every device pixel the shells reach,
    // laid one to one or filtered, then has its centre well inside it, where the outline's clip, with
    // or without anti-aliasing, leaves the pixel as it is.
    return shellsInset_ >= 1 / std::min(m.m11(), m.m22()) + shellPixel_;
}

// Works from the back to the front: shells, water, ripples, flecks, foam, foam line and rim.
// ensure comes first because the size, the hole sets and the bakes used below are those of the
// last layout.
void SeafoamFrame::paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) {
    ensure(shape);
    const double s = s_;
    // The shell bake lays its tiles without anti-aliasing, every drawing after it with it on, and each
    // switch of the hint under a clip makes the raster engine lay the clip out again. Shells that lie
    // wholly inside the card are laid before its clip is set, and an empty fill switches the hint back
    // while no clip of the card's holds: the card's outline is laid out once. Otherwise the shells go
    // through the clips and the empty fill switches back once for every drawing below.
    const bool shellsFirst = shellsWithinCard(canvas);
    if (shellsFirst) {
        shellBake_.draw(canvas);
        canvas.drawRect(QRectF(), fill_);
    }
    canvas.save();
    if (lowerOutline_) {
        canvas.clipPath(*lowerOutline_, canvas::ClipOp::Intersect, true);
    } else {
        canvas.clipRRect(shape.rrect(), canvas::ClipOp::Intersect, true);
    }
    if (clipFoam_ && clearMask_) {
        canvas.clipPath(*clearMask_, canvas::ClipOp::Intersect, true);
    }
    if (!shellsFirst) {
        shellBake_.draw(canvas);
        canvas.drawRect(QRectF(), fill_);
    }
    // The edge is sampled once and handed to every part, so the water, its lines and its foam
    // follow the same curve within a paint.
    const std::vector<Sample> edge = samples(t);
    water(canvas, edge);

    canvas.save();
    std::array<std::vector<QPointF>, 2> ripples;
    std::array<SoftStroke, 2> rippleLines;
    for (int i = 0; i < 2; ++i) {
        std::vector<QPointF>& ripple = ripples[size_t(i)];
        ripple.reserve(edge.size());
        for (const Sample& p : edge) {
            // The two lines lie 3.4s and 6.8s under the edge and sway by 0.9s. Their sways run at
            // different speeds, 0.9 and 1.3, and start apart, so the lines do not move as one.
            ripple.emplace_back(p.x, p.y + 3.4 * (i + 1) * s +
                                         0.9 * s * std::sin(p.x / (7 * s) + (0.9 + 0.4 * i) * t + 2 * i));
        }
        // The stroke refers to the points in ripples, so it is made after they are all added, and
        // ripples must last until softLines returns.
        rippleLines[size_t(i)] = {ripple, canvas::Color(0xFFDFFBFAu).withOpacity(dark_ ? 0.2 : 0.28),
                                  [s](int) { return 0.35 * s; }, 0.35 * s};
    }
    softLines(canvas, rippleLines);
    // Sets the whole fill anew for the flecks, because other drawings use the same paint with
    // settings of their own.
    fill_.shader = nullptr;
    fill_.maskFilter.reset();
    fill_.blendMode = canvas::BlendMode::SrcOver;
    fill_.color = canvas::Color(0xFFFFFFFFu).withOpacity(dark_ ? 0.9 : 0.95);
    for (int i = 0; i < 6; ++i) {
        if (const auto oval = fleck(i, t, edge)) {
            canvas.drawOval(*oval, fill_);
        }
    }
    foam(canvas, edge, t);
    canvas.restore();

    // Laid after the sheet so that the line covers the sheet's upper border, which starts just
    // 0.2s below the edge.
    foamLine(canvas, edge, t);
    canvas.restore();
    // Drawn once the clips are gone, so neither the card's outline nor the cut for the foam trims
    // the rim.
    rimBake_.draw(canvas);
}

}  // namespace zt::cosmetics
