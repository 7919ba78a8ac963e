// The light effects round the head: sparkles, hearts, the halo, the orbits, the crown and the notes.

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>

#include "core/cosmetics/avatar_effects.h"
#include "core/cosmetics/borders/ring_pixels.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/decoration_pass.h"
#include "core/cosmetics/nameplate_kit.h"
#include "core/cosmetics/soft_disc.h"
#include "libs/canvas/blur.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/rrect.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;
using canvas::Path;

namespace {

constexpr double kTau = 2 * M_PI;

// The life phase of a particle: f in [0, 1) and the life count k.
struct Life {
    double f;
    std::int64_t k;
};

Life lifeOf(double u) {
    const double k = std::floor(u);
    return {u - k, std::int64_t(k)};
}

// Fade in over `in`, out over the last `out` of a life.
double fade(double f, double in, double out) {
    if (f < in) {
        return f / in;
    }
    if (f > 1 - out) {
        return (1 - f) / out;
    }
    return 1;
}

QRectF centred(QPointF c, double w, double h) {
    return {c.x() - w / 2, c.y() - h / 2, w, h};
}

// The blurred disc a circle of `radius` under a mask filter of `sigma` draws on a canvas of
// `deviceScale`, as a radial gradient over the unit circle in `opaque`, clear at `reach` (logical
// units): the canvas blurs from 2 device pixels on with three boxes, whose spread is a little off the
// sigma asked for, and the disc's profile follows the spread the boxes have.
struct DiscShade {
    std::shared_ptr<const canvas::Shader> shader;
    double reach = 0;
};

DiscShade blurredDisc(Color opaque, double sigma, double radius, double deviceScale) {
    const double onDevice = sigma * deviceScale;
    if (onDevice >= 2 && deviceScale > 0) {
        const canvas::BoxPasses boxes = canvas::boxPassesForSigma(onDevice);
        double variance = 0;
        for (const canvas::BoxFilter& box : boxes.pass) {
            variance += (double(box.size) * box.size - 1) / 12;
        }
        sigma = std::sqrt(variance) / deviceScale;
    }
    const double softness = sigma / radius;
    const double reach = 1 + 3 * softness;
    // The profile sampled finely (its edge spans many pixels), opaque; a frame lays it at the glow's
    // opacity.
    std::vector<Color> colours;
    std::vector<double> stops;
    constexpr int kSteps = 48;
    for (int k = 0; k <= kSteps; ++k) {
        const double x = reach * k / kSteps;
        colours.push_back(opaque.withOpacity(k == kSteps ? 0.0 : SoftDisc::covered(x, softness)));
        stops.push_back(double(k) / kSteps);
    }
    return {canvas::Shader::radial(QPointF(0, 0), 1, std::move(colours), std::move(stops)), reach * radius};
}

// `paint` (its shader a `blurredDisc`'s) over the square round `at` out to the disc's `reach`, laid on
// whole device pixels. The gradient is clear at its reach, so the square shows the disc: one span a
// row, where a disc's antialiased rim cuts each row into several, and QPainter hands a fill of 96
// spans or more to its fill threads and waits for them.
void layBlurredDisc(canvas::Canvas& canvas, QPointF at, double reach, const canvas::Paint& paint,
                    const QTransform& toDevice) {
    const QRectF square(at.x() - reach, at.y() - reach, 2 * reach, 2 * reach);
    const QRectF d = toDevice.mapRect(square);
    const QRectF whole =
        toDevice.inverted().mapRect(QRectF(QPointF(std::floor(d.left()), std::floor(d.top())),
                                           QPointF(std::ceil(d.right()), std::ceil(d.bottom()))));
    canvas.save();
    canvas.translate(at.x(), at.y());
    canvas.scale(reach);
    canvas.drawRect(QRectF((whole.left() - at.x()) / reach, (whole.top() - at.y()) / reach,
                           whole.width() / reach, whole.height() / reach),
                    paint);
    canvas.restore();
}

}  // namespace

// ---- Sparkle ----

SparkleEffect::SparkleEffect() : body_(fillPaint()), glow_(fillPaint()) {}

void SparkleEffect::paintFront(canvas::Canvas& canvas, QPointF c, double r, double t) {
    if (!timed_) {
        for (int i = 0; i < 6; ++i) {
            period_[i] = 1.3 + (2.3 - 1.3) * hash01(i, 1);
            offset_[i] = 3 * hash01(i, 2);
        }
        timed_ = true;
    }
    if (r != prepared_) {
        prepared_ = r;
        glow_.maskFilter = glow(std::max(0.09 * r, 1.2));
    }
    static constexpr Color kPalette[3] = {0xFFFFFFFF, 0xFFFFF1A8, 0xFFCDEFFF};
    for (int i = 0; i < 6; ++i) {
        const Life life = lifeOf((t + offset_[i]) / period_[i]);
        const std::int64_t n = life.k + 131 * i;
        const double a = kTau * hash01(n, 3);
        const double rho = (0.5 + 0.78 * hash01(n, 4)) * r;
        const QPointF p = polar(c, a, rho);
        const double s0 = std::max((0.1 + (0.21 - 0.1) * hash01(n, 5)) * r, 1.6);
        const double e = bump(life.f);
        const double s = s0 * e;
        if (s < 0.3) {
            continue;
        }
        const Color colour = kPalette[i % 3];
        glow_.color = colour.withOpacity(0.55 * e);
        canvas.drawCircle(p, 0.8 * s, glow_);
        body_.color = colour;
        drawUnit(canvas, unitSparkle(), body_, p, 0.9 * life.f, s);
        body_.color = Color(0xFFFFFFFF);
        canvas.drawCircle(p, 0.16 * s, body_);
    }
}

// ---- Hearts ----

HeartsEffect::HeartsEffect()
    : body_(fillPaint()), highlight_(fillPaint()), glow_(fillPaint()), softGlow_(fillPaint()) {}

void HeartsEffect::paintFront(canvas::Canvas& canvas, QPointF c, double r, double t) {
    if (r != prepared_) {
        prepared_ = r;
        glowSigma_ = std::max(0.1 * r, 1.2);
        glow_.maskFilter = glow(glowSigma_);
        glows_.clear();
    }
    const std::optional<QTransform> device = handLaidDevice(canvas, {.upright = true, .evenScale = true});
    const double deviceScale = device ? device->m11() : 0;
    const QTransform toDevice =
        canvas.getTransform() * QTransform::fromScale(canvas.deviceScale(), canvas.deviceScale());
    static constexpr Color kPalette[3] = {0xFFFF4D8D, 0xFFFF7AA8, 0xFFFF2E63};
    const double d = std::max(0.16 * r, 2.2);
    for (int i = 0; i < 4; ++i) {
        const Life life = lifeOf((2.6 * i / 4 + t) / 2.6);
        const double f = life.f;
        const double a = fade(f, 0.15, 0.4);
        const double theta = kTau * f;
        const double x =
            c.x() + (1.56 * hash01(i + 7 * life.k, 1) - 0.78) * r + 0.14 * r * std::sin(1.1 * theta + i);
        const double y = c.y() + 0.6 * r - 1.4 * r * f;
        const double s = d * (0.55 + 0.6 * std::min(3 * f, 1.0));
        const double tilt = 0.3 * std::sin(theta + i);
        const Color colour = kPalette[i % 3];
        const qint64 sixteenths = device ? std::llround(1.1 * s * deviceScale * 16) : 0;
        if (sixteenths > 0) {
            const auto key = std::make_tuple(i % 3, sixteenths, deviceScale);
            const Glow* shade = glows_.find(key);
            if (shade == nullptr) {
                DiscShade disc =
                    blurredDisc(colour, glowSigma_, double(sixteenths) / (16 * deviceScale), deviceScale);
                shade = &glows_.insert(key, Glow{std::move(disc.shader), disc.reach});
            }
            softGlow_.shader = shade->shader;
            softGlow_.color = Color(0xFFFFFFFFu).withOpacity(0.5 * a);
            layBlurredDisc(canvas, {x, y}, shade->reach, softGlow_, toDevice);
        } else {
            glow_.color = colour.withOpacity(0.5 * a);
            canvas.drawCircle({x, y}, 1.1 * s, glow_);
        }
        body_.color = colour.withOpacity(a);
        drawUnit(canvas, unitHeart(), body_, {x, y}, tilt, s);
        highlight_.color = Color(0xFFFFFFFF).withOpacity(0.75 * a);
        canvas.drawCircle({x - 0.45 * s, y - 0.42 * s}, 0.18 * s, highlight_);
    }
}

// ---- Halo ----

HaloEffect::HaloEffect()
    : glowRing_(strokePaint()),
      backArc_(strokePaint()),
      frontArc_(strokePaint()),
      highlight_(strokePaint()),
      haze_(fillPaint()),
      sparkle_(fillPaint()) {}

void HaloEffect::ensure(double r) {
    if (r == prepared_) {
        return;
    }
    prepared_ = r;
    phases_.clear();
    const double b = std::max(0.085 * r, 1.3);
    base_ = b;
    glowRing_.color = Color(0xCCFFD86B);
    glowRing_.strokeWidth = 2 * b;
    glowRing_.maskFilter = glow(1.3 * b + 0.8);
    backArc_.color = Color(0xFFD9A62E);
    backArc_.strokeWidth = b;
    frontArc_.color = Color(0xFFFFE27A);
    frontArc_.strokeWidth = b;
    highlight_.color = Color(0xE6FFFFFF);
    highlight_.strokeWidth = std::max(0.35 * b, 0.5);
    haze_.maskFilter = glow(0.25 * r + 1);
}

QRectF HaloEffect::ringAt(QPointF c, double r, double t) {
    const QPointF middle(c.x(), c.y() - 0.98 * r + 0.045 * r * std::sin(kTau * 0.45 * t));
    return centred(middle, 1.22 * r, 0.34 * r);
}

namespace {

// Eighths of a device pixel: a shift of at most a sixteenth moves the halo's soft edges (blurred by
// three device pixels or more) by well under 1/255.
constexpr int kPhases = 8;

}  // namespace

const HaloEffect::GlowPhase& HaloEffect::phaseAt(int qx, int qy, double scale, QSizeF ring) {
    for (const GlowPhase& phase : phases_) {
        if (phase.qx == qx && phase.qy == qy) {
            return phase;
        }
    }
    if (phases_.size() >= size_t(kPhases * kPhases)) {
        phases_.erase(phases_.begin());
    }
    const double r = prepared_;
    const double grow = 0.08 * r;
    const double hazeSigma = haze_.maskFilter->sigma * scale;
    const double ringSigma = glowRing_.maskFilter->sigma * scale;
    const int reach = std::max(canvas::blurReach(hazeSigma), canvas::blurReach(ringSigma));
    origin_ = int(std::ceil(scale * std::max(grow, base_))) + reach + 2;
    const QTransform toMask(scale, 0, 0, scale, origin_ + double(qx) / kPhases,
                            origin_ + double(qy) / kPhases);
    // The shapes as the canvas makes them: the oval, and the stroke's outline made in local space.
    const QRectF local(QPointF(0, 0), ring);
    canvas::Path hazeOval;
    hazeOval.addOval(local.adjusted(-grow, -grow, grow, grow));
    canvas::Path ringOval;
    ringOval.addOval(local);
    QPen pen(QBrush(), glowRing_.strokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::SvgMiterJoin);
    pen.setMiterLimit(glowRing_.strokeMiterLimit);
    QPainterPath ringOutline = QPainterPathStroker(pen).createStroke(ringOval.qpath());
    ringOutline.setFillRule(Qt::WindingFill);
    QPainterPath hazePath = toMask.map(hazeOval.qpath());
    hazePath.setFillRule(hazeOval.qpath().fillRule());
    ringOutline = toMask.map(ringOutline);
    const QSize size(int(std::ceil(scale * (ring.width() + 2 * std::max(grow, base_)))) + 2 * origin_ + 2,
                     int(std::ceil(scale * (ring.height() + 2 * std::max(grow, base_)))) + 2 * origin_ + 2);
    const auto coverage = [&](const QPainterPath& path, double sigma) {
        QImage mask(size, QImage::Format_Alpha8);
        mask.fill(0);
        {
            QPainter p(&mask);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.fillPath(path, Qt::white);
        }
        canvas::blurMask(mask, sigma, sigma);
        return mask;
    };
    phases_.push_back({qx, qy, coverage(hazePath, hazeSigma), coverage(ringOutline, ringSigma)});
    return phases_.back();
}

bool HaloEffect::drawBakedGlows(canvas::Canvas& canvas, const QRectF& ring, double hazeOpacity) {
    // Only onto pixels: a recording or a log gets the shapes (a picture may be replayed anywhere).
    if (dynamic_cast<canvas::RasterCanvas*>(&canvas) == nullptr) {
        return false;
    }
    const QTransform ctm = canvas.getTransform();
    const double k = canvas.deviceScale();
    if (ctm.type() > QTransform::TxScale || ctm.m11() != ctm.m22() || !(ctm.m11() > 0) || !(k > 0) ||
        !haze_.maskFilter || !glowRing_.maskFilter) {
        return false;
    }
    const double scale = ctm.m11() * k;
    if (scale != phaseScale_) {
        phaseScale_ = scale;
        phases_.clear();
    }
    const QTransform toDevice = ctm * QTransform::fromScale(k, k);
    const QPointF at = toDevice.map(ring.topLeft());
    if (!(std::abs(at.x()) < 1e6 && std::abs(at.y()) < 1e6)) {
        return false;
    }
    double ix = std::floor(at.x());
    double iy = std::floor(at.y());
    int qx = int(std::lround((at.x() - ix) * kPhases));
    int qy = int(std::lround((at.y() - iy) * kPhases));
    if (qx == kPhases) {
        qx = 0;
        ix += 1;
    }
    if (qy == kPhases) {
        qy = 0;
        iy += 1;
    }
    const GlowPhase& phase = phaseAt(qx, qy, scale, ring.size());
    const QSize size = phase.haze.size();
    const QRectF target =
        toDevice.inverted().mapRect(QRectF(ix - origin_, iy - origin_, size.width(), size.height()));
    // One draw each, as the blurred shapes were: under a soft clip each draw is blended by the clip's
    // edge on its own.
    canvas::Paint paint;
    paint.filterQuality = canvas::FilterQuality::None;
    // An image is coloured from its coverage only when its place or colour changed: beside a border
    // the back is laid twice a frame (once per side of the rim) from the same place.
    const auto draw = [&](Coloured& image, const QImage& mask, Color colour, Color alpha) {
        const Coloured::Key key{qx, qy, scale, prepared_, colour.argb};
        if (image.image.size() != size || !(image.key == key)) {
            if (image.image.size() != size) {
                image.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
            }
            const float a = float(colour.opacity());
            const float r = float(colour.red()) * a, g = float(colour.green()) * a,
                        b = float(colour.blue()) * a;
            std::array<QRgb, 256> pixelOf;
            for (int v = 0; v < 256; ++v) {
                const float c = v / 255.0f;
                pixelOf[size_t(v)] = c == 0 ? 0
                                            : qRgba(int(r * c + 0.5f), int(g * c + 0.5f), int(b * c + 0.5f),
                                                    int(255 * a * c + 0.5f));
            }
            for (int y = 0; y < size.height(); ++y) {
                const uchar* m = mask.constScanLine(y);
                QRgb* out = reinterpret_cast<QRgb*>(image.image.scanLine(y));
                for (int x = 0; x < size.width(); ++x) {
                    out[x] = pixelOf[m[x]];
                }
            }
            image.key = key;
        }
        paint.color = alpha;
        canvas.drawImageRect(image.image, QRectF(QPointF(0, 0), QSizeF(size)), target, paint);
    };
    const Color hazeColour = Color(0xFFFFECAA).withOpacity(hazeOpacity);
    draw(hazeImage_, phase.haze, hazeColour.opaque(), Color(0xFFFFFFFF).withAlpha(hazeColour.alpha()));
    draw(ringImage_, phase.ring, glowRing_.color, Color(0xFFFFFFFF));
    return true;
}

void HaloEffect::paintBack(canvas::Canvas& canvas, QPointF c, double r, double t) {
    ensure(r);
    const QRectF ring = ringAt(c, r, t);
    const double hazeOpacity = 0.3 + 0.1 * std::sin(2 * t);
    if (!drawBakedGlows(canvas, ring, hazeOpacity)) {
        haze_.color = Color(0xFFFFECAA).withOpacity(hazeOpacity);
        const double grow = 0.08 * r;
        canvas.drawOval(ring.adjusted(-grow, -grow, grow, grow), haze_);
        canvas.drawOval(ring, glowRing_);
    }
    canvas.drawArc(ring, M_PI, M_PI, false, backArc_);
}

void HaloEffect::paintFront(canvas::Canvas& canvas, QPointF c, double r, double t) {
    ensure(r);
    const QRectF ring = ringAt(c, r, t);
    canvas.drawArc(ring, 0, M_PI, false, frontArc_);
    const double in = 0.1 * base_;
    canvas.drawArc(ring.adjusted(in, in, -in, -in), 0.5, 1.4, false, highlight_);
    const double s = std::max(0.07 * r, 1.2);
    for (int i = 0; i < 2; ++i) {
        const Life life = lifeOf(i / 2.0 + t / 2.1);
        const double e = bump(life.f);
        const double x = ring.left() + (0.15 + 0.7 * hash01(2 * life.k + i, 5)) * ring.width();
        const double y = ring.center().y() - 0.3 * r * life.f;
        sparkle_.color = Color(0xFFFFF0B4).withOpacity(e);
        drawUnit(canvas, unitSparkle(), sparkle_, {x, y}, 0, e * s);
    }
}

// ---- Orbit ----

namespace {

struct Orbit {
    double ax, ay, tilt, dir, period, dot;
    Color colour;
};

constexpr Orbit kOrbits[3] = {
    {1.28, 0.36, -0.35, +1, 3.4, 0.12, 0xFF5CF2FF},
    {1.2, 0.42, 0.55, -1, 4.6, 0.1, 0xFFFF6BE8},
    {1.32, 0.3, 1.3, +1, 6.1, 0.09, 0xFFFFD66B},
};

}  // namespace

OrbitEffect::OrbitEffect()
    : line_(strokePaint()),
      lineFill_(fillPaint()),
      dot_(fillPaint()),
      dotGlow_(fillPaint()),
      softGlow_(fillPaint()),
      dotCore_(fillPaint()) {
    line_.color = Color(0x47FFFFFF);
    lineFill_.color = line_.color;
    dotCore_.color = Color(0xFFFFFFFF);
}

void OrbitEffect::ensure(double r) {
    if (r == prepared_) {
        return;
    }
    prepared_ = r;
    line_.strokeWidth = std::max(0.02 * r, 0.5);
    glowSigma_ = std::max(0.1 * r, 1.2);
    dotGlow_.maskFilter = glow(glowSigma_);
    // The outline the raster canvas's stroker makes of each half orbit (butt caps, in the orbit's
    // turned frame), made once.
    QPen pen(QBrush(), line_.strokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::SvgMiterJoin);
    pen.setMiterLimit(line_.strokeMiterLimit);
    const QPainterPathStroker stroker(pen);
    for (int i = 0; i < 3; ++i) {
        const Orbit& o = kOrbits[i];
        for (int front = 0; front < 2; ++front) {
            Path arc;
            arc.arcTo(QRectF(-o.ax * r, -o.ay * r, 2 * o.ax * r, 2 * o.ay * r), front ? 0 : M_PI, M_PI, true);
            Path outline(stroker.createStroke(arc.qpath()));
            outline.setFillType(canvas::FillType::NonZero);
            lineOutlines_[i][front] = std::move(outline);
        }
    }
}

OrbitEffect::OrbitPoint OrbitEffect::pointAt(QPointF c, int i, double r, double theta) {
    const Orbit& o = kOrbits[i];
    const double ex = o.ax * r * std::cos(theta);
    const double ey = o.ay * r * std::sin(theta);
    const double ct = std::cos(o.tilt);
    const double st = std::sin(o.tilt);
    return {{c.x() + ex * ct - ey * st, c.y() + ex * st + ey * ct}, std::sin(theta)};
}

void OrbitEffect::orbits(canvas::Canvas& canvas, QPointF c, bool front, double r, double t) {
    ensure(r);
    // QPainter strokes a line no wider than a device pixel with its own hairline stroker, whose pixels
    // the filled outline would not give; so only wider lines are filled, and only on pixels.
    const QTransform ctm = canvas.getTransform();
    const double onDevice = line_.strokeWidth * canvas.deviceScale() *
                            std::sqrt(std::max(ctm.m11() * ctm.m11() + ctm.m21() * ctm.m21(),
                                               ctm.m12() * ctm.m12() + ctm.m22() * ctm.m22()));
    const bool plain =
        ctm.type() <= QTransform::TxScale && dynamic_cast<canvas::RasterCanvas*>(&canvas) != nullptr;
    const double deviceScale = std::abs(ctm.m11()) * canvas.deviceScale();
    const QTransform toDevice = ctm * QTransform::fromScale(canvas.deviceScale(), canvas.deviceScale());
    const bool filled = onDevice > 1.001 && plain;
    // A back lent the clip of its side of the rim, with filled lines, is composed by hand into one
    // image (the line outlines, dots and glows blended as the engine blends them), each piece cut by
    // the clip: the engine's fills of the long outlines under a path clip cost most of a frame. It
    // all lies within the decoration's square.
    const double half = decorationHalf(r);
    const QRectF square(c.x() - half, c.y() - half, 2 * half, 2 * half);
    const bool hand =
        backClip.path != nullptr && filled && clipHolds(canvas, square) && pass_.begin(canvas, square);
    bool clipped = false;
    if (hand) {
        pass_.clipFills(backClip.path, QTransform::fromTranslate(backClip.offset.x(), backClip.offset.y()));
    } else {
        clipped = clipToBackClip(canvas);
    }
    const auto circle = [&](QPointF at, double radius, const canvas::Paint& paint) {
        if (hand) {
            disc_.reset();
            disc_.addCircle(at, radius);
            pass_.fillPath(disc_, QTransform(), paint.color, false);
        } else {
            canvas.drawCircle(at, radius, paint);
        }
    };
    const bool keptLines = filled && !hand && clipHolds(canvas, square);
    for (int i = 0; i < 3; ++i) {
        const Orbit& o = kOrbits[i];
        if (hand) {
            QTransform local = QTransform::fromTranslate(c.x(), c.y());
            local.rotateRadians(o.tilt);
            pass_.fillPath(lineOutlines_[i][front ? 1 : 0], local, lineFill_.color, PassPixels::Lay::Over);
        } else if (!keptLines || !layKeptLine(canvas, i, front, c)) {
            canvas.save();
            canvas.translate(c.x(), c.y());
            canvas.rotate(o.tilt);
            if (filled) {
                canvas.drawPath(lineOutlines_[i][front ? 1 : 0], lineFill_);
            } else {
                canvas.drawArc(QRectF(-o.ax * r, -o.ay * r, 2 * o.ax * r, 2 * o.ay * r), front ? 0 : M_PI,
                               M_PI, false, line_);
            }
            canvas.restore();
        }
        const double head = o.dir * kTau * t / o.period + 2.1 * i;
        const double rho = std::max(o.dot * r, 1.4);
        const double g = front ? 1 : 0.55;
        for (int n = 7; n >= 0; --n) {
            const OrbitPoint p = pointAt(c, i, r, head - o.dir * 0.075 * n);
            if ((p.depth >= 0) != front) {
                continue;
            }
            const double size = rho * (front ? 1 : 0.82) * (n > 0 ? 0.7 * (1 - n / 8.0) : 1);
            // The head's glow reaches 2.1 sizes and three of its blur's sigmas.
            const double reach = n > 0 ? size : 2.1 * size + 3 * glowSigma_;
            if (!showsOn(canvas, backSide, c, r, p.at, reach)) {
                continue;
            }
            if (n > 0) {
                dot_.color = o.colour.withOpacity(0.5 * g * (1 - n / 8.0));
                circle(p.at, size, dot_);
                continue;
            }
            if (plain) {
                const GlowShade& shade = glowShade(i, front, 2.1 * size, deviceScale);
                softGlow_.shader = shade.shader;
                softGlow_.color = canvas::Color(0xFFFFFFFFu).withOpacity(0.85 * g);
                if (hand) {
                    // The square laid shows the gradient's disc, clear at its reach.
                    pass_.radialRamp(GlowPixels::rampOf(shade.shader).data(), softGlow_.color.alpha(), p.at,
                                     shade.reach, shade.reach, false);
                    dot_.color = o.colour.withOpacity(g);
                    circle(p.at, size, dot_);
                    dotCore_.color = Color(0xFFFFFFFF).withOpacity(g);
                    circle(p.at, 0.45 * size, dotCore_);
                    continue;
                }
                layBlurredDisc(canvas, p.at, shade.reach, softGlow_, toDevice);
            } else {
                dotGlow_.color = o.colour.withOpacity(0.85 * g);
                canvas.drawCircle(p.at, 2.1 * size, dotGlow_);
            }
            dot_.color = o.colour.withOpacity(g);
            canvas.drawCircle(p.at, size, dot_);
            dotCore_.color = Color(0xFFFFFFFF).withOpacity(g);
            canvas.drawCircle(p.at, 0.45 * size, dotCore_);
        }
    }
    if (hand) {
        pass_.end(canvas);
    } else if (clipped) {
        canvas.restore();
    }
}

// A kept line larger than this (a large orbit at a high ratio, 2 MiB of pixels) is filled every frame.
constexpr qint64 kKeptLinePixels = 1 << 19;

bool OrbitEffect::layKeptLine(canvas::Canvas& canvas, int i, bool front, QPointF c) {
    const std::optional<QTransform> device = handLaidDevice(canvas, {.upright = true, .evenScale = true});
    if (!device) {
        return false;
    }
    const double scale = device->m11();
    const QPointF at = device->map(c);
    const QPoint whole(int(std::floor(at.x())), int(std::floor(at.y())));
    const QPointF phase = at - QPointF(whole);
    KeptLine& kept = keptLines_[i][front ? 1 : 0];
    if (kept.radius != prepared_ || kept.scale != scale || kept.phase != phase) {
        const Path& outline = lineOutlines_[i][front ? 1 : 0];
        QTransform turned;
        turned.rotateRadians(kOrbits[i].tilt);
        turned *= QTransform::fromScale(scale, scale);
        const QRectF box = turned.mapRect(outline.qpath().boundingRect()).translated(phase);
        const QPoint origin(int(std::floor(box.left())) - 1, int(std::floor(box.top())) - 1);
        const QSize size(int(std::ceil(box.right())) - origin.x() + 1,
                         int(std::ceil(box.bottom())) - origin.y() + 1);
        if (size.width() <= 0 || size.height() <= 0 ||
            qint64(size.width()) * size.height() > kKeptLinePixels) {
            return false;
        }
        if (kept.image.size() != size) {
            kept.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        }
        kept.image.fill(0);
        {
            QPainter p(&kept.image);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setTransform(turned *
                           QTransform::fromTranslate(phase.x() - origin.x(), phase.y() - origin.y()));
            p.fillPath(outline.qpath(), QColor::fromRgba(lineFill_.color.argb));
        }
        kept.radius = prepared_;
        kept.scale = scale;
        kept.phase = phase;
        kept.at = origin;
    }
    canvas::Paint blit;
    blit.filterQuality = canvas::FilterQuality::None;
    const double ds = canvas.deviceScale();
    canvas.save();
    canvas.transform(canvas.getTransform().inverted());
    canvas.scale(1 / ds, 1 / ds);
    canvas.drawImageRect(kept.image, QRectF(kept.image.rect()),
                         QRectF(QPointF(whole + kept.at), QSizeF(kept.image.size())), blit);
    canvas.restore();
    return true;
}

const OrbitEffect::GlowShade& OrbitEffect::glowShade(int i, bool front, double radius, double deviceScale) {
    GlowShade& shade = glowShades_[i][front ? 1 : 0];
    if (shade.radius == radius && shade.deviceScale == deviceScale && shade.shader) {
        return shade;
    }
    DiscShade disc = blurredDisc(kOrbits[i].colour, glowSigma_, radius, deviceScale);
    shade.shader = std::move(disc.shader);
    shade.radius = radius;
    shade.deviceScale = deviceScale;
    shade.reach = disc.reach;
    return shade;
}

void OrbitEffect::paintBack(canvas::Canvas& canvas, QPointF c, double r, double t) {
    orbits(canvas, c, false, r, t);
}

void OrbitEffect::paintFront(canvas::Canvas& canvas, QPointF c, double r, double t) {
    orbits(canvas, c, true, r, t);
}

// ---- Crown ----

namespace {

struct CrownPoint {
    double x, height, pearl;
};
constexpr CrownPoint kCrownPoints[5] = {
    {-0.5, 0.82, 0.058}, {-0.25, 0.66, 0.058}, {0, 1.0, 0.075}, {0.25, 0.66, 0.058}, {0.5, 0.82, 0.058},
};

struct Gem {
    double x;
    Color colour;
    double size;
};
constexpr Gem kGems[3] = {{-0.3, 0xFF2E6BFF, 0.075}, {0, 0xFFE0115F, 0.1}, {0.3, 0xFF2E6BFF, 0.075}};

}  // namespace

CrownEffect::CrownEffect()
    : body_(fillPaint()),
      bandPaint_(fillPaint()),
      outline_(strokePaint()),
      pearl_(fillPaint()),
      gem_(fillPaint()),
      shine_(fillPaint()),
      twinkle_(fillPaint()),
      shadow_(fillPaint()) {
    outline_.strokeJoin = canvas::StrokeJoin::Round;
    outline_.color = Color(0xCC6E4A0E);
    blit_.color = 0xFFFFFFFFu;
    blit_.filterQuality = canvas::FilterQuality::None;
}

void CrownEffect::ensure(double r) {
    if (r == prepared_) {
        return;
    }
    prepared_ = r;
    const double w = 1.02 * r;
    const double h = 0.5 * r;
    Path crown;
    crown.moveTo(-0.47 * w, 0);
    crown.lineTo(-0.47 * w, -0.82 * h);
    for (int i = 1; i < 5; ++i) {
        const CrownPoint& a = kCrownPoints[i - 1];
        const CrownPoint& b = kCrownPoints[i];
        crown.quadraticBezierTo(0.94 * w * (a.x + b.x) / 2, -0.22 * h, 0.94 * w * b.x, -h * b.height);
    }
    crown.lineTo(0.47 * w, 0);
    crown.quadraticBezierTo(0, 0.1 * h, -0.47 * w, 0);
    crown.close();
    crown_ = std::move(crown);
    band_ = QRectF(QPointF(-w / 2, -0.3 * h), QPointF(w / 2, 0.06 * h));
    body_.shader = canvas::Shader::linear(QPointF(0, -h), QPointF(0, 0.1 * h),
                                          {0xFFFFF3B8, 0xFFF2C94C, 0xFFC8912A, 0xFFF7D774, 0xFF9E6B17},
                                          {0, 0.3, 0.6, 0.8, 1});
    bandPaint_.shader = canvas::Shader::linear(QPointF(0, band_.top()), QPointF(0, band_.bottom()),
                                               {0xFFFFE9A0, 0xFFD9A53A, 0xFF8A5C12});
    outline_.strokeWidth = std::max(0.025 * r, 0.5);
    shadow_.maskFilter = glow(0.05 * r + 0.5);
    baked_.clear();
    bakedScale_ = 0;
}

void CrownEffect::drawStill(canvas::Canvas& canvas, bool pearls) {
    const double r = prepared_;
    const double w = 1.02 * r;
    const double h = 0.5 * r;
    if (pearls) {
        for (const CrownPoint& p : kCrownPoints) {
            const QPointF at(0.94 * w * p.x, -h * p.height - 0.02 * r);
            const double rho = p.pearl * r;
            pearl_.color = Color(0xFFE9E1D6);
            canvas.drawCircle(at, rho, pearl_);
            pearl_.color = Color(0xFFFFFFFF);
            canvas.drawCircle(at + QPointF(-0.3 * rho, -0.3 * rho), 0.45 * rho, pearl_);
            canvas.drawCircle(at, rho, outline_);
        }
        return;
    }
    shadow_.color = Color(0x59000000);
    canvas.save();
    canvas.translate(0, 0.04 * r);
    canvas.drawPath(crown_, shadow_);
    canvas.restore();
    canvas.drawPath(crown_, body_);
    const auto band = canvas::RRect::fromRectAndRadius(band_, 0.05 * r);
    canvas.drawRRect(band, bandPaint_);
    canvas.drawPath(crown_, outline_);
    canvas.drawRRect(band, outline_);

    const double gy = band_.center().y();
    for (const Gem& g : kGems) {
        const double gx = w * g.x;
        const double s = r * g.size;
        gem_.color = Color::lerp(g.colour, Color(0xFF000000), 0.35);
        canvas.drawOval(centred({gx, gy}, 2.1 * s, 1.7 * s), gem_);
        gem_.color = g.colour;
        canvas.drawOval(centred({gx, gy}, 1.6 * s, 1.25 * s), gem_);
        gem_.color = Color(0xCCFFFFFF);
        canvas.drawCircle({gx - 0.35 * s, gy - 0.25 * s}, 0.28 * s, gem_);
    }
}

void CrownEffect::paintFront(canvas::Canvas& canvas, QPointF c, double r, double t) {
    ensure(r);
    const double w = 1.02 * r;
    const double h = 0.5 * r;
    const QPointF bobbing(c.x() + 0.1 * r, c.y() - 0.74 * r + 0.015 * r * std::sin(1.6 * t));
    QPointF origin = bobbing;
    std::optional<ringpx::DevicePlace> place = ringpx::placeOn(canvas, origin);
    const Baked* baked = nullptr;
    if (place && (place->scale != bakedScale_ || place->ratio != bakedRatio_)) {
        baked_.clear();
        bakedScale_ = place->scale;
        bakedRatio_ = place->ratio;
        bakes_ = true;
    }
    if (place && !bakes_) {
        place.reset();
    }
    if (place) {
        // Only the height moves: the crown keeps its place across and is set on the middle of the
        // nearest of kRows rows of the device pixel.
        const double y = place->fraction.y();
        origin.ry() +=
            ((std::clamp(std::floor(y * kRows), 0.0, kRows - 1.0) + 0.5) / kRows - y) / place->scale;
        place = ringpx::placeOn(canvas, origin);
    }
    if (place) {
        const int key =
            int(std::lround(place->fraction.x() * 512)) * kRows + int(place->fraction.y() * kRows);
        baked = baked_.find(key);
        if (baked == nullptr) {
            // Everything lies within r + 3 of the origin: the crown reaches 0.83 r, the shadow's blur
            // three sigmas below it.
            const QRect rect = place->around(r + 3);
            const auto still = [&](bool pearls, QPoint& at) {
                QImage image = ringpx::bake(*place, rect, [&](canvas::Canvas& b) {
                    b.translate(origin.x(), origin.y());
                    b.rotate(0.16);
                    drawStill(b, pearls);
                });
                const QRect used = ringpx::usedBounds(image);
                at = rect.topLeft() + used.topLeft();
                return used.isEmpty() ? QImage() : image.copy(used);
            };
            Baked made;
            made.under = still(false, made.underAt);
            made.pearls = still(true, made.pearlsAt);
            const qint64 bytes = made.under.sizeInBytes() + made.pearls.sizeInBytes();
            if (bytes * kRows > kBakedBytes) {
                // Drawn as shapes where it bobs, as every later frame at this scale will be.
                bakes_ = false;
                baked_.clear();
                origin = bobbing;
            } else {
                baked = &baked_.insert(key, std::move(made), bytes);
            }
        }
    }
    const auto lay = [&](const QImage& image, QPoint at) {
        if (!image.isNull()) {
            ringpx::drawOnPixels(canvas, *place, image, at, image.rect(), blit_);
        }
    };
    if (baked != nullptr) {
        lay(baked->under, baked->underAt);
    }
    canvas.save();
    canvas.translate(origin.x(), origin.y());
    canvas.rotate(0.16);
    if (baked == nullptr) {
        drawStill(canvas, false);
    }

    const double m = t - 4 * std::floor(t / 4);
    const double q = m / 1.1;
    if (q < 1) {
        const double x0 = -0.8 * w + 1.6 * w * q;
        const double o = 0.15 * w;
        shine_.shader = canvas::Shader::linear(QPointF(x0 - o, 0.5), QPointF(x0 + o, 0.5),
                                               {0x00FFFFFF, 0xCCFFFFFF, 0x00FFFFFF});
        canvas.save();
        canvas.clipPath(crown_);
        canvas.skew(-0.5, 0);
        canvas.drawRect(QRectF(QPointF(x0 - o - h, -1.2 * h), QPointF(x0 + o + h, h)), shine_);
        canvas.restore();
    }

    if (baked == nullptr) {
        drawStill(canvas, true);
    } else {
        canvas.restore();
        lay(baked->pearls, baked->pearlsAt);
        canvas.save();
        canvas.translate(origin.x(), origin.y());
        canvas.rotate(0.16);
    }

    const double e = bump((m - 0.9) / 0.7);
    if (e > 0.02) {
        twinkle_.color = Color(0xFFFFFFFF).withOpacity(e);
        drawUnit(canvas, unitSparkle(), twinkle_, {0, -h - 0.02 * r}, e, std::max(0.2 * r, 1.5) * e);
    }
    canvas.restore();
}

// ---- Melody ----

const Path& MelodyEffect::eighth() {
    // Per thread: a path is drawn by one thread at a time (see canvas::Path).
    thread_local const Path glyph = [] {
        Path p;
        p.addOval(QRectF(-0.23, -0.17, 0.46, 0.34));
        p.addRect(QRectF(QPointF(0.16, -0.95), QPointF(0.235, 0)));
        p.moveTo(0.235, -0.95);
        p.cubicTo(0.42, -0.78, 0.56, -0.66, 0.44, -0.42);
        p.cubicTo(0.46, -0.6, 0.36, -0.68, 0.235, -0.74);
        p.close();
        return p;
    }();
    return glyph;
}

const Path& MelodyEffect::beamed() {
    // Per thread: a path is drawn by one thread at a time (see canvas::Path).
    thread_local const Path glyph = [] {
        Path p;
        p.addOval(QRectF(-0.21, -0.155, 0.42, 0.31));
        p.addOval(QRectF(0.55 - 0.21, -0.12 - 0.155, 0.42, 0.31));
        p.addRect(QRectF(QPointF(0.145, -0.9), QPointF(0.215, 0)));
        p.addRect(QRectF(QPointF(0.695, -1.02), QPointF(0.765, -0.12)));
        const QPointF beam[4] = {{0.145, -0.9}, {0.765, -1.02}, {0.765, -0.86}, {0.145, -0.74}};
        p.addPolygon(beam, true);
        return p;
    }();
    return glyph;
}

MelodyEffect::MelodyEffect() : body_(fillPaint()), outline_(strokePaint(0.11)), glow_(fillPaint()) {
    outline_.strokeJoin = canvas::StrokeJoin::Round;
}

bool MelodyEffect::noteOnPixels(canvas::Canvas& canvas, const Path& glyph, bool beamedGlyph, QPointF at,
                                double turn, double size, Color outline, Color body) {
    QTransform pose;
    pose.translate(at.x(), at.y());
    pose.rotateRadians(turn);
    pose.scale(size, size);
    // The stroke reaches half its width beyond the glyph; round joins no further.
    const QRectF bounds = pose.mapRect(glyph.bounds().adjusted(-0.06, -0.06, 0.06, 0.06));
    if (!clipHolds(canvas, bounds) || !pass_.begin(canvas, bounds)) {
        return false;
    }
    const QTransform onCanvas = pass_.canvasTransform(at, turn, size, size);
    if (pass_.hairline(onCanvas, outline_.strokeWidth)) {
        pass_.hairline(glyph, onCanvas, outline, outline_.strokeWidth, false);
    } else {
        const size_t k = beamedGlyph ? 1 : 0;
        if (!stroked_[k]) {
            strokes_[k] = strokeOutlineOf(glyph, outline_);
            stroked_[k] = true;
        }
        pass_.fillPath(strokes_[k], pose, outline, PassPixels::Lay::Over);
    }
    pass_.fillPath(glyph, pose, body, PassPixels::Lay::Over);
    pass_.end(canvas);
    return true;
}

void MelodyEffect::paintFront(canvas::Canvas& canvas, QPointF c, double r, double t) {
    if (r != prepared_) {
        prepared_ = r;
        glow_.maskFilter = glow(std::max(0.1 * r, 1.2));
    }
    static constexpr Color kPalette[5] = {0xFFFF6FAE, 0xFF4FC9FF, 0xFFFFBE3D, 0xFFA27BFF, 0xFF4FDDA5};
    const double d = std::max(0.3 * r, 3.0);
    for (int i = 0; i < 4; ++i) {
        const Life life = lifeOf((2.8 * i / 4 + t) / 2.8);
        const double f = life.f;
        const std::int64_t key = i + 7 * life.k;
        const double side = i % 2 == 0 ? 1 : -1;
        const double a = fade(f, 0.15, 0.35);
        const double theta = kTau * f;
        const double x = c.x() + side * r * (0.55 + 0.5 * hash01(key, 141)) + 0.16 * r * std::sin(theta + i);
        const double y = c.y() + 0.45 * r - 1.55 * r * f;
        const double s = d * (0.7 + 0.35 * std::min(3 * f, 1.0));
        const std::int64_t slot = (i + life.k) % 5;
        const Color colour = kPalette[slot < 0 ? slot + 5 : slot];
        const bool beamedGlyph = hash01(key, 142) < 0.35;
        const Path& glyph = beamedGlyph ? beamed() : eighth();
        glow_.color = colour.withOpacity(0.45 * a);
        canvas.drawCircle({x + 0.2 * s, y - 0.35 * s}, 0.55 * s, glow_);
        const double turn = 0.25 * side + 0.25 * std::sin(1.3 * theta + i);
        outline_.strokeWidth = 0.11;
        outline_.color = Color::lerp(colour, Color(0xFF1A1030), 0.45).withOpacity(0.8 * a);
        body_.color = colour.withOpacity(a);
        // The raster engine hands each of a note's two fills to its threads; blended by hand they
        // cost a fraction of that.
        if (noteOnPixels(canvas, glyph, beamedGlyph, QPointF(x, y), turn, s, outline_.color, body_.color)) {
            continue;
        }
        canvas.save();
        canvas.translate(x, y);
        canvas.rotate(turn);
        canvas.scale(s);
        canvas.drawPath(glyph, outline_);
        canvas.drawPath(glyph, body_);
        canvas.restore();
    }
}

}  // namespace zt::cosmetics
