#include "core/cosmetics/borders/spun_ring_pixels.h"

#include <emmintrin.h>

#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <type_traits>

#include "core/cosmetics/borders/ring_pixels.h"
#include "core/cosmetics/bubble_pixels.h"
#include "core/cosmetics/cosmetic_art.h"
#include "libs/canvas/pixel_arithmetic.h"

namespace zt::cosmetics {

namespace {

constexpr double kTwoPi = 2 * M_PI;
constexpr double kPhaseUnit = 4294967296.0;  // a full turn as a 32-bit phase

// A fraction of a turn as a 32-bit phase, so that differences wrap by themselves.
quint32 phaseOf(double turns) {
    double u = turns - std::floor(turns);
    if (!(u < 1)) {
        u = 0;
    }
    return quint32(std::uint64_t(u * kPhaseUnit));
}

// The table entry for a 16-bit phase, rounded as the canvas rounds a turn onto its 1024 entries.
inline int entryOf(quint16 phase) {
    return int((quint32(phase) * 1023u + 0x8000u) >> 16);
}

// `x` × `a` / 255 for one byte, rounded as the engine rounds it.
inline quint32 byteScale(quint32 x, quint32 a) {
    const quint32 t = x * a + 0x80u;
    return (t + (t >> 8)) >> 8;
}

// Every channel of a + b, saturated.
inline quint32 plus(quint32 a, quint32 b) {
    return quint32(_mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(int(a)), _mm_cvtsi32_si128(int(b)))));
}

// One layer's part in a frame: its colours, its turning coverage (none: the kept one), opacity, turn, and
// whether it is laid over (else added).
struct LayerFrame {
    const quint32* table = nullptr;
    const uchar* mask = nullptr;
    quint32 opacity = 0;
    quint16 turned = 0;
    bool over = true;
    // An added turning stroke that blends with whatever the layers below left, as the engine adds it
    // (the rings go onto clear pixels), not only over an opaque pixel.
    bool blendsAll = false;
};

// The covered pixels coloured by `N` layers in order into `laid` (and what the added layers add over a
// translucent pixel into `added`, when there is one). An added turning stroke over an opaque pixel is
// blended as the engine adds a filled path under coverage: the sum, saturated, then mixed with the pixel
// by the coverage; any other added layer (a soft ring's mesh) adds its colour scaled by its coverage, as
// the canvas's triangles add. The layer count is fixed per call, so the layer loop unrolls.
template <int N>
void colourPixels(const quint32* index, const quint16* phase, const quint8* coverage, size_t count,
                  const std::array<LayerFrame, SpunRingPixels::kMaxLayers>& layers, quint32* laid,
                  quint32* added) {
    for (size_t k = 0; k < count; ++k, coverage += N) {
        const quint32 at = index[k];
        const quint16 turn = phase[k];
        quint32 d = 0;
        quint32 extra = 0;
        for (int i = 0; i < N; ++i) {
            const LayerFrame& layer = layers[size_t(i)];
            const quint32 covered =
                layer.mask != nullptr ? (coverage[i] != 0 ? layer.mask[at] : 0u) : coverage[i];
            if (covered == 0) {
                continue;
            }
            const quint32 colour = layer.table[entryOf(quint16(turn - layer.turned))];
            if (!layer.over && layer.mask != nullptr && (layer.blendsAll || (d >> 24) == 255)) {
                const quint32 sum = plus(d, canvas::byteMul(colour, layer.opacity));
                d = covered == 255 ? sum : canvas::interpolate255(sum, covered, d, 255u - covered);
                continue;
            }
            const quint32 a = byteScale(covered, layer.opacity);
            if (a == 0) {
                continue;
            }
            const quint32 src = canvas::byteMul(colour, a);
            if (layer.over) {
                d = canvas::sourceOver(src, d);
            } else {
                extra = plus(extra, src);
            }
        }
        laid[at] = d;
        if (added != nullptr) {
            added[at] = extra;
        }
    }
}

constexpr int kBandRows = 24;  // under the rows at which the engine hands a blend to its thread pool
constexpr int kRunGap = 8;     // empty columns worth a second draw

}  // namespace

struct SpunRingPixels::Place {
    ringpx::DevicePlace at;
    QRect rect;  // device pixels, relative to the base
    // Of the images, the pixels some layer covers: bands of rows, each cut into the runs of columns it
    // covers (a ring's middle rows are two short runs), laid one by one so the engine blends no empty
    // pixels, and each band short enough that it blends it on this thread.
    std::vector<QRect> runs;
    // Per covered pixel: where it is in the images and masks (rows of `stride`), its centre's angle
    // round the centre (a 16-bit turn), and each layer's coverage (`layers` bytes a pixel).
    int stride = 0;
    std::vector<quint32> index;
    std::vector<quint16> phase;
    std::vector<quint8> coverage;
    // Per layer turning its shape: the stroke's outline about the origin flattened as the engine
    // flattens its fill at this scale (in the outline's own units, so the same points at every turn),
    // each contour's first point, and its coverage this frame.
    std::vector<std::vector<QPointF>> outlines;
    std::vector<std::vector<size_t>> contours;
    std::vector<QImage> masks;
    QImage laid;   // the layers laid over
    QImage added;  // what the additive layers add where the others leave the pixel translucent
};

namespace {

// The bands and runs of the pixels at `indices` (into a `width` × `height` image), as `Place::runs`.
std::vector<QRect> runsOf(const std::vector<quint32>& indices, int width, int height) {
    std::vector<QRect> runs;
    std::vector<char> used(size_t(width) * size_t((height + kBandRows - 1) / kBandRows), 0);
    for (const quint32 i : indices) {
        used[size_t(int(i) / width / kBandRows) * size_t(width) + size_t(int(i) % width)] = 1;
    }
    for (int band = 0; band * kBandRows < height; ++band) {
        const char* row = &used[size_t(band) * size_t(width)];
        const int top = band * kBandRows;
        const int rows = std::min(kBandRows, height - top);
        int x = 0;
        while (x < width) {
            while (x < width && !row[x]) {
                ++x;
            }
            if (x == width) {
                break;
            }
            const int left = x;
            int right = x;
            int gap = 0;
            for (; x < width && gap <= kRunGap; ++x) {
                if (row[x]) {
                    right = x;
                    gap = 0;
                } else {
                    ++gap;
                }
            }
            x = right + 1;
            runs.emplace_back(left, top, right - left + 1, rows);
        }
    }
    return runs;
}

}  // namespace

SpunRingPixels::SpunRingPixels() {
    overPaint_.filterQuality = canvas::FilterQuality::None;
    overPaint_.color = 0xFFFFFFFFu;
    plusPaint_.color = 0xFFFFFFFFu;
    plusPaint_.filterQuality = canvas::FilterQuality::None;
    plusPaint_.blendMode = canvas::BlendMode::Plus;
}

SpunRingPixels::~SpunRingPixels() = default;

void SpunRingPixels::reset(double half, std::vector<Layer> layers) {
    if (layers.size() > size_t(kMaxLayers)) {
        throw std::invalid_argument("SpunRingPixels: too many layers");
    }
    overLayers_ = 0;
    for (const Layer& layer : layers) {
        if (!layer.sweep || !layer.paint) {
            throw std::invalid_argument("SpunRingPixels: a layer without a ring or a sweep");
        }
        if (!layer.additive) {
            if (overLayers_ != int(&layer - layers.data())) {
                throw std::invalid_argument("SpunRingPixels: additive layers come last");
            }
            ++overLayers_;
        }
    }
    half_ = half;
    layers_ = std::move(layers);
    tables_.assign(layers_.size(), {});
    for (size_t i = 0; i < layers_.size(); ++i) {
        const ringpx::SweepTable table(*layers_[i].sweep);
        for (int e = 0; e < ringpx::SweepTable::kSize; ++e) {
            tables_[i][size_t(e)] = table.at(double(e) / (ringpx::SweepTable::kSize - 1)).toRgb();
        }
    }
    places_.clear();
}

qsizetype SpunRingPixels::bytes() const {
    qsizetype total = 0;
    for (const auto& p : places_) {
        total += p->laid.sizeInBytes() + p->added.sizeInBytes() +
                 qsizetype(p->index.capacity() * sizeof(quint32) + p->phase.capacity() * sizeof(quint16) +
                           p->coverage.capacity());
        for (const QImage& mask : p->masks) {
            total += mask.sizeInBytes();
        }
    }
    return total;
}

SpunRingPixels::Place* SpunRingPixels::placeFor(canvas::Canvas& canvas, QPointF centre) {
    if (layers_.empty()) {
        return nullptr;
    }
    const std::optional<ringpx::DevicePlace> at = ringpx::placeOn(canvas, centre);
    if (!at) {
        return nullptr;
    }
    const QRect rect = at->around(half_);
    if (rect.width() > kMaxSide || rect.height() > kMaxSide || rect.isEmpty()) {
        return nullptr;
    }
    // A stroke at most a device pixel wide is laid by the engine's hairline stroker, not filled from its
    // outline: the canvas draws those.
    for (const Layer& layer : layers_) {
        if (layer.strokeRadius > 0 && !(layer.stroke.strokeWidth * at->scale > 1)) {
            return nullptr;
        }
    }
    if (Place* kept = ringpx::keptPlace(places_, *at, centre, size_t(kPlaces))) {
        return kept;
    }
    auto place = std::make_unique<Place>();
    Place& p = *place;
    p.at = *at;
    p.rect = rect;
    std::vector<QImage> coverages;
    coverages.reserve(layers_.size());
    for (const Layer& layer : layers_) {
        coverages.push_back(ringpx::bake(*at, rect, [&](canvas::Canvas& k) {
            k.save();
            k.translate(centre.x(), centre.y());
            layer.paint(k);
            k.restore();
        }));
    }
    const int side = rect.width();
    // Rows of whole words, so a pixel's place is y × stride + x in the images and the masks alike.
    p.stride = (side + 3) & ~3;
    p.outlines.resize(layers_.size());
    p.contours.resize(layers_.size());
    p.masks.resize(layers_.size());
    for (size_t i = 0; i < layers_.size(); ++i) {
        const Layer& layer = layers_[i];
        if (!(layer.strokeRadius > 0)) {
            continue;
        }
        // The engine strokes in local units as the path stroker does; only the fill of the outline is
        // flattened on the device, which the mask's fill repeats with the layer's turn.
        canvas::Path circle;
        circle.addCircle(QPointF(0, 0), layer.strokeRadius);
        flattenAsFilled(strokeOutlineOf(circle, layer.stroke), QTransform::fromScale(at->scale, at->scale),
                        false, p.outlines[i], p.contours[i]);
        p.masks[i] = QImage(p.stride, rect.height(), QImage::Format_Alpha8);
        p.masks[i].fill(0);
    }
    // Each layer's coverage as one byte a pixel; a turned ring's edges stray into the pixels round its
    // unturned ones, so a turning stroke's is the most of the 3 × 3 pixels round each (rows, then columns).
    const int height = rect.height();
    std::vector<std::vector<quint8>> planes(coverages.size());
    for (size_t i = 0; i < coverages.size(); ++i) {
        std::vector<quint8>& plane = planes[i];
        plane.resize(size_t(side) * size_t(height));
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(coverages[i].constScanLine(y));
            quint8* out = &plane[size_t(y) * size_t(side)];
            for (int x = 0; x < side; ++x) {
                out[x] = quint8(qAlpha(row[x]));
            }
        }
        if (p.masks[i].isNull()) {
            continue;
        }
        std::vector<quint8> across(plane.size());
        for (int y = 0; y < height; ++y) {
            const quint8* in = &plane[size_t(y) * size_t(side)];
            quint8* out = &across[size_t(y) * size_t(side)];
            for (int x = 0; x < side; ++x) {
                out[x] = std::max({in[std::max(0, x - 1)], in[x], in[std::min(side - 1, x + 1)]});
            }
        }
        for (int y = 0; y < height; ++y) {
            const quint8* above = &across[size_t(std::max(0, y - 1)) * size_t(side)];
            const quint8* middle = &across[size_t(y) * size_t(side)];
            const quint8* below = &across[size_t(std::min(height - 1, y + 1)) * size_t(side)];
            quint8* out = &plane[size_t(y) * size_t(side)];
            for (int x = 0; x < side; ++x) {
                out[x] = std::max({above[x], middle[x], below[x]});
            }
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < side; ++x) {
            std::array<quint8, kMaxLayers> coverage{};
            bool covered = false;
            for (size_t i = 0; i < planes.size(); ++i) {
                coverage[i] = planes[i][size_t(y) * size_t(side) + size_t(x)];
                covered = covered || coverage[i] != 0;
            }
            if (!covered) {
                continue;
            }
            const double dx = rect.left() + x + 0.5 - at->fraction.x();
            const double dy = rect.top() + y + 0.5 - at->fraction.y();
            p.index.push_back(quint32(y * p.stride + x));
            p.phase.push_back(quint16(phaseOf(std::atan2(dy, dx) / kTwoPi) >> 16));
            p.coverage.insert(p.coverage.end(), coverage.begin(), coverage.begin() + coverages.size());
        }
    }
    p.runs = runsOf(p.index, p.stride, rect.height());
    p.index.shrink_to_fit();
    p.phase.shrink_to_fit();
    p.coverage.shrink_to_fit();
    p.laid = QImage(p.stride, rect.height(), QImage::Format_ARGB32_Premultiplied);
    p.laid.fill(0);
    if (overLayers_ < int(layers_.size())) {
        p.added = QImage(p.stride, rect.height(), QImage::Format_ARGB32_Premultiplied);
        p.added.fill(0);
    }
    places_.push_back(std::move(place));
    return places_.back().get();
}

bool SpunRingPixels::draw(canvas::Canvas& canvas, QPointF centre, std::span<const double> turns,
                          std::span<const float> alphas) {
    if (turns.size() < layers_.size() || alphas.size() < layers_.size()) {
        return false;
    }
    Place* place = placeFor(canvas, centre);
    if (place == nullptr) {
        return false;
    }
    if (place->index.empty()) {
        return true;
    }
    const int n = int(layers_.size());
    std::array<quint16, kMaxLayers> turned{};
    std::array<quint32, kMaxLayers> opacity{};
    for (int i = 0; i < n; ++i) {
        turned[size_t(i)] = quint16(phaseOf(turns[size_t(i)]) >> 16);
        opacity[size_t(i)] = quint32(std::lround(std::clamp(double(alphas[size_t(i)]), 0.0, 1.0) * 255));
    }
    // The turning strokes' coverage this frame: the kept outline turned and filled by its area
    // coverage, as the engine fills a stroke's outline (its points on 64ths of a pixel).
    std::array<const uchar*, kMaxLayers> masks{};
    for (int i = 0; i < n; ++i) {
        QImage& mask = place->masks[size_t(i)];
        if (mask.isNull()) {
            continue;
        }
        // The place's own mapping (the centre's fraction of a pixel, whole pixels off), so it holds on
        // a canvas whose device is offset too.
        const ringpx::DevicePlace& at = place->at;
        const QTransform toMask = QTransform().rotateRadians(kTwoPi * turns[size_t(i)]) *
                                  QTransform::fromScale(at.scale, at.scale) *
                                  QTransform::fromTranslate(at.fraction.x() - place->rect.left(),
                                                            at.fraction.y() - place->rect.top());
        const std::vector<QPointF>& outline = place->outlines[size_t(i)];
        const std::vector<size_t>& contours = place->contours[size_t(i)];
        turned_.resize(outline.size());
        for (size_t k = 0; k < outline.size(); ++k) {
            const QPointF q = toMask.map(outline[k]) * 64;
            turned_[k] = QPointF(std::round(q.x()) / 64, std::round(q.y()) / 64);
        }
        // Taking every row clears it, so a box of the same size is clear again without a reset.
        if (coverage_.box() != mask.size()) {
            coverage_.reset(mask.size());
        }
        for (size_t c = 0; c < contours.size(); ++c) {
            const size_t from = contours[c], to = c + 1 < contours.size() ? contours[c + 1] : turned_.size();
            coverage_.add(std::span<const QPointF>(turned_.data() + from, to - from));
        }
        uchar* bits = mask.bits();
        for (int y = 0; y < mask.height(); ++y) {
            coverage_.takeRow(y, bits + mask.bytesPerLine() * y);
        }
        masks[size_t(i)] = mask.constBits();
    }
    std::array<LayerFrame, kMaxLayers> frame{};
    for (int i = 0; i < n; ++i) {
        frame[size_t(i)] = {tables_[size_t(i)].data(), masks[size_t(i)], opacity[size_t(i)],
                            turned[size_t(i)],         i < overLayers_,  clearGround_};
    }
    auto* laid = reinterpret_cast<quint32*>(place->laid.bits());
    auto* added = place->added.isNull() ? nullptr : reinterpret_cast<quint32*>(place->added.bits());
    const size_t count = place->index.size();
    const auto colour = [&](auto layers) {
        colourPixels<decltype(layers)::value>(place->index.data(), place->phase.data(),
                                              place->coverage.data(), count, frame, laid, added);
    };
    if (n == 1) {
        colour(std::integral_constant<int, 1>{});
    } else if (n == 2) {
        colour(std::integral_constant<int, 2>{});
    } else if (n == 3) {
        colour(std::integral_constant<int, 3>{});
    }
    for (const QRect& run : place->runs) {
        ringpx::drawOnPixels(canvas, place->at, place->laid, place->rect.topLeft(), run, overPaint_);
    }
    if (added != nullptr) {
        for (const QRect& run : place->runs) {
            ringpx::drawOnPixels(canvas, place->at, place->added, place->rect.topLeft(), run, plusPaint_);
        }
    }
    return true;
}

}  // namespace zt::cosmetics
