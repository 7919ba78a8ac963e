// The briar-rose card frame ("card.briar").

#include <QTransform>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/borders/rose_bloom.h"
#include "core/cosmetics/card_frames_a.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/image_bands.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

namespace {

using namespace frames_a;

constexpr canvas::Color kLeafDark = 0xFF15301Bu;

// A place proposed for a rose; build() keeps it only if its centre is clear. Clusters 0 and 1 are
// the top-left and bottom-right corners, which the loose petals depend on; 2 and 3 are the single
// roses on the left and right edges.
struct Candidate {
    QPointF centre;
    double radius;
    int cluster;
};

// With y pointing down, 0 is to the right and angles grow clockwise. The leaf and bud helpers
// count from straight up, so callers add a quarter turn.
double angleOf(QPointF v) {
    return std::atan2(v.y(), v.x());
}

double length(QPointF v) {
    return std::hypot(v.x(), v.y());
}

}  // namespace

BriarRoseFrame::BriarRoseFrame() : fill_(fillPaint()), stroke_(strokePaint()) {
    stroke_.strokeCap = canvas::StrokeCap::Round;
    stroke_.strokeJoin = canvas::StrokeJoin::Round;
    imagePaint_.antiAlias = true;
    imagePaint_.filterQuality = canvas::FilterQuality::Medium;
}

void BriarRoseFrame::ensure(const CardShape& shape) {
    if (still_.stale(shape)) {
        build(shape);
    }
}

// The order matters: s_ and roses_ have to be final before the front layer is baked, since its
// painter places stems by s_ and keeps tendrils and leaves away from the roses.
void BriarRoseFrame::build(const CardShape& shape) {
    const double s = shape.scale(), w = shape.w(), h = shape.h();
    s_ = s;
    w_ = w;
    h_ = h;
    roses_.clear();
    std::vector<Candidate> candidates = {
        {{48 * s, 11 * s}, 10 * s, 0},        {{11 * s, 48 * s}, 9.5 * s, 0},
        {{22 * s, 22 * s}, 18 * s, 0},        {{w - 11 * s, h - 48 * s}, 10 * s, 1},
        {{w - 48 * s, h - 11 * s}, 9 * s, 1}, {{w - 22 * s, h - 22 * s}, 18 * s, 1},
    };
    if (s >= 0.6 && h > 192 * s) {
        candidates.push_back({{5.4 * s, 0.56 * h}, 6.2 * s, 2});
        candidates.push_back({{w - 5.4 * s, 0.44 * h}, 6.2 * s, 3});
    }
    for (const Candidate& c : candidates) {
        if (shape.clearOf(c.centre)) {
            // At s = 1 the flag is true just for the edge roses of radius 6.2; at s = 0.7 the
            // corner rose of radius 10 s has shrunk to 7 and gets it too.
            QImage image = roseBloomImage(c.radius, c.radius < 7.5);
            const int rim = canvas::clearRim(image);
            roses_.push_back({c.centre, c.radius, std::move(image), c.cluster, rim});
        }
    }
    back_.bake(
        shape, [&](canvas::Canvas& c) { paintBackStill(c, shape); }, 86 * s, 19 * s);
    front_.bake(
        shape, [&](canvas::Canvas& c) { paintFrontStill(c, shape); }, 64 * s + 2, 16 * s + 2);
}

// Side -1 gives a nearly even stem, side 1 one that waves across it about every 50 s. With the
// noise terms at 0.5 the first lies 1.4 s off the perimeter and the second swings between about
// 0.67 s and 5.9 s, so they cross repeatedly. Dividing a by s makes the pattern scale with the
// card.
double BriarRoseFrame::offset(double a, int side) const {
    const double s = s_;
    const double base = 1.4 * s + 0.35 * s * (noise1(9, a / (60 * s)) - 0.5);
    if (side < 0) {
        return base;
    }
    return base + 1.9 * s +
           3.1 * s * (0.6 * noise1(3, a / (38 * s)) + 0.55) *
               std::sin(2 * M_PI * a / (50 * s) + 1.6 * noise1(5, a / (90 * s)));
}

// Tendrils, thorns and compound leaves take their root from here too, which keeps them on the
// drawn stem.
QPointF BriarRoseFrame::stemPoint(const Perimeter& p, double a, int side) const {
    return p.at(a) - p.normal(a) * offset(a, side);
}

canvas::Path BriarRoseFrame::stem(const CardShape& shape, const Perimeter& p, int side) const {
    canvas::Path path;
    bool down = false;
    for (double a = 0; a <= p.length() + 0.1; a += 1.8 * s_) {
        const QPointF point = stemPoint(p, a, side);
        // Lifting the pen starts a new piece after a kept area, so no straight line is drawn
        // across the gap.
        if (!shape.clearOf(point)) {
            down = false;
            continue;
        }
        if (down) {
            path.lineTo(point);
        } else {
            path.moveTo(point);
        }
        down = true;
    }
    return path;
}

bool BriarRoseFrame::nearRoses(QPointF p, double margin) const {
    return std::any_of(roses_.begin(), roses_.end(),
                       [&](const Rose& rose) { return length(rose.centre - p) < rose.radius + margin; });
}

void BriarRoseFrame::leaflet(canvas::Canvas& canvas, QPointF at, double angle, double b) {
    fill_.shader.reset();
    fill_.color = kLeafDark;
    drawUnit(canvas, roseLeafShape(), fill_, at, angle, 0.55 * b, b);
    fill_.color = 0xFF356A3Cu;
    drawUnit(canvas, roseLeafHalfShape(), fill_, at, angle, 0.55 * b, b);
    stroke_.shader.reset();
    stroke_.strokeWidth = std::max(0.3, 0.06 * b);
    stroke_.color = 0xCC0A170Du;
    canvas.drawLine(at, at + 0.9 * b * QPointF(std::sin(angle), -std::cos(angle)), stroke_);
}

// For b = 10 the stalk is 7 long, the pair of size 6.2 leaves it 3.15 from the root, and the end
// leaflet of size 8 is drawn last, over the pair.
void BriarRoseFrame::compound(canvas::Canvas& canvas, QPointF at, double angle, double b) {
    const QPointF tip = at + QPointF(std::sin(angle), -std::cos(angle)) * 0.7 * b;
    stroke_.shader.reset();
    stroke_.strokeWidth = std::max(0.4, 0.08 * b);
    stroke_.color = kLeafDark;
    canvas.drawLine(at, tip, stroke_);
    const QPointF m = at + (tip - at) * 0.45;
    leaflet(canvas, m, angle - 0.95, 0.62 * b);
    leaflet(canvas, m, angle + 0.95, 0.62 * b);
    leaflet(canvas, tip, angle, 0.8 * b);
}

void BriarRoseFrame::budAt(canvas::Canvas& canvas, QPointF at, double angle, double s) {
    fill_.shader.reset();
    fill_.color = kLeafDark;
    for (int j : {-1, 1}) {
        drawUnit(canvas, unitLeaf(), fill_, at, angle + 0.55 * j, 1.5 * s, 4 * s);
    }
    fill_.color = 0xFF6E0918u;
    drawUnit(canvas, roseBudShape(), fill_, at, angle, 3.2 * s, 7 * s);
    fill_.color = 0xFFA81A33u;
    drawUnit(canvas, roseBudShape(), fill_, at, angle, 1.4 * s, 5.9 * s);
    fill_.color = kLeafDark;
    drawUnit(canvas, unitLeaf(), fill_, at, angle, 1.2 * s, 3.3 * s);
}

void BriarRoseFrame::paintBack(canvas::Canvas& canvas, const CardShape& shape) {
    ensure(shape);
    back_.draw(canvas);
}

void BriarRoseFrame::paintBackStill(canvas::Canvas& canvas, const CardShape& shape) {
    const bool dark = shape.isDark();
    const double s = shape.scale();
    edgeGlow(canvas, shape, stroke_, 0xFF900E26u, dark ? 0.26 : 0.1, 18 * s);
    canvas.save();
    canvas.clipRRect(shape.rrect());
    const canvas::Color glow = 0xFF900E26u;
    for (const QPointF corner : {QPointF(0, 0), QPointF(shape.w(), shape.h())}) {
        fill_.color = 0xFFFFFFFFu;
        // The last stop is the same red at zero alpha, so the glow fades out without shifting in
        // hue.
        fill_.shader = canvas::Shader::radial(
            corner, 84 * s,
            {glow.withOpacity(dark ? 0.46 : 0.17), glow.withOpacity(dark ? 0.15 : 0.05), 0x00900E26u},
            {0, 0.45, 1});
        canvas.drawCircle(corner, 84 * s, fill_);
    }
    fill_.shader.reset();
    canvas.restore();
}

// Paints from the bottom up: tendrils, stems, thorns, leaves, buds. paintFront() draws the roses
// afterwards, over all of these.
void BriarRoseFrame::paintFrontStill(canvas::Canvas& canvas, const CardShape& shape) {
    const double s = s_, w = shape.w(), h = shape.h();
    const bool dark = shape.isDark();
    const Perimeter P(BubbleShape(shape.size(), shape.surface(), shape.radius()));
    canvas.save();
    // The clearOf() tests below look at one point each; the clip cuts whatever reaches from a
    // clear point into a kept area.
    clipClear(canvas, shape);

    if (s >= 0.6) {
        canvas::Path tendrils;
        for (int k = 0;; ++k) {
            const double a = 70 * s + 104 * s * k;
            if (!(a < P.length())) {
                break;
            }
            const int side = k % 2 == 0 ? 1 : -1;
            const QPointF p = stemPoint(P, a, side);
            if (nearRoses(p, 18 * s) || !shape.clearOf(p)) {
                continue;
            }
            const QPointF tau = P.tangent(a);
            const QPointF q = p + 1.6 * s * QPointF(-tau.y(), tau.x()) + side * 2.6 * s * tau;
            // Start angle and radius are those of p seen from q, so the curl begins on the stem.
            // It makes one and a half turns, and their sense flips with the side.
            const auto curl =
                spiral(q, angleOf(p - q), side * 1.5 * 2 * M_PI, length(p - q), 0.5 * s, 0.5 * s);
            tendrils.addPolygon(curl, false);
        }
        stroke_.shader.reset();
        stroke_.strokeWidth = std::max(0.5, 0.75 * s);
        stroke_.color = 0xFF2A1520u;
        canvas.drawPath(tendrils, stroke_);
    }

    for (int side : {-1, 1}) {
        const canvas::Path S = stem(shape, P, side);
        stroke_.strokeWidth = std::max(1.0, 2.6 * s);
        stroke_.color = 0xFF1A0A13u;
        canvas.drawPath(S, stroke_);
        stroke_.strokeWidth = std::max(0.4, 0.8 * s);
        stroke_.color = dark ? 0xFFC0708Eu : 0xE68A4563u;
        canvas.drawPath(S.shifted(QPointF(-0.4 * s, -0.55 * s)), stroke_);
    }

    canvas::Path thorns;
    for (int m = 0;; ++m) {
        const double a = 3 * s + 7.5 * s * m;
        if (!(a < P.length())) {
            break;
        }
        const int side = m % 2 == 0 ? 1 : -1;
        const QPointF p = stemPoint(P, a, side);
        if (!shape.clearOf(p)) {
            continue;
        }
        // The hashes are fed only m and a constant, so a rebuild gives the same choices. From
        // scale 0.6 up, some thorns are turned to the other side of the stem.
        const double v = s >= 0.6 && hash01(m, 72) >= 0.6 ? -1 : 1;
        const QPointF n = v * P.normal(a), tau = P.tangent(a);
        const double lean = hash01(m, 74) >= 0.5 ? -1 : 1;
        const double D = 3.9 * s * (0.75 + 0.45 * hash01(m, 73));
        // The base sits 0.7 s from the stem's middle, within its half width of 1.3 s, so no gap
        // opens between thorn and stem.
        const QPointF b1 = p + 1.2 * s * tau + 0.7 * s * n, b2 = p - 1.2 * s * tau + 0.7 * s * n;
        const QPointF tip = p + (D + 0.6 * s) * n + lean * D / 2 * tau;
        const QPointF control = (b1 + tip) / 2 + 0.12 * D * n;
        thorns.moveTo(b1);
        thorns.quadraticBezierTo(control.x(), control.y(), tip.x(), tip.y());
        thorns.lineTo(b2);
        thorns.close();
    }
    fill_.shader.reset();
    fill_.color = 0xFF14070Eu;
    canvas.drawPath(thorns, fill_);
    stroke_.strokeWidth = std::max(0.3, 0.3 * s);
    stroke_.color = 0x996E3450u;
    canvas.drawPath(thorns, stroke_);

    if (s >= 0.6) {
        for (int u = 0;; ++u) {
            const double a = 26 * s + 42 * s * u;
            if (!(a < P.length())) {
                break;
            }
            const int side = u % 2 == 0 ? 1 : -1;
            const QPointF p = stemPoint(P, a, side);
            if (nearRoses(p, 9 * s) || !shape.clearOf(p)) {
                continue;
            }
            const double way = hash01(u, 80) >= 0.5 ? 1 : -1;
            const double g = 0.12 + 0.3 * hash01(u, 81);
            // Runs along the edge one way or the other, raised towards the normal by g: about 7 to
            // 24 degrees for hashes from 0 to 1.
            const QPointF towards = way * std::cos(g) * P.tangent(a) + std::sin(g) * P.normal(a);
            const double size = 8.2 * s * (0.85 + 0.2500000000000001 * hash01(u, 82));
            compound(canvas, p, angleOf(towards) + M_PI / 2, size);
        }
    }

    for (const Rose& rose : roses_) {
        if (rose.cluster != 2 && rose.cluster != 3) {
            continue;
        }
        const int k = rose.cluster == 2 ? 1 : -1;
        for (int j : {-1, 1}) {
            const double angle = (j * k > 0 ? M_PI : 0) + 0.25 * k * j;
            leaflet(canvas, rose.centre + QPointF(0, 5 * s * j), angle, 7.5 * s);
        }
    }

    const std::pair<QPointF, double> fans[] = {{QPointF(0, 0), 0.7853981633974483},
                                               {QPointF(w, h), -2.356194490192345}};
    static constexpr std::pair<double, double> kFan[] = {
        {-1.25, 13}, {-0.6, 15}, {0, 12}, {0.6, 15}, {1.25, 13}};
    for (const auto& [corner, A] : fans) {
        // For the top-left corner q is about (21.2 s, 21.2 s), close to the centre of the rose at
        // 22 s, which later covers the leaf bases.
        const QPointF q = corner + 30 * s * QPointF(std::cos(A), std::sin(A));
        if (!shape.clearOf(q)) {
            continue;
        }
        for (const auto& [turn, size] : kFan) {
            leaflet(canvas, q, A + M_PI / 2 + turn, size * s);
        }
    }

    // Each of these buds points along the edge away from its corner, tilted 0.15 radians outwards:
    // 1.4208 is a quarter turn less 0.15, so the top bud faces right and slightly up.
    std::vector<std::pair<QPointF, double>> buds = {
        {{60 * s, 4.6 * s}, 1.4207963267948966},
        {{4.6 * s, 60 * s}, 3.291592653589793},
        {{w - 60 * s, h - 4.6 * s}, -1.7207963267948965},
        {{w - 4.6 * s, h - 60 * s}, 0.15},
    };
    const double onLeft = P.left() + 0.3 * P.side(), onRight = P.right() + 0.7 * P.side(),
                 onBottom = P.bottom() + 0.68 * P.top();
    buds.emplace_back(P.off(onLeft, -4.4 * s), angleOf(P.tangent(onLeft)) + M_PI / 2);
    buds.emplace_back(P.off(onRight, -4.4 * s), angleOf(-P.tangent(onRight)) + M_PI / 2);
    buds.emplace_back(P.off(onBottom, -4.4 * s), angleOf(P.tangent(onBottom)) + M_PI / 2);
    for (const auto& [at, angle] : buds) {
        if (shape.clearOf(at)) {
            budAt(canvas, at, angle, s);
        }
    }
    canvas.restore();
}

// Only the swaying roses and drifting petals are worked out from t; the rest comes from the baked
// layer.
void BriarRoseFrame::paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) {
    ensure(shape);
    front_.draw(canvas);
    const double s = s_;
    for (size_t i = 0; i < roses_.size(); ++i) {
        const Rose& rose = roses_[i];
        const double R = rose.radius;
        canvas.save();
        canvas.translate(rose.centre.x(), rose.centre.y());
        canvas.rotate(0.035 * std::sin(1.9 * double(i) + 0.8 * t));
        // Each rose sways a little, and a turned image's soft edges would hand the one draw to the
        // raster engine's threads.
        canvas::drawTurnedImageInBands(canvas, rose.image, QRectF(rose.image.rect()),
                                       QRectF(-1.4 * R, -1.4 * R, 2.8 * R, 2.8 * R), imagePaint_,
                                       rose.clearRim);
        canvas.restore();
    }
    struct Drift {
        QPointF at;
        double u;
        double e;
    };
    auto drift = [&](int c) -> std::optional<Drift> {
        // The two petals run half a cycle of 8.75 apart, and each can show for the first 5.6. At t
        // = 2 petal 0 is at b = 2 while petal 1, at 6.375, is hidden.
        const double b = frac(0.5 * c + t / 8.75) * 8.75;
        const bool placed =
            std::any_of(roses_.begin(), roses_.end(), [c](const Rose& rose) { return rose.cluster == c; });
        if (!(b <= 5.6) || !placed) {
            return std::nullopt;
        }
        const double u = b / 5.6;
        double D = 170 * s;
        QPointF at;
        if (c == 0) {
            // The cap shortens the fall on low cards: s = 1 and h = 200 give D = 84, so the petal
            // runs from y = 30 to 114.
            D = std::min(D, 0.42 * h_);
            at = QPointF(8 * s + 3.4 * s * std::sin(5.2 * u), 30 * s + D * u);
        } else {
            D = std::min(D, 0.5 * w_);
            at = QPointF(w_ - 30 * s - D * u, h_ - 8 * s + 3 * s * std::sin(4.6 * u + 1));
        }
        // Grows in over the first sixth and shrinks over the last third: u = 0.05 and u = 0.9 both
        // give 0.3. At s = 1 a petal below 0.2 is left out.
        const double e = std::min(1.0, 6 * u) * std::min(1.0, 3 * (1 - u));
        if (4 * s * e < 0.8) {
            return std::nullopt;
        }
        return Drift{at, u, e};
    };
    // A petal lies within its length round its centre: off a raster canvas, or near a kept area,
    // the clip matters.
    bool clip = dynamic_cast<canvas::RasterCanvas*>(&canvas) == nullptr;
    for (int c : {0, 1}) {
        if (const auto d = drift(c)) {
            clip = clip || nearClear(shape, d->at, 1.3 * 4.6 * s * d->e + 1);
        }
    }
    canvas.save();
    if (clip) {
        clipClear(canvas, shape);
    }
    fill_.shader.reset();
    for (int c : {0, 1}) {
        const auto d = drift(c);
        if (!d) {
            continue;
        }
        const double u = d->u, e = d->e;
        // Narrowing the width alone makes the petal seem to tumble; the factor stays between 0.4
        // and 1, so it never thins to a line.
        const double m = 0.4 + 0.6 * std::abs(std::cos(9 * u + c));
        const double turn = 7 * u + 2 * c;
        fill_.color = 0xFF8E0C22u;
        drawUnit(canvas, loosePetalShape(), fill_, d->at, turn, 3.6 * s * m * e, 4.6 * s * e);
        fill_.color = 0xFFC21A38u;
        drawUnit(canvas, loosePetalShape(), fill_, d->at, turn, 1.9 * s * m * e, 3.6 * s * e);
    }
    canvas.restore();
}

}  // namespace zt::cosmetics
