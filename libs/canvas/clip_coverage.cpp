#include "libs/canvas/clip_coverage.h"

#include <immintrin.h>

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <utility>

#include "libs/canvas/byte_lanes.h"
#include "libs/canvas/cpu_lanes.h"
#include "libs/canvas/pixel_arithmetic.h"
#include "libs/canvas/raster_canvas_p.h"

namespace zt::canvas {

namespace {

// The mask is made on an image reaching from the device's pixel (0, 0) to the clip's bounds, so that its
// clips are laid under the very transform the device's painter lays them under (a path moved by whole
// pixels could round a coordinate the other way); past this many pixels the hand paths are not taken.
constexpr qint64 kMostMaskPixels = qint64(1) << 21;
// Coverages kept per thread, and the memory they may hold in all.
constexpr size_t kKeptLists = 32;
constexpr size_t kKeptBytes = size_t(4) << 20;

bool samePath(const QPainterPath& a, const QPainterPath& b) {
    if (a.fillRule() != b.fillRule() || a.elementCount() != b.elementCount()) {
        return false;
    }
    // Exactly: QPainterPath's own comparison forgives a difference that may round an edge the other way.
    for (int i = 0; i < a.elementCount(); ++i) {
        const QPainterPath::Element& e = a.elementAt(i);
        const QPainterPath::Element& f = b.elementAt(i);
        if (e.type != f.type || e.x != f.x || e.y != f.y) {
            return false;
        }
    }
    return true;
}

bool sameClip(const RasterClip& a, const RasterClip& b) {
    if (a.rect.has_value() != b.rect.has_value() || a.region.has_value() != b.region.has_value()) {
        return false;
    }
    if (a.rect) {
        return *a.rect == *b.rect;
    }
    if (a.region) {
        return *a.region == *b.region;
    }
    return samePath(a.path, b.path);
}

struct Kept {
    std::vector<RasterClip> clips;
    QPoint origin;
    QSize deviceSize;
    QRect bounds;
    std::shared_ptr<const ClipCoverage> coverage;
    // The pixels asked to be laid through the clips, until the coverage is made; then whether it was
    // (null where it could not be).
    qint64 asked = 0;
    bool made = false;

    bool matches(const std::vector<RasterClip>& c, QPoint o, QSize size, const QRect& b) const {
        return origin == o && deviceSize == size && bounds == b && clips.size() == c.size() &&
               std::equal(clips.begin(), clips.end(), c.begin(), sameClip);
    }
};

thread_local std::vector<Kept> keptCoverages;
thread_local ClipCoverage::Use coverageUse = ClipCoverage::Use::Kept;
thread_local quint64 laidThrough = 0;

// Pixel `s` laid source-over on `d` at `alpha` (255: as it is).
inline quint32 overAt(quint32 s, quint32 d, quint32 alpha) {
    if (alpha == 255) {
        if (s >= 0xFF000000u) {
            return s;
        }
        return s == 0 ? d : sourceOver(s, d);
    }
    return sourceOver(byteMul(s, alpha), d);
}

// Columns [from, to) of `src` laid on `dst` at `alpha`, the clip covering them fully; eight clear
// pixels are skipped, eight opaque ones laid as they are.
__attribute__((target("avx2"))) inline void layEight(quint32* dst, __m256i s, __m256i opaque, __m256i weights,
                                                    quint32 alpha) {
    if (_mm256_testz_si256(s, s)) {
        return;
    }
    auto* at = reinterpret_cast<__m256i*>(dst);
    if (alpha == 255) {
        if (_mm256_testc_si256(s, opaque)) {
            _mm256_storeu_si256(at, s);
            return;
        }
    } else {
        s = byteMulPixels(s, weights);
    }
    _mm256_storeu_si256(at, sourceOverPixels(s, _mm256_loadu_si256(at)));
}

__attribute__((target("avx2"))) inline __m256i eightAt(const quint32* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) void layWide(quint32* dst, const quint32* src, int from, int to,
                                             quint32 alpha) {
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i weights = _mm256_set1_epi32(int(alpha | alpha << 16));
    int x = from;
    // Laid passes are mostly clear: 32 clear pixels are passed over at one test.
    for (; x + 32 <= to; x += 32) {
        const __m256i a = eightAt(src + x), b = eightAt(src + x + 8), c = eightAt(src + x + 16),
                      d = eightAt(src + x + 24);
        const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
        if (_mm256_testz_si256(any, any)) {
            continue;
        }
        layEight(dst + x, a, opaque, weights, alpha);
        layEight(dst + x + 8, b, opaque, weights, alpha);
        layEight(dst + x + 16, c, opaque, weights, alpha);
        layEight(dst + x + 24, d, opaque, weights, alpha);
    }
    for (; x + 8 <= to; x += 8) {
        layEight(dst + x, eightAt(src + x), opaque, weights, alpha);
    }
    for (; x < to; ++x) {
        dst[x] = overAt(src[x], dst[x], alpha);
    }
}

void layFull(quint32* dst, const quint32* src, int from, int to, quint32 alpha, bool wide) {
    if (wide) {
        layWide(dst, src, from, to, alpha);
        return;
    }
    for (int x = from; x < to; ++x) {
        dst[x] = overAt(src[x], dst[x], alpha);
    }
}

// The runs of row `y` of `coverage` that fall within columns [from, to), cut to them, in order.
template <class Visit>
void runsWithin(const ClipCoverage& coverage, int y, int from, int to, const Visit& visit) {
    for (const ClipCoverage::Run& run : coverage.row(y)) {
        if (run.to <= from) {
            continue;
        }
        if (run.from >= to) {
            break;
        }
        visit(run, std::max(run.from, from), std::min(run.to, to));
    }
}

}  // namespace

size_t ClipCoverage::memory() const {
    return sizeof(*this) + rowStart_.capacity() * sizeof(int) + runs_.capacity() * sizeof(Run) +
           bytes_.capacity();
}

ClipCoverage::Use ClipCoverage::setUse(Use use) {
    return std::exchange(coverageUse, use);
}

quint64 ClipCoverage::laid() {
    return laidThrough;
}

std::shared_ptr<ClipCoverage> ClipCoverage::make(const std::vector<RasterClip>& clips, QPoint origin,
                                                 QSize deviceSize, const QRect& bounds) {
    const QSize size(bounds.right() + 1, bounds.bottom() + 1);
    if (bounds.isEmpty() || bounds.left() < 0 || bounds.top() < 0 || size.width() > deviceSize.width() ||
        size.height() > deviceSize.height() || qint64(size.width()) * size.height() > kMostMaskPixels) {
        return nullptr;
    }
    QImage mask(size, QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull()) {
        return nullptr;
    }
    mask.fill(0);
    {
        // The clips as the device's painter lays them (`RasterCanvas::Impl::applyClip`), then an opaque
        // fill of whole pixels through them: QPainter scales a fully covered span by the clip's coverage.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setTransform(QTransform::fromTranslate(-origin.x(), -origin.y()));
        for (const RasterClip& clip : clips) {
            if (clip.rect) {
                p.setClipRect(*clip.rect, Qt::IntersectClip);
            } else if (clip.region) {
                p.setClipRegion(*clip.region, Qt::IntersectClip);
            } else {
                p.setClipPath(clip.path, Qt::IntersectClip);
            }
        }
        // Exactly the bounds: a fill reaching past the device's edge can lose a level at its last column.
        p.resetTransform();
        p.fillRect(bounds, QColor(255, 255, 255));
    }
    auto out = std::make_shared<ClipCoverage>();
    out->bounds_ = bounds;
    out->rowStart_.reserve(size_t(bounds.height()) + 1);
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        out->rowStart_.push_back(int(out->runs_.size()));
        const auto* line = reinterpret_cast<const quint32*>(mask.constScanLine(y));
        int x = bounds.left();
        const int end = bounds.right() + 1;
        while (x < end) {
            // Inside the clip, eight fully covered pixels (opaque white) at a test.
            if (x + 8 <= end) {
                quint64 eight[4];
                std::memcpy(eight, line + x, sizeof(eight));
                if ((eight[0] & eight[1] & eight[2] & eight[3]) == ~quint64(0)) {
                    x += 8;
                    continue;
                }
            }
            const quint32 a = line[x] >> 24;
            if (a == 255) {
                ++x;
                continue;
            }
            Run run;
            run.from = x;
            if (a == 0) {
                while (x < end && (line[x] >> 24) == 0) {
                    ++x;
                }
            } else {
                run.bytes = int(out->bytes_.size());
                while (x < end && (line[x] >> 24) != 0 && (line[x] >> 24) != 255) {
                    out->bytes_.push_back(quint8(line[x] >> 24));
                    ++x;
                }
            }
            run.to = x;
            out->runs_.push_back(run);
        }
    }
    out->rowStart_.push_back(int(out->runs_.size()));
    out->rowStart_.shrink_to_fit();
    out->runs_.shrink_to_fit();
    out->bytes_.shrink_to_fit();
    return out;
}

std::shared_ptr<const ClipCoverage> ClipCoverage::of(const std::vector<RasterClip>& clips, QPoint origin,
                                                     QSize deviceSize, const QRect& bounds, qint64 pixels,
                                                     bool* never) {
    if (coverageUse == Use::Never || bounds.isEmpty()) {
        return nullptr;
    }
    auto& kept = keptCoverages;
    auto found = std::find_if(kept.begin(), kept.end(),
                              [&](const Kept& k) { return k.matches(clips, origin, deviceSize, bounds); });
    if (found != kept.end()) {
        // The latest asked for first.
        std::rotate(kept.begin(), found, found + 1);
    } else {
        Kept k;
        k.clips = clips;
        k.origin = origin;
        k.deviceSize = deviceSize;
        k.bounds = bounds;
        kept.insert(kept.begin(), std::move(k));
        if (kept.size() > kKeptLists) {
            kept.pop_back();
        }
    }
    Kept& k = kept.front();
    if (k.made) {
        *never = k.coverage == nullptr;
        return k.coverage;
    }
    // Making it fills an image from the device's pixel (0, 0) to the bounds' far corner.
    k.asked += pixels;
    if (coverageUse != Use::Always && k.asked < 2 * qint64(bounds.right() + 1) * (bounds.bottom() + 1)) {
        return nullptr;
    }
    k.coverage = make(clips, origin, deviceSize, bounds);
    k.made = true;
    *never = k.coverage == nullptr;
    const std::shared_ptr<const ClipCoverage> made = k.coverage;
    // Within the bounds: the oldest go, and this one too if it alone is too much.
    size_t total = 0;
    size_t n = 0;
    while (n < kept.size() && n < kKeptLists) {
        const size_t bytes = kept[n].coverage ? kept[n].coverage->memory() : 0;
        if (total + bytes > kKeptBytes) {
            break;
        }
        total += bytes;
        ++n;
    }
    if (n == 0) {
        k.coverage.reset();
        n = 1;
    }
    kept.resize(n);
    return made;
}

void composeThroughCoverage(QImage& device, const QRect& rect, const ClipCoverage& coverage,
                            const std::function<void(QImage& tile)>& blend) {
    ++laidThrough;
    const qsizetype stride = device.bytesPerLine();
    uchar* bits = device.bits();
    const auto line = [&](int y) { return reinterpret_cast<quint32*>(bits + stride * y); };
    // The pixels the write-back would not replace as they are, before the blend changes them. A
    // composition started from inside another one's blend keeps its own.
    thread_local std::vector<quint32> keptPixels;
    thread_local bool keptInUse = false;
    std::vector<quint32> own;
    const bool useKept = !keptInUse;
    std::vector<quint32>& old = useKept ? keptPixels : own;
    old.clear();
    const int from = rect.left();
    const int to = rect.right() + 1;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const quint32* row = line(y);
        runsWithin(coverage, y, from, to,
                   [&](const ClipCoverage::Run&, int a, int b) { old.insert(old.end(), row + a, row + b); });
    }
    QImage view(bits + stride * rect.top() + qsizetype(rect.left()) * 4, rect.width(), rect.height(), stride,
                QImage::Format_ARGB32_Premultiplied);
    keptInUse = true;
    blend(view);
    keptInUse = !useKept;
    const quint32* before = old.data();
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        quint32* row = line(y);
        runsWithin(coverage, y, from, to, [&](const ClipCoverage::Run& run, int a, int b) {
            if (run.bytes < 0) {
                std::copy(before, before + (b - a), row + a);
                before += b - a;
                return;
            }
            // As the source mode lays a pixel through a part of its coverage.
            const quint8* c = coverage.coverage(run) + (a - run.from);
            for (int x = a; x < b; ++x, ++c, ++before) {
                row[x] = interpolate255(row[x], *c, *before, 255u - *c);
            }
        });
    }
}

CoverageRows::CoverageRows(QImage& device, QPoint at, QSize size, std::shared_ptr<const ClipCoverage> coverage,
                           double opacity)
    : bits_(device.bits()),
      stride_(device.bytesPerLine()),
      onDevice_(QRect(at, size).intersected(device.rect()).intersected(coverage->bounds())),
      at_(at),
      coverage_(std::move(coverage)),
      // The engine's opacity is in 256ths, and scales the clip's coverage of each span.
      level_(quint32(std::clamp(opacity, 0.0, 1.0) * 256)),
      inside_((255 * level_) >> 8),
      wide_(hasAvx2()) {
    if (!laysNothing()) {
        ++laidThrough;
    }
}

void CoverageRows::lay(int y, const quint32* row, int from, int to) const {
    const int deviceY = at_.y() + y;
    const int left = std::max(at_.x() + from, onDevice_.left());
    const int right = std::min(at_.x() + to, onDevice_.right() + 1);
    if (laysNothing() || deviceY < onDevice_.top() || deviceY > onDevice_.bottom() || left >= right) {
        return;
    }
    auto* dst = reinterpret_cast<quint32*>(bits_ + stride_ * deviceY);
    // Indexed by device column.
    const quint32* src = row - at_.x();
    int x = left;
    runsWithin(*coverage_, deviceY, left, right, [&](const ClipCoverage::Run& run, int a, int b) {
        layFull(dst, src, x, a, inside_, wide_);
        x = b;
        if (run.bytes < 0) {
            return;
        }
        const quint8* c = coverage_->coverage(run) + (a - run.from);
        for (int i = a; i < b; ++i, ++c) {
            dst[i] = overAt(src[i], dst[i], (quint32(*c) * level_) >> 8);
        }
    });
    layFull(dst, src, x, right, inside_, wide_);
}

}  // namespace zt::canvas
