#include "core/cosmetics/borders/horizon_border.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/soft_ring.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Paint;
using canvas::Shader;

namespace {

constexpr double kTwoPi = 2 * M_PI;

const std::vector<Color>& hotColours() {
    static const std::vector<Color> colours = {0x00701000, 0xFFA82A08, 0xFFFF6414,
                                               0xFFFFAE48, 0xFFFFE6B0, 0xFFFFFBF2};
    return colours;
}

// Where each of the 26 streams lies across the disk, its angle at t = 0 and its length.
struct StreamTables {
    std::array<double, 26> place{};
    std::array<double, 26> angle{};
    std::array<double, 26> length{};
};

const StreamTables& streamTables() {
    static const StreamTables tables = [] {
        StreamTables s;
        for (int i = 0; i < 26; ++i) {
            s.place[size_t(i)] = hash01(i, 101);
            s.angle[size_t(i)] = kTwoPi * hash01(i, 102);
            s.length[size_t(i)] = 0.6 + 1.2 * hash01(i, 103);
        }
        return s;
    }();
    return tables;
}

}  // namespace

HorizonBorder::HorizonBorder()
    : shadowPaint_(fillPaint()),
      photonLinePaint_(strokePaint()),
      photonGlowPaint_(strokePaint()),
      streamPaint_(plusBlend(strokePaint())),
      diskPaint_(plusBlend(strokePaint())),
      highlightPaint_(plusBlend(strokePaint())),
      glowPaint_(lightPaint()),
      trailPaint_(lightPaint()),
      hot_(hotColours()),
      trail_(8) {
    streamPaint_.strokeCap = canvas::StrokeCap::Round;
}

double HorizonBorder::omega(double radius) const {
    return 1.9 * std::pow(diskIn_ / radius, 1.5);
}

void HorizonBorder::build(const RingMetrics& m) {
    const double r = m.radius, w = m.width, g = m.gap;
    const bool full = r >= 24;
    streamCount_ = full ? 26 : 15;
    segments_ = full ? 6 : 4;
    photonR_ = r + 0.7 * g;
    diskIn_ = r + g + 0.25 * w;
    diskOut_ = diskIn_ + 2.1 * w;
    // At small radii the disk reaches past 1.5 r; the stops stay ascending and end at the rim.
    const double outer = 1.5 * r;
    shadowStops_[0] = 2.0 / 3.0;
    shadowStops_[1] = std::clamp(diskOut_ / outer, shadowStops_[0], 1.0);
    shadowStops_[2] = 1;
    shadowPaint_.shader = Shader::radial(QPointF(0, 0), outer, {0xF2000000, 0x99050208, 0x00050208},
                                         {shadowStops_.begin(), shadowStops_.end()});
    photonLinePaint_.strokeWidth = std::max(0.2 * w, 0.6);
    photonGlowPaint_.strokeWidth = std::max(0.7 * w, 1.4);
    photonReach_ = 0.6 * w + 0.6;
    diskPaint_.strokeWidth = diskOut_ - diskIn_;
    diskPaint_.shader = Shader::sweep(QPointF(0, 0), {0x1AFF6A14, 0xE6FF8A2A, 0x40FF5A10, 0xFFFFA040,
                                                      0x26FF6A14, 0xCCFF7A20, 0x33FF5A10, 0x1AFF6A14});
    diskPaint_.color = 0xFFFFFFFF;
    diskSoftness_ = 0.5 * w + 0.5;
    highlightPaint_.strokeWidth = 0.55 * (diskOut_ - diskIn_);
    highlightPaint_.shader = Shader::sweep(
        QPointF(0, 0), {0x00FFD27A, 0xB3FFE6B0, 0x00FFB24A, 0x00FFB24A, 0x8CFFD890, 0x00FFD27A});
    highlightPaint_.color = 0xFFFFFFFF;
    highlightSoftness_ = 0.3 * w + 0.3;
}

void HorizonBorder::back(canvas::Canvas& canvas, QPointF centre, double) {
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.drawCircle(QPointF(0, 0), 1.5 * m().radius, shadowPaint_);
    canvas.restore();
}

void HorizonBorder::front(canvas::Canvas& canvas, QPointF centre, double t) {
    const double w = m().width;
    const double half = 1.5 * m().radius + 6;
    canvas.saveLayer(QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half), layerPaint_);

    const double diskMid = (diskIn_ + diskOut_) / 2;
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.rotate(omega(diskMid) * t);
    SoftRing::shadedGlowOf(canvas, diskPaint_, diskMid, diskSoftness_);
    canvas.restore();
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.rotate(omega(diskIn_ + 0.4 * w) * t + 1);
    SoftRing::shadedGlowOf(canvas, highlightPaint_, diskIn_ + 0.5 * w, highlightSoftness_);
    canvas.restore();

    streams(canvas, centre, t);
    sparks(canvas, centre, t);

    const double k = 0.85 + 0.15 * noise1(108, 3 * t);
    photonGlowPaint_.color = Color(0xFFFFD696).withOpacity(0.8 * k);
    SoftRing::glowOf(canvas, centre, photonGlowPaint_, photonR_, photonReach_);
    photonLinePaint_.color = Color(0xFFFFFAEE).withOpacity(k);
    canvas.drawCircle(centre, photonR_, photonLinePaint_);
    canvas.restore();
}

void HorizonBorder::streams(canvas::Canvas& canvas, QPointF centre, double t) {
    const double w = m().width;
    const StreamTables& tables = streamTables();
    for (int i = 0; i < streamCount_; ++i) {
        const double s = tables.place[size_t(i)];
        const double rho = diskIn_ + (diskOut_ - diskIn_) * s;
        const double d = std::pow(diskIn_ / rho, 1.5);
        const Color colour = rampAt(hotColours(), 1 - 0.85 * s);
        streamPaint_.strokeWidth = (0.16 + 0.2 * hash01(i, 104)) * w * (1.25 - 0.5 * s);
        const double length = tables.length[size_t(i)] * (0.55 + 0.45 * (1 - s));
        const double head = tables.angle[size_t(i)] + 1.9 * d * t;
        const double step = length / segments_;
        const QRectF oval(centre.x() - rho, centre.y() - rho, 2 * rho, 2 * rho);
        for (int j = 0; j < segments_; ++j) {
            const double theta = head - j * step;
            const double alpha = (1 - double(j) / segments_) * 0.85 * (0.62 - 0.38 * std::cos(theta));
            streamPaint_.color = colour.withOpacity(alpha);
            canvas.drawArc(oval, theta - step, 1.05 * step, false, streamPaint_);
        }
    }
}

void HorizonBorder::sparks(canvas::Canvas& canvas, QPointF centre, double t) {
    const double w = m().width;
    for (int i = 0; i < 6; ++i) {
        const double life = 2.4 + 1.2 * hash01(i, 105);
        const double u = (hash01(i, 106) * life + t) / life;
        const double cycle = std::floor(u);
        const double h = u - cycle;
        const double start = kTwoPi * hash01(31 * i + std::int64_t(cycle), 107);
        auto position = [&](double p) {
            return polar(centre, start + 4.2 * std::pow(p, 1.4),
                         photonR_ + (diskOut_ + 0.4 * w - photonR_) * (1 - std::pow(p, 1.7)));
        };
        if (h >= 0.94) {
            const double q = (h - 0.94) / 0.06;
            hot_.draw(canvas, glowPaint_, position(1), (0.6 + 1.4 * q) * w, 1, 1 - q);
            continue;
        }
        int count = 0;
        for (int j = 0; j < 8 && h - 0.012 * j >= 0; ++j) {
            points_[size_t(j)] = position(h - 0.012 * j);
            count = j + 1;
        }
        const double fadeIn = std::min(h / 0.12, 1.0);
        const double heat = 0.35 + 0.65 * h;
        if (trail_.build(points_, count, 0.45 * w, 0.6)) {
            trailPaint_.color = rampAt(hotColours(), heat).withOpacity(0.8 * fadeIn);
            canvas.drawPath(trail_.path(), trailPaint_);
        }
        hot_.draw(canvas, glowPaint_, points_[0], 0.6 * w, heat, fadeIn);
    }
}

}  // namespace zt::cosmetics
