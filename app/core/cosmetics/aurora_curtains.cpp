#include "core/cosmetics/aurora_curtains.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

#include "core/cosmetics/bubble_pixels.h"
#include "libs/canvas/blur.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/color.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/rasterizer.h"

namespace zt::cosmetics {

namespace {

// Four channels of one pixel, in the order of its bytes in memory (b, g, r, a), 0..255.
using Lanes = AuroraCurtains::Lanes;

// Rows are blurred four at a time and columns sixteen at a time: the running sums of neighbouring
// lines are independent, so they overlap instead of waiting on each other.
constexpr int kRows = 4;
constexpr int kColumns = 16;
// The device sigma along rows from which columns are blurred down every other one.
constexpr double kAlternateSigma = 3.0;
// The device sigma down columns from which only every other row is blurred along, the rows between
// given the means of their neighbours: each strip's colour runs linearly between its stops and fades
// to nothing at its ends, so a row is its neighbours' mean but beside a stop, and the columns' blur
// spreads that bend over several rows.
constexpr double kAlternateRowSigma = 1.2;
// How far, in 255ths, a row left between may stray from its own sum before the blur.
constexpr float kBend = 5.0f;

}  // namespace

// The blur of one axis as the canvas's blur makes it: three running-sum boxes from sigma 2 up, the
// sampled Gaussian below; `pad` samples on each side keep the kept ones' sums inside the line.
void AuroraCurtains::AxisBlur::set(double s) {
    if (s == sigma) {
        return;
    }
    sigma = s;
    active = s >= 0.05;
    boxes = s >= 2.0;
    taps.clear();
    pad = 0;
    if (!active) {
        return;
    }
    if (boxes) {
        passes = canvas::boxPassesForSigma(s);
        for (const canvas::BoxFilter& b : passes.pass) {
            pad += std::max(b.left, b.size - 1 - b.left);
        }
    } else {
        const int r = std::max(1, int(std::ceil(3 * s)));
        double sum = 0;
        for (int k = -r; k <= r; ++k) {
            sum += std::exp(-(k * k) / (2 * s * s));
        }
        for (int k = 0; k <= r; ++k) {
            taps.push_back(float(std::exp(-(k * k) / (2 * s * s)) / sum));
        }
        pad = r;
    }
    pad += 1;
}

namespace {

// One running-sum box over a line of `len` samples of N lanes each; samples beyond the line count
// as clear (the padding keeps them out of reach of the kept samples).
template <int N>
void boxPass(const Lanes* __restrict src, Lanes* __restrict dst, int len, const canvas::BoxFilter& box) {
    const float inv = 1.0f / float(box.size);
    Lanes sum[N] = {};
    // The window of output j is [j − left, j − left + size): sample j + ahead enters at j, sample
    // j − left − 1 leaves.
    const int ahead = box.size - box.left - 1;
    for (int t = 0; t < ahead && t < len; ++t) {
#pragma GCC unroll 16
        for (int k = 0; k < N; ++k) {
            sum[k] += src[t * N + k];
        }
    }
    const int enterEnd = std::max(0, len - ahead);
    const int leaveStart = std::min(len, box.left + 1);
    const auto step = [&](int j, bool enter, bool leave) {
        const Lanes* in = src + (j + ahead) * N;
        const Lanes* out = src + (j - box.left - 1) * N;
        Lanes* to = dst + j * N;
#pragma GCC unroll 16
        for (int k = 0; k < N; ++k) {
            Lanes v = sum[k];
            if (enter) {
                v += in[k];
            }
            if (leave) {
                v -= out[k];
            }
            sum[k] = v;
            to[k] = v * inv;
        }
    };
    int j = 0;
    for (; j < std::min(leaveStart, enterEnd); ++j) {
        step(j, true, false);
    }
    for (; j < enterEnd; ++j) {
        step(j, true, true);
    }
    for (; j < len; ++j) {
        step(j, false, j >= leaveStart);
    }
}

// The sampled Gaussian of reach R over a padded line of N lanes, from `a` into `b`.
template <int N, int R>
void gaussLine(const AuroraCurtains::AxisBlur& blur, const Lanes* __restrict a, Lanes* __restrict b, int len) {
    float w[R + 1];
    for (int t = 0; t <= R; ++t) {
        w[t] = blur.taps[size_t(t)];
    }
    for (int j = blur.pad; j < len - blur.pad; ++j) {
#pragma GCC unroll 16
        for (int k = 0; k < N; ++k) {
            Lanes acc = a[j * N + k] * w[0];
#pragma GCC unroll 8
            for (int t = 1; t <= R; ++t) {
                acc += (a[(j - t) * N + k] + a[(j + t) * N + k]) * w[t];
            }
            b[j * N + k] = acc;
        }
    }
}

// The blur of a padded line held in `a` (with `b` as long for scratch): the buffer holding the result,
// whose samples [pad, len − pad) are the kept ones.
template <int N>
Lanes* blurLine(const AuroraCurtains::AxisBlur& blur, Lanes* a, Lanes* b, int len) {
    if (blur.boxes) {
        Lanes* src = a;
        Lanes* dst = b;
        for (const canvas::BoxFilter& box : blur.passes.pass) {
            boxPass<N>(src, dst, len, box);
            std::swap(src, dst);
        }
        return src;
    }
    const int r = int(blur.taps.size()) - 1;
    // The reaches of sigmas from 1 to 2 (up to 6 samples) with their taps unrolled, in the same order.
    switch (r) {
        case 3:
            gaussLine<N, 3>(blur, a, b, len);
            return b;
        case 4:
            gaussLine<N, 4>(blur, a, b, len);
            return b;
        case 5:
            gaussLine<N, 5>(blur, a, b, len);
            return b;
        case 6:
            gaussLine<N, 6>(blur, a, b, len);
            return b;
        default:
            break;
    }
    const float* w = blur.taps.data();
    for (int j = blur.pad; j < len - blur.pad; ++j) {
#pragma GCC unroll 16
        for (int k = 0; k < N; ++k) {
            Lanes acc = a[j * N + k] * w[0];
            for (int t = 1; t <= r; ++t) {
                acc += (a[(j - t) * N + k] + a[(j + t) * N + k]) * w[t];
            }
            b[j * N + k] = acc;
        }
    }
    return b;
}

inline Lanes lanesOf(QRgb p) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(int(p));
    return Lanes(_mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero)));
}

// As the canvas's blur stores a pixel: each channel rounded to a byte, the colours never above alpha.
inline QRgb pixelOf(Lanes v) {
    const __m128 clamped = _mm_min_ps(_mm_max_ps(__m128(v), _mm_setzero_ps()), _mm_set1_ps(255.0f));
    const __m128i ints = _mm_cvttps_epi32(_mm_add_ps(clamped, _mm_set1_ps(0.5f)));
    const __m128i shorts = _mm_packs_epi32(ints, ints);
    const __m128i capped = _mm_min_epi16(shorts, _mm_shufflelo_epi16(shorts, 0xFF));
    return QRgb(_mm_cvtsi128_si32(_mm_packus_epi16(capped, capped)));
}

// The sum of a pixel's strips as the layer keeps it: clamped at full, rounded to whole steps, the
// colours never above alpha.
inline Lanes keptOf(Lanes v) {
    const __m128 clamped = _mm_min_ps(__m128(v), _mm_set1_ps(255.0f));
    const __m128 whole = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_add_ps(clamped, _mm_set1_ps(0.5f))));
    return Lanes(_mm_min_ps(whole, _mm_shuffle_ps(whole, whole, 0xFF)));
}

// The first device pixel whose centre lies at or past a fixed-point coordinate.
inline int firstPixel(std::int64_t fixed) {
    return int((fixed - 128 + 255) >> 8);
}

// The share of device pixel `i` inside [lo, hi).
inline float coverage(int i, double lo, double hi) {
    return float(std::clamp(std::min(hi, i + 1.0) - std::max(lo, double(i)), 0.0, 1.0));
}

}  // namespace

bool AuroraCurtains::begin(canvas::Canvas& canvas, const QRectF& bounds, double sigmaX, double sigmaY) {
    if (!handLaidDevice(canvas, {.evenScale = true, .withinReach = false})) {
        return false;
    }
    auto* raster = static_cast<canvas::RasterCanvas*>(&canvas);
    const QTransform m = canvas.getTransform();
    const double ratio = canvas.deviceScale();
    const double s = m.m11() * ratio;
    origin_ = QPointF(m.dx() * ratio, m.dy() * ratio);
    scale_ = s;
    exact_ = QRectF(origin_ + bounds.topLeft() * s, bounds.size() * s).normalized();
    const QRectF area = exact_.intersected(raster->deviceClipBounds());
    rect_ = area.isEmpty() ? QRect() : area.toAlignedRect();
    if (rect_.width() > kMaxSide || rect_.height() > kMaxSide) {
        return false;
    }
    sigmaX_ = sigmaX * s;
    sigmaY_ = sigmaY * s;
    used_ = 0;
    return true;
}

void AuroraCurtains::add(std::span<const float> positions, std::span<const qint32> colours, int columns) {
    if (rect_.isEmpty()) {
        return;
    }
    const auto fixedX = [&](float x) { return canvas::roundToFixed((origin_.x() + double(x) * scale_) * 256.0); };
    const auto fixedY = [&](float y) { return canvas::roundToFixed((origin_.y() + double(y) * scale_) * 256.0); };
    for (int j = 0; j < columns; ++j) {
        const size_t v = size_t(12 * j);
        if (2 * v + 23 >= positions.size() || v + 11 >= colours.size()) {
            break;
        }
        const int x0 = std::max(rect_.left(), firstPixel(fixedX(positions[2 * v])));
        const int x1 = std::min(rect_.right() + 1, firstPixel(fixedX(positions[2 * v + 2])));
        if (x0 >= x1) {
            continue;
        }
        if (used_ == strips_.size()) {
            strips_.emplace_back();
        }
        Strip& strip = strips_[used_];
        strip.x0 = x0 - rect_.left();
        strip.x1 = x1 - rect_.left();
        bool seen = false;
        for (int k = 0; k < 6; ++k) {
            strip.y[k] = fixedY(positions[2 * (v + 2 * k) + 1]) - std::int64_t(rect_.top()) * 256;
            const QRgb p = canvas::Color(quint32(colours[v + 2 * k])).premultiplied();
            strip.colour[k] = lanesOf(p);
            seen = seen || p != 0;
        }
        // Each band's change of colour per 1/256 pixel upwards from its lower stop.
        for (int k = 0; k < 5; ++k) {
            const std::int64_t span = strip.y[k] - strip.y[k + 1];
            strip.slope[k] = span > 0 ? (strip.colour[k + 1] - strip.colour[k]) * float(1.0 / double(span))
                                      : Lanes{0, 0, 0, 0};
        }
        strip.first = firstPixel(strip.y[5]);
        strip.last = firstPixel(strip.y[0]) - 1;
        if (seen && strip.first <= strip.last) {
            ++used_;
        }
    }
}

void AuroraCurtains::end(canvas::Canvas& canvas) {
    if (rect_.isEmpty()) {
        return;
    }
    const int w = rect_.width();
    const int h = rect_.height();
    if (image_.width() != w || image_.height() != h) {
        image_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        if (image_.isNull()) {
            return;
        }
    }
    drawn_ = QRect();
    // Blurred this far along the rows, the layer is smooth across: between two columns one apart the
    // column between is their mean within a step (the rows' blur leaves no bend sharper than that),
    // so only every other column, and the last, is kept from the rows and blurred down.
    rowBlur_.set(sigmaX_);
    columnBlur_.set(sigmaY_);
    alternate_ = sigmaX_ >= kAlternateSigma && w > 2 && columnBlur_.active;
    alternateRows_ = sigmaY_ >= kAlternateRowSigma && h > 4 && columnBlur_.active;
    blurRows();
    blurColumns();
    if (drawn_.isEmpty()) {
        return;
    }
    // Laid one to one over the device pixels it was made for: the layer's composite.
    static const canvas::Paint blit = [] {
        canvas::Paint p;
        p.filterQuality = canvas::FilterQuality::None;
        return p;
    }();
    const QRectF target((rect_.left() - origin_.x()) / scale_, (rect_.top() + drawn_.top() - origin_.y()) / scale_,
                        drawn_.width() / scale_, drawn_.height() / scale_);
    canvas.drawImageRect(image_, QRectF(drawn_), target, blit);
}

void AuroraCurtains::markBends() {
    const int h = rect_.height();
    bent_.assign(size_t(h), 0);
    if (!alternateRows_) {
        return;
    }
    // A bend of d (a change of step a pixel) or a jump of d at a stop takes a row beside it up to
    // d / 2 away from its neighbours' mean: the two rows round a sharp one are made.
    const auto mark = [&](std::int64_t at) {
        const int below = int((at - 128) >> 8);
        for (int y : {below, below + 1}) {
            if (y >= 0 && y < h) {
                bent_[size_t(y)] = 1;
            }
        }
    };
    // `d` in 255ths per `unit` of 1/256 pixel.
    const auto steep = [](Lanes d, float unit) {
        for (int c = 0; c < 4; ++c) {
            if (std::abs(d[c]) * unit > 2 * kBend) {
                return true;
            }
        }
        return false;
    };
    const Lanes none = {0, 0, 0, 0};
    for (size_t n = 0; n < used_; ++n) {
        const Strip& strip = strips_[n];
        for (int k = 0; k < 6; ++k) {
            const Lanes below = k > 0 ? strip.slope[k - 1] : none;
            const Lanes above = k < 5 ? strip.slope[k] : none;
            // The ends jump where their colour is not clear.
            const bool jump = (k == 0 || k == 5) && steep(strip.colour[k], 1);
            if (jump || steep(above - below, 256)) {
                mark(strip.y[k]);
            }
        }
    }
}

bool AuroraCurtains::made(int y) const {
    // The first two rows and the last two are always made: the layer's bounds may end inside the
    // outer ones, whose cover bends the column there.
    return !alternateRows_ || y % 2 == 0 || y <= 1 || y >= rect_.height() - 2 || bent_[size_t(y)] != 0;
}

void AuroraCurtains::blurRows() {
    const int w = rect_.width();
    const int h = rect_.height();
    const AxisBlur& blur = rowBlur_;
    const int pad = blur.active ? blur.pad : 0;
    const int len = w + 2 * pad;
    order_.resize(used_);
    for (size_t n = 0; n < used_; ++n) {
        order_[n] = n;
    }
    std::sort(order_.begin(), order_.end(), [&](size_t a, size_t b) { return strips_[a].first < strips_[b].first; });
    active_.clear();
    size_t next = 0;
    line_.resize(size_t(len) * kRows * 4);
    scratch_.resize(line_.size());
    Lanes* line = reinterpret_cast<Lanes*>(line_.data());
    Lanes* spare = reinterpret_cast<Lanes*>(scratch_.data());
    // The layer clip's soft edges where its bounds end inside a pixel.
    const double left = exact_.left() - rect_.left();
    const double right = exact_.right() - rect_.left();
    const double top = exact_.top() - rect_.top();
    const double bottom = exact_.bottom() - rect_.top();
    const float leftCover = coverage(0, left, right);
    const float rightCover = coverage(w - 1, left, right);
    // Only the columns blurred down are read from here on.
    const int every = alternate_ ? 2 : 1;
    markBends();
    rows_.clear();
    for (int y = 0; y < h; ++y) {
        if (made(y)) {
            rows_.push_back(y);
        }
    }
    // The last made row of the block before, kept to give the row after it its mean.
    carry_.resize(size_t(w) * 4);
    Lanes* carry = reinterpret_cast<Lanes*>(carry_.data());
    bool carryClear = true;
    int previous = -1;
    const int count = int(rows_.size());
    int ys[kRows] = {};
    for (int i0 = 0; i0 < count; i0 += kRows) {
        const int rows = std::min(kRows, count - i0);
        for (int r = 0; r < rows; ++r) {
            ys[r] = rows_[size_t(i0 + r)];
        }
        const int y0 = ys[0];
        std::memset(static_cast<void*>(line), 0, sizeof(Lanes) * size_t(len) * kRows);
        // The strips reaching into these rows: they come in by their top rows, and go past their
        // bottom ones.
        while (next < order_.size() && strips_[order_[next]].first <= ys[rows - 1]) {
            active_.push_back(order_[next++]);
        }
        std::erase_if(active_, [&](size_t n) { return strips_[n].last < y0; });
        bool any = false;
        for (size_t n : active_) {
            const Strip& strip = strips_[n];
            for (int r = 0; r < rows; ++r) {
                const std::int64_t centre = std::int64_t(ys[r]) * 256 + 128;
                // The band k from stop k (below) up to stop k + 1 holds centres in [y[k + 1], y[k]).
                if (centre >= strip.y[0] || centre < strip.y[5]) {
                    continue;
                }
                int k = 0;
                while (k < 4 && centre < strip.y[k + 1]) {
                    ++k;
                }
                if (strip.y[k] <= strip.y[k + 1]) {
                    continue;
                }
                const Lanes c = strip.colour[k] + strip.slope[k] * float(strip.y[k] - centre);
                Lanes* at = line + size_t(pad) * kRows + r;
                for (int x = strip.x0; x < strip.x1; ++x) {
                    at[x * kRows] += c;
                }
                any = true;
            }
        }
        if (!any && carryClear) {
            for (int y = previous + 1; y <= ys[rows - 1]; ++y) {
                std::memset(image_.scanLine(y), 0, size_t(w) * 4);
            }
            previous = ys[rows - 1];
            continue;
        }
        // As the layer keeps the sums, with the clip's soft edges.
        for (int r = 0; r < rows; ++r) {
            Lanes* at = line + size_t(pad) * kRows + r;
            for (int x = 0; x < w; ++x) {
                at[x * kRows] = keptOf(at[x * kRows]);
            }
            const float rowCover = coverage(ys[r], top, bottom);
            if (rowCover < 1.0f) {
                for (int x = 0; x < w; ++x) {
                    at[x * kRows] *= rowCover;
                }
            }
            at[0] *= leftCover;
            if (w > 1) {
                at[(w - 1) * kRows] *= rightCover;
            }
        }
        const Lanes* out = line + size_t(pad) * kRows;
        if (any && blur.active) {
            // Beyond the layer its edge pixels stand.
            for (int j = 0; j < pad; ++j) {
                for (int r = 0; r < kRows; ++r) {
                    line[size_t(j) * kRows + r] = line[size_t(pad) * kRows + r];
                    line[size_t(pad + w + j) * kRows + r] = line[size_t(pad + w - 1) * kRows + r];
                }
            }
            out = blurLine<kRows>(blur, line, spare, len) + size_t(pad) * kRows;
        }
        for (int r = 0; r < rows; ++r) {
            const int y = ys[r];
            if (y - previous == 2) {
                // The row left between: the mean of its neighbours before their rounding.
                const Lanes* above = r > 0 ? out + (r - 1) : carry;
                const size_t stride = r > 0 ? kRows : 1;
                auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y - 1));
                for (int x = 0; x < w; x += every) {
                    row[x] = pixelOf((above[size_t(x) * stride] + out[size_t(x) * kRows + r]) * 0.5f);
                }
                row[w - 1] = pixelOf((above[size_t(w - 1) * stride] + out[size_t(w - 1) * kRows + r]) * 0.5f);
            }
            auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
            for (int x = 0; x < w; x += every) {
                row[x] = pixelOf(out[size_t(x) * kRows + r]);
            }
            row[w - 1] = pixelOf(out[size_t(w - 1) * kRows + r]);
            previous = y;
        }
        if (alternateRows_) {
            for (int x = 0; x < w; ++x) {
                carry[x] = out[size_t(x) * kRows + rows - 1];
            }
        }
        carryClear = !any;
    }
}

void AuroraCurtains::blurColumns() {
    const int w = rect_.width();
    const int h = rect_.height();
    const AxisBlur& blur = columnBlur_;
    // The rows that hold anything, and as far round them as the blur reaches.
    auto clearRow = [&](int y) {
        const auto* row = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        return std::all_of(row, row + w, [](QRgb p) { return p == 0; });
    };
    int first = 0;
    while (first < h && clearRow(first)) {
        ++first;
    }
    if (first == h) {
        return;
    }
    int last = h - 1;
    while (clearRow(last)) {
        --last;
    }
    const int pad = blur.active ? blur.pad : 0;
    const int from = std::max(0, first - pad);
    const int to = std::min(h, last + 1 + pad);
    if (blur.active) {
        const bool alternate = alternate_;
        columns_.clear();
        for (int x = 0; x < w; x += alternate ? 2 : 1) {
            columns_.push_back(x);
        }
        if (columns_.back() != w - 1) {
            columns_.push_back(w - 1);
        }
        const int n = to - from;
        const int len = n + 2 * pad;
        block_.resize(size_t(len) * kColumns * 4);
        blockScratch_.resize(block_.size());
        Lanes* block = reinterpret_cast<Lanes*>(block_.data());
        Lanes* spare = reinterpret_cast<Lanes*>(blockScratch_.data());
        for (size_t c0 = 0; c0 < columns_.size(); c0 += kColumns) {
            const int cols = int(std::min<size_t>(kColumns, columns_.size() - c0));
            const int* xs = columns_.data() + c0;
            for (int y = 0; y < n; ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(image_.constScanLine(from + y));
                Lanes* at = block + size_t(pad + y) * kColumns;
                for (int x = 0; x < kColumns; ++x) {
                    at[x] = x < cols ? lanesOf(row[xs[x]]) : Lanes{0, 0, 0, 0};
                }
            }
            for (int j = 0; j < pad; ++j) {
                std::memcpy(static_cast<void*>(block + size_t(j) * kColumns),
                            static_cast<const void*>(block + size_t(pad) * kColumns), sizeof(Lanes) * kColumns);
                std::memcpy(static_cast<void*>(block + size_t(pad + n + j) * kColumns),
                            static_cast<const void*>(block + size_t(pad + n - 1) * kColumns),
                            sizeof(Lanes) * kColumns);
            }
            const Lanes* out = blurLine<kColumns>(blur, block, spare, len) + size_t(pad) * kColumns;
            for (int y = 0; y < n; ++y) {
                auto* row = reinterpret_cast<QRgb*>(image_.scanLine(from + y));
                for (int x = 0; x < cols; ++x) {
                    row[xs[x]] = pixelOf(out[size_t(y) * kColumns + x]);
                }
            }
        }
        if (alternate) {
            for (int y = from; y < to; ++y) {
                auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
                for (int x = 1; x < w - 1; x += 2) {
                    const __m128i a = _mm_cvtsi32_si128(int(row[x - 1]));
                    const __m128i b = _mm_cvtsi32_si128(int(row[x + 1]));
                    row[x] = QRgb(_mm_cvtsi128_si32(_mm_avg_epu8(a, b)));
                }
            }
        }
    }
    drawn_ = QRect(0, from, w, to - from);
}

}  // namespace zt::cosmetics
