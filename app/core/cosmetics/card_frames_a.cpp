// The kit of the first card frames and the gilded frame ("card.gilded").

#include "core/cosmetics/card_frames_a.h"

#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>

#include "core/cosmetics/bubble_painters.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/lru_cache.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

namespace frames_a {

// ---- StillCard ----

bool StillCard::stale(const CardShape& shape) {
    // Records the new shape whenever it returns true, so the caller must rebuild at once; a second
    // call with the same shape reports nothing to do. Keep-clear lists are compared by pointer
    // first and then by value, with a null list counting as empty. Of the surface colour only its
    // darkness matters here.
    if (size_ && size_->width() == shape.w() && size_->height() == shape.h() && radius_ == shape.radius() &&
        dark_ == shape.isDark() &&
        (keepClear_ == shape.keepClearList() ||
         sameRects(keepClear_ ? *keepClear_ : std::vector<QRectF>(), shape.keepClear()))) {
        return false;
    }
    size_ = shape.size();
    radius_ = shape.radius();
    dark_ = shape.isDark();
    keepClear_ = shape.keepClearList();
    return true;
}

// ---- Keep-clear clip ----

namespace {

using RectsKey = std::vector<std::array<double, 4>>;

// A handful of cards are on screen at once; the cache only has to outlast their paints. One per
// thread: frames bake on a worker too.
LruCache<RectsKey, canvas::Path>& clearPaths() {
    thread_local LruCache<RectsKey, canvas::Path> cache(16);
    return cache;
}

// Counted per thread like the cache, so clearPathsMade() reports the calling thread's paths.
thread_local int pathsMade = 0;

}  // namespace

// Returns the plane minus an ellipse for each rect, inscribed in the rect grown by 2 on each side:
// a 40 × 40 rect leaves a hole 44 across. The ellipses are united first, so overlapping ones make
// one hole.
canvas::Path clearPath(const std::vector<QRectF>& rects) {
    canvas::Path ovals;
    for (const QRectF& rect : rects) {
        canvas::Path oval;
        oval.addOval(rect.adjusted(-2, -2, 2, 2));
        ovals = ovals.isEmpty() ? oval : canvas::Path::combine(canvas::PathOp::Union, ovals, oval);
    }
    canvas::Path everything;
    // This rectangle stands in for the whole plane; anything beyond ±100000 would be clipped away.
    everything.addRect(QRectF(QPointF(-100000, -100000), QPointF(100000, 100000)));
    return canvas::Path::combine(canvas::PathOp::Difference, everything, ovals);
}

// Narrows the canvas clip and leaves it so; callers bracket this with save() and restore().
// Without keep-clear rects the clip is untouched.
void clipClear(canvas::Canvas& canvas, const CardShape& shape) {
    const std::vector<QRectF>& rects = shape.keepClear();
    if (rects.empty()) {
        return;
    }
    // The key holds the exact edges in list order, so rects that move by a fraction, or come in
    // another order, make a new path.
    RectsKey key;
    for (const QRectF& r : rects) {
        key.push_back({r.left(), r.top(), r.right(), r.bottom()});
    }
    const canvas::Path* path = clearPaths().find(key);
    if (path == nullptr) {
        ++pathsMade;
        path = &clearPaths().insert(key, clearPath(rects));
    }
    canvas.clipPath(*path, canvas::ClipOp::Intersect, true);
}

int clearPathsMade() {
    return pathsMade;
}

// ---- Shared helpers ----

canvas::RRect inset(const CardShape& shape, double d) {
    return GildedBubble::inset(shape, d);
}

// The perimeter of the card shrunk by d on each side. Its points are relative to the smaller box,
// so callers add (d, d) to get back to card coordinates. The radius stops at 0 once d exceeds the
// card's.
Perimeter ring(const CardShape& shape, double d) {
    return Perimeter(BubbleShape(QSizeF(shape.w() - 2 * d, shape.h() - 2 * d), shape.surface(),
                                 std::max(0.0, shape.radius() - d)));
}

// Angle and radius both move linearly from the start to the end, and both end points are included,
// giving n + 1 points. The count is sized for the larger radius so that chords stay within about
// `step`: a sweep of 10.053 at radius 5.8 with step 0.7 gives ceil(83.3) = 84 segments. `step`
// must be positive.
std::vector<QPointF> spiral(QPointF centre, double start, double sweep, double r0, double r1, double step) {
    const int n = std::max(6, int(std::ceil(std::abs(sweep) * std::max(r0, r1) / step)));
    std::vector<QPointF> points;
    points.reserve(size_t(n) + 1);
    for (int k = 0; k <= n; ++k) {
        const double angle = start + sweep * k / n;
        const double radius = r0 + (r1 - r0) * k / n;
        points.push_back(centre + radius * QPointF(std::cos(angle), std::sin(angle)));
    }
    return points;
}

canvas::Color a(canvas::Color colour, double f) {
    return bubble::alpha(colour, f);
}

// Three strokes of falling strength fake a blur outside the edge. At k = 1 they cover 0 to 2.8,
// 2.5 to 5.5 and 5.4 to 8.2 outwards, overlapping slightly so no gap shows. The passed paint keeps
// its changed style, width and colour afterwards.
void outerGlow(canvas::Canvas& canvas, const CardShape& shape, canvas::Paint& paint, canvas::Color colour) {
    paint.style = canvas::PaintStyle::Stroke;
    paint.shader.reset();
    paint.maskFilter.reset();
    // Full width from scale 2/3 upwards; at scale 0.4 the rings shrink to 0.6, and below 1/3 they
    // stay at half.
    const double k = std::clamp(1.5 * shape.scale(), 0.5, 1.0);
    static constexpr std::array<std::array<double, 3>, 3> kRings = {
        {{1.4, 2.8, 0.55}, {4.0, 3.0, 0.25}, {6.8, 2.8, 0.1}}};
    for (const auto& [outset, width, factor] : kRings) {
        paint.strokeWidth = width * k;
        paint.color = a(colour, factor);
        canvas.drawRRect(shape.rrect().inflated(outset * k), paint);
    }
}

// Four strokes fade inwards from the edge. With depth 16 they sit at insets 2, 6, 10 and 14, each
// 4.5 wide, so neighbours overlap by half a unit; the strength factor falls from about 0.81 to
// 0.04. Like outerGlow, it leaves the paint changed.
void edgeGlow(canvas::Canvas& canvas, const CardShape& shape, canvas::Paint& paint, canvas::Color colour,
              double strength, double depth) {
    paint.style = canvas::PaintStyle::Stroke;
    paint.shader.reset();
    paint.maskFilter.reset();
    paint.strokeWidth = depth / 4 + 0.5;
    for (int j = 0; j < 4; ++j) {
        const double e = (j + 0.5) / 4;
        paint.color = a(colour, std::pow(1 - e, 1.6) * strength);
        canvas.drawRRect(inset(shape, e * depth), paint);
    }
}

const canvas::Matrix4& diagonal() {
    return GildedBubble::diagonal();
}

// A coarse test on boxes. The 3.5 margin exceeds the 2 that clearPath adds, and the box encloses
// the ellipse, so it may say yes without contact, which merely costs an unneeded clip.
bool nearClear(const CardShape& shape, QPointF at, double reach) {
    const QRectF bounds(at.x() - reach, at.y() - reach, 2 * reach, 2 * reach);
    return std::any_of(shape.keepClear().begin(), shape.keepClear().end(),
                       [&](const QRectF& r) { return bounds.intersects(r.adjusted(-3.5, -3.5, 3.5, 3.5)); });
}

// ---- RadialSheen ----

void RadialSheen::reset() {
    at_.reset();
    coverage_.clear();
    second_.clear();
}

// Uses capacities, because clear() in reset() does not give the memory back.
qsizetype RadialSheen::bytes() const {
    return qsizetype((coverage_.capacity() + second_.capacity()) * sizeof(quint32)) + pixels_.sizeInBytes() +
           qsizetype(ramp_.capacity() * sizeof(quint32));
}

// Maps a pixel to its slot in the packed border: the full rows of the top band, then the left and
// right ends of the middle rows, then the bottom band. Pixels outside the card or in its hollow
// middle give -1. For 10 × 8 with a band of 2, (9, 3) gives 20 + 4 + 2 + 1 = 27, and the last
// pixel (9, 7) gives 36 + 10 + 9 = 55 of 56 slots. Needs at_ to be set.
qsizetype RadialSheen::index(int x, int y) const {
    const int w = at_->size.width(), h = at_->size.height();
    if (x < 0 || y < 0 || x >= w || y >= h) {
        return -1;
    }
    const int band = band_;
    if (y < band) {
        return qsizetype(y) * w + x;
    }
    const qsizetype top = qsizetype(band) * w;
    const int rows = std::max(0, h - 2 * band);
    // With an odd height the bands may overlap by one row. The top test comes first, so one bottom
    // row of slots stays unused and the index remains in range: height 7 with band 4 puts row 4 in
    // the second bottom slot row.
    if (y >= h - band) {
        return top + qsizetype(rows) * 2 * band + qsizetype(y - (h - band)) * w + x;
    }
    if (x < band) {
        return top + qsizetype(y - band) * 2 * band + x;
    }
    if (x >= w - band) {
        return top + qsizetype(y - band) * 2 * band + band + (x - (w - band));
    }
    return -1;
}

// Rasterises each layer in white and keeps its alpha as coverage, to be lit later by draw().
// Returns false when the canvas offers no usable place or the layer count is out of range, and the
// caller must then paint another way. Bit n of `strokes` marks layer n as one that can pass over a
// pixel twice.
bool RadialSheen::prepareWith(canvas::Canvas& canvas, const CardShape& shape, int layers, unsigned strokes,
                              double band, const PaintLayer& paint) {
    const std::optional<CardPlace> place = CardPlace::on(canvas, shape);
    if (!place || layers < 1 || layers > kLayers) {
        return false;
    }
    // A hit compares place and layer count, not the art, the band or the strokes. Whoever changes
    // those must call reset() first, as GildedFrame::build does.
    if (at_ && at_->sameAs(*place) && layers_ == layers) {
        at_->corner = place->corner;
        return true;
    }
    at_ = place;
    layers_ = layers;
    const int w = place->size.width(), h = place->size.height();
    // The band is turned into device pixels and capped at half of each side, rounded up, so that
    // two bands cover the card at most: width 7 gives 4, with one column shared.
    band_ = std::min({int(std::ceil(std::max(place->phase.x(), place->phase.y()) + band * place->scale)) + 1,
                      (w + 1) / 2, (h + 1) / 2});
    const size_t n = size_t(band_) * size_t(w) * 2 + size_t(std::max(0, h - 2 * band_)) * size_t(2 * band_);
    // Each slot is one 32-bit word with eight bits of coverage per layer, layer 0 lowest. It
    // starts at zero because the layers are ORed in.
    coverage_.assign(n, 0);
    second_.clear();
    // Half-strength white added up counts a pixel passed twice twice.
    constexpr int kHalf = 127;
    for (int layer = 0; layer < layers; ++layer) {
        const bool twice = (strokes >> layer) & 1u;
        const QImage united = place->paint(
            [&](canvas::Canvas& c) { paint(c, layer, canvas::Color(0xFFFFFFFFu), canvas::BlendMode::SrcOver); });
        QImage summed;
        if (twice) {
            summed = place->paint([&](canvas::Canvas& c) {
                // With Plus, two full passes add up to 254, which still fits a byte; full white
                // would saturate on the first pass.
                paint(c, layer, canvas::Color::fromARGB(kHalf, 255, 255, 255), canvas::BlendMode::Plus);
            });
        }
        for (int y = 0; y < h; ++y) {
            const auto* one = reinterpret_cast<const QRgb*>(united.constScanLine(y));
            const auto* two = twice ? reinterpret_cast<const QRgb*>(summed.constScanLine(y)) : nullptr;
            const bool middle = y >= band_ && y < h - band_;
            for (int x = 0; x < w; ++x) {
                if (middle && x == band_) {
                    // Jumps over the hollow middle. The max stops x from stepping backwards when
                    // the bands overlap.
                    x = std::max(x, w - band_);
                }
                const qsizetype i = index(x, y);
                if (i < 0 || qAlpha(one[x]) == 0) {
                    continue;
                }
                if (!twice) {
                    coverage_[size_t(i)] |= quint32(qAlpha(one[x])) << (8 * layer);
                    continue;
                }
                // Two passes of coverages a and b cover a + b − ab of the pixel and add up to a + b:
                // a and b are the roots of x² − (a + b)x + ab.
                const double union_ = qAlpha(one[x]) / 255.0;
                // Rounding can put the measured sum below the union, which would make the product
                // negative.
                const double sum = std::max(union_, qAlpha(two[x]) / double(kHalf));
                const double product = std::max(0.0, sum - union_);
                // For passes of 0.5 and 0.4 the union is 0.7 and the sum 0.9, so the product is
                // 0.2, the root 0.1 and the results 0.5 and 0.4.
                const double root = std::sqrt(std::max(0.0, sum * sum - 4 * product));
                const double first = std::min(1.0, (sum + root) / 2);
                // A product of one 8-bit step or less counts as rounding noise and the pixel as
                // passed once. The union is then stored, being measured more finely than the
                // half-strength sum.
                const double second = product > 1.0 / 255 ? std::clamp(sum - first, 0.0, 1.0) : 0.0;
                const auto a = quint32(std::lround((second > 0 ? first : union_) * 255));
                const auto b = quint32(std::lround(second * 255));
                coverage_[size_t(i)] |= a << (8 * layer);
                if (b != 0) {
                    // The second-pass buffer is made only when some pixel needs it; draw() takes
                    // an empty one as no second pass.
                    if (second_.empty()) {
                        second_.assign(n, 0);
                    }
                    second_[size_t(i)] |= b << (8 * layer);
                }
            }
        }
    }
    return true;
}

// Samples the light along one horizontal radius, entry 0 at the centre and entry 1023 at the rim,
// which suffices for a light that is the same in all directions. kRamp must equal the constant in
// draw(), which indexes these tables.
void RadialSheen::setLight(const canvas::Shader& light, QPointF centre, double radius) {
    constexpr int kRamp = 1024;
    radius_ = radius;
    light_.resize(kRamp);
    ramp_.resize(kRamp);
    for (int i = 0; i < kRamp; ++i) {
        light_[size_t(i)] = light.sample(centre + QPointF(radius * i / (kRamp - 1), 0)).toRgb();
    }
}

// Lights the stored coverage around `centre`, given in card coordinates. Does nothing unless
// prepareWith has run for this same place and setLight has given a positive radius.
void RadialSheen::draw(canvas::Canvas& canvas, const CardShape& shape, QPointF centre, double strength) {
    const std::optional<CardPlace> place = CardPlace::on(canvas, shape);
    const double radius = radius_;
    if (!at_ || !place || !at_->sameAs(*place) || !(radius > 0) || light_.empty()) {
        return;
    }
    constexpr int kRamp = 1024;
    const auto k = quint32(std::lround(std::clamp(strength, 0.0, 1.0) * 255));
    // Strength is applied once to the ramp, so the pixel loop needs no further scaling by it.
    for (int i = 0; i < kRamp; ++i) {
        ramp_[size_t(i)] = k == 255 ? light_[size_t(i)] : canvas::byteMul(light_[size_t(i)], k);
    }
    const QPointF c = at_->toDevice(centre);
    const double reach = radius * at_->scale;
    const QRect box = QRect(QPoint(int(std::floor(c.x() - reach)), int(std::floor(c.y() - reach))),
                            QPoint(int(std::ceil(c.x() + reach)), int(std::ceil(c.y() + reach))))
                          .intersected(QRect(QPoint(0, 0), at_->size));
    if (box.isEmpty()) {
        return;
    }
    // The buffer grows to the light's full diameter even if the card's edge cuts the box now, so a
    // travelling light does not reallocate as more of it comes into view. A reach of 32 px gives
    // 66.
    if (pixels_.width() < box.width() || pixels_.height() < box.height()) {
        const int side = int(std::ceil(2 * reach)) + 2;
        pixels_ = QImage(std::max(side, box.width()), std::max(side, box.height()), QImage::Format_ARGB32_Premultiplied);
    }
    const double toUnit = 1 / reach;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        auto* out = reinterpret_cast<quint32*>(pixels_.scanLine(y - box.top()));
        // Distances are taken from pixel centres and divided by the reach, so u runs from 0 at the
        // centre to 1 at the rim.
        const double dy = (y + 0.5 - c.y()) * toUnit;
        for (int x = box.left(); x <= box.right(); ++x) {
            quint32 d = 0;
            const qsizetype i = index(x, y);
            const quint32 packed = i >= 0 ? coverage_[size_t(i)] : 0;
            if (packed != 0) {
                const double dx = (x + 0.5 - c.x()) * toUnit;
                const double u = std::sqrt(dx * dx + dy * dy);
                if (u < 1) {
                    // Nearest entry: u = 0.5 gives int(512.0) = 512.
                    const quint32 src = ramp_[size_t(std::min(int(u * (kRamp - 1) + 0.5), kRamp - 1))];
                    const quint32 again = second_.empty() ? 0 : second_[size_t(i)];
                    // Layers go bottom to top, and a stroke's two passes are composited one after
                    // the other, as separate draws would be. The inner k is coverage, not the
                    // strength above.
                    for (int layer = 0; layer < layers_; ++layer) {
                        for (const quint32 k : {(packed >> (8 * layer)) & 0xFFu, (again >> (8 * layer)) & 0xFFu}) {
                            if (k != 0) {
                                const quint32 t = k == 255 ? src : canvas::byteMul(src, k);
                                d = canvas::sourceOver(t, d);
                            }
                        }
                    }
                }
            }
            // Transparent pixels must be written too, since the buffer still holds an earlier
            // frame.
            out[x - box.left()] = d;
        }
    }
    canvas::Paint blit;
    blit.filterQuality = canvas::FilterQuality::None;
    place->onPixels(canvas, [&](canvas::Canvas& p) {
        // Only the top left part of the buffer belongs to this frame. Source and target have the
        // same size, so no filtering is wanted.
        p.drawImageRect(pixels_, QRectF(0, 0, box.width(), box.height()), QRectF(box), blit);
    });
}

}  // namespace frames_a

// ---- GildedFrame ----

namespace {

using namespace frames_a;

constexpr double kGlintShare = 0.4359756097560976;  // 3.575 s of every 8.2 s

QPointF dir(double angle) {
    return {std::cos(angle), std::sin(angle)};
}

// Points are scaled first, then rotated, then moved, the reverse of the order of the calls.
QTransform placed(QPointF at, double angle, double across, double along) {
    QTransform m;
    m.translate(at.x(), at.y());
    m.rotateRadians(angle);
    m.scale(across, along);
    return m;
}

canvas::Path unite(const canvas::Path& a, const canvas::Path& b) {
    if (a.isEmpty()) {
        return b;
    }
    return canvas::Path::combine(canvas::PathOp::Union, a, b);
}

canvas::Path circle(QPointF centre, double radius) {
    canvas::Path p;
    p.addCircle(centre, radius);
    return p;
}

// The ornaments sit on the card's band, so the mirrored pieces (whose contours turn the other way)
// are united as areas rather than added as contours that would cancel where they overlap.
canvas::Path rosette(double s) {
    canvas::Path p;
    // The leaves are rotations of one another, so their contours all turn the same way and can be
    // added without cancelling.
    for (int j = 0; j < 8; ++j) {
        p.addPath(unitLeaf(), placed(QPointF(0, 0), j * M_PI / 4, 2.6 * s, 7.4 * s));
    }
    p.addCircle(QPointF(0, 0), 4.6 * s);
    return p;
}

// Built for the left edge around y = 0; build() moves it to mid-height and mirrors it for the
// right. The diamond starts 0.8s inside the inner rim, and the end dots reach 14.5s up and down.
canvas::Path lozenge(double s, double o2) {
    const double x0 = o2 + 3.4 * s;
    canvas::Path p;
    const QPointF diamond[] = {{x0, -4.2 * s}, {x0 + 2.6 * s, 0}, {x0, 4.2 * s}, {x0 - 2.6 * s, 0}};
    p.addPolygon(diamond, true);
    for (int k : {-1, 1}) {
        // The second leaf is turned by half a circle, not mirrored, so its contour keeps its
        // direction.
        p.addPath(unitLeaf(), placed(QPointF(x0, 3.6 * s * k), k < 0 ? 0 : M_PI, 2.4 * s, 8.4 * s));
        p.addCircle(QPointF(x0, 13.4 * s * k), 1.1 * s);
    }
    return p;
}

std::shared_ptr<const canvas::Shader> metal(bool dark, double s) {
    std::vector<canvas::Color> colours =
        dark ? std::vector<canvas::Color>{0xFF7A5A12u, 0xFFE2BA52u, 0xFFFFF1BEu,
                                          0xFFC9962Eu, 0xFF8A6418u, 0xFFF2CF6Bu}
             : std::vector<canvas::Color>{0xFF6B4A06u, 0xFFC9961Eu, 0xFFF2D27Au,
                                          0xFFA87A12u, 0xFF6E4D08u, 0xFFD9AE3Au};
    // Mirroring runs the colours forth and back along the diagonal, so the metal repeats across
    // the card without a hard seam.
    return canvas::Shader::linear(QPointF(0, 0), QPointF(22 * s, 22 * s), std::move(colours), {},
                                  canvas::TileMode::Mirror);
}

}  // namespace

// Cap and join are set once for good. The other paint settings are shared scratch state, so each
// drawing step must set style, shader, width and colour itself.
GildedFrame::GildedFrame() : fill_(fillPaint()), stroke_(strokePaint()) {
    stroke_.strokeCap = canvas::StrokeCap::Round;
    stroke_.strokeJoin = canvas::StrokeJoin::Round;
}

void GildedFrame::ensure(const CardShape& shape) {
    if (still_.stale(shape)) {
        build(shape);
    }
}

void GildedFrame::paintBack(canvas::Canvas& canvas, const CardShape& shape) {
    ensure(shape);
    back_.draw(canvas);
}

// Builds the ornament of the top left corner as one area and appends the shell's rib lines to
// `veins`. Reads o2_, so build() must have set it.
canvas::Path GildedFrame::corner(canvas::Path& veins, double r, double s) const {
    const double d = std::max(0.0, r - o2_);
    // The inner rim's arc crosses the diagonal at r − d·cos 45°, and the ornament's centre lies
    // 1.6s further in. With s = 1 and r = 24, d is 16.4 and c about 14.0.
    const double c = r - d * 0.7071067811865476 + 1.6 * s;
    const QPointF C(c, c);
    const double y0 = o2_ + 3.6 * s;
    canvas::Path piece;

    // The long scroll along the top edge, curling into a spiral.
    {
        std::vector<QPointF> points;
        const double x0 = c + 11 * s;
        for (int i = 0; i <= 30; ++i) {
            points.emplace_back(x0 + (55 * s - x0) * i / 30, y0 + 1.4 * s * std::sin(M_PI * i / 30));
        }
        const QPointF s1(55 * s, y0 + 5.8 * s);
        // The curl starts straight above its centre, exactly on the run's last point, and makes
        // 1.6 turns. Its first point is skipped below so that the point is not doubled.
        const auto curl = spiral(s1, -M_PI / 2, 10.053096491487338, 5.8 * s, 0.18 * 5.8 * s, 0.7 * s);
        points.insert(points.end(), curl.begin() + 1, curl.end());
        const double n = double(points.size());
        // The first 31 points swell from 0.7s to 2s; the curl then thins from 2s towards 0.35s, so
        // both parts meet at the same value.
        piece = unite(piece, ribbon(points, [s, n](double t) {
                          const double q = t * n / 31;
                          if (q < 1) {
                              return s * (1.3 * std::sin(q * M_PI / 2) + 0.7);
                          }
                          return s * std::max(0.32, 2 - (t - 31 / n) * 1.65 / (1 - 31 / n));
                      }));
        piece = unite(piece, circle(s1, 1.1 * s));
    }
    // The short scroll below it.
    {
        const double y1 = y0 + 9 * s;
        const QPointF p0(55 * s - 2.2 * s, y0 + 1.7 * s), p1(55 * s - 6.5 * s, y1 + 1.4 * s),
            p2(c + 26.5 * s, y1), p3(c + 17.5 * s, y1);
        std::vector<QPointF> points;
        for (int i = 0; i <= 26; ++i) {
            const double u = i / 26.0, v = 1 - u;
            // A cubic Bézier from p0 to p3 in 27 points. It ends directly below s2, where the
            // second curl begins.
            points.push_back(v * v * v * p0 + 3 * v * v * u * p1 + 3 * v * u * u * p2 + u * u * u * p3);
        }
        const QPointF s2(c + 17.5 * s, y1 - 3.1 * s);
        const auto curl = spiral(s2, M_PI / 2, 8.79645943005142, 3.1 * s, 0.18 * 3.1 * s, 0.6 * s);
        points.insert(points.end(), curl.begin() + 1, curl.end());
        const double n = double(points.size());
        piece = unite(piece, ribbon(points, [s, n](double t) {
                          const double q = t * n / 27;
                          if (q < 1) {
                              return s * (std::sin(q * M_PI) + 0.35);
                          }
                          return s * std::max(0.28, 0.9 - (t - 27 / n) * 0.62 / (1 - 27 / n));
                      }));
        piece = unite(piece, circle(s2, 0.8 * s));
    }
    // Comes before the shell is added, because the shell already spreads evenly to both sides of
    // 45° and needs no second half.
    piece = unite(piece, piece.transformed(diagonal()));

    // The shell, opening towards the card's centre along the diagonal.
    const double R = 17.5 * s;
    canvas::Path shell;
    shell.moveTo(C);
    shell.lineTo(C + 0.82 * R * dir(M_PI / 4 - 0.98));
    // Seven scallops share a fan of 1.96 radians, 0.28 each. The middle tip reaches 1.04R and the
    // outermost 0.94R.
    for (int i = 0; i < 7; ++i) {
        const double a0 = -0.98 + 1.96 * i / 7, a1 = -0.98 + 1.96 * (i + 1) / 7;
        const double m = (a0 + a1) / 2, k = 0.15 * (a1 - a0);
        const QPointF tip = C + R * (1.04 - 0.1 * std::abs(i - 3) / 3) * dir(m + M_PI / 4);
        const QPointF valley = C + 0.86 * R * (1 - 0.06 * std::abs(i - 2.5) / 3) * dir(a1 + M_PI / 4);
        const QPointF c1 = C + R * dir(a0 + k + M_PI / 4);
        // The second control point lies on the tip itself, which draws the scallop to a point; the
        // next curve leaves the tip in the same way.
        shell.cubicTo(c1.x(), c1.y(), tip.x(), tip.y(), tip.x(), tip.y());
        const QPointF c2 = C + R * dir(a1 - k + M_PI / 4);
        shell.cubicTo(tip.x(), tip.y(), c2.x(), c2.y(), valley.x(), valley.y());
        veins.moveTo(C + 0.22 * R * dir(m + M_PI / 4));
        veins.lineTo(C + 0.9 * R * dir(m + M_PI / 4));
    }
    shell.close();
    piece = unite(piece, shell);
    return unite(piece, circle(C, 2.4 * s));
}

// Derives everything that depends on the shape, in order: rim insets, corner art, side pieces,
// highlights, beads and finally the baked stills, which read all of these.
void GildedFrame::build(const CardShape& shape) {
    ++builds_;
    // The coverage shows the old art, and prepareWith would not notice the change by itself.
    sheen_.reset();
    {
        // The glint's light at full strength; a frame scales it by the glint's.
        const double s = shape.scale();
        const auto light = canvas::Shader::radial(QPointF(0, 0), 32 * s,
                                                  {canvas::Color::fromRGBO(255, 252, 235, 0.95),
                                                   canvas::Color::fromRGBO(255, 244, 200, 0.4), 0x00FFFFFFu},
                                                  {0, 0.35, 1});
        sheen_.setLight(*light, QPointF(0, 0), 32 * s);
    }
    const double s = shape.scale(), w = shape.w(), h = shape.h(), r = shape.radius();
    s_ = s;
    o1_ = 1.9 * s;
    o2_ = 7.6 * s;
    outer_ = inset(shape, o1_);
    inner_ = inset(shape, o2_);
    round_.emplace(ring(shape, o1_));

    canvas::Path veins;
    const canvas::Path piece = corner(veins, r, s);
    ornament_.reset();
    veins_.reset();
    // Identity, x to w − x, y to h − y, and both: one corner piece serves all four.
    const QTransform placements[] = {QTransform(), QTransform(-1, 0, 0, 1, w, 0),
                                     QTransform(1, 0, 0, -1, 0, h), QTransform(-1, 0, 0, -1, w, h)};
    for (const QTransform& m : placements) {
        // Mirrored pieces must be united because they are filled; the veins are merely stroked, so
        // adding contours is enough.
        ornament_ = unite(ornament_, piece.transformed(m));
        veins_.addPath(veins, m);
    }
    // 158s is the two 64s corner zones plus the 15s kept free of beads on either side of
    // mid-height.
    lozenges_ = s >= 0.6 && h > 158 * s;
    if (lozenges_) {
        const canvas::Path l = lozenge(s, o2_);
        ornament_ = unite(ornament_, l.shifted(QPointF(0, h / 2)));
        ornament_ = unite(ornament_, l.transformed(QTransform(-1, 0, 0, 1, w, h / 2)));
    }
    hasRuby_ = w > 152 * s;
    // Centred on the bottom edge, 4.5s above it.
    rubyAt_ = QPointF(w / 2, h - o1_ - 2.6 * s);
    if (hasRuby_) {
        ornament_ = unite(ornament_, rosette(s).shifted(rubyAt_));
    }
    // Subtracting a copy moved down and right leaves slivers along the upper left edges; the
    // opposite shift gives the lower right ones for the shade.
    lit_ = canvas::Path::combine(canvas::PathOp::Difference, ornament_,
                                 ornament_.shifted(QPointF(0.75 * s, 0.9 * s)));
    shade_ = canvas::Path::combine(canvas::PathOp::Difference, ornament_,
                                   ornament_.shifted(QPointF(-0.7 * s, -0.85 * s)));

    beadPath_.reset();
    beadCentres_.clear();
    if (s >= 0.6) {
        // Beads run midway between the rims, 4.75s from the edge. The gap that closes the loop may
        // be shorter than 5.2s.
        const double d = (o1_ + o2_) / 2;
        const Perimeter walk = ring(shape, d);
        for (double at = 0; at < walk.length(); at += 5.2 * s) {
            const QPointF p = walk.at(at) + QPointF(d, d);
            // A point is in a corner only when it is within 64s of a side both across and down.
            const bool inCorner = std::min(p.x(), w - p.x()) < 64 * s && std::min(p.y(), h - p.y()) < 64 * s;
            const bool inLozengeBand = std::abs(p.y() - h / 2) < 15 * s;
            const bool atRosette = hasRuby_ && std::abs(p.x() - w / 2) < 13 * s && p.y() > h / 2;
            if (inCorner || inLozengeBand || atRosette || !shape.clearOf(p)) {
                continue;
            }
            beadPath_.addCircle(p, 0.85 * s);
            beadCentres_.push_back(p);
        }
    }

    back_.bake(
        shape, [&](canvas::Canvas& c) { paintBackStill(c, shape); }, 18 * s, 18 * s);
    front_.bake(
        shape, [&](canvas::Canvas& c) { paintFrontStill(c, shape); }, 64 * s + 2, 16 * s + 2);
}

// The glow is not clipped to the keep-clear areas, unlike the front.
void GildedFrame::paintBackStill(canvas::Canvas& canvas, const CardShape& shape) {
    const bool dark = shape.isDark();
    edgeGlow(canvas, shape, stroke_, dark ? 0xFFE9C766u : 0xFFC9961Eu, dark ? 0.16 : 0.1, 16 * shape.scale());
}

void GildedFrame::paintFrontStill(canvas::Canvas& canvas, const CardShape& shape) {
    const bool dark = shape.isDark();
    const double s = s_;
    const canvas::Color ink = dark ? 0xFF3D2805u : 0xFF5A3D05u;
    const canvas::Color drop = dark ? 0x66000000u : 0x335A3D05u;
    const auto gold = metal(dark, s);
    canvas.save();
    // Holds for the whole still, including the ruby, until the restore at the end.
    clipClear(canvas, shape);
    outerGlow(canvas, shape, stroke_, dark ? 0x66E9C766u : 0x3DB8860Bu);

    fill_.shader.reset();
    fill_.color = drop;
    canvas.drawPath(ornament_.shifted(QPointF(0.7 * s, s)), fill_);
    canvas.drawPath(beadPath_.shifted(QPointF(0.4 * s, 0.6 * s)), fill_);

    stroke_.style = canvas::PaintStyle::Stroke;
    stroke_.shader.reset();
    stroke_.strokeWidth = 3.8 * s;
    stroke_.color = drop;
    canvas.drawRRect(outer_.shifted(QPointF(0.5 * s, 0.8 * s)), stroke_);
    stroke_.color = ink;
    // Ink goes under the gold and is wider: 3.4s against 2.5s leaves a dark line of 0.45s on
    // either side of the outer rim.
    stroke_.strokeWidth = 3.4 * s;
    canvas.drawRRect(outer_, stroke_);
    stroke_.strokeWidth = 1.7 * s;
    canvas.drawRRect(inner_, stroke_);

    stroke_.color = 0xFFFFFFFFu;
    stroke_.shader = gold;
    stroke_.strokeWidth = 2.5 * s;
    canvas.drawRRect(outer_, stroke_);
    stroke_.strokeWidth = 0.95 * s;
    canvas.drawRRect(inner_, stroke_);
    stroke_.shader.reset();

    stroke_.strokeWidth = 0.55 * s;
    stroke_.color = 0xCCFFF6D5u;
    // Highlight to the upper left and shade to the lower right match lit_ and shade_, so the light
    // comes from one side throughout.
    canvas.drawRRect(outer_.shifted(QPointF(-0.45 * s, -0.55 * s)), stroke_);
    stroke_.strokeWidth = 0.5 * s;
    stroke_.color = dark ? 0x99241703u : 0x8C3D2805u;
    canvas.drawRRect(outer_.shifted(QPointF(0.5 * s, 0.65 * s)), stroke_);

    fill_.color = ink;
    canvas.drawPath(beadPath_, fill_);
    fill_.color = 0xFFFFFFFFu;
    fill_.shader = gold;
    canvas.drawPath(beadPath_.shifted(QPointF(-0.15 * s, -0.15 * s)), fill_);
    fill_.shader.reset();

    stroke_.strokeWidth = 0.9 * s;
    stroke_.color = ink;
    // Outlined before it is filled, so the fill hides the inner half and 0.45s of ink stays
    // visible outside.
    canvas.drawPath(ornament_, stroke_);
    fill_.color = 0xFFFFFFFFu;
    fill_.shader = gold;
    canvas.drawPath(ornament_, fill_);
    fill_.shader.reset();

    fill_.color = dark ? 0xE6FFF8DCu : 0xD9FFF4CCu;
    canvas.drawPath(lit_, fill_);
    fill_.color = dark ? 0x99341F02u : 0x80462E03u;
    canvas.drawPath(shade_, fill_);

    stroke_.strokeWidth = 0.75 * s;
    stroke_.color = dark ? 0xB33D2805u : 0x995A3D05u;
    // Drawn after the fills, which would otherwise cover them; the pale copy 0.6s to the left
    // makes the ribs look engraved.
    canvas.drawPath(veins_, stroke_);
    stroke_.strokeWidth = 0.4 * s;
    stroke_.color = 0x99FFF6D5u;
    canvas.drawPath(veins_.shifted(QPointF(-0.6 * s, 0)), stroke_);

    if (hasRuby_) {
        paintRuby(canvas, s);
    }
    canvas.restore();
}

// The stone is 5.8s by 6.8s and fits inside the rosette's 4.6s disc, leaving gold around it.
void GildedFrame::paintRuby(canvas::Canvas& canvas, double s) {
    const double x = rubyAt_.x(), y = rubyAt_.y();
    canvas::Path gem;
    const QPointF corners[] = {{x, y - 3.4 * s}, {x + 2.9 * s, y}, {x, y + 3.4 * s}, {x - 2.9 * s, y}};
    gem.addPolygon(corners, true);
    fill_.color = 0xFFFFFFFFu;
    fill_.shader =
        canvas::Shader::linear(rubyAt_ - QPointF(3.4 * s, 3.4 * s), rubyAt_ + QPointF(3.4 * s, 3.4 * s),
                               {0xFFFF6F91u, 0xFFC2185Bu, 0xFF5A0826u});
    canvas.drawPath(gem, fill_);
    fill_.shader.reset();
    fill_.color = 0xA6FFFFFFu;
    canvas.drawCircle(QPointF(x - 0.9 * s, y - 1.2 * s), 0.7 * s, fill_);
}

// Gives the glint's place in card coordinates and its strength, or nothing during the rest of the
// cycle or before the first build.
std::optional<GildedFrame::Glint> GildedFrame::glint(double t) const {
    const double f = frac(t / 8.2);
    if (!round_ || !(f <= kGlintShare)) {
        return std::nullopt;
    }
    const double u = f / kGlintShare;
    // One pass goes once round the rim from 8% of its length, so distances up to 1.08 lengths are
    // asked for. At t = 1.7875, f is about 0.218 and u = 0.5, which is 58% of the way round.
    return Glint{round_->at(round_->length() * (0.08 + u)) + QPointF(o1_, o1_), bump(u)};
}

// Returns whether the sheen could be used, not whether a glint was drawn: without a glint the
// coverage is still prepared and the result is true.
bool GildedFrame::paintGlintPixels(canvas::Canvas& canvas, const CardShape& shape,
                                   const std::optional<Glint>& glint) {
    const double s = s_;
    // The light reaches 32s round points of the outer rim, which runs 1.9s inside the edge.
    const bool ready = sheen_.prepare(canvas, shape, 4, 0b0011u, o1_ + 32 * s + 2,
                                      [&](canvas::Canvas& c, int layer, canvas::Color colour, canvas::BlendMode mode) {
        c.save();
        clipClear(c, shape);
        // Copies, so that the shared paints keep their state.
        canvas::Paint stroke = stroke_;
        stroke.style = canvas::PaintStyle::Stroke;
        stroke.shader.reset();
        stroke.color = colour;
        stroke.blendMode = mode;
        canvas::Paint fill = fill_;
        fill.shader.reset();
        fill.color = colour;
        fill.blendMode = mode;
        if (layer == 0) {
            stroke.strokeWidth = 2.5 * s;
            c.drawRRect(outer_, stroke);
        } else if (layer == 1) {
            stroke.strokeWidth = 0.95 * s;
            c.drawRRect(inner_, stroke);
        } else {
            c.drawPath(layer == 2 ? ornament_ : beadPath_, fill);
        }
        c.restore();
    });
    if (!ready) {
        return false;
    }
    if (glint) {
        sheen_.draw(canvas, shape, glint->at, glint->strength);
    }
    return true;
}

// Draws the baked front and then the moving light. If the sheen can be used, only the sparkles
// remain to be drawn; otherwise the lit gold is stroked and filled again through a radial shader.
void GildedFrame::paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) {
    ensure(shape);
    front_.draw(canvas);
    const double s = s_;
    const std::optional<Glint> g = glint(t);
    // The ruby twinkles every 3.1 s, with a phase of its own. Below 0.03 its sparkle is skipped.
    const double ruby = hasRuby_ ? bump(frac(t / 3.1 + 0.4)) : 0;
    if (paintGlintPixels(canvas, shape, g)) {
        // What is left are the sparkles, which reach about their size (the unit sparkle's tips lie
        // on its unit circle).
        const bool clip = (g && nearClear(shape, g->at, 4.2 * s * g->strength + 1)) ||
                          (ruby > 0.03 && nearClear(shape, rubyAt_ + QPointF(1.4 * s, -1.9 * s), 3 * s * ruby + 1));
        canvas.save();
        if (clip) {
            clipClear(canvas, shape);
        }
        if (g) {
            fill_.shader.reset();
            fill_.color = canvas::Color(0xFFFFFFFFu).withOpacity(g->strength);
            drawUnit(canvas, unitSparkle(), fill_, g->at, 0.8 * t, 4.2 * s * g->strength);
        }
        if (ruby > 0.03) {
            fill_.shader.reset();
            fill_.color = canvas::Color(0xFFFFFFFFu).withOpacity(ruby);
            drawUnit(canvas, unitSparkle(), fill_, rubyAt_ + QPointF(1.4 * s, -1.9 * s), 0, 3 * s * ruby);
        }
        canvas.restore();
        return;
    }
    canvas.save();
    clipClear(canvas, shape);
    if (g) {
        const double k = g->strength;
        const QRectF square(g->at - QPointF(32 * s, 32 * s), QSizeF(64 * s, 64 * s));
        // Same stops as the light in build(), but with the strength already in the colours. Change
        // both together, or the two ways of drawing will differ.
        const auto light =
            canvas::Shader::radial(g->at, 32 * s,
                                   {canvas::Color::fromRGBO(255, 252, 235, 0.95 * k),
                                    canvas::Color::fromRGBO(255, 244, 200, 0.4 * k), 0x00FFFFFFu},
                                   {0, 0.35, 1});
        canvas.save();
        // The light is transparent beyond 32s, so drawing outside this square would add nothing.
        canvas.clipRect(square);
        stroke_.style = canvas::PaintStyle::Stroke;
        stroke_.color = 0xFFFFFFFFu;
        stroke_.shader = light;
        stroke_.strokeWidth = 2.5 * s;
        canvas.drawRRect(outer_, stroke_);
        stroke_.strokeWidth = 0.95 * s;
        canvas.drawRRect(inner_, stroke_);
        stroke_.shader.reset();
        fill_.color = 0xFFFFFFFFu;
        fill_.shader = light;
        canvas.drawPath(ornament_, fill_);
        canvas.drawPath(beadPath_, fill_);
        fill_.shader.reset();
        // Ends the square clip while the keep-clear clip stays on for the sparkles.
        canvas.restore();
        fill_.color = canvas::Color(0xFFFFFFFFu).withOpacity(k);
        drawUnit(canvas, unitSparkle(), fill_, g->at, 0.8 * t, 4.2 * s * k);
    }
    if (ruby > 0.03) {
        fill_.shader.reset();
        fill_.color = canvas::Color(0xFFFFFFFFu).withOpacity(ruby);
        drawUnit(canvas, unitSparkle(), fill_, rubyAt_ + QPointF(1.4 * s, -1.9 * s), 0, 3 * s * ruby);
    }
    canvas.restore();
}

}  // namespace zt::cosmetics
