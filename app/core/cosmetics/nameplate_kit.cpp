#include "core/cosmetics/nameplate_kit.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_art.h"
#include "libs/canvas/byte_lanes.h"
#include "libs/canvas/cpu_lanes.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/rasterizer.h"

namespace zt {

std::optional<QTransform> plainDevice(canvas::Canvas& canvas) {
    if (dynamic_cast<canvas::RasterCanvas*>(&canvas) == nullptr) {
        return std::nullopt;
    }
    const double ds = canvas.deviceScale();
    const QTransform device = canvas.getTransform() * QTransform::fromScale(ds, ds);
    if (device.type() > QTransform::TxScale || !(device.m11() > 0) || !(device.m22() > 0)) {
        return std::nullopt;
    }
    return device;
}

}  // namespace zt

namespace zt::cosmetics {

namespace {

// A clear image over the device pixels `area` touches under `device` (their rectangle in `rect`), or a
// null image when it touches none or too many to keep.
QImage clearImageOver(const QTransform& device, const QRectF& area, QRect* rect) {
    *rect = device.mapRect(area).toAlignedRect();
    if (rect->isEmpty() || rect->width() > 16384 || rect->height() > 16384) {
        return QImage();
    }
    QImage image(rect->size(), QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull()) {
        image.fill(0);
    }
    return image;
}

// Clears `rect` (inside the image) of a kept image, as it is after a lay.
void clearPixels(QImage& image, const QRect& rect) {
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        std::memset(bits + stride * y + qsizetype(rect.left()) * 4, 0, size_t(rect.width()) * 4);
    }
}

canvas::Color alphaTimes(canvas::Color c, double k) {
    return c.withOpacity(c.opacity() * k);
}

std::vector<double> stopsFor(size_t colours, std::vector<double> stops) {
    if (!stops.empty() || colours <= 2) {
        return stops;
    }
    return evenStops(int(colours));
}

}  // namespace

double smoothstep(double a, double b, double x) {
    if (a == b) {
        return x < a ? 0.0 : 1.0;
    }
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double fbm(int seed, double x, int octaves) {
    double sum = 0;
    double amplitudes = 0;
    double amplitude = 0.5;
    double frequency = 1;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * noise1(seed + 31 * i, x * frequency);
        amplitudes += amplitude;
        amplitude *= 0.5;
        frequency *= 2.07;
    }
    return amplitudes > 0 ? sum / amplitudes : 0;
}

double ridged(int seed, double x, int octaves) {
    double sum = 0;
    double amplitudes = 0;
    double amplitude = 0.5;
    double frequency = 1;
    for (int i = 0; i < octaves; ++i) {
        const double n = 2 * noise1(seed + 17 * i, x * frequency) - 1;
        const double r = 1 - std::abs(n);
        sum += amplitude * r * r;
        amplitudes += amplitude;
        amplitude *= 0.48;
        frequency *= 2.13;
    }
    return amplitudes > 0 ? sum / amplitudes : 0;
}

canvas::Paint paintOf(canvas::Color colour) {
    return canvas::Paint::fill(colour);
}

canvas::Color rgbo(int r, int g, int b, double opacity) {
    return canvas::Color::fromARGB(255, r, g, b).withOpacity(opacity);
}

canvas::Paint gradientPaint(std::shared_ptr<const canvas::Shader> shader) {
    canvas::Paint p = paintOf(0xFF000000u);
    p.shader = std::move(shader);
    return p;
}

canvas::Paint verticalPaint(double y1, double y2, std::vector<canvas::Color> colours,
                            std::vector<double> stops) {
    return gradientPaint(linear(QPointF(0, y1), QPointF(0, y2), std::move(colours), std::move(stops)));
}

canvas::Paint strokeOf(double width, canvas::Color colour, canvas::StrokeCap cap) {
    canvas::Paint p = canvas::Paint::stroke(width, colour);
    p.strokeCap = cap;
    return p;
}

std::vector<double> evenStops(int n) {
    std::vector<double> stops;
    n = std::max(2, n);
    stops.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        stops.push_back(double(i) / double(n - 1));
    }
    return stops;
}

std::shared_ptr<const canvas::Shader> linear(QPointF start, QPointF end, std::vector<canvas::Color> colours,
                                             std::vector<double> stops) {
    stops = stopsFor(colours.size(), std::move(stops));
    return canvas::Shader::linear(start, end, std::move(colours), std::move(stops));
}

std::shared_ptr<const canvas::Shader> radial(QPointF centre, std::vector<canvas::Color> colours,
                                             double radius, std::vector<double> stops) {
    stops = stopsFor(colours.size(), std::move(stops));
    return canvas::Shader::radial(centre, radius, std::move(colours), std::move(stops));
}

void fillDown(canvas::Canvas& canvas, const QRectF& rect, std::vector<canvas::Color> colours,
              std::vector<double> stops) {
    canvas::Paint paint;
    paint.shader = linear(QPointF(rect.center().x(), rect.top()), QPointF(rect.center().x(), rect.bottom()),
                          std::move(colours), std::move(stops));
    canvas.drawRect(rect, paint);
}

void fillAcross(canvas::Canvas& canvas, const QRectF& rect, std::vector<canvas::Color> colours,
                std::vector<double> stops) {
    canvas::Paint paint;
    paint.shader = linear(QPointF(rect.left(), rect.center().y()), QPointF(rect.right(), rect.center().y()),
                          std::move(colours), std::move(stops));
    canvas.drawRect(rect, paint);
}

std::vector<QPointF> curve(const std::function<double(double)>& f, double x0, double x1, double dx) {
    std::vector<QPointF> points;
    // A step that is not above 0 would never reach x1.
    if (dx > 0) {
        for (double x = x0; x < x1;) {
            points.emplace_back(x, f(x));
            const double next = x + dx;
            if (!(next > x)) {
                break;  // a step too small to move x at this magnitude
            }
            x = next;
        }
    }
    points.emplace_back(x1, f(x1));
    return points;
}

canvas::Path silhouette(const std::vector<QPointF>& points, double baseY) {
    canvas::Path path;
    if (points.empty()) {
        return path;
    }
    path.moveTo(points.front().x(), baseY);
    for (const QPointF& p : points) {
        path.lineTo(p);
    }
    path.lineTo(points.back().x(), baseY);
    path.close();
    return path;
}

void blurred(canvas::Canvas& canvas, const QRectF& rect, const std::function<void()>& draw, double sigma,
             std::optional<double> sigmaY, canvas::BlendMode blend) {
    const double sy = sigmaY.value_or(sigma);
    const double grow = 3 * std::max(sigma, sy);
    canvas::Paint layer;
    layer.blendMode = blend;
    layer.imageFilter = canvas::ImageFilter::blur(sigma, sy, canvas::TileMode::Decal);
    canvas.saveLayer(rect.adjusted(-grow, -grow, grow, grow), layer);
    if (draw) {
        draw();
    }
    canvas.restore();
}

const std::shared_ptr<const canvas::Shader>& unitGlow(canvas::Color rgb) {
    constexpr size_t kKept = 24;
    thread_local std::vector<std::pair<quint32, std::shared_ptr<const canvas::Shader>>>
        kept;  // most recent last
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->first == rgb.argb) {
            std::rotate(it, it + 1, kept.end());
            return kept.back().second;
        }
    }
    if (kept.size() >= kKept) {
        kept.erase(kept.begin());
    }
    kept.emplace_back(
        rgb.argb, radial(QPointF(0, 0), {rgb, rgb.withOpacity(0.42), rgb.withOpacity(0.12), rgb.withAlpha(0)},
                         1, {0, 0.3, 0.62, 1}));
    return kept.back().second;
}

void softGlow(canvas::Canvas& canvas, QPointF centre, canvas::Color colour, double radius,
              canvas::Paint* paint) {
    if (!(radius > 0) || colour.opacity() <= 0.003) {
        return;
    }
    canvas::Paint own;
    canvas::Paint& p = paint != nullptr ? *paint : own;
    if (dynamic_cast<canvas::RasterCanvas*>(&canvas) != nullptr) {
        // On pixels: the kept opaque ramp as a unit disc scaled into place, the colour's opacity
        // joining the paint's (within a rounding step of the ramp made in the colour itself).
        const canvas::Color own = p.color;
        p.shader = unitGlow(colour.opaque());
        p.color = own.withOpacity(own.opacity() * colour.opacity());
        canvas.save();
        canvas.translate(centre.x(), centre.y());
        canvas.scale(radius, radius);
        canvas.drawCircle(QPointF(0, 0), 1, p);
        canvas.restore();
        p.color = own;
        return;
    }
    p.shader =
        radial(centre, {colour, alphaTimes(colour, 0.42), alphaTimes(colour, 0.12), colour.withAlpha(0)},
               radius, {0, 0.3, 0.62, 1});
    canvas.drawCircle(centre, radius, p);
}

void ellipseGlow(canvas::Canvas& canvas, QPointF centre, canvas::Color colour, double rx, double ry,
                 canvas::Paint* paint) {
    if (!(rx > 0) || !(ry > 0)) {
        return;
    }
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.scale(1, ry / rx);
    softGlow(canvas, QPointF(0, 0), colour, rx, paint);
    canvas.restore();
}

bool FadingPixels::keepOn(canvas::Canvas& canvas, QPointF centre, QSizeF reach, const QRectF& within,
                          int phases, const std::function<void(canvas::Canvas&)>& draw, QTransform& device,
                          QPoint& base, const Place*& kept) {
    const std::optional<QTransform> map = plainDevice(canvas);
    if (!map) {
        return false;
    }
    device = *map;
    return keep(device, centre, reach, within, phases, draw, base, kept);
}

bool FadingPixels::lay(canvas::Canvas& canvas, QPointF centre, QSizeF reach, const QRectF& within,
                       double opacity, canvas::BlendMode mode, int phases,
                       const std::function<void(canvas::Canvas&)>& draw) {
    QTransform device;
    QPoint base;
    const Place* kept = nullptr;
    if (!keepOn(canvas, centre, reach, within, phases, draw, device, base, kept)) {
        return false;
    }
    if (kept != nullptr) {
        layPart(canvas, device, kept->image, kept->image.rect(), base + kept->at, opacity, mode);
    }
    return true;
}

bool FadingPixels::placed(canvas::Canvas& canvas, QPointF centre, QSizeF reach, const QRectF& within,
                          int phases, const std::function<void(canvas::Canvas&)>& draw, const QImage*& image,
                          QPoint& at) {
    image = nullptr;
    QTransform device;
    QPoint base;
    const Place* kept = nullptr;
    if (!keepOn(canvas, centre, reach, within, phases, draw, device, base, kept)) {
        return false;
    }
    if (kept != nullptr) {
        image = &kept->image;
        at = base + kept->at;
    }
    return true;
}

bool FadingPixels::layCut(canvas::Canvas& canvas, QPointF centre, QSizeF reach, const QRectF& within,
                          double bleed, double opacity, canvas::BlendMode mode, int phases,
                          const std::function<void(canvas::Canvas&)>& draw) {
    if (phases <= 0 || !(bleed >= 0) || bleed > 4096) {
        return false;
    }
    QTransform device;
    QPoint base;
    const Place* kept = nullptr;
    if (!keepOn(canvas, centre, reach, within, phases, draw, device, base, kept)) {
        return false;
    }
    if (kept == nullptr) {
        return true;
    }
    // A pixel `b` or more inside an edge sees nothing the edge cuts off: it is the kept one. The `b`
    // next to an edge are remade on a strip of 2·b from the edge, whose own far side lies `b` beyond
    // them, so what the strip leaves out reaches none of them either.
    const int b = int(std::ceil(bleed * device.m11())) + 1;
    const QPoint at = base + kept->at;
    const QRect pixels(at, kept->image.size());
    if (pixels.right() < within_.left() || pixels.left() > within_.right()) {
        return true;  // cut off whole
    }
    const bool cutLeft = pixels.left() < within_.left();
    const bool cutRight = pixels.right() > within_.right();
    if ((cutLeft || cutRight) && within_.width() < 4 * b) {
        return false;
    }
    const int left = cutLeft ? within_.left() + b : pixels.left();
    const int right = cutRight ? within_.right() - b : pixels.right();
    if (right >= left) {
        layPart(canvas, device, kept->image, QRect(left - at.x(), 0, right - left + 1, pixels.height()),
                QPoint(left, at.y()), opacity, mode);
    }
    const QSize strip(2 * b, pixels.height());
    for (const bool onLeft : {true, false}) {
        if (!(onLeft ? cutLeft : cutRight)) {
            continue;
        }
        if (strip_.size() != strip) {
            strip_ = QImage(strip, QImage::Format_ARGB32_Premultiplied);
            if (strip_.isNull()) {
                return false;
            }
        }
        strip_.fill(0);
        const int stripLeft = onLeft ? within_.left() : within_.right() + 1 - 2 * b;
        {
            canvas::RasterCanvas on(strip_);
            on.translate(kept->fraction.x() - (stripLeft - base.x()), kept->fraction.y() - kept->at.y());
            on.scale(device.m11(), device.m22());
            draw(on);
            on.end();
        }
        layPart(canvas, device, strip_, QRect(onLeft ? 0 : b, 0, b, strip.height()),
                QPoint(onLeft ? stripLeft : stripLeft + b, at.y()), opacity, mode);
    }
    return true;
}

bool FadingPixels::keep(const QTransform& device, QPointF centre, QSizeF reach, const QRectF& within,
                        int phases, const std::function<void(canvas::Canvas&)>& draw, QPoint& base,
                        const Place*& kept) {
    const QPointF c = device.map(centre);
    if (!(std::abs(c.x()) < 1e7 && std::abs(c.y()) < 1e7)) {
        return false;
    }
    const QTransform scale = QTransform::fromScale(device.m11(), device.m22());
    const QRect rows = device.mapRect(within).toAlignedRect();
    if (scale_ != scale || reach_ != reach || within_ != rows) {
        places_.clear();
        scale_ = scale;
        reach_ = reach;
        within_ = rows;
    }
    base = QPoint(int(std::floor(c.x())), int(std::floor(c.y())));
    QPointF fraction = c - QPointF(base);
    if (phases > 0) {
        const double steps = std::round(c.x() * phases);
        base.setX(int(std::floor(steps / phases)));
        fraction.setX((steps - double(base.x()) * phases) / phases);
    }
    // A place is the centre's fraction of a pixel and its row; one that slides by whole pixels across is
    // kept whole across, one that stands still only over the columns of `within`.
    const bool slides = phases > 0;
    const auto same = [&](const Place& p) {
        return p.fraction == fraction && p.base.y() == base.y() && (slides || p.base.x() == base.x());
    };
    auto place = std::find_if(places_.begin(), places_.end(), same);
    if (place != places_.end()) {
        std::rotate(place, place + 1, places_.end());
    } else {
        const double reachX = reach.width() * device.m11();
        const double reachY = reach.height() * device.m22();
        int left = int(std::floor(fraction.x() - reachX)) - 1;
        int right = int(std::ceil(fraction.x() + reachX)) + 1;
        if (!slides) {
            left = std::max(left, rows.left() - base.x());
            right = std::min(right, rows.right() - base.x());
        }
        const int top = std::max(rows.top() - base.y(), int(std::floor(fraction.y() - reachY)) - 1);
        const int bottom = std::min(rows.bottom() - base.y(), int(std::ceil(fraction.y() + reachY)) + 1);
        if (right < left || bottom < top) {
            return true;  // nothing of it inside
        }
        if (right - left >= 4096 || bottom - top >= 4096) {
            return false;
        }
        QImage image(right - left + 1, bottom - top + 1, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            return false;
        }
        image.fill(0);
        {
            canvas::RasterCanvas on(image);
            on.translate(fraction.x() - left, fraction.y() - top);
            on.scale(device.m11(), device.m22());
            draw(on);
            on.end();
        }
        if (places_.size() >= size_t(std::max(phases, 1))) {
            places_.erase(places_.begin());
        }
        places_.push_back(Place{fraction, base, QPoint(left, top), std::move(image)});
    }
    kept = &places_.back();
    return true;
}

void FadingPixels::layPart(canvas::Canvas& canvas, const QTransform& device, const QImage& image,
                           const QRect& source, QPoint at, double opacity, canvas::BlendMode mode) {
    canvas::Paint paint;
    paint.blendMode = mode;
    paint.color = canvas::Color(0xFFFFFFFFu).withOpacity(opacity);
    if (paint.color.alpha() == 0) {
        return;
    }
    canvas.drawImageRect(image, QRectF(source), device.inverted().mapRect(QRectF(QRect(at, source.size()))),
                         paint);
}

qsizetype FadingPixels::bytes() const {
    qsizetype total = 0;
    for (const Place& p : places_) {
        total += p.image.sizeInBytes();
    }
    return total + strip_.sizeInBytes();
}

void pine(canvas::Canvas& canvas, QPointF base, double height, const canvas::Paint& paint, int seed,
          const canvas::Paint* snow) {
    const double bx = base.x();
    const double by = base.y();
    const double H = height;
    const double f = (0.36 + 0.08 * hash01(seed, 1)) * H;
    canvas.drawRect(QRectF(QPointF(bx - 0.05 * f, by - 0.08 * H), QPointF(bx + 0.05 * f, by)), paint);
    canvas::Path tiers;
    canvas::Path caps;
    for (int i = 0; i < 5; ++i) {
        const double m = by - (0.3 + 0.7 * (i + 1) / 5.0) * H;
        const double v = by - 0.08 * H - 0.86 * 0.95 * H * (i / 5.0);
        const double r = (1 - 0.78 * i / 5.0) * f * (0.5 + 0.08 * hash01(seed, i + 3));
        const double d = v - m;
        const double a = v + 0.025 * H;
        tiers.moveTo(bx, m);
        tiers.quadraticBezierTo(bx - 0.35 * r, m + 0.55 * d, bx - r, a);
        tiers.quadraticBezierTo(bx - 0.5 * r, v - 0.02 * H, bx, v);
        tiers.quadraticBezierTo(bx + 0.5 * r, v - 0.02 * H, bx + r, a);
        tiers.quadraticBezierTo(bx + 0.35 * r, m + 0.55 * d, bx, m);
        tiers.close();
        if (snow != nullptr) {
            caps.moveTo(bx, m);
            caps.quadraticBezierTo(bx - 0.3 * r, m + 0.22 * d, bx - 0.5 * r, m + 0.62 * d);
            caps.quadraticBezierTo(bx - 0.2 * r, m + 0.25 * d, bx, m + 0.2 * d);
            caps.quadraticBezierTo(bx + 0.2 * r, m + 0.25 * d, bx + 0.45 * r, m + 0.58 * d);
            caps.quadraticBezierTo(bx + 0.3 * r, m + 0.22 * d, bx, m);
            caps.close();
        }
    }
    canvas.drawPath(tiers, paint);
    if (snow != nullptr) {
        canvas.drawPath(caps, *snow);
    }
}

void starfield(canvas::Canvas& canvas, const QRectF& area, const QRectF& avoid, int count, int seed,
               double size, double bright, const std::function<double(QPointF)>& where) {
    static constexpr canvas::Color kColours[] = {0xFFDCE6FFu, 0xFFFFFFFFu, 0xFFFFF4E6u};
    canvas::Paint star;
    canvas::Paint glowPaint;
    canvas::Paint line = canvas::Paint::stroke(0.5 * size);
    line.strokeCap = canvas::StrokeCap::Round;
    for (int i = 0; i < count; ++i) {
        const QPointF p(area.left() + area.width() * hash01(seed, i),
                        area.top() + area.height() * hash01(seed + 1, i));
        if (where && hash01(seed + 2, i) > where(p)) {
            continue;
        }
        if (p.x() >= avoid.left() - 2 && p.x() < avoid.right() + 2 && p.y() >= avoid.top() - 2 &&
            p.y() < avoid.bottom() + 2) {
            continue;
        }
        const double b = std::pow(hash01(seed + 3, i), 2.6);
        const int pick = std::min(2, int(std::floor(3 * hash01(seed + 4, i))));
        const canvas::Color c = kColours[pick].withOpacity(0.3 + 0.7 * b);
        const double r = (0.3 + 0.85 * b) * size;
        star.color = c;
        canvas.drawCircle(p, r, star);
        if (b > 1 - 3 * bright) {
            softGlow(canvas, p, c.withOpacity(0.18 * (0.3 + 0.7 * b)), 2.2 * r, &glowPaint);
        }
        if (b > 1 - 0.5 * bright) {
            line.color = c.withOpacity(0.28);
            canvas.drawLine(p - QPointF(3.5 * r, 0), p + QPointF(3.5 * r, 0), line);
            canvas.drawLine(p - QPointF(0, 3.5 * r), p + QPointF(0, 3.5 * r), line);
        }
    }
}

}  // namespace zt::cosmetics

namespace zt::cosmetics {

namespace {

// `canvas::byteMul` of four pixels at once: the channels of pixels 0 and 1 times the 16-bit lanes of
// `low`, those of pixels 2 and 3 times `high`, each rounded as the engine rounds it.
inline __m128i byteMulLanes(__m128i pixels, __m128i low, __m128i high) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_packus_epi16(zt::byteMulLanes(_mm_unpacklo_epi8(pixels, zero), low),
                            zt::byteMulLanes(_mm_unpackhi_epi8(pixels, zero), high));
}

// Two 32-bit factors (each twice, as unpacking a register with itself leaves them) spread over the four
// channel lanes of their pixel.
inline __m128i spread(__m128i pairs) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pairs, 0x00), 0x00);
}

}  // namespace

namespace {

struct KeptRamp {
    // The last shader seen with these stops, held so that its address stays its own: a glow drawn
    // every frame with one shader finds its ramp without comparing stops.
    std::shared_ptr<const canvas::Shader> shader;
    QGradientStops stops;
    std::array<quint32, 1024> ramp;
    // For each opacity in 255ths (256: the ramp unscaled), the last entry that the opacity leaves
    // visible (-1 for none), or -2 until asked for: a faint glow is clear well inside its ellipse.
    std::array<qint16, 257> reach;
    quint64 serial = 0;  // unique among the thread's ramps
};

KeptRamp& keptRamp(const std::shared_ptr<const canvas::Shader>& unit) {
    constexpr size_t kKept = 32;
    thread_local std::vector<std::unique_ptr<KeptRamp>> kept;  // most recent last
    if (!kept.empty() && kept.back()->shader == unit) {
        return *kept.back();
    }
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if ((*it)->shader == unit) {
            std::rotate(it, it + 1, kept.end());
            return *kept.back();
        }
    }
    const QBrush& brush = *unit->brush();
    const QGradientStops stops = brush.gradient() != nullptr ? brush.gradient()->stops() : QGradientStops();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if ((*it)->stops == stops) {
            (*it)->shader = unit;
            std::rotate(it, it + 1, kept.end());
            return *kept.back();
        }
    }
    if (kept.size() >= kKept) {
        kept.erase(kept.begin());
    }
    thread_local quint64 serials = 0;
    auto made = std::make_unique<KeptRamp>();
    made->serial = ++serials;
    made->shader = unit;
    made->stops = stops;
    made->reach.fill(-2);
    // The engine looks a radial ramp up at round(1023 d): pixel i of a row whose centres lie at
    // distance (i + 0.25) / 1023 from the centre is entry i.
    QImage row(1024, 1, QImage::Format_ARGB32_Premultiplied);
    row.fill(0);
    {
        QPainter p(&row);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setTransform(QTransform(1023, 0, 0, 1023, 0.25, 0.5));
        p.fillRect(QRectF(-1, -1, 3, 2), brush);
    }
    const auto* bits = reinterpret_cast<const quint32*>(row.constScanLine(0));
    std::copy(bits, bits + 1024, made->ramp.begin());
    kept.push_back(std::move(made));
    return *kept.back();
}

// The last entry of `k`'s ramp that is not clear at `alpha` (in 255ths; 256 unscaled), -1 for none.
int rampReach(KeptRamp& k, quint32 alpha) {
    qint16& reach = k.reach[alpha];
    if (reach == -2) {
        int i = 1023;
        while (i >= 0 &&
               (alpha == 256 ? k.ramp[size_t(i)] : canvas::byteMul(k.ramp[size_t(i)], alpha)) == 0) {
            --i;
        }
        reach = qint16(i);
    }
    return reach;
}

}  // namespace

const std::array<quint32, 1024>& GlowPixels::rampOf(const std::shared_ptr<const canvas::Shader>& unit) {
    return keptRamp(unit).ramp;
}

bool GlowPixels::begin(canvas::Canvas& canvas, QSizeF size, canvas::BlendMode mode) {
    const std::optional<QTransform> device = plainDevice(canvas);
    if (!device || (mode != canvas::BlendMode::SrcOver && mode != canvas::BlendMode::Plus)) {
        return false;
    }
    if (image_.isNull() || device_ != *device || size_ != size) {
        QRect rect;
        image_ = clearImageOver(*device, QRectF(QPointF(0, 0), size), &rect);
        if (image_.isNull()) {
            return false;
        }
        device_ = *device;
        size_ = size;
        rect_ = rect;
        dirty_ = QRect();
        stills_.clear();
        stillBytes_ = 0;
        nextStill_ = 0;
    }
    mode_ = mode;
    return true;
}

namespace {

// The walk over a glow's ellipse (`c`, radii `Rx`, `Ry` in device pixels of a `width` × `height`
// image) that `GlowPixels::add` lays and `GlowPixels::record` keeps, row by row from the top, four
// pixels at a time: only pixels nearer the centre than `inside` (in units of the radius) are visited
// when it is under 1. For each four (or fewer at a row's end) `lanes(y, x, n, at, dist, rimMask,
// share)` is called with their ramp entries' indices, their distances, which lanes lie within a pixel
// of the rim (for a run of four) and `share(col)`, the pixel's share of the ellipse's row from its
// height over eight columns of it. Returns the pixels it visited.
// One pixel of a glow as the engine lays it: `s` added to `dst` (`plus`) or drawn over it, `cover`
// 255ths of the pixel covered.
inline void layGlowPixel(quint32& dst, quint32 s, quint32 cover, bool plus) {
    if (plus) {
        const quint32 sum =
            quint32(_mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(int(dst)), _mm_cvtsi32_si128(int(s)))));
        dst = cover == 255 ? sum : canvas::interpolate255(sum, cover, dst, 255 - cover);
    } else {
        if (cover != 255) {
            s = canvas::byteMul(s, cover);
        }
        dst = canvas::sourceOver(s, dst);
    }
}

// int(std::floor(v)) and int(std::ceil(v)) for the pixel coordinates of a glow (well inside int's
// range): a truncation and a compare, where the library's rounding would take a few dozen
// instructions on a processor without SSE4.1's, several times in every row.
inline int floorInt(double v) {
    const int i = int(v);
    return i - (double(i) > v ? 1 : 0);
}

inline int ceilInt(double v) {
    const int i = int(v);
    return i + (double(i) < v ? 1 : 0);
}

// Eight pixels' `canvas::byteMul` at once, as `byteMulLanes` rounds it: within each half of 128 bits
// the channels of its pixels 0 and 1 times the 16-bit lanes of `low`, those of 2 and 3 times `high`.
__attribute__((target("avx2"))) inline __m256i byteMulEight(__m256i pixels, __m256i low, __m256i high) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(zt::byteMulLanes(_mm256_unpacklo_epi8(pixels, zero), low),
                               zt::byteMulLanes(_mm256_unpackhi_epi8(pixels, zero), high));
}

// `groups` runs of eight pixels of a glow's row from `row`, all well inside its rim, laid as the walk
// lays them four at a time: each four's distances those of the four before plus `step` (`u` holds
// the first four's), the same entries looked up and the same sums. Returns `u` of the four after.
__attribute__((target("avx2"))) __m128 layGlowEights(quint32* row, int groups, __m128 u, __m128 vv,
                                                     __m128 step, const quint32* table, int cap,
                                                     bool weighEach, quint32 alpha, bool plus) {
    const __m256 scale = _mm256_set1_ps(1023.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 vv8 = _mm256_set_m128(vv, vv);
    const __m256i caps = _mm256_set1_epi32(cap);
    const __m256i a16 = _mm256_set1_epi16(short(alpha));
    const __m256i opaque = _mm256_set1_epi32(255);
    for (int g = 0; g < groups; ++g, row += 8) {
        const __m128 next = _mm_add_ps(u, step);
        const __m256 u8 = _mm256_set_m128(next, u);
        u = _mm_add_ps(next, step);
        const __m256 d = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(u8, u8), vv8));
        const __m256i at =
            _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(d, scale), half)), caps);
        __m256i src = _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), at, 4);
        if (weighEach) {
            src = byteMulEight(src, a16, a16);
        }
        auto* at8 = reinterpret_cast<__m256i*>(row);
        const __m256i dst = _mm256_loadu_si256(at8);
        if (plus) {
            _mm256_storeu_si256(at8, _mm256_adds_epu8(dst, src));
        } else {
            const __m256i inverse = _mm256_sub_epi32(opaque, _mm256_srli_epi32(src, 24));
            const __m256i low = _mm256_unpacklo_epi32(inverse, inverse);
            const __m256i high = _mm256_unpackhi_epi32(inverse, inverse);
            _mm256_storeu_si256(
                at8,
                _mm256_add_epi32(
                    src, byteMulEight(dst, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(low, 0x00), 0x00),
                                      _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(high, 0x00), 0x00))));
        }
    }
    return u;
}

// Whether glows' rows are laid eight pixels at a time where they can be (tests lay them four at a
// time to compare).
thread_local bool glowsFourAtATime = false;

// A row of a glow's walk: its first four's distances across (u) and its height's square (vv), its
// pixels from..to, the fours skipped at its start and its pixels well inside the rim.
struct GlowRow {
    __m128 u;
    __m128 vv;
    int y;
    int from;
    int to;
    int skip;
    int safeFrom;
    int safeTo;
};

// Two rows' heights in units of the radius, squared, and what follows from them: 1 less that, the
// reach across, the part of the ellipse still visible and its reach, and the reach of the pixels
// well inside the rim.
struct GlowHeights {
    __m128d vsq;
    __m128d across;
    __m128d reach;
    __m128d visible;
    __m128d span;
    __m128d safeSpan;
};

// For each row, `eights(y, x, groups, u, vv, step)` (where `wide`) lays the runs of eight pixels
// well inside the rim that `lanes` would take four at a time, and returns the next four's `u`.
template <typename Lanes, typename Eights>
QRect walkGlow(QPointF c, double Rx, double Ry, double inside, int width, int height, Lanes&& lanes,
               bool wide, Eights&& eights) {
    const bool shrunk = inside < 1;
    const double reachY = Ry * std::min(inside, 1.0);
    const int top = std::max(0, floorInt(c.y() - reachY) - (shrunk ? 1 : 0));
    const int bottom = std::min(height - 1, ceilInt(c.y() + reachY) + (shrunk ? 1 : 0));
    // The distance to the centre in units of the radius, four pixels at a time: x runs by 1 / Rx.
    const __m128 step = _mm_set1_ps(float(4 / Rx));
    const __m128 scale = _mm_set1_ps(1023.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const double rim = std::min(Rx, Ry);
    const __m128d rims = _mm_set1_pd(rim);
    const __m128d one = _mm_set1_pd(1.0);
    const int left = std::max(0, floorInt(c.x() - Rx));
    const int right = std::min(width - 1, ceilInt(c.x() + Rx));
    // The ellipse's half height over eight columns of each pixel column, made where first needed.
    thread_local std::vector<double> talls;
    talls.clear();
    // Every row's run is found first, and then laid: finding one is a chain of divisions and roots
    // that the next row's need not wait for, which laying a row in between would hold up.
    thread_local std::vector<GlowRow> runs;
    runs.clear();
    // A row's height and reaches across depend on its height alone: worked out two rows at a time, each
    // lane the same IEEE operations as one row at a time (a lane whose root is of a negative number is
    // never read).
    const double safe = 1 - 1 / rim - 1e-3;
    thread_local std::vector<GlowHeights> heights;
    heights.resize(size_t(std::max(0, bottom - top + 2) / 2));
    {
        const __m128d cy = _mm_set1_pd(c.y());
        const __m128d radiusX = _mm_set1_pd(Rx);
        const __m128d radiusY = _mm_set1_pd(Ry);
        const __m128d halfPixel = _mm_set1_pd(0.5);
        const __m128d seen = _mm_set1_pd(inside * inside);
        const __m128d safeSquared = _mm_set1_pd(safe * safe);
        for (size_t k = 0; k < heights.size(); ++k) {
            const int y = top + 2 * int(k);
            const __m128d v = _mm_div_pd(
                _mm_sub_pd(_mm_add_pd(_mm_set_pd(double(y + 1), double(y)), halfPixel), cy), radiusY);
            const __m128d vsq = _mm_mul_pd(v, v);
            GlowHeights& out = heights[k];
            out.vsq = vsq;
            out.across = _mm_sub_pd(one, vsq);
            out.reach = _mm_mul_pd(radiusX, _mm_sqrt_pd(out.across));
            out.visible = _mm_sub_pd(seen, vsq);
            out.span = _mm_mul_pd(radiusX, _mm_sqrt_pd(out.visible));
            out.safeSpan = _mm_mul_pd(radiusX, _mm_sqrt_pd(_mm_sub_pd(safeSquared, vsq)));
        }
    }
    const auto lane = [](__m128d pair, int k) {
        return k == 0 ? _mm_cvtsd_f64(pair) : _mm_cvtsd_f64(_mm_unpackhi_pd(pair, pair));
    };
    for (int y = top; y <= bottom; ++y) {
        const GlowHeights& row = heights[size_t(y - top) / 2];
        const int k = (y - top) & 1;
        const double vsq = lane(row.vsq, k);
        const double across = lane(row.across, k);
        if (!(across > 0)) {
            continue;
        }
        const double reach = lane(row.reach, k);
        const int from = std::max(0, ceilInt(c.x() - reach - 0.5));
        int to = std::min(width - 1, floorInt(c.x() + reach - 0.5));
        if (from > to) {
            continue;
        }
        // Where the glow lays nothing near the rim, the row starts a whole number of fours in (so
        // every pixel's distance is summed as from `from`) and ends past the visible part.
        int skip = 0;
        if (shrunk) {
            const double visible = lane(row.visible, k);
            if (!(visible > 0)) {
                continue;
            }
            const double span = lane(row.span, k);
            skip = std::max(0, floorInt(c.x() - span - 0.5) - 1 - from) / 4;
            to = std::min(to, ceilInt(c.x() + span - 0.5) + 1);
            if (from + 4 * skip > to) {
                continue;
            }
        }
        const __m128 vv = _mm_set1_ps(float(vsq));
        const double u0 = (from + 0.5 - c.x()) / Rx;
        __m128 u = _mm_add_ps(_mm_set1_ps(float(u0)),
                              _mm_mul_ps(_mm_set_ps(3, 2, 1, 0), _mm_set1_ps(float(1 / Rx))));
        for (int n = 0; n < skip; ++n) {
            u = _mm_add_ps(u, step);
        }
        // The pixels of the row well inside the rim (their distance below 1 − 1/rim by far more than
        // the distances' rounding), which are never within a pixel of it.
        int safeFrom = 1;
        int safeTo = 0;
        if (safe > 0 && safe * safe > vsq) {
            const double span = lane(row.safeSpan, k);
            safeFrom = ceilInt(c.x() - span - 0.5) + 1;
            safeTo = floorInt(c.x() + span - 0.5) - 1;
        }
        runs.push_back(GlowRow{u, vv, y, from, to, skip, safeFrom, safeTo});
    }
    int x0 = width;
    int x1 = -1;
    int y0 = height;
    int y1 = -1;
    for (const GlowRow& run : runs) {
        const int y = run.y;
        const int from = run.from;
        const int to = run.to;
        const int skip = run.skip;
        const int safeFrom = run.safeFrom;
        const int safeTo = run.safeTo;
        const __m128 vv = run.vv;
        __m128 u = run.u;
        // Two columns at a time, each the same IEEE operations as one at a time:
        // Ry · sqrt(max(0, 1 − su²)) for su = (col + (j + 0.5) / 8 − cx) / Rx; then the eight columns'
        // shares of the row, clamped two at a time, summed in order.
        const auto share = [&](int col) {
            if (talls.empty()) {
                talls.resize(size_t(right - left + 1) * 8);
                const __m128d cx = _mm_set1_pd(c.x());
                const __m128d radiusX = _mm_set1_pd(Rx);
                const __m128d radiusY = _mm_set1_pd(Ry);
                for (int at = left; at <= right; ++at) {
                    const __m128d atCol = _mm_set1_pd(double(at));
                    double* out = talls.data() + size_t(at - left) * 8;
                    for (int j = 0; j < 8; j += 2) {
                        const __m128d su = _mm_div_pd(
                            _mm_sub_pd(_mm_add_pd(atCol, _mm_set_pd((j + 1.5) / 8, (j + 0.5) / 8)), cx),
                            radiusX);
                        const __m128d wide =
                            _mm_max_pd(_mm_sub_pd(one, _mm_mul_pd(su, su)), _mm_setzero_pd());
                        _mm_storeu_pd(out + j, _mm_mul_pd(radiusY, _mm_sqrt_pd(wide)));
                    }
                }
            }
            const double* tall = talls.data() + size_t(col - left) * 8;
            const __m128d rowTop = _mm_set1_pd(double(y));
            const __m128d rowBottom = _mm_set1_pd(y + 1.0);
            const __m128d cy = _mm_set1_pd(c.y());
            alignas(16) double shares[8];
            for (int j = 0; j < 8; j += 2) {
                const __m128d halfTall = _mm_loadu_pd(tall + j);
                const __m128d in = _mm_sub_pd(_mm_min_pd(_mm_add_pd(cy, halfTall), rowBottom),
                                              _mm_max_pd(_mm_sub_pd(cy, halfTall), rowTop));
                _mm_store_pd(shares + j, _mm_min_pd(_mm_max_pd(in, _mm_setzero_pd()), one));
            }
            double area = 0;
            for (int j = 0; j < 8; ++j) {
                area += shares[j];
            }
            return area;
        };
        for (int x = from + 4 * skip; x <= to; x += 4) {
            if (const int end = std::min(safeTo, to); wide && x >= safeFrom && x + 7 <= end) {
                const int groups = (end - x + 1) / 8;
                u = eights(y, x, groups, u, vv, step);
                x += 8 * groups - 4;
                continue;
            }
            const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(u, u), vv));
            alignas(16) qint32 at[4];
            alignas(16) float dist[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(at),
                            _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(d, scale), half)));
            _mm_store_ps(dist, d);
            u = _mm_add_ps(u, step);
            const int n = std::min(4, to - x + 1);
            // (1 − d) · rim < 1 in doubles, as one pixel at a time would weigh it.
            int rimMask = 0;
            if (n < 4 || x < safeFrom || x + 3 > safeTo) {
                const __m128d inLow = _mm_cmplt_pd(_mm_mul_pd(_mm_sub_pd(one, _mm_cvtps_pd(d)), rims), one);
                const __m128d inHigh =
                    _mm_cmplt_pd(_mm_mul_pd(_mm_sub_pd(one, _mm_cvtps_pd(_mm_movehl_ps(d, d))), rims), one);
                rimMask = (_mm_movemask_pd(inLow) | (_mm_movemask_pd(inHigh) << 2)) & ((1 << n) - 1);
            }
            lanes(y, x, n, at, dist, rimMask, share);
        }
        x0 = std::min(x0, from + 4 * skip);
        x1 = std::max(x1, to);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    return x1 >= x0 && y1 >= y0 ? QRect(QPoint(x0, y0), QPoint(x1, y1)) : QRect();
}

}  // namespace

void GlowPixels::layFourAtATime(bool four) {
    glowsFourAtATime = four;
}

void GlowPixels::add(const std::shared_ptr<const canvas::Shader>& unit, double opacity, QPointF centre,
                     double rx, double ry) {
    if (image_.isNull() || !unit || !unit->brush() || !(rx > 0) || !(ry > 0) || !(opacity > 0)) {
        return;
    }
    KeptRamp& kept = keptRamp(unit);
    const std::array<quint32, 1024>& ramp = kept.ramp;
    // The canvas's opacity, as the engine keeps it (in 256ths), scaling the ramp.
    const quint32 alpha256 = quint32(std::lround(std::min(opacity, 1.0) * 256));
    const quint32 alpha = std::min(255u, (alpha256 * 255 + 128) >> 8);
    // Entries past `last` lay nothing at this opacity: only pixels nearer than `inside` (in units of
    // the radius, a step of the ramp to spare) can change, the rest of the ellipse is left alone.
    const int last = rampReach(kept, alpha256 < 256 ? alpha : 256);
    if (last < 0) {
        return;
    }
    const double inside = (last + 1.5) / 1023;
    const QPointF c = device_.map(centre) - QPointF(rect_.topLeft());
    const double Rx = rx * device_.m11();
    const double Ry = ry * device_.m22();
    const double rim = std::min(Rx, Ry);
    const bool plus = mode_ == canvas::BlendMode::Plus;
    // A faint glow whose visible ellipse holds more pixels than twice its visible entries has those
    // entries weighed by the opacity once, each pixel then taking its weighed entry (every entry past
    // `last` weighs to nothing, so `cap` stands for them all, and a pixel whose weighed entry is clear
    // is left as laying it would leave it); else each four pixels' entries are weighed as they are laid.
    const std::array<quint32, 1024>* entries = &ramp;
    bool weighEach = alpha256 < 256;
    int cap = 1023;
    if (const double seen = std::min(inside, 1.0);
        weighEach && 3.14159 * Rx * Ry * seen * seen > 2 * (last + 1)) {
        thread_local std::array<quint32, 1024> weighed;
        const __m128i a16 = _mm_set1_epi16(short(alpha));
        int i = 0;
        for (; i <= last && i + 3 < 1024; i += 4) {
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(weighed.data() + i),
                byteMulLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ramp.data() + i)), a16, a16));
        }
        for (; i <= last; ++i) {
            weighed[size_t(i)] = canvas::byteMul(ramp[size_t(i)], alpha);
        }
        cap = std::min(last + 1, 1023);
        if (cap > last) {
            weighed[size_t(cap)] = 0;
        }
        entries = &weighed;
        weighEach = false;
    }
    const std::array<quint32, 1024>& table = *entries;
    uchar* bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    const auto lanes = [&](int y, int x, int n, const qint32* at, const float* dist, int rimMask,
                           const auto& share) {
        auto* row = reinterpret_cast<quint32*>(bits + stride * y);
        // Four pixels take the same sums (the engine's byte arithmetic) in one register, those within a
        // pixel of the rim with the cover below, worked out four at a time but where it is the share.
        if (n == 4) {
            const auto entry = [&](int k) { return int(table[size_t(std::min(at[k], cap))]); };
            __m128i src = _mm_set_epi32(entry(3), entry(2), entry(1), entry(0));
            if (weighEach) {
                src = byteMulLanes(src, _mm_set1_epi16(short(alpha)), _mm_set1_epi16(short(alpha)));
            }
            // Each pixel's cover in its 32-bit lane: 255 off the rim.
            __m128i covers = _mm_set1_epi32(255);
            if (rimMask != 0) {
                // The cover from the distance, clamp((1 − d) · rim + 0.5, 0, 1) · 255 + 0.5 truncated,
                // in doubles as one pixel at a time works it out.
                const __m128 d4 = _mm_load_ps(dist);
                const __m128d rims = _mm_set1_pd(rim);
                const __m128d one = _mm_set1_pd(1.0);
                const __m128d half = _mm_set1_pd(0.5);
                const auto near = [&](__m128d d) {
                    const __m128d inward = _mm_mul_pd(_mm_sub_pd(one, d), rims);
                    const __m128d clamped =
                        _mm_max_pd(_mm_min_pd(_mm_add_pd(inward, half), one), _mm_setzero_pd());
                    return _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(clamped, _mm_set1_pd(255.0)), half));
                };
                const __m128i nears =
                    _mm_unpacklo_epi64(near(_mm_cvtps_pd(d4)), near(_mm_cvtps_pd(_mm_movehl_ps(d4, d4))));
                const __m128i rimLanes = _mm_cmpgt_epi32(
                    _mm_and_si128(_mm_set1_epi32(rimMask), _mm_set_epi32(8, 4, 2, 1)), _mm_setzero_si128());
                covers = _mm_or_si128(_mm_and_si128(rimLanes, nears), _mm_andnot_si128(rimLanes, covers));
                // Where the weighed entry shows (alpha 3 or more), the pixel's share of the ellipse.
                const int bright = _mm_movemask_ps(_mm_castsi128_ps(
                                       _mm_cmpgt_epi32(_mm_srli_epi32(src, 24), _mm_set1_epi32(2)))) &
                                   rimMask;
                if (bright != 0) {
                    alignas(16) quint32 each[4];
                    _mm_store_si128(reinterpret_cast<__m128i*>(each), covers);
                    for (int k = 0; k < 4; ++k) {
                        if ((bright >> k) & 1) {
                            each[k] = quint32(share(x + k) / 8 * 255 + 0.5);
                        }
                    }
                    covers = _mm_load_si128(reinterpret_cast<const __m128i*>(each));
                }
            }
            auto* at4 = reinterpret_cast<__m128i*>(row + x);
            const __m128i dst = _mm_loadu_si128(at4);
            const __m128i zero = _mm_setzero_si128();
            if (plus) {
                const __m128i sum = _mm_adds_epu8(dst, src);
                if (rimMask == 0) {
                    _mm_storeu_si128(at4, sum);
                } else {
                    // interpolate255(sum, cover, dst, 255 − cover) in 16-bit lanes.
                    const __m128i pairs = _mm_unpacklo_epi32(covers, covers);
                    const __m128i pairsHigh = _mm_unpackhi_epi32(covers, covers);
                    const __m128i c0 = spread(pairs);
                    const __m128i c1 = spread(pairsHigh);
                    const __m128i full = _mm_set1_epi16(255);
                    const auto mix = [&](__m128i a, __m128i b, __m128i c) {
                        return interpolate255Lanes(a, c, b, _mm_sub_epi16(full, c));
                    };
                    _mm_storeu_si128(
                        at4, _mm_packus_epi16(
                                 mix(_mm_unpacklo_epi8(sum, zero), _mm_unpacklo_epi8(dst, zero), c0),
                                 mix(_mm_unpackhi_epi8(sum, zero), _mm_unpackhi_epi8(dst, zero), c1)));
                }
            } else {
                if (rimMask != 0) {
                    src = byteMulLanes(src, spread(_mm_unpacklo_epi32(covers, covers)),
                                       spread(_mm_unpackhi_epi32(covers, covers)));
                }
                const __m128i inverse = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(src, 24));
                _mm_storeu_si128(
                    at4, _mm_add_epi32(src, byteMulLanes(dst, spread(_mm_unpacklo_epi32(inverse, inverse)),
                                                         spread(_mm_unpackhi_epi32(inverse, inverse)))));
            }
            return;
        }
        for (int k = 0; k < n; ++k) {
            quint32 s = table[size_t(std::min(at[k], cap))];
            if (s == 0) {
                continue;
            }
            if (weighEach) {
                s = canvas::byteMul(s, alpha);
            }
            // Within a pixel of the rim the engine covers the pixel in part. Where that shows (the
            // ramp is bright there, as across a thin glow) the cover is the pixel's share of the
            // ellipse; elsewhere the rim is faint and the share is taken from the distance to it.
            quint32 cover = 255;
            if (const double inward = (1 - dist[k]) * rim; inward < 1) {
                // Both shares are at least 0: a half up is lround's rounding, without its call.
                cover = (s >> 24) >= 3 ? quint32(share(x + k) / 8 * 255 + 0.5)
                                       : quint32(std::clamp(inward + 0.5, 0.0, 1.0) * 255 + 0.5);
                if (cover == 0) {
                    continue;
                }
            }
            layGlowPixel(row[x + k], s, cover, plus);
        }
    };
    const bool wideLanes = hasAvx2();
    const auto eights = [&](int y, int x, int groups, __m128 u, __m128 vv, __m128 step) {
        return layGlowEights(reinterpret_cast<quint32*>(bits + stride * y) + x, groups, u, vv, step,
                             table.data(), cap, weighEach, alpha, plus);
    };
    const QRect box = walkGlow(c, Rx, Ry, inside, image_.width(), image_.height(), lanes,
                               wideLanes && !glowsFourAtATime, eights);
    if (!box.isEmpty()) {
        dirty_ = dirty_.united(box);
    }
}

void GlowPixels::record(const std::array<quint32, 1024>& ramp, int last, QPointF centre, double rx, double ry,
                        StillGlow& glow) const {
    // The walk of `add` at full opacity (every pixel it may write at any opacity), step for step.
    glow.pixels.clear();
    const double inside = (last + 1.5) / 1023;
    const QPointF c = device_.map(centre) - QPointF(rect_.topLeft());
    const double Rx = rx * device_.m11();
    const double Ry = ry * device_.m22();
    const double rim = std::min(Rx, Ry);
    const auto words = quint32(image_.bytesPerLine() / 4);
    const auto lanes = [&](int y, int x, int n, const qint32* at, const float* dist, int rimMask,
                           const auto& share) {
        for (int k = 0; k < n; ++k) {
            const quint32 entry = ramp[size_t(std::min(at[k], 1023))];
            if (entry == 0) {
                continue;
            }
            const double inward = (1 - dist[k]) * rim;
            // Past four pixels a lane is the rim's where its mask says so; in a shorter run, where
            // the distance puts it within a pixel of the rim.
            const bool edge = n == 4 ? ((rimMask >> k) & 1) != 0 : inward < 1;
            StillPixel pixel{quint32(y) * words + quint32(x + k), entry, 0, 255, 255};
            if (edge) {
                pixel.rim = 1;
                pixel.share = quint8(quint32(share(x + k) / 8 * 255 + 0.5));
                pixel.near = quint8(quint32(std::clamp(inward + 0.5, 0.0, 1.0) * 255 + 0.5));
            }
            glow.pixels.push_back(pixel);
        }
    };
    glow.box = walkGlow(c, Rx, Ry, inside, image_.width(), image_.height(), lanes, false,
                        [](int, int, int, __m128 u, __m128, __m128) { return u; });
}

void GlowPixels::addStill(const std::shared_ptr<const canvas::Shader>& unit, double opacity, QPointF centre,
                          double rx, double ry) {
    if (image_.isNull() || !unit || !unit->brush() || !(rx > 0) || !(ry > 0) || !(opacity > 0)) {
        return;
    }
    KeptRamp& kept = keptRamp(unit);
    const quint32 alpha256 = quint32(std::lround(std::min(opacity, 1.0) * 256));
    const quint32 alpha = std::min(255u, (alpha256 * 255 + 128) >> 8);
    if (rampReach(kept, alpha256 < 256 ? alpha : 256) < 0) {
        return;
    }
    const auto same = [&](const StillGlow& g) {
        return g.ramp == kept.serial && g.centre == centre && g.rx == rx && g.ry == ry;
    };
    size_t at = nextStill_ < stills_.size() && same(stills_[nextStill_]) ? nextStill_ : stills_.size();
    if (at == stills_.size()) {
        at = size_t(std::find_if(stills_.begin(), stills_.end(), same) - stills_.begin());
    }
    if (at == stills_.size()) {
        constexpr size_t kStills = 256;
        constexpr size_t kStillBytes = size_t(4) << 20;
        StillGlow glow;
        glow.ramp = kept.serial;
        glow.centre = centre;
        glow.rx = rx;
        glow.ry = ry;
        record(kept.ramp, rampReach(kept, 256), centre, rx, ry, glow);
        const size_t bytes = glow.pixels.size() * sizeof(StillPixel);
        if (bytes > kStillBytes) {
            add(unit, opacity, centre, rx, ry);
            return;
        }
        // Room made by dropping the glows used longest ago.
        while (!stills_.empty() && (stills_.size() >= kStills || stillBytes_ + bytes > kStillBytes)) {
            const auto oldest =
                std::min_element(stills_.begin(), stills_.end(),
                                 [](const StillGlow& a, const StillGlow& b) { return a.used < b.used; });
            stillBytes_ -= oldest->pixels.size() * sizeof(StillPixel);
            stills_.erase(oldest);
        }
        stillBytes_ += bytes;
        stills_.push_back(std::move(glow));
        at = stills_.size() - 1;
    }
    StillGlow& glow = stills_[at];
    glow.used = ++stillUses_;
    nextStill_ = at + 1;
    if (glow.box.isEmpty()) {
        return;
    }
    // Each pixel as `add` lays it: off the rim the weighed entry four lanes at a time give one at a
    // time; on the rim the cover its weighed entry picks.
    auto* bits = reinterpret_cast<quint32*>(image_.bits());
    const bool plus = mode_ == canvas::BlendMode::Plus;
    const bool scaled = alpha256 < 256;
    for (const StillPixel& p : glow.pixels) {
        const quint32 s = scaled ? canvas::byteMul(p.entry, alpha) : p.entry;
        if (p.rim == 0) {
            if (s != 0) {
                layGlowPixel(bits[p.offset], s, 255, plus);
            }
            continue;
        }
        const quint32 cover = (s >> 24) >= 3 ? p.share : p.near;
        if (cover != 0) {
            layGlowPixel(bits[p.offset], s, cover, plus);
        }
    }
    dirty_ = dirty_.united(glow.box);
}

void GlowPixels::addSoftStill(QPointF centre, canvas::Color colour, double rx, double ry, double opacity) {
    if (!(rx > 0) || !(ry > 0) || colour.opacity() <= 0.003) {
        return;
    }
    addStill(unitGlow(colour.opaque()), opacity * colour.opacity(), centre, rx, ry);
}

void GlowPixels::addSoft(QPointF centre, canvas::Color colour, double rx, double ry, double opacity) {
    if (!(rx > 0) || !(ry > 0) || colour.opacity() <= 0.003) {
        return;
    }
    add(unitGlow(colour.opaque()), opacity * colour.opacity(), centre, rx, ry);
}

void GlowPixels::lay(canvas::Canvas& canvas) {
    if (image_.isNull() || dirty_.isEmpty()) {
        return;
    }
    canvas::Paint paint;
    paint.blendMode = mode_;
    const QTransform back = device_.inverted();
    canvas.drawImageRect(image_, QRectF(dirty_), back.mapRect(QRectF(dirty_.translated(rect_.topLeft()))),
                         paint);
    clearPixels(image_, dirty_);
    dirty_ = QRect();
}

namespace {

// Two pixels' samples of one sprite row: texels x0 and x0 + 1 of each (x0 at `a` and `b`) weighed by
// the 16-bit lanes of `weights` (256 − w four times, then w four times, for each pixel) and rounded:
// `mixPixels` of each pair, in 16-bit channels (pixel a low).
inline __m128i rowSamples(const quint32* row, int a, int b, __m128i weightsA, __m128i weightsB) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ma = _mm_mullo_epi16(
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + a)), zero), weightsA);
    const __m128i mb = _mm_mullo_epi16(
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + b)), zero), weightsB);
    // x0's channels times 256 − w, then x0 + 1's times w: the sums are the low half plus the high.
    const __m128i sums = _mm_add_epi16(_mm_unpacklo_epi64(ma, mb), _mm_unpackhi_epi64(ma, mb));
    return _mm_srli_epi16(_mm_add_epi16(sums, _mm_set1_epi16(0x80)), 8);
}

// Four pixels' samples of the sprite rows `upper` and `lower` (weighed 256 − wy and wy) laid over what
// `at4` holds, where each lane of `ats` samples (texel x0 under 32768 in its top 16 bits, the weight of
// x0 + 1 in the 8 below): the same sums as the pixel loop of `add`, with a clear sample laid as over.
[[gnu::always_inline]] inline __m128i samplesOver(__m128i ats, const __m128i* at4, const quint32* upper,
                                                  const quint32* lower, quint32 wy) {
    const __m128i texels = _mm_srai_epi32(ats, 16);
    const __m128i w = _mm_and_si128(_mm_srli_epi32(ats, 8), _mm_set1_epi32(0xFF));
    // 256 − w and w in the low and high 16 bits of each pixel's lane, then spread per pixel.
    const __m128i pairs = _mm_or_si128(_mm_sub_epi32(_mm_set1_epi32(256), w), _mm_slli_epi32(w, 16));
    const __m128i low = _mm_unpacklo_epi16(pairs, pairs);
    const __m128i high = _mm_unpackhi_epi16(pairs, pairs);
    const __m128i w0 = _mm_unpacklo_epi32(low, low);
    const __m128i w1 = _mm_unpackhi_epi32(low, low);
    const __m128i w2 = _mm_unpacklo_epi32(high, high);
    const __m128i w3 = _mm_unpackhi_epi32(high, high);
    // Texel indices under 32768: the low 16 bits of each lane.
    const int t0 = _mm_extract_epi16(texels, 0);
    const int t1 = _mm_extract_epi16(texels, 2);
    const int t2 = _mm_extract_epi16(texels, 4);
    const int t3 = _mm_extract_epi16(texels, 6);
    __m128i s01 = rowSamples(upper, t0, t1, w0, w1);
    __m128i s23 = rowSamples(upper, t2, t3, w2, w3);
    if (wy != 0) {
        const __m128i vy = _mm_set1_epi16(short(wy));
        const __m128i uy = _mm_set1_epi16(short(256 - wy));
        const __m128i l01 = rowSamples(lower, t0, t1, w0, w1);
        const __m128i l23 = rowSamples(lower, t2, t3, w2, w3);
        const __m128i round = _mm_set1_epi16(0x80);
        s01 = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s01, uy), _mm_mullo_epi16(l01, vy)), round), 8);
        s23 = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s23, uy), _mm_mullo_epi16(l23, vy)), round), 8);
    }
    const __m128i src = _mm_packus_epi16(s01, s23);
    const __m128i dst = _mm_loadu_si128(at4);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(dst, _mm_setzero_si128())) == 0xFFFF) {
        return src;
    }
    const __m128i inverse = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(src, 24));
    return _mm_add_epi32(src, byteMulLanes(dst, spread(_mm_unpacklo_epi32(inverse, inverse)),
                                           spread(_mm_unpackhi_epi32(inverse, inverse))));
}

// The samples of pixels xa..xb laid over `out`, four at a time, pixel x sampling where ats[x] says
// (every texel pair inside a sprite under 32768 pixels wide); `ats` holds three more entries past xb,
// and `out` three more pixels past xb where `roomPast` (else the last one to three pixels are laid
// alone, with the same sums).
void laySegment(quint32* out, int xa, int xb, const quint32* upper, const quint32* lower, quint32 wy,
                const qint32* ats, bool roomPast, [[maybe_unused]] int texels) {
    int x = xa;
    for (; x + 3 <= xb; x += 4) {
        auto* at4 = reinterpret_cast<__m128i*>(out + x);
        _mm_storeu_si128(at4, samplesOver(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ats + x)), at4,
                                          upper, lower, wy));
    }
    if (x > xb) {
        return;
    }
    if (roomPast) {
        // The lanes past xb sample what xb does and keep their pixels.
        const int n = xb - x + 1;
        const __m128i last = _mm_set1_epi32(ats[xb]);
        const __m128i past = _mm_cmpgt_epi32(_mm_set_epi32(3, 2, 1, 0), _mm_set1_epi32(n - 1));
        const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ats + x));
        auto* at4 = reinterpret_cast<__m128i*>(out + x);
        const __m128i laid = samplesOver(
            _mm_or_si128(_mm_andnot_si128(past, lanes), _mm_and_si128(past, last)), at4, upper, lower, wy);
        _mm_storeu_si128(
            at4, _mm_or_si128(_mm_andnot_si128(past, laid), _mm_and_si128(past, _mm_loadu_si128(at4))));
        return;
    }
    for (; x <= xb; ++x) {
        const auto x0 = std::int64_t(ats[x] >> 16);
        const auto wx = quint32((ats[x] >> 8) & 0xFF);
        const quint32 q00 = upper[x0];
        const quint32 q10 = upper[x0 + 1];
        if (((q00 | q10 | (wy != 0 ? lower[x0] | lower[x0 + 1] : 0u)) >> 24) == 0) {
            continue;
        }
        quint32 s = wx != 0 ? mixPixels(q00, q10, wx) : q00;
        if (wy != 0) {
            s = mixPixels(s, wx != 0 ? mixPixels(lower[x0], lower[x0 + 1], wx) : lower[x0], wy);
        }
        quint32& px = out[x];
        px = px == 0 || (s >> 24) == 255 ? s : canvas::sourceOver(s, px);
    }
}

}  // namespace

namespace {

// Two pixels' texel pairs of one sprite row (at texels a and b) weighed by `weights` (256 − w four
// times, then w four times, for pixel a in the low 128 bits and pixel b in the high), in 16-bit
// channels: `rowSamples`' products, not yet summed.
__attribute__((target("avx2"))) inline __m256i weighedPairs(const quint32* row, int a, int b,
                                                            __m256i weights) {
    const __m128i texels = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + a)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + b)));
    return _mm256_mullo_epi16(_mm256_cvtepu8_epi16(texels), weights);
}

// Eight pixels' samples of one sprite row as `rowSamples` sums them: pixels 0, 2, 4, 6 in `even` (0
// and 2 in the low 128 bits, 4 and 6 in the high), 1, 3, 5, 7 in `odd`, 16-bit channels.
__attribute__((target("avx2"))) inline void rowSamplesEight(const quint32* row, const int* t,
                                                            const __m256i* w, __m256i& even, __m256i& odd) {
    const __m256i m04 = weighedPairs(row, t[0], t[4], w[0]);
    const __m256i m15 = weighedPairs(row, t[1], t[5], w[1]);
    const __m256i m26 = weighedPairs(row, t[2], t[6], w[2]);
    const __m256i m37 = weighedPairs(row, t[3], t[7], w[3]);
    const __m256i round = _mm256_set1_epi16(0x80);
    even = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_unpacklo_epi64(m04, m26), _mm256_unpackhi_epi64(m04, m26)),
                         round),
        8);
    odd = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_unpacklo_epi64(m15, m37), _mm256_unpackhi_epi64(m15, m37)),
                         round),
        8);
}

// Eight samples laid over the eight pixels at `out`: stored as they are over clear pixels.
__attribute__((target("avx2"))) inline void overEight(quint32* out, __m256i src) {
    auto* at8 = reinterpret_cast<__m256i*>(out);
    const __m256i dst = _mm256_loadu_si256(at8);
    if (_mm256_testz_si256(dst, dst)) {
        _mm256_storeu_si256(at8, src);
        return;
    }
    __m128i halves[2] = {_mm256_castsi256_si128(src), _mm256_extracti128_si256(src, 1)};
    const __m128i dsts[2] = {_mm256_castsi256_si128(dst), _mm256_extracti128_si256(dst, 1)};
    for (int h = 0; h < 2; ++h) {
        const __m128i inverse = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(halves[h], 24));
        halves[h] = _mm_add_epi32(halves[h], byteMulLanes(dsts[h], spread(_mm_unpacklo_epi32(inverse, inverse)),
                                                          spread(_mm_unpackhi_epi32(inverse, inverse))));
    }
    _mm256_storeu_si256(at8, _mm256_set_m128i(halves[1], halves[0]));
}

// Two pixels' (or eight pixels') channels mixed as `mixPixels` mixes them, a · (256 − w) + b · w over
// 256 rounded, w in both 16-bit halves of each pixel's lane: red and blue in the low bytes of the
// 16-bit lanes, alpha and green in the high bytes, each summed as 256 a + (b − a) w, which the 16-bit
// lanes wrap to the same sum.
__attribute__((target("avx2"))) inline __m256i mixEight(__m256i a, __m256i b, __m256i w) {
    const __m256i low = _mm256_set1_epi16(0x00FF);
    const __m256i round = _mm256_set1_epi16(0x80);
    const __m256i rbA = _mm256_and_si256(a, low);
    const __m256i agA = _mm256_srli_epi16(a, 8);
    const __m256i rb = _mm256_add_epi16(
        _mm256_or_si256(_mm256_slli_epi16(rbA, 8), round),
        _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_and_si256(b, low), rbA), w));
    const __m256i ag = _mm256_add_epi16(
        _mm256_or_si256(_mm256_slli_epi16(agA, 8), round),
        _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_srli_epi16(b, 8), agA), w));
    return _mm256_or_si256(_mm256_srli_epi16(rb, 8), _mm256_andnot_si256(low, ag));
}

// Eight pixels' samples of one sprite row whose texel pairs all start within the 15 texels from
// `row`: pixel i's pair at lane i of `idx` (0 to 14; `high` where that is 8 or more), weighed by `w`
// (`mixEight`'s). The pairs are picked from four loads of eight texels rather than loaded one by one:
// `rowSamples`' sums.
__attribute__((target("avx2"))) inline __m256i windowSamples(const quint32* row, __m256i idx, __m256i high,
                                                             __m256i w) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i_u*>(row));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i_u*>(row + 8));
    const __m256i firstNext = _mm256_loadu_si256(reinterpret_cast<const __m256i_u*>(row + 1));
    const __m256i secondNext = _mm256_loadu_si256(reinterpret_cast<const __m256i_u*>(row + 9));
    // The permutes read the low three bits of each index: texel idx of the first eight or idx − 8 of
    // the next.
    const __m256i x0 = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(first, idx),
                                          _mm256_permutevar8x32_epi32(second, idx), high);
    const __m256i x1 = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(firstNext, idx),
                                          _mm256_permutevar8x32_epi32(secondNext, idx), high);
    return mixEight(x0, x1, w);
}

// Eight pixels' samples of one sprite row whose texel pairs start on the eight texels from `row`, weighed
// by `w` (`mixEight`'s): `windowSamples`' sums for pairs that need no picking.
__attribute__((target("avx2"))) inline __m256i neighbourSamples(const quint32* row, __m256i w) {
    return mixEight(_mm256_loadu_si256(reinterpret_cast<const __m256i_u*>(row)),
                    _mm256_loadu_si256(reinterpret_cast<const __m256i_u*>(row + 1)), w);
}

// `laySegment` eight pixels at a time, with the same sums (the last one to seven pixels by it). Eight
// pixels whose texel pairs start within 15 texels of the first one's, all inside rows of `texels`
// texels, take their texels from a window of them (as a sprite's rows run along the canvas's,
// sampled about a texel a pixel); eight whose pairs start on neighbouring texels (most of them, at
// about a texel a pixel) load them as they lie.
__attribute__((target("avx2"))) void laySegmentWide(quint32* out, int xa, int xb, const quint32* upper,
                                                    const quint32* lower, quint32 wy, const qint32* ats,
                                                    bool roomPast, int texels) {
    // The weight of each pixel's second texel (bits 8 to 15 of its lane) in both 16-bit halves.
    const __m256i weights = _mm256_setr_epi8(1, -128, 1, -128, 5, -128, 5, -128, 9, -128, 9, -128, 13, -128, 13,
                                             -128, 1, -128, 1, -128, 5, -128, 5, -128, 9, -128, 9, -128, 13,
                                             -128, 13, -128);
    const __m256i window = _mm256_set1_epi32(14);
    const __m256i seven = _mm256_set1_epi32(7);
    const __m256i ramp = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i wyBoth = _mm256_set1_epi16(short(wy));
    int x = xa;
    for (; x + 7 <= xb; x += 8) {
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ats + x));
        const __m256i texel = _mm256_srai_epi32(at, 16);
        const int t0 = _mm256_cvtsi256_si32(texel);
        const __m256i idx = _mm256_sub_epi32(texel, _mm256_set1_epi32(t0));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(idx, ramp)) == -1 && t0 >= 0 && t0 + 9 <= texels) {
            const __m256i w = _mm256_shuffle_epi8(at, weights);
            __m256i src = neighbourSamples(upper + t0, w);
            if (wy != 0) {
                src = mixEight(src, neighbourSamples(lower + t0, w), wyBoth);
            }
            overEight(out + x, src);
            continue;
        }
        const __m256i outside =
            _mm256_or_si256(_mm256_cmpgt_epi32(idx, window), _mm256_cmpgt_epi32(_mm256_setzero_si256(), idx));
        if (t0 >= 0 && t0 + 17 <= texels && _mm256_testz_si256(outside, outside)) {
            const __m256i high = _mm256_cmpgt_epi32(idx, seven);
            const __m256i w = _mm256_shuffle_epi8(at, weights);
            __m256i src = windowSamples(upper + t0, idx, high, w);
            if (wy != 0) {
                src = mixEight(src, windowSamples(lower + t0, idx, high, w), wyBoth);
            }
            overEight(out + x, src);
            continue;
        }
        alignas(32) int t[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(t), _mm256_srai_epi32(at, 16));
        const __m256i wx = _mm256_and_si256(_mm256_srli_epi32(at, 8), _mm256_set1_epi32(0xFF));
        const __m256i pairs =
            _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(256), wx), _mm256_slli_epi32(wx, 16));
        // Within each half: pixels 0 and 1 (4 and 5) from `low`, 2 and 3 (6 and 7) from `high`.
        const __m256i low = _mm256_unpacklo_epi16(pairs, pairs);
        const __m256i high = _mm256_unpackhi_epi16(pairs, pairs);
        const __m256i w[4] = {_mm256_unpacklo_epi32(low, low), _mm256_unpackhi_epi32(low, low),
                              _mm256_unpacklo_epi32(high, high), _mm256_unpackhi_epi32(high, high)};
        __m256i even;
        __m256i odd;
        rowSamplesEight(upper, t, w, even, odd);
        if (wy != 0) {
            __m256i lowerEven;
            __m256i lowerOdd;
            rowSamplesEight(lower, t, w, lowerEven, lowerOdd);
            const __m256i vy = _mm256_set1_epi16(short(wy));
            const __m256i uy = _mm256_set1_epi16(short(256 - wy));
            const __m256i round = _mm256_set1_epi16(0x80);
            even = _mm256_srli_epi16(
                _mm256_add_epi16(
                    _mm256_add_epi16(_mm256_mullo_epi16(even, uy), _mm256_mullo_epi16(lowerEven, vy)), round),
                8);
            odd = _mm256_srli_epi16(
                _mm256_add_epi16(
                    _mm256_add_epi16(_mm256_mullo_epi16(odd, uy), _mm256_mullo_epi16(lowerOdd, vy)), round),
                8);
        }
        // Packed, each half holds its pixels 0, 2, 1, 3: put back in order.
        overEight(out + x, _mm256_shuffle_epi32(_mm256_packus_epi16(even, odd), 0xD8));
    }
    if (x <= xb) {
        laySegment(out, x, xb, upper, lower, wy, ats, roomPast, texels);
    }
}

// ⌊a / b⌋ for b > 0.
inline std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return q - std::int64_t(a % b < 0);
}

// A pixel whose texels reach past the sprite's sides, clamped there (`at` as `laySegment` takes it).
inline void layClampedPixel(quint32& px, std::int64_t at, const quint32* upper, const quint32* lower,
                            quint32 wy, std::int64_t spriteWidth) {
    const std::int64_t x0 = std::clamp<std::int64_t>(at >> 16, 0, spriteWidth - 1);
    const std::int64_t x1 = std::clamp<std::int64_t>((at >> 16) + 1, 0, spriteWidth - 1);
    const auto wx = quint32((at >> 8) & 0xFF);
    const quint32 q00 = upper[x0];
    const quint32 q10 = upper[x1];
    const quint32 q01 = lower[x0];
    const quint32 q11 = lower[x1];
    // Premultiplied: four clear texels sample clear, which leaves the pixel.
    if (((q00 | q10 | (wy != 0 ? q01 | q11 : 0u)) >> 24) == 0) {
        return;
    }
    quint32 s = wx != 0 ? mixPixels(q00, q10, wx) : q00;
    if (wy != 0) {
        s = mixPixels(s, wx != 0 ? mixPixels(q01, q11, wx) : q01, wy);
    }
    // Over a clear pixel (every pixel of a lone mesh) the sample is the result.
    px = px == 0 || (s >> 24) == 255 ? s : canvas::sourceOver(s, px);
}

// The nearest whole number (halves up) of a sample point or step in 65536ths of a texel, shifted to be
// positive so truncating floors it: exact within ±2^30 (a sprite narrower than 16384 texels); points
// further out are clamped to the sprite's sides anyway.
constexpr double kNearestShift = 1073741824.0;
inline std::int64_t nearestStep(double v) {
    return std::int64_t(std::clamp(v, -kNearestShift, kNearestShift) + (kNearestShift + 0.5)) -
           std::int64_t(kNearestShift);
}

// The first pixel whose centre lies at or past x (device pixels), for the crossings within a plate's
// reach.
inline int firstAtOrPast(double x) {
    const double v = x - 0.5;
    const auto t = int(v);
    return t + int(v > double(t));
}

// One row of a grid laid a row at a time, at fraction f of its band: where the row crosses each of the
// band's lines from..n − 1 (column edges and cell diagonals, left to right; line i at base + change ·
// f, across and in texels), the first pixel at or past each crossing, and for each of the segments
// between neighbouring lines among them the texture point's slope across, its sample point at the
// pixel `first` gives and its step a pixel right (in 65536ths of a texel, half a texel less and half
// a 256th more, as `add` lays a run). Entries outside those are left as they were, or (past n − 1)
// hold what the lines there give. Every array holds the band's lines rounded up to four entries and
// four more (the lines past the last repeat it).
struct GridRow {
    const double* baseX;
    const double* changeX;
    const double* baseT;
    const double* changeT;
    double* x;
    double* t;
    qint32* first;
    double* slope;
    qint32* at;
    qint32* by;
};

// A segment's sample point at pixel `x`, from its line's crossing (`lineX`, texel `t`) and its slope.
inline quint32 samplePointAt(double t, double slope, double lineX, int x) {
    return quint32(nearestStep((t + slope * (x + 0.5 - lineX) - 0.5) * 65536.0) + 128);
}

inline void gridSegment(const GridRow& r, int s) {
    const double slope = r.x[s + 1] > r.x[s] ? (r.t[s + 1] - r.t[s]) / (r.x[s + 1] - r.x[s]) : 0.0;
    r.slope[s] = slope;
    r.at[s] = qint32(samplePointAt(r.t[s], slope, r.x[s], r.first[s]));
    r.by[s] = qint32(quint32(nearestStep(slope * 65536.0)));
}

void gridRowOneAtATime(const GridRow& r, int from, int n, double f) {
    for (int i = from; i < n; ++i) {
        r.x[i] = r.baseX[i] + r.changeX[i] * f;
        r.t[i] = r.baseT[i] + r.changeT[i] * f;
        r.first[i] = firstAtOrPast(r.x[i]);
    }
    for (int s = from; s + 1 < n; ++s) {
        gridSegment(r, s);
    }
}

// `nearestStep` of four values, with the same sums.
__attribute__((target("avx2"))) inline __m128i nearestSteps(__m256d v) {
    const __m256d clamped =
        _mm256_min_pd(_mm256_max_pd(v, _mm256_set1_pd(-kNearestShift)), _mm256_set1_pd(kNearestShift));
    const __m256d shifted = _mm256_round_pd(_mm256_add_pd(clamped, _mm256_set1_pd(kNearestShift + 0.5)),
                                            _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    return _mm256_cvttpd_epi32(_mm256_sub_pd(shifted, _mm256_set1_pd(kNearestShift)));
}

// `gridRowOneAtATime` four lines and four segments at a time, with the same sums.
__attribute__((target("avx2"))) void gridRowFourAtATime(const GridRow& r, int from, int n, double f) {
    const __m256d fraction = _mm256_set1_pd(f);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d one = _mm256_set1_pd(1.0);
    // The segments' last four read the four lines past them.
    const int lines = from + (n - from + 3) / 4 * 4 + 4;
    for (int i = from; i < lines; i += 4) {
        const __m256d x = _mm256_add_pd(_mm256_loadu_pd(r.baseX + i),
                                        _mm256_mul_pd(_mm256_loadu_pd(r.changeX + i), fraction));
        _mm256_storeu_pd(r.x + i, x);
        _mm256_storeu_pd(r.t + i, _mm256_add_pd(_mm256_loadu_pd(r.baseT + i),
                                                _mm256_mul_pd(_mm256_loadu_pd(r.changeT + i), fraction)));
        // firstAtOrPast: truncated, plus one where that fell short.
        const __m256d v = _mm256_sub_pd(x, half);
        const __m256d truncated = _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const __m256d first =
            _mm256_add_pd(truncated, _mm256_and_pd(_mm256_cmp_pd(v, truncated, _CMP_GT_OQ), one));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r.first + i), _mm256_cvttpd_epi32(first));
    }
    const __m256d scale = _mm256_set1_pd(65536.0);
    for (int s = from; s + 1 < n; s += 4) {
        const __m256d ax = _mm256_loadu_pd(r.x + s);
        const __m256d bx = _mm256_loadu_pd(r.x + s + 1);
        const __m256d at = _mm256_loadu_pd(r.t + s);
        const __m256d bt = _mm256_loadu_pd(r.t + s + 1);
        const __m256d slope = _mm256_and_pd(_mm256_cmp_pd(bx, ax, _CMP_GT_OQ),
                                            _mm256_div_pd(_mm256_sub_pd(bt, at), _mm256_sub_pd(bx, ax)));
        _mm256_storeu_pd(r.slope + s, slope);
        const __m256d x = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r.first + s)));
        const __m256d point = _mm256_sub_pd(
            _mm256_add_pd(at, _mm256_mul_pd(slope, _mm256_sub_pd(_mm256_add_pd(x, half), ax))), half);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r.at + s),
                         _mm_add_epi32(nearestSteps(_mm256_mul_pd(point, scale)), _mm_set1_epi32(128)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r.by + s), nearestSteps(_mm256_mul_pd(slope, scale)));
    }
}

thread_local bool fourAtATime = false;

}  // namespace

void RowMeshPixels::layFourAtATime(bool four) {
    fourAtATime = four;
}

bool RowMeshPixels::begin(canvas::Canvas& canvas, const QRectF& area) {
    const std::optional<QTransform> device = plainDevice(canvas);
    if (!device) {
        return false;
    }
    if (image_.isNull() || device_ != *device || area_ != area) {
        QRect rect;
        image_ = clearImageOver(*device, area, &rect);
        if (image_.isNull()) {
            return false;
        }
        device_ = *device;
        area_ = area;
        rect_ = rect;
        dirty_ = QRect();
    }
    return true;
}

bool RowMeshPixels::SpriteBlocks::clearAcross(std::int64_t fromRow, std::int64_t toRow, int from,
                                              int to) const {
    const int first = from / kBlock;
    const int last = to / kBlock;
    for (std::int64_t r = fromRow; r <= toRow; ++r) {
        const quint64* row = bits.data() + r * words;
        for (int word = first / 64; word <= last / 64; ++word) {
            const int lo = std::max(first - 64 * word, 0);
            const int hi = std::min(last - 64 * word, 63);
            const quint64 mask =
                (hi == 63 ? ~quint64(0) : (quint64(2) << hi) - 1) & ~((quint64(1) << lo) - 1);
            if ((row[word] & mask) != 0) {
                return false;
            }
        }
    }
    return true;
}

const RowMeshPixels::SpriteBlocks& RowMeshPixels::blocksOf(const QImage& sprite) {
    for (const SpriteBlocks& kept : blocks_) {
        if (kept.key == sprite.cacheKey() && kept.rows == sprite.height()) {
            return kept;
        }
    }
    SpriteBlocks& made = blocks_[nextBlocks_];
    nextBlocks_ = (nextBlocks_ + 1) % int(blocks_.size());
    made.key = sprite.cacheKey();
    made.rows = sprite.height();
    made.words = (sprite.width() + 64 * SpriteBlocks::kBlock - 1) / (64 * SpriteBlocks::kBlock);
    made.bits.assign(size_t(made.rows) * size_t(made.words), 0);
    const int width = sprite.width();
    for (int y = 0; y < made.rows; ++y) {
        const auto* row = reinterpret_cast<const quint32*>(sprite.constScanLine(y));
        quint64* bits = made.bits.data() + size_t(y) * size_t(made.words);
        for (int x = 0; x < width; ++x) {
            if ((row[x] >> 24) != 0) {
                bits[x / SpriteBlocks::kBlock / 64] |= quint64(1) << (x / SpriteBlocks::kBlock % 64);
            }
        }
    }
    return made;
}

bool RowMeshPixels::add(const QImage& sprite, const std::vector<QPointF>& positions,
                        const std::vector<QPointF>& texture, const std::vector<quint16>& indices) {
    if (image_.isNull() || sprite.isNull() || sprite.format() != QImage::Format_ARGB32_Premultiplied) {
        return false;
    }
    const uchar* spriteBits = sprite.constBits();
    const qsizetype spriteStride = sprite.bytesPerLine();
    const std::int64_t spriteWidth = sprite.width();
    const std::int64_t spriteHeight = sprite.height();
    const auto spriteRow = [&](std::int64_t y) {
        return reinterpret_cast<const quint32*>(
            spriteBits + spriteStride * std::clamp<std::int64_t>(y, 0, spriteHeight - 1));
    };
    uchar* bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    const QRect& rect = rect_;

    const SpriteBlocks& blocks = blocksOf(sprite);

    // Every vertex snapped once, as the canvas's rasteriser snaps it for each of its triangles.
    const size_t count = std::min(positions.size(), texture.size());
    snapped_.resize(count);
    snaps_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        snaps_[i] = canvas::snapToFixed(device_.map(positions[i]), snapped_[i]);
    }
    // Each triangle's texture point (less half a texel) as a plane over its pixels: from the centre of
    // its box's first pixel, per pixel right and per row down, in 2^-32 of a texel (so a run's first
    // point is a few integer steps, not a chain of rounded doubles).
    constexpr double kAcrossUnit = 4294967296.0;
    constexpr double kUpUnit = 4294967296.0;
    triangles_.clear();
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const size_t v[3] = {indices[i], indices[i + 1], indices[i + 2]};
        if (v[0] >= count || v[1] >= count || v[2] >= count || !snaps_[v[0]] || !snaps_[v[1]] ||
            !snaps_[v[2]]) {
            continue;
        }
        MeshTriangle t;
        if (!t.rows.setUp(snapped_[v[0]], snapped_[v[1]], snapped_[v[2]], rect)) {
            continue;
        }
        double w[3];
        t.rows.weighAt(0, w);
        const double* d = t.rows.steps;
        // The weights' change a row down, in the caller's vertex order.
        double down[3] = {double(t.rows.down[0]) * t.rows.invArea, double(t.rows.down[1]) * t.rows.invArea,
                          double(t.rows.down[2]) * t.rows.invArea};
        if (t.rows.swapped) {
            std::swap(down[1], down[2]);
        }
        const auto plane = [&](double a, double b, double c, double scale, double* out) {
            out[0] = ((a * w[0] + b * w[1] + c * w[2]) - 0.5) * scale;
            out[1] = (a * d[0] + b * d[1] + c * d[2]) * scale;
            out[2] = (a * down[0] + b * down[1] + c * down[2]) * scale;
        };
        double across[3];
        double up[3];
        plane(texture[v[0]].x(), texture[v[1]].x(), texture[v[2]].x(), kAcrossUnit, across);
        plane(texture[v[0]].y(), texture[v[1]].y(), texture[v[2]].y(), kUpUnit, up);
        for (int j = 0; j < 3; ++j) {
            t.across[j] = canvas::roundToFixed(across[j]);
            t.up[j] = canvas::roundToFixed(up[j]);
        }
        // A run's step in 65536ths of a texel, as the canvas rounds it.
        t.by = canvas::roundToFixed(across[1] / 65536.0);
        // The texels its samples may read: those of its corners' texture points and either side.
        const double fromX = std::min({texture[v[0]].x(), texture[v[1]].x(), texture[v[2]].x()});
        const double toX = std::max({texture[v[0]].x(), texture[v[1]].x(), texture[v[2]].x()});
        t.texelFrom = int(std::clamp(std::floor(fromX - 0.5) - 1, 0.0, double(spriteWidth - 1)));
        t.texelTo = int(std::clamp(std::floor(toX - 0.5) + 2, 0.0, double(spriteWidth - 1)));
        t.blockWord = SpriteBlocks::wordOf(t.texelFrom, t.texelTo);
        t.blockMask = SpriteBlocks::maskOf(t.texelFrom, t.texelTo);
        // A triangle whose texels are clear on every sprite row any of its rows may read lays none of
        // its runs: it is left out (its rows read from between those of its box's corners).
        const std::int64_t alongRow = t.up[1] * (t.rows.width - 1);
        const std::int64_t below = t.up[2] * (t.rows.bottom - t.rows.top);
        const std::int64_t lowest =
            t.up[0] + std::min<std::int64_t>(alongRow, 0) + std::min<std::int64_t>(below, 0);
        const std::int64_t highest =
            t.up[0] + std::max<std::int64_t>(alongRow, 0) + std::max<std::int64_t>(below, 0);
        const std::int64_t half = std::int64_t(1) << 23;
        if (blocks.clear((lowest + half) >> 32, ((highest + half) >> 32) + 1, t.texelFrom, t.texelTo)) {
            continue;
        }
        triangles_.push_back(t);
    }
    if (triangles_.empty()) {
        return true;
    }
    ats_.resize(size_t(rect.width()) + 16);
    qint32* const ats = ats_.data() - rect.left();

    int left = rect.right() + 1;
    int right = rect.left() - 1;
    int top = rect.bottom() + 1;
    int bottom = rect.top() - 1;
    // A row's runs are gathered into segments of neighbouring runs on one pair of sprite rows, their
    // sample points in `ats`, each laid as one.
    quint32* out = nullptr;
    int segmentFrom = 0;
    int segmentTo = -1;
    const quint32* segmentUpper = nullptr;
    const quint32* segmentLower = nullptr;
    quint32 segmentWy = 0;
    const bool wideLanes = hasAvx2();
    const bool wide = wideLanes && !fourAtATime;
    // The sprite rows of the last run's height.
    std::int64_t runDown = std::numeric_limits<std::int64_t>::min();
    const quint32* runUpper = nullptr;
    const quint32* runLower = nullptr;
    const auto flush = [&] {
        if (segmentTo < segmentFrom) {
            return;
        }
        ats[segmentTo + 1] = ats[segmentTo + 2] = ats[segmentTo + 3] = ats[segmentTo];
        (wide ? laySegmentWide : laySegment)(out, segmentFrom, segmentTo, segmentUpper, segmentLower,
                                             segmentWy, ats, segmentTo + 3 <= rect.right(), int(spriteWidth));
        segmentTo = segmentFrom - 1;
    };
    // A run whose texels reach past the sprite's sides, clamped there, a pixel at a time.
    const auto layClamped = [&](int xa, int xb, std::int64_t at, std::int64_t by, const quint32* upper,
                                const quint32* lower, quint32 wy) {
        for (int x = xa; x <= xb; ++x, at += by) {
            layClampedPixel(out[x], at, upper, lower, wy, spriteWidth);
        }
    };

    // The triangles a group of neighbours in the mesh's order at a time, each group's rows top down and
    // each row through the group's triangles that cross it in the mesh's order: the runs are the
    // canvas's rasteriser's, a pixel under two triangles gets them in the same order (the groups follow
    // each other in that order), and the sprite and the image are read along their rows (a triangle at
    // a time, a column of the mesh walked down its rows, leaves the caches' reach on a wide plate, and
    // so do the triangles of a row across a whole wide mesh).
    constexpr size_t kGroup = 64;
    const int rows = rect.height();
    for (size_t group = 0; group < triangles_.size(); group += kGroup) {
        const size_t groupEnd = std::min(group + kGroup, triangles_.size());
        // The group's triangles by their first row (counted into place, so each row keeps the mesh's order).
        rowStarts_.assign(size_t(rows) + 1, 0);
        for (size_t k = group; k < groupEnd; ++k) {
            ++rowStarts_[size_t(triangles_[k].rows.top - rect.top()) + 1];
        }
        for (int r = 0; r < rows; ++r) {
            rowStarts_[size_t(r) + 1] += rowStarts_[size_t(r)];
        }
        byTop_.resize(groupEnd - group);
        for (auto k = quint32(group); k < quint32(groupEnd); ++k) {
            byTop_[size_t(rowStarts_[size_t(triangles_[k].rows.top - rect.top())]++)] = k;
        }
        active_.clear();
        size_t next = 0;
        int y = triangles_[byTop_[0]].rows.top;
        while (next < byTop_.size() || !active_.empty()) {
            if (active_.empty()) {
                y = triangles_[byTop_[next]].rows.top;
            }
            // The row's new triangles come in the mesh's order, as the active ones stand: the two merged
            // from the back in one pass (a mesh's columns start their bands on the same row, so putting each
            // in its place alone would walk the active ones once for every one of them).
            const size_t first = next;
            while (next < byTop_.size() && triangles_[byTop_[next]].rows.top == y) {
                ++next;
            }
            if (next > first) {
                size_t from = active_.size();
                size_t added = next - first;
                active_.resize(from + added);
                for (size_t to = active_.size(); added > 0;) {
                    const quint32 k = byTop_[first + added - 1];
                    if (from > 0 && active_[from - 1] > k) {
                        active_[--to] = active_[--from];
                    } else {
                        active_[--to] = k;
                        --added;
                    }
                }
            }
            out = reinterpret_cast<quint32*>(bits + stride * (y - rect.top())) - rect.left();
            size_t kept = 0;
            bool rowLaid = false;
            for (const quint32 k : active_) {
                MeshTriangle& t = triangles_[k];
                const std::int64_t acrossRow = t.across[0];
                const std::int64_t upRow = t.up[0];
                // Where every texel the triangle may read on the sprite rows of this row is clear, its run
                // leaves its pixels as they are.
                const std::int64_t upEnd = upRow + t.up[1] * (t.rows.width - 1);
                const std::int64_t half = std::int64_t(1) << 23;
                int lo = 0;
                int hi = 0;
                const std::int64_t fromRow = (std::min(upRow, upEnd) + half) >> 32;
                const std::int64_t toRow = ((std::max(upRow, upEnd) + half) >> 32) + 1;
                const bool laid =
                    !(t.blockWord >= 0 ? blocks.clearIn(fromRow, toRow, t.blockWord, t.blockMask)
                                       : blocks.clear(fromRow, toRow, t.texelFrom, t.texelTo)) &&
                    t.rows.runOfRow(lo, hi);
                t.across[0] += t.across[2];
                t.up[0] += t.up[2];
                t.rows.nextRow();
                if (y < t.rows.bottom) {
                    active_[kept++] = k;
                }
                if (!laid) {
                    continue;
                }
                const int xa = t.rows.left + lo;
                const int xb = t.rows.left + hi - 1;
                // The sprite's rows follow the canvas's: a run keeps to one height of the sprite, in 256ths
                // (a weight rounding up to a whole row moves to the next, weighing 0). Its rows' centres
                // fall on the canvas's, a hair either side, so this is not branched on.
                const std::int64_t down = (upRow + t.up[1] * lo + (std::int64_t(1) << 23)) >> 24;
                if (down != runDown) {
                    // The runs of a row mostly share their height: their rows are looked up once.
                    runDown = down;
                    runUpper = spriteRow(down >> 8);
                    runLower = spriteRow((down >> 8) + 1);
                }
                const auto wy = quint32(down & 0xFF);
                const quint32* const upper = runUpper;
                const quint32* const lower = runLower;
                // Across, half a 256th added, so texel x0 is the top 16 bits and the weight of x0 + 1 the 8
                // below (a weight rounding up to a whole texel moves to the next, weighing 0).
                std::int64_t at = ((acrossRow + t.across[1] * lo + 0x8000) >> 16) + 128;
                const std::int64_t by = t.by;
                const std::int64_t last = at + std::int64_t(xb - xa) * by;
                left = std::min(left, xa);
                right = std::max(right, xb);
                rowLaid = true;
                if (spriteWidth >= 32768 || std::min(at, last) < 0 ||
                    (std::max(at, last) >> 16) + 1 >= spriteWidth) {
                    flush();
                    layClamped(xa, xb, at, by, upper, lower, wy);
                    continue;
                }
                if (xa != segmentTo + 1 || upper != segmentUpper || wy != segmentWy) {
                    flush();
                    segmentFrom = xa;
                    segmentUpper = upper;
                    segmentLower = lower;
                    segmentWy = wy;
                }
                // Four at a time and sixteen at least, past xb too: those are the next run's, or left
                // unread. A mesh's runs are a few pixels to a dozen long at random, so the first sixteen are
                // stored whatever the length (a loop of one to four steps at random mispredicts its end).
                const __m128i step4 = _mm_set1_epi32(int(4 * quint32(by)));
                const auto at32 = quint32(at);
                const auto by32 = quint32(by);
                __m128i lanes =
                    _mm_set_epi32(int(at32 + 3 * by32), int(at32 + 2 * by32), int(at32 + by32), int(at32));
                auto* const runAts = reinterpret_cast<__m128i*>(ats + xa);
                _mm_storeu_si128(runAts, lanes);
                _mm_storeu_si128(runAts + 1, lanes = _mm_add_epi32(lanes, step4));
                _mm_storeu_si128(runAts + 2, lanes = _mm_add_epi32(lanes, step4));
                _mm_storeu_si128(runAts + 3, lanes = _mm_add_epi32(lanes, step4));
                for (int x = xa + 16; x <= xb; x += 4) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(ats + x),
                                     lanes = _mm_add_epi32(lanes, step4));
                }
                segmentTo = xb;
            }
            flush();
            if (rowLaid) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
            active_.resize(kept);
            ++y;
        }
    }
    if (left <= right && top <= bottom) {
        dirty_ = dirty_.united(QRect(QPoint(left, top), QPoint(right, bottom)));
    }
    return true;
}

RowMeshPixels::GridRest& RowMeshPixels::restOf(const QImage& sprite, const std::vector<QPointF>& texture,
                                               double offset, int columns, int rows) {
    const int per = rows + 1;
    const size_t count = size_t(columns + 1) * size_t(per);
    // Exactly the same points (QPointF's == is fuzzy).
    const auto same = [&](const GridRest& r) {
        if (r.sprite != sprite.cacheKey() || r.spriteSize != sprite.size() || r.rect != rect_ ||
            r.columns != columns || r.rows != rows || !(r.offset == offset) || r.texture.size() != count) {
            return false;
        }
        for (int k = 0; k < per; ++k) {
            if (r.heights[size_t(k)] != snapped_[size_t(k)].y) {
                return false;
            }
        }
        for (size_t i = 0; i < count; ++i) {
            if (!(r.texture[i].x() == texture[i].x()) || !(r.texture[i].y() == texture[i].y())) {
                return false;
            }
        }
        return true;
    };
    for (GridRest& kept : rests_) {
        if (same(kept)) {
            return kept;
        }
    }
    GridRest& rest = rests_[size_t(nextRest_)];
    nextRest_ = (nextRest_ + 1) % int(rests_.size());
    rest.sprite = sprite.cacheKey();
    rest.spriteSize = sprite.size();
    rest.rect = rect_;
    rest.offset = offset;
    rest.columns = columns;
    rest.rows = rows;
    rest.texture.assign(texture.begin(), texture.begin() + qsizetype(count));
    rest.heights.resize(size_t(per));
    for (int k = 0; k < per; ++k) {
        rest.heights[size_t(k)] = snapped_[size_t(k)].y;
    }
    const std::int64_t spriteWidth = sprite.width();
    // Each cell's texels: those of its corners' texture points and either side, their blocks, and
    // whether they all lie inside the sprite.
    rest.cells.resize(size_t(columns) * size_t(rows));
    for (int j = 0; j < columns; ++j) {
        for (int k = 0; k < rows; ++k) {
            const size_t v = size_t(j) * size_t(per) + size_t(k);
            const double lo = std::min({texture[v].x(), texture[v + 1].x(),
                                        texture[v + size_t(per)].x(), texture[v + size_t(per) + 1].x()});
            const double hi = std::max({texture[v].x(), texture[v + 1].x(),
                                        texture[v + size_t(per)].x(), texture[v + size_t(per) + 1].x()});
            GridCell& cell = rest.cells[size_t(k) * size_t(columns) + size_t(j)];
            const double from = std::floor(lo - 0.5) - 1;
            const double to = std::floor(hi - 0.5) + 2;
            cell.inside = from >= 0 && to <= double(spriteWidth - 1);
            cell.texelFrom = int(std::clamp(from, 0.0, double(spriteWidth - 1)));
            cell.texelTo = int(std::clamp(to, 0.0, double(spriteWidth - 1)));
            cell.blockWord = SpriteBlocks::wordOf(cell.texelFrom, cell.texelTo);
            cell.blockMask = SpriteBlocks::maskOf(cell.texelFrom, cell.texelTo);
        }
    }
    const auto height = size_t(std::max(rect_.height(), 0));
    rest.firstCell.assign(height, GridRest::kUnseen);
    rest.lastCell.assign(height, GridRest::kUnseen);
    rest.clear.assign(height * size_t(columns), 0);
    return rest;
}

bool RowMeshPixels::addGrid(const QImage& sprite, const std::vector<QPointF>& positions,
                            const std::vector<QPointF>& texture, int columns, int rows) {
    if (image_.isNull() || sprite.isNull() || sprite.format() != QImage::Format_ARGB32_Premultiplied ||
        sprite.width() >= 16384 || columns < 1 || rows < 1) {
        return false;
    }
    const int per = rows + 1;
    const size_t count = size_t(columns + 1) * size_t(per);
    if (positions.size() < count || texture.size() < count) {
        return false;
    }
    // The vertices on the device, snapped as the canvas's rasteriser snaps them, and how far the
    // sprite's rows lie from the canvas's (the same for every vertex, or this is not such a grid).
    snapped_.resize(count);
    gridPoints_.resize(count);
    gridRows_.resize(size_t(per));
    double offset = 0;
    for (size_t i = 0; i < count; ++i) {
        const QPointF d = device_.map(positions[i]);
        if (!canvas::snapToFixed(d, snapped_[i]) || !std::isfinite(texture[i].x())) {
            return false;
        }
        const double off = texture[i].y() - d.y();
        if (i == 0) {
            offset = off;
        } else if (!(std::abs(off - offset) <= 1e-6)) {
            return false;
        }
        // Across and down on the snapped vertices, as the canvas's triangles weigh their texture points.
        gridPoints_[i] = {double(snapped_[i].x) / 256.0, texture[i].x()};
        if (int(i) < per) {
            gridRows_[i] = double(snapped_[i].y) / 256.0;
        }
    }
    // Each row of vertices a height of its own, below the last, and its columns left to right.
    for (int k = 0; k < per; ++k) {
        if (k > 0 && snapped_[size_t(k)].y <= snapped_[size_t(k) - 1].y) {
            return false;
        }
        for (int j = 1; j <= columns; ++j) {
            const size_t i = size_t(j) * size_t(per) + size_t(k);
            if (snapped_[i].y != snapped_[size_t(k)].y || snapped_[i].x <= snapped_[i - size_t(per)].x) {
                return false;
            }
        }
    }
    const SpriteBlocks& blocks = blocksOf(sprite);
    const uchar* spriteBits = sprite.constBits();
    const qsizetype spriteStride = sprite.bytesPerLine();
    const std::int64_t spriteWidth = sprite.width();
    const std::int64_t spriteHeight = sprite.height();
    const auto spriteRow = [&](std::int64_t y) {
        return reinterpret_cast<const quint32*>(
            spriteBits + spriteStride * std::clamp<std::int64_t>(y, 0, spriteHeight - 1));
    };
    GridRest& rest = restOf(sprite, texture, offset, columns, rows);
    uchar* bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    const QRect& rect = rect_;
    // Room for the lanes a row's last segment writes past its end.
    ats_.resize(size_t(rect.width()) + 20);
    qint32* const ats = ats_.data() - rect.left();
    const bool wideLanes = hasAvx2();
    const auto laySpan = (wideLanes && !fourAtATime) ? laySegmentWide : laySegment;
    // A band's lines (each column's edge, then each cell's diagonal, left to right) and a row's
    // crossings of them, four more past the last.
    const int lines = 2 * columns + 1;
    const auto room = size_t(lines + 8);
    for (std::vector<double>* v :
         {&lineX_, &lineChangeX_, &lineT_, &lineChangeT_, &rowX_, &rowT_, &rowSlopes_}) {
        v->resize(room);
    }
    for (std::vector<qint32>* v : {&rowFirst_, &rowAts_, &rowSteps_}) {
        v->resize(room);
    }
    const GridRow row{lineX_.data(),  lineChangeX_.data(), lineT_.data(),    lineChangeT_.data(),
                      rowX_.data(),   rowT_.data(),        rowFirst_.data(), rowSlopes_.data(),
                      rowAts_.data(), rowSteps_.data()};
    const auto rowOf = (wideLanes && !fourAtATime) ? gridRowFourAtATime : gridRowOneAtATime;
    int band = -1;

    int left = rect.right() + 1;
    int right = rect.left() - 1;
    int top = rect.bottom() + 1;
    int bottom = rect.top() - 1;
    const canvas::FixedPoint* const snapped = snapped_.data();
    int k = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        // The band of the grid holding the row's centres: from its top row's height (a top edge) to
        // the next one's.
        const std::int64_t centreY = std::int64_t(y) * 256 + 128;
        if (centreY < snapped[0].y) {
            continue;
        }
        if (centreY >= snapped[rows].y) {
            break;
        }
        while (centreY >= snapped[k + 1].y) {
            ++k;
        }
        // The row's first pixel right of the grid's left edge (centres on it are inside) and its last
        // left of the right edge (centres on it are outside), as the edge tests find them.
        const auto crossing = [&](size_t upper) {
            const canvas::FixedPoint& a = snapped[upper];
            const canvas::FixedPoint& b = snapped[upper + 1];
            const std::int64_t dy = b.y - a.y;
            const std::int64_t across = (b.x - a.x) * (centreY - a.y);
            return a.x + floorDivide(across + dy - 1, dy);
        };
        const std::int64_t from = crossing(size_t(k));
        const std::int64_t to = crossing(size_t(columns) * size_t(per) + size_t(k));
        const int first =
            int(std::clamp<std::int64_t>(floorDivide(from - 128 + 255, 256), rect.left(), rect.right() + 1));
        const int last =
            int(std::clamp<std::int64_t>(floorDivide(to - 1 - 128, 256), rect.left() - 1, rect.right()));
        if (first > last) {
            continue;
        }
        // Across the row the texture point runs straight between where the row crosses each column's
        // edge and each cell's diagonal (top right to bottom left): the triangles' planes meet there.
        if (k != band) {
            band = k;
            const auto line = [&](int i, const GridPoint& a, const GridPoint& b) {
                lineX_[size_t(i)] = a.x;
                lineChangeX_[size_t(i)] = b.x - a.x;
                lineT_[size_t(i)] = a.t;
                lineChangeT_[size_t(i)] = b.t - a.t;
            };
            for (int j = 0; j <= columns; ++j) {
                const GridPoint& b = gridPoints_[size_t(j) * size_t(per) + size_t(k) + 1];
                line(2 * j, gridPoints_[size_t(j) * size_t(per) + size_t(k)], b);
                if (j < columns) {
                    line(2 * j + 1, gridPoints_[size_t(j + 1) * size_t(per) + size_t(k)], b);
                }
            }
            for (size_t i = size_t(lines); i < room; ++i) {
                lineX_[i] = lineX_[size_t(lines) - 1];
                lineChangeX_[i] = lineChangeX_[size_t(lines) - 1];
                lineT_[i] = lineT_[size_t(lines) - 1];
                lineChangeT_[i] = lineChangeT_[size_t(lines) - 1];
            }
        }
        // The sprite's rows follow the canvas's, `offset` from them, in 256ths as the triangles round them.
        const std::int64_t down = canvas::roundToFixed(std::floor((y + offset) * 256 + 0.5));
        const std::int64_t spriteY = std::clamp<std::int64_t>(down >> 8, 0, spriteHeight - 1);
        const std::int64_t nextY = std::clamp<std::int64_t>((down >> 8) + 1, 0, spriteHeight - 1);
        const quint32* const upper = spriteRow(down >> 8);
        const quint32* const lower = spriteRow((down >> 8) + 1);
        const auto wy = quint32(down & 0xFF);
        const quint64* const upperBlocks = blocks.bits.data() + spriteY * blocks.words;
        const quint64* const lowerBlocks = blocks.bits.data() + nextY * blocks.words;
        auto* const out = (rowsOut_ != nullptr ? rowPixels_.data()
                                               : reinterpret_cast<quint32*>(bits + stride * (y - rect.top()))) -
                          rect.left();
        const GridCell* const cells = rest.cells.data() + size_t(k) * size_t(columns);
        // A cell whose texels on the row's sprite rows are clear lays nothing, and a row of such cells
        // (above the tallest blade) needs no crossings; nor do the clear cells before the row's first
        // cell that is not and after its last. Which they are the sway does not change: found once.
        const auto image = size_t(y - rect.top());
        quint8* const clear = rest.clear.data() + image * size_t(columns);
        if (rest.firstCell[image] == GridRest::kUnseen) {
            int firstCell = columns;
            int lastCell = -1;
            for (int c = 0; c < columns; ++c) {
                const GridCell& cell = cells[c];
                const bool none =
                    cell.blockWord >= 0
                        ? ((upperBlocks[cell.blockWord] | lowerBlocks[cell.blockWord]) & cell.blockMask) == 0
                        : blocks.clearAcross(spriteY, nextY, cell.texelFrom, cell.texelTo);
                clear[c] = quint8(none);
                if (!none) {
                    firstCell = std::min(firstCell, c);
                    lastCell = c;
                }
            }
            rest.firstCell[image] = firstCell;
            rest.lastCell[image] = lastCell;
        }
        const int firstCell = rest.firstCell[image];
        if (firstCell == columns) {
            continue;
        }
        const int lastCell = rest.lastCell[image];
        // The lines of the cells from the first to the last, and the right edge of the last.
        const int fromLine = 2 * firstCell;
        rowOf(row, fromLine, std::min(2 * lastCell + 3, lines),
              (y + 0.5 - gridRows_[size_t(k)]) / (gridRows_[size_t(k) + 1] - gridRows_[size_t(k)]));
        // The last cell takes the rest of the row: its right edge's crossing is read as just past it
        // (the crossing's sample point and slope are found by now).
        if (lastCell == columns - 1) {
            row.first[2 * columns] = last + 1;
        }
        // Neighbouring cells whose texels lie inside the sprite are laid as one stretch.
        int spanFrom = first;
        int spanTo = first - 1;
        int laidFrom = rect.right() + 1;
        int laidTo = rect.left() - 1;
        const auto flush = [&] {
            if (spanTo >= spanFrom) {
                laidFrom = std::min(laidFrom, spanFrom);
                laidTo = std::max(laidTo, spanTo);
                // The lanes past the stretch sample its last point.
                ats[spanTo + 1] = ats[spanTo + 2] = ats[spanTo + 3] = ats[spanTo];
                laySpan(out, spanFrom, spanTo, upper, lower, wy, ats, spanTo + 3 <= rect.right(), int(spriteWidth));
            }
        };
        // The clear cells before the first end where its left edge crosses the row (the column edges'
        // crossings run left to right).
        int x = firstCell == 0 ? first : std::max(first, std::min(last + 1, row.first[fromLine]));
        spanFrom = x;
        spanTo = x - 1;
        for (int c = firstCell; c <= lastCell && x <= last; ++c) {
            // The cell's pixels: those whose centres lie before its right edge's crossing (all the rest
            // in the last cell).
            const int cellEnd = std::min(last, row.first[2 * c + 2] - 1);
            if (cellEnd < x) {
                continue;
            }
            const GridCell& cell = cells[c];
            if (clear[c] != 0) {
                flush();
                x = cellEnd + 1;
                spanFrom = x;
                spanTo = x - 1;
                continue;
            }
            const int cellFrom = x;
            if (!cell.inside) {
                flush();
            }
            for (int segment = 2 * c; segment < 2 * c + 2 && x <= cellEnd; ++segment) {
                const int end =
                    segment == 2 * c + 1 ? cellEnd : std::min(cellEnd, row.first[segment + 1] - 1);
                if (end < x) {
                    continue;
                }
                // A segment starts at its crossing's first pixel but where an earlier one reaches past it.
                const auto at = x == row.first[segment]
                                    ? quint32(row.at[segment])
                                    : samplePointAt(row.t[segment], row.slope[segment], row.x[segment], x);
                const auto by = quint32(row.by[segment]);
                // Four at a time, past `end` too: those are the next segment's, or left unread. Sixteen
                // at once (a cell's width at twice the density) whatever the segment's length, but
                // for a longer one: its end would stop a loop at a different count each time.
                const __m128i step4 = _mm_set1_epi32(int(4 * by));
                __m128i lanes = _mm_set_epi32(int(at + 3 * by), int(at + 2 * by), int(at + by), int(at));
                auto* lane = reinterpret_cast<__m128i*>(ats + x);
                if (end - x < 16) {
                    _mm_storeu_si128(lane, lanes);
                    lanes = _mm_add_epi32(lanes, step4);
                    _mm_storeu_si128(lane + 1, lanes);
                    lanes = _mm_add_epi32(lanes, step4);
                    _mm_storeu_si128(lane + 2, lanes);
                    _mm_storeu_si128(lane + 3, _mm_add_epi32(lanes, step4));
                } else {
                    for (; x <= end; x += 4, ++lane) {
                        _mm_storeu_si128(lane, lanes);
                        lanes = _mm_add_epi32(lanes, step4);
                    }
                }
                x = end + 1;
            }
            if (cell.inside) {
                spanTo = cellEnd;
                continue;
            }
            // Texels past the sprite's sides are clamped, a pixel at a time.
            laidFrom = std::min(laidFrom, cellFrom);
            laidTo = std::max(laidTo, cellEnd);
            for (int p = cellFrom; p <= cellEnd; ++p) {
                layClampedPixel(out[p], ats[p], upper, lower, wy, spriteWidth);
            }
            spanFrom = cellEnd + 1;
            spanTo = cellEnd;
        }
        flush();
        // Only what was laid is drawn: cells over clear texels leave their pixels clear.
        if (laidFrom > laidTo) {
            continue;
        }
        if (rowsOut_ != nullptr) {
            rowsOut_->lay(y - rect.top(), out + rect.left(), laidFrom - rect.left(), laidTo + 1 - rect.left());
            std::fill(out + laidFrom, out + laidTo + 1, 0u);
            continue;
        }
        left = std::min(left, laidFrom);
        right = std::max(right, laidTo);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    if (left <= right && top <= bottom) {
        dirty_ = dirty_.united(QRect(QPoint(left, top), QPoint(right, bottom)));
    }
    return true;
}

bool RowMeshPixels::layGrid(canvas::Canvas& canvas, const canvas::Paint& paint, const QImage& sprite,
                            const std::vector<QPointF>& positions, const std::vector<QPointF>& texture,
                            int columns, int rows) {
    if (image_.isNull()) {
        return false;
    }
    auto* raster = dynamic_cast<canvas::RasterCanvas*>(&canvas);
    std::optional<canvas::CoverageRows> through;
    if (raster != nullptr && dirty_.isEmpty()) {
        through = raster->rowsThroughClip(device_.inverted().mapRect(QRectF(rect_)), rect_.size(), paint);
    }
    if (!through) {
        if (!addGrid(sprite, positions, texture, columns, rows)) {
            return false;
        }
        lay(canvas, paint);
        return true;
    }
    rowPixels_.resize(size_t(rect_.width()));
    rowsOut_ = &*through;
    const bool laid = addGrid(sprite, positions, texture, columns, rows);
    rowsOut_ = nullptr;
    return laid;
}

void RowMeshPixels::lay(canvas::Canvas& canvas, const canvas::Paint& paint) {
    if (image_.isNull() || dirty_.isEmpty()) {
        return;
    }
    const QRect pixels = dirty_.translated(-rect_.topLeft());
    canvas.drawImageRect(image_, QRectF(pixels), device_.inverted().mapRect(QRectF(dirty_)), paint);
    clearPixels(image_, pixels);
    dirty_ = QRect();
}

}  // namespace zt::cosmetics
