#include "core/cosmetics/nameplate_kit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

namespace {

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

namespace {

// The soft glow's ramp in `rgb`, opaque, about the origin with radius 1: kept per colour and thread
// (the last few used), so a glow drawn at every frame builds no gradient.
const std::shared_ptr<const canvas::Shader>& unitGlow(canvas::Color rgb) {
    constexpr size_t kKept = 24;
    thread_local std::vector<std::pair<quint32, std::shared_ptr<const canvas::Shader>>> kept;  // most recent last
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->first == rgb.argb) {
            std::rotate(it, it + 1, kept.end());
            return kept.back().second;
        }
    }
    if (kept.size() >= kKept) {
        kept.erase(kept.begin());
    }
    kept.emplace_back(rgb.argb, radial(QPointF(0, 0), {rgb, rgb.withOpacity(0.42), rgb.withOpacity(0.12), rgb.withAlpha(0)},
                                       1, {0, 0.3, 0.62, 1}));
    return kept.back().second;
}

}  // namespace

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
