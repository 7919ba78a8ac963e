#include "core/cosmetics/borders/aurora_border.h"

#include <cmath>
#include <span>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/picture_images.h"
#include "core/cosmetics/soft_line.h"
#include "core/cosmetics/soft_ring.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;

namespace {

constexpr double kTwoPi = 2 * M_PI;
constexpr int kColumns = 96;
constexpr int kRayRows = 14;
// The glow and the line at full breath (0.35 and 0.7 of white at most).
constexpr Color kGlowColour = Color(0xFF39FF9Eu).withAlpha(89);
constexpr Color kLineColour = Color(0xFFC8FFE1u).withAlpha(179);

Paint whitePlus() {
    Paint p = plusBlend(fillPaint());
    p.color = 0xFFFFFFFF;
    return p;
}

double mix(double a, double b, double f) {
    return a + (b - a) * f;
}

// The colour of a curtain row at radius ρ: five stops over the radii, held at the ends.
Color curtainColour(double rho, const std::array<double, 5>& radii) {
    static constexpr std::array<Color, 5> kColours = {0x0039FF9E, 0xCC39FF9E, 0x8C20D6C4, 0x4D7A5CFF,
                                                      0x00FF5FD2};
    if (rho <= radii[0]) {
        return kColours[0];
    }
    for (size_t s = 0; s + 1 < radii.size(); ++s) {
        if (rho <= radii[s + 1]) {
            const double f = (rho - radii[s]) / (radii[s + 1] - radii[s]);
            return Color::lerp(kColours[s], kColours[s + 1], f);
        }
    }
    return kColours.back();
}

std::int32_t withAlpha(std::uint32_t rgb, double alpha) {
    const auto a = std::uint32_t(std::clamp(std::lround(alpha), 0L, 255L));
    return std::int32_t((a << 24) | rgb);
}

// The triangles of `indices` with a vertex that is not clear, into `lit`. A triangle whose vertices are
// all clear adds nothing under plus: on a raster canvas it is left out, which leaves every pixel as it
// was; other canvases (recordings, call logs) keep the whole mesh.
std::span<const std::uint16_t> litTriangles(canvas::Canvas& canvas, const std::vector<std::uint16_t>& indices,
                                            const std::vector<std::int32_t>& colours,
                                            std::vector<std::uint16_t>& lit) {
    if (dynamic_cast<canvas::RasterCanvas*>(&canvas) == nullptr) {
        return indices;
    }
    // Written through a pointer into room for every triangle, then cut to those kept: the vector keeps
    // its capacity from frame to frame.
    lit.resize(indices.size());
    std::uint16_t* out = lit.data();
    const std::int32_t* argb = colours.data();
    const auto clear = [argb](std::uint16_t v) { return (std::uint32_t(argb[v]) >> 24) == 0; };
    for (size_t k = 0; k + 2 < indices.size(); k += 3) {
        const std::uint16_t a = indices[k], b = indices[k + 1], c = indices[k + 2];
        out[0] = a;
        out[1] = b;
        out[2] = c;
        out += (!clear(a) || !clear(b) || !clear(c)) ? 3 : 0;
    }
    lit.resize(size_t(out - lit.data()));
    return lit;
}

}  // namespace

const AuroraBorder::RayRows& AuroraBorder::rows() {
    static const RayRows table = [] {
        static constexpr std::array<double, 6> kStops = {0, 0.06, 0.2, 0.45, 0.75, 1.0};
        static constexpr std::array<std::uint32_t, 6> kColours = {0x0039FF9E, 0xFFD6FFE8, 0xF239FF9E,
                                                                  0xA620D6C4, 0x5C7A5CFF, 0x00FF5FD2};
        static constexpr std::array<int, 5> kSteps = {4, 1, 2, 3, 3};
        RayRows rows;
        size_t n = 0;
        auto add = [&](size_t segment, double f) {
            const double s = mix(kStops[segment], kStops[segment + 1], f);
            const std::uint32_t a = kColours[segment], b = kColours[segment + 1];
            // Channels blend as fractions of 255; RGB rounds to the nearest, ties to even.
            auto channel = [&](int shift) {
                const double x = ((a >> shift) & 0xFF) / 255.0, y = ((b >> shift) & 0xFF) / 255.0;
                return mix(x, y, f) * 255;
            };
            rows.y[n] = 0.06 - 1.06 * s;
            rows.alpha[n] = channel(24);
            rows.rgb[n] = std::uint32_t(std::nearbyint(channel(16))) << 16 |
                          std::uint32_t(std::nearbyint(channel(8))) << 8 |
                          std::uint32_t(std::nearbyint(channel(0)));
            ++n;
        };
        for (size_t segment = 0; segment < kSteps.size(); ++segment) {
            for (int k = 0; k < kSteps[segment]; ++k) {
                add(segment, double(k) / kSteps[segment]);
            }
        }
        add(kSteps.size() - 1, 1);
        return rows;
    }();
    return table;
}

AuroraBorder::Curtain AuroraBorder::curtain(double theta, double t) {
    const double a = 3 * theta + 0.5 * t, b = 7 * theta - 0.9 * t + 1, c = 13 * theta + 1.4 * t + 2;
    return {0.5 + 0.22 * std::sin(a) + 0.16 * std::sin(b) + 0.1 * std::sin(c),
            std::abs(0.66 * std::cos(a) + 1.12 * std::cos(b) + 1.3 * std::cos(c)) / 3};
}

AuroraBorder::AuroraBorder()
    : glowPaint_(plusBlend(strokePaint())),
      linePaint_(plusBlend(strokePaint())),
      curtainPaint_(whitePlus()),
      rayPaint_(whitePlus()) {}

void AuroraBorder::build(const RingMetrics& m) {
    const double w = m.width;
    rayCount_ = m.radius >= 30 ? 120 : 64;
    glowPaint_.strokeWidth = 1.2 * w;
    glowReach_ = 0.8 * w + 0.8;
    linePaint_.strokeWidth = std::max(0.28 * w, 0.8);
    glowLayer_.reset(SoftRing::reachOf(m.ring(), glowPaint_.strokeWidth, glowReach_));
    lineLayer_.reset(m.ring() + linePaint_.strokeWidth + 1);
}

void AuroraBorder::front(canvas::Canvas& canvas, QPointF centre, double t) {
    const double r = m().radius, w = m().width, ring = m().ring();
    const double base = ring - 0.25 * w;
    const double half = 1.8 * r + 8;
    canvas.saveLayer(QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half), layerPaint_);
    const double breath = 0.75 + 0.25 * std::sin(1.3 * t);
    // The glow and the line only breathe: each is one image at full strength laid at the breath's
    // alpha, added as the vectors were (apart, so where they meet they saturate as before).
    const Color glow = kGlowColour.withOpacity(0.35 * breath);
    const Color line = kLineColour.withOpacity(0.7 * breath);
    const bool glowDrawn = glowLayer_.draw(
        canvas, centre, glow.opacity() / kGlowColour.opacity(),
        [this, ring](canvas::Canvas& c) {
            glowPaint_.color = kGlowColour;
            SoftRing::glowOf(c, QPointF(), glowPaint_, ring, glowReach_);
        },
        canvas::BlendMode::Plus);
    if (!glowDrawn) {
        glowPaint_.color = glow;
        SoftRing::glowOf(canvas, centre, glowPaint_, ring, glowReach_);
    }
    // A line of a device pixel or less is a hairline, laid segment by segment and blended twice
    // where they meet, so its pixels at one alpha are not those of another: it stays a vector.
    const bool wide = linePaint_.strokeWidth * canvas.getTransform().m11() * canvas.deviceScale() > 1.01;
    const bool lineDrawn = glowDrawn && wide &&
                           lineLayer_.draw(
                               canvas, centre, line.opacity() / kLineColour.opacity(),
                               [this, ring](canvas::Canvas& c) {
                                   linePaint_.color = kLineColour;
                                   c.drawCircle(QPointF(), ring, linePaint_);
                               },
                               canvas::BlendMode::Plus);
    if (!lineDrawn) {
        linePaint_.color = line;
        canvas.drawCircle(centre, ring, linePaint_);
    }

    canvas.save();
    canvas.translate(centre.x(), centre.y());
    curtainMesh(canvas, t, base);
    canvas.restore();
    rayMesh(canvas, centre, t, base, kTwoPi * base / rayCount_ * 1.1);
    canvas.restore();
}

void AuroraBorder::curtainMesh(canvas::Canvas& canvas, double t, double base) {
    const double w = m().width;
    const double e = 0.45 * w + 0.4;
    const double inner = base - 0.3 * w;
    const double first = std::max(0.0, inner - 3 * e);
    const double last = base + 3 * w + 3 * e;
    const double spacing = std::clamp(e / 2, 0.8, 1.6);
    const int n = std::clamp(int(std::ceil((last - first) / spacing)) + 1, 8, 64);
    if (n != curtainRows_) {
        curtainRows_ = n;
        rowRadius_.assign(size_t(n), 0);
        rowFade_.assign(size_t(n), 0);
        rowRgb_.assign(size_t(n), 0);
        rowAlpha_.assign(size_t(n), 0);
        curtainPositions_.assign(size_t(2 * kColumns * n), 0);
        curtainColours_.assign(size_t(kColumns * n), 0);
        curtainIndices_.clear();
        curtainIndices_.reserve(size_t(6 * kColumns * (n - 1)));
        for (int j = 0; j + 1 < n; ++j) {
            for (int i = 0; i < kColumns; ++i) {
                const int i1 = (i + 1) % kColumns;
                const auto v = [&](int row, int column) { return std::uint16_t(row * kColumns + column); };
                curtainIndices_.insert(curtainIndices_.end(),
                                       {v(j, i), v(j, i1), v(j + 1, i1), v(j, i), v(j + 1, i1), v(j + 1, i)});
            }
        }
    }
    const std::array<double, 5> stops = {inner, base + 0.2 * w, base + 1.2 * w, base + 2.3 * w,
                                         base + 3.4 * w};
    for (int j = 0; j < n; ++j) {
        const double rho = first + j * (last - first) / (n - 1);
        rowRadius_[size_t(j)] = rho;
        rowFade_[size_t(j)] = SoftLine::cdf((rho - inner) / e);
        const Color c = curtainColour(rho, stops);
        rowRgb_[size_t(j)] = c.argb & 0xFFFFFFu;
        rowAlpha_[size_t(j)] = c.alpha();
    }
    for (int i = 0; i < kColumns; ++i) {
        const double theta = kTwoPi * i / kColumns + 0.04 * t;
        const double a = 3 * theta + 0.5 * t, b = 7 * theta - 0.9 * t + 1, c = 13 * theta + 1.4 * t + 2;
        const double h = curtain(theta, t).height;
        const double outer = base + w * (0.9 + 2.1 * h);
        const double q = 2.1 * w * (0.66 * std::cos(a) + 1.12 * std::cos(b) + 1.3 * std::cos(c)) / outer;
        const double kappa = 1 / std::sqrt(1 + q * q);
        const double ct = std::cos(theta), st = std::sin(theta);
        for (int j = 0; j < n; ++j) {
            const size_t v = size_t(j * kColumns + i);
            const double rho = rowRadius_[size_t(j)];
            curtainPositions_[2 * v] = float(rho * ct);
            curtainPositions_[2 * v + 1] = float(rho * st);
            const double fade =
                std::clamp(rowFade_[size_t(j)] + SoftLine::cdf((outer - rho) * kappa / e) - 1, 0.0, 1.0);
            curtainColours_[v] = withAlpha(rowRgb_[size_t(j)], rowAlpha_[size_t(j)] * fade);
        }
    }
    const std::span<const std::uint16_t> lit = litTriangles(canvas, curtainIndices_, curtainColours_, litIndices_);
    if (!lit.empty()) {
        canvas.drawVertices(
            canvas::Vertices::raw(canvas::VertexMode::Triangles, curtainPositions_, {}, curtainColours_, lit),
            canvas::BlendMode::Modulate, curtainPaint_);
    }
}

void AuroraBorder::rayMesh(canvas::Canvas& canvas, QPointF centre, double t, double base, double rayWidth) {
    const double w = m().width;
    const int count = rayCount_;
    if (count != builtRays_) {
        builtRays_ = count;
        rayPositions_.assign(size_t(2 * 4 * kRayRows * count), 0);
        rayColours_.assign(size_t(4 * kRayRows * count), 0);
        rayIndices_.clear();
        rayIndices_.reserve(size_t(18 * (kRayRows - 1) * count));
        for (int ray = 0; ray < count; ++ray) {
            for (int k = 0; k + 1 < kRayRows; ++k) {
                for (int q = 0; q < 3; ++q) {
                    const int v = (ray * kRayRows + k) * 4 + q;
                    const auto at = [](int x) { return std::uint16_t(x); };
                    rayIndices_.insert(rayIndices_.end(),
                                       {at(v), at(v + 1), at(v + 5), at(v), at(v + 5), at(v + 4)});
                }
            }
        }
    }
    const double f = feather(PictureImages::ratioOf(canvas), rayWidth);
    const std::array<double, 4> across = {-rayWidth / 2 - f, -rayWidth / 2 + f, rayWidth / 2 - f,
                                          rayWidth / 2 + f};
    const RayRows& table = rows();
    for (int ray = 0; ray < count; ++ray) {
        const double u = kTwoPi * ray / count + 0.04 * t;
        const Curtain c = curtain(u, t);
        double pulse = 0;
        struct Runner {
            double speed, phase;
        };
        for (const Runner& p : {Runner{0.9, 0}, Runner{-0.6, 2.4}}) {
            double d = std::fmod(u - p.speed * t - p.phase, kTwoPi);
            if (d < 0) {
                d += kTwoPi;
            }
            if (d > M_PI) {
                d -= kTwoPi;
            }
            pulse += std::exp(-d * d / 0.18);
        }
        const double v = std::clamp(
            0.3 * (0.5 + 0.28 * std::sin(11 * u - 2.3 * t) + 0.22 * std::sin(29 * u + 3.1 * t + 1)) + 0.1 +
                0.25 * c.fold + 0.3 * pulse,
            0.0, 1.0);
        const double length =
            (2.3 * c.height + 1) * w *
            (0.7 + 0.5 * (0.5 + 0.25 * std::sin(41 * u + 2.7 * t) + 0.25 * std::sin(67 * u - 3.3 * t + 2)));
        const QPointF dir(std::cos(u), std::sin(u));
        const QPointF side(-dir.y(), dir.x());
        for (int k = 0; k < kRayRows; ++k) {
            const QPointF p = centre + dir * (base - table.y[size_t(k)] * length);
            const std::int32_t lit = withAlpha(table.rgb[size_t(k)], table.alpha[size_t(k)] * v);
            const std::int32_t clear = withAlpha(table.rgb[size_t(k)], 0);
            for (int q = 0; q < 4; ++q) {
                const size_t vi = size_t((ray * kRayRows + k) * 4 + q);
                const QPointF at = p + side * across[size_t(q)];
                rayPositions_[2 * vi] = float(at.x());
                rayPositions_[2 * vi + 1] = float(at.y());
                rayColours_[vi] = q == 1 || q == 2 ? lit : clear;
            }
        }
    }
    const std::span<const std::uint16_t> lit = litTriangles(canvas, rayIndices_, rayColours_, litIndices_);
    if (!lit.empty()) {
        canvas.drawVertices(canvas::Vertices::raw(canvas::VertexMode::Triangles, rayPositions_, {}, rayColours_, lit),
                            canvas::BlendMode::Modulate, rayPaint_);
    }
}

}  // namespace zt::cosmetics
