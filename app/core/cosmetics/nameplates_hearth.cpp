// The hearthfire plate of the earth plates (nameplates_earth.h), in a file of its own for its size.
#include <immintrin.h>

#include <QImage>
#include <QRect>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "core/cosmetics/borders/ring_pixels.h"
#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_kit.h"
#include "core/cosmetics/nameplates_earth.h"
#include "libs/canvas/blend.h"
#include "libs/canvas/byte_lanes.h"
#include "libs/canvas/cpu_lanes.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

using canvas::BlendMode;
using canvas::Color;
using canvas::Paint;
using canvas::Path;

// ---- Hearthfire ----

namespace {

constexpr double kLogs[3][5] = {
    {0, -0.02, 1.25, 0.12, -0.03}, {-0.42, 0.055, 0.95, 0.14, -0.2}, {0.44, 0.06, 0.9, 0.13, 0.22}};

}  // namespace

// The glow sprites of a GlowBatch as the canvas's triangles lay them (additive, each a white radial
// ramp times its vertex colour), summed by hand: a puff is the ramp its sprite was drawn from, looked
// up as the engine shades a radial gradient (at round(1023 d)), at the distance d of each device pixel
// centre inside its turned and stretched ellipse, times the premultiplied colour, added over the
// arch's device pixels. Ramp and colour are bytes, so a channel's sum is the whole number Σ a·c in
// 255²ths: kept exactly in 16 bits (saturated at 65535, past the 65025 that is already a full
// channel), it is rounded to a byte once and laid with Plus as the canvas lays an image through the
// arch's clip: each pixel's sum saturated, then mixed with the pixel under it by the arch's coverage.
// Within a few 255ths of the batch, which samples the 128-pixel sprite bilinearly and rounds after
// every puff; a frame of puffs costs a tenth of the triangles'. The arch's coverage is the clip's: the
// arch filled on a clear image of the same pixels.
//
// Keeps, for one map to device pixels and arch, 9 bytes a pixel of the arch's device rectangle, its
// rows rounded up to eight pixels (the sums and the coverage), the span of blocks summed on each row,
// a row of laid pixels, and the three ramps (2.5 KB each).
class HearthfirePlate::PuffLight {
public:
    // A ramp's alpha byte at round(1023 d), clear past the rim to d = 1.25, and a clear entry more:
    // the last one read as a 32-bit word stays inside.
    using Profile = std::array<quint16, 1281>;

    PuffLight(const GlowRamp& flames, const GlowRamp& sparks)
        : flames_(profileOf(GlowRamp::gradientOf(0xFFFFFFFFu, flames.core()))),
          sparks_(profileOf(GlowRamp::gradientOf(0xFFFFFFFFu, sparks.core()))),
          bed_(profileOf(unitGlow(0xFFFFFFFFu))) {}

    const Profile& flames() const { return flames_; }
    const Profile& sparks() const { return sparks_; }
    // The soft glow's (`ellipseGlow`'s).
    const Profile& bed() const { return bed_; }

    // Starts over the arch of `shape` (units of the canvas): false where the canvas is not a raster canvas
    // that only scales and moves by whole pixels from the pixels it composes, or the arch's box has too many
    // pixels to keep (draw the batch through the arch's clip then).
    bool begin(canvas::Canvas& canvas, const PlateShape& shape) {
        const std::optional<QTransform> device = plainDevice(canvas);
        auto* raster = dynamic_cast<canvas::RasterCanvas*>(&canvas);
        if (!device || raster == nullptr) {
            return false;
        }
        // The pixels the canvas composes are the device's moved by whole pixels (by a layer's corner).
        const QTransform composed = raster->pixelMatrix();
        const QPointF shift(composed.dx() - device->dx(), composed.dy() - device->dy());
        if (composed.type() > QTransform::TxScale || composed.m11() != device->m11() ||
            composed.m22() != device->m22() || shift.x() != std::round(shift.x()) ||
            shift.y() != std::round(shift.y())) {
            return false;
        }
        raster_ = raster;
        shift_ = shift.toPoint();
        const Path& arch = this->arch(shape);
        const QRectF area = archBounds_;
        if (device_ != *device || area_ != area || cover_.empty()) {
            const QRect rect = device->mapRect(area).toAlignedRect();
            sum_.clear();
            cover_.clear();
            if (rect.isEmpty() || rect.width() > 4096 || rect.height() > 4096) {
                return false;
            }
            QImage filled(rect.size(), QImage::Format_ARGB32_Premultiplied);
            if (filled.isNull()) {
                return false;
            }
            filled.fill(0);
            {
                canvas::RasterCanvas on(filled);
                on.transform(*device * QTransform::fromTranslate(-rect.left(), -rect.top()));
                on.drawPath(arch, paintOf(0xFFFFFFFFu));
            }
            cover_.resize(size_t(rect.width()) * size_t(rect.height()));
            for (int y = 0; y < rect.height(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(filled.constScanLine(y));
                for (int x = 0; x < rect.width(); ++x) {
                    cover_[size_t(y) * size_t(rect.width()) + size_t(x)] = quint8(qAlpha(line[x]));
                }
            }
            blocks_ = (rect.width() + 7) / 8;
            sum_.assign(size_t(blocks_) * size_t(rect.height()) * 32, 0);
            row_.assign(size_t(blocks_) * 8, 0);
            spans_.assign(size_t(rect.height()), Span{});
            device_ = *device;
            area_ = area;
            rect_ = rect;
            clearDirty();
        }
        return true;
    }

    // A sprite of `profile` in `colour` (the batch's vertex colour) on the quad `GlowBatch::add` lays:
    // radius `radius` across, `stretch` times that along the axis turned by `angle`.
    void add(const Profile& profile, canvas::Color colour, QPointF centre, double radius, double angle,
             double stretch) {
        const QRgb pm = colour.premultiplied();
        if (qAlpha(pm) == 0) {
            return;
        }
        const double ux = angle != 0 ? std::cos(angle) : 1.0;
        const double uy = angle != 0 ? std::sin(angle) : 0.0;
        const double sx = device_.m11();
        const double sy = device_.m22();
        const QPointF c = device_.map(centre);
        const double along = stretch * radius;
        Ellipse el;
        el.a = ux / (sx * along);
        el.b = uy / (sy * along);
        el.e = -uy / (sx * radius);
        el.f = ux / (sy * radius);
        el.A = el.a * el.a + el.e * el.e;
        el.invA = 1 / el.A;
        el.AB = el.a * el.b + el.e * el.f;
        el.BB = el.b * el.b + el.f * el.f;
        el.centre = c;
        el.cx = c.x() - rect_.left() - 0.5;
        el.rectLeft = rect_.left();
        // Square roots rather than the library's slower hypot: the box only bounds the rows and
        // columns summed, whose pixels at its edges lie past the rim, where the profile is clear.
        const double reachY = sy * std::sqrt(along * along * uy * uy + radius * radius * ux * ux);
        const double reachX = sx * std::sqrt(along * along * ux * ux + radius * radius * uy * uy);
        el.top = std::max(rect_.top(), floorOf(c.y() - reachY - 0.5) + 1);
        el.bottom = std::min(rect_.bottom(), floorOf(c.y() + reachY - 0.5));
        el.left = std::max(rect_.left(), floorOf(c.x() - reachX - 0.5) + 1) - rect_.left();
        el.right = std::min(rect_.right(), floorOf(c.x() + reachX - 0.5)) - rect_.left();
        if (el.top > el.bottom || el.left > el.right) {
            return;
        }
        const __m128 lanes = _mm_set_ps(3, 2, 1, 0);
        el.laneU = _mm_mul_ps(lanes, _mm_set1_ps(float(el.a)));
        el.laneV = _mm_mul_ps(lanes, _mm_set1_ps(float(el.e)));
        el.stepU = _mm_set1_ps(float(8 * el.a));
        el.stepV = _mm_set1_ps(float(8 * el.e));
        el.halfU = _mm_set1_ps(float(4 * el.a));
        el.halfV = _mm_set1_ps(float(4 * el.e));
        const bool wide = hasAvx2();
        if (wide) {
            sumWide(el, profile.data(), pm);
        } else {
            sumNarrow(el, profile.data(), pm);
        }
        // Every block summed lies in the ellipse's box.
        dirtyTop_ = std::min(dirtyTop_, el.top);
        dirtyBottom_ = std::max(dirtyBottom_, el.bottom);
        dirtyLeft_ = std::min(dirtyLeft_, el.left);
        dirtyRight_ = std::max(dirtyRight_, el.right);
    }

    // Every pixel of the blocks a row's run touches summed, not only the halves it reaches
    // (`HearthfirePlate::sumWholeBlocks`).
    static inline bool wholeBlocks_ = false;

    // A sprite's ellipse over the sums' pixels.
    struct Ellipse {
        // Its coordinates (1 on its rim) of a device offset (X, Y) from its centre: U = a X + b Y along
        // the turned axis, V = e X + f Y across it; A X² + 2 B X + C ≤ 1 inside, B = AB Y, C = BB Y².
        double a, b, e, f, A, invA, AB, BB;
        QPointF centre;                // device pixels
        double cx;                     // the centre's column from the first pixel centre of the sums' rows
        int rectLeft;                  // the sums' first device column
        int top, bottom, left, right;  // its box: device rows, columns from the sums' left
        // U and V across a block's first four lanes, their steps by a block and by half a block.
        __m128 laneU, laneV, stepU, stepV, halfU, halfV;
    };

    // Row y's run of pixels inside the ellipse (`from` to `to`, columns from the sums' left), its blocks
    // (the first, and their count) and U and V at the first block's first four pixels; false where the
    // row misses it.
    __attribute__((always_inline)) static inline bool runOf(const Ellipse& el, int y, int& from, int& to,
                                                            int& first, int& count, __m128& u, __m128& v) {
        const double Y = y + 0.5 - el.centre.y();
        // The row's run inside the ellipse, A X² + 2 B X + C ≤ 1, widened by a pixel each way against
        // rounding: past the rim the distance is over 1, where the profile is clear, so whole blocks
        // are summed and the pixels of a block outside the ellipse add an exact 0.
        const double B = el.AB * Y;
        const double disc = B * B - el.A * (el.BB * Y * Y - 1);
        if (!(disc > 0)) {
            return false;
        }
        const double root = std::sqrt(disc);
        from = std::max(el.left, floorOf(el.cx + (-B - root) * el.invA));
        to = std::min(el.right, floorOf(el.cx + (-B + root) * el.invA) + 1);
        if (from > to) {
            return false;
        }
        first = from >> 3;
        count = (to >> 3) - first + 1;
        const double X = 8 * first + el.rectLeft + 0.5 - el.centre.x();
        u = _mm_add_ps(_mm_set1_ps(float(el.a * X + el.b * Y)), el.laneU);
        v = _mm_add_ps(_mm_set1_ps(float(el.e * X + el.f * Y)), el.laneV);
        return true;
    }

    // A row's run of pixels and U and V at its first block's first pixel, as `runOf` finds them (an
    // empty run where the row misses the ellipse).
    struct Run {
        int from;
        int to;
        float u;
        float v;
    };

    // `floorOf` four at a time: the truncation of v + 2^20, less 2^20.
    __attribute__((target("avx2"), always_inline)) static inline __m128i floors(__m256d v) {
        return _mm_sub_epi32(_mm256_cvttpd_epi32(_mm256_add_pd(v, _mm256_set1_pd(1048576.0))),
                             _mm_set1_epi32(1048576));
    }

    // `runOf` for every row of the ellipse into `runs_`, four rows at a time, before any is summed: each
    // lane the same IEEE operations as one row at a time, and a row's square root no longer waits on
    // the blocks of the row before it.
    __attribute__((target("avx2"))) void runsOf(const Ellipse& el) {
        const int rows = el.bottom - el.top + 1;
        runs_.resize(size_t(rows + 3));
        const __m256d cy = _mm256_set1_pd(el.centre.y());
        const __m256d cxPixels = _mm256_set1_pd(el.cx);
        const __m256d cx = _mm256_set1_pd(el.centre.x());
        const __m256d ab = _mm256_set1_pd(el.AB);
        const __m256d bb = _mm256_set1_pd(el.BB);
        const __m256d a2 = _mm256_set1_pd(el.A);
        const __m256d invA = _mm256_set1_pd(el.invA);
        const __m256d one = _mm256_set1_pd(1.0);
        const __m256d half = _mm256_set1_pd(0.5);
        const __m256d ua = _mm256_set1_pd(el.a);
        const __m256d ub = _mm256_set1_pd(el.b);
        const __m256d ve = _mm256_set1_pd(el.e);
        const __m256d vf = _mm256_set1_pd(el.f);
        const __m128i left = _mm_set1_epi32(el.left);
        const __m128i right = _mm_set1_epi32(el.right);
        for (int k = 0; k < rows; k += 4) {
            const int y = el.top + k;
            const __m256d Y = _mm256_sub_pd(
                _mm256_add_pd(
                    _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(y), _mm_setr_epi32(0, 1, 2, 3))), half),
                cy);
            const __m256d B = _mm256_mul_pd(ab, Y);
            const __m256d disc =
                _mm256_sub_pd(_mm256_mul_pd(B, B),
                              _mm256_mul_pd(a2, _mm256_sub_pd(_mm256_mul_pd(_mm256_mul_pd(bb, Y), Y), one)));
            const __m256d root = _mm256_sqrt_pd(disc);
            const __m256d minusB = _mm256_xor_pd(B, _mm256_set1_pd(-0.0));
            const __m128i from = _mm_max_epi32(
                left, floors(_mm256_add_pd(cxPixels, _mm256_mul_pd(_mm256_sub_pd(minusB, root), invA))));
            const __m128i to = _mm_min_epi32(
                right, _mm_add_epi32(
                           floors(_mm256_add_pd(cxPixels, _mm256_mul_pd(_mm256_add_pd(minusB, root), invA))),
                           _mm_set1_epi32(1)));
            // X at the first block's first pixel centre: 8 first + the sums' first column, + 0.5, less the
            // centre.
            const __m256d X = _mm256_sub_pd(
                _mm256_add_pd(_mm256_cvtepi32_pd(_mm_add_epi32(_mm_slli_epi32(_mm_srai_epi32(from, 3), 3),
                                                               _mm_set1_epi32(el.rectLeft))),
                              half),
                cx);
            const __m128 u = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(ua, X), _mm256_mul_pd(ub, Y)));
            const __m128 v = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(ve, X), _mm256_mul_pd(vf, Y)));
            alignas(16) int froms[4];
            alignas(16) int tos[4];
            alignas(16) float us[4];
            alignas(16) float vs[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(froms), from);
            _mm_store_si128(reinterpret_cast<__m128i*>(tos), to);
            _mm_store_ps(us, u);
            _mm_store_ps(vs, v);
            const int missed = _mm256_movemask_pd(_mm256_cmp_pd(disc, _mm256_setzero_pd(), _CMP_GT_OQ)) ^ 15;
            for (int j = 0; j < 4; ++j) {
                // A row that misses the ellipse (no root, or none of its run left in the box) runs empty.
                runs_[size_t(k + j)] =
                    (missed >> j) & 1 ? Run{1, 0, 0, 0} : Run{froms[j], tos[j], us[j], vs[j]};
            }
        }
    }

    quint16* blocksOfRow(int y, int first) {
        return sum_.data() + (size_t(y - rect_.top()) * size_t(blocks_) + size_t(first)) * 32;
    }

    // The ellipse's rows summed four lanes at a time: a block's distances capped past the rim, where
    // the profile is clear, their entries of `table` times the colour `pm` added to its planes.
    void sumNarrow(const Ellipse& el, const quint16* table, QRgb pm) {
        // A pixel's channels in byte order (b, g, r, a), one per plane of a block.
        const __m128i kb = _mm_set1_epi16(short(qBlue(pm)));
        const __m128i kg = _mm_set1_epi16(short(qGreen(pm)));
        const __m128i kr = _mm_set1_epi16(short(qRed(pm)));
        const __m128i ka = _mm_set1_epi16(short(qAlpha(pm)));
        const auto entries = [](__m128 du, __m128 dv) {
            const __m128 d = _mm_min_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(du, du), _mm_mul_ps(dv, dv))),
                                        _mm_set1_ps(1.25f));
            return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(d, _mm_set1_ps(1023.0f)), _mm_set1_ps(0.5f)));
        };
        for (int y = el.top; y <= el.bottom; ++y) {
            int from = 0;
            int to = 0;
            int first = 0;
            int count = 0;
            __m128 u;
            __m128 v;
            if (!runOf(el, y, from, to, first, count, u, v)) {
                continue;
            }
            quint16* block = blocksOfRow(y, first);
            spans_[size_t(y - rect_.top())].add(first, first + count - 1);
            for (int k = 0; k < count; ++k, block += 32) {
                // The entries of the block's first four pixels and its last four.
                const __m128i at =
                    _mm_packs_epi32(entries(u, v), entries(_mm_add_ps(u, el.halfU), _mm_add_ps(v, el.halfV)));
                u = _mm_add_ps(u, el.stepU);
                v = _mm_add_ps(v, el.stepV);
                __m128i p = _mm_cvtsi32_si128(table[_mm_extract_epi16(at, 0)]);
                p = _mm_insert_epi16(p, table[_mm_extract_epi16(at, 1)], 1);
                p = _mm_insert_epi16(p, table[_mm_extract_epi16(at, 2)], 2);
                p = _mm_insert_epi16(p, table[_mm_extract_epi16(at, 3)], 3);
                p = _mm_insert_epi16(p, table[_mm_extract_epi16(at, 4)], 4);
                p = _mm_insert_epi16(p, table[_mm_extract_epi16(at, 5)], 5);
                p = _mm_insert_epi16(p, table[_mm_extract_epi16(at, 6)], 6);
                p = _mm_insert_epi16(p, table[_mm_extract_epi16(at, 7)], 7);
                // a · c is at most 255², whole in an unsigned 16-bit lane.
                auto* planes = reinterpret_cast<__m128i*>(block);
                _mm_storeu_si128(planes, _mm_adds_epu16(_mm_loadu_si128(planes), _mm_mullo_epi16(p, kb)));
                _mm_storeu_si128(planes + 1,
                                 _mm_adds_epu16(_mm_loadu_si128(planes + 1), _mm_mullo_epi16(p, kg)));
                _mm_storeu_si128(planes + 2,
                                 _mm_adds_epu16(_mm_loadu_si128(planes + 2), _mm_mullo_epi16(p, kr)));
                _mm_storeu_si128(planes + 3,
                                 _mm_adds_epu16(_mm_loadu_si128(planes + 3), _mm_mullo_epi16(p, ka)));
            }
        }
    }

    // As `sumNarrow`, eight lanes at a time: the same distances (a block's halves worked out from u and
    // v as there) and the profile's eight entries read in one gather. All the rows in one call, their
    // runs found first (`runsOf`), so that a row's gathers overlap the next row's work. Of a row's end
    // blocks only the halves its run reaches have their distances and entries worked out, four lanes at
    // a time (a small puff's rows are mostly such halves): the other half lies wholly outside the
    // ellipse, where the profile is clear.
    __attribute__((target("avx2"))) void sumWide(const Ellipse& el, const quint16* table, QRgb pm) {
        // Planes b and g of a block in one register, r and a in the other.
        const __m256i kbg =
            _mm256_setr_m128i(_mm_set1_epi16(short(qBlue(pm))), _mm_set1_epi16(short(qGreen(pm))));
        const __m256i kra =
            _mm256_setr_m128i(_mm_set1_epi16(short(qRed(pm))), _mm_set1_epi16(short(qAlpha(pm))));
        const __m256 cap = _mm256_set1_ps(1.25f);
        const __m256 steps = _mm256_set1_ps(1023.0f);
        const __m256 round = _mm256_set1_ps(0.5f);
        const __m256i entry = _mm256_set1_epi32(0xFFFF);
        const auto* words = reinterpret_cast<const int*>(table);
        const bool whole = wholeBlocks_;
        runsOf(el);
        for (int y = el.top; y <= el.bottom; ++y) {
            const Run& run = runs_[size_t(y - el.top)];
            if (run.from > run.to) {
                continue;
            }
            const int from = run.from;
            const int to = run.to;
            const int first = from >> 3;
            const int count = (to >> 3) - first + 1;
            __m128 u = _mm_add_ps(_mm_set1_ps(run.u), el.laneU);
            __m128 v = _mm_add_ps(_mm_set1_ps(run.v), el.laneV);
            quint16* block = blocksOfRow(y, first);
            spans_[size_t(y - rect_.top())].add(first, first + count - 1);
            int k = 0;
            if (!whole && (from & 7) >= 4) {  // the first block's upper half only
                sumHalf(block, true, _mm_add_ps(u, el.halfU), _mm_add_ps(v, el.halfV), words, kbg, kra);
                u = _mm_add_ps(u, el.stepU);
                v = _mm_add_ps(v, el.stepV);
                block += 32;
                k = 1;
            }
            // The last block's lower half only (never the first block's upper half too: the run would
            // be empty).
            const int full = !whole && (to & 7) < 4 ? count - 1 : count;
            for (; k < full; ++k, block += 32) {
                const __m256 du = _mm256_setr_m128(u, _mm_add_ps(u, el.halfU));
                const __m256 dv = _mm256_setr_m128(v, _mm_add_ps(v, el.halfV));
                u = _mm_add_ps(u, el.stepU);
                v = _mm_add_ps(v, el.stepV);
                const __m256 d = _mm256_min_ps(
                    _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(du, du), _mm256_mul_ps(dv, dv))), cap);
                const __m256i at = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(d, steps), round));
                const __m256i p8 = _mm256_and_si256(_mm256_i32gather_epi32(words, at, 2), entry);
                addToBlock(block,
                           _mm256_broadcastsi128_si256(
                               _mm_packus_epi32(_mm256_castsi256_si128(p8), _mm256_extracti128_si256(p8, 1))),
                           kbg, kra);
            }
            if (full < count) {
                sumHalf(block, false, u, v, words, kbg, kra);
            }
        }
    }

    // Half a block (its first four pixels, or with `upper` its last four) at U and V of its four pixels:
    // their distances and entries worked out as the wide lanes do, the other half's entries 0, so that
    // its sums are added to as a whole block's are, with half the square roots and gathers.
    __attribute__((target("avx2"), always_inline)) static inline void sumHalf(quint16* block, bool upper,
                                                                              __m128 u, __m128 v,
                                                                              const int* words, __m256i kbg,
                                                                              __m256i kra) {
        const __m128 d =
            _mm_min_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(u, u), _mm_mul_ps(v, v))), _mm_set1_ps(1.25f));
        const __m128i at =
            _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(d, _mm_set1_ps(1023.0f)), _mm_set1_ps(0.5f)));
        const __m128i p4 = _mm_and_si128(_mm_i32gather_epi32(words, at, 2), _mm_set1_epi32(0xFFFF));
        const __m128i zero = _mm_setzero_si128();
        addToBlock(
            block,
            _mm256_broadcastsi128_si256(upper ? _mm_packus_epi32(zero, p4) : _mm_packus_epi32(p4, zero)), kbg,
            kra);
    }

    // A block's eight entries `p` (in both halves) times the colour's channels, added to its planes.
    __attribute__((target("avx2"), always_inline)) static inline void addToBlock(quint16* block, __m256i p,
                                                                                 __m256i kbg, __m256i kra) {
        auto* planes = reinterpret_cast<__m256i*>(block);
        _mm256_storeu_si256(planes,
                            _mm256_adds_epu16(_mm256_loadu_si256(planes), _mm256_mullo_epi16(p, kbg)));
        _mm256_storeu_si256(planes + 1,
                            _mm256_adds_epu16(_mm256_loadu_si256(planes + 1), _mm256_mullo_epi16(p, kra)));
    }

    // Lays what was added with Plus through the arch's coverage (and the canvas's clip) and clears
    // the sums.
    void lay() {
        if (dirtyTop_ > dirtyBottom_) {
            return;
        }
        const QRect dirty(QPoint(dirtyLeft_, dirtyTop_ - rect_.top()),
                          QPoint(dirtyRight_, dirtyBottom_ - rect_.top()));
        const int width = rect_.width();
        const QRect region = dirty.translated(rect_.topLeft() + shift_);
        const auto compose = [&](QImage& pixels, QPoint topLeft) {
            // The region's pixels, maybe cut to the clip, in the sums' columns and rows.
            const QRect part(topLeft - rect_.topLeft() - shift_, pixels.size());
            composed_ = true;
            for (int y = dirty.top(); y <= dirty.bottom(); ++y) {
                // Only the blocks summed on the row; past them the sums are clear and add nothing.
                Span& span = spans_[size_t(y)];
                if (span.first > span.last) {
                    continue;
                }
                const bool shown = y >= part.top() && y <= part.bottom();
                bytesOfRow(y, span.first, span.last, shown);
                const int from = std::max({part.left(), dirty.left(), 8 * span.first});
                const int to = std::min({part.right(), dirty.right(), 8 * span.last + 7});
                span = Span{};
                if (!shown) {
                    continue;
                }
                auto* out = reinterpret_cast<quint32*>(pixels.scanLine(y - part.top())) - part.left();
                plusThrough(out, row_.data(), cover_.data() + size_t(y) * size_t(width), from, to);
            }
        };
        // By reference: the closure would otherwise be copied onto the heap at every lay.
        composed_ = false;
        raster_->composePixels(region, std::ref(compose));
        if (!composed_) {  // nothing of it inside the canvas's clip
            for (int y = dirty.top(); y <= dirty.bottom(); ++y) {
                Span& span = spans_[size_t(y)];
                if (span.first <= span.last) {
                    quint16* block = sum_.data() + (size_t(y) * size_t(blocks_) + size_t(span.first)) * 32;
                    std::fill(block, block + size_t(span.last - span.first + 1) * 32, quint16(0));
                }
                span = Span{};
            }
        }
        clearDirty();
    }

    // Row y's sums of blocks first..last rounded to pixels in `row_` (at their columns), the sums
    // cleared; `keep` false clears them only.
    void bytesOfRow(int y, int firstBlock, int lastBlock, bool keep) {
        const __m128i zero = _mm_setzero_si128();
        // A sum's byte, round(S / 255): (t + (t >> 8)) >> 8 for t = S + 128, both adds saturated (a
        // sum at or past 255² is 255 either way). Colour sums never pass the alpha sum, nor their bytes.
        const auto bytes = [](__m128i sum) {
            const __m128i t = _mm_adds_epu16(sum, _mm_set1_epi16(128));
            return _mm_srli_epi16(_mm_adds_epu16(t, _mm_srli_epi16(t, 8)), 8);
        };
        auto* planes =
            reinterpret_cast<__m128i*>(sum_.data() + (size_t(y) * size_t(blocks_) + size_t(firstBlock)) * 32);
        auto* out = reinterpret_cast<__m128i*>(row_.data() + 8 * size_t(firstBlock));
        for (int k = firstBlock; k <= lastBlock; ++k, planes += 4, out += 2) {
            const __m128i alpha = _mm_loadu_si128(planes + 3);
            // Where no puff reached, the block stays clear (and its sums 0).
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(alpha, zero)) == 0xFFFF) {
                _mm_storeu_si128(out, zero);
                _mm_storeu_si128(out + 1, zero);
                continue;
            }
            if (keep) {
                const __m128i bg = _mm_or_si128(bytes(_mm_loadu_si128(planes)),
                                                _mm_slli_epi16(bytes(_mm_loadu_si128(planes + 1)), 8));
                const __m128i ra =
                    _mm_or_si128(bytes(_mm_loadu_si128(planes + 2)), _mm_slli_epi16(bytes(alpha), 8));
                _mm_storeu_si128(out, _mm_unpacklo_epi16(bg, ra));
                _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(bg, ra));
            }
            _mm_storeu_si128(planes, zero);
            _mm_storeu_si128(planes + 1, zero);
            _mm_storeu_si128(planes + 2, zero);
            _mm_storeu_si128(planes + 3, zero);
        }
    }

    // Pixels from..to of `out` with `light` added (saturated), then mixed with what they were by
    // `cover` in 255ths: Plus through a clip of that coverage, as the engine lays it
    // (`canvas::interpolate255`), four pixels at a time.
    static void plusThrough(quint32* out, const quint32* light, const quint8* cover, int from, int to) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i full = _mm_set1_epi16(255);
        // Two pixels' channels mixed: x a + y (255 − a) in 16-bit lanes.
        const auto mix = [&](__m128i x, __m128i y, __m128i a) {
            return interpolate255Lanes(x, a, y, _mm_sub_epi16(full, a));
        };
        int x = from;
        for (; x + 3 <= to; x += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(light + x));
            quint32 c4;
            std::memcpy(&c4, cover + x, 4);
            if (c4 == 0 || _mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF) {
                continue;
            }
            auto* at = reinterpret_cast<__m128i*>(out + x);
            const __m128i d = _mm_loadu_si128(at);
            const __m128i sum = _mm_adds_epu8(d, s);
            if (c4 == 0xFFFFFFFFu) {
                _mm_storeu_si128(at, sum);
                continue;
            }
            // Each pixel's coverage across its four channels.
            const __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(c4)), zero);
            const __m128i pairs = _mm_unpacklo_epi16(c, c);
            const __m128i first = _mm_unpacklo_epi32(pairs, pairs);  // pixels 0 and 1
            const __m128i last = _mm_unpackhi_epi32(pairs, pairs);   // pixels 2 and 3
            _mm_storeu_si128(
                at, _mm_packus_epi16(mix(_mm_unpacklo_epi8(sum, zero), _mm_unpacklo_epi8(d, zero), first),
                                     mix(_mm_unpackhi_epi8(sum, zero), _mm_unpackhi_epi8(d, zero), last)));
        }
        for (; x <= to; ++x) {
            const quint32 s = light[x];
            const quint32 a = cover[x];
            if (s == 0 || a == 0) {
                continue;
            }
            const quint32 d = out[x];
            const quint32 sum = quint32(
                _mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(int(d)), _mm_cvtsi32_si128(int(s)))));
            out[x] = a == 255 ? sum : canvas::interpolate255(sum, a, d, 255 - a);
        }
    }

    qsizetype bytes() const {
        return qsizetype(sum_.size() * sizeof(quint16) + cover_.size() + row_.size() * 4);
    }

    // The arch of a plate of `size`, made once for it (a frame builds no path).
    const Path& arch(const PlateShape& shape) {
        if (archSize_ != shape.size || arch_.isEmpty()) {
            arch_ = archPath(shape);
            archBounds_ = arch_.bounds();
            archSize_ = shape.size;
        }
        return arch_;
    }

    // The smallest rectangle of the texels `within` of `image` holding every one of them that is not
    // clear, found once for each image (by its cache key) and rectangle.
    QRect paintedTexels(const QImage& image, const QRect& within) {
        if (paintedKey_ != image.cacheKey() || paintedWithin_ != within) {
            const QRect part = within.intersected(image.rect());
            // The part's texels where they are, without a copy.
            const QImage view(image.constScanLine(part.top()) + size_t(part.left()) * 4, part.width(),
                              part.height(), image.bytesPerLine(), image.format());
            painted_ = part.isEmpty() ? QRect() : ringpx::usedBounds(view).translated(part.topLeft());
            paintedKey_ = image.cacheKey();
            paintedWithin_ = within;
        }
        return painted_;
    }

private:
    // The alpha of a white ramp about the origin, radius 1 (the one a GlowRamp draws its sprite
    // from, or the soft glow's), as the engine shades it.
    static Profile profileOf(const std::shared_ptr<const canvas::Shader>& white) {
        const std::array<quint32, 1024>& ramp = GlowPixels::rampOf(white);
        Profile out{};
        for (size_t i = 0; i < ramp.size(); ++i) {
            out[i] = quint16(ramp[i] >> 24);
        }
        return out;
    }

    // floor(v) for the plate's device coordinates (well within ±2^20).
    static int floorOf(double v) { return int(v + 1048576.0) - 1048576; }

    Profile flames_;
    Profile sparks_;
    Profile bed_;
    QTransform device_;
    QRectF area_;
    void clearDirty() {
        dirtyLeft_ = dirtyTop_ = std::numeric_limits<int>::max();
        dirtyRight_ = dirtyBottom_ = std::numeric_limits<int>::min();
    }

    QRect rect_;  // the device pixels of the sum and the image
    // The pixels added to since the last lay: columns from the rectangle's left, device rows.
    int dirtyLeft_ = 0, dirtyRight_ = 0, dirtyTop_ = 0, dirtyBottom_ = 0;
    // Blocks of eight pixels along a row, each four planes of eight sums in a pixel's byte order
    // (b, g, r, a): a block's eight pixels take one multiply and one add a channel.
    int blocks_ = 0;
    std::vector<quint16> sum_;
    std::vector<quint8> cover_;  // the arch's coverage of each pixel of the rectangle
    std::vector<quint32> row_;   // one row's laid pixels
    // The blocks of a row summed since the last lay.
    struct Span {
        int first = std::numeric_limits<int>::max();
        int last = std::numeric_limits<int>::min();
        void add(int from, int to) {
            first = std::min(first, from);
            last = std::max(last, to);
        }
    };
    std::vector<Span> spans_;                 // one a row of the rectangle
    std::vector<Run> runs_;                   // the rows of the ellipse being summed
    canvas::RasterCanvas* raster_ = nullptr;  // the canvas of the last begin
    QPoint shift_;                            // its composed pixels from the device's
    bool composed_ = false;
    Path arch_;
    QRectF archBounds_;
    QSizeF archSize_;
    QRect painted_;  // of the image of key paintedKey_ within paintedWithin_
    qint64 paintedKey_ = 0;
    QRect paintedWithin_;
};

HearthfirePlate::~HearthfirePlate() = default;

HearthfirePlate::HearthfirePlate()
    : TablePlate("nameplate.hearth"),
      flameRamp_({0x00500A02u, 0xFF8E1604u, 0xFFE23E0Cu, 0xFFFF8A1Eu, 0xFFFFCF66u, 0xFFFFF4D8u}, 0.3),
      sparkRamp_({0xFFFFF4C2u, 0xFFFFC14Du, 0xFFFF6A1Fu, 0xFFB0230Cu}),
      spritePaint_(lightPaint()),
      glowPaint_(lightPaint()),
      flames_(flameRamp_),
      sparks_(sparkRamp_),
      light_(std::make_unique<PuffLight>(flameRamp_, sparkRamp_)) {}

void HearthfirePlate::sumWholeBlocks(bool whole) {
    PuffLight::wholeBlocks_ = whole;
}

QPointF HearthfirePlate::fire(const PlateShape& shape) {
    return {shape.width() - 1.55 * shape.unit(), 0.8 * shape.height()};
}

QRectF HearthfirePlate::opening(const PlateShape& shape) {
    const QPointF F = fire(shape);
    const double u = shape.unit();
    return QRectF(QPointF(F.x() - 1.15 * u, 0.12 * shape.height()),
                  QPointF(F.x() + 1.15 * u, 0.94 * shape.height()));
}

canvas::Path HearthfirePlate::archPath(const PlateShape& shape, double g) {
    const QRectF O = opening(shape);
    const double ow = O.width();
    const double ys = O.top() + 0.22 * ow;
    Path path;
    path.moveTo(O.left() - g, O.bottom());
    path.lineTo(O.left() - g, ys);
    path.quadraticBezierTo(O.center().x(), O.top() - 0.06 * ow - 1.6 * g, O.right() + g, ys);
    path.lineTo(O.right() + g, O.bottom());
    path.close();
    return path;
}

double HearthfirePlate::tongueHeight(int b) {
    return b == 4 ? 1.2 : 0.62 + 0.42 * hash01(579, b);
}

QPointF HearthfirePlate::logCentre(const PlateShape& shape, int k) {
    const double u = shape.unit();
    const double h = shape.height();
    const QPointF F = fire(shape);
    const double L = kLogs[k][2] * u;
    const double T = kLogs[k][3] * h;
    const double theta = kLogs[k][4];
    return {F.x() + kLogs[k][0] * u,
            std::min(F.y() + 0.06 * h + kLogs[k][1] * h,
                     0.93 * h - (std::sin(std::abs(theta)) * L / 2 + std::cos(theta) * T / 2))};
}

std::pair<QPointF, double> HearthfirePlate::spark(const PlateShape& shape, int i, double t) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const QPointF F = fire(shape);
    const double P = 2.4 + 1.6 * hash01(580, i);
    const double ph = frac(t / P + hash01(581, i));
    const double x = F.x() + (hash01(582, i) - 0.5) * 1.4 * u +
                     std::sin(2 * kPi * 1.2 * ph + i) * 0.18 * u * ph - 0.3 * u * ph;
    const double y = F.y() - 0.1 * h - 0.6 * h * ph;
    const double alpha = bump(std::min(1.4 * ph, 1.0)) * std::clamp((x - 0.2 * w) / (0.2 * w), 0.0, 1.0);
    return {QPointF(x, y), alpha};
}

void HearthfirePlate::paintStill(canvas::Canvas& canvas, const PlateShape& shape) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const double s = shape.scale();
    const QPointF F = fire(shape);
    const QRectF O = opening(shape);
    const double ow = O.width();
    const QRectF all = shape.rect();

    fillAcross(canvas, all, {0xFF0A0504u, 0xFF150906u, 0xFF1C0B07u}, {0, 0.5, 1});
    canvas.saveLayer(all, Paint());
    const QRectF B(QPointF(w - 6.6 * u, 0), QPointF(w, h));
    canvas.drawRect(B, paintOf(0xFF1C0B06u));
    const double d = 0.42 * u;
    const double e = 0.8 * s;
    for (int r = 0; r < 7; ++r) {
        const double yt = r * h / 7 + 0.6;
        const double yb = yt + h / 7 - 1.2;
        for (double x = (w - 6.6 * u) - (r % 2 == 1 ? d / 2 : 0); x < w + d; x += d) {
            const QRectF brick(QPointF(x + 0.6, yt), QPointF(x + d - 0.6, yb));
            canvas.drawRRect(
                canvas::RRect::fromRectAndRadius(brick, e),
                paintOf(Color::lerp(0xFF7A3A22u, 0xFF9A4E2Cu, hash01(560, 97 * r + std::lround(x / d)))));
            canvas.drawRect(QRectF(brick.topLeft(), QPointF(brick.right(), yt + 0.6 * s)),
                            paintOf(0x33FFC8A0u));
            canvas.drawRect(QRectF(QPointF(brick.left(), yb - e), brick.bottomRight()), paintOf(0x40000000u));
        }
    }
    canvas.drawRect(B, gradientPaint(radial(F + QPointF(0, -0.15 * h),
                                            {0x00000000u, 0x8C000000u, 0xF0000000u}, 4.6 * u, {0, 0.45, 1})));
    Paint fade =
        gradientPaint(linear(QPointF(w - 6.4 * u, 0), QPointF(w - 4 * u, 0), {0x00000000u, 0xFF000000u}));
    fade.blendMode = BlendMode::DstIn;
    canvas.drawRect(all, fade);
    canvas.restore();

    const double g = 0.085 * h;
    const Path R = Path::combine(canvas::PathOp::Difference, archPath(shape, g), archPath(shape));
    canvas.drawPath(R, gradientPaint(radial(F + QPointF(0, -0.2 * h), {0xFFB08A6Eu, 0xFF7A5E4Cu, 0xFF3A2C24u},
                                            0.75 * ow, {0, 0.55, 1})));
    const Paint joint = strokeOf(0.7 * s, 0xB3241812u);
    canvas.drawPath(R, joint);
    const double ys = O.top() + 0.22 * ow;
    const auto archAt = [&](double p, double grow) {
        const QPointF P0(O.left() - grow, ys);
        const QPointF P1(O.center().x(), O.top() - 0.06 * ow - 1.6 * grow);
        const QPointF P2(O.right() + grow, ys);
        return (1 - p) * (1 - p) * P0 + 2 * (1 - p) * p * P1 + p * p * P2;
    };
    for (int i = 1; i <= 8; ++i) {
        canvas.drawLine(archAt(i / 9.0, 0), archAt(i / 9.0, g), joint);
    }
    const double j = 0.0425 * h;
    for (const double x : {O.left() - j, O.right() + j}) {
        for (double y = O.top() + 0.22 * ow + 0.12 * h; y < O.bottom(); y += 0.14 * h) {
            canvas.drawLine(QPointF(x - j, y), QPointF(x + j, y), joint);
        }
    }
    canvas.drawPath(archPath(shape),
                    gradientPaint(radial(F + QPointF(0, -0.1 * h), {0xFF3A1408u, 0xFF140604u, 0xFF070302u},
                                         0.7 * ow, {0, 0.5, 1})));
    canvas.drawRect(QRectF(QPointF(O.left() - 0.3 * u, O.bottom()), QPointF(O.right() + 0.3 * u, h)),
                    verticalPaint(O.bottom(), h, {0xFF4A2414u, 0xFF1E0D07u}));
    blurred(
        canvas, all, [&] { softGlow(canvas, F, 0x73FF6418u, 2.6 * u); }, 4 * s);
    blurred(
        canvas, O,
        [&] {
            for (int i = 0; i < 18; ++i) {
                canvas.drawCircle(
                    QPointF(F.x() + (hash01(562, i) - 0.5) * 2.2 * u, (0.86 + 0.06 * hash01(563, i)) * h),
                    (1.6 + 2.2 * hash01(564, i)) * s,
                    paintOf(Color::lerp(0xFFFF7A1Eu, 0xFFB0230Cu, hash01(565, i))));
            }
        },
        1.5 * s);
}

void HearthfirePlate::paintLogs(canvas::Canvas& canvas, const PlateShape& shape) {
    const double h = shape.height();
    const double u = shape.unit();
    const double s = shape.scale();
    const QPointF F = fire(shape);
    const QRectF O = opening(shape);
    canvas.save();
    canvas.clipRect(O);
    for (int k = 0; k < 3; ++k) {
        const double L = kLogs[k][2] * u;
        const double T = kLogs[k][3] * h;
        const QPointF c = logCentre(shape, k);
        canvas.save();
        canvas.translate(c.x(), c.y());
        canvas.rotate(kLogs[k][4]);
        Path outline;
        for (int i = 0; i <= 14; ++i) {
            const QPointF p(L * i / 14 - L / 2, -T / 2 + 0.22 * T * (noise1(600 + k, 0.9 * i) - 0.5));
            i == 0 ? outline.moveTo(p) : outline.lineTo(p);
        }
        outline.lineTo(L / 2 + 0.12 * T, -0.1 * T);
        outline.lineTo(L / 2 - 0.05 * T, 0.15 * T);
        for (int i = 14; i >= 0; --i) {
            outline.lineTo(L * i / 14 - L / 2, T / 2 + 0.18 * T * (noise1(610 + k, 0.9 * i) - 0.5));
        }
        outline.lineTo(-L / 2 - 0.1 * T, 0.12 * T);
        outline.lineTo(-L / 2 + 0.04 * T, -0.2 * T);
        outline.close();
        canvas.drawPath(outline,
                        verticalPaint(-T / 2, T / 2, {0xFF3A1C10u, 0xFF1A0A05u, 0xFF080302u}, {0, 0.35, 1}));
        canvas.save();
        canvas.clipPath(outline);
        canvas.drawRect(QRectF(QPointF(-L / 2, -0.62 * T), QPointF(L / 2, -0.05 * T)),
                        verticalPaint(-0.6 * T, -0.05 * T, {0xFFFFA347u, 0x99E8601Cu, 0x00C2400Eu}));
        canvas.drawRect(
            QRectF(QPointF(-L / 2, -T), QPointF(L / 2, T)),
            gradientPaint(linear(QPointF(-L / 2, 0), QPointF(L / 2, 0),
                                 {0xB3000000u, 0x00000000u, 0x00000000u, 0xB3000000u}, {0, 0.3, 0.7, 1})));
        const Paint crack = strokeOf(0.4 * s, 0x4D000000u, canvas::StrokeCap::Round);
        for (int j = 0; j < 4; ++j) {
            const double cx = (hash01(590, j + 11 * k) - 0.5) * 0.75 * L;
            const double cy = (0.4 * hash01(591, j + 11 * k) - 0.2) * T;
            canvas.drawLine(QPointF(cx, cy - 0.14 * T), QPointF(cx + 0.06 * T, cy + 0.14 * T), crack);
        }
        const Paint split = strokeOf(0.55 * s, 0xFFFF8A2Au, canvas::StrokeCap::Round);
        for (int j = 0; j < 2; ++j) {
            const double cx = (hash01(592, j + 7 * k) - 0.5) * 0.55 * L;
            const double hl = (0.18 + 0.1 * hash01(595, j + 7 * k)) * T;
            const double cy = -(0.22 + 0.12 * hash01(593, j + 7 * k)) * T;
            canvas.drawLine(QPointF(cx - hl, cy), QPointF(cx + hl, cy + 0.04 * T), split);
        }
        canvas.restore();
        if (k > 0) {
            const double ex = k == 1 ? -L / 2 + 0.1 * T : L / 2 - 0.1 * T;
            const QRectF end(QPointF(ex - T / 4, -0.46 * T), QPointF(ex + T / 4, 0.46 * T));
            canvas.drawOval(end, paintOf(0xFF3A2014u));
            canvas.drawOval(end.adjusted(0.14 * T, 0.14 * T, -0.14 * T, -0.14 * T),
                            strokeOf(0.4 * s, 0x80201008u));
            canvas.drawOval(end, strokeOf(0.6 * s, 0x99D2581Eu));
        }
        canvas.restore();
    }
    canvas.restore();
    blurred(
        canvas, O,
        [&] {
            for (int i = 0; i < 16; ++i) {
                const QPointF c(F.x() + (hash01(595, i) - 0.5) * 2.3 * u, (0.9 + 0.04 * hash01(596, i)) * h);
                const double ow = (2.2 + 2.4 * hash01(598, i)) * s;
                const double oh = (1.4 + 1.2 * hash01(599, i)) * s;
                canvas.drawOval(QRectF(c.x() - ow / 2, c.y() - oh / 2, ow, oh),
                                paintOf(Color::lerp(0xFFFFB347u, 0xFF9A1E08u, hash01(597, i))));
            }
        },
        0.8 * s);
    blurred(
        canvas, O, [&] { ellipseGlow(canvas, QPointF(F.x(), 0.93 * h), 0xCCFF7A22u, u, 0.06 * h); }, s);
}

void HearthfirePlate::paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    const double h = shape.height();
    const double u = shape.unit();
    const double s = shape.scale();
    const QPointF F = fire(shape);
    // Both glows only flicker: laid from their kept pixels at the frame's opacity (that of the colour
    // the glow would have been drawn in).
    const auto glow = [&](FadingPixels& kept, QPointF centre, Color colour, double rx, double ry) {
        if (colour.opacity() <= 0.003) {
            return;
        }
        // By reference: the closure would otherwise be copied onto the heap at every frame.
        const auto draw = [&](canvas::Canvas& on) {
            ellipseGlow(on, QPointF(), colour.opaque(), rx, ry, &glowPaint_);
        };
        const bool laid = kept.lay(canvas, centre, QSizeF(rx, ry), canvas.localClipBounds(), colour.opacity(),
                                   BlendMode::Plus, 0, std::ref(draw));
        if (!laid) {
            ellipseGlow(canvas, centre, colour, rx, ry, &glowPaint_);
        }
    };
    glow(fireGlow_, F + QPointF(0, -0.1 * h),
         rgbo(255, 110, 30, 0.16 + 0.12 * noise1(570, 1.6 * t) + 0.06 * noise1(571, 5 * t)), 2.4 * u,
         2.4 * u);
    // The bed's glow, the flames and then (over the logs) the sparks light the arch only. On a raster
    // canvas they are summed by hand and laid through the arch's coverage; elsewhere drawn through
    // its clip.
    const Path& arch = light_->arch(shape);
    const Color bed = rgbo(255, 170, 70, 0.3 + 0.12 * noise1(578, 3 * t));
    const QPointF bedAt = F + QPointF(0, 0.02 * h);
    const bool byHand = light_->begin(canvas, shape);
    if (byHand) {
        // The glow as the kept pixels lay it: its ramp in the colour at the frame's opacity.
        if (bed.opacity() > 0.003) {
            light_->add(light_->bed(), bed.withOpacity(bed.opacity() * glowPaint_.color.opacity()), bedAt,
                        0.13 * h, 0, 1.15 * u / (0.13 * h));
        }
    } else {
        canvas.save();
        canvas.clipPath(arch);
        glow(bedGlow_, bedAt, bed, 1.15 * u, 0.13 * h);
        flames_.begin(canvas, spritePaint_);
    }
    // Every puff is one sprite of one additive batch: the sum does not depend on the order.
    const auto puff = [&](QPointF p, double r, double heat, double alpha, double angle, double stretch) {
        if (!byHand) {
            flames_.add(p, r, heat, alpha, angle, stretch);
        } else if (alpha > 0.004 && r > 0.05) {  // as the batch skips them
            light_->add(light_->flames(), quint32(flameRamp_.vertexColor(heat, alpha)), p, r, angle, stretch);
        }
    };
    for (int b = 0; b < 9; ++b) {
        const double c = (b - 4) / 4.0;
        const double xb = F.x() + 0.85 * u * c + 0.12 * u * (hash01(572, b) - 0.5);
        const double life = 0.85 + 0.35 * hash01(573, b);
        const double phase = hash01(574, b);
        const double m = tongueHeight(b);
        for (int n = 0; n < 13; ++n) {
            const double v = (n + phase) / 13 + t / life;
            const double k = std::floor(v);
            const double a = v - k;
            const double tb = t - a * life;
            const double len =
                h * (0.4 + 0.42 * (1 - std::abs(c))) * (0.65 + 0.5 * noise1(575, 2.2 * tb + 1.9 * b)) * m;
            const double offset = (hash01(577, 13 * std::int64_t(k) + n) - 0.5) * 0.1 * u;
            // Powers taken through one logarithm (or a root) each: within a few units of the last
            // place of std::pow, far below anything a pixel shows.
            const auto at = [&](double q) {
                return QPointF(xb +
                                   (noise1(576 + b, 2.1 * t - 2 * q + 1.7 * b) - 0.5) * 0.32 * h *
                                       std::exp(1.3 * std::log(q)) +
                                   offset,
                               F.y() - len * q * std::sqrt(q));
            };
            const QPointF p = at(a);
            const QPointF next = at(std::min(a + 0.04, 1.0));
            const QPointF dir = next - p;
            const double angle =
                dir.x() * dir.x() + dir.y() * dir.y() < 1e-12 ? -kPi / 2 : std::atan2(dir.y(), dir.x());
            const double young = std::min(a / 0.06, 1.0);
            const double fading = std::log(1 - a);
            const double r =
                h * (0.12 + 0.08 * (1 - std::abs(c))) * std::exp(1.05 * fading) * std::min(5 * a + 0.55, 1.0);
            puff(p, r, std::exp(0.95 * fading), 0.58 * young * std::exp(0.35 * fading), angle, 2 * a + 1.25);
            if (a < 0.4) {
                puff(p, 0.6 * r, 1, 0.32 * (1 - a / 0.4) * young, angle, 1.4);
            }
        }
    }
    if (byHand) {
        light_->lay();
    } else {
        flames_.flush();
        canvas.restore();
    }
    // The logs' raster is clear but for the opening and the reach of its blurs (3 s at most), and
    // there but for the logs and their glow low in it: only its painted texels are laid, with two
    // texels of clear margin round them, mapped as the whole would be.
    const auto drawLogs = [&shape](canvas::Canvas& c) { paintLogs(c, shape); };
    const QImage logs = texture(shape, QStringLiteral("logs"), shape.size, std::ref(drawLogs));
    if (!logs.isNull()) {
        const double kx = shape.width() / logs.width();
        const double ky = shape.height() / logs.height();
        const QRectF used = opening(shape).adjusted(-3 * s, -3 * s, 3 * s, 3 * s);
        const QRect opened = QRectF(used.left() / kx, used.top() / ky, used.width() / kx, used.height() / ky)
                                 .toAlignedRect()
                                 .adjusted(-2, -2, 2, 2)
                                 .intersected(logs.rect());
        const QRect painted = light_->paintedTexels(logs, opened);
        if (!painted.isEmpty()) {
            const QRect texels = painted.adjusted(-2, -2, 2, 2).intersected(opened);
            Paint medium;
            medium.filterQuality = canvas::FilterQuality::Medium;
            canvas.drawImageRect(
                logs, QRectF(texels),
                QRectF(texels.x() * kx, texels.y() * ky, texels.width() * kx, texels.height() * ky), medium);
        }
    }
    const bool sparksByHand = light_->begin(canvas, shape);
    if (!sparksByHand) {
        canvas.save();
        canvas.clipPath(arch);
        sparks_.begin(canvas, spritePaint_);
    }
    const auto sparkPuff = [&](QPointF p, double r, double heat, double alpha) {
        if (!sparksByHand) {
            sparks_.add(p, r, heat, alpha);
        } else if (alpha > 0.004 && r > 0.05) {
            light_->add(light_->sparks(), quint32(sparkRamp_.vertexColor(heat, alpha)), p, r, 0, 1);
        }
    };
    for (int i = 0; i < 16; ++i) {
        const auto [p, alpha] = spark(shape, i, t);
        if (alpha <= 0.01) {
            continue;
        }
        const double ph = frac(t / (2.4 + 1.6 * hash01(580, i)) + hash01(581, i));
        const double z = (1 - 0.5 * ph) * s;
        sparkPuff(p, 4.5 * z, 0.85 * ph, 0.8 * alpha);
        sparkPuff(p, 1.4 * z, 0.5 * ph, alpha);
    }
    if (sparksByHand) {
        light_->lay();
    } else {
        sparks_.flush();
        canvas.restore();
    }
}

std::unique_ptr<NameplateArt> makeHearthfirePlate() {
    return std::make_unique<HearthfirePlate>();
}

}  // namespace zt::cosmetics
