// The hearthfire plate of the earth plates (nameplates_earth.h), in a file of its own for its size.
#include <emmintrin.h>

#include <QImage>
#include <QRect>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_kit.h"
#include "core/cosmetics/nameplates_earth.h"
#include "libs/canvas/blend.h"

namespace zt::cosmetics {

using canvas::BlendMode;
using canvas::Color;
using canvas::Paint;
using canvas::Path;

// ---- Hearthfire ----

namespace {

constexpr double kLogs[3][5] = {
    {0, -0.02, 1.25, 0.12, -0.03}, {-0.42, 0.055, 0.95, 0.14, -0.2}, {0.44, 0.06, 0.9, 0.13, 0.22}};

}  // namespace

// The glow sprites of a GlowBatch as the canvas's triangles lay them (additive, each a white radial
// ramp times its vertex colour), summed by hand: a puff is the ramp its sprite was drawn from, looked
// up as the engine shades a radial gradient (at round(1023 d)), at the distance d of each device pixel
// centre inside its turned and stretched ellipse, times the premultiplied colour, added in floats over
// the arch's device pixels. The sum is rounded once and laid with Plus through the canvas's clip.
// Within a few 255ths of the batch, which samples the 128-pixel sprite bilinearly and rounds after
// every puff; a frame of puffs costs a tenth of the triangles'.
//
// Keeps, for one map to device pixels and area, 20 bytes a pixel of the area's device rectangle, its
// rows rounded up to four pixels (the sum and the image it is laid from), and the two ramps (5 KB each).
class HearthfirePlate::PuffLight {
public:
    // A ramp's alpha at round(1023 d), clear past the rim to d = 1.25.
    using Profile = std::array<float, 1280>;

    PuffLight(const GlowRamp& flames, const GlowRamp& sparks)
        : flames_(profileOf(flames.core())), sparks_(profileOf(sparks.core())) {}

    const Profile& flames() const { return flames_; }
    const Profile& sparks() const { return sparks_; }

    // Starts over `area` (units of the canvas): false where the canvas is not a raster canvas that only
    // scales and moves, or the area has too many pixels to keep (draw the batch then).
    bool begin(canvas::Canvas& canvas, const QRectF& area) {
        const std::optional<QTransform> device = plainDevice(canvas);
        if (!device) {
            return false;
        }
        if (device_ != *device || area_ != area || image_.isNull()) {
            const QRect rect = device->mapRect(area).toAlignedRect();
            image_ = QImage();
            sum_.clear();
            if (rect.isEmpty() || rect.width() > 4096 || rect.height() > 4096) {
                return false;
            }
            image_ = QImage(rect.size(), QImage::Format_ARGB32_Premultiplied);
            if (image_.isNull()) {
                return false;
            }
            blocks_ = (rect.width() + 3) / 4;
            sum_.assign(size_t(blocks_) * size_t(rect.height()) * 16, 0.0f);
            device_ = *device;
            area_ = area;
            rect_ = rect;
            clearDirty();
        }
        return true;
    }

    // A sprite of `profile` in `colour` (the batch's vertex colour) on the quad `GlowBatch::add` lays:
    // radius `radius` across, `stretch` times that along the axis turned by `angle`.
    void add(const Profile& profile, canvas::Color colour, QPointF centre, double radius, double angle,
             double stretch) {
        const canvas::Premul pm = canvas::Premul::fromColor(colour);
        if (pm.a == 0) {
            return;
        }
        // A pixel's channels in byte order (b, g, r, a), one per plane of a block.
        const __m128 vb = _mm_set1_ps(pm.b);
        const __m128 vg = _mm_set1_ps(pm.g);
        const __m128 vr = _mm_set1_ps(pm.r);
        const __m128 va = _mm_set1_ps(pm.a);
        const double ux = angle != 0 ? std::cos(angle) : 1.0;
        const double uy = angle != 0 ? std::sin(angle) : 0.0;
        const double sx = device_.m11();
        const double sy = device_.m22();
        const QPointF c = device_.map(centre);
        const double along = stretch * radius;
        // The ellipse's coordinates (1 on its rim) of a device offset (X, Y) from its centre:
        // U = a X + b Y along the turned axis, V = e X + f Y across it.
        const double a = ux / (sx * along);
        const double b = uy / (sy * along);
        const double e = -uy / (sx * radius);
        const double f = ux / (sy * radius);
        const double A = a * a + e * e;
        const double reachY = sy * std::hypot(along * uy, radius * ux);
        const int top = std::max(rect_.top(), int(std::ceil(c.y() - reachY - 0.5)));
        const int bottom = std::min(rect_.bottom(), int(std::floor(c.y() + reachY - 0.5)));
        const __m128 lanes = _mm_set_ps(3, 2, 1, 0);
        const __m128 stepU = _mm_set1_ps(float(4 * a));
        const __m128 stepV = _mm_set1_ps(float(4 * e));
        for (int y = top; y <= bottom; ++y) {
            const double Y = y + 0.5 - c.y();
            // The row's run inside the ellipse: A X² + 2 B X + C ≤ 1.
            const double B = (a * b + e * f) * Y;
            const double C = (b * b + f * f) * Y * Y;
            const double disc = B * B - A * (C - 1);
            if (!(disc > 0)) {
                continue;
            }
            const double root = std::sqrt(disc);
            const int from = std::max(rect_.left(), int(std::ceil(c.x() + (-B - root) / A - 0.5))) - rect_.left();
            const int to = std::min(rect_.right(), int(std::floor(c.x() + (-B + root) / A - 0.5))) - rect_.left();
            if (from > to) {
                continue;
            }
            // Whole blocks of four pixels from the one holding `from`; lanes outside the run add 0.
            const int firstBlock = from >> 2;
            const int lastBlock = to >> 2;
            const double X = 4 * firstBlock + rect_.left() + 0.5 - c.x();
            __m128 u = _mm_add_ps(_mm_set1_ps(float(a * X + b * Y)), _mm_mul_ps(lanes, _mm_set1_ps(float(a))));
            __m128 v = _mm_add_ps(_mm_set1_ps(float(e * X + f * Y)), _mm_mul_ps(lanes, _mm_set1_ps(float(e))));
            float* block = sum_.data() + (size_t(y - rect_.top()) * size_t(blocks_) + size_t(firstBlock)) * 16;
            for (int k = firstBlock; k <= lastBlock; ++k, block += 16) {
                // The distance capped past the rim, where the profile is clear (an exact 0 added).
                const __m128 d = _mm_min_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(u, u), _mm_mul_ps(v, v))), _mm_set1_ps(1.25f));
                alignas(16) qint32 at[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(at),
                                _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(d, _mm_set1_ps(1023.0f)), _mm_set1_ps(0.5f))));
                u = _mm_add_ps(u, stepU);
                v = _mm_add_ps(v, stepV);
                __m128 p = _mm_set_ps(profile[size_t(at[3])], profile[size_t(at[2])], profile[size_t(at[1])],
                                      profile[size_t(at[0])]);
                if (k == firstBlock || k == lastBlock) {
                    const int lo = k == firstBlock ? from & 3 : 0;
                    const int hi = k == lastBlock ? to & 3 : 3;
                    p = _mm_and_ps(p, _mm_and_ps(_mm_castsi128_ps(kFrom[lo]), _mm_castsi128_ps(kUpTo[hi])));
                }
                _mm_storeu_ps(block, _mm_add_ps(_mm_loadu_ps(block), _mm_mul_ps(vb, p)));
                _mm_storeu_ps(block + 4, _mm_add_ps(_mm_loadu_ps(block + 4), _mm_mul_ps(vg, p)));
                _mm_storeu_ps(block + 8, _mm_add_ps(_mm_loadu_ps(block + 8), _mm_mul_ps(vr, p)));
                _mm_storeu_ps(block + 12, _mm_add_ps(_mm_loadu_ps(block + 12), _mm_mul_ps(va, p)));
            }
            dirtyTop_ = std::min(dirtyTop_, y);
            dirtyBottom_ = std::max(dirtyBottom_, y);
            dirtyLeft_ = std::min(dirtyLeft_, from);
            dirtyRight_ = std::max(dirtyRight_, to);
        }
    }

    // Lays what was added with Plus (the canvas's clip applies) and clears the sum.
    void lay(canvas::Canvas& canvas) {
        if (dirtyTop_ > dirtyBottom_) {
            return;
        }
        const QRect pixels(QPoint(dirtyLeft_, dirtyTop_ - rect_.top()), QPoint(dirtyRight_, dirtyBottom_ - rect_.top()));
        const int width = rect_.width();
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            float* block = sum_.data() + (size_t(y) * size_t(blocks_) + size_t(pixels.left() >> 2)) * 16;
            auto* out = reinterpret_cast<quint32*>(image_.scanLine(y));
            for (int k = pixels.left() >> 2; k <= pixels.right() >> 2; ++k, block += 16) {
                __m128 p0 = _mm_loadu_ps(block);
                __m128 p1 = _mm_loadu_ps(block + 4);
                __m128 p2 = _mm_loadu_ps(block + 8);
                __m128 p3 = _mm_loadu_ps(block + 12);
                _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
                _mm_storeu_ps(block, _mm_setzero_ps());
                _mm_storeu_ps(block + 4, _mm_setzero_ps());
                _mm_storeu_ps(block + 8, _mm_setzero_ps());
                _mm_storeu_ps(block + 12, _mm_setzero_ps());
                // As the canvas rounds a premultiplied pixel: each channel to the nearest byte within
                // 0..255, colour channels never above alpha.
                const auto bytes = [](__m128 pixel) {
                    const __m128 clamped = _mm_min_ps(_mm_max_ps(pixel, _mm_setzero_ps()), _mm_set1_ps(1.0f));
                    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
                };
                const auto capped = [](__m128i two) {
                    return _mm_min_epi16(two, _mm_shufflehi_epi16(_mm_shufflelo_epi16(two, 0xFF), 0xFF));
                };
                const __m128i four = _mm_packus_epi16(capped(_mm_packs_epi32(bytes(p0), bytes(p1))),
                                                      capped(_mm_packs_epi32(bytes(p2), bytes(p3))));
                if (4 * k + 4 <= width) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k), four);
                } else {
                    alignas(16) quint32 last[4];
                    _mm_store_si128(reinterpret_cast<__m128i*>(last), four);
                    std::copy(last, last + (width - 4 * k), out + 4 * k);
                }
            }
        }
        canvas::Paint plus;
        plus.blendMode = BlendMode::Plus;
        const QRect dirty = pixels.translated(rect_.topLeft());
        canvas.drawImageRect(image_, QRectF(pixels), device_.inverted().mapRect(QRectF(dirty)), plus);
        clearDirty();
    }

    qsizetype bytes() const { return image_.sizeInBytes() + qsizetype(sum_.size() * sizeof(float)); }

private:
    // The alpha of the white ramp a GlowRamp of `core` draws its sprite from, as the engine shades it.
    static Profile profileOf(double core) {
        const std::array<quint32, 1024>& ramp = GlowPixels::rampOf(GlowRamp::gradientOf(0xFFFFFFFFu, core));
        Profile out{};
        for (size_t i = 0; i < ramp.size(); ++i) {
            out[i] = float(ramp[i] >> 24) * (1.0f / 255.0f);
        }
        return out;
    }

    Profile flames_;
    Profile sparks_;
    QTransform device_;
    QRectF area_;
    void clearDirty() {
        dirtyLeft_ = dirtyTop_ = std::numeric_limits<int>::max();
        dirtyRight_ = dirtyBottom_ = std::numeric_limits<int>::min();
    }

    // Lane masks of a block: lanes from i on, lanes up to i.
    static inline const __m128i kFrom[4] = {_mm_set_epi32(-1, -1, -1, -1), _mm_set_epi32(-1, -1, -1, 0),
                                            _mm_set_epi32(-1, -1, 0, 0), _mm_set_epi32(-1, 0, 0, 0)};
    static inline const __m128i kUpTo[4] = {_mm_set_epi32(0, 0, 0, -1), _mm_set_epi32(0, 0, -1, -1),
                                            _mm_set_epi32(0, -1, -1, -1), _mm_set_epi32(-1, -1, -1, -1)};

    QRect rect_;  // the device pixels of the sum and the image
    // The pixels added to since the last lay: columns from the rectangle's left, device rows.
    int dirtyLeft_ = 0, dirtyRight_ = 0, dirtyTop_ = 0, dirtyBottom_ = 0;
    // Blocks of four pixels along a row, each four planes of four floats in a pixel's byte order
    // (b, g, r, a): a block's four pixels take one sample of the profile and one add a channel.
    int blocks_ = 0;
    std::vector<float> sum_;
    QImage image_;
};

HearthfirePlate::~HearthfirePlate() = default;

HearthfirePlate::HearthfirePlate()
    : TablePlate("nameplate.hearth"),
      flameRamp_({0x00500A02u, 0xFF8E1604u, 0xFFE23E0Cu, 0xFFFF8A1Eu, 0xFFFFCF66u, 0xFFFFF4D8u}, 0.3),
      sparkRamp_({0xFFFFF4C2u, 0xFFFFC14Du, 0xFFFF6A1Fu, 0xFFB0230Cu}),
      spritePaint_(lightPaint()),
      glowPaint_(lightPaint()),
      flames_(flameRamp_),
      sparks_(sparkRamp_),
      light_(std::make_unique<PuffLight>(flameRamp_, sparkRamp_)) {}

QPointF HearthfirePlate::fire(const PlateShape& shape) {
    return {shape.width() - 1.55 * shape.unit(), 0.8 * shape.height()};
}

QRectF HearthfirePlate::opening(const PlateShape& shape) {
    const QPointF F = fire(shape);
    const double u = shape.unit();
    return QRectF(QPointF(F.x() - 1.15 * u, 0.12 * shape.height()),
                  QPointF(F.x() + 1.15 * u, 0.94 * shape.height()));
}

canvas::Path HearthfirePlate::archPath(const PlateShape& shape, double g) {
    const QRectF O = opening(shape);
    const double ow = O.width();
    const double ys = O.top() + 0.22 * ow;
    Path path;
    path.moveTo(O.left() - g, O.bottom());
    path.lineTo(O.left() - g, ys);
    path.quadraticBezierTo(O.center().x(), O.top() - 0.06 * ow - 1.6 * g, O.right() + g, ys);
    path.lineTo(O.right() + g, O.bottom());
    path.close();
    return path;
}

double HearthfirePlate::tongueHeight(int b) {
    return b == 4 ? 1.2 : 0.62 + 0.42 * hash01(579, b);
}

QPointF HearthfirePlate::logCentre(const PlateShape& shape, int k) {
    const double u = shape.unit();
    const double h = shape.height();
    const QPointF F = fire(shape);
    const double L = kLogs[k][2] * u;
    const double T = kLogs[k][3] * h;
    const double theta = kLogs[k][4];
    return {F.x() + kLogs[k][0] * u,
            std::min(F.y() + 0.06 * h + kLogs[k][1] * h,
                     0.93 * h - (std::sin(std::abs(theta)) * L / 2 + std::cos(theta) * T / 2))};
}

std::pair<QPointF, double> HearthfirePlate::spark(const PlateShape& shape, int i, double t) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const QPointF F = fire(shape);
    const double P = 2.4 + 1.6 * hash01(580, i);
    const double ph = frac(t / P + hash01(581, i));
    const double x = F.x() + (hash01(582, i) - 0.5) * 1.4 * u +
                     std::sin(2 * kPi * 1.2 * ph + i) * 0.18 * u * ph - 0.3 * u * ph;
    const double y = F.y() - 0.1 * h - 0.6 * h * ph;
    const double alpha = bump(std::min(1.4 * ph, 1.0)) * std::clamp((x - 0.2 * w) / (0.2 * w), 0.0, 1.0);
    return {QPointF(x, y), alpha};
}

void HearthfirePlate::paintStill(canvas::Canvas& canvas, const PlateShape& shape) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const double s = shape.scale();
    const QPointF F = fire(shape);
    const QRectF O = opening(shape);
    const double ow = O.width();
    const QRectF all = shape.rect();

    fillAcross(canvas, all, {0xFF0A0504u, 0xFF150906u, 0xFF1C0B07u}, {0, 0.5, 1});
    canvas.saveLayer(all, Paint());
    const QRectF B(QPointF(w - 6.6 * u, 0), QPointF(w, h));
    canvas.drawRect(B, paintOf(0xFF1C0B06u));
    const double d = 0.42 * u;
    const double e = 0.8 * s;
    for (int r = 0; r < 7; ++r) {
        const double yt = r * h / 7 + 0.6;
        const double yb = yt + h / 7 - 1.2;
        for (double x = (w - 6.6 * u) - (r % 2 == 1 ? d / 2 : 0); x < w + d; x += d) {
            const QRectF brick(QPointF(x + 0.6, yt), QPointF(x + d - 0.6, yb));
            canvas.drawRRect(
                canvas::RRect::fromRectAndRadius(brick, e),
                paintOf(Color::lerp(0xFF7A3A22u, 0xFF9A4E2Cu, hash01(560, 97 * r + std::lround(x / d)))));
            canvas.drawRect(QRectF(brick.topLeft(), QPointF(brick.right(), yt + 0.6 * s)),
                            paintOf(0x33FFC8A0u));
            canvas.drawRect(QRectF(QPointF(brick.left(), yb - e), brick.bottomRight()), paintOf(0x40000000u));
        }
    }
    canvas.drawRect(B, gradientPaint(radial(F + QPointF(0, -0.15 * h),
                                            {0x00000000u, 0x8C000000u, 0xF0000000u}, 4.6 * u, {0, 0.45, 1})));
    Paint fade =
        gradientPaint(linear(QPointF(w - 6.4 * u, 0), QPointF(w - 4 * u, 0), {0x00000000u, 0xFF000000u}));
    fade.blendMode = BlendMode::DstIn;
    canvas.drawRect(all, fade);
    canvas.restore();

    const double g = 0.085 * h;
    const Path R = Path::combine(canvas::PathOp::Difference, archPath(shape, g), archPath(shape));
    canvas.drawPath(R, gradientPaint(radial(F + QPointF(0, -0.2 * h), {0xFFB08A6Eu, 0xFF7A5E4Cu, 0xFF3A2C24u},
                                            0.75 * ow, {0, 0.55, 1})));
    const Paint joint = strokeOf(0.7 * s, 0xB3241812u);
    canvas.drawPath(R, joint);
    const double ys = O.top() + 0.22 * ow;
    const auto archAt = [&](double p, double grow) {
        const QPointF P0(O.left() - grow, ys);
        const QPointF P1(O.center().x(), O.top() - 0.06 * ow - 1.6 * grow);
        const QPointF P2(O.right() + grow, ys);
        return (1 - p) * (1 - p) * P0 + 2 * (1 - p) * p * P1 + p * p * P2;
    };
    for (int i = 1; i <= 8; ++i) {
        canvas.drawLine(archAt(i / 9.0, 0), archAt(i / 9.0, g), joint);
    }
    const double j = 0.0425 * h;
    for (const double x : {O.left() - j, O.right() + j}) {
        for (double y = O.top() + 0.22 * ow + 0.12 * h; y < O.bottom(); y += 0.14 * h) {
            canvas.drawLine(QPointF(x - j, y), QPointF(x + j, y), joint);
        }
    }
    canvas.drawPath(archPath(shape),
                    gradientPaint(radial(F + QPointF(0, -0.1 * h), {0xFF3A1408u, 0xFF140604u, 0xFF070302u},
                                         0.7 * ow, {0, 0.5, 1})));
    canvas.drawRect(QRectF(QPointF(O.left() - 0.3 * u, O.bottom()), QPointF(O.right() + 0.3 * u, h)),
                    verticalPaint(O.bottom(), h, {0xFF4A2414u, 0xFF1E0D07u}));
    blurred(
        canvas, all, [&] { softGlow(canvas, F, 0x73FF6418u, 2.6 * u); }, 4 * s);
    blurred(
        canvas, O,
        [&] {
            for (int i = 0; i < 18; ++i) {
                canvas.drawCircle(
                    QPointF(F.x() + (hash01(562, i) - 0.5) * 2.2 * u, (0.86 + 0.06 * hash01(563, i)) * h),
                    (1.6 + 2.2 * hash01(564, i)) * s,
                    paintOf(Color::lerp(0xFFFF7A1Eu, 0xFFB0230Cu, hash01(565, i))));
            }
        },
        1.5 * s);
}

void HearthfirePlate::paintLogs(canvas::Canvas& canvas, const PlateShape& shape) {
    const double h = shape.height();
    const double u = shape.unit();
    const double s = shape.scale();
    const QPointF F = fire(shape);
    const QRectF O = opening(shape);
    canvas.save();
    canvas.clipRect(O);
    for (int k = 0; k < 3; ++k) {
        const double L = kLogs[k][2] * u;
        const double T = kLogs[k][3] * h;
        const QPointF c = logCentre(shape, k);
        canvas.save();
        canvas.translate(c.x(), c.y());
        canvas.rotate(kLogs[k][4]);
        Path outline;
        for (int i = 0; i <= 14; ++i) {
            const QPointF p(L * i / 14 - L / 2, -T / 2 + 0.22 * T * (noise1(600 + k, 0.9 * i) - 0.5));
            i == 0 ? outline.moveTo(p) : outline.lineTo(p);
        }
        outline.lineTo(L / 2 + 0.12 * T, -0.1 * T);
        outline.lineTo(L / 2 - 0.05 * T, 0.15 * T);
        for (int i = 14; i >= 0; --i) {
            outline.lineTo(L * i / 14 - L / 2, T / 2 + 0.18 * T * (noise1(610 + k, 0.9 * i) - 0.5));
        }
        outline.lineTo(-L / 2 - 0.1 * T, 0.12 * T);
        outline.lineTo(-L / 2 + 0.04 * T, -0.2 * T);
        outline.close();
        canvas.drawPath(outline,
                        verticalPaint(-T / 2, T / 2, {0xFF3A1C10u, 0xFF1A0A05u, 0xFF080302u}, {0, 0.35, 1}));
        canvas.save();
        canvas.clipPath(outline);
        canvas.drawRect(QRectF(QPointF(-L / 2, -0.62 * T), QPointF(L / 2, -0.05 * T)),
                        verticalPaint(-0.6 * T, -0.05 * T, {0xFFFFA347u, 0x99E8601Cu, 0x00C2400Eu}));
        canvas.drawRect(
            QRectF(QPointF(-L / 2, -T), QPointF(L / 2, T)),
            gradientPaint(linear(QPointF(-L / 2, 0), QPointF(L / 2, 0),
                                 {0xB3000000u, 0x00000000u, 0x00000000u, 0xB3000000u}, {0, 0.3, 0.7, 1})));
        const Paint crack = strokeOf(0.4 * s, 0x4D000000u, canvas::StrokeCap::Round);
        for (int j = 0; j < 4; ++j) {
            const double cx = (hash01(590, j + 11 * k) - 0.5) * 0.75 * L;
            const double cy = (0.4 * hash01(591, j + 11 * k) - 0.2) * T;
            canvas.drawLine(QPointF(cx, cy - 0.14 * T), QPointF(cx + 0.06 * T, cy + 0.14 * T), crack);
        }
        const Paint split = strokeOf(0.55 * s, 0xFFFF8A2Au, canvas::StrokeCap::Round);
        for (int j = 0; j < 2; ++j) {
            const double cx = (hash01(592, j + 7 * k) - 0.5) * 0.55 * L;
            const double hl = (0.18 + 0.1 * hash01(595, j + 7 * k)) * T;
            const double cy = -(0.22 + 0.12 * hash01(593, j + 7 * k)) * T;
            canvas.drawLine(QPointF(cx - hl, cy), QPointF(cx + hl, cy + 0.04 * T), split);
        }
        canvas.restore();
        if (k > 0) {
            const double ex = k == 1 ? -L / 2 + 0.1 * T : L / 2 - 0.1 * T;
            const QRectF end(QPointF(ex - T / 4, -0.46 * T), QPointF(ex + T / 4, 0.46 * T));
            canvas.drawOval(end, paintOf(0xFF3A2014u));
            canvas.drawOval(end.adjusted(0.14 * T, 0.14 * T, -0.14 * T, -0.14 * T),
                            strokeOf(0.4 * s, 0x80201008u));
            canvas.drawOval(end, strokeOf(0.6 * s, 0x99D2581Eu));
        }
        canvas.restore();
    }
    canvas.restore();
    blurred(
        canvas, O,
        [&] {
            for (int i = 0; i < 16; ++i) {
                const QPointF c(F.x() + (hash01(595, i) - 0.5) * 2.3 * u, (0.9 + 0.04 * hash01(596, i)) * h);
                const double ow = (2.2 + 2.4 * hash01(598, i)) * s;
                const double oh = (1.4 + 1.2 * hash01(599, i)) * s;
                canvas.drawOval(QRectF(c.x() - ow / 2, c.y() - oh / 2, ow, oh),
                                paintOf(Color::lerp(0xFFFFB347u, 0xFF9A1E08u, hash01(597, i))));
            }
        },
        0.8 * s);
    blurred(
        canvas, O, [&] { ellipseGlow(canvas, QPointF(F.x(), 0.93 * h), 0xCCFF7A22u, u, 0.06 * h); }, s);
}

void HearthfirePlate::paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    const double h = shape.height();
    const double u = shape.unit();
    const double s = shape.scale();
    const QPointF F = fire(shape);
    // Both glows only flicker: laid from their kept pixels at the frame's opacity (that of the colour
    // the glow would have been drawn in).
    const auto glow = [&](FadingPixels& kept, QPointF centre, Color colour, double rx, double ry) {
        if (colour.opacity() <= 0.003) {
            return;
        }
        const bool laid = kept.lay(canvas, centre, QSizeF(rx, ry), canvas.localClipBounds(), colour.opacity(), BlendMode::Plus, 0,
                                   [&](canvas::Canvas& on) { ellipseGlow(on, QPointF(), colour.opaque(), rx, ry, &glowPaint_); });
        if (!laid) {
            ellipseGlow(canvas, centre, colour, rx, ry, &glowPaint_);
        }
    };
    glow(fireGlow_, F + QPointF(0, -0.1 * h),
         rgbo(255, 110, 30, 0.16 + 0.12 * noise1(570, 1.6 * t) + 0.06 * noise1(571, 5 * t)), 2.4 * u, 2.4 * u);
    const Path arch = archPath(shape);
    canvas.save();
    canvas.clipPath(arch);
    glow(bedGlow_, F + QPointF(0, 0.02 * h), rgbo(255, 170, 70, 0.3 + 0.12 * noise1(578, 3 * t)), 1.15 * u,
         0.13 * h);
    // Every puff is one sprite of one additive batch: the sum does not depend on the order.
    const QRectF archBounds = arch.bounds();
    const bool byHand = light_->begin(canvas, archBounds);
    if (!byHand) {
        flames_.begin(canvas, spritePaint_);
    }
    const auto puff = [&](QPointF p, double r, double heat, double alpha, double angle, double stretch) {
        if (!byHand) {
            flames_.add(p, r, heat, alpha, angle, stretch);
        } else if (alpha > 0.004 && r > 0.05) {  // as the batch skips them
            light_->add(light_->flames(), quint32(flameRamp_.vertexColor(heat, alpha)), p, r, angle, stretch);
        }
    };
    for (int b = 0; b < 9; ++b) {
        const double c = (b - 4) / 4.0;
        const double xb = F.x() + 0.85 * u * c + 0.12 * u * (hash01(572, b) - 0.5);
        const double life = 0.85 + 0.35 * hash01(573, b);
        const double phase = hash01(574, b);
        const double m = tongueHeight(b);
        for (int n = 0; n < 13; ++n) {
            const double v = (n + phase) / 13 + t / life;
            const double k = std::floor(v);
            const double a = v - k;
            const double tb = t - a * life;
            const double len =
                h * (0.4 + 0.42 * (1 - std::abs(c))) * (0.65 + 0.5 * noise1(575, 2.2 * tb + 1.9 * b)) * m;
            const double offset = (hash01(577, 13 * std::int64_t(k) + n) - 0.5) * 0.1 * u;
            const auto at = [&](double q) {
                return QPointF(
                    xb + (noise1(576 + b, 2.1 * t - 2 * q + 1.7 * b) - 0.5) * 0.32 * h * std::pow(q, 1.3) +
                        offset,
                    F.y() - len * std::pow(q, 1.5));
            };
            const QPointF p = at(a);
            const QPointF next = at(std::min(a + 0.04, 1.0));
            const QPointF dir = next - p;
            const double angle =
                std::hypot(dir.x(), dir.y()) < 1e-6 ? -kPi / 2 : std::atan2(dir.y(), dir.x());
            const double young = std::min(a / 0.06, 1.0);
            const double r =
                h * (0.12 + 0.08 * (1 - std::abs(c))) * std::pow(1 - a, 1.05) * std::min(5 * a + 0.55, 1.0);
            puff(p, r, std::pow(1 - a, 0.95), 0.58 * young * std::pow(1 - a, 0.35), angle, 2 * a + 1.25);
            if (a < 0.4) {
                puff(p, 0.6 * r, 1, 0.32 * (1 - a / 0.4) * young, angle, 1.4);
            }
        }
    }
    if (byHand) {
        light_->lay(canvas);
    } else {
        flames_.flush();
    }
    canvas.restore();
    drawImageOver(canvas,
                  texture(shape, QStringLiteral("logs"), shape.size,
                          [shape](canvas::Canvas& c) { paintLogs(c, shape); }),
                  shape.rect());
    canvas.save();
    canvas.clipPath(arch);
    const bool sparksByHand = light_->begin(canvas, archBounds);
    if (!sparksByHand) {
        sparks_.begin(canvas, spritePaint_);
    }
    const auto sparkPuff = [&](QPointF p, double r, double heat, double alpha) {
        if (!sparksByHand) {
            sparks_.add(p, r, heat, alpha);
        } else if (alpha > 0.004 && r > 0.05) {
            light_->add(light_->sparks(), quint32(sparkRamp_.vertexColor(heat, alpha)), p, r, 0, 1);
        }
    };
    for (int i = 0; i < 16; ++i) {
        const auto [p, alpha] = spark(shape, i, t);
        if (alpha <= 0.01) {
            continue;
        }
        const double ph = frac(t / (2.4 + 1.6 * hash01(580, i)) + hash01(581, i));
        const double z = (1 - 0.5 * ph) * s;
        sparkPuff(p, 4.5 * z, 0.85 * ph, 0.8 * alpha);
        sparkPuff(p, 1.4 * z, 0.5 * ph, alpha);
    }
    if (sparksByHand) {
        light_->lay(canvas);
    } else {
        sparks_.flush();
    }
    canvas.restore();
}

std::unique_ptr<NameplateArt> makeHearthfirePlate() {
    return std::make_unique<HearthfirePlate>();
}

}  // namespace zt::cosmetics
