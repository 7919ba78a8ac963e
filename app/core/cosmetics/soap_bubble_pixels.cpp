#include "core/cosmetics/soap_bubble_pixels.h"

#include <QConicalGradient>
#include <QRadialGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/nameplate_kit.h"
#include "core/cosmetics/pixel_share.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/pixel_arithmetic.h"

namespace zt::cosmetics {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// atan2 within a few 10⁻¹⁰ of the library's (so a sweep table of 1024 entries is looked up at the
// same entry), at a fraction of its cost: atan on [0, 1] from atan(z) = π/6 + atan((√3 z − 1) / (z + √3))
// and seven terms of its series below tan(π/12).
double turnAngle(double y, double x) {
    const double ax = std::abs(x);
    const double ay = std::abs(y);
    if (ax == 0 && ay == 0) {
        return std::atan2(y, x);
    }
    const bool steep = ay > ax;
    double z = steep ? ax / ay : ay / ax;
    double base = 0;
    constexpr double kRoot3 = 1.7320508075688772;
    if (z > 0.2679491924311227) {
        z = (kRoot3 * z - 1) / (z + kRoot3);
        base = std::numbers::pi / 6;
    }
    const double z2 = z * z;
    double a = base +
               z * (1 + z2 * (-1.0 / 3 + z2 * (1.0 / 5 + z2 * (-1.0 / 7 + z2 * (1.0 / 9 + z2 * (-1.0 / 11 + z2 / 13))))));
    if (steep) {
        a = std::numbers::pi / 2 - a;
    }
    if (x < 0) {
        a = std::numbers::pi - a;
    }
    return y < 0 ? -a : a;
}

// An area share as the raster engine's coverage byte: 256ths, a whole pixel 255.
quint32 coverageOf(double share) {
    return quint32(std::clamp(int(share * 256), 0, 255));
}

// The engine's conical colour table: a sweep is looked up at int((1 − angle / 2π) × 1023 + 0.5)
// wrapped into 1024 entries, angle = atan2 at the pixel's centre in (−π, π]. Each entry is read from a
// pixel filled with the brush moved so that its centre lies at that entry's angle.
std::optional<std::array<quint32, 1024>> conicalTable(const QBrush& brush) {
    const auto* gradient = static_cast<const QConicalGradient*>(brush.gradient());
    if (gradient == nullptr || gradient->type() != QGradient::ConicalGradient || gradient->angle() != 0 ||
        gradient->center() != QPointF(0, 0) || brush.transform().type() != QTransform::TxNone) {
        return std::nullopt;
    }
    QImage row(1024, 1, QImage::Format_ARGB32_Premultiplied);
    row.fill(0);
    {
        QPainter p(&row);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setPen(Qt::NoPen);
        // Positions 512 … 1534 (angles π down to just above −π) reach every entry but 511.
        for (int j = 512; j <= 1534; ++j) {
            const double angle = kTwoPi * (1 - double(j) / 1023);
            QBrush moved(brush);
            const int x = j % 1024;
            moved.setTransform(QTransform::fromTranslate(x + 0.5 - 16 * std::cos(angle), 0.5 - 16 * std::sin(angle)));
            p.fillRect(QRect(x, 0, 1, 1), moved);
        }
    }
    std::array<quint32, 1024> table{};
    const auto* bits = reinterpret_cast<const quint32*>(row.constScanLine(0));
    std::copy(bits, bits + 1024, table.begin());
    table[511] = table[512];
    return table;
}

// Where `angle` (radians, any turn) falls in a table of radii evenly round: the entry before it and
// the share of the way to the next.
struct Slot {
    int at;
    int next;
    double share;
};

inline Slot slotOf(double angle) {
    constexpr int n = RingEdges::kAngles;
    double at = angle * (n / kTwoPi);
    at -= n * std::floor(at * (1.0 / n));
    const int i = std::min(n - 1, int(at));
    return {i, i + 1 == n ? 0 : i + 1, at - i};
}

inline double edgeAt(const std::array<float, RingEdges::kAngles>& radii, const Slot& slot) {
    return radii[size_t(slot.at)] + slot.share * (radii[size_t(slot.next)] - radii[size_t(slot.at)]);
}

}  // namespace

RingEdges RingEdges::of(const canvas::Path& ring, double radius) {
    // Each contour's corners by angle; a contour lies wholly inside or outside `radius`.
    struct Corner {
        double angle;
        double radius;
    };
    std::vector<Corner> sides[2];
    const QPainterPath& path = ring.qpath();
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isCurveTo()) {
            return {};
        }
        const double r = std::hypot(e.x, e.y);
        double angle = std::atan2(e.y, e.x);
        if (angle < 0) {
            angle += kTwoPi;
        }
        sides[r > radius ? 1 : 0].push_back({angle, r});
    }
    RingEdges edges;
    for (int side = 0; side < 2; ++side) {
        std::vector<Corner>& corners = sides[side];
        if (corners.size() < 3) {
            return {};
        }
        std::sort(corners.begin(), corners.end(), [](const Corner& a, const Corner& b) { return a.angle < b.angle; });
        std::array<float, kAngles>& radii = side == 0 ? edges.inner : edges.outer;
        size_t next = 0;
        for (int j = 0; j < kAngles; ++j) {
            const double angle = kTwoPi * j / kAngles;
            while (next < corners.size() && corners[next].angle < angle) {
                ++next;
            }
            // The corners either side, across the turn's start where need be.
            const Corner& after = next < corners.size() ? corners[next] : corners.front();
            const Corner& before = next > 0 ? corners[next - 1] : corners.back();
            const double a0 = next > 0 ? before.angle : before.angle - kTwoPi;
            const double a1 = next < corners.size() ? after.angle : after.angle + kTwoPi;
            const double f = a1 > a0 ? (angle - a0) / (a1 - a0) : 0;
            radii[size_t(j)] = float(before.radius + f * (after.radius - before.radius));
        }
    }
    edges.least = *std::min_element(edges.inner.begin(), edges.inner.end());
    edges.most = *std::max_element(edges.outer.begin(), edges.outer.end());
    for (const std::vector<Corner>& corners : sides) {
        for (const Corner& c : corners) {
            edges.least = std::min(edges.least, c.radius);
            edges.most = std::max(edges.most, c.radius);
        }
    }
    return edges;
}

SoapBubblePixels::SoapBubblePixels(const std::shared_ptr<const canvas::Shader>& body, canvas::Color outline,
                                   const std::shared_ptr<const canvas::Shader>& rim)
    : outline_(outline.premultiplied()) {
    if (!body || !rim || body->kind() != canvas::Shader::Kind::Radial || rim->kind() != canvas::Shader::Kind::Sweep ||
        !body->brush() || !rim->brush() || body->brush()->transform().type() != QTransform::TxNone) {
        return;
    }
    // The body's ramp is looked up by the distance from the centre in radii.
    const auto* radial = static_cast<const QRadialGradient*>(body->brush()->gradient());
    if (radial == nullptr || radial->type() != QGradient::RadialGradient || radial->center() != QPointF(0, 0) ||
        radial->focalPoint() != QPointF(0, 0) || radial->radius() != 1 || radial->focalRadius() != 0) {
        return;
    }
    const std::optional<std::array<quint32, 1024>> sweep = conicalTable(*rim->brush());
    if (!sweep) {
        return;
    }
    rim_ = *sweep;
    body_ = GlowPixels::rampOf(body);
    usable_ = true;
}

bool SoapBubblePixels::draw(canvas::Canvas& canvas, const RingEdges& outline, const RingEdges& rim, double turn) {
    if (!usable_ || outline.empty() || rim.empty()) {
        return false;
    }
    const std::optional<QTransform> unit = plainDevice(canvas);
    if (!unit) {
        return false;
    }
    const double ds = canvas.deviceScale();
    QTransform turned = canvas.getTransform();
    turned.rotateRadians(turn);
    const QTransform rimBack = (turned * QTransform::fromScale(ds, ds)).inverted();

    const double ax = unit->m11();
    const double ay = unit->m22();
    const double cx = unit->dx();
    const double cy = unit->dy();
    const double reach = std::max({1.0, outline.most, rim.most});
    const QRect square(QPoint(int(std::floor(cx - reach * ax)) - 1, int(std::floor(cy - reach * ay)) - 1),
                       QPoint(int(std::ceil(cx + reach * ax)) + 1, int(std::ceil(cy + reach * ay)) + 1));
    if (square.width() > 1024 || square.height() > 1024 || !(rim.least > 0) || !(outline.least > 0)) {
        return false;
    }
    if (image_.width() < square.width() || image_.height() < square.height()) {
        image_ = QImage(std::max(image_.width(), square.width()), std::max(image_.height(), square.height()),
                        QImage::Format_ARGB32_Premultiplied);
        if (image_.isNull()) {
            return false;
        }
    }
    // Within `margin` (unit-circle units) of an edge a pixel may be cut by it; farther, it is wholly on
    // one side (the distance to the edge is at least (ρ − ρ₀) × the smaller radius).
    const double margin = 0.75 / std::min(ax, ay);
    const double clearBeyond = reach + margin;
    const double bodyOnlyWithin = std::max(0.0, std::min(rim.least, outline.least) - margin);
    const double clear2 = clearBeyond * clearBeyond;
    const double bodyOnly2 = bodyOnlyWithin * bodyOnlyWithin;
    const double kx = 1 / ax;
    const double ky = 1 / ay;
    // The share of the pixel within the ellipse ρ = level, from its distance (ρ − level) / |∇ρ|.
    const auto within = [margin](double rho, double level, double scale, double a, double b) {
        const double off = rho - level;
        if (off >= margin) {
            return 0.0;
        }
        if (off <= -margin) {
            return 1.0;
        }
        return insideShare(off * scale, a, b);
    };
    for (int y = 0; y < square.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(image_.scanLine(y));
        const double py = square.top() + y + 0.5;
        const double v = (py - cy) * ky;
        const double v2 = v * v;
        for (int x = 0; x < square.width(); ++x) {
            const double px = square.left() + x + 0.5;
            const double u = (px - cx) * kx;
            const double rho2 = u * u + v2;
            if (rho2 >= clear2) {
                row[x] = 0;
                continue;
            }
            const double rho = std::sqrt(rho2);
            const quint32 shade = body_[size_t(std::min(1023, int(rho * 1023 + 0.5)))];
            if (rho2 <= bodyOnly2) {
                row[x] = shade;
                continue;
            }
            // The edges' normal in device pixels, its components sorted, and device pixels per unit of ρ.
            const double gx = std::abs(u * kx);
            const double gy = std::abs(v * ky);
            const double g = std::sqrt(gx * gx + gy * gy);
            if (!(g > 0)) {
                row[x] = shade;
                continue;
            }
            const double a = std::max(gx, gy) / g;
            const double b = std::min(gx, gy) / g;
            const double scale = rho / g;
            // The angle in the turned rim's space, where the engine finds the sweep's colour; the
            // outline lies unturned.
            const double rx = rimBack.m11() * px + rimBack.m21() * py + rimBack.dx();
            const double ry = rimBack.m12() * px + rimBack.m22() * py + rimBack.dy();
            const double rimAngle = turnAngle(ry, rx);
            quint32 pixel = 0;
            const quint32 bodyCover = coverageOf(within(rho, 1, scale, a, b));
            if (bodyCover > 0) {
                pixel = bodyCover == 255 ? shade : canvas::byteMul(shade, bodyCover);
            }
            quint32 outlineCover = 0;
            if (rho > outline.least - margin && rho < outline.most + margin) {
                const Slot slot = slotOf(rimAngle + turn);
                outlineCover = coverageOf(within(rho, edgeAt(outline.outer, slot), scale, a, b) -
                                          within(rho, edgeAt(outline.inner, slot), scale, a, b));
            }
            if (outlineCover > 0) {
                pixel = canvas::sourceOver(outlineCover == 255 ? outline_ : canvas::byteMul(outline_, outlineCover), pixel);
            }
            quint32 rimCover = 0;
            if (rho > rim.least - margin && rho < rim.most + margin) {
                const Slot slot = slotOf(rimAngle);
                rimCover = coverageOf(within(rho, edgeAt(rim.outer, slot), scale, a, b) -
                                      within(rho, edgeAt(rim.inner, slot), scale, a, b));
            }
            if (rimCover > 0) {
                int at = int((1 - rimAngle / kTwoPi) * 1023 + 0.5) % 1024;
                if (at < 0) {
                    at += 1024;
                }
                const quint32 colour = rim_[size_t(at)];
                pixel = canvas::sourceOver(rimCover == 255 ? colour : canvas::byteMul(colour, rimCover), pixel);
            }
            row[x] = pixel;
        }
    }
    const QTransform back = unit->inverted();
    canvas::Paint paint;
    // One to one: sampling between pixels would soften the edges.
    paint.filterQuality = canvas::FilterQuality::None;
    canvas.drawImageRect(image_, QRectF(QPointF(0, 0), QSizeF(square.size())), back.mapRect(QRectF(square)), paint);
    return true;
}

}  // namespace zt::cosmetics
