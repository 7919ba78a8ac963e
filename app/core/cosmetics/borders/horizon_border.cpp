#include "core/cosmetics/borders/horizon_border.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "core/cosmetics/borders/ring_pixels.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/soft_ring.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/pixel_lanes.h"

namespace zt::cosmetics {

using canvas::addSaturated;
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

// A sweep table's colours as bytes, entry i the one `SweepTable::at` gives at i / 1023 of the turn.
std::array<QRgb, ringpx::SweepTable::kSize> sweepBytes(const ringpx::SweepTable& table) {
    std::array<QRgb, ringpx::SweepTable::kSize> bytes{};
    for (int i = 0; i < ringpx::SweepTable::kSize; ++i) {
        // A quarter entry below i (i itself for the first): at a whole turn the table wraps to 0.
        bytes[size_t(i)] = table.at(i == 0 ? 0.0 : (i - 0.25) / (ringpx::SweepTable::kSize - 1)).toRgb();
    }
    return bytes;
}

// A turn (any number of turns) as a phase in 2^-32 of a turn, wrapped into one turn.
inline quint32 turnPhase(double turns) {
    const double u = turns - std::floor(turns);
    return quint32(std::uint64_t(std::llround(u * 4294967296.0)));
}

// The entry `SweepTable::at` looks up at `phase` (2^-32 of a turn): the nearest of the table's 1023
// steps round the turn.
inline size_t sweepIndex(quint32 phase) {
    return size_t((std::uint64_t(phase) * (ringpx::SweepTable::kSize - 1) + (std::uint64_t(1) << 31)) >> 32);
}

}  // namespace

// What the frame at one place bakes: the back halo, the disk rings' and the photon ring's coverage
// pixel by pixel, and the image the frame is made in.
struct HorizonBorder::Place {
    ringpx::DevicePlace at;
    QImage shadow;
    QPoint shadowOrigin;
    QRect shadowUsed;
    struct DiskPixel {
        int index = 0;         // into the frame image
        quint32 turns = 0;     // the pixel centre's angle round the centre, in 2^-32 of a turn
        quint8 disk = 0;       // the disk ring's coverage, 0..255
        quint8 highlight = 0;  // the highlight ring's coverage
    };
    std::vector<DiskPixel> disk;
    struct PhotonPixel {
        int index = 0;
        float glow = 0;  // the photon glow's sample in white
        uint line = 0;   // the photon line's coverage, 0..255
    };
    std::vector<PhotonPixel> photon;
    ringpx::FramePixels frame;
};

HorizonBorder::~HorizonBorder() = default;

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
    imagePaint_.filterQuality = canvas::FilterQuality::None;
}

double HorizonBorder::omega(double radius) const {
    return 1.9 * std::pow(diskIn_ / radius, 1.5);
}

void HorizonBorder::build(const RingMetrics& m) {
    const double r = m.radius, w = m.width, g = m.gap;
    places_.clear();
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
    diskBytes_ = sweepBytes(ringpx::SweepTable(*diskPaint_.shader));
    highlightBytes_ = sweepBytes(ringpx::SweepTable(*highlightPaint_.shader));
}

void HorizonBorder::back(canvas::Canvas& canvas, QPointF centre, double) {
    if (Place* place = placeFor(canvas, centre)) {
        imagePaint_.color = 0xFFFFFFFFu;
        ringpx::drawOnPixels(canvas, place->at, place->shadow, place->shadowOrigin, place->shadowUsed,
                             imagePaint_);
        return;
    }
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.drawCircle(QPointF(0, 0), 1.5 * m().radius, shadowPaint_);
    canvas.restore();
}

void HorizonBorder::front(canvas::Canvas& canvas, QPointF centre, double t) {
    if (Place* place = placeFor(canvas, centre)) {
        frontOnPixels(canvas, *place, centre, t);
        return;
    }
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

template <typename Arc>
void HorizonBorder::eachStreamArc(QPointF centre, double t, Arc&& arc) {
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
            arc(oval, theta - step, 1.05 * step);
        }
    }
}

void HorizonBorder::streams(canvas::Canvas& canvas, QPointF centre, double t) {
    eachStreamArc(centre, t, [&](const QRectF& oval, double start, double sweep) {
        canvas.drawArc(oval, start, sweep, false, streamPaint_);
    });
}

template <typename Trail, typename Head>
void HorizonBorder::eachSpark(QPointF centre, double t, Trail&& trail, Head&& head) {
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
            head(position(1), (0.6 + 1.4 * q) * w, 1.0, 1 - q);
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
            trail(rampAt(hotColours(), heat).withOpacity(0.8 * fadeIn));
        }
        head(points_[0], 0.6 * w, heat, fadeIn);
    }
}

void HorizonBorder::sparks(canvas::Canvas& canvas, QPointF centre, double t) {
    eachSpark(
        centre, t,
        [&](Color colour) {
            trailPaint_.color = colour;
            canvas.drawPath(trail_.path(), trailPaint_);
        },
        [&](QPointF at, double radius, double heat, double alpha) {
            hot_.draw(canvas, glowPaint_, at, radius, heat, alpha);
        });
}

bool HorizonBorder::movingByHand(canvas::Canvas& canvas, QImage& pixels, QPointF centre, double t) {
    const double half = 1.5 * m().radius + 6;
    if (!pass_.begin(canvas, QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half), pixels)) {
        return false;
    }
    // Each piece is added over the disk and the pieces before it, as the canvas adds it: a stroke at
    // most a device pixel wide by the hairline stroker's steps, a wider one filled from its outline.
    eachStreamArc(centre, t, [&](const QRectF& oval, double start, double sweep) {
        arc_.reset();
        arc_.arcTo(oval, start, sweep, true);
        if (pass_.hairline(pass_.canvasTransform(), streamPaint_.strokeWidth)) {
            pass_.hairline(arc_, pass_.canvasTransform(), streamPaint_.color, streamPaint_.strokeWidth, true,
                           true);
        } else {
            pass_.fillPath(strokeOutlineOf(arc_, streamPaint_), QTransform(), streamPaint_.color, true);
        }
    });
    eachSpark(
        centre, t, [&](Color colour) { pass_.fillPath(trail_.path(), QTransform(), colour, true); },
        [&](QPointF at, double radius, double heat, double alpha) {
            pass_.glow(hot_, at, radius, heat, alpha, 1, true);
        });
    pass_.end(canvas);
    return true;
}

HorizonBorder::Place* HorizonBorder::placeFor(canvas::Canvas& canvas, QPointF centre) {
    if (!onPixels_ || builtRadius() < 0) {
        return nullptr;
    }
    const double r = m().radius, w = m().width;
    const std::optional<ringpx::DevicePlace> at = ringpx::placeWithin(canvas, centre, 1.5 * r + 6);
    if (!at) {
        return nullptr;
    }
    if (Place* kept = ringpx::keptPlace(places_, *at, centre, 2)) {
        return kept;
    }
    const QRect layerRect = at->around(1.5 * r + 6);
    auto place = std::make_unique<Place>();
    Place& p = *place;
    p.at = *at;
    const QPointF c = centre;
    const QRect shadowRect = at->around(1.5 * r + 2);
    p.shadow = ringpx::bake(*at, shadowRect, [&](canvas::Canvas& k) {
        k.save();
        k.translate(c.x(), c.y());
        k.drawCircle(QPointF(0, 0), 1.5 * r, shadowPaint_);
        k.restore();
    });
    p.shadowOrigin = shadowRect.topLeft();
    p.shadowUsed = ringpx::usedBounds(p.shadow);

    // The disk rings unturned, coloured white: what is left is the mesh's coverage at each pixel.
    const auto covered = [&](const Paint& ringPaint, double radius, double softness) {
        Paint white = ringPaint;
        white.shader = Shader::sweep(QPointF(0, 0), {0xFFFFFFFFu, 0xFFFFFFFFu});
        return ringpx::bake(*at, layerRect, [&](canvas::Canvas& k) {
            k.save();
            k.translate(c.x(), c.y());
            SoftRing::shadedGlowOf(k, white, radius, softness);
            k.restore();
        });
    };
    const QImage disk = covered(diskPaint_, (diskIn_ + diskOut_) / 2, diskSoftness_);
    const QImage highlight = covered(highlightPaint_, diskIn_ + 0.5 * w, highlightSoftness_);
    const QImage glow = ringpx::bake(*at, layerRect, [&](canvas::Canvas& k) {
        SoftRing::draw(k, c, 0xFFFFFFFFu, photonR_, photonGlowPaint_.strokeWidth, photonReach_);
    });
    const QImage line = ringpx::bake(*at, layerRect, [&](canvas::Canvas& k) {
        Paint paint = photonLinePaint_;
        paint.color = 0xFFFFFFFFu;
        k.drawCircle(c, photonR_, paint);
    });
    const int side = layerRect.width();
    for (int y = 0; y < layerRect.height(); ++y) {
        const auto* rd = reinterpret_cast<const QRgb*>(disk.constScanLine(y));
        const auto* rh = reinterpret_cast<const QRgb*>(highlight.constScanLine(y));
        const auto* rg = reinterpret_cast<const QRgb*>(glow.constScanLine(y));
        const auto* rl = reinterpret_cast<const QRgb*>(line.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            if (qAlpha(rd[x]) != 0 || qAlpha(rh[x]) != 0) {
                const double dx = layerRect.left() + x + 0.5 - at->fraction.x();
                const double dy = layerRect.top() + y + 0.5 - at->fraction.y();
                double turns = std::atan2(dy, dx) / kTwoPi;
                if (turns < 0) {
                    turns += 1;
                }
                p.disk.push_back(
                    {y * side + x, turnPhase(turns), quint8(qAlpha(rd[x])), quint8(qAlpha(rh[x]))});
            }
            if (qAlpha(rg[x]) != 0 || qAlpha(rl[x]) != 0) {
                p.photon.push_back({y * side + x, qAlpha(rg[x]) / 255.0f, uint(qAlpha(rl[x]))});
            }
        }
    }
    p.frame.reset(layerRect);
    places_.push_back(std::move(place));
    return places_.back().get();
}

void HorizonBorder::frontOnPixels(canvas::Canvas& canvas, Place& place, QPointF centre, double t) {
    const double w = m().width;
    const ringpx::DevicePlace& at = place.at;
    ringpx::FramePixels& frame = place.frame;
    frame.clear();
    QRgb* bits = reinterpret_cast<QRgb*>(frame.image.bits());

    // The disk, then its highlight, each turned by its own speed, added over the clear image in the
    // engine's byte arithmetic (within a level of the canvas's additive triangles).
    const quint32 diskTurn = turnPhase(omega((diskIn_ + diskOut_) / 2) * t / kTwoPi);
    const quint32 highlightTurn = turnPhase((omega(diskIn_ + 0.4 * w) * t + 1) / kTwoPi);
    for (const Place::DiskPixel& px : place.disk) {
        // Either coverage may be 0: byteMul then gives 0, which adds nothing.
        const QRgb d = canvas::byteMul(diskBytes_[sweepIndex(px.turns - diskTurn)], px.disk);
        bits[px.index] = addSaturated(
            d, canvas::byteMul(highlightBytes_[sweepIndex(px.turns - highlightTurn)], px.highlight));
    }
    {
        ringpx::PlaceCanvas k(at, frame.image, frame.rect);
        if (!movingByHand(k.canvas(), frame.image, centre, t)) {
            streams(k.canvas(), centre, t);
            sparks(k.canvas(), centre, t);
        }
    }
    frame.dirty = frame.rect;
    // Taken again: the canvas may have shared the image while it drew.
    bits = reinterpret_cast<QRgb*>(frame.image.bits());

    // The photon ring, its glow and then its line laid over, both with the flicker.
    const double flicker = 0.85 + 0.15 * noise1(108, 3 * t);
    const canvas::Lanes glow =
        canvas::lanesOf(canvas::Premul::fromColor(Color(0xFFFFD696).withOpacity(0.8 * flicker)));
    const QRgb line = Color(0xFFFFFAEE).withOpacity(flicker).premultiplied();
    for (const Place::PhotonPixel& px : place.photon) {
        QRgb d = bits[px.index];
        if (px.glow != 0) {
            // The glow times its sample laid over, as the canvas's triangles blend source over.
            const canvas::Lanes g = glow * px.glow;
            d = canvas::pixelOfLanes(g + canvas::lanesOfPixel(d) * (1.0f - g[3]));
        }
        if (px.line != 0) {
            const QRgb s = canvas::byteMul(line, px.line);
            const QRgb kept = canvas::byteMul(d, 255 - qAlpha(s));
            d = qRgba(qRed(s) + qRed(kept), qGreen(s) + qGreen(kept), qBlue(s) + qBlue(kept),
                      qAlpha(s) + qAlpha(kept));
        }
        bits[px.index] = d;
    }

    imagePaint_.color = 0xFFFFFFFFu;
    ringpx::drawOnPixels(canvas, at, frame.image, frame.rect.topLeft(),
                         frame.dirty.intersected(frame.rect).translated(-frame.rect.topLeft()), imagePaint_);
}

}  // namespace zt::cosmetics
