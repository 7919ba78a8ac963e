#include "core/cosmetics/pumpkin_painter.h"

#include <QMutex>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/cosmetics/bubble_pixels.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_kit.h"
#include "libs/canvas/image_bands.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;
using canvas::Path;
using canvas::Shader;

namespace {

const std::shared_ptr<const Shader>& withinShader() {
    static const auto shader =
        Shader::radial(QPointF(0, 0), 1, {0x99FFC94A, 0x40FFA22E, 0x00FF8A1C}, {0, 0.55, 1});
    return shader;
}

// The flame's gradient, round (0, 0.15) out to 1.4 face units.
constexpr QPointF kFlameCentre(0, 0.15);
constexpr double kFlameRadius = 1.4;

std::shared_ptr<const Shader> flameAt(QPointF centre, double radius) {
    return Shader::radial(centre, radius, {0xFFFFF4B8, 0xFFFFC23A, 0xFFFF7410}, {0, 0.5, 1});
}

const std::shared_ptr<const Shader>& flameShader() {
    static const auto shader = flameAt(kFlameCentre, kFlameRadius);
    return shader;
}

// The flame's stops round 0 out to 1: the engine's ramp of it is the flame's by distance in radii.
const std::shared_ptr<const Shader>& unitFlame() {
    static const auto shader = flameAt(QPointF(0, 0), 1);
    return shader;
}

const std::shared_ptr<const Shader>& haloShader() {
    static const auto shader =
        Shader::radial(QPointF(0, 0), 1, {0x80FF9A2E, 0x33FF7A1A, 0x00FF6A10}, {0, 0.45, 1});
    return shader;
}

std::vector<std::pair<double, QImage>>& bodyCache() {
    static std::vector<std::pair<double, QImage>> cache;
    return cache;
}

// Lanterns drawn ahead ask for bodies on workers while the UI thread does.
QMutex& bodyLock() {
    static QMutex lock;
    return lock;
}

}  // namespace

void PumpkinPainter::drawBodyImage(canvas::Canvas& canvas, const QImage& image, const QRectF& target,
                                   const Paint& paint) {
    // In bands of whole device rows, so that a turned body's edge spans stay on this thread.
    canvas::drawTurnedImageInBands(canvas, image, QRectF(QPointF(), QSizeF(image.size())), target, paint);
}

namespace {

Path polygon(std::initializer_list<QPointF> points) {
    Path p;
    bool first = true;
    for (QPointF q : points) {
        if (first) {
            p.moveTo(q);
            first = false;
        } else {
            p.lineTo(q);
        }
    }
    p.close();
    return p;
}

Path classic() {
    Path p = polygon({{-0.46, -0.08}, {-0.14, -0.08}, {-0.30, -0.38}});
    p.addPath(polygon({{0.14, -0.08}, {0.46, -0.08}, {0.30, -0.38}}));
    p.addPath(polygon({{-0.08, 0.07}, {0.08, 0.07}, {0, -0.06}}));
    p.moveTo(-0.56, 0.13);
    for (QPointF q : {QPointF(-0.30, 0.20), QPointF(-0.30, 0.30), QPointF(-0.16, 0.30), QPointF(-0.16, 0.22),
                      QPointF(0.16, 0.22), QPointF(0.16, 0.30), QPointF(0.30, 0.30), QPointF(0.30, 0.20),
                      QPointF(0.56, 0.13)}) {
        p.lineTo(q);
    }
    p.quadraticBezierTo(0.46, 0.47, 0.08, 0.55);
    p.lineTo(0.08, 0.45);
    p.lineTo(-0.08, 0.45);
    p.lineTo(-0.08, 0.555);
    p.quadraticBezierTo(-0.46, 0.47, -0.56, 0.13);
    p.close();
    return p;
}

Path happy() {
    Path mouth;
    mouth.moveTo(-0.6, 0.02);
    mouth.quadraticBezierTo(0, 0.3, 0.6, 0.02);
    mouth.quadraticBezierTo(0.52, 0.6, 0, 0.62);
    mouth.quadraticBezierTo(-0.52, 0.6, -0.6, 0.02);
    mouth.close();
    Path gaps;
    gaps.addRect(QRectF(QPointF(-0.26, 0), QPointF(-0.10, 0.30)));
    gaps.addRect(QRectF(QPointF(0.10, 0), QPointF(0.26, 0.30)));
    Path p = Path::combine(canvas::PathOp::Difference, mouth, gaps);
    for (double x0 : {-0.3, 0.3}) {
        p.moveTo(x0 - 0.17, -0.1);
        p.quadraticBezierTo(x0, -0.5, x0 + 0.17, -0.1);
        p.lineTo(x0 + 0.09, -0.1);
        p.quadraticBezierTo(x0, -0.3, x0 - 0.09, -0.1);
        p.close();
    }
    return p;
}

Path cute() {
    Path mouth;
    mouth.moveTo(-0.44, 0.1);
    mouth.quadraticBezierTo(0, 0.34, 0.44, 0.1);
    mouth.quadraticBezierTo(0.34, 0.52, 0, 0.53);
    mouth.quadraticBezierTo(-0.34, 0.52, -0.44, 0.1);
    mouth.close();
    Path tooth;
    tooth.addRect(QRectF(QPointF(-0.075, 0.38), QPointF(0.075, 0.60)));
    Path p = Path::combine(canvas::PathOp::Difference, mouth, tooth);
    p.addOval(QRectF(-0.28 - 0.13, -0.2 - 0.16, 0.26, 0.32));
    p.addOval(QRectF(0.28 - 0.13, -0.2 - 0.16, 0.26, 0.32));
    return p;
}

// `path` as polygons, its curves cut into lines within 1/4096 of a unit (a fortieth of a device pixel
// for a face 100 pixels across).
Path flattened(const Path& path) {
    constexpr double kFine = 4096;
    const QList<QPolygonF> polygons = path.qpath().toSubpathPolygons(QTransform::fromScale(kFine, kFine));
    QPainterPath flat;
    flat.setFillRule(path.qpath().fillRule());
    for (const QPolygonF& polygon : polygons) {
        if (polygon.isEmpty()) {
            continue;
        }
        flat.moveTo(polygon.front() / kFine);
        for (qsizetype i = 1; i < polygon.size(); ++i) {
            flat.lineTo(polygon[i] / kFine);
        }
        flat.closeSubpath();
    }
    return Path(flat);
}

struct FlatFace {
    Path fill;
    Path stroke;
};

}  // namespace

// What a painter keeps for composed carvings: the pass's image and coverage (grown to the largest
// pumpkin drawn), each face's outline and its stroke's outline flattened as finely as the sizes drawn
// need, and the frame's glow and flame ramps with their opacities.
struct PumpkinPainter::Composed {
    explicit Composed(const Paint& stroke)
        : strokes{FlatShape(strokeOutlineOf(PumpkinPainter::faces()[0], stroke)),
                  FlatShape(strokeOutlineOf(PumpkinPainter::faces()[1], stroke)),
                  FlatShape(strokeOutlineOf(PumpkinPainter::faces()[2], stroke))} {}

    PassPixels pass;
    std::array<FlatShape, 3> fills{FlatShape(PumpkinPainter::faces()[0]),
                                   FlatShape(PumpkinPainter::faces()[1]),
                                   FlatShape(PumpkinPainter::faces()[2])};
    std::array<FlatShape, 3> strokes;
    std::array<quint32, CoverageStack::kRamp> glow{};
    std::array<quint32, CoverageStack::kRamp> flame{};
    std::array<quint32, CoverageStack::kRamp> halo{};
};

PumpkinPainter::~PumpkinPainter() = default;
PumpkinPainter::PumpkinPainter(PumpkinPainter&&) noexcept = default;
PumpkinPainter& PumpkinPainter::operator=(PumpkinPainter&&) noexcept = default;

PumpkinPainter::PumpkinPainter()
    : imagePaint_(),
      fillPaint_(),
      strokePaint_(strokePaint(0.05)),
      innerGlowPaint_(),
      flamePaint_(),
      haloPaint_() {
    imagePaint_.filterQuality = canvas::FilterQuality::Medium;
    strokePaint_.strokeJoin = canvas::StrokeJoin::Round;
    innerGlowPaint_.shader = withinShader();
    flamePaint_.shader = flameShader();
    haloPaint_.shader = haloShader();
}

const std::array<Path, 3>& PumpkinPainter::faces() {
    // Per thread: a path is drawn by one thread at a time (see canvas::Path).
    thread_local const std::array<Path, 3> outlines = {classic(), happy(), cute()};
    return outlines;
}

// The faces as polygons, and the outlines of their strokes (`strokePaint_`'s width and round joins)
// as polygons: the raster engine would flatten the curves and stroke them anew for every pumpkin
// under its ever-changing turn and tilt, for the same pixels within a rounding step.
static const std::array<FlatFace, 3>& flatFaces(const Paint& stroke) {
    thread_local const std::array<FlatFace, 3> flat = [&] {
        std::array<FlatFace, 3> made;
        for (size_t i = 0; i < 3; ++i) {
            made[i].fill = flattened(PumpkinPainter::faces()[i]);
            made[i].stroke = flattened(strokeOutlineOf(PumpkinPainter::faces()[i], stroke));
        }
        return made;
    }();
    return flat;
}

double PumpkinPainter::haloOpacity(double glow, double opacity) {
    return std::clamp(opacity * (0.5 * glow + 0.5), 0.0, 1.0);
}

void PumpkinPainter::halo(canvas::Canvas& canvas, QPointF centre, double size, double glow, double opacity,
                          double reach, bool composed) {
    const double alpha = haloOpacity(glow, opacity);
    if (alpha <= 0.01) {
        return;
    }
    haloPaint_.color = Color(0xFFFFFFFF).withOpacity(alpha);
    const double r = size * reach;
    const std::optional<QTransform> device = composed ? handLaidDevice(canvas) : std::nullopt;
    if (device && std::min(std::abs(device->m11()), std::abs(device->m22())) * r >= 3) {
        if (!composed_) {
            composed_ = std::make_unique<Composed>(strokePaint_);
        }
        Composed& k = *composed_;
        if (k.pass.begin(canvas, QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r))) {
            // The halo's ramp is clear at its rim, so the pixels inside take it and those beyond none.
            CoverageStack::scaled(GlowPixels::rampOf(haloShader()), haloPaint_.color.opacity(), k.halo);
            QTransform local;
            local.translate(centre.x(), centre.y());
            local.scale(r, r);
            k.pass.radialGlow(k.halo.data(), local);
            k.pass.end(canvas);
            return;
        }
    }
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.scale(size * reach);
    canvas.drawCircle(QPointF(0, 0), 1, haloPaint_);
    canvas.restore();
}

void PumpkinPainter::draw(canvas::Canvas& canvas, QPointF centre, int face, double size, double glow,
                          double angle, double halo, const Options& options) {
    if (size < 0.5 || options.opacity <= 0.01) {
        return;
    }
    if (halo > 0) {
        this->halo(canvas, centre, size, glow, halo * options.opacity);
    }
    const QImage body = imageFor(options.paintedAt.value_or(size));
    const double o = std::clamp(options.opacity, 0.0, 1.0);
    const double turn = options.turn;
    // A composed carving's pass is begun on the canvas as given (a plain move and scale) and laid
    // over the body.
    PassPixels* pass = nullptr;
    if (options.composed && !body.isNull() && dynamic_cast<canvas::RasterCanvas*>(&canvas) != nullptr) {
        if (!composed_) {
            composed_ = std::make_unique<Composed>(strokePaint_);
        }
        const QRectF box(centre.x() - 1.3 * size, centre.y() - 1.3 * size, 2.6 * size, 2.6 * size);
        if (composed_->pass.begin(canvas, box)) {
            pass = &composed_->pass;
        }
    }
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    if (angle != 0) {
        canvas.rotate(angle);
    }
    canvas.save();
    canvas.scale(1 - 0.1 * std::abs(turn), 1);
    if (body.isNull()) {
        // Too large to cache: the body is painted as vectors at its own size.
        canvas::Paint layer;
        layer.color = Color(0xFFFFFFFF).withOpacity(o);
        canvas.saveLayer(QRectF(-1.3 * size, -1.3 * size, 2.6 * size, 2.6 * size), layer);
        paintBody(canvas, QPointF(0, 0), size);
        canvas.restore();
    } else {
        imagePaint_.color = Color(0xFFFFFFFF).withOpacity(o);
        drawBodyImage(canvas, body, QRectF(-1.3 * size, -1.3 * size, 2.6 * size, 2.6 * size), imagePaint_);
    }
    canvas.restore();
    if (pass != nullptr) {
        canvas.restore();
        const QTransform m = canvas.getTransform();
        const double toDevice =
            canvas.deviceScale() * std::max(std::hypot(m.m11(), m.m12()), std::hypot(m.m21(), m.m22()));
        compose(centre, face, size, glow, angle, turn, o, toDevice);
        pass->end(canvas);
        return;
    }

    canvas.translate(0.28 * turn * size, 0);
    canvas.scale((1 - 0.32 * std::abs(turn)) * size, size);
    const int index = ((face % 3) + 3) % 3;
    // On a raster canvas the face is filled from outlines made once; recordings keep the curves and
    // the stroke.
    const bool flat = dynamic_cast<canvas::RasterCanvas*>(&canvas) != nullptr;
    const Path& outline = flat ? flatFaces(strokePaint_)[size_t(index)].fill : faces()[size_t(index)];
    canvas.save();
    canvas.translate(0, 0.12);
    canvas.scale(0.78, 0.62);
    innerGlowPaint_.color = Color(0xFFFFFFFF).withOpacity(o * glow);
    canvas.drawCircle(QPointF(0, 0), 1, innerGlowPaint_);
    canvas.restore();
    canvas.save();
    canvas.translate(0.035 - 0.03 * turn, 0.05);
    fillPaint_.color = Color(0xFFFFD680).withOpacity(o);
    canvas.drawPath(outline, fillPaint_);
    canvas.restore();
    fillPaint_.color = Color(0xFF341004).withOpacity(o);
    canvas.drawPath(outline, fillPaint_);
    flamePaint_.color = Color(0xFFFFFFFF).withOpacity(std::clamp((0.5 * glow + 0.5) * o, 0.0, 1.0));
    canvas.drawPath(outline, flamePaint_);
    strokePaint_.color = Color(0xFF461806).withOpacity(0.85 * o);
    // A stroke of a device pixel or less the engine lays with its hairline stroker, unlike the
    // filled outline of a wider one: a small pumpkin's stays a stroke.
    if (flat && !strokedAsHairline(canvas.getTransform(), canvas.deviceScale(), strokePaint_.strokeWidth)) {
        fillPaint_.color = strokePaint_.color;
        canvas.drawPath(flatFaces(strokePaint_)[size_t(index)].stroke, fillPaint_);
    } else {
        canvas.drawPath(faces()[size_t(index)], strokePaint_);
    }
    canvas.restore();
}

void PumpkinPainter::compose(QPointF centre, int face, double size, double glow, double angle, double turn,
                             double o, double toDevice) {
    Composed& k = *composed_;
    // The mappings the vector form draws each part under, relative to the canvas as given.
    QTransform local;
    local.translate(centre.x(), centre.y());
    if (angle != 0) {
        local.rotateRadians(angle);
    }
    local.translate(0.28 * turn * size, 0);
    local.scale((1 - 0.32 * std::abs(turn)) * size, size);
    const size_t index = size_t(((face % 3) + 3) % 3);
    const bool evenOdd = faces()[index].fillType() == canvas::FillType::EvenOdd;
    const double scale =
        std::max(std::hypot(local.m11(), local.m12()), std::hypot(local.m21(), local.m22())) * toDevice;
    const auto outline = k.fills[index].at(scale);

    QTransform within = local;
    within.translate(0, 0.12);
    within.scale(0.78, 0.62);
    CoverageStack::scaled(GlowPixels::rampOf(withinShader()), o * glow, k.glow);
    k.pass.radialGlow(k.glow.data(), within);

    QTransform lit = local;
    lit.translate(0.035 - 0.03 * turn, 0.05);
    k.pass.fill(outline, lit, Color(0xFFFFD680).withOpacity(o), false, evenOdd);
    // The cavity's dark and the flame over it fill one outline: one coverage for both.
    CoverageStack::scaled(GlowPixels::rampOf(unitFlame()), std::clamp((0.5 * glow + 0.5) * o, 0.0, 1.0),
                          k.flame);
    k.pass.fillRadial(outline, local, k.flame.data(), kFlameCentre, kFlameRadius, evenOdd,
                      Color(0xFF341004).withOpacity(o));
    // The outline's stroke under the canvas's transform as the vector form sets it up: laid as the
    // engine's hairline stroker lays it where that is a device pixel wide or less.
    QTransform onCanvas = k.pass.canvasTransform();
    onCanvas.translate(centre.x(), centre.y());
    if (angle != 0) {
        onCanvas.rotateRadians(angle);
    }
    onCanvas.translate(0.28 * turn * size, 0);
    onCanvas.scale((1 - 0.32 * std::abs(turn)) * size, size);
    const Color ink = Color(0xFF461806).withOpacity(0.85 * o);
    if (k.pass.hairline(onCanvas, strokePaint_.strokeWidth)) {
        k.pass.hairline(faces()[index], onCanvas, ink, strokePaint_.strokeWidth, false);
    } else {
        k.pass.fill(k.strokes[index].at(scale), local, ink, false);
    }
}

QImage PumpkinPainter::imageFor(double size) {
    const double key = std::round(2 * size) / 2;
    const double side = std::ceil(1.3 * key * 2 * 3);
    if (!(side >= 1 && side <= kMaxSide)) {
        return {};
    }
    auto& cache = bodyCache();
    {
        const QMutexLocker lock(&bodyLock());
        for (const auto& [k, image] : cache) {
            if (k == key) {
                return image;
            }
        }
    }
    // Drawn outside the lock: two threads missing one size at once each draw it, the same pixels.
    const int n = int(side);
    QImage image(n, n, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    {
        canvas::RasterCanvas c(image);
        paintBody(c, QPointF(n / 2.0, n / 2.0), 3 * key);
        c.end();
    }
    const QMutexLocker lock(&bodyLock());
    if (cache.size() >= 32) {
        cache.erase(cache.begin());
    }
    cache.emplace_back(key, image);
    return image;
}

int PumpkinPainter::cachedImages() {
    const QMutexLocker lock(&bodyLock());
    return int(bodyCache().size());
}

void PumpkinPainter::paintBody(canvas::Canvas& canvas, QPointF c, double s) {
    auto at = [&](double x, double y) { return c + QPointF(x * s, y * s); };
    Paint fill = fillPaint();
    fill.color = 0x59000000;
    fill.maskFilter = glow(0.08 * s);
    const QPointF shadow = at(0.05, 0.12);
    canvas.drawOval(QRectF(shadow.x() - s, shadow.y() - 0.775 * s, 2 * s, 1.55 * s), fill);
    fill.maskFilter.reset();

    Path stem;
    stem.moveTo(at(-0.12, -0.62));
    QPointF k = at(-0.1, -0.92), e = at(0.04, -1.04);
    stem.quadraticBezierTo(k.x(), k.y(), e.x(), e.y());
    stem.lineTo(at(0.18, -0.98));
    k = at(0.08, -0.86);
    e = at(0.11, -0.62);
    stem.quadraticBezierTo(k.x(), k.y(), e.x(), e.y());
    stem.close();
    fill.color = 0xFF000000;
    fill.shader = Shader::linear(at(-0.12, -0.8), at(0.18, -0.8), {0xFF7C8A34, 0xFF3E4A1A});
    canvas.drawPath(stem, fill);
    fill.shader.reset();

    Paint line = strokePaint(0.025 * s);
    line.strokeCap = canvas::StrokeCap::Round;
    line.color = 0x99B9C96A;
    canvas.drawLine(at(-0.05, -0.68), at(0, -0.95), line);

    Path tendril;
    tendril.moveTo(at(0.14, -0.74));
    for (int i = 1; i <= 24; ++i) {
        const double a = 4.6 * i / 24 - 1.2;
        const double rho = 0.2 * (1 - 0.75 * i / 24);
        tendril.lineTo(at(0.32 + rho * std::cos(a), -0.86 + rho * std::sin(a)));
    }
    line.strokeWidth = 0.035 * s;
    line.color = 0xFF5E7A2C;
    line.strokeJoin = canvas::StrokeJoin::Round;
    canvas.drawPath(tendril, line);

    struct Lobe {
        double x, a, b, tone;
    };
    static constexpr Lobe kLobes[] = {{-0.56, 0.44, 0.70, 0.55},
                                      {0.56, 0.44, 0.70, 0.40},
                                      {-0.30, 0.42, 0.77, 0.80},
                                      {0.30, 0.42, 0.77, 0.62},
                                      {0.00, 0.38, 0.80, 1.00}};
    Paint crease = strokePaint(0.03 * s);
    crease.strokeCap = canvas::StrokeCap::Round;
    crease.color = 0x8C5E2208;
    for (const Lobe& lobe : kLobes) {
        const QRectF oval(c.x() + (lobe.x - lobe.a) * s, c.y() - lobe.b * s, 2 * lobe.a * s, 2 * lobe.b * s);
        const Color base = Color::lerp(0xFFD9641C, 0xFFFFA43A, lobe.tone);
        fill.shader =
            Shader::radial(at(lobe.x - 0.25 * lobe.a, -0.3 * lobe.b), 1.15 * std::max(lobe.a, lobe.b) * s,
                           {Color::lerp(base, 0xFFFFD58A, 0.35 * lobe.tone), base, 0xFFB24A16, 0xFF7A2C0C},
                           {0, 0.38, 0.78, 1});
        canvas.drawOval(oval, fill);
        canvas.drawArc(oval, -M_PI / 2 - 1.3, 2.6, false, crease);
    }
    fill.shader = Shader::linear(at(0, 0.1), at(0, 0.8), {0x00451404, 0x73451404});
    for (const Lobe& lobe : kLobes) {
        canvas.drawOval(
            QRectF(c.x() + (lobe.x - lobe.a) * s, c.y() - lobe.b * s, 2 * lobe.a * s, 2 * lobe.b * s), fill);
    }
    fill.shader.reset();
    fill.color = 0x8C4A1A06;
    canvas.drawOval(QRectF(c.x() - 0.21 * s, c.y() - 0.77 * s, 0.42 * s, 0.14 * s), fill);
    fill.color = 0x40FFF1D6;
    canvas.drawOval(QRectF(c.x() - 0.27 * s, c.y() - 0.59 * s, 0.22 * s, 0.34 * s), fill);
}

}  // namespace zt::cosmetics
