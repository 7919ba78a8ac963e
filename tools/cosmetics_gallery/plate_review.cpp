#include "tools/cosmetics_gallery/plate_review.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/nameplate_kit.h"

namespace zt::cosmetics::review {

std::vector<ReviewedPlate> plateArts() {
    std::vector<ReviewedPlate> plates;
    for (const BuiltInPlate& row : builtInPlates()) {
        if (row.make != nullptr) {
            plates.push_back({QLatin1String(row.id), row.make});
        }
    }
    return plates;
}

namespace {

// A night ridge drawn with the kit: the sky, stars, two ridges and pines in the still scene; a
// drifting moon glow, a blurred mist band and a twinkle in the moving layer (layered).
class KitPlate final : public NameplateArt {
public:
    explicit KitPlate(bool light) : light_(light) {}

    void paintStill(canvas::Canvas& c, const PlateShape& shape) override {
        const double w = shape.width();
        const double h = shape.height();
        if (light_) {
            fillDown(c, shape.rect(), {0xFFEAF0F8u, 0xFFF6E6DAu, 0xFFF2D2C2u}, {0, 0.6, 1});
        } else {
            fillDown(c, shape.rect(), {0xFF0B1430u, 0xFF1F2E5Cu, 0xFF3A3F6Eu}, {0, 0.6, 1});
            starfield(c, QRectF(0, 0, w, 0.6 * h), shape.controls(), int(w / 3), 40, shape.scale());
        }
        const auto far = curve(
            [&](double x) { return h * (0.45 + 0.25 * ridged(7, x / (1.8 * shape.unit()))); }, -2, w + 2, 2);
        c.drawPath(silhouette(far, h + 1), paintOf(light_ ? 0xFFB8C4DCu : 0xFF26325Eu));
        const auto near =
            curve([&](double x) { return h * (0.68 + 0.2 * fbm(3, x / shape.unit())); }, -2, w + 2, 2);
        c.drawPath(silhouette(near, h + 1), paintOf(light_ ? 0xFF8FA3C4u : 0xFF141C38u));
        const canvas::Paint fir = paintOf(light_ ? 0xFF4F6A8Cu : 0xFF0C1226u);
        const canvas::Paint snow = paintOf(0xFFDDE6F5u);
        for (int i = 0; i < 6; ++i) {
            const double x = 0.45 * w + 0.5 * w * hash01(11, i);
            pine(c, QPointF(x, h * (0.8 + 0.1 * hash01(12, i))), h * (0.3 + 0.2 * hash01(13, i)), fir, i,
                 &snow);
        }
    }
    bool layered() const override { return true; }
    void paintMoving(canvas::Canvas& c, const PlateShape& shape, double t) override {
        const double w = shape.width();
        const double h = shape.height();
        const double s = shape.scale();
        const QPointF moon(w * (0.7 + 0.03 * std::sin(t / 4)), 0.3 * h);
        // The moon's glow only drifts across: its pixels are kept for eighths of a pixel and laid,
        // not shaded anew (a gradient fill that size wakes the engine's fill threads).
        const auto glow = [&](canvas::Canvas& on) {
            canvas::Paint light;
            light.blendMode = canvas::BlendMode::Plus;
            softGlow(on, QPointF(), 0x60FFF2D0u, 0.45 * h, &light);
        };
        if (!moonGlow_.lay(c, moon, QSizeF(0.45 * h, 0.45 * h), shape.rect(), 1, canvas::BlendMode::Plus, 8,
                           glow)) {
            c.save();
            c.translate(moon.x(), moon.y());
            glow(c);
            c.restore();
        }
        c.drawCircle(moon, 0.09 * h, paintOf(0xFFF6F0DCu));
        // The mist only slides. Where it lies clear of the plate's edges its blurred pixels are kept
        // (for eighths of a pixel across) and laid. Where an edge cuts it before it is blurred, in
        // the straight run of the edge, it shows as blurred on pixels cut at the plate's columns (the
        // cut the clip makes at whole pixels), not through the rounded clip, whose every band of a
        // fill costs more than the blur: the same kept pixels but for the blur's reach next to the
        // edge, blurred anew there. Elsewhere a layer of its own ovals and their reach.
        const double x = frac(t / 12) * w;
        const double sigma = 3 * s;
        const std::optional<QTransform> device = plainDevice(c);
        const double margin = device ? 2 / std::min(device->m11(), device->m22()) : 0;
        const bool straight =
            device && 0.6 * h >= shape.radius + margin && 0.7 * h <= h - shape.radius - margin;
        const bool clear = straight && x - 0.4 * w >= margin && x + 0.1 * w <= w - margin;
        const QPointF centre(x - 0.15 * w, 0.65 * h);
        const QSizeF reach(0.25 * w + 3 * sigma + 2, 0.05 * h + 3 * sigma + 2);
        const auto mist = [&](canvas::Canvas& on) {
            blurred(
                on, QRectF(-0.25 * w, -0.05 * h, 0.5 * w, 0.1 * h),
                [&] {
                    on.drawOval(QRectF(-0.25 * w, -0.05 * h, 0.5 * w, 0.1 * h), paintOf(0x50C8D4F0u));
                    on.drawOval(QRectF(-0.25 * w, -0.03 * h, 0.5 * w, 0.08 * h), paintOf(0x40C8D4F0u));
                },
                sigma);
        };
        const bool laid =
            clear
                ? mist_.lay(c, centre, reach, shape.rect(), 1, canvas::BlendMode::SrcOver, 8, mist)
                : straight &&
                      (mist_.layCut(c, centre, reach, shape.rect(), 3 * sigma, 1, canvas::BlendMode::SrcOver,
                                    8, mist) ||
                       cutMist_.lay(c, centre, reach, shape.rect(), 1, canvas::BlendMode::SrcOver, 0, mist));
        if (!laid) {
            blurred(
                c, QRectF(x - 0.4 * w, 0.6 * h, 0.5 * w, 0.1 * h),
                [&] {
                    c.drawOval(QRectF(x - 0.4 * w, 0.6 * h, 0.5 * w, 0.1 * h), paintOf(0x50C8D4F0u));
                    c.drawOval(QRectF(x + 0.6 * w - w, 0.62 * h, 0.5 * w, 0.08 * h), paintOf(0x40C8D4F0u));
                },
                sigma);
        }
        ellipseGlow(c, QPointF(0.55 * w, 0.2 * h), canvas::Color(0xFFFFFFFFu).withOpacity(0.6 * noise1(5, t)),
                    3 * s, 1.5 * s);
    }
    canvas::Color calm() const override { return light_ ? 0xFFEAF0F8u : 0xFF0B1430u; }
    double calmStrength() const override { return light_ ? 0.82 : 0.7; }
    bool isDark() const override { return !light_; }
    QString cacheKey() const override {
        return light_ ? QStringLiteral("KitPlateLight") : QStringLiteral("KitPlate");
    }

private:
    bool light_;
    FadingPixels moonGlow_;
    FadingPixels mist_;
    FadingPixels cutMist_;
};

}  // namespace

ReviewedPlate probePlate(bool light) {
    return {light ? QStringLiteral("probe.kit.light") : QStringLiteral("probe.kit"),
            [light] { return std::make_unique<KitPlate>(light); }};
}

void paintPlate(canvas::Canvas& canvas, NameplateArt& art, QSizeF size, double ratio, double t) {
    const double radius = std::min(14.0, 0.7 * size.height());
    NameplatePainter painter(art, t, radius, true, ratio);
    painter.paint(canvas, size);
}

}  // namespace zt::cosmetics::review
