#include "core/cosmetics/borders/horizon_border.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "core/cosmetics/borders/arc_stroke.h"
#include "core/cosmetics/borders/ring_pixels.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/soft_ring.h"
#include "libs/canvas/byte_lanes.h"
#include "libs/canvas/cpu_lanes.h"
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

// Calls run(x, end) for each run [x, end) of a row of `side` pixels from a covered pixel to a covered
// one, with gaps of fewer than eight uncovered pixels inside (laid as uncovered pixels are).
template <typename Covered, typename Run>
void eachRun(int side, Covered&& covered, Run&& run) {
    for (int x = 0; x < side;) {
        if (!covered(x)) {
            ++x;
            continue;
        }
        int end = x + 1;
        for (int gap = 0; end < side && gap < 8;) {
            gap = covered(end) ? 0 : gap + 1;
            ++end;
        }
        while (!covered(end - 1)) {
            --end;
        }
        run(x, end);
        x = end;
    }
}

// The sweep entries (`sweepIndex`) of eight phases, the same 64-bit products.
__attribute__((target("avx2"))) inline __m256i sweepIndices(__m256i phase) {
    const __m256i steps = _mm256_set1_epi64x(ringpx::SweepTable::kSize - 1);
    const __m256i half = _mm256_set1_epi64x(std::int64_t(1) << 31);
    const __m256i even = _mm256_srli_epi64(_mm256_add_epi64(_mm256_mul_epu32(phase, steps), half), 32);
    const __m256i odd =
        _mm256_and_si256(_mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(phase, 32), steps), half),
                         _mm256_set1_epi64x(std::int64_t(0xFFFFFFFF00000000)));
    return _mm256_or_si256(even, odd);
}

// Eight pixels times eight coverages (0..255, one a 32-bit lane), each pixel's four channels by its own.
__attribute__((target("avx2"))) inline __m256i pixelsTimes(__m256i pixels, __m256i a) {
    const __m256i zero = _mm256_setzero_si256();
    // Each coverage as two 16-bit lanes, then four, in the order the pixels' bytes unpack to (pixels
    // 0 1 | 4 5 low, 2 3 | 6 7 high).
    const __m256i pairs = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
    return _mm256_packus_epi16(
        byteMulLanes(_mm256_unpacklo_epi8(pixels, zero), _mm256_unpacklo_epi32(pairs, pairs)),
        byteMulLanes(_mm256_unpackhi_epi8(pixels, zero), _mm256_unpackhi_epi32(pairs, pairs)));
}

// Eight coverage bytes as 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i coverages(const quint8* a) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)));
}

// The disk's pixels of one run of a row laid as `frontOnPixels` lays them one by one (each turned
// sweep colour times its coverage, the two added), eight at a time with AVX2: the bytes are the same.
// Returns how many pixels it laid (a multiple of eight).
__attribute__((target("avx2"))) int diskRunWide(QRgb* out, int count, const quint32* turns,
                                                const quint8* disk, const quint8* highlight,
                                                const QRgb* diskBytes, const QRgb* highlightBytes,
                                                quint32 diskTurn, quint32 highlightTurn) {
    const __m256i dTurn = _mm256_set1_epi32(int(diskTurn)), hTurn = _mm256_set1_epi32(int(highlightTurn));
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m256i phase = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(turns + k));
        const __m256i d = _mm256_i32gather_epi32(reinterpret_cast<const int*>(diskBytes),
                                                 sweepIndices(_mm256_sub_epi32(phase, dTurn)), 4);
        const __m256i h = _mm256_i32gather_epi32(reinterpret_cast<const int*>(highlightBytes),
                                                 sweepIndices(_mm256_sub_epi32(phase, hTurn)), 4);
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + k),
            _mm256_adds_epu8(pixelsTimes(d, coverages(disk + k)), pixelsTimes(h, coverages(highlight + k))));
    }
    return k;
}

// Two pixels' channels (as 32-bit integers) with the photon glow laid over as `frontOnPixels` lays it:
// the glow's lanes `glow` times each pixel's sample in `samples`, blended source over in floats, then
// rounded to whole levels as `canvas::pixelOfLanes` rounds them (before its colours are capped).
__attribute__((target("avx2"))) inline __m256i glowOver(__m256i channels, __m256 glow, __m256 samples) {
    const __m256 g = _mm256_mul_ps(glow, samples);
    const __m256 kept = _mm256_sub_ps(_mm256_set1_ps(1.0f), _mm256_permute_ps(g, 0xFF));
    const __m256 d = _mm256_mul_ps(_mm256_cvtepi32_ps(channels), _mm256_set1_ps(1.0f / 255.0f));
    const __m256 sum = _mm256_add_ps(g, _mm256_mul_ps(d, kept));
    const __m256 clamped = _mm256_min_ps(_mm256_max_ps(sum, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
    return _mm256_cvttps_epi32(
        _mm256_add_ps(_mm256_mul_ps(clamped, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
}

// Each colour channel of 16-bit pixels capped at its pixel's alpha.
__attribute__((target("avx2"))) inline __m256i cappedAtAlpha(__m256i v) {
    return _mm256_min_epi16(v, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF));
}

// The photon ring's pixels of one run laid as `frontOnPixels` lays them one by one, eight at a time
// with AVX2, with the same bytes. Returns how many pixels it laid (a multiple of eight).
__attribute__((target("avx2"))) int photonRunWide(QRgb* out, int count, const float* samples,
                                                  const quint8* lines, const canvas::Lanes& glowLanes,
                                                  QRgb line) {
    const __m256 glow = _mm256_setr_ps(glowLanes[0], glowLanes[1], glowLanes[2], glowLanes[3], glowLanes[0],
                                       glowLanes[1], glowLanes[2], glowLanes[3]);
    const __m256i lineColour = _mm256_set1_epi32(int(line));
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i zero = _mm256_setzero_si256();
    // Which of eight samples each of two pixels' channels takes.
    const __m256i pair01 = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1),
                  pair23 = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
    const __m256i pair45 = _mm256_setr_epi32(4, 4, 4, 4, 5, 5, 5, 5),
                  pair67 = _mm256_setr_epi32(6, 6, 6, 6, 7, 7, 7, 7);
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + k));
        const __m256 s = _mm256_loadu_ps(samples + k);
        const __m128i low = _mm256_castsi256_si128(d), high = _mm256_extracti128_si256(d, 1);
        const __m256i c01 = glowOver(_mm256_cvtepu8_epi32(low), glow, _mm256_permutevar8x32_ps(s, pair01));
        const __m256i c23 =
            glowOver(_mm256_cvtepu8_epi32(_mm_srli_si128(low, 8)), glow, _mm256_permutevar8x32_ps(s, pair23));
        const __m256i c45 = glowOver(_mm256_cvtepu8_epi32(high), glow, _mm256_permutevar8x32_ps(s, pair45));
        const __m256i c67 = glowOver(_mm256_cvtepu8_epi32(_mm_srli_si128(high, 8)), glow,
                                     _mm256_permutevar8x32_ps(s, pair67));
        // Packed as pixelOfLanes packs: to 16 bits, colours capped at their alpha, to bytes; the halves
        // leave the pixels as 0 2 4 6 | 1 3 5 7.
        const __m256i glowed =
            _mm256_permutevar8x32_epi32(_mm256_packus_epi16(cappedAtAlpha(_mm256_packs_epi32(c01, c23)),
                                                            cappedAtAlpha(_mm256_packs_epi32(c45, c67))),
                                        order);
        const __m256i lit = _mm256_castps_si256(_mm256_cmp_ps(s, _mm256_setzero_ps(), _CMP_NEQ_UQ));
        const __m256i under = _mm256_blendv_epi8(d, glowed, lit);
        // The line laid over: its colour times its coverage plus what it leaves of the pixel.
        const __m256i a = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lines + k)));
        const __m256i ls = pixelsTimes(lineColour, a);
        const __m256i leave = _mm256_sub_epi32(_mm256_set1_epi32(255), _mm256_srli_epi32(ls, 24));
        const __m256i over = _mm256_add_epi8(ls, pixelsTimes(under, leave));
        const __m256i unlined = _mm256_cmpeq_epi32(a, zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_blendv_epi8(over, under, unlined));
    }
    return k;
}

}  // namespace

namespace testing {

bool& wideHorizonRings() {
    static bool wide = cpuHasAvx2();
    return wide;
}

}  // namespace testing

// What the frame at one place bakes: the back halo, the disk rings' and the photon ring's coverage
// pixel by pixel, and the image the frame is made in.
struct HorizonBorder::Place {
    ringpx::DevicePlace at;
    QImage shadow;
    QPoint shadowOrigin;
    QRect shadowUsed;
    // The disk's pixels as runs along rows (from the first pixel either ring covers to the last, a pixel
    // covered by neither laid clear), each pixel's angle and coverages side by side.
    struct DiskRun {
        int index = 0;  // of the run's first pixel into the frame image
        int from = 0;   // into the arrays below
        int count = 0;
    };
    std::vector<DiskRun> diskRuns;
    std::vector<quint32> turns;     // the pixel centre's angle round the centre, in 2^-32 of a turn
    std::vector<quint8> disk;       // the disk ring's coverage, 0..255
    std::vector<quint8> highlight;  // the highlight ring's coverage
    // The photon ring's pixels as runs along rows in the same way, each pixel's glow and line side by side.
    std::vector<DiskRun> photonRuns;
    std::vector<float> photonGlow;   // the photon glow's sample in white
    std::vector<quint8> photonLine;  // the photon line's coverage, 0..255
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
    // The arcs' curves and outlines are written straight as curves: through the path's arcs and the
    // stroker they cost more than their few pixels.
    eachStreamArc(centre, t, [&](const QRectF& oval, double start, double sweep) {
        const CurveContour curves = arcCurves(oval, start, sweep);
        CurveContour outline;
        if (pass_.hairline(pass_.canvasTransform(), streamPaint_.strokeWidth)) {
            pass_.hairlineCurves(curves.start, curves.curvePoints(), pass_.canvasTransform(),
                                 streamPaint_.color, streamPaint_.strokeWidth, true, true);
        } else if (roundCappedOutline(curves, streamPaint_.strokeWidth, outline)) {
            pass_.fillCurves(outline.start, outline.curvePoints(), QTransform(), streamPaint_.color, true);
        } else {
            arc_.reset();
            curves.appendTo(arc_);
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
        eachRun(
            side, [&](int x) { return qAlpha(rd[x]) != 0 || qAlpha(rh[x]) != 0; },
            [&](int x, int end) {
                p.diskRuns.push_back({y * side + x, int(p.turns.size()), end - x});
                for (; x < end; ++x) {
                    const double dx = layerRect.left() + x + 0.5 - at->fraction.x();
                    const double dy = layerRect.top() + y + 0.5 - at->fraction.y();
                    double turns = std::atan2(dy, dx) / kTwoPi;
                    if (turns < 0) {
                        turns += 1;
                    }
                    p.turns.push_back(turnPhase(turns));
                    p.disk.push_back(quint8(qAlpha(rd[x])));
                    p.highlight.push_back(quint8(qAlpha(rh[x])));
                }
            });
        eachRun(
            side, [&](int x) { return qAlpha(rg[x]) != 0 || qAlpha(rl[x]) != 0; },
            [&](int x, int end) {
                p.photonRuns.push_back({y * side + x, int(p.photonGlow.size()), end - x});
                for (; x < end; ++x) {
                    p.photonGlow.push_back(qAlpha(rg[x]) / 255.0f);
                    p.photonLine.push_back(quint8(qAlpha(rl[x])));
                }
            });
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
    const bool wide = testing::wideHorizonRings() && hasAvx2();
    for (const Place::DiskRun& run : place.diskRuns) {
        QRgb* out = bits + run.index;
        const quint32* turns = place.turns.data() + run.from;
        const quint8* disk = place.disk.data() + run.from;
        const quint8* highlight = place.highlight.data() + run.from;
        const int laid = wide ? diskRunWide(out, run.count, turns, disk, highlight, diskBytes_.data(),
                                            highlightBytes_.data(), diskTurn, highlightTurn)
                              : 0;
        for (int k = laid; k < run.count; ++k) {
            // Either coverage may be 0: byteMul then gives 0, which adds nothing.
            const QRgb d = canvas::byteMul(diskBytes_[sweepIndex(turns[k] - diskTurn)], disk[k]);
            out[k] = addSaturated(
                d, canvas::byteMul(highlightBytes_[sweepIndex(turns[k] - highlightTurn)], highlight[k]));
        }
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
    for (const Place::DiskRun& run : place.photonRuns) {
        QRgb* out = bits + run.index;
        const float* samples = place.photonGlow.data() + run.from;
        const quint8* lines = place.photonLine.data() + run.from;
        const int laid = wide ? photonRunWide(out, run.count, samples, lines, glow, line) : 0;
        for (int k = laid; k < run.count; ++k) {
            QRgb d = out[k];
            if (samples[k] != 0) {
                // The glow times its sample laid over, as the canvas's triangles blend source over.
                const canvas::Lanes g = glow * samples[k];
                d = canvas::pixelOfLanes(g + canvas::lanesOfPixel(d) * (1.0f - g[3]));
            }
            if (lines[k] != 0) {
                // No channel carries: the line's colours lie within its alpha.
                d = canvas::sourceOver(canvas::byteMul(line, lines[k]), d);
            }
            out[k] = d;
        }
    }

    imagePaint_.color = 0xFFFFFFFFu;
    ringpx::drawOnPixels(canvas, at, frame.image, frame.rect.topLeft(),
                         frame.dirty.intersected(frame.rect).translated(-frame.rect.topLeft()), imagePaint_);
}

}  // namespace zt::cosmetics
