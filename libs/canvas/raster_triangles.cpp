// Vertex batches and sprite atlases on the raster canvas, through the software triangle rasteriser.
//
// The triangles are drawn into a copy of the destination under them, one after the other with the
// paint's blend mode (so overlapping additive glows add up), and the copy is written back with QPainter,
// whose clip then applies.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "libs/canvas/canvas_log.h"
#include "libs/canvas/pixel_lanes.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/raster_canvas_p.h"
#include "libs/canvas/rasterizer.h"

namespace zt::canvas {

namespace {

struct PaintedSpans;

struct TriangleSource {
    const Shader* shader = nullptr;
    // The shader taken apart when it is an image (the glow sprites, atlases): sampled inline.
    std::optional<ImageSampler> image;
    Premul opaqueColor;  // the paint colour made opaque, the source without a shader
    float alpha = 1;
    BlendMode vertexMode = BlendMode::Modulate;
    BlendMode blendMode = BlendMode::SrcOver;
    const std::optional<ColorFilter>* filter = nullptr;
    // Where an atlas's image is not clear (kept with its shader), or none.
    const PaintedSpans* spans = nullptr;
};

// One triangle in device pixels with its sample points (local space, or image pixels for atlases) and
// premultiplied colours.
struct DeviceTriangle {
    FixedPoint p[3];
    QPointF sample[3];
    const Premul* color[3] = {nullptr, nullptr, nullptr};
};

// The pixels being drawn into, taken once per batch (QImage::bits() checks for sharing every call).
struct TilePixels {
    explicit TilePixels(QImage& tile, QPoint origin)
        : bits(tile.bits()), stride(tile.bytesPerLine()), origin(origin), bounds(origin, tile.size()) {}
    uchar* bits;
    qsizetype stride;
    QPoint origin;
    QRect bounds;
};

// Calls draw(std::integral_constant<BlendMode, mode>{}) when `mode` is one that `blendLanes` takes;
// false for the others, which the general path draws.
template <typename Draw>
bool withLaneBlend(BlendMode mode, Draw&& draw) {
    switch (mode) {
        case BlendMode::SrcOver:
            draw(std::integral_constant<BlendMode, BlendMode::SrcOver>{});
            return true;
        case BlendMode::Plus:
            draw(std::integral_constant<BlendMode, BlendMode::Plus>{});
            return true;
        case BlendMode::SrcATop:
            draw(std::integral_constant<BlendMode, BlendMode::SrcATop>{});
            return true;
        case BlendMode::DstOut:
            draw(std::integral_constant<BlendMode, BlendMode::DstOut>{});
            return true;
        default:
            return false;
    }
}

// A triangle of vertex colours alone (no shader, no filter) modulating the paint's colour, drawn with one
// of `blendLanes`'s modes: the curtains and meshes of the scenes, the clouds' soft shapes. The same sums
// per pixel as the general path below, set out for its one case, four channels at a time, so that the
// pixel step is inlined into the scan.
template <BlendMode kBlend>
[[gnu::flatten]] void drawColouredTriangle(const TilePixels& tile, const DeviceTriangle& t,
                                           const TriangleSource& src) {
    const Lanes c0 = lanesOf(*t.color[0]);
    const Lanes c1 = lanesOf(*t.color[1]);
    const Lanes c2 = lanesOf(*t.color[2]);
    const Lanes base = lanesOf(src.opaqueColor);
    const float alpha = src.alpha;
    bool stepped = false;
    Lanes vcStep{0, 0, 0, 0};
    rasterizeTriangleSpans(
        t.p[0], t.p[1], t.p[2], tile.bounds, [&](int y, int xa, int xb, const double* w, const double* d) {
            // The vertex colour is linear across the triangle: its value at the run's first pixel, and its
            // change per pixel, the same on every row.
            if (!stepped) {
                vcStep = c0 * float(d[0]) + c1 * float(d[1]) + c2 * float(d[2]);
                stepped = true;
            }
            const Lanes vc0 = c0 * float(w[0]) + c1 * float(w[1]) + c2 * float(w[2]);
            QRgb* row =
                reinterpret_cast<QRgb*>(tile.bits + tile.stride * (y - tile.origin.y())) - tile.origin.x();
            for (int x = xa; x <= xb; ++x) {
                const Lanes vc = vc0 + vcStep * float(x - xa);
                const Lanes s = (base * vc) * alpha;
                QRgb* px = row + x;
                if constexpr (kBlend == BlendMode::SrcOver) {
                    // An opaque source over: the destination's part is d × 0, an exact 0.
                    if (s[3] == 1.0f) {
                        *px = pixelOfLanes(s);
                        continue;
                    }
                }
                *px = pixelOfLanes(blendLanes<kBlend>(s, lanesOfPixel(*px)));
            }
        });
}

// Two neighbouring pixels (8 bytes) as `lanesOfPixel` converts each.
inline void lanesOfPixelPair(std::uint64_t pair, Lanes& first, Lanes& second) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i shorts = _mm_unpacklo_epi8(_mm_cvtsi64_si128(std::int64_t(pair)), zero);
    first = Lanes(_mm_cvtepi32_ps(_mm_unpacklo_epi16(shorts, zero))) * (1.0f / 255.0f);
    second = Lanes(_mm_cvtepi32_ps(_mm_unpackhi_epi16(shorts, zero))) * (1.0f / 255.0f);
}

// Texel steps and sample points closer than this to whole texels count as whole: a one-to-one draw's
// weights come out of the barycentric sums a few ulps off 0 or 1, which moves no sample by a byte.
constexpr double kWholeTexel = 1e-6;

// Where an image's pixels are not clear (alpha above 0): for each row its first and last such column, for
// each column its first and last such row (first above last where there is none).
struct PaintedSpans {
    int width = 0;
    int height = 0;
    std::vector<int> rowFirst, rowLast, columnFirst, columnLast;

    explicit PaintedSpans(const QImage& image) : width(image.width()), height(image.height()) {
        rowFirst.assign(size_t(height), width);
        rowLast.assign(size_t(height), -1);
        columnFirst.assign(size_t(width), height);
        columnLast.assign(size_t(width), -1);
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                if (qAlpha(row[x]) != 0) {
                    rowFirst[size_t(y)] = std::min(rowFirst[size_t(y)], x);
                    rowLast[size_t(y)] = x;
                    columnFirst[size_t(x)] = std::min(columnFirst[size_t(x)], y);
                    columnLast[size_t(x)] = y;
                }
            }
        }
    }
};

// Runs at most this long sample every pixel; longer ones along an atlas's rows or columns first leave out
// their clear ends.
constexpr int kTrimmedRun = 8;

// The two columns (or rows) a bilinear sample at v reads, clamped to [lo, hi) as the clamped sampler
// reads them (its floor); false beyond the range samples take.
bool clampedPair(double v, int lo, int hi, std::int64_t& a, std::int64_t& b) {
    const double f = v - 0.5;
    if (!(std::abs(f) < 1e9) || hi <= lo) {
        return false;
    }
    auto i = std::int64_t(f);
    if (double(i) > f) {
        --i;
    }
    a = std::clamp<std::int64_t>(i, lo, hi - 1);
    b = std::clamp<std::int64_t>(i + 1, lo, hi - 1);
    return true;
}

// For a run of `kEnd` samples of an atlas's image along its rows (`level`) or columns, stepping from
// `texel0` by `texelStep`, sampled clamped to `cell`: narrows [kFirst, kEnd) to the samples that may
// read a painted pixel; false when none may. Every sample left out reads only clear pixels, so it is
// clear and would have left its pixel as it is. Samples step monotonically, so the ones that may be
// painted are one stretch, found by halving with the very positions the run samples at.
bool paintedPartOf(const PaintedSpans& spans, const QRectF& cell, QPointF texel0, QPointF texelStep, bool level,
                   int& kFirst, int& kEnd) {
    const int n = kEnd;
    if (n <= kTrimmedRun) {
        return true;
    }
    // The cell's pixels, as the sampler clamps to them.
    const int lox = std::max(0, int(std::floor(cell.left())));
    const int loy = std::max(0, int(std::floor(cell.top())));
    const int hix = std::min(spans.width, int(std::ceil(cell.right())));
    const int hiy = std::min(spans.height, int(std::ceil(cell.bottom())));
    std::int64_t a = 0, b = 0;
    if (!(level ? clampedPair(texel0.y(), loy, hiy, a, b) : clampedPair(texel0.x(), lox, hix, a, b))) {
        return true;
    }
    const std::vector<int>& firsts = level ? spans.rowFirst : spans.columnFirst;
    const std::vector<int>& lasts = level ? spans.rowLast : spans.columnLast;
    const int first = std::min(firsts[size_t(a)], firsts[size_t(b)]);
    const int last = std::max(lasts[size_t(a)], lasts[size_t(b)]);
    if (first > last) {
        return false;
    }
    const double along0 = level ? texel0.x() : texel0.y();
    const double step = level ? texelStep.x() : texelStep.y();
    const int lo = level ? lox : loy;
    const int hi = level ? hix : hiy;
    std::int64_t p0 = 0, p1 = 0;
    const auto pairAt = [&](int k) { return clampedPair(along0 + step * double(k), lo, hi, p0, p1); };
    if (!pairAt(0) || !pairAt(n - 1)) {
        return true;  // beyond the range samples take at one end: sampled as they are
    }
    const auto reachesFirst = [&](int k) { return pairAt(k), p1 >= first; };
    const auto withinLast = [&](int k) { return pairAt(k), p0 <= last; };
    if (step == 0) {
        return reachesFirst(0) && withinLast(0);
    }
    const auto firstWhere = [n](auto&& holds) {
        int l = 0, h = n;
        while (l < h) {
            const int mid = l + (h - l) / 2;
            if (holds(mid)) {
                h = mid;
            } else {
                l = mid + 1;
            }
        }
        return l;
    };
    if (step > 0) {
        kFirst = firstWhere(reachesFirst);
        kEnd = firstWhere([&](int k) { return !withinLast(k); });
    } else {
        kFirst = firstWhere(withinLast);
        kEnd = firstWhere([&](int k) { return !reachesFirst(k); });
    }
    return kFirst < kEnd;
}

// A bilinear image sample (the glow sprites and atlases) modulated by the vertex colours, drawn with one
// of `blendLanes`'s modes: the same sums per pixel as the general path below, four channels at a time,
// with the four pixels round the sample read as bytes from the image (a quarter of the memory of converted
// ones).
// Where the image is drawn one to one at whole pixels (a soft ring's quarters round a centre on a pixel
// corner, turned by quarter turns), each sample is one texel, read alone.
template <BlendMode kBlend>
[[gnu::flatten]] void drawSampledTriangle(const TilePixels& tile, const DeviceTriangle& t,
                                          const TriangleSource& src, ImageSampler& image, const QRectF* cell) {
    const Premul* c0 = t.color[0];
    const Lanes l0 = c0 ? lanesOf(*t.color[0]) : Lanes{};
    const Lanes l1 = c0 ? lanesOf(*t.color[1]) : Lanes{};
    const Lanes l2 = c0 ? lanesOf(*t.color[2]) : Lanes{};
    const float alpha = src.alpha;
    const bool scaled = alpha != 1.0f;
    bool stepped = false;
    QPointF texelStep;
    Lanes vcStep{0, 0, 0, 0};
    // The whole-texel step along a row, when the step is one texel along an axis.
    bool unitStep = false;
    std::int64_t stepX = 0, stepY = 0;
    // Whether the texel step along a row has no vertical part, so that a run keeps to one height, or
    // no horizontal part (a quad turned a quarter), so that it keeps to one pair of columns.
    bool level = false;
    bool upright = false;
    rasterizeTriangleSpans(
        t.p[0], t.p[1], t.p[2], tile.bounds, [&](int y, int xa, int xb, const double* w, const double* d) {
            if (!stepped) {
                texelStep = image.texelStep(t.sample[0] * d[0] + t.sample[1] * d[1] + t.sample[2] * d[2]);
                if (c0) {
                    vcStep = l0 * float(d[0]) + l1 * float(d[1]) + l2 * float(d[2]);
                }
                const double sx = std::nearbyint(texelStep.x()), sy = std::nearbyint(texelStep.y());
                unitStep = std::abs(texelStep.x() - sx) < kWholeTexel && std::abs(texelStep.y() - sy) < kWholeTexel &&
                           std::abs(sx) + std::abs(sy) == 1;
                stepX = std::int64_t(sx);
                stepY = std::int64_t(sy);
                level = texelStep.y() == 0.0;
                upright = !level && texelStep.x() == 0.0;
                stepped = true;
            }
            const QPointF texel0 =
                image.texelPoint(t.sample[0] * w[0] + t.sample[1] * w[1] + t.sample[2] * w[2]);
            const Lanes vc0 = c0 ? l0 * float(w[0]) + l1 * float(w[1]) + l2 * float(w[2]) : Lanes{};
            QRgb* row =
                reinterpret_cast<QRgb*>(tile.bits + tile.stride * (y - tile.origin.y())) - tile.origin.x();
            // The texel under the run's first pixel when the run samples whole texels, as `quadAt` finds it.
            bool whole = false;
            std::int64_t wx0 = 0, wy0 = 0;
            if (unitStep) {
                const double fx = texel0.x() - 0.5, fy = texel0.y() - 0.5;
                const double rx = std::nearbyint(fx), ry = std::nearbyint(fy);
                whole = std::abs(fx - rx) < kWholeTexel && std::abs(fy - ry) < kWholeTexel &&
                        std::abs(rx) < 1e9 && std::abs(ry) < 1e9;
                wx0 = std::int64_t(rx);
                wy0 = std::int64_t(ry);
            }
            // At a texel's centre the quad's weights are 0: its first pixel is the sample. When the quads at
            // both ends of the run are inside, so is every one between (the texels lie on a line), and the
            // run walks the texels by pointer.
            const auto texelQuad = [&](int k) {
                return image.quadAt(QPointF(double(wx0 + stepX * k) + 0.5, double(wy0 + stepY * k) + 0.5));
            };
            // The texels walked by pointer: those of the run's samples texelFrom..texelTo.
            const QRgb* texel = nullptr;
            std::ptrdiff_t texelDelta = 0;
            int texelFrom = 0;
            int texelTo = xb - xa;
            if (whole) {
                const int last = xb - xa;
                const bool firstInside = texelQuad(0).inside;
                const bool lastInside = texelQuad(last).inside;
                if (firstInside != lastInside) {
                    // The texels lie on a line, so the quads inside are one stretch from the inside end
                    // (a quarter's last texel's quad reaches past the image): found by halving.
                    int in = firstInside ? 0 : last;
                    int out = firstInside ? last : 0;
                    while (std::abs(out - in) > 1) {
                        const int mid = in + (out - in) / 2;
                        (texelQuad(mid).inside ? in : out) = mid;
                    }
                    texelFrom = firstInside ? 0 : in;
                    texelTo = firstInside ? in : last;
                }
                if (firstInside || lastInside) {
                    const ImageSampler::Quad from = texelQuad(texelFrom);
                    texel = from.row;
                    texelDelta = std::ptrdiff_t(stepX) + std::ptrdiff_t(stepY) * (from.next - from.row);
                }
            }
            const bool texelRun = texel != nullptr && texelFrom == 0 && texelTo == xb - xa;
            // A run along the image's rows (an upright quad, as the soft discs are) samples two rows
            // throughout: found once.
            const ImageSampler::Rows rows = level && !texelRun ? image.rowsAt(texel0.y()) : ImageSampler::Rows();
            const ImageSampler::Columns columns =
                upright && !texelRun ? image.columnsAt(texel0.x()) : ImageSampler::Columns();
            int kFirst = 0;
            int kEnd = xb - xa + 1;
            if (src.spans && cell && (level || upright) &&
                !paintedPartOf(*src.spans, *cell, texel0, texelStep, level, kFirst, kEnd)) {
                return;
            }
            // A sample modulated by the vertex colours and the paint's alpha, blended into pixel x.
            const auto lay = [&](Lanes s, int k, int x) {
                if (c0) {
                    s = s * (vc0 + vcStep * float(k));
                }
                if (scaled) {
                    s = s * alpha;
                }
                QRgb* px = row + x;
                if constexpr (kBlend == BlendMode::SrcOver) {
                    // An opaque source over: the destination's part is d × 0, an exact 0.
                    if (s[3] == 1.0f) {
                        *px = pixelOfLanes(s);
                        return;
                    }
                }
                *px = pixelOfLanes(blendLanes<kBlend>(s, lanesOfPixel(*px)));
            };
            // The bilinear sample of an inside quad; false where its four pixels are clear.
            const auto quadSample = [](const QRgb* upperRow, const QRgb* lowerRow, float wx, float wy, Lanes& s) {
                std::uint64_t upper, lower;
                std::memcpy(&upper, upperRow, sizeof upper);
                std::memcpy(&lower, lowerRow, sizeof lower);
                // Clear pixels blend to clear, and a clear source leaves the pixel as it is.
                if (((upper | lower) & 0xFF000000FF000000ull) == 0) {
                    return false;
                }
                if (upper == lower && std::uint32_t(upper) == std::uint32_t(upper >> 32)) {
                    // Four equal texels (a disc's inside): each lerp adds an exact 0, so the sample is
                    // the texel.
                    s = lanesOfPixel(QRgb(upper));
                } else {
                    Lanes q00, q10, q01, q11;
                    lanesOfPixelPair(upper, q00, q10);
                    lanesOfPixelPair(lower, q01, q11);
                    const Lanes top = q00 + (q10 - q00) * wx;
                    const Lanes bottom = q01 + (q11 - q01) * wx;
                    s = top + (bottom - top) * wy;
                }
                return true;
            };
            // Runs along the image's rows or down its columns with their two rows (columns) inside, the
            // soft rings' quarters and the upright sprites: the loop of the general one below for that
            // case alone, so that it keeps its values in registers. The same sums in the same order.
            if (!whole && level && rows.inside) {
                const auto* upperRow = reinterpret_cast<const QRgb*>(rows.row);
                const auto* lowerRow = reinterpret_cast<const QRgb*>(rows.next);
                for (int x = xa + kFirst; x < xa + kEnd; ++x) {
                    const int k = x - xa;
                    Lanes s;
                    std::int64_t x0 = 0;
                    float wx = 0;
                    if (image.columnAt(texel0.x() + texelStep.x() * double(k), x0, wx)) {
                        if (!quadSample(upperRow + x0, lowerRow + x0, wx, rows.wy, s)) {
                            continue;
                        }
                    } else {
                        s = lanesOf(image.atTexel(texel0 + texelStep * double(k)));
                    }
                    if (isClear(s)) {
                        continue;
                    }
                    lay(s, k, x);
                }
                return;
            }
            if (!whole && upright && columns.inside) {
                for (int x = xa + kFirst; x < xa + kEnd; ++x) {
                    const int k = x - xa;
                    Lanes s;
                    std::int64_t y0 = 0;
                    float wy = 0;
                    if (image.rowAt(texel0.y() + texelStep.y() * double(k), y0, wy)) {
                        if (!quadSample(reinterpret_cast<const QRgb*>(image.rowBits(y0)) + columns.x0,
                                        reinterpret_cast<const QRgb*>(image.rowBits(y0 + 1)) + columns.x0, columns.wx,
                                        wy, s)) {
                            continue;
                        }
                    } else {
                        s = lanesOf(image.atTexel(texel0 + texelStep * double(k)));
                    }
                    if (isClear(s)) {
                        continue;
                    }
                    lay(s, k, x);
                }
                return;
            }
            for (int x = xa + kFirst; x < xa + kEnd; ++x) {
                const int k = x - xa;
                Lanes s;
                const bool onTexel = texel != nullptr && k >= texelFrom && k <= texelTo;
                const ImageSampler::Quad one = whole && !onTexel ? texelQuad(k) : ImageSampler::Quad();
                if (onTexel || one.inside) {
                    const QRgb sample = onTexel ? texel[texelDelta * (k - texelFrom)] : one.row[0];
                    if ((sample >> 24) == 0) {
                        continue;
                    }
                    s = lanesOfPixel(sample);
                } else {
                    ImageSampler::Quad quad;
                    if (level) {
                        // The rows are the run's; only the columns move.
                        std::int64_t x0 = 0;
                        if (rows.inside &&
                            image.columnAt(texel0.x() + texelStep.x() * double(k), x0, quad.wx)) {
                            quad.row = reinterpret_cast<const QRgb*>(rows.row) + x0;
                            quad.next = reinterpret_cast<const QRgb*>(rows.next) + x0;
                            quad.wy = rows.wy;
                            quad.inside = true;
                        }
                    } else if (upright) {
                        // The columns are the run's; only the rows move.
                        std::int64_t y0 = 0;
                        if (columns.inside && image.rowAt(texel0.y() + texelStep.y() * double(k), y0, quad.wy)) {
                            quad.row = reinterpret_cast<const QRgb*>(image.rowBits(y0)) + columns.x0;
                            quad.next = reinterpret_cast<const QRgb*>(image.rowBits(y0 + 1)) + columns.x0;
                            quad.wx = columns.wx;
                            quad.inside = true;
                        }
                    } else {
                        quad = image.quadAt(texel0 + texelStep * double(k));
                    }
                    if (quad.inside) {
                        if (!quadSample(quad.row, quad.next, quad.wx, quad.wy, s)) {
                            continue;
                        }
                    } else {
                        s = lanesOf(image.atTexel(texel0 + texelStep * double(k)));
                    }
                    if (isClear(s)) {
                        continue;
                    }
                }
                lay(s, k, x);
            }
        });
}

void drawTriangle(const TilePixels& tile, const DeviceTriangle& t, TriangleSource& src, bool localSamples,
                  const QRectF* clamp) {
    if (!src.image && !src.shader && !*src.filter && t.color[0] && src.vertexMode == BlendMode::Modulate &&
        withLaneBlend(src.blendMode, [&](auto mode) { drawColouredTriangle<decltype(mode)::value>(tile, t, src); })) {
        return;
    }
    if (src.image && src.image->bilinear() && !*src.filter &&
        (!t.color[0] || src.vertexMode == BlendMode::Modulate)) {
        src.image->clampTo(localSamples ? nullptr : clamp);
        if (withLaneBlend(src.blendMode,
                          [&](auto mode) {
                              drawSampledTriangle<decltype(mode)::value>(tile, t, src, *src.image,
                                                                         localSamples ? nullptr : clamp);
                          })) {
            return;
        }
    }
    const QRect& bounds = tile.bounds;
    const QPoint& tileOrigin = tile.origin;
    uchar* bits = tile.bits;
    const qsizetype stride = tile.stride;
    ImageSampler* image = src.image ? &*src.image : nullptr;
    if (image) {
        image->clampTo(localSamples ? nullptr : clamp);
    }
    // Over and plus leave a pixel as it is under a clear source (the values convert back exactly), and
    // modulating a clear image sample by the vertex colours keeps it clear.
    const bool clearKeeps = !*src.filter && (!t.color[0] || src.vertexMode == BlendMode::Modulate) &&
                            (src.blendMode == BlendMode::SrcOver || src.blendMode == BlendMode::Plus);
    const Premul* c0 = t.color[0];
    const Premul* c1 = t.color[1];
    const Premul* c2 = t.color[2];
    const bool modulate = src.vertexMode == BlendMode::Modulate;
    const bool scaled = src.alpha != 1.0f;
    // Read once: the pixel writes below could alias them as far as the compiler knows.
    const BlendMode blendMode = src.blendMode;
    const BlendMode vertexMode = src.vertexMode;
    const float alpha = src.alpha;
    const Premul opaqueColor = src.opaqueColor;
    const ColorFilter* filter = *src.filter ? &**src.filter : nullptr;
    const Shader* shader = src.shader;
    bool stepped = false;
    QPointF step;
    QPointF texelStep;
    Premul vcStep;
    // Flattened, so the image sample is inlined into the pixel loop.
    rasterizeTriangleSpans(t.p[0], t.p[1], t.p[2], bounds, [&](int y, int xa, int xb, const double* w,
                                                               const double* d) __attribute__((flatten)) {
        // The sample point and the vertex colour are linear across the triangle: their value at the
        // run's first pixel, and their change per pixel, which is the same on every row.
        if (!stepped) {
            step = t.sample[0] * d[0] + t.sample[1] * d[1] + t.sample[2] * d[2];
            if (image) {
                texelStep = image->texelStep(step);
            }
            if (c0) {
                const float d0 = float(d[0]), d1 = float(d[1]), d2 = float(d[2]);
                vcStep = {c0->r * d0 + c1->r * d1 + c2->r * d2, c0->g * d0 + c1->g * d1 + c2->g * d2,
                          c0->b * d0 + c1->b * d1 + c2->b * d2, c0->a * d0 + c1->a * d1 + c2->a * d2};
            }
            stepped = true;
        }
        const QPointF at0 = t.sample[0] * w[0] + t.sample[1] * w[1] + t.sample[2] * w[2];
        const QPointF texel0 = image ? image->texelPoint(at0) : QPointF();
        Premul vc0;
        if (c0) {
            const float w0 = float(w[0]), w1 = float(w[1]), w2 = float(w[2]);
            vc0 = {c0->r * w0 + c1->r * w1 + c2->r * w2, c0->g * w0 + c1->g * w1 + c2->g * w2,
                   c0->b * w0 + c1->b * w1 + c2->b * w2, c0->a * w0 + c1->a * w1 + c2->a * w2};
        }
        QRgb* row = reinterpret_cast<QRgb*>(bits + stride * (y - tileOrigin.y())) - tileOrigin.x();
        for (int x = xa; x <= xb; ++x) {
            const double k = x - xa;
            Premul s = opaqueColor;
            if (image) {
                s = image->atTexel(texel0 + texelStep * k);
                if (clearKeeps && s.a == 0 && s.r == 0 && s.g == 0 && s.b == 0) {
                    continue;
                }
            } else if (shader) {
                const QPointF at = at0 + step * k;
                s = localSamples ? shader->sample(at) : shader->sampleShaderSpace(at, clamp);
            }
            if (c0) {
                const float kf = float(k);
                const Premul vc{vc0.r + vcStep.r * kf, vc0.g + vcStep.g * kf, vc0.b + vcStep.b * kf,
                                vc0.a + vcStep.a * kf};
                s = modulate ? s * vc : blend(vertexMode, s, vc);
            }
            if (scaled) {
                s = s.scaled(alpha);
            }
            if (filter) {
                s = filter->apply(s);
            }
            QRgb* px = row + x;
            if (blendMode == BlendMode::SrcOver) {
                // The common case, without the general dispatch.
                const Premul d = Premul::fromRgb(*px);
                const float k1 = 1.0f - s.a;
                *px = Premul{s.r + d.r * k1, s.g + d.g * k1, s.b + d.b * k1, s.a + d.a * k1}.toRgb();
            } else if (blendMode == BlendMode::Plus) {
                // The glows' mode, written out as `blend` has it.
                const Premul d = Premul::fromRgb(*px);
                *px = Premul{std::min(1.0f, s.r + d.r), std::min(1.0f, s.g + d.g), std::min(1.0f, s.b + d.b),
                             std::min(1.0f, s.a + d.a)}
                          .toRgb();
            } else {
                *px = blend(blendMode, s, Premul::fromRgb(*px)).toRgb();
            }
        }
    });
}

TriangleSource sourceFor(const Paint& paint, BlendMode vertexMode, bool localSamples,
                         bool keepTexels = false) {
    TriangleSource src;
    src.shader = paint.shader && paint.shader->isValid() ? paint.shader.get() : nullptr;
    if (src.shader) {
        src.image = src.shader->imageSampler(localSamples, keepTexels);
    }
    src.opaqueColor = Premul::fromColor(paint.color.opaque());
    src.alpha = float(paint.color.opacity());
    src.vertexMode = vertexMode;
    src.blendMode = paint.blendMode;
    src.filter = &paint.colorFilter;
    return src;
}

QRectF boundsOf(const std::vector<QPointF>& points) {
    if (points.empty()) {
        return {};
    }
    double x0 = points[0].x(), x1 = x0, y0 = points[0].y(), y1 = y0;
    for (const QPointF& p : points) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

// Device positions of local points, and the same snapped for the rasteriser; not valid for points behind
// a perspective's eye and for points the rasteriser cannot take. The lists are kept per thread, so a
// batch drawn every frame allocates nothing.
struct DevicePoints {
    std::vector<QPointF> points;
    std::vector<FixedPoint> fixed;
    std::vector<char> valid;
};

DevicePoints& toDevice(const QTransform& m, const std::vector<QPointF>& local) {
    thread_local DevicePoints out;
    // Every entry is written below: sized, not filled.
    out.points.resize(local.size());
    out.fixed.resize(local.size());
    out.valid.resize(local.size());
    const bool projective = m.type() == QTransform::TxProject;
    // QTransform::map's sums for an affine matrix, inline (its call is most of this loop's time).
    const double m11 = m.m11(), m12 = m.m12(), m21 = m.m21(), m22 = m.m22(), dx = m.dx(), dy = m.dy();
    for (size_t i = 0; i < local.size(); ++i) {
        QPointF p;
        if (projective) {
            const double w = m.m13() * local[i].x() + m.m23() * local[i].y() + m.m33();
            if (!(w > 1e-9)) {
                out.points[i] = QPointF();
                out.valid[i] = 0;
                continue;
            }
            p = m.map(local[i]);
        } else {
            const double x = local[i].x(), y = local[i].y();
            p = QPointF(m11 * x + m21 * y + dx, m12 * x + m22 * y + dy);
        }
        out.points[i] = p;
        // Not finite, or beyond the rasteriser's range: draws nothing but still counts towards the bounds
        // (the range check fails for both).
        out.valid[i] = char(snapToFixed(p, out.fixed[i]));
    }
    return out;
}

// The image shader of an atlas and where its image is painted: the same atlases are drawn frame after
// frame (the soft rings' quarters), so each thread keeps the last few instead of taking an image apart
// on every draw. An image's cache key changes with its pixels, so what is kept is never that of older
// pixels. At most 16 atlases and 4 MiB of images a thread (the images are shared with their owners, so
// this is what is kept alive past them); a larger atlas is sampled without its spans.
struct AtlasSource {
    std::shared_ptr<const Shader> shader;
    std::shared_ptr<const PaintedSpans> spans;
};

AtlasSource atlasSource(const QImage& atlas, FilterQuality quality) {
    struct Kept {
        qint64 key;
        FilterQuality quality;
        qsizetype bytes;
        AtlasSource source;
    };
    constexpr size_t kMaxKept = 16;
    constexpr qsizetype kMaxBytes = qsizetype(4) << 20;
    thread_local std::vector<Kept> kept;
    const qint64 key = atlas.cacheKey();
    for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i].key == key && kept[i].quality == quality) {
            std::rotate(kept.begin(), kept.begin() + std::ptrdiff_t(i), kept.begin() + std::ptrdiff_t(i) + 1);
            return kept.front().source;
        }
    }
    AtlasSource source{Shader::image(atlas, TileMode::Clamp, TileMode::Clamp, quality), nullptr};
    const qsizetype bytes = atlas.sizeInBytes();
    if (!source.shader->isValid() || bytes > kMaxBytes) {
        return source;
    }
    source.spans = std::make_shared<const PaintedSpans>(
        atlas.format() == QImage::Format_ARGB32_Premultiplied
            ? atlas
            : atlas.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    kept.insert(kept.begin(), Kept{key, quality, bytes, source});
    qsizetype total = 0;
    size_t n = 0;
    while (n < kept.size() && n < kMaxKept && total + kept[n].bytes <= kMaxBytes) {
        total += kept[n].bytes;
        ++n;
    }
    kept.resize(n);
    return source;
}

}  // namespace

void RasterCanvas::composePixels(const QRect& rect,
                                 const std::function<void(QImage& pixels, QPoint topLeft)>& compose) {
    if (d_->ended || d_->device().discard) {
        return;
    }
    const QRect region = rect.intersected(d_->writableRect());
    if (region.isEmpty()) {
        return;
    }
    d_->softwareComposite(region, [&](QImage& image) { compose(image, region.topLeft()); });
}

QTransform RasterCanvas::pixelMatrix() const {
    return d_->deviceMatrix();
}

bool RasterCanvas::clipsOnWholePixels() const {
    const auto& clips = d_->state().clips;
    return std::all_of(clips.begin(), clips.end(), [](const RasterClip& c) { return c.rect.has_value(); });
}

void RasterCanvas::drawVertices(const Vertices& vertices, BlendMode vertexMode, const Paint& paint) {
    if (d_->ended || d_->device().discard || !vertices.isValid() || vertices.triangleCount() == 0) {
        return;
    }
    if (paint.shader && !paint.shader->isValid()) {
        return;
    }
    if (paint.imageFilter) {
        const FilteredDraw split = splitFilter(paint);
        saveLayer(std::nullopt, split.layer);
        drawVertices(vertices, vertexMode, split.inner);
        restore();
        return;
    }
    const DevicePoints& device = toDevice(d_->deviceMatrix(), vertices.positions());
    const std::vector<char>& valid = device.valid;
    const QRect region = alignedWithin(boundsOf(device.points), d_->writableRect(), 1)
                             .adjusted(-1, -1, 1, 1)
                             .intersected(d_->writableRect());
    if (region.isEmpty()) {
        return;
    }
    // A vertex batch's image shader is the same sprite frame after frame: its pixels are kept converted.
    TriangleSource src = sourceFor(paint, vertexMode, true, true);
    const std::vector<QPointF>& samples =
        vertices.hasTextureCoordinates() ? vertices.textureCoordinates() : vertices.positions();
    const std::vector<Premul>& colors = vertices.colors();
    const std::vector<int>& tris = vertices.triangles();
    // Vertex colours alone over the paint's colour (curtains, rays, soft lines): the kind is the batch's,
    // so it is chosen once here rather than for each of its many small triangles.
    const bool coloured = !src.image && !src.shader && !*src.filter && !colors.empty() &&
                          vertexMode == BlendMode::Modulate;
    d_->softwareComposite(region, [&](QImage& image) {
        const TilePixels tile(image, region.topLeft());
        DeviceTriangle t;
        // Calls draw(t) for each triangle whose vertices are all drawable, with its points and colours
        // (and sample points where `withSamples`).
        const auto each = [&](auto&& draw, bool withSamples) {
            for (size_t i = 0; i + 2 < tris.size(); i += 3) {
                const int idx[3] = {tris[i], tris[i + 1], tris[i + 2]};
                if (!valid[size_t(idx[0])] || !valid[size_t(idx[1])] || !valid[size_t(idx[2])]) {
                    continue;
                }
                for (int k = 0; k < 3; ++k) {
                    t.p[k] = device.fixed[size_t(idx[k])];
                    t.color[k] = colors.empty() ? nullptr : &colors[size_t(idx[k])];
                    if (withSamples) {
                        t.sample[k] = samples[size_t(idx[k])];
                    }
                }
                draw(t);
            }
        };
        const bool drawn = coloured && withLaneBlend(src.blendMode, [&](auto mode) {
            each([&](const DeviceTriangle& d) { drawColouredTriangle<decltype(mode)::value>(tile, d, src); }, false);
        });
        if (!drawn) {
            each([&](const DeviceTriangle& d) { drawTriangle(tile, d, src, true, nullptr); }, true);
        }
    });
}

void RasterCanvas::drawAtlas(const QImage& atlas, std::span<const RSTransform> transforms,
                             std::span<const QRectF> rects, std::span<const Color> colors,
                             BlendMode colorMode, const std::optional<QRectF>& cullRect, const Paint& input) {
    Q_UNUSED(cullRect);
    if (d_->ended || d_->device().discard || atlas.isNull() || rects.empty()) {
        return;
    }
    if (transforms.size() != rects.size() || (!colors.empty() && colors.size() != rects.size())) {
        qCWarning(lcCanvas) << "Atlas not drawn:" << transforms.size() << "transforms," << rects.size()
                            << "rectangles and" << colors.size() << "colours do not match";
        return;
    }
    if (input.imageFilter) {
        const FilteredDraw split = splitFilter(input);
        saveLayer(std::nullopt, split.layer);
        drawAtlas(atlas, transforms, rects, colors, colorMode, cullRect, split.inner);
        restore();
        return;
    }
    Paint paint = input;
    const AtlasSource kept = atlasSource(atlas, paint.filterQuality);
    paint.shader = kept.shader;
    if (!paint.shader->isValid()) {
        return;
    }
    const QTransform toDeviceMatrix = d_->deviceMatrix();
    const size_t n = rects.size();
    std::vector<QPointF> corners;
    corners.reserve(4 * n);
    for (size_t i = 0; i < n; ++i) {
        const QTransform place = transforms[i].toQTransform();
        const double w = rects[i].width();
        const double h = rects[i].height();
        for (const QPointF& p : {QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)}) {
            corners.push_back(place.map(p));
        }
    }
    const DevicePoints& device = toDevice(toDeviceMatrix, corners);
    const std::vector<char>& valid = device.valid;
    const QRect region = alignedWithin(boundsOf(device.points), d_->writableRect(), 1)
                             .adjusted(-1, -1, 1, 1)
                             .intersected(d_->writableRect());
    if (region.isEmpty()) {
        return;
    }
    TriangleSource src = sourceFor(paint, colorMode, false);
    src.spans = kept.spans.get();
    std::vector<Premul> tints(colors.size());
    for (size_t i = 0; i < colors.size(); ++i) {
        tints[i] = Premul::fromColor(colors[i]);
    }
    d_->softwareComposite(region, [&](QImage& image) {
        const TilePixels tile(image, region.topLeft());
        for (size_t i = 0; i < n; ++i) {
            const QRectF& r = rects[i];
            const QPointF uv[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
            const size_t base = 4 * i;
            if (!valid[base] || !valid[base + 1] || !valid[base + 2] || !valid[base + 3]) {
                continue;
            }
            const Premul* tint = tints.empty() ? nullptr : &tints[i];
            for (const auto& tri : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
                DeviceTriangle t;
                for (int k = 0; k < 3; ++k) {
                    t.p[k] = device.fixed[base + size_t(tri[size_t(k)])];
                    t.sample[k] = uv[tri[size_t(k)]];
                    t.color[k] = tint;
                }
                drawTriangle(tile, t, src, false, &r);
            }
        }
    });
}

}  // namespace zt::canvas
