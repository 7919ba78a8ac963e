#include "libs/canvas/blur.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace zt::canvas {

namespace {

constexpr double kBoxSigmaLimit = 2.0;
constexpr double kMinSigma = 0.05;

// Maps a sample index beyond [0, n) to the one that stands there under the tile mode; -1 for decal.
int tileIndex(int j, int n, TileMode mode) {
    if (j >= 0 && j < n) {
        return j;
    }
    switch (mode) {
        case TileMode::Decal:
            return -1;
        case TileMode::Clamp:
            return std::clamp(j, 0, n - 1);
        case TileMode::Repeat: {
            const int m = j % n;
            return m < 0 ? m + n : m;
        }
        case TileMode::Mirror: {
            const int period = 2 * n;
            int m = j % period;
            if (m < 0) {
                m += period;
            }
            return m < n ? m : period - 1 - m;
        }
    }
    return -1;
}

// The filter of one axis: three running-sum boxes from sigma 2 up, the sampled Gaussian below. It
// works on padded lines: `pad()` samples before and after the `n` that are kept, filled by the caller
// as the tile mode says, every sample `C` interleaved floats. A line may also be a block of columns
// side by side (`C` the floats of one row of the block), which runs the same sums column for column.
class LineBlur {
public:
    explicit LineBlur(double sigma) {
        if (sigma >= kBoxSigmaLimit) {
            boxes_ = boxPassesForSigma(sigma);
            useBoxes_ = true;
            for (const BoxFilter& b : boxes_.pass) {
                pad_ += std::max(b.left, b.size - 1 - b.left);
            }
        } else {
            const int r = std::max(1, int(std::ceil(3 * sigma)));
            kernel_.resize(size_t(2 * r + 1));
            double sum = 0;
            for (int k = -r; k <= r; ++k) {
                const double w = std::exp(-(k * k) / (2 * sigma * sigma));
                kernel_[size_t(k + r)] = float(w);
                sum += w;
            }
            for (float& w : kernel_) {
                w = float(w / sum);
            }
            pad_ = r;
        }
        pad_ += 1;
    }

    int pad() const { return pad_; }

    // Filters the padded line `a` of `len` samples of `c` floats, using `b` (as long) as scratch; returns
    // the one of the two that holds the result, whose samples [pad, len − pad) are the kept ones. `c` is
    // fixed at compile time, so the sums of a sample's floats run side by side.
    template <int c>
    float* run(float* a, float* b, int len) const {
        return useBoxes_ ? boxes<c>(a, b, len) : gaussian<c>(a, b, len);
    }

private:
    // Three running-sum box filters; samples beyond the padded line count as 0 (the padding keeps them
    // out of reach of the samples that are kept).
    template <int c>
    float* boxes(float* a, float* b, int len) const {
        float* src = a;
        float* dst = b;
        for (const BoxFilter& box : boxes_.pass) {
            boxPass<c>(src, dst, len, box);
            std::swap(src, dst);
        }
        return src;
    }

    template <int c>
    static void boxPass(const float* __restrict src, float* __restrict dst, int len, const BoxFilter& box) {
        // Float sums: over a few hundred samples of 0..255 they drift by about 0.01, far below one step.
        const float inv = 1.0f / float(box.size);
        alignas(32) float sum[c] = {};
        // The window of output j is [j − left, j − left + size): sample j − left + size − 1 enters at j,
        // sample j − left − 1 leaves.
        const int ahead = box.size - box.left - 1;
        for (int t = 0; t < ahead && t < len; ++t) {
            const float* e = src + ptrdiff_t(t) * c;
            for (int k = 0; k < c; ++k) {
                sum[k] += e[k];
            }
        }
        const int enterEnd = std::max(0, std::min(len, len - ahead));  // j below this: a sample enters
        const int leaveStart = std::min(len, box.left + 1);            // j from this: a sample leaves
        // The line in stretches where samples enter, leave or both, each sample's floats summed in one
        // pass: the same operations in the same order as entering, then leaving, then scaling.
        const int first = std::min(enterEnd, leaveStart);
        const int second = std::max(enterEnd, leaveStart);
        steps<c, true, false>(src, dst, sum, 0, first, ahead, box.left, inv);
        if (enterEnd > leaveStart) {
            steps<c, true, true>(src, dst, sum, first, second, ahead, box.left, inv);
        } else {
            steps<c, false, false>(src, dst, sum, first, second, ahead, box.left, inv);
        }
        steps<c, false, true>(src, dst, sum, second, len, ahead, box.left, inv);
    }

    // Outputs j0..j1 of a box pass: sample j + ahead entering (when `enter`), sample j − left − 1
    // leaving (when `leave`), the running sums scaled.
    template <int c, bool enter, bool leave>
    static void steps(const float* __restrict src, float* __restrict dst, float* __restrict sum, int j0,
                      int j1, int ahead, int left, float inv) {
        for (int j = j0; j < j1; ++j) {
            const float* e = enter ? src + ptrdiff_t(j + ahead) * c : src;
            const float* l = leave ? src + ptrdiff_t(j - left - 1) * c : src;
            float* o = dst + ptrdiff_t(j) * c;
            for (int k = 0; k < c; ++k) {
                float v = sum[k];
                if constexpr (enter) {
                    v += e[k];
                }
                if constexpr (leave) {
                    v -= l[k];
                }
                sum[k] = v;
                o[k] = v * inv;
            }
        }
    }

    // Only the kept samples: their taps all lie within the padding.
    template <int c>
    float* gaussian(const float* __restrict src, float* __restrict dst, int len) const {
        const int r = int(kernel_.size() / 2);
        const float* kernel = kernel_.data();
        int j = pad_;
        if constexpr (c == 1) {
            // A line of single floats (a mask's rows) runs eight neighbouring samples side by side: each
            // lane takes the same products in the same order as a sample alone, so the sums are the
            // same to the bit.
            using Lanes = float __attribute__((vector_size(16)));
            for (; j + 8 <= len - pad_; j += 8) {
                Lanes low = {}, high = {};
                for (int t = -r; t <= r; ++t) {
                    const float w = kernel[t + r];
                    Lanes a, b;
                    std::memcpy(&a, src + j + t, sizeof a);
                    std::memcpy(&b, src + j + t + 4, sizeof b);
                    low += w * a;
                    high += w * b;
                }
                std::memcpy(dst + j, &low, sizeof low);
                std::memcpy(dst + j + 4, &high, sizeof high);
            }
        }
        for (; j < len - pad_; ++j) {
            alignas(32) float acc[c] = {};
            for (int t = j - r; t <= j + r; ++t) {
                const float w = kernel[t - j + r];
                const float* s = src + ptrdiff_t(t) * c;
                for (int k = 0; k < c; ++k) {
                    acc[k] += w * s[k];
                }
            }
            std::copy(acc, acc + c, dst + ptrdiff_t(j) * c);
        }
        return dst;
    }

    bool useBoxes_ = false;
    BoxPasses boxes_;
    std::vector<float> kernel_;
    int pad_ = 0;
};

int toByte(float v) {
    return std::clamp(int(v + 0.5f), 0, 255);
}

// The two pixel kinds: premultiplied ARGB32 as four floats (alpha first), coverage as one.
struct ArgbPixels {
    using Pixel = QRgb;
    static constexpr int kChannels = 4;
    static void load(Pixel p, float* f) {
        f[0] = float(qAlpha(p));
        f[1] = float(qRed(p));
        f[2] = float(qGreen(p));
        f[3] = float(qBlue(p));
    }
    // Channels round to bytes, never above alpha.
    static Pixel store(const float* f) {
        const int a = toByte(f[0]);
        return qRgba(std::min(a, toByte(f[1])), std::min(a, toByte(f[2])), std::min(a, toByte(f[3])), a);
    }
};

struct MaskPixels {
    using Pixel = uchar;
    static constexpr int kChannels = 1;
    static void load(Pixel p, float* f) { f[0] = float(p); }
    static Pixel store(const float* f) { return uchar(toByte(f[0])); }
    // `n` pixels in a row, sixteen at a time: the same values as one by one (rounding as `toByte`,
    // whose clamp the saturating packs make).
    static void loadRun(const Pixel* p, float* f, int n) {
        int x = 0;
        const __m128i zero = _mm_setzero_si128();
        for (; x + 16 <= n; x += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
            const __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
            _mm_storeu_ps(f + x, _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero)));
            _mm_storeu_ps(f + x + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero)));
            _mm_storeu_ps(f + x + 8, _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero)));
            _mm_storeu_ps(f + x + 12, _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero)));
        }
        for (; x < n; ++x) {
            f[x] = float(p[x]);
        }
    }
    static void storeRun(const float* f, Pixel* p, int n) {
        int x = 0;
        const __m128 half = _mm_set1_ps(0.5f);
        const auto ints = [&](int at) { return _mm_cvttps_epi32(_mm_add_ps(_mm_loadu_ps(f + at), half)); };
        for (; x + 16 <= n; x += 16) {
            const __m128i low = _mm_packs_epi32(ints(x), ints(x + 4));
            const __m128i high = _mm_packs_epi32(ints(x + 8), ints(x + 12));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x), _mm_packus_epi16(low, high));
        }
        for (; x < n; ++x) {
            p[x] = uchar(toByte(f[x]));
        }
    }
};

// Beyond the kept samples, decal and clamp edges repeat nothing but the line's own ends, so a line
// (or a run of rows) is blurred only from `reach` before its first non-clear sample to `reach` after
// its last: what lies further out is clear before and after, and the sums over the part that is
// blurred are the same as over the whole line. Mirror and repeat bring the far end in: whole lines.
bool windowed(TileMode mode) {
    return mode == TileMode::Decal || mode == TileMode::Clamp;
}

// Fills the `pad` samples before and after the `n` kept ones of a padded line (`at(i)` the floats of
// padded sample i, `c` of them) as the tile mode says.
template <typename At>
void fillPads(int n, int pad, int c, TileMode mode, At&& at) {
    for (int j = 0; j < pad; ++j) {
        for (const auto& [to, from] : {std::pair{j, j - pad}, std::pair{pad + n + j, n + j}}) {
            const int src = tileIndex(from, n, mode);
            float* dst = at(to);
            if (src < 0) {
                std::fill(dst, dst + c, 0.0f);
            } else {
                const float* s = at(pad + src);
                std::copy(s, s + c, dst);
            }
        }
    }
}

// Blurs one row of `w` pixels in place (`a` and `b` the scratch lines).
template <typename P>
void blurRow(typename P::Pixel* row, int w, const LineBlur& blur, TileMode mode, std::vector<float>& a,
             std::vector<float>& b) {
    constexpr int C = P::kChannels;
    const int pad = blur.pad();
    int first = 0;
    int last = w - 1;
    while (first < w && row[first] == 0) {
        ++first;
    }
    if (first == w) {
        return;  // a clear line stays clear under every tile mode
    }
    while (row[last] == 0) {
        --last;
    }
    int x0 = 0;
    int x1 = w;
    if (windowed(mode)) {
        x0 = std::max(0, first - pad);
        x1 = std::min(w, last + 1 + pad);
    }
    const int n = x1 - x0;
    const int len = n + 2 * pad;
    a.resize(size_t(len) * C);
    b.resize(size_t(len) * C);
    if constexpr (C == 1) {
        P::loadRun(row + x0, &a[size_t(pad)], n);
    } else {
        for (int x = 0; x < n; ++x) {
            P::load(row[x0 + x], &a[size_t(pad + x) * C]);
        }
    }
    fillPads(n, pad, C, mode, [&](int i) { return &a[size_t(i) * C]; });
    const float* out = blur.run<C>(a.data(), b.data(), len);
    if constexpr (C == 1) {
        P::storeRun(out + pad, row + x0, n);
    } else {
        for (int x = 0; x < n; ++x) {
            row[x0 + x] = P::store(out + ptrdiff_t(pad + x) * C);
        }
    }
}

// Blurs every row of the image along the row.
template <typename P>
void blurRows(QImage& image, double sigma, TileMode mode) {
    using Pixel = typename P::Pixel;
    const LineBlur blur(sigma);
    const int w = image.width();
    thread_local std::vector<float> a, b;
    // A row the same as the one above blurs to the same pixels: a box's straight sides are rows of
    // one kind, so its shadow blurs a handful of rows and copies the rest.
    thread_local std::vector<Pixel> aboveIn, aboveOut;
    aboveIn.resize(size_t(w));
    aboveOut.resize(size_t(w));
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = 0; y < image.height(); ++y) {
        Pixel* row = reinterpret_cast<Pixel*>(bits + stride * y);
        if (y > 0 && std::equal(row, row + w, aboveIn.begin())) {
            std::copy(aboveOut.begin(), aboveOut.end(), row);
            continue;
        }
        std::copy(row, row + w, aboveIn.begin());
        blurRow<P>(row, w, blur, mode, a, b);
        std::copy(row, row + w, aboveOut.begin());
    }
}

// Blurs every column of the image along the column, a block of neighbouring columns at a time: the
// block's rows are the padded line's samples, so memory is read in order and the sums of the columns
// side by side run together.
template <typename P>
void blurColumns(QImage& image, double sigma, TileMode mode) {
    using Pixel = typename P::Pixel;
    constexpr int C = P::kChannels;
    constexpr int kBlock = 32;
    const LineBlur blur(sigma);
    const int pad = blur.pad();
    const int w = image.width();
    const int h = image.height();
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    auto rowAt = [&](int y) { return reinterpret_cast<Pixel*>(bits + stride * y); };
    auto clearRow = [&](int y) {
        const Pixel* row = rowAt(y);
        return std::all_of(row, row + w, [](Pixel p) { return p == 0; });
    };
    int first = 0;
    int last = h - 1;
    while (first < h && clearRow(first)) {
        ++first;
    }
    if (first == h) {
        return;
    }
    while (clearRow(last)) {
        --last;
    }
    int y0 = 0;
    int y1 = h;
    if (windowed(mode)) {
        y0 = std::max(0, first - pad);
        y1 = std::min(h, last + 1 + pad);
    }
    thread_local std::vector<float> a, b;
    const auto blurBlock = [&](int x0, int cols) {
        constexpr int c = kBlock * C;
        // A column mixes only its own samples: a block of clear columns stays clear under every tile
        // mode, and under decal and clamp edges a block is blurred only from `reach` before its first
        // row that holds anything to `reach` after its last, as the whole image is above.
        const auto clearIn = [&](int y) {
            const Pixel* row = rowAt(y) + x0;
            return std::all_of(row, row + cols, [](Pixel p) { return p == 0; });
        };
        int top = y0;
        int bottom = y1 - 1;
        while (top <= bottom && clearIn(top)) {
            ++top;
        }
        if (top > bottom) {
            return;
        }
        while (clearIn(bottom)) {
            --bottom;
        }
        int b0 = y0;
        int b1 = y1;
        if (windowed(mode)) {
            b0 = std::max(y0, top - pad);
            b1 = std::min(y1, bottom + 1 + pad);
        }
        const int n = b1 - b0;
        const int len = n + 2 * pad;
        a.assign(size_t(len) * size_t(c), 0.0f);
        b.resize(size_t(len) * size_t(c));
        for (int y = 0; y < n; ++y) {
            const Pixel* row = rowAt(b0 + y) + x0;
            float* line = &a[size_t(pad + y) * size_t(c)];
            if constexpr (C == 1) {
                P::loadRun(row, line, cols);
            } else {
                for (int x = 0; x < cols; ++x) {
                    P::load(row[x], line + x * C);
                }
            }
        }
        fillPads(n, pad, c, mode, [&](int i) { return &a[size_t(i) * size_t(c)]; });
        const float* out = blur.run<c>(a.data(), b.data(), len);
        for (int y = 0; y < n; ++y) {
            Pixel* row = rowAt(b0 + y) + x0;
            const float* line = out + ptrdiff_t(pad + y) * c;
            if constexpr (C == 1) {
                P::storeRun(line, row, cols);
            } else {
                for (int x = 0; x < cols; ++x) {
                    row[x] = P::store(line + x * C);
                }
            }
        }
    };
    // A block whose columns are each the same as the column left of it blurs to that column's
    // pixels: a box's straight top and bottom make most of its shadow's columns of one kind.
    thread_local std::vector<Pixel> leftIn, leftOut;
    leftIn.assign(size_t(h), Pixel(0));
    leftOut.assign(size_t(h), Pixel(0));
    for (int x0 = 0; x0 < w; x0 += kBlock) {
        // A last, narrower block runs as a whole one over clear columns of its own, never kept.
        const int cols = std::min(kBlock, w - x0);
        const auto likeLeft = [&] {
            for (int y = 0; y < h; ++y) {
                const Pixel* row = rowAt(y) + x0;
                if (!std::all_of(row, row + cols, [&](Pixel p) { return p == leftIn[size_t(y)]; })) {
                    return false;
                }
            }
            return true;
        };
        if (x0 > 0 && likeLeft()) {
            for (int y = 0; y < h; ++y) {
                Pixel* row = rowAt(y) + x0;
                std::fill(row, row + cols, leftOut[size_t(y)]);
            }
            continue;
        }
        for (int y = 0; y < h; ++y) {
            leftIn[size_t(y)] = rowAt(y)[x0 + cols - 1];
        }
        blurBlock(x0, cols);
        for (int y = 0; y < h; ++y) {
            leftOut[size_t(y)] = rowAt(y)[x0 + cols - 1];
        }
    }
}

}  // namespace

double radiusToSigma(double radius) {
    return radius > 0 ? 0.57735 * radius + 0.5 : 0.0;
}

double sigmaToRadius(double sigma) {
    return sigma > 0.5 ? (sigma - 0.5) / 0.57735 : 0.0;
}

int blurReach(double sigma) {
    return sigma >= kMinSigma ? int(std::ceil(3 * sigma)) : 0;
}

BoxPasses boxPassesForSigma(double sigma) {
    const int d = std::max(1, int(std::floor(sigma * 3 * std::sqrt(2 * std::numbers::pi) / 4 + 0.5)));
    BoxPasses p;
    if (d % 2 == 1) {
        for (BoxFilter& b : p.pass) {
            b = {d, (d - 1) / 2};
        }
    } else {
        // Two boxes of size d, centred half a sample to the left and to the right, then one of d + 1.
        p.pass[0] = {d, d / 2};
        p.pass[1] = {d, d / 2 - 1};
        p.pass[2] = {d + 1, d / 2};
    }
    return p;
}

void blurImage(QImage& image, double sigmaX, double sigmaY, TileMode edges) {
    if (image.isNull() || (sigmaX < kMinSigma && sigmaY < kMinSigma)) {
        return;
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (sigmaX >= kMinSigma) {
        blurRows<ArgbPixels>(image, sigmaX, edges);
    }
    if (sigmaY >= kMinSigma) {
        blurColumns<ArgbPixels>(image, sigmaY, edges);
    }
}

void blurMask(QImage& mask, double sigmaX, double sigmaY) {
    if (mask.isNull() || (sigmaX < kMinSigma && sigmaY < kMinSigma)) {
        return;
    }
    if (mask.format() != QImage::Format_Alpha8) {
        mask = mask.convertToFormat(QImage::Format_Alpha8);
    }
    if (sigmaX >= kMinSigma) {
        blurRows<MaskPixels>(mask, sigmaX, TileMode::Decal);
    }
    if (sigmaY >= kMinSigma) {
        blurColumns<MaskPixels>(mask, sigmaY, TileMode::Decal);
    }
}

}  // namespace zt::canvas
