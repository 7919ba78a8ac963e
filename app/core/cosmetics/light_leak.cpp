/*
 * Draws a swinging beam of light as one colour mesh, after a round glow at its source and, on dark
 * cards, before a scatter of glinting motes. The shapes in a frame follow from the card's
 * rectangle, its darkness and the time t through the static geometry functions, so frames can be
 * drawn in any order. What a scene keeps between frames is storage: the paints, the mesh buffers,
 * the cached tones and the mote batch. Each paint call joins the cached tones with alphas worked
 * out afresh.
 */
#include "core/cosmetics/light_leak.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/vertices.h"

namespace zt::cosmetics {

using canvas::Color;

namespace {

constexpr double kPi = std::numbers::pi;

// Smoothstep: 0 up to a, 1 from b on, and level at both ends so that a blend starts and stops
// without a crease. a and b must differ, as their distance is the divisor. smooth(0.3, 0.58, 0.44)
// has u = 0.5 and gives 0.5.
double smooth(double a, double b, double x) {
    const double u = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return u * u * (3 - 2 * u);
}

}  // namespace

LightLeakScene::LightLeakScene()
    : darkSource_({0x00FF6A2E, 0xFFFF7A35, 0xFFFFB04A, 0xFFFFE3A0}, 0.3, 8),
      lightSource_({0x00F08A3A, 0xFFF08A3A, 0xFFF6B04E, 0xFFF9C766}, 0.3, 8),
      moteRamp_({0x00FFE6B0, 0xFFFFF0CF, 0xFFFFFFFF}, 0.35, 4),
      beam_(canvas::Paint::fill(0xFFFFFFFF)),
      source_(fillPaint()),
      motePaint_(fillPaint()) {}

QPointF LightLeakScene::sourceOf(const QRectF& card) {
    return {card.left() - 0.04 * card.width(), card.top() + 0.05 * card.height()};
}

double LightLeakScene::angleAt(double t) {
    return 0.6 + 0.3 * std::sin(2 * kPi * t / 20);
}

double LightLeakScene::lengthFor(const QRectF& card) {
    return 1.05 * std::hypot(card.width(), card.height());
}

QPointF LightLeakScene::mote(int j, const QRectF& card, double t) {
    const double c = hash01(j, 1202) + (0.006 + 0.008 * hash01(j, 1203)) * t;
    // frac wraps the phase, so a mote that has sunk to 92 % of the card's height starts again at 2
    // %.
    const double y = card.top() + card.height() * (0.02 + 0.9 * frac(c));
    const double x =
        card.left() +
        card.width() * (hash01(j, 1201) + 0.03 * std::sin((0.3 + 0.2 * hash01(j, 1204)) * t + 1.7 * j));
    return {x, y};
}

const std::vector<quint16>& LightLeakScene::indices() {
    static const std::vector<quint16> list = [] {
        std::vector<quint16> v;
        v.reserve(1080);
        for (int r = 0; r < kRows - 1; ++r) {
            for (int c = 0; c < kColumns - 1; ++c) {
                const int a = kColumns * r + c;
                // Two triangles per cell share the diagonal from a + 1 to a + kColumns: the first
                // cell gives 0, 1, 13 and 1, 14, 13. 15 x 12 cells of six indices make 1080, and
                // the largest index, 207, fits 16 bits.
                for (int i : {a, a + 1, a + kColumns, a + 1, a + kColumns + 1, a + kColumns}) {
                    v.push_back(quint16(i));
                }
            }
        }
        return v;
    }();
    return list;
}

// The returned reference is to the cache itself: a later call with the other darkness replaces its
// contents.
const std::vector<quint32>& LightLeakScene::tonesFor(bool dark) {
    if (tones_ && tonesDark_ == dark) {
        return *tones_;
    }
    static constexpr Color kDarkSpectrum[] = {0xFFFF8CC2, 0xFFFFDC85, 0xFF8CFFCB, 0xFF72ECFF, 0xFFA894FF};
    static constexpr Color kLightSpectrum[] = {0xFFE5508C, 0xFFE8A21C, 0xFF22B573, 0xFF1E9FD8, 0xFF7356E8};
    const Color base = dark ? Color(0xFFFFF1D2) : Color(0xFFF2B33D);
    const std::span<const Color> spectrum = dark ? std::span<const Color>(kDarkSpectrum) : kLightSpectrum;
    std::vector<quint32> tones;
    tones.reserve(kRows * kColumns);
    for (int r = 0; r < kRows; ++r) {
        // Rows 0 to 4 keep the plain base tone, rows 5 to 8 blend, and from row 9 (9 / 15 = 0.6)
        // on the spectrum stands alone.
        const double mix = smooth(0.3, 0.58, r / 15.0);
        for (int c = 0; c < kColumns; ++c) {
            const Color tone = Color::lerp(base, rampAt(spectrum, c / 12.0), mix);
            tones.push_back(tone.argb & 0x00FFFFFFu);
        }
    }
    tones_ = std::move(tones);
    tonesDark_ = dark;
    ++tonesMade_;
    return *tones_;
}

void LightLeakScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    // Written as a negated test so that a NaN size is turned away too.
    if (!(size.width() > 0 && size.height() > 0)) {
        return;
    }
    const QRectF card = cardArea(size);
    const double shorter = std::min(card.width(), card.height());
    const bool dark = onDark();
    const canvas::BlendMode mode = dark ? canvas::BlendMode::Plus : canvas::BlendMode::SrcOver;
    beam_.blendMode = mode;
    source_.blendMode = mode;
    motePaint_.blendMode = mode;

    const QPointF origin = sourceOf(card);
    const double theta = angleAt(t);
    const QPointF along(std::cos(theta), std::sin(theta));
    const QPointF across(-std::sin(theta), std::cos(theta));
    const double length = lengthFor(card);
    // Up to 30 % of the length the columns run parallel; beyond it they fan out. Both branches
    // below give the same point at d = bend, so the outline doesn't break.
    const double bend = 0.3 * length;
    const double breath = 0.86 + 0.14 * std::sin(2 * kPi * t / 7.3 + 0.8);

    const GlowRamp& sourceRamp = dark ? darkSource_ : lightSource_;
    sourceRamp.draw(canvas, source_, origin + QPointF(0.02 * shorter, 0.02 * shorter),
                    0.78 * shorter * (0.94 + 0.06 * breath), 0.62, (dark ? 0.85 : 0.5) * breath, 0.35, 1.3);

    const std::vector<quint32>& tones = tonesFor(dark);
    for (int r = 0; r < kRows; ++r) {
        const double g = r / 15.0;
        const double mu = smooth(0.3, 0.58, g);
        const double half = (0.06 + 0.1 * std::min(g, 0.3)) * shorter;
        // Row 0 gets 0 and row 1 is already past the 0.06 ramp; the fade starts at g = 0.5 and is
        // complete at 0.98, so row 15 is 0 again and neither end shows an edge.
        const double opacity =
            std::min(g / 0.06, 1.0) * (1 - smooth(0.5, 0.98, g)) * (dark ? 0.62 : 0.46) * breath;
        const double d = g * length;
        for (int c = 0; c < kColumns; ++c) {
            const double v = 2.0 * c / 12 - 1;
            QPointF p;
            if (d <= bend) {
                p = origin + along * d + across * (half * v);
            } else {
                const double turned = theta + 0.15 * v;
                p = origin + along * bend + across * (half * v) +
                    QPointF(std::cos(turned), std::sin(turned)) * (d - bend);
            }
            // The shaft near the source has a soft bell profile; the spectral part has a flat band
            // that drops to 0 at the outer columns. mu moves from one to the other along the same
            // rows as the tones.
            const double bell = std::exp(-3.2 * v * v);
            const double band = std::min((1 - std::abs(v)) * 3.5, 1.0);
            // Row 3, middle column, on a dark card at breath 1: mu is 0, bell 1 and opacity 0.62,
            // so alpha is 158.
            const int alpha =
                std::clamp(int(std::lround((bell + mu * (0.85 * band - bell)) * opacity * 255)), 0, 255);
            const int n = kColumns * r + c;
            positions_[size_t(2 * n)] = float(p.x());
            positions_[size_t(2 * n + 1)] = float(p.y());
            colours_[size_t(n)] = qint32((quint32(alpha) << 24) | tones[size_t(n)]);
        }
    }
    {
        const canvas::Vertices mesh =
            canvas::Vertices::raw(canvas::VertexMode::Triangles, positions_, {}, colours_, indices());
        // beam_ stays opaque white, so Modulate leaves the vertex colours as they are.
        canvas.drawVertices(mesh, canvas::BlendMode::Modulate, beam_);
    }
    if (!dark) {
        return;
    }

    const double k = scaleFor(size);
    if (!motes_) {
        motes_.emplace(moteRamp_);
    }
    motes_->begin(canvas, motePaint_);
    for (int j = 0; j < kMotes; ++j) {
        const QPointF m = mote(j, card, t);
        const QPointF rel = m - origin;
        const double a = QPointF::dotProduct(rel, along);
        if (a <= 0) {
            continue;
        }
        const double q = a / length;
        if (q > 0.75) {
            continue;
        }
        const double b = std::abs(QPointF::dotProduct(rel, across));
        // Repeats the half-width of the mesh at this distance, with 0.15 per unit past the bend
        // standing in for the 0.15 rad fan. Change both together, or motes will glow outside the
        // beam. h stays above 0, so the division below holds.
        double h = (0.06 + 0.1 * std::min(q, 0.3)) * shorter;
        if (q > 0.3) {
            h += 0.15 * (a - bend);
        }
        const double inside = std::exp(-2.4 * (b / h) * (b / h));
        const double glint = std::sin((1.3 + hash01(j, 1207)) * t + j);
        motes_->add(m, (1.6 + 1.4 * hash01(j, 1206)) * k, 0.7, inside * (0.6 + 0.4 * glint) * breath * 0.85);
    }
    motes_->flush();
}

}  // namespace zt::cosmetics
