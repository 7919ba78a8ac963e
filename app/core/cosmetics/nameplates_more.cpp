/*
 * Paints two animated nameplate backgrounds, drifting cloud banks with a sunlit peak and a hide of
 * overlapping scales, each split into a still pass and a pass that depends on time. The clouds
 * move through a tiled band: one period is rendered to a texture, bound as a repeating pattern,
 * then blended over device pixels with a coverage mask, using integer SIMD when texels and pixels
 * match one to one. The hide lays its scales out once per plate size, and both the still picture
 * and the gloss texture walk that list in order. Textures, masks, layouts and scratch frames
 * persist between calls and are rebuilt when their key changes.
 */
#include "core/cosmetics/nameplates_more.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_kit.h"
#include "core/cosmetics/shader_images.h"
#include "libs/canvas/blend.h"
#include "libs/canvas/byte_lanes.h"
#include "libs/canvas/cpu_lanes.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/shader.h"

namespace zt::cosmetics {

using canvas::BlendMode;
using canvas::Color;
using canvas::Paint;
using canvas::Path;

// ---- Margins ----

double artFrom(const PlateShape& shape) {
    // The share of the width rules on narrow plates and the cap on wide ones: a 300-wide plate
    // starts its art at 54, and from about 389 on it stays at 70.
    return std::min(0.18 * shape.width(), 70.0);
}

double artTo(const PlateShape& shape) {
    // Capped like artFrom(), but from about 548 wide, so the fade's far end keeps moving right
    // after its near end has settled.
    return std::min(0.62 * shape.width(), 340.0);
}

// Closes a layer the caller has already opened: the mask multiplies what is in the layer, and the
// restore lays the result on the canvas. A call without a matching saveLayer would mask the plate
// itself and unbalance the save stack.
void fadeInLayer(canvas::Canvas& canvas, const PlateShape& shape, double from, double to) {
    // The mask's colour has no effect under DstIn, which reads its alpha alone: clear at `from`,
    // about 35% at 45% of the way, opaque from `to` on.
    Paint mask = gradientPaint(
        linear(QPointF(from, 0), QPointF(to, 0), {0x00000000u, 0x59000000u, 0xFF000000u}, {0, 0.45, 1}));
    mask.blendMode = BlendMode::DstIn;
    // DstIn changes pixels as far as the rectangle covers them, so it reaches two units past the
    // plate to keep its own soft edges off the plate's border pixels.
    canvas.drawRect(shape.rect().adjusted(-2, -2, 2, 2), mask);
    canvas.restore();
}

double buttonsRoom(const PlateShape& shape, double x) {
    // Scales x from nothing at 150 wide or less to its full value at 260 or more; at 205, the
    // midpoint, half of x is left.
    return x * smoothstep(150, 260, shape.width());
}

// Plates narrower than 200 report no overlap at all. The tests are strict, so a rectangle that
// just touches the widened controls does not count as near.
bool nearButtons(const PlateShape& shape, const QRectF& rect, double margin) {
    if (shape.width() < 200) {
        return false;
    }
    const QRectF k = shape.controls().adjusted(-margin, -margin, margin, margin);
    return rect.right() > k.left() && k.right() > rect.left() && rect.bottom() > k.top() &&
           k.bottom() > rect.top();
}

// ---- Painted part ----

QRect PaintedPart::paintedRect(const QImage& image, int margin) {
    // A zero 32-bit word means a clear pixel in the premultiplied format, which is what the scan
    // below looks for. Other formats are not scanned and count as painted throughout.
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        return image.rect();
    }
    // The bounds start inside out, so the first painted row sets them all; `top` stays -1 when no
    // row has paint, and the result is then an empty rectangle.
    int left = image.width();
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
        int first = 0;
        while (first < image.width() && row[first] == 0) {
            ++first;
        }
        if (first == image.width()) {
            continue;
        }
        int last = image.width() - 1;
        // Needs no bounds check: `first` has already found a painted pixel in this row, so the
        // walk from the right stops there at the latest.
        while (row[last] == 0) {
            --last;
        }
        left = std::min(left, first);
        right = std::max(right, last);
        top = top < 0 ? y : top;
        bottom = y;
    }
    if (top < 0) {
        return {};
    }
    // A single painted pixel at (5, 7) in a 20 by 20 image gives, with a margin of 2, columns 3 to
    // 7 and rows 5 to 9; the intersection keeps the margin from reaching past the image.
    return QRect(QPoint(left, top), QPoint(right, bottom))
        .adjusted(-margin, -margin, margin, margin)
        .intersected(image.rect());
}

// Draws the painted part alone when the image lands one pixel to one device pixel; otherwise the
// whole image goes through drawImageOver(). A mirrored device also takes that route, since its
// negative scale makes the product miss the image's size.
void PaintedPart::draw(canvas::Canvas& canvas, const QImage& image, const QRectF& target,
                       const canvas::Paint* paint) {
    const std::optional<QTransform> device = plainDevice(canvas);
    if (image.isNull() || !device || std::abs(device->m11() * target.width() - image.width()) > 1e-6 ||
        std::abs(device->m22() * target.height() - image.height()) > 1e-6) {
        drawImageOver(canvas, image, target, paint);
        return;
    }
    // QImage's cache key changes when its contents do, so the pixel scan runs once per image
    // content and not on each frame. One PaintedPart remembers one image; alternating two through
    // it would rescan both each time.
    if (image.cacheKey() != key_) {
        key_ = image.cacheKey();
        part_ = paintedRect(image, 2);
    }
    if (part_.isEmpty()) {
        return;
    }
    canvas::Paint medium;
    medium.filterQuality = canvas::FilterQuality::Medium;
    // Target units per image pixel, used to move the cut-out by as much as its place in the image,
    // so the painted part lands where the whole image would have put it.
    const double kx = target.width() / image.width();
    const double ky = target.height() / image.height();
    canvas.drawImageRect(image, QRectF(part_),
                         QRectF(target.left() + part_.left() * kx, target.top() + part_.top() * ky,
                                part_.width() * kx, part_.height() * ky),
                         paint != nullptr ? *paint : medium);
}

// ---- Tiled band ----

TiledBand::TiledBand(QString name) : name_(std::move(name)) {
    pattern_.filterQuality = canvas::FilterQuality::Medium;
}

// Builds one period of the pattern in two steps. The tile is first drawn kMargin wider on both
// sides, then the middle is cut out, so blurs and shapes near the cut are made with their
// neighbours present. For the seam to close, the tile must draw the same thing at x and at x +
// period.
std::shared_ptr<const ShaderImage> TiledBand::band(const NameplateArt& art, const PlateShape& shape,
                                                   const Tile& tile, double period) const {
    const double h = shape.height();
    const QString wide = name_ + QStringLiteral("-wide");
    // Run while the sprite is recorded: the picture keeps its own copy of the wide image, so the
    // raster does not depend on the wide image staying in the plate cache.
    return art.shaderTexture(
        shape, name_ + QStringLiteral("-band"), QSizeF(period, h),
        [&art, &shape, &tile, &wide, period, h](canvas::Canvas& canvas) {
            const double ratio = shape.pixelRatio;
            const QImage image =
                art.texture(shape, wide, QSizeF(period + 2 * kMargin, h), [&](canvas::Canvas& c) {
                    c.translate(kMargin, 0);
                    tile(c, kMargin);
                });
            Paint medium;
            medium.filterQuality = canvas::FilterQuality::Medium;
            // The source rectangle is in image pixels, hence the ratio: at a pixel ratio of 2 the
            // cut starts 2 * kMargin pixels in.
            canvas.drawImageRect(image, QRectF(kMargin * ratio, 0, period * ratio, image.height()),
                                 QRectF(0, 0, period, h), medium);
        });
}

// Brings any offset into 0 up to but not including the period: with a period of 100, 250 gives 50,
// and -30, which fmod leaves negative, gives 70.
double TiledBand::remainder(double offset, double period) {
    double o = std::fmod(offset, period);
    if (o < 0) {
        o += period;
    }
    // Written as a negation so that NaN, which fmod returns for a zero period or an infinite
    // offset, fails the comparison and becomes 0 as well.
    if (!(o < period)) {  // a tiny negative remainder rounds up to the period itself
        o = 0;
    }
    return o;
}

// Work is done here when the texture object changes, so calling it each frame costs one pointer
// comparison. It must run before blendInto() or a draw with `pattern_`, as both read the shader
// set here; `bound_` also shares ownership of the image whose pixels those blends read.
void TiledBand::bind(const std::shared_ptr<const ShaderImage>& image, const PlateShape& shape) {
    if (image != bound_) {
        bound_ = image;
        // Scales texture pixels back to plate units: at a pixel ratio of 2, a texture 800 pixels
        // wide repeats every 400 units.
        const double k = 1 / shape.pixelRatio;
        pattern_.shader =
            image->shader(canvas::FilterQuality::Medium, canvas::toMatrix4(QTransform::fromScale(k, k)),
                          canvas::TileMode::Repeat);
        const QImage& texture = image->image();
        // One flag per texture row, set when the row holds a non-zero pixel. blendOneToOne() uses
        // it to skip device rows that would sample nothing.
        paintedRows_.assign(size_t(std::max(texture.height(), 0)), 0);
        for (int y = 0; y < texture.height(); ++y) {
            const auto* row = reinterpret_cast<const quint32*>(texture.constScanLine(y));
            paintedRows_[size_t(y)] =
                std::any_of(row, row + texture.width(), [](quint32 p) { return p != 0; });
        }
    }
}

namespace {

// Where the pattern's bilinear sample at a point of its texture falls: the two columns (repeating
// across), the two rows (clamped down) and the weights of the second of each, as the pattern's
// shader samples. None for a point too far off to index.
struct Texels {
    int x0;
    int x1;
    // Both row pointers point into the texture's own pixels, so a Texels must not outlive the
    // image it was made from.
    const QRgb* row0;
    const QRgb* row1;
    int y0;  // the rows' indices
    int y1;
    float wx;
    float wy;
};

// Divides by the width and clamps to the height, so the texture must not be empty; blendInto()
// checks that before any sampling.
std::optional<Texels> texelsAt(const QImage& texture, QPointF p) {
    const int tw = texture.width();
    const int th = texture.height();
    // Texel centres sit at half positions, so half is taken off before flooring. At x = 0.25 in a
    // texture 100 wide, the value is -0.25, the floor -1, and the sample mixes column 99 with
    // column 0 at a weight of 0.75 for the latter.
    const double fx = p.x() - 0.5;
    const double fy = p.y() - 0.5;
    const double flx = std::floor(fx);
    const double fly = std::floor(fy);
    // Keeps the conversions to int below, and the + 1 on the row, within range; NaN and infinity
    // are turned away by the same test.
    if (!std::isfinite(flx) || !std::isfinite(fly) || std::abs(flx) > 1e9 || std::abs(fly) > 1e9) {
        return std::nullopt;
    }
    int x0 = int(flx) % tw;
    if (x0 < 0) {
        x0 += tw;
    }
    // Above the first row or below the last both indices meet on the same row, so the vertical
    // weight no longer matters there.
    const int y0 = std::clamp(int(fly), 0, th - 1);
    const int y1 = std::clamp(int(fly) + 1, 0, th - 1);
    return Texels{x0,
                  x0 + 1 == tw ? 0 : x0 + 1,
                  reinterpret_cast<const QRgb*>(texture.constScanLine(y0)),
                  reinterpret_cast<const QRgb*>(texture.constScanLine(y1)),
                  y0,
                  y1,
                  float(fx - flx),
                  float(fy - fly)};
}

}  // namespace

// Blends the bound pattern, moved right by `o`, into `frame`, whose top-left pixel stands for
// device pixel `origin`. `region` must lie inside both the frame and `maskRect`, because rows are
// addressed without further checks. Returns the pixels that may have changed, empty when nothing
// was drawn; with `twice` the coverage is applied two times.
QRect TiledBand::blendInto(QImage& frame, QPoint origin, const QRect& region, const QTransform& device,
                           const QImage& mask, const QRect& maskRect, double o, bool twice) const {
    using canvas::Premul;
    const canvas::Shader& shader = *pattern_.shader;
    const QImage& texture = bound_->image();
    if (texture.width() <= 0 || texture.height() <= 0) {
        return {};
    }
    // The map the canvas samples the pattern through: device pixel centre to texel, as its
    // software fill composes it (the band's own move, the canvas's device map, the shader's).
    bool invertible = false;
    const QTransform toLocal = (QTransform::fromTranslate(o, 0) * device).inverted(&invertible);
    if (!invertible) {
        return {};
    }
    const QTransform toShader = toLocal * shader.inverseMatrix();
    const float alpha = float(pattern_.color.opacity());
    const QPointF step(toShader.m11(), toShader.m12());
    // When moving one pixel right moves exactly one texel right, without any vertical drift and at
    // full opacity, the integer row code gives the result. Other maps use the float loop below.
    if (std::abs(step.x() - 1) < 1e-9 && step.y() == 0 && alpha >= 1.0f) {
        return blendOneToOne(frame, origin, region, toShader, mask, maskRect, twice);
    }
    const auto lerp = [](const Premul& a, const Premul& b, float t) {
        return Premul{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                      a.a + (b.a - a.a) * t};
    };
    for (int dy = region.top(); dy <= region.bottom(); ++dy) {
        // The row pointer is shifted back by the mask's left edge so that it can be indexed with a
        // device x directly.
        const uchar* m = mask.constScanLine(dy - maskRect.top()) - maskRect.left();
        QRgb* dst = reinterpret_cast<QRgb*>(frame.scanLine(dy - origin.y())) + (region.left() - origin.x());
        const QPointF rowStart = toShader.map(QPointF(region.left() + 0.5, dy + 0.5));
        for (int x = 0; x < region.width(); ++x) {
            const uchar cov = m[region.left() + x];
            if (cov == 0) {
                continue;
            }
            // The map is affine, so each pixel's position is the row's start plus a whole number
            // of steps. Multiplying by x, and not adding up, keeps rounding errors from growing
            // along the row.
            const std::optional<Texels> at = texelsAt(texture, rowStart + step * x);
            if (!at) {
                continue;
            }
            const Premul top =
                lerp(Premul::fromRgb(at->row0[at->x0]), Premul::fromRgb(at->row0[at->x1]), at->wx);
            const Premul bottom =
                lerp(Premul::fromRgb(at->row1[at->x0]), Premul::fromRgb(at->row1[at->x1]), at->wx);
            const Premul s = lerp(top, bottom, at->wy).scaled(alpha);
            const Premul d = Premul::fromRgb(dst[x]);
            // Squaring matters on partly covered edge pixels: a coverage of 128 is about 0.50
            // taken once and about 0.25 taken twice, while 0 and 255 stay as they are.
            const float c = twice ? (cov / 255.0f) * (cov / 255.0f) : cov / 255.0f;
            // Source-over on premultiplied values: the source is added whole and the destination
            // keeps the share that the source's alpha leaves open.
            const Premul full{s.r + d.r * (1 - s.a), s.g + d.g * (1 - s.a), s.b + d.b * (1 - s.a),
                              s.a + d.a * (1 - s.a)};
            const Premul out = c >= 1.0f ? full
                                         : Premul{d.r + (full.r - d.r) * c, d.g + (full.g - d.g) * c,
                                                  d.b + (full.b - d.b) * c, d.a + (full.a - d.a) * c};
            dst[x] = out.toRgb();
        }
    }
    return region;
}

namespace {

// Each of four 32-bit lanes (values up to 255) spread over the four channels of its pixel: the
// first two pixels' lanes, then the last two's.
inline void perChannel(__m128i lanes, __m128i& first, __m128i& last) {
    // Lanes a b c d become words a b c d, then a a b b c c d d, and at last a a a a b b b b in
    // `first` and c c c c d d d d in `last`.
    const __m128i words = _mm_packs_epi32(lanes, lanes);
    const __m128i pairs = _mm_unpacklo_epi16(words, words);
    first = _mm_unpacklo_epi32(pairs, pairs);
    last = _mm_unpackhi_epi32(pairs, pairs);
}

// `left` and `right` mixed four at a time, right by w / 256 (mixPixels), in 16-bit channels: the first
// two pixels in `lo`, the last two in `hi`.
inline void mixFour(__m128i left, __m128i right, __m128i w, __m128i iw, __m128i& lo, __m128i& hi) {
    // `w` and `iw` must add up to 256. The largest sum is then 255 * 256 + 128 = 65408, which
    // still fits an unsigned 16-bit word, so no wider lanes are needed. Channels of 100 and 200 at
    // w = 64 give (19200 + 12800 + 128) >> 8 = 125.
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(0x80);
    lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(left, zero), iw),
                                                    _mm_mullo_epi16(_mm_unpacklo_epi8(right, zero), w)),
                                      half),
                        8);
    hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(left, zero), iw),
                                                    _mm_mullo_epi16(_mm_unpackhi_epi8(right, zero), w)),
                                      half),
                        8);
}

// `src` laid source-over onto `dst` four pixels at a time, with the same integer steps as one pixel at a
// time.
inline __m128i overFour(__m128i src, __m128i dst) {
    const __m128i zero = _mm_setzero_si128();
    __m128i keepLo;
    __m128i keepHi;
    // What each pixel's alpha leaves of the destination: 255 minus the top byte, spread to the
    // pixel's four channels.
    perChannel(_mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(src, 24)), keepLo, keepHi);
    const __m128i under = _mm_packus_epi16(byteMulLanes(_mm_unpacklo_epi8(dst, zero), keepLo),
                                           byteMulLanes(_mm_unpackhi_epi8(dst, zero), keepHi));
    // The plain byte addition would wrap past 255. It relies on premultiplied input, where no
    // colour channel exceeds its alpha, so source plus kept destination stays within a byte.
    return _mm_add_epi8(src, under);
}

// `left` and `right` mixed four at a time (mixFour), then scaled by the coverage and laid source-over
// onto `dst`, with the same integer steps as one pixel at a time.
inline __m128i blendFour(__m128i left, __m128i right, __m128i w, __m128i iw, __m128i cov32, bool twice,
                         __m128i dst) {
    __m128i lo;
    __m128i hi;
    mixFour(left, right, w, iw, lo, hi);
    __m128i covLo;
    __m128i covHi;
    perChannel(cov32, covLo, covHi);
    // Scaling the premultiplied source by the coverage, alpha included, and then laying it over
    // equals mixing from the old pixel towards the blended one, apart from rounding. That spares a
    // second mix with the destination.
    __m128i srcLo = byteMulLanes(lo, covLo);
    __m128i srcHi = byteMulLanes(hi, covHi);
    if (twice) {
        srcLo = byteMulLanes(srcLo, covLo);
        srcHi = byteMulLanes(srcHi, covHi);
    }
    return overFour(_mm_packus_epi16(srcLo, srcHi), dst);
}

// Four pixels of a row from `dst` on: the run's texels from `run` on mixed by w / 256, at the
// coverage `m` (taken twice with `twice`), laid source-over.
inline void blendFourAt(quint32* dst, const quint32* run, const uchar* m, __m128i w, __m128i iw, bool twice) {
    // Copied bytewise because `m` need not be aligned to four; one comparison then settles four
    // uncovered pixels.
    quint32 covs;
    std::memcpy(&covs, m, 4);
    if (covs == 0) {
        return;
    }
    auto* out = reinterpret_cast<__m128i*>(dst);
    const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run));
    // Each pixel's right neighbour is the next texel, so four pixels read five texels. The
    // caller's run must therefore hold one texel more than the row has pixels.
    const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + 1));
    // Inside the rectangle (nearly every pixel) the coverage leaves the mix as it is, and over
    // the clear frame so does the blend: the mix is the pixel.
    if (covs == 0xFFFFFFFFu) {
        __m128i lo;
        __m128i hi;
        mixFour(left, right, w, iw, lo, hi);
        const __m128i src = _mm_packus_epi16(lo, hi);
        const __m128i under = _mm_loadu_si128(out);
        const bool clear = _mm_movemask_epi8(_mm_cmpeq_epi32(under, _mm_setzero_si128())) == 0xFFFF;
        _mm_storeu_si128(out, clear ? src : overFour(src, under));
        return;
    }
    // Widens the four coverage bytes to four 32-bit lanes, the form that perChannel() spreads over
    // the channels.
    const __m128i cov32 = _mm_unpacklo_epi16(
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(covs)), _mm_setzero_si128()), _mm_setzero_si128());
    _mm_storeu_si128(out, blendFour(left, right, w, iw, cov32, twice, _mm_loadu_si128(out)));
}

// Each pixel's alpha (16-bit channels) spread over its four channels.
__attribute__((target("avx2"))) inline __m256i alphasEight(__m256i v) {
    // Word 3 of each unpacked pixel is its alpha; the low and high halves of each 128-bit lane
    // hold one pixel each and need a shuffle of their own.
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)),
                                  _MM_SHUFFLE(3, 3, 3, 3));
}

// `blendFourAt` eight pixels at a time while eight remain (the same integer steps, so the same bytes),
// those inside the rectangle in AVX2 lanes; returns where it stopped.
__attribute__((target("avx2"))) int blendRowWide(quint32* dst, const quint32* run, const uchar* m, int width,
                                                 quint32 wx, bool twice) {
    // Holds AVX2 instructions, so the caller must have checked the processor first. `run` needs
    // width + 1 texels, as for blendFourAt().
    const __m256i w = _mm256_set1_epi16(short(wx));
    const __m256i iw = _mm256_set1_epi16(short(256 - wx));
    const __m256i half = _mm256_set1_epi16(0x80);
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        quint64 covs;
        std::memcpy(&covs, m + x, 8);
        if (covs == 0) {
            continue;
        }
        // A block that meets the rectangle's edge is handed to the four-pixel code in two halves,
        // with the lower halves of the same weight registers.
        if (covs != ~quint64(0)) {
            const __m128i w4 = _mm256_castsi256_si128(w);
            const __m128i iw4 = _mm256_castsi256_si128(iw);
            blendFourAt(dst + x, run + x, m + x, w4, iw4, twice);
            blendFourAt(dst + x + 4, run + x + 4, m + x + 4, w4, iw4, twice);
            continue;
        }
        auto* out = reinterpret_cast<__m256i*>(dst + x);
        const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(run + x));
        const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(run + x + 1));
        const __m256i lo = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(left, zero), iw),
                                              _mm256_mullo_epi16(_mm256_unpacklo_epi8(right, zero), w)),
                             half),
            8);
        const __m256i hi = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(left, zero), iw),
                                              _mm256_mullo_epi16(_mm256_unpackhi_epi8(right, zero), w)),
                             half),
            8);
        // Unpacking and packing both work within each 128-bit lane, so the pixels come back in
        // their original order without a permute.
        const __m256i src = _mm256_packus_epi16(lo, hi);
        const __m256i under = _mm256_loadu_si256(out);
        if (_mm256_testz_si256(under, under)) {
            _mm256_storeu_si256(out, src);
            continue;
        }
        // The alphas are taken from the 16-bit mix before packing; its channels are at most 255,
        // so they equal the packed bytes.
        const __m256i keepLo = _mm256_sub_epi16(full, alphasEight(lo));
        const __m256i keepHi = _mm256_sub_epi16(full, alphasEight(hi));
        const __m256i kept = _mm256_packus_epi16(byteMulLanes(_mm256_unpacklo_epi8(under, zero), keepLo),
                                                 byteMulLanes(_mm256_unpackhi_epi8(under, zero), keepHi));
        _mm256_storeu_si256(out, _mm256_add_epi8(src, kept));
    }
    // A multiple of eight: for a width of 21 it returns 16, and the caller finishes with one block
    // of four and one single pixel.
    return x;
}

}  // namespace

// Returns a reference to one shared switch, set from the processor on the first call. Writing to
// it changes the choice for all bands; blendOneToOne() still asks hasAvx2() as well, so turning it
// on by hand does not by itself select the AVX2 code.
bool& TiledBand::wideRows() {
    static bool wide = cpuHasAvx2();
    return wide;
}

// Keeps to whole rows: it finds the texels for the first pixel, readies a run of width + 1 texels,
// then blends in blocks of eight, four and one. It depends on the one-to-one map that blendInto()
// has checked, since it advances one texel per pixel without mapping again.
QRect TiledBand::blendOneToOne(QImage& frame, QPoint origin, const QRect& region, const QTransform& toShader,
                               const QImage& mask, const QRect& maskRect, bool twice) const {
    // One texel a device pixel: every pixel of a row mixes the same two neighbours by the same weight,
    // so the row is a run of fixed-point mixes (within a step of the canvas's float sampling), made
    // four pixels at a time.
    const QImage& texture = bound_->image();
    const int tw = texture.width();
    const int width = region.width();
    // A row outside the table counts as painted, so a gap in the table costs time but does not
    // drop pixels.
    const auto painted = [&](int y) {
        return size_t(y) >= paintedRows_.size() || paintedRows_[size_t(y)] != 0;
    };
    // The range starts empty, with the first row below the last, and stays so when no row draws;
    // the return value is built from that test.
    int first = region.bottom() + 1;
    int last = region.top() - 1;
    for (int dy = region.top(); dy <= region.bottom(); ++dy) {
        const uchar* m = mask.constScanLine(dy - maskRect.top()) - maskRect.left() + region.left();
        auto* dst =
            reinterpret_cast<quint32*>(frame.scanLine(dy - origin.y())) + (region.left() - origin.x());
        const std::optional<Texels> at =
            texelsAt(texture, toShader.map(QPointF(region.left() + 0.5, dy + 0.5)));
        if (!at) {
            continue;
        }
        // Weights become 256ths: 0.25 turns into 64, and one just below 1 may round up to 256,
        // which takes the second texel alone and still fits the mixes.
        const quint32 wx = quint32(std::lround(at->wx * 256.0f));
        const quint32 wy = quint32(std::lround(at->wy * 256.0f));
        const QRgb* r0 = at->row0;
        const QRgb* r1 = at->row1;
        // Rows need no vertical mix when the second one has no weight or when clamping has made
        // both the same row; the second row's flag then has no say in the skip below.
        const bool oneRow = wy == 0 || r0 == r1;
        // A row whose texels are all clear blends nothing.
        if (!painted(at->y0) && (oneRow || !painted(at->y1))) {
            continue;
        }
        first = std::min(first, dy);
        last = dy;
        // The row's texels from the first one on, one more than the pixels: straight from the
        // texture where they neither wrap nor mix two rows.
        const quint32* run = r0 + at->x0;
        // The run reads columns x0 to x0 + width inclusive. In a texture 100 wide, x0 = 90 with 10
        // pixels already needs column 100, which wraps to 0, so the run must be copied.
        if (!oneRow || at->x0 + width >= tw) {
            run_.resize(size_t(width) + 1);
            if (oneRow) {
                // The row from the first texel to the texture's end, then again from its start.
                for (int k = 0, ix = at->x0; k <= width;) {
                    // For a texture 100 wide, x0 = 90 and 50 pixels, the 51 texels come as 10 up
                    // to the end and 41 from the start. A row wider than the texture goes round
                    // more than once.
                    const int n = std::min(width + 1 - k, tw - ix);
                    std::memcpy(run_.data() + k, r0 + ix, size_t(n) * sizeof(quint32));
                    k += n;
                    ix = 0;
                }
            } else {
                // The vertical mix is done once per texel here, so the horizontal loops afterwards
                // treat the buffer like a plain texture row.
                for (int k = 0, ix = at->x0; k <= width; ++k, ix = ix + 1 == tw ? 0 : ix + 1) {
                    run_[size_t(k)] = mixPixels(r0[ix], r1[ix], wy);
                }
            }
            run = run_.data();
        }
        const bool wide = wideRows() && hasAvx2();
        int x = wide ? blendRowWide(dst, run, m, width, wx, twice) : 0;
        const __m128i w = _mm_set1_epi16(short(wx));
        const __m128i iw = _mm_set1_epi16(short(256 - wx));
        for (; x + 4 <= width; x += 4) {
            blendFourAt(dst + x, run + x, m + x, w, iw, twice);
        }
        // Finishes the last one to three pixels with the scalar form of the same steps, so where a
        // block ends leaves no visible seam.
        for (; x < width; ++x) {
            const quint32 cov = m[x];
            if (cov != 0) {
                quint32 s = mixPixels(run[x], run[x + 1], wx);
                if (cov != 255) {
                    s = canvas::byteMul(s, cov);
                    if (twice) {
                        s = canvas::byteMul(s, cov);
                    }
                }
                const quint32 d = dst[x];
                // Over a clear pixel the source is the result; sourceOver() is needed only where
                // something already lies beneath.
                dst[x] = d == 0 ? s : canvas::sourceOver(s, d);
            }
        }
    }
    // Spans the region's full width from the first drawn row to the last; skipped rows in between
    // are included.
    return last < first ? QRect() : QRect(QPoint(region.left(), first), QPoint(region.right(), last));
}

void TiledBand::cover(const QTransform& device, const QRectF& rect) {
    // The rectangle's coverage, as the canvas rasterises a filled shape: the device outline filled
    // anti-aliased into an alpha mask (moved by whole pixels only, which leaves its coverage as is).
    const QRectF onDevice = device.mapRect(rect);
    // The mask depends on the rectangle's device position alone, so a band that scrolls inside a
    // fixed rectangle reuses it frame after frame. A null mask, left by an empty rectangle, is
    // tried again, and callers test for it before blending.
    if (onDevice != maskFor_ || mask_.isNull()) {
        maskFor_ = onDevice;
        // Rounded outwards, so the partly covered border pixels have a place in the mask. A left
        // edge at 10.25 starts the mask at column 10, which receives about three quarters of full
        // coverage.
        maskRect_ = onDevice.toAlignedRect();
        mask_ = QImage(maskRect_.size(), QImage::Format_Alpha8);
        mask_.fill(0);
        QPainter mp(&mask_);
        mp.setRenderHint(QPainter::Antialiasing, pattern_.antiAlias);
        mp.translate(-maskRect_.left(), -maskRect_.top());
        QPainterPath outline;
        outline.addRect(onDevice);
        mp.fillPath(outline, Qt::white);
    }
}

// Blends the band into a frame the caller owns and adds the touched pixels to `changed`, so
// several bands can gather in one image. False means the texture was not available; an empty or
// off-frame rectangle still returns true, with `changed` left alone.
bool TiledBand::blendOnto(QImage& frame, QPoint origin, const QTransform& device, const NameplateArt& art,
                          const PlateShape& shape, const Tile& tile, const QRectF& rect, double period,
                          double offset, QRect& changed) {
    const std::shared_ptr<const ShaderImage> image = band(art, shape, tile, period);
    if (!image) {
        return false;
    }
    bind(image, shape);
    if (rect.isEmpty()) {
        return true;
    }
    cover(device, rect);
    const QRect region = maskRect_.intersected(QRect(origin, frame.size()));
    if (!region.isEmpty() && !mask_.isNull()) {
        // Coverage is taken twice here, for the band's own edge and for the layer's edge that this
        // route replaces; paint() passes false and takes it once.
        changed |=
            blendInto(frame, origin, region, device, mask_, maskRect_, remainder(offset, period), true);
    }
    return true;
}

void TiledBand::paint(canvas::Canvas& canvas, const NameplateArt& art, const PlateShape& shape,
                      const Tile& tile, const QRectF& rect, double period, double offset) {
    const std::shared_ptr<const ShaderImage> image = band(art, shape, tile, period);
    if (!image) {
        return;
    }
    bind(image, shape);
    const double o = remainder(offset, period);
    const QTransform device =
        canvas.getTransform() * QTransform::fromScale(canvas.deviceScale(), canvas.deviceScale());
    // Pixels are blended by hand for a raster canvas under a move and a positive scale. Rotated,
    // mirrored or other canvases take the shader route, where the canvas does the sampling.
    const bool direct = dynamic_cast<canvas::RasterCanvas*>(&canvas) != nullptr &&
                        device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0 &&
                        !rect.isEmpty();
    if (!direct) {
        canvas.save();
        // The canvas moves right by `o` and the rectangle left by the same amount, so its place is
        // unchanged while the pattern slides inside it.
        canvas.translate(o, 0);
        canvas.drawRect(rect.translated(-o, 0), pattern_);
        canvas.restore();
        return;
    }
    cover(device, rect);
    bool invertible = false;
    const QTransform back = device.inverted(&invertible);
    if (maskRect_.isEmpty() || mask_.isNull() || !invertible) {
        return;
    }
    // The scratch frame is kept between calls and reallocated on a size change. It has to be
    // cleared each time, because blending lays the pattern over whatever it holds.
    if (frame_.size() != maskRect_.size()) {
        frame_ = QImage(maskRect_.size(), QImage::Format_ARGB32_Premultiplied);
    }
    frame_.fill(0);
    // Only the rows the pattern paints are drawn: the others hold nothing.
    const QRect changed =
        blendInto(frame_, maskRect_.topLeft(), maskRect_, device, mask_, maskRect_, o, false);
    if (!changed.isEmpty()) {
        // `back` takes the changed device pixels to canvas units, and the canvas's own map brings
        // them to the same pixels again, so the frame is drawn without being resampled to another
        // size.
        canvas.drawImageRect(frame_, QRectF(changed.translated(-maskRect_.topLeft())),
                             back.mapRect(QRectF(changed)), canvas::Paint());
    }
}

// ---- Sea of clouds ----

const CloudLayer SeaOfCloudsPlate::kStillLayer = {810,         0.53,        0.7, 0.08, 0xFFFFE9CFu,
                                                  0xFFF7E1E4u, 0xFFCFC6E2u, 0,   0.7};

// The index ties each entry to its band and its tile, and it is also the drawing order: entry 1 is
// laid over entry 0.
const CloudLayer SeaOfCloudsPlate::kMovingLayers[2] = {
    {820, 0.58, 1.0, 0.15, 0xFFFFE7C6u, 0xFFFFF3ECu, 0xFFC0BEE0u, 1.2, 0.45},
    {830, 0.72, 1.6, 0.24, 0xFFFFEBCBu, 0xFFFFFAF5u, 0xFFB6B9E0u, 2.6, 0.3},
};

// The band names go into the texture names, so the two must differ. SrcATop lets the tint colour
// the clouds while the layer's alpha stays as it was.
SeaOfCloudsPlate::SeaOfCloudsPlate()
    : TablePlate("nameplate.cloudsea"),
      bands_{TiledBand(QStringLiteral("clouds0")), TiledBand(QStringLiteral("clouds1"))},
      tint_(paintOf(0xFFFFFFFFu)) {
    tint_.blendMode = BlendMode::SrcATop;
}

// Measured in units from the right edge, as peakX() is, so sun and mountain keep their distance
// from each other and from that edge however wide the plate is.
QPointF SeaOfCloudsPlate::sun(const PlateShape& shape) {
    return {shape.width() - 1.55 * shape.unit(), 0.47 * shape.height()};
}

double SeaOfCloudsPlate::peakX(const PlateShape& shape) {
    return shape.width() - 2.9 * shape.unit();
}

// Tile, billow spacing and scroll offset must all use this same length, or the repeated band would
// show a seam.
double SeaOfCloudsPlate::period(const PlateShape& shape) {
    return shape.width();
}

QRectF SeaOfCloudsPlate::bandRect(const PlateShape& shape) {
    // Starts at artFrom(), where the fade is still fully clear, so leaving out the columns to its
    // left loses nothing.
    return QRectF(QPointF(artFrom(shape), 0.36 * shape.height()), QPointF(shape.width(), shape.height()));
}

QPointF SeaOfCloudsPlate::tintCentre(const PlateShape& shape) {
    return sun(shape) + QPointF(0, 0.15 * shape.height());
}

double SeaOfCloudsPlate::tintRadius(const PlateShape& shape) {
    return 3.2 * shape.unit();
}

double SeaOfCloudsPlate::fadeEnd(const PlateShape& shape) {
    // The first term rules below 500 wide, the second above: 400 gives 280, and 600 gives 380.
    return std::min(0.7 * shape.width(), artTo(shape) + 40);
}

int SeaOfCloudsPlate::billowCount(const PlateShape& shape, const CloudLayer& layer, double period) {
    // A whole number of mounds per period lets the last meet the first at the seam. With a period
    // of 400 and unit * size = 40, 400 / 28 rounds to 14 mounds; short periods still get three.
    return std::max(3, int(std::lround(period / (shape.unit() * layer.size * 0.7))));
}

// Joins a base slab, mounds and small puffs into one outline that repeats with the period. The
// hashes use seeds S to S + 6 and are indexed by mound or puff, so layers need seeds at least
// seven apart to avoid sharing a sequence.
Path SeaOfCloudsPlate::billows(const PlateShape& shape, const CloudLayer& L, double period, double x0,
                               double x1) {
    const double h = shape.height();
    const int n = billowCount(shape, L, period);
    const double g = period / n;
    const int S = L.seed;
    Path path;
    path.addRect(QRectF(QPointF(x0 - 4, (L.level + 0.9 * L.depth) * h), QPointF(x1 + 4, h + 8)));
    // The neighbouring periods are drawn too, from the same hashes, because `copy` enters the
    // position alone. A mound that crosses the seam thus appears in identical form at both ends.
    for (int copy = -1; copy <= 1; ++copy) {
        for (int j = 0; j < n; ++j) {
            const double xj = (j + 0.5 + 0.7 * (hash01(S, j) - 0.5)) * g + copy * period;
            // The widest mound is 1.9 * 1.4 = 2.66 g, so it reaches 1.33 g from its centre, and
            // its puffs about 1.36 g. Anything more than 2 g outside the range cannot show.
            if (xj < x0 - 2 * g || xj > x1 + 2 * g) {
                continue;
            }
            const double a = hash01(S + 1, j);
            const double big = a > 0.78 ? 1.4 : 1;
            const double W = (1.2 + 0.7 * hash01(S + 2, j)) * g * big;
            const double yt = (L.level + (0.55 - 0.6 * a) * L.depth) * h;
            // For ordinary mounds yt + H comes to exactly level + depth, whatever `a` is, and
            // larger ones reach lower. The widest line thus lies below the slab's top at 0.9 of
            // the depth, which hides the narrowing lower half of each oval.
            const double H = h * L.depth * (0.45 + 0.6 * a) * big;
            path.addOval(QRectF(xj - W / 2, yt, W, 2 * H));
            for (int k = 0; k < 3; ++k) {
                const int m = 3 * j + k;
                if (hash01(S + 3, m) < 0.25) {
                    continue;
                }
                const double q = (k - 1) * 0.29 + 0.08 * (hash01(S + 6, m) - 0.5);
                // The puff's offset as a share of the mound's half width, limited so that the
                // square root below stays real. At q = 0.3, z is 0.6, the root 0.8, and the puff
                // sits 0.2 H below the mound's top, following its curve.
                const double z = std::clamp(2 * q, -0.95, 0.95);
                const double D = (0.22 + 0.14 * hash01(S + 4, m)) * W;
                const double cx = xj + W * q;
                const double top = yt + (1 - std::sqrt(1 - z * z)) * H - (0.12 + 0.12 * hash01(S + 5, m)) * D;
                path.addOval(QRectF(cx - D / 2, top, D, 0.75 * D));
            }
        }
    }
    return path;
}

void SeaOfCloudsPlate::paintLayer(canvas::Canvas& canvas, const PlateShape& shape, const CloudLayer& L,
                                  double period, double x0, double x1) {
    const double h = shape.height();
    const double s = shape.scale();
    const Path B = billows(shape, L, period, x0, x1);
    const QRectF R(QPointF(x0, 0), QPointF(x1, h));
    const double e = std::max(0.6 * s, 0.06 * L.depth * h);
    const double yL = L.level * h;
    blurred(
        canvas, R,
        [&] {
            // The light colour fills the whole outline first; the body is then laid slightly left
            // and down, which leaves a thin lit rim on the upper right, the sun's side.
            canvas.drawPath(B, paintOf(L.light));
            const Path lower = B.shifted(QPointF(-1.4 * e, 0.6 * e));
            canvas.drawPath(lower, verticalPaint(yL - 0.5 * L.depth * h, yL + 2.2 * L.depth * h,
                                                 {L.body, L.body, L.shade}, {0, 0.35, 1}));
            // The clip holds the blurred shade inside the body. Without it the blur would spill
            // over and darken the rim just left open.
            canvas.save();
            canvas.clipPath(lower);
            blurred(
                canvas, R,
                [&] {
                    canvas.drawPath(B.shifted(QPointF(-0.16 * shape.unit() * L.size, 0.42 * L.depth * h)),
                                    paintOf(L.shade.withOpacity(0.85)));
                },
                0.12 * L.depth * h);
            canvas.restore();
        },
        L.blur * s);
}

namespace {

// A sunlit face: the ridge right of P, down to the base line at the ridge's end, and back up a
// crest that starts at P and leans by `slant` as it descends.
void addFace(Path& faces, const std::vector<QPointF>& ridge, QPointF P, double slant, int seed, double b,
             const PlateShape& shape) {
    // Expects a non-empty ridge ordered from left to right, as its last point closes the face on
    // the base line.
    const double h = shape.height();
    const double u = shape.unit();
    std::vector<QPointF> polygon;
    for (const QPointF& p : ridge) {
        if (p.x() >= P.x()) {
            polygon.push_back(p);
        }
    }
    polygon.emplace_back(ridge.back().x(), b);
    // Runs from the base back up to P in 18 steps. At a slant of -0.55 the crest lies 11 units
    // left of P when it is 20 units below it, before the noise is added.
    for (int i = 18; i >= 0; --i) {
        const double y = P.y() + (b - P.y()) * i / 18.0;
        const double x = P.x() + slant * (y - P.y()) +
                         0.22 * u * (fbm(seed, (y - P.y()) / (0.16 * h), 3) - 0.5) +
                         0.04 * u * (hash01(seed + 1, i) - 0.5);
        polygon.emplace_back(x, y);
    }
    faces.addPolygon(polygon, true);
}

}  // namespace

void SeaOfCloudsPlate::peak(canvas::Canvas& canvas, const PlateShape& shape) {
    const double h = shape.height();
    const double u = shape.unit();
    const double s = shape.scale();
    const double c = peakX(shape);
    const QPointF T(c, 0.13 * h);
    const QPointF Q(c + 0.78 * u, 0.33 * h);
    const double b = 0.7 * h;
    // Height of the skyline at x. Two slopes fall from the summits T and Q, and since y grows
    // downwards, the smaller value is the higher rock. Exponents below 1 make the tips sharp. `r`
    // silences the roughness at the main summit and lets it reach full strength 0.1 u away, so T
    // stays at its set height.
    const auto ridge = [&](double x) {
        const double d = x - c;
        const double k = d >= 0 ? 1.5 : 1.3;
        const double y1 = T.y() + (b - T.y()) * std::pow(std::abs(d) / (k * u), 0.8);
        const double y2 = Q.y() + (b - Q.y()) * std::pow(std::abs(x - Q.x()) / (0.85 * u), 0.85);
        const double r = std::min(std::abs(d) / (0.1 * u), 1.0);
        return std::min(y1, y2) + 0.035 * h * r * (ridged(851, x / (0.28 * u)) - 0.45);
    };
    const std::vector<QPointF> points = curve(ridge, c - 1.7 * u, c + 2.1 * u, 0.6);
    const QRectF plate = shape.rect();
    // The mountain needs a layer of its own because the foot mask at the end erases with DstIn,
    // which would otherwise take the sky and clouds with it.
    canvas.saveLayer(plate, Paint());

    const Path body = silhouette(points, b);
    canvas.drawPath(body, paintOf(0xFF6A6894u));

    Path faces;
    addFace(faces, points, T, -0.55, 852, b, shape);
    const QPointF* shoulder = nullptr;
    // Finds the highest ridge point between 0.5 u and 1.1 u right of the summit, to start a second
    // sunlit face there. The pointer refers into `points`, which does not change afterwards.
    for (const QPointF& p : points) {
        if (p.x() > c + 0.5 * u && p.x() < c + 1.1 * u && (shoulder == nullptr || p.y() < shoulder->y())) {
            shoulder = &p;
        }
    }
    if (shoulder != nullptr) {
        addFace(faces, points, *shoulder, -0.4, 853, b, shape);
    }
    canvas.save();
    // The noisy crests of the faces may stray past the skyline, so faces and snow are both held
    // within the mountain's outline.
    canvas.clipPath(body);
    canvas.drawPath(faces, paintOf(0xFF9F6F82u));

    Path snow;
    snow.moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i) {
        snow.lineTo(points[i]);
    }
    // The outline follows the ridge to the right and now returns to the left at a lower line, so
    // the gap between the two is the snow's depth.
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        const double x = it->x();
        const double y = it->y();
        // 1 at the summit's height and 0 at the base, then smoothed. Halfway up both are 0.5,
        // which gives a snow depth of 0.19 h before the noise thins or thickens it.
        const double f = std::clamp((b - y) / (b - T.y()), 0.0, 1.0);
        const double f2 = f * f * (3 - 2 * f);
        const double a = (0.3 * f2 + 0.04) * h * (0.6 + 0.6 * fbm(855, x / (0.3 * u), 3)) *
                         (1 - 0.55 * ridged(856, x / (0.45 * u), 3));
        // Cubing turns the noise into narrow tongues: a noise value of 0.5 gives 1, while 0.25
        // gives only 0.125.
        const double g = std::pow(1 - std::abs(2 * noise1(854, x / (0.2 * u)) - 1), 3);
        snow.lineTo(x, y + a + 0.1 * h * f2 * g);
    }
    snow.close();
    canvas.drawPath(snow, paintOf(0xFFA6A6D6u));
    // The same snow is drawn again in warm colours within the faces, so light and shadow on the
    // snow meet exactly at the rock's crest.
    canvas.save();
    canvas.clipPath(faces);
    canvas.drawPath(snow, verticalPaint(0.13 * h, b, {0xFFFFE6D2u, 0xFFF8C6BAu}));
    canvas.restore();
    canvas.restore();

    Path rim;
    // Tells whether the current stroke goes on. When the ridge dips below 0.45 h the next high
    // point starts a new one, so no line is drawn across the gap.
    bool open = false;
    for (const QPointF& p : points) {
        if (p.x() > c + 0.02 * u && p.y() < 0.45 * h) {
            if (open) {
                rim.lineTo(p);
            } else {
                rim.moveTo(p);
                open = true;
            }
        } else {
            open = false;
        }
    }
    canvas.drawPath(rim, canvas::Paint::stroke(0.6 * s, 0xB3FFF4E4u));

    // Opaque down to 0.36 h and clear at the base line, so the mountain dissolves into the haze
    // before its flat lower edge could show.
    Paint foot = verticalPaint(0.36 * h, b, {0xFF000000u, 0x00000000u});
    foot.blendMode = BlendMode::DstIn;
    canvas.drawRect(plate, foot);
    canvas.restore();
}

void SeaOfCloudsPlate::paintStill(canvas::Canvas& canvas, const PlateShape& shape) {
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const QPointF S = sun(shape);
    fillDown(canvas, shape.rect(), {0xFF7FB9EAu, 0xFFBBDBF5u, 0xFFF8DCCBu, 0xFFF4B9AEu},
             {0, 0.36, 0.58, 0.78});
    ellipseGlow(canvas, S, 0xB3FFD69Au, 4.4 * u, 0.42 * h);
    softGlow(canvas, S, 0xE6FFE6B0u, 0.75 * h);
    canvas.drawCircle(
        S, 0.12 * h,
        gradientPaint(radial(S, {0xFFFFFFF6u, 0xFFFFF6D6u, 0xFFFFE29Au}, 0.12 * h, {0, 0.55, 1})));
    fillDown(canvas, QRectF(QPointF(0, 0.5 * h), QPointF(w, h)), {0x00F1E2ECu, 0xD9EEE3EEu, 0xF2E4E2F2u},
             {0, 0.3, 1});
    // Sky, sun and haze are already on the canvas and keep the full plate. The still clouds and
    // the peak go into this layer, which fadeInLayer() masks and closes.
    canvas.saveLayer(shape.rect(), Paint());
    // Drawn ten units past both sides, so the soft ends of the blurred layer fall outside the
    // plate.
    paintLayer(canvas, shape, kStillLayer, w, -10, w + 10);
    peak(canvas, shape);
    fadeInLayer(canvas, shape, artFrom(shape), artTo(shape));
}

void SeaOfCloudsPlate::paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    const double p = period(shape);
    const QRectF R = bandRect(shape);
    const std::array<TiledBand::Tile, 2> tiles = {
        [&shape, p](canvas::Canvas& c, double margin) {
            paintLayer(c, shape, kMovingLayers[0], p, -margin, p + margin);
        },
        [&shape, p](canvas::Canvas& c, double margin) {
            paintLayer(c, shape, kMovingLayers[1], p, -margin, p + margin);
        }};
    // Speed times time at the plate's scale; the band reduces it to one period, so it may grow
    // without limit here.
    const auto offset = [&](int i) { return kMovingLayers[i].speed * t * shape.scale(); };
    // On pixels both banks are blended into one image of the band's device pixels, the nearer over the
    // farther, and laid into the layer with one draw.
    const std::optional<QTransform> device = plainDevice(canvas);
    const QRect pixels = device ? device->mapRect(R).toAlignedRect() : QRect();
    // The size limits bound the scratch image. Larger areas, and canvases without a plain device
    // map, let each band draw itself into the layer.
    const bool byHand = !pixels.isEmpty() && pixels.width() <= 16384 && pixels.height() <= 16384;
    // The layer's pixels the banks leave clear stay clear under the tint and the fade.
    QRectF shown = R;
    if (byHand) {
        if (frame_.size() != pixels.size()) {
            frame_ = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        }
        frame_.fill(0);
        QRect changed;
        for (int i = 0; i < 2; ++i) {
            bands_[i].blendOnto(frame_, pixels.topLeft(), *device, *this, shape, tiles[size_t(i)], R, p,
                                offset(i), changed);
        }
        // Nothing has been saved on the canvas yet, so returning here leaves the save stack
        // balanced.
        if (changed.isEmpty()) {
            return;
        }
        // The layer over the whole pixels the banks paint, which leaves its edges to the bands' own
        // coverage (taken as a layer over the band's rectangle takes it) and to the clip below.
        shown = device->inverted().mapRect(QRectF(changed));
        canvas.saveLayer(shown, Paint());
        canvas.drawImageRect(frame_, QRectF(changed.translated(-pixels.topLeft())), shown, Paint());
        // This route now has two saves open, the layer and the clip, and the other route has one.
        // The exits below must undo as many. The clip comes after the image, whose edges already
        // carry the bands' coverage.
        canvas.save();
        canvas.clipRect(R);
    } else {
        canvas.saveLayer(R, Paint());
        for (int i = 0; i < 2; ++i) {
            bands_[i].paint(canvas, *this, shape, tiles[size_t(i)], R, p, offset(i));
        }
    }
    const QPointF c = tintCentre(shape);
    const double rho = tintRadius(shape);
    const QRectF tinted = QRectF(c.x() - rho, c.y() - rho, 2 * rho, 2 * rho).intersected(R);
    // Both are drawn about the plate's origin, over the banks' rows and columns (a pixel of either
    // drawn over a clear image holds its colour and cover, which laid in the mode gives the draw). The
    // tint is clear outside its square and the fade opaque right of its end, where laying either
    // changes nothing: each is kept and laid only where it tells.
    const QSizeF reach(shape.width() + 2, shape.height() + 2);
    const bool tintLaid = tintPixels_.lay(
        canvas, QPointF(), reach, tinted.intersected(shown), 1, BlendMode::SrcATop, 0,
        [&](canvas::Canvas& on) {
            on.drawRect(tinted,
                        gradientPaint(radial(c, {0x73FFD08Cu, 0x2EFFB8A0u, 0x00FFB8A0u}, rho, {0, 0.5, 1})));
        });
    if (!tintLaid) {
        // The fallback draws the tint straight into the layer and must use the same colours and
        // stops as the picture handed to `tintPixels_`, or the look would change with the route.
        tint_.shader = radial(c, {0x73FFD08Cu, 0x2EFFB8A0u, 0x00FFB8A0u}, rho, {0, 0.5, 1});
        canvas.drawRect(tinted, tint_);
    }
    const double from = artFrom(shape);
    const double to = fadeEnd(shape);
    const QRectF fading =
        QRectF(R.topLeft(), QPointF(std::min(R.right(), to), R.bottom())).intersected(shown);
    // Repeats the mask of fadeInLayer() with the same stops, so a change to one belongs in the
    // other. When it is laid, this branch has to close the layer itself; otherwise fadeInLayer()
    // does so.
    if (fadePixels_.lay(canvas, QPointF(), reach, fading, 1, BlendMode::DstIn, 0, [&](canvas::Canvas& on) {
            on.drawRect(shape.rect().adjusted(-2, -2, 2, 2),
                        gradientPaint(linear(QPointF(from, 0), QPointF(to, 0),
                                             {0x00000000u, 0x59000000u, 0xFF000000u}, {0, 0.45, 1})));
        })) {
        if (byHand) {
            canvas.restore();
        }
        canvas.restore();
        return;
    }
    // The clip goes first, because fadeInLayer() restores once and expects that restore to close
    // the layer.
    if (byHand) {
        canvas.restore();
    }
    fadeInLayer(canvas, shape, from, to);
}

// ---- Dragonhide ----

namespace {

// Looked up by a scale's tone, from 0 at the first colour to 1 at the last.
constexpr Color kHideRamp[] = {0xFF0E5242u, 0xFF1C8A6Cu, 0xFF16807Eu, 0xFF1E8C6Eu, 0xFFA5802Eu};
constexpr Color kHideDark = 0xFF010A07u;

}  // namespace

DragonhidePlate::DragonhidePlate() : TablePlate("nameplate.dragonhide") {}

double DragonhidePlate::calmTo(const PlateShape& shape) {
    // Left of this line the crisp scales are masked out, and only the faint blurred underlay
    // shows. The cap applies from 600 wide.
    return std::min(0.6 * shape.width(), 360.0);
}

double DragonhidePlate::fullAt(const PlateShape& shape) {
    // A 400-wide plate fades from 240 to 344, where the share of the width decides; an 800-wide
    // one from 360 to 510, where the fixed 150 does.
    return std::min(0.86 * shape.width(), calmTo(shape) + 150);
}

// The origin is the middle of the top edge and the tip lies at (0, H), so a scale hangs from its
// anchor and turns about it. gloss() repeats the left half with the same control points, so both
// have to change together.
Path DragonhidePlate::shape(double W, double H) {
    Path path;
    path.moveTo(-W / 2, 0);
    path.cubicTo(-0.56 * W, 0.45 * H, -0.3 * W, 0.86 * H, 0, H);
    path.cubicTo(0.3 * W, 0.86 * H, 0.56 * W, 0.45 * H, W / 2, 0);
    path.close();
    return path;
}

void DragonhidePlate::build(const PlateShape& shape) {
    // The layout is reused while the plate's size is the same; `layouts_` counts how often it had
    // to be made. Each user of `scales_` calls this first.
    if (size_ && *size_ == shape.size) {
        return;
    }
    size_ = shape.size;
    ++layouts_;
    const double w = shape.width();
    const double h = shape.height();
    const double u = shape.unit();
    const double c = h / 5.2;
    const double e = 1.18 * c;
    std::vector<Scale> scales;
    // Rows go from the bottom upwards, and this is the painting order, so each row overlaps the
    // top edges of the one beneath. A height of 52 gives c = 10 and rows 8 down to -1, reaching
    // past both edges of the plate.
    for (int r = int(std::ceil(h / c)) + 2; r >= -1; --r) {
        const auto line = [&](double x) {
            return r * c - 0.6 * c + 0.42 * c * std::sin(x / (2.6 * u) + 0.5 * r) +
                   0.3 * c * (fbm(870 + r, x / (0.9 * u), 3) - 0.5);
        };
        // Odd rows start half a spacing later, as roof tiles do, and both starts lie left of the
        // plate.
        double A = r % 2 == 0 ? -e : -0.5 * e;
        for (int n = 0; A < w + e; ++n) {
            // Gives each scale its own hash index as long as a row has fewer than 211 scales.
            const int k = n + 211 * r;
            const double y = line(A);
            Scale scale;
            scale.anchor = QPointF(A + 0.12 * e * (hash01(872, k) - 0.5), y);
            // Half the height difference between x - 1 and x + 1 is the row line's slope, so the
            // scale tilts with its row, plus a small random turn.
            scale.angle = std::atan((line(A + 1) - line(A - 1)) / 2) + 0.14 * (hash01(873, k) - 0.5);
            scale.tone = std::clamp(0.5 * std::sin(A / (1.9 * u) + y / (0.8 * h) + 0.8) *
                                            (0.6 + 0.4 * noise1(874, A / (1.1 * u))) +
                                        0.5 + 0.12 * (hash01(875, k) - 0.5),
                                    0.0, 1.0);
            const double f = 0.9 + 0.2 * hash01(871, k);
            // Wider than the mean spacing e and 1.75 times as high as the row spacing c, so
            // neighbouring scales overlap in both directions.
            scale.width = 1.22 * e * f;
            scale.height = 1.75 * c * f;
            scales.push_back(scale);
            A += (0.92 + 0.16 * hash01(876, k)) * e;
        }
    }
    scales_ = std::move(scales);
}

// Draws the scales in layout order, each complete with shadow, body, sheen, rim and outline before
// the next. That way a later scale covers the finished ones under it, and its shadow falls on
// them.
void DragonhidePlate::hide(canvas::Canvas& canvas, const PlateShape& plate) const {
    const double s = plate.scale();
    Paint shadow = paintOf(0xBF000000u);
    shadow.maskFilter = glow(1.3 * s);
    const Paint outline = canvas::Paint::stroke(0.6 * s, 0xD9010B08u);
    Paint rim = strokeOf(0.5 * s, 0xFFFFFFFFu, canvas::StrokeCap::Round);
    Paint sheen = paintOf(0xFFFFFFFFu);
    sheen.maskFilter = glow(0.9 * s);
    for (const Scale& scale : scales_) {
        const Color base = rampAt(kHideRamp, scale.tone);
        const Color glint = Color::lerp(
            base, Color::lerp(0xFF9BE3C4u, 0xFFF3DFA2u, smoothstep(0.72, 0.95, scale.tone)), 0.55);
        const double W = scale.width;
        const double H = scale.height;
        canvas.save();
        canvas.translate(scale.anchor.x(), scale.anchor.y());
        canvas.rotate(scale.angle);
        const Path P = shape(W, H);
        canvas.drawPath(P.shifted(QPointF(0.6 * s, 1.4 * s)), shadow);
        // The two middle stops lie close together, at 0.47 and 0.53, so the colour drops sharply
        // near the centre line and reads as a keel, lit on the left.
        canvas.drawPath(
            P, gradientPaint(linear(QPointF(-W / 2, 0), QPointF(W / 2, 0),
                                    {Color::lerp(base, kHideDark, 0.3), Color::lerp(base, glint, 0.35),
                                     Color::lerp(base, kHideDark, 0.5), Color::lerp(base, kHideDark, 0.72)},
                                    {0, 0.47, 0.53, 1})));
        canvas.drawPath(P, verticalPaint(0, H, {0xE6010A07u, 0x33010A07u, 0x00010A07u}, {0, 0.5, 1}));
        sheen.color = glint.withOpacity(0.38);
        canvas.drawOval(QRectF(-0.17 * W - 0.13 * W, 0.66 * H - 0.15 * H, 0.26 * W, 0.3 * H), sheen);
        canvas.save();
        // Limits the rim light to the left flank below a quarter of the height; the outline is
        // shifted right so that the light runs just inside the edge.
        canvas.clipRect(QRectF(QPointF(-W, 0.25 * H), QPointF(-0.08 * W, H)));
        rim.color = glint.withOpacity(0.45);
        canvas.drawPath(P.shifted(QPointF(0.55 * s, 0)), rim);
        canvas.restore();
        canvas.drawPath(P, outline);
        canvas.restore();
    }
    fillDown(canvas, plate.rect(), {0x8C000000u, 0x00000000u, 0x00000000u, 0x99000000u}, {0, 0.3, 0.7, 1});
}

void DragonhidePlate::paintStill(canvas::Canvas& canvas, const PlateShape& shape) {
    build(shape);
    const QRectF plate = shape.rect();
    // The soft underlay and the crisp hide are the same scales: drawn once at the still's own
    // resolution, they cost half as much.
    const QImage scales = rasterise(
        shape.size, [&](canvas::Canvas& c) { hide(c, shape); }, shape.pixelRatio);
    canvas.drawRect(plate, paintOf(0xFF04120Eu));
    // The alpha 0x40 lays the blurred hide at about a quarter strength over the whole plate, with
    // the masked crisp hide on top.
    canvas.saveLayer(plate, paintOf(0x40000000u));
    blurred(
        canvas, plate, [&] { drawImageOver(canvas, scales, plate); }, 1.5 * shape.scale());
    canvas.restore();
    canvas.saveLayer(plate, Paint());
    drawImageOver(canvas, scales, plate);
    Paint mask = gradientPaint(linear(QPointF(calmTo(shape), 0), QPointF(fullAt(shape), 0),
                                      {0x00000000u, 0x47000000u, 0xFF000000u}, {0, 0.4, 1}));
    mask.blendMode = BlendMode::DstIn;
    canvas.drawRect(plate, mask);
    canvas.restore();
}

// One cycle lasts 9 time units, and the sweep crosses in the first 5.2; for the rest there is no
// centre. At t = 11.6 the remainder is 2.6, so the sweep is halfway. Negative times are brought
// into the cycle too, and NaN yields no centre.
std::optional<double> DragonhidePlate::sweepCentre(const PlateShape& shape, double t) {
    double m = std::fmod(t, 9.0);
    if (m < 0) {
        m += 9;
    }
    const double p = m / 5.2;
    if (!(p < 1)) {
        return std::nullopt;
    }
    const double h = shape.height();
    const double from = calmTo(shape) - 2 * h;
    return from + (shape.width() + 4 * h - from) * p;
}

QImage DragonhidePlate::gloss(const PlateShape& shape) {
    // The texture's painter walks `scales_`, so the layout must match this plate before the
    // painter can run.
    build(shape);
    return texture(shape, QStringLiteral("gloss"), shape.size, [this, &shape](canvas::Canvas& canvas) {
        const QRectF plate = shape.rect();
        canvas.saveLayer(plate, Paint());
        Paint clear = paintOf(0xFF000000u);
        clear.blendMode = BlendMode::Clear;
        for (const Scale& scale : scales_) {
            const double W = scale.width;
            const double L = scale.height;
            canvas.save();
            canvas.translate(scale.anchor.x(), scale.anchor.y());
            canvas.rotate(scale.angle);
            // Clears the scale's full outline before adding its lit sliver, because a scale hides
            // the gloss of those it overlaps, just as in hide(). The order of `scales_` matters
            // here for the same reason.
            canvas.drawPath(DragonhidePlate::shape(W, L), clear);
            Path sliver;
            sliver.moveTo(-W / 2, 0);
            sliver.cubicTo(-0.56 * W, 0.45 * L, -0.3 * W, 0.86 * L, 0, L);
            sliver.lineTo(0, 0);
            sliver.close();
            canvas.drawPath(sliver,
                            verticalPaint(0.3 * L, L, {0x00FFFFFFu, 0xFFFFFFFFu, 0x99FFFFFFu}, {0, 0.6, 1}));
            canvas.restore();
        }
        canvas.restore();
        Paint fade = gradientPaint(
            linear(QPointF(calmTo(shape), 0), QPointF(fullAt(shape), 0), {0x00000000u, 0xFF000000u}));
        fade.blendMode = BlendMode::DstIn;
        canvas.drawRect(plate, fade);
        Paint soft = paintOf(0xFF000000u);
        soft.blendMode = BlendMode::DstIn;
        soft.maskFilter = glow(0.1 * shape.scale());
        // The blurred edge of this rectangle weakens the gloss slightly along the plate's border
        // in place of a hard cut.
        canvas.drawRect(plate, soft);
    });
}

void DragonhidePlate::paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) {
    build(shape);
    const std::optional<double> xc = sweepCentre(shape, t);
    if (!xc) {
        return;
    }
    const double h = shape.height();
    const QRectF plate = shape.rect();
    // The sweep's ramp is clear at both ends, so the gloss shows only where it runs from 1.5 h
    // before its centre to 1.5 h after (along its slant): on a plate that covers whole device pixels
    // the layer takes those columns (on whole pixels too) and no more, none once the sweep has left.
    // (Where the plate's edges cover pixels in part, the sweep leaves a trace of the gloss in them all
    // along, so the layer is the plate's.)
    QRectF lit = plate;
    if (const std::optional<QTransform> device = plainDevice(canvas)) {
        const QRectF onDevice = device->mapRect(plate);
        const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
        if (whole(onDevice.left()) && whole(onDevice.top()) && whole(onDevice.right()) &&
            whole(onDevice.bottom())) {
            // The ramp runs along the direction (3, 1), so its clear ends are slanted. Its start
            // crosses the bottom edge 2 h left of the centre, and its end crosses the top edge 5 h
            // / 3 right of it. At h = 60 that is 120 left and 100 right, with one unit to spare on
            // each side.
            const QRect columns =
                device->mapRect(QRectF(QPointF(*xc - 2 * h - 1, 0), QPointF(*xc + 5 * h / 3 + 1, h)))
                    .toAlignedRect()
                    .intersected(onDevice.toAlignedRect());
            lit = columns.isEmpty() ? QRectF() : device->inverted().mapRect(QRectF(columns));
        }
    }
    Paint plus;
    plus.blendMode = BlendMode::Plus;
    // The layer is added to what lies below, so the sweep brightens the hide and clear pixels
    // leave it unchanged.
    canvas.saveLayer(lit, plus);
    drawImageOver(canvas, gloss(shape), plate);
    // SrcIn replaces the gloss's white with the ramp's colours and keeps its alpha as the stencil,
    // so the gloss must already be in the layer.
    sweep_.blendMode = BlendMode::SrcIn;
    sweep_.shader =
        linear(QPointF(*xc - 1.5 * h, -0.5 * h), QPointF(*xc + 1.5 * h, 0.5 * h),
               {0x0012B5A8u, 0x4D1FC9B4u, 0x7A8FF0CCu, 0x59E8C060u, 0x00C99A3Cu}, {0, 0.3, 0.5, 0.72, 1});
    canvas.drawRect(plate, sweep_);
    canvas.restore();
}

std::unique_ptr<NameplateArt> makeSeaOfCloudsPlate() {
    return std::make_unique<SeaOfCloudsPlate>();
}

std::unique_ptr<NameplateArt> makeDragonhidePlate() {
    return std::make_unique<DragonhidePlate>();
}

}  // namespace zt::cosmetics
