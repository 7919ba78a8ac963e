#include "core/cosmetics/borders/aurora_border.h"

#include <cmath>
#include <optional>
#include <span>

#include "core/cosmetics/borders/ring_pixels.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/picture_images.h"
#include "core/cosmetics/soft_line.h"
#include "core/cosmetics/soft_ring.h"
#include "libs/canvas/blend.h"
#include "libs/canvas/pixel_lanes.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;

namespace {

constexpr double kTwoPi = 2 * M_PI;
constexpr int kColumns = 96;
constexpr int kRayRows = AuroraBorder::kRayRowCount;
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

    const double rayWidth = kTwoPi * base / rayCount_ * 1.1;
    curtainMesh(base);
    if (!onPixels(canvas, centre, t, base, rayWidth)) {
        curtainVertices(t, base, 0, curtainRows_ - 1, true);
        canvas.save();
        canvas.translate(centre.x(), centre.y());
        const std::span<const std::uint16_t> lit =
            litTriangles(canvas, curtainIndices_, curtainColours_, litIndices_);
        if (!lit.empty()) {
            canvas.drawVertices(canvas::Vertices::raw(canvas::VertexMode::Triangles, curtainPositions_, {},
                                                      curtainColours_, lit),
                                canvas::BlendMode::Modulate, curtainPaint_);
        }
        canvas.restore();
        rayMesh(canvas, centre, t, base, rayWidth);
    }
    canvas.restore();
}

void AuroraBorder::curtainMesh(double base) {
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
    // Rows at or inside the first colour stop, and at or beyond the last, are clear in every column:
    // the curtain lies between the last such row inside and the first outside.
    int inside = 0, outside = n - 1;
    while (inside + 1 < n && rowRadius_[size_t(inside + 1)] <= stops.front()) {
        ++inside;
    }
    while (outside > 0 && rowRadius_[size_t(outside - 1)] >= stops.back()) {
        --outside;
    }
    liveFrom_ = std::min(inside, n - 2);
    liveTo_ = std::min(n - 1, std::max(outside, liveFrom_ + 1));
    curtainFirst_ = first;
    curtainLast_ = last;
}

void AuroraBorder::curtainVertices(double t, double base, int from, int to, bool positions) {
    const double w = m().width;
    const double e = 0.45 * w + 0.4;
    for (int i = 0; i < kColumns; ++i) {
        const double theta = kTwoPi * i / kColumns + 0.04 * t;
        const double a = 3 * theta + 0.5 * t, b = 7 * theta - 0.9 * t + 1, c = 13 * theta + 1.4 * t + 2;
        const double h = curtain(theta, t).height;
        const double outer = base + w * (0.9 + 2.1 * h);
        const double q = 2.1 * w * (0.66 * std::cos(a) + 1.12 * std::cos(b) + 1.3 * std::cos(c)) / outer;
        const double kappa = 1 / std::sqrt(1 + q * q);
        const double ct = positions ? std::cos(theta) : 0, st = positions ? std::sin(theta) : 0;
        for (int j = from; j <= to; ++j) {
            const size_t v = size_t(j * kColumns + i);
            const double rho = rowRadius_[size_t(j)];
            if (positions) {
                curtainPositions_[2 * v] = float(rho * ct);
                curtainPositions_[2 * v + 1] = float(rho * st);
            }
            // A clear row stays clear whatever its fade.
            const double alpha = rowAlpha_[size_t(j)];
            const double fade =
                alpha == 0 ? 0
                           : std::clamp(rowFade_[size_t(j)] + SoftLine::cdf((outer - rho) * kappa / e) - 1,
                                        0.0, 1.0);
            curtainColours_[v] = withAlpha(rowRgb_[size_t(j)], alpha * fade);
        }
    }
    curtainTurn_ = 0.04 * t;
}

AuroraBorder::Ray AuroraBorder::rayAt(int ray, int count, double t) const {
    const double w = m().width;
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
    const double light =
        std::clamp(0.3 * (0.5 + 0.28 * std::sin(11 * u - 2.3 * t) + 0.22 * std::sin(29 * u + 3.1 * t + 1)) +
                       0.1 + 0.25 * c.fold + 0.3 * pulse,
                   0.0, 1.0);
    const double length =
        (2.3 * c.height + 1) * w *
        (0.7 + 0.5 * (0.5 + 0.25 * std::sin(41 * u + 2.7 * t) + 0.25 * std::sin(67 * u - 3.3 * t + 2)));
    return {u, light, length};
}

void AuroraBorder::rayMesh(canvas::Canvas& canvas, QPointF centre, double t, double base, double rayWidth) {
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
        const Ray r = rayAt(ray, count, t);
        const QPointF dir(std::cos(r.u), std::sin(r.u));
        const QPointF side(-dir.y(), dir.x());
        for (int k = 0; k < kRayRows; ++k) {
            const QPointF p = centre + dir * (base - table.y[size_t(k)] * r.length);
            const std::int32_t lit = withAlpha(table.rgb[size_t(k)], table.alpha[size_t(k)] * r.light);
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
        canvas.drawVertices(
            canvas::Vertices::raw(canvas::VertexMode::Triangles, rayPositions_, {}, rayColours_, lit),
            canvas::BlendMode::Modulate, rayPaint_);
    }
}

bool AuroraBorder::onPixels(canvas::Canvas& canvas, QPointF centre, double t, double base, double rayWidth) {
    const double w = m().width;
    // The longest ray (the curtain's height below 1, its shimmer at most 1.2 of the width) and the
    // curtain's last row.
    const double reach = std::max(base + 3.3 * 1.2 * w + rayWidth, curtainLast_) + 2;
    const std::optional<ringpx::DevicePlace> place =
        onPixels_ ? ringpx::placeWithin(canvas, centre, reach) : std::nullopt;
    if (!place) {
        return false;
    }
    const QRect rect = place->around(reach);
    if (pixels_.rect != rect || pixels_.image.isNull()) {
        pixels_.reset(rect);
    }
    curtainVertices(t, base, liveFrom_, liveTo_, false);
    layCurtain(*place);
    const double s = place->scale;
    const double f = feather(PictureImages::ratioOf(canvas), rayWidth);
    // Across the ray: clear, lit, lit, clear, in device pixels from its middle line.
    const std::array<double, 4> across = {(-rayWidth / 2 - f) * s, (-rayWidth / 2 + f) * s,
                                          (rayWidth / 2 - f) * s, (rayWidth / 2 + f) * s};
    const RayRows& table = rows();
    const QPointF c = place->device(centre);
    std::array<double, kRayRows> along{};
    std::array<canvas::Premul, kRayRows> lit{};
    for (int ray = 0; ray < rayCount_; ++ray) {
        const Ray r = rayAt(ray, rayCount_, t);
        for (size_t k = 0; k < size_t(kRayRows); ++k) {
            along[k] = (base - table.y[k] * r.length) * s;
            lit[k] =
                canvas::Premul::fromColor(Color(quint32(withAlpha(table.rgb[k], table.alpha[k] * r.light))));
        }
        layRay(c, QPointF(std::cos(r.u), std::sin(r.u)), along, across, lit);
    }
    canvas::Paint laid;
    laid.blendMode = canvas::BlendMode::Plus;
    laid.filterQuality = canvas::FilterQuality::None;
    ringpx::drawOnPixels(canvas, *place, pixels_.image, rect.topLeft(),
                         pixels_.dirty.intersected(rect).translated(-rect.topLeft()), laid);
    pixels_.clear();
    return true;
}

void AuroraBorder::layCurtain(const ringpx::DevicePlace& place) {
    ringpx::FramePixels& frame = pixels_;
    const double first = curtainFirst_, last = curtainLast_;
    const int n = curtainRows_;
    const double lo = rowRadius_[size_t(liveFrom_)], hi = rowRadius_[size_t(liveTo_)];
    const QRect within = place.around(hi + 1).intersected(frame.rect);
    if (curtainPlace_.rect != within || curtainPlace_.frame != frame.rect ||
        curtainPlace_.fraction != place.fraction || curtainPlace_.scale != place.scale ||
        curtainPlace_.lo != lo || curtainPlace_.hi != hi) {
        // Each pixel whose centre lies between those rows, with its place among the columns (at no
        // turn) and its radius, both local.
        CurtainPlace& kept = curtainPlace_;
        kept.rect = within;
        kept.frame = frame.rect;
        kept.fraction = place.fraction;
        kept.scale = place.scale;
        kept.lo = lo;
        kept.hi = hi;
        // Cleared, not dropped: a painter that slides keeps the room of the band it had.
        kept.pixels.clear();
        kept.pixels.reserve(
            size_t(M_PI * (hi * hi - lo * lo) * place.scale * place.scale + 8 * hi * place.scale));
        const QPointF c = place.device(place.centre);
        const int stride = int(frame.image.bytesPerLine() / 4);
        int left = within.right() + 1, right = within.left() - 1, top = within.bottom() + 1,
            bottom = within.top() - 1;
        for (int y = within.top(); y <= within.bottom(); ++y) {
            const double dy = (y + 0.5 - c.y()) / place.scale;
            if (std::abs(dy) > hi) {
                continue;
            }
            // Only the columns within the outer radius on this row.
            const double reach = std::sqrt(hi * hi - dy * dy) * place.scale;
            const int x0 = std::max(within.left(), int(std::floor(c.x() - reach - 0.5)));
            const int x1 = std::min(within.right(), int(std::ceil(c.x() + reach - 0.5)));
            for (int x = x0; x <= x1; ++x) {
                const double dx = (x + 0.5 - c.x()) / place.scale;
                const double rho = std::sqrt(dx * dx + dy * dy);
                if (rho < lo || rho > hi) {
                    continue;
                }
                kept.pixels.push_back({(y - frame.rect.top()) * stride + x - frame.rect.left(),
                                       std::atan2(float(dy), float(dx)) * float(kColumns / kTwoPi),
                                       float(rho)});
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
        }
        kept.used = left <= right ? QRect(QPoint(left, top), QPoint(right, bottom)) : QRect();
    }
    curtainPremul_.resize(curtainColours_.size());
    for (size_t v = size_t(liveFrom_ * kColumns); v < size_t((liveTo_ + 1) * kColumns); ++v) {
        curtainPremul_[v] = canvas::lanesOf(canvas::Premul::fromColor(Color(quint32(curtainColours_[v]))));
    }
    // The mesh's cells in (column, row) steps: each is split on the diagonal from its first column's
    // first row, as its two triangles are, and the colour is linear within each half. The cells' edges
    // are chords of the rows' circles; a pixel is placed by its angle and radius, which a chord misses
    // by far less than a pixel.
    double turn = curtainTurn_ * kColumns / kTwoPi;
    turn -= kColumns * std::floor(turn / kColumns);
    const float shift = float(kColumns - turn);  // a column −48..48 plus this lies in −48..144
    const float rowStep = float((n - 1) / (last - first));
    const float from = float(first);
    const canvas::Lanes* colours = curtainPremul_.data();
    QRgb* bits = reinterpret_cast<QRgb*>(frame.image.bits());
    for (const CurtainPixel& p : curtainPlace_.pixels) {
        float g = p.column + shift;
        g = g < 0 ? g + kColumns : g >= kColumns ? g - kColumns : g;
        const int i = std::min(int(g), kColumns - 1);
        const int i1 = i + 1 == kColumns ? 0 : i + 1;
        const float h = (p.rho - from) * rowStep;
        const int j = std::clamp(int(h), liveFrom_, liveTo_ - 1);
        const float fu = std::clamp(g - float(i), 0.0f, 1.0f);
        const float fv = std::clamp(h - float(j), 0.0f, 1.0f);
        const canvas::Lanes& c00 = colours[j * kColumns + i];
        const canvas::Lanes& c10 = colours[j * kColumns + i1];
        const canvas::Lanes& c01 = colours[(j + 1) * kColumns + i];
        const canvas::Lanes& c11 = colours[(j + 1) * kColumns + i1];
        // fu >= fv: the half (i, j), (i + 1, j), (i + 1, j + 1); else (i, j), (i + 1, j + 1), (i, j + 1).
        const bool upper = fu >= fv;
        const canvas::Lanes& u1 = upper ? c10 : c11;
        const canvas::Lanes& u0 = upper ? c00 : c01;
        const canvas::Lanes& v1 = upper ? c11 : c01;
        const canvas::Lanes& v0 = upper ? c10 : c00;
        // Four channels at once, each with the sums of one at a time.
        bits[p.index] = canvas::pixelOfLanes(c00 + (u1 - u0) * fu + (v1 - v0) * fv);
    }
    if (!curtainPlace_.used.isEmpty()) {
        frame.dirty |= curtainPlace_.used;
    }
}

void AuroraBorder::layRay(QPointF c, QPointF dir, const std::array<double, kRayRowCount>& along,
                          const std::array<double, 4>& across,
                          const std::array<canvas::Premul, kRayRowCount>& lit) {
    ringpx::FramePixels& frame = pixels_;
    const QPointF side(-dir.y(), dir.x());
    // The ray is a rectangle in (along, across); its rows are cut where the colour rows lie and its
    // columns where the feathers end, and each cell is split on the diagonal from its first row's first
    // column, as the mesh's two triangles are: the colour is linear within each half, as the triangles
    // interpolate their vertex colours.
    const double a0 = along.front(), a1 = along.back(), c0 = across.front(), c1 = across.back();
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (double a : {a0, a1}) {
        for (double b : {c0, c1}) {
            const QPointF p = c + dir * a + side * b;
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
    }
    const QRect rows = QRect(QPoint(int(std::ceil(minX - 0.5)), int(std::ceil(minY - 0.5))),
                             QPoint(int(std::floor(maxX - 0.5)), int(std::floor(maxY - 0.5))))
                           .intersected(frame.rect);
    if (rows.isEmpty()) {
        return;
    }
    // Where lo <= k * x + m <= hi holds, narrowed into [xlo, xhi].
    const auto within = [](double k, double m, double lo, double hi, double& xlo, double& xhi) {
        if (std::abs(k) < 1e-12) {
            if (m < lo || m > hi) {
                xhi = xlo - 1;
            }
            return;
        }
        double p = (lo - m) / k, q = (hi - m) / k;
        if (p > q) {
            std::swap(p, q);
        }
        xlo = std::max(xlo, p);
        xhi = std::min(xhi, q);
    };
    std::array<double, kRayRowCount> perAlong{};
    for (size_t k = 0; k + 1 < along.size(); ++k) {
        perAlong[k] = 1 / (along[k + 1] - along[k]);
    }
    const std::array<double, 3> perAcross = {1 / (across[1] - across[0]), 1 / (across[2] - across[1]),
                                             1 / (across[3] - across[2])};
    using canvas::Lanes;
    std::array<Lanes, kRayRowCount> litLanes{};
    for (size_t k = 0; k < litLanes.size(); ++k) {
        litLanes[k] = canvas::lanesOf(lit[k]);
    }
    const Lanes clear{0, 0, 0, 0}, one{1, 1, 1, 1};
    int left = rows.right() + 1, right = rows.left() - 1, top = rows.bottom() + 1, bottom = rows.top() - 1;
    uchar* bits = frame.image.bits();
    const qsizetype stride = frame.image.bytesPerLine();
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        const double py = y + 0.5 - c.y();
        double xlo = rows.left() + 0.5 - c.x(), xhi = rows.right() + 0.5 - c.x();
        within(dir.x(), py * dir.y(), a0, a1, xlo, xhi);
        within(side.x(), py * side.y(), c0, c1, xlo, xhi);
        if (!(xlo <= xhi)) {
            continue;
        }
        const int first = std::max(rows.left(), int(std::ceil(xlo + c.x() - 0.5)));
        const int last = std::min(rows.right(), int(std::floor(xhi + c.x() - 0.5)));
        if (first > last) {
            continue;
        }
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
        QRgb* row = reinterpret_cast<QRgb*>(bits + stride * (y - frame.rect.top())) - frame.rect.left();
        size_t k = 0;
        for (int x = first; x <= last; ++x) {
            const double px = x + 0.5 - c.x();
            const double a = px * dir.x() + py * dir.y();
            const double b = px * side.x() + py * side.y();
            while (k > 0 && a < along[k]) {
                --k;
            }
            while (k + 2 < along.size() && a >= along[k + 1]) {
                ++k;
            }
            const int q = b < across[1] ? 0 : b < across[2] ? 1 : 2;
            const double u = std::clamp((a - along[k]) * perAlong[k], 0.0, 1.0);
            const double v = std::clamp((b - across[size_t(q)]) * perAcross[size_t(q)], 0.0, 1.0);
            // The cell's corners: row k or k + 1, column q or q + 1; the outer columns are clear.
            const auto corner = [&](size_t row, int column) {
                return column == 1 || column == 2 ? litLanes[row] : clear;
            };
            const Lanes p00 = corner(k, q), p01 = corner(k, q + 1), p10 = corner(k + 1, q),
                        p11 = corner(k + 1, q + 1);
            // v >= u: the half (k, q), (k, q + 1), (k + 1, q + 1); else (k, q), (k + 1, q + 1), (k + 1, q).
            const bool upper = v >= u;
            const Lanes& du0 = upper ? p01 : p00;
            const Lanes& du1 = upper ? p11 : p10;
            const Lanes& dv0 = upper ? p00 : p10;
            const Lanes& dv1 = upper ? p01 : p11;
            // Each channel's sum in the order the canvas's triangles take it.
            const Lanes src = p00 + (du1 - du0) * float(u) + (dv1 - dv0) * float(v);
            if (_mm_movemask_ps(_mm_cmpgt_ps(__m128(src), _mm_setzero_ps())) == 0) {
                continue;
            }
            // Added as the canvas's triangles add (each channel to at most 1, rounded to a byte).
            const Lanes sum = src + canvas::lanesOfPixel(row[x]);
            row[x] = canvas::pixelOfLanes(one < sum ? one : sum);
        }
    }
    if (left <= right) {
        frame.dirty |= QRect(QPoint(left, top), QPoint(right, bottom));
    }
}

}  // namespace zt::cosmetics
