/*
 * Paints one frame of the cloud, its rain and its rainbow as a function of the time passed in.
 * Small timing functions fold that time into a repeating loop and yield the cloud's place, the
 * rain's strength and the bow's growth and fading, so these need no record of earlier frames.
 * `paintFront` first has `ensure` size the shape and paints for the radius, then draws bow, drops
 * and cloud from back to front. The cloud is laid straight onto the pixels where the canvas
 * permits it and drawn through ordinary canvas calls otherwise. Paths, masks and mesh arrays are
 * members refilled in place, so the steps of a frame must run in sequence.
 */
#include "core/cosmetics/avatar_headwear/raincloud_effect.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/avatar_headwear/headwear_kit.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/blend.h"
#include "libs/canvas/blur.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Shader;

namespace {

// Eases from 0 to 1 with zero slope at both ends; 0.25 gives about 0.156. The clamp is part of the
// contract: callers pass ratios far outside 0..1 and count on getting exactly 0 or 1 there.
double smooth(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

// `fmod` keeps the sign of its input, so a negative time is lifted back into the loop: -2 gives
// 11.
double loop(double t) {
    const double m = std::fmod(t, 13.0);
    return m < 0 ? m + 13 : m;
}

// Quadratic Bézier from a (u = 0) to b (u = 1), pulled towards the control point c without passing
// through it.
QPointF quad(QPointF a, QPointF c, QPointF b, double u) {
    const double v = 1 - u;
    return a * (v * v) + c * (2 * v * u) + b * (u * u);
}

QPointF bob(double r, double t) {
    return {0.02 * r * std::sin(2 * M_PI * t / 6.1 + 1), 0.035 * r * std::sin(2 * M_PI * t / 3.7)};
}

// Offsets are from the avatar's centre, y pointing down. The cloud rests at A until 5 s, reaches B
// at 6.9 s, stays until 11 s and is back at A at 13 s, so the path has no jump at the wrap.
// Halfway out, at 5.95 s, the easing gives 0.5 and the point is (0.805 r, -1.365 r).
QPointF pathAt(double r, double t) {
    const double m = loop(t);
    const QPointF A(0, -1.42 * r), B(1.32 * r, -0.8 * r);
    if (m < 5) {
        return A;
    }
    if (m < 6.9) {
        return quad(A, QPointF(0.95 * r, -1.62 * r), B, smooth((m - 5) / 1.9));
    }
    if (m < 11) {
        return B;
    }
    return quad(B, QPointF(0.8 * r, -1.42 * r), A, smooth((m - 11) / 2));
}

// `vivid` is the band's base colour and `pale` the highlight that `drawRainbow` lays over it.
struct Band {
    Color vivid;
    Color pale;
};

constexpr Band kBands[6] = {{0xFFE5483E, 0xFFFFB4AA}, {0xFFEE8A2C, 0xFFFFD4A2}, {0xFFEFC12E, 0xFFFFF0B0},
                            {0xFF4CAE5A, 0xFFC8F2C6}, {0xFF3A84D6, 0xFFBCDDFF}, {0xFF7A56C8, 0xFFDCCBFF}};

}  // namespace

// The centre and radius are fractions of the cloud width w. Only the radius breathes, and each
// billow's phase shifts its swelling in time. At w = 100 a radius of 0.2 gives a half side between
// 19.3 and 20.7.
QRectF RaincloudEffect::Billow::at(double w, double t) const {
    const double half = radius * w * (1 + 0.035 * std::sin(0.6 * t + phase));
    return QRectF(x * w - half, y * w - half, 2 * half, 2 * half);
}

// `small` must stay declared before `width` and `bowWidth`, since members are initialised in
// declaration order and both read it. Radius 24 gives a cloud 24 wide and a bow of 7.2; radius 40
// gives 36 and 8.8. The floor of 5.5 takes over below a radius of about 18.3.
RaincloudEffect::CloudShape::CloudShape(double r)
    : small(r < 30), width(small ? r : 0.9 * r), bowWidth(small ? std::max(0.3 * r, 5.5) : 0.22 * r) {
    if (small) {
        layers.push_back({{-0.30, 0.07, 0.17, 0.4},
                          {-0.08, -0.06, 0.24, 1.9},
                          {0.20, -0.04, 0.22, 3.1},
                          {0.36, 0.08, 0.14, 4.4},
                          {-0.05, 0.09, 0.20, 5.2},
                          {0.16, 0.10, 0.16, 2.6}});
    } else {
        layers.push_back({{-0.44, 0.10, 0.09, 0.3},
                          {-0.31, 0.05, 0.15, 1.2},
                          {-0.15, -0.07, 0.20, 2.3},
                          {0.07, -0.13, 0.24, 3.4},
                          {0.28, -0.03, 0.18, 4.1},
                          {0.42, 0.07, 0.11, 5.3},
                          {-0.24, 0.10, 0.12, 0.8},
                          {-0.03, 0.09, 0.15, 4.6},
                          {0.20, 0.10, 0.13, 2.9}});
    }
}

RaincloudEffect::RaincloudEffect()
    : rimFill_(fillPaint()),
      bodyFill_(fillPaint()),
      shadowFill_(fillPaint()),
      outlineStroke_(strokePaint()),
      rainFill_(fillPaint()),
      rainbowPaint_(fillPaint()),
      streak_(6) {
    // Opaque white leaves the vertex colours unchanged when the mesh is drawn with `Modulate`.
    rainbowPaint_.color = 0xFFFFFFFF;
}

QPointF RaincloudEffect::cloudAt(double r, double t) {
    return pathAt(r, t) + bob(r, t);
}

// The product of a rise over 0.5 s and a fall over 0.6 s, both inside the time the cloud stands at
// B. It is 0.5 at 7.15 s and again at 9.3 s, when the rainbow begins to grow.
double RaincloudEffect::rain(double t) {
    const double m = loop(t);
    if (m < 6.9 || m > 9.6) {
        return 0;
    }
    return smooth((m - 6.9) / 0.5) * smooth((9.6 - m) / 0.6);
}

std::optional<std::pair<double, double>> RaincloudEffect::rainbow(double t) {
    // The bow outlives the wrap, so the first 1.5 s of a loop count as 13 to 14.5 s of the one
    // before. At 1 s, m becomes 14: the bow is fully grown and its fade value has dropped to about
    // 0.43.
    double m = loop(t);
    if (m < 1.5) {
        m += 13;
    }
    if (m < 9.3 || m > 14.5) {
        return std::nullopt;
    }
    return std::pair{smooth((m - 9.3) / 1.3), 1 - smooth((m - 13.4) / 1.1)};
}

// The small bow leaves out band 1, giving the remaining five more width each. The vectors are
// static, so the returned references stay valid.
const std::vector<int>& RaincloudEffect::bandsOf(bool small) {
    static const std::vector<int> five = {0, 2, 3, 4, 5};
    static const std::vector<int> six = {0, 1, 2, 3, 4, 5};
    return small ? five : six;
}

// The pale stops sit 0.8 of a band apart, closer than the bands themselves, so the highlight
// weakens towards both edges. With six bands the outer stop is at 2.0, and the outer band's centre
// at 2.5 gets a strength of 1 - 0.5 / 0.6, about 0.17. `bands` must not be empty.
std::pair<Color, double> RaincloudEffect::paleAt(const std::vector<int>& bands, double x) {
    const int n = int(bands.size());
    const auto c = [n](int j) { return (n / 2.0 - j - 0.5) * 0.8; };
    const auto pale = [&](int j) { return kBands[bands[size_t(j)]].pale; };
    if (x >= c(0)) {
        return {pale(0), 1 - std::clamp((x - c(0)) / 0.6, 0.0, 1.0)};
    }
    if (x <= c(n - 1)) {
        return {pale(n - 1), 1 - std::clamp((c(n - 1) - x) / 0.6, 0.0, 1.0)};
    }
    // The stops fall as j grows, so the first one at or below x closes the pair that encloses it.
    for (int j = 0; j + 1 < n; ++j) {
        if (x >= c(j + 1)) {
            return {Color::lerp(pale(j), pale(j + 1), (c(j) - x) / (c(j) - c(j + 1))), 1};
        }
    }
    return {pale(n - 1), 1};
}

std::shared_ptr<HeadRoom> RaincloudEffect::headRoom(double radius) {
    return headwear::roomFor(
        QStringLiteral("raincloud"),
        [radius] {
            const CloudShape shape(radius);
            const double w = shape.width;
            std::vector<HeadRoom::Polygon> polygons;
            // Samples the moving part of the loop, 5 to 13 s, in 60 steps; the resting place is
            // the first sample. The bob is taken out of each position and added to the ellipse's
            // half axes instead, so one outline holds for whatever bob falls on that moment.
            for (int i = 0; i <= 60; ++i) {
                const double tau = 5 + 8.0 * i / 60;
                const QPointF p = cloudAt(radius, tau) - bob(radius, tau) + QPointF(0, -0.06 * w);
                HeadRoom::Polygon ellipse;
                for (int j = 0; j < 24; ++j) {
                    const double a = j * 2 * M_PI / 24;
                    ellipse.push_back(p + QPointF((0.55 * w + 0.02 * radius) * std::cos(a),
                                                  (0.33 * w + 0.035 * radius) * std::sin(a)));
                }
                polygons.push_back(std::move(ellipse));
            }
            return polygons;
        },
        radius);
}

void RaincloudEffect::ensure(double r) {
    if (r == lastRadius_) {
        return;
    }
    lastRadius_ = r;
    shape_.emplace(r);
    const double w = shape_->width;
    bodyOffset_ = QPointF(0.012 * w, 0.03 * w);
    rimFill_.maskFilter = glow(0.005 * w + 0.3);
    rimFill_.color = 0xFFFFFFFF;
    rimFill_.shader = Shader::linear(QPointF(-0.3 * w, -0.4 * w), QPointF(0.2 * w, 0.2 * w),
                                     {0xFFFFE7CC, 0xFFFFF3E4, 0xFFEDF1F7}, {0, 0.5, 1});
    bodyFill_.maskFilter = glow(0.005 * w + 0.3);
    bodyFill_.color = 0xFFFFFFFF;
    // The gradient's end points are in units of the cloud width. Dropping it makes `cloud` build a
    // new one even when the rain amount is the same as before the radius changed.
    bodyFill_.shader.reset();
    shadowFill_.color = 0x296F86A8;
    shadowFill_.maskFilter = glow(0.04 * w + 0.4);
    outlineStroke_.strokeWidth = 0.032 * w;
    outlineStroke_.color = 0xA68DA2BF;
    outlineStroke_.maskFilter = glow(0.004 * w + 0.35);
}

void RaincloudEffect::paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) {
    // Must come first: the drawing steps read `shape_`, which is empty until a radius has been
    // set.
    ensure(radius);
    if (const auto bow = rainbow(t)) {
        drawRainbow(canvas, centre, bow->first, bow->second, radius);
    }
    rainFall(canvas, centre, radius, t);
    // Drawn last, so the cloud covers the bow and the starts of the drops, which lie within its
    // body.
    cloud(canvas, centre + cloudAt(radius, t), t, rain(t));
}

void RaincloudEffect::cloud(canvas::Canvas& canvas, QPointF position, double t, double q) {
    const double w = shape_->width;
    // The body's shading follows the rain, which holds still for most of the loop.
    if (!bodyFill_.shader || q != bodyRain_) {
        bodyRain_ = q;
        bodyFill_.shader = Shader::linear(
            QPointF(0, -0.36 * w), QPointF(0, 0.2 * w),
            {0xFFFFFFFF, Color::lerp(0xFFEFF3F9, 0xFFE0E7F0, q), Color::lerp(0xFFB2C5E0, 0xFF9EB0CA, q)},
            {0, 0.4, 1});
    }
    // The union is made before `cloudOnPixels` is tried, because that method reads it rather than
    // building its own.
    union_.reset();
    for (const auto& layer : shape_->layers) {
        for (const Billow& billow : layer) {
            union_.addOval(billow.at(w, t));
        }
    }
    // The direct way draws the union as the only layer, so it fits only a one-layer shape. With
    // more layers, each needs its own rim and body in turn, as in the loop below.
    if (shape_->layers.size() == 1 && cloudOnPixels(canvas, position)) {
        return;
    }
    canvas.save();
    canvas.translate(position.x(), position.y());
    canvas.save();
    canvas.translate(0, 0.05 * w);
    canvas.drawPath(union_, shadowFill_);
    canvas.restore();
    canvas.drawPath(union_, outlineStroke_);
    canvas.save();
    canvas.translate(bodyOffset_.x(), bodyOffset_.y());
    canvas.drawPath(union_, outlineStroke_);
    canvas.restore();
    // The body lies slightly right of and below the rim, which leaves the warm rim showing along
    // the upper left edge.
    for (const auto& layer : shape_->layers) {
        layer_.reset();
        for (const Billow& billow : layer) {
            layer_.addOval(billow.at(w, t));
        }
        canvas.drawPath(layer_, rimFill_);
        canvas.save();
        canvas.translate(bodyOffset_.x(), bodyOffset_.y());
        canvas.drawPath(layer_, bodyFill_);
        canvas.restore();
    }
    canvas.restore();
}

bool RaincloudEffect::cloudOnPixels(canvas::Canvas& canvas, QPointF position) {
    auto* raster = dynamic_cast<canvas::RasterCanvas*>(&canvas);
    if (raster == nullptr) {
        return false;
    }
    const QTransform base = raster->pixelMatrix();
    // A cloud blown up past a thousand pixels is left to the canvas, which masks only what its clip
    // shows.
    const double w = shape_->width;
    // Only positive scales and shifts pass, because `layBlurred` takes the blur of each axis from
    // that axis's scale alone. The limit on the shift keeps the later conversions to whole pixel
    // positions well within `int`.
    if (base.type() > QTransform::TxScale || !(base.m11() > 0) || !(base.m22() > 0) ||
        std::abs(base.dx()) > 1e7 || std::abs(base.dy()) > 1e7 ||
        std::max(base.m11(), base.m22()) * w > 1000) {
        return false;
    }
    // The plain drawing's order: the shadow, the two outlines, then the one layer's rim and body (the
    // layer is the union itself).
    const QTransform at = QTransform::fromTranslate(position.x(), position.y()) * base;
    // In a `QTransform` product the left factor applies first, so the offset is in cloud units and
    // scales with the canvas.
    const QTransform body = QTransform::fromTranslate(bodyOffset_.x(), bodyOffset_.y()) * at;
    // The stroke becomes a fillable outline once and is laid twice, at the rim's and the body's
    // place.
    outline_ = strokeOutlineOf(union_, outlineStroke_);
    layBlurred(*raster, union_, QTransform::fromTranslate(0, 0.05 * w) * at, shadowFill_);
    layBlurred(*raster, outline_, at, outlineStroke_);
    layBlurred(*raster, outline_, body, outlineStroke_);
    layBlurred(*raster, union_, at, rimFill_);
    layBlurred(*raster, union_, body, bodyFill_);
    return true;
}

// Flattens the path to device pixels, turns it into a coverage mask, blurs that and blends the
// paint through it. The mapping must only scale and move. The point, mask and coverage buffers are
// shared by successive calls, so each call has to finish before the next begins.
void RaincloudEffect::layBlurred(canvas::RasterCanvas& canvas, const canvas::Path& path,
                                 const QTransform& mapping, const canvas::Paint& paint) {
    const double sx = paint.maskFilter ? paint.maskFilter->sigma * mapping.m11() : 0;
    const double sy = paint.maskFilter ? paint.maskFilter->sigma * mapping.m22() : 0;
    const int rx = canvas::blurReach(sx);
    const int ry = canvas::blurReach(sy);
    points_.clear();
    starts_.clear();
    flattenAsFilled(path, mapping, true, points_, starts_);
    if (points_.empty()) {
        return;
    }
    double left = points_[0].x(), right = left, top = points_[0].y(), bottom = top;
    for (const QPointF& p : points_) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    // The outline's pixels and a pixel more, and the blur's reach round them.
    const QRect box = QRect(QPoint(int(std::floor(left)) - 1 - rx, int(std::floor(top)) - 1 - ry),
                            QPoint(int(std::floor(right)) + 1 + rx, int(std::floor(bottom)) + 1 + ry));
    // Rounds the row length up to a multiple of four, so a width of 41 takes 44 bytes. `mask`
    // wraps `maskBytes_` without copying, so the vector must not be resized while the image is in
    // use.
    const int stride = (box.width() + 3) & ~3;
    maskBytes_.resize(size_t(stride) * size_t(box.height()));
    QImage mask(maskBytes_.data(), box.width(), box.height(), stride, QImage::Format_Alpha8);
    coverage_.reset(box.size());
    for (QPointF& p : points_) {
        p -= QPointF(box.topLeft());
    }
    // `starts_` holds the index of each contour's first point; a contour ends where the next
    // begins, and the last one at the end of `points_`.
    for (size_t c = 0; c < starts_.size(); ++c) {
        const size_t end = c + 1 < starts_.size() ? starts_[c + 1] : points_.size();
        coverage_.add(std::span<const QPointF>(points_.data() + starts_[c], end - starts_[c]));
    }
    for (int y = 0; y < box.height(); ++y) {
        coverage_.takeRow(y, mask.scanLine(y), path.fillType() == canvas::FillType::EvenOdd);
    }
    if (rx > 0 || ry > 0) {
        canvas::blurMask(mask, sx, sy);
    }
    // Blended as the canvas blends a blurred shape: the paint's colour, or its shader at each pixel's
    // centre scaled by the colour's opacity, at the blurred coverage.
    const float alpha = float(paint.color.opacity());
    const canvas::Premul solid = canvas::Premul::fromColor(paint.color);
    const canvas::Shader* shader = paint.shader.get();
    // Leads from a device pixel back to the path's own space and on into the shader's. The map is
    // affine, so along a row the shader position moves by a constant step and needs mapping only
    // once per row.
    const QTransform toShader = shader ? mapping.inverted() * shader->inverseMatrix() : QTransform();
    const canvas::BlendMode mode = paint.blendMode;
    canvas.composePixels(box, [&](QImage& pixels, QPoint topLeft) {
        for (int y = 0; y < pixels.height(); ++y) {
            const int dy = topLeft.y() + y;
            // Shifted so that a device x indexes the row directly: with the box starting at 100, x
            // = 103 reads byte 3. This relies on the pixels handed over lying inside `box`.
            const uchar* m = mask.constScanLine(dy - box.top()) - box.left();
            QRgb* dst = reinterpret_cast<QRgb*>(pixels.scanLine(y));
            const QPointF rowStart = toShader.map(QPointF(topLeft.x() + 0.5, dy + 0.5));
            const QPointF step(toShader.m11(), toShader.m12());
            for (int x = 0; x < pixels.width(); ++x) {
                const uchar cov = m[topLeft.x() + x];
                if (cov == 0) {
                    continue;
                }
                const canvas::Premul src =
                    shader ? shader->sampleShaderSpace(rowStart + step * x).scaled(alpha) : solid;
                dst[x] =
                    canvas::blendCoverage(mode, src, canvas::Premul::fromRgb(dst[x]), cov / 255.0f).toRgb();
            }
        }
    });
}

// Each slot starts a new cycle every 0.52 s, shifted by its own hash. With that hash at 0.5 and t
// = 7.9, p is 8.16, the cycle is 15 and the drop's age h is 0.36 s. The last 0.02 s of a cycle
// stay empty.
std::optional<QPointF> RaincloudEffect::dropStart(int i, double r, double t) const {
    const double w = CloudShape(r).width;
    const double p = t + 0.52 * hash01(i, 931);
    const double l = std::floor(p / 0.52);
    const double h = p - 0.52 * l;
    if (h > 0.5) {
        return std::nullopt;
    }
    // Strength and place are taken at the drop's birth, so a falling drop neither follows the
    // cloud nor vanishes when the rain eases. The hashes use the running cycle, not the looped
    // time, so the same drop gets the same values on each frame while later loops get fresh
    // inputs. The factor 31 exceeds the slot count, which keeps the inputs of different slots
    // apart.
    const double s = t - h;
    const double amount = rain(s);
    const auto cycle = std::int64_t(l);
    if (amount <= 0 || hash01(i + 31 * cycle, 932) > amount) {
        return std::nullopt;
    }
    const QPointF at = cloudAt(r, s);
    // Keeps the start beyond the avatar's right edge even when the random spread would put it over
    // the head.
    return QPointF(std::max(1.08 * r, at.x() + (0.6 * hash01(i + 31 * cycle, 933) - 0.3) * w),
                   at.y() + 0.1 * w);
}

void RaincloudEffect::rainFall(canvas::Canvas& canvas, QPointF centre, double r, double t) {
    const bool small = shape_->small;
    const int slots = small ? 5 : 9;
    // The small size always ends up with 0.95, as 0.02 r stays under 0.6 there; otherwise the
    // radius takes over above 37.5.
    const double v = std::max(small ? 0.95 : 0.75, 0.02 * r);
    for (int i = 0; i < slots; ++i) {
        const std::optional<QPointF> start = dropStart(i, r, t);
        if (!start) {
            continue;
        }
        // Repeats the age computed in `dropStart`; the two formulas must stay equal or drops would
        // start part way down.
        const double p = t + 0.52 * hash01(i, 931);
        const double h = p - 0.52 * std::floor(p / 0.52);
        // The trail is the drop's own path at ages 0.02 s apart, newest first. Ages are held at 0,
        // so a young drop's tail bunches at the start: at h = 0.03 they are 0.03, 0.01 and four
        // zeros. At the full 0.5 s a drop has fallen 1.075 r.
        for (int j = 0; j < 6; ++j) {
            const double a = std::max(h - 0.02 * j, 0.0);
            const double fall = (1.5 * a + 1.3 * a * a) * r;
            trail_[size_t(j)] = centre + *start + QPointF(0.1 * fall, fall);
        }
        if (!streak_.build(trail_, 6, v, 0.55, 0.8)) {
            continue;
        }
        // Fades in over 0.06 s, and out from 0.275 s to nothing at 0.5 s, just where `dropStart`
        // ends the drop.
        const double alpha = std::min(h / 0.06, 1.0) * (1 - smooth((h / 0.5 - 0.55) / 0.45)) * 0.9;
        rainFill_.color = Color(0xFF80A8D4).withOpacity(alpha);
        canvas.drawPath(streak_.path(), rainFill_);
    }
}

// Sizes the mesh for 49 columns of `rows` vertices, two floats each, and links neighbouring
// columns with two triangles per cell. The indices depend only on the row count, so they are kept
// between frames while positions and colours are rewritten. With eight rows the highest index is
// 391, well within `quint16`.
void RaincloudEffect::bowRoom(int rows) {
    if (rows == rows_) {
        return;
    }
    rows_ = rows;
    positions_.assign(size_t(98 * rows), 0);
    colors_.assign(size_t(49 * rows), 0);
    indices_.clear();
    indices_.reserve(size_t(288 * (rows - 1)));
    for (int i = 0; i < 48; ++i) {
        for (int k = 0; k + 1 < rows; ++k) {
            const int a = k + rows * i, b = a + rows;
            for (int index : {a, b, b + 1, a, b + 1, a + 1}) {
                indices_.push_back(quint16(index));
            }
        }
    }
}

void RaincloudEffect::drawRainbow(canvas::Canvas& canvas, QPointF centre, double grow, double fade,
                                  double r) {
    const QPointF c = centre + QPointF(0, 0.3 * r);
    for (int i = 0; i <= 48; ++i) {
        const double d = i / 48.0;
        // d runs from the right foot (0) to the left (1). The first two factors soften the feet,
        // the third lights the arc from the right, and the fourth shrinks it towards the top. At
        // grow 0.5 columns are fully open to that factor up to 0.425 and dark from 0.575; the 1.15
        // and 0.65 let both factors reach 1 at the very ends.
        columnAlpha_[size_t(i)] = smooth(d / 0.2) * smooth((1 - d) / 0.2) * smooth((1.15 * grow - d) / 0.15) *
                                  smooth((0.65 * fade - std::abs(d - 0.5)) / 0.15) *
                                  std::min(fade / 0.1, 1.0);
    }
    const std::vector<int>& bands = bandsOf(shape_->small);
    const int n = int(bands.size());
    // One transparent row is added on each side of the bands. The row arrays hold eight entries,
    // enough for six bands, so more bands need larger arrays.
    const int rows = n + 2;
    const double unit = shape_->bowWidth / n;
    for (int k = 1; k <= n; ++k) {
        const double e = n / 2.0 - (k - 1) - 0.5;
        rowOffset_[size_t(k)] = e * unit;
        const auto [pale, p] = paleAt(bands, e);
        const Color vivid = kBands[bands[size_t(k - 1)]].vivid;
        const double g = 0.4 * p;
        // The combined opacity of the pale colour at g over the vivid one at 0.82: 1 - 0.18 (1 -
        // g). At full pale strength g is 0.4 and the result 0.892. `channel` mixes the two colours
        // by the same rule and divides by this opacity, since the vertex alpha carries it
        // separately.
        const double factor = 0.82 + 0.18 * g;
        rowFactor_[size_t(k)] = factor;
        const auto channel = [&](int pc, int vc) {
            const double value = (g * pc / 255.0 + 0.82 * (1 - g) * vc / 255.0) / factor;
            return std::clamp(int(std::lround(value * 255)), 0, 255);
        };
        rowColor_[size_t(k)] =
            Color::fromARGB(255, channel(pale.red(), vivid.red()), channel(pale.green(), vivid.green()),
                            channel(pale.blue(), vivid.blue()));
    }
    // The edge rows lie 0.9 of a band beyond the outer band centres. They repeat the neighbouring
    // colour at zero opacity, so the edge fades without shifting in hue.
    const double feather = (n / 2.0 - 0.5 + 0.9) * unit;
    rowOffset_[0] = feather;
    rowFactor_[0] = 0;
    rowColor_[0] = rowColor_[1];
    rowOffset_[size_t(n + 1)] = -feather;
    rowFactor_[size_t(n + 1)] = 0;
    rowColor_[size_t(n + 1)] = rowColor_[size_t(n)];

    bowRoom(rows);
    for (int i = 0; i <= 48; ++i) {
        // Negative angles go over the top, as y points down. The arc has radius 1.5 r about a
        // point 0.3 r below the avatar's centre, so its middle line peaks 1.2 r above that centre.
        const double theta = -M_PI * i / 48;
        const double cs = std::cos(theta), sn = std::sin(theta);
        for (int k = 0; k < rows; ++k) {
            const int v = k + rows * i;
            const double rr = 1.5 * r + rowOffset_[size_t(k)];
            positions_[size_t(2 * v)] = float(c.x() + rr * cs);
            positions_[size_t(2 * v + 1)] = float(c.y() + rr * sn);
            const int alpha = int(std::floor(rowFactor_[size_t(k)] * columnAlpha_[size_t(i)] * 255 + 0.5));
            colors_[size_t(v)] = packed(rowColor_[size_t(k)].withAlpha(std::clamp(alpha, 0, 255)));
        }
    }
    const canvas::Vertices mesh =
        canvas::Vertices::raw(canvas::VertexMode::Triangles, positions_, {}, colors_, indices_);
    canvas.drawVertices(mesh, canvas::BlendMode::Modulate, rainbowPaint_);
}

}  // namespace zt::cosmetics
