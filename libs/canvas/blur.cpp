#include "libs/canvas/blur.h"

#include <algorithm>
#include <cmath>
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

// Blurs lines of `n` samples, each sample `channels` interleaved floats, along the line.
class LineBlur {
public:
    LineBlur(double sigma, TileMode mode, int channels) : mode_(mode), channels_(channels) {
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

    // Blurs the `n` samples at `line` in place.
    void run(float* line, int n) {
        const int c = channels_;
        const int len = n + 2 * pad_;
        a_.resize(size_t(len) * size_t(c));
        b_.resize(size_t(len) * size_t(c));
        // The line itself, then what the tile mode puts beyond each end.
        std::copy(line, line + size_t(n) * size_t(c), a_.begin() + ptrdiff_t(pad_) * c);
        for (int j = 0; j < pad_; ++j) {
            fillPad(line, n, j, j - pad_);
            fillPad(line, n, pad_ + n + j, n + j);
        }
        const float* out = useBoxes_ ? boxes(len) : gaussian(len);
        std::copy(out + ptrdiff_t(pad_) * c, out + ptrdiff_t(pad_ + n) * c, line);
    }

private:
    void fillPad(const float* line, int n, int at, int source) {
        const int src = tileIndex(source, n, mode_);
        float* dst = a_.data() + size_t(at) * size_t(channels_);
        for (int k = 0; k < channels_; ++k) {
            dst[k] = src < 0 ? 0.0f : line[size_t(src) * size_t(channels_) + size_t(k)];
        }
    }

    // Three running-sum box filters; samples beyond the padded line count as 0 (the padding keeps them
    // out of reach of the samples that are kept).
    const float* boxes(int len) { return channels_ == 4 ? boxesOf<4>(len) : boxesOf<1>(len); }

    template <int C>
    const float* boxesOf(int len) {
        float* src = a_.data();
        float* dst = b_.data();
        for (const BoxFilter& box : boxes_.pass) {
            // Float sums: over a few hundred samples of 0..255 they drift by about 0.01, far below one step.
            const float inv = 1.0f / float(box.size);
            float sum[C] = {};
            // The window of output j is [j − left, j − left + size): sample j − left + size − 1 enters at j,
            // sample j − left − 1 leaves.
            const int ahead = box.size - box.left - 1;
            for (int t = 0; t < ahead && t < len; ++t) {
                for (int k = 0; k < C; ++k) {
                    sum[k] += src[t * C + k];
                }
            }
            const int enterEnd = std::max(0, std::min(len, len - ahead));  // j below this: a sample enters
            const int leaveStart = std::min(len, box.left + 1);            // j from this: a sample leaves
            for (int j = 0; j < len; ++j) {
                if (j < enterEnd) {
                    const float* e = src + (j + ahead) * C;
                    for (int k = 0; k < C; ++k) {
                        sum[k] += e[k];
                    }
                }
                if (j >= leaveStart) {
                    const float* l = src + (j - box.left - 1) * C;
                    for (int k = 0; k < C; ++k) {
                        sum[k] -= l[k];
                    }
                }
                float* o = dst + j * C;
                for (int k = 0; k < C; ++k) {
                    o[k] = sum[k] * inv;
                }
            }
            std::swap(src, dst);
        }
        return src;
    }

    const float* gaussian(int len) {
        const int c = channels_;
        const int r = int(kernel_.size() / 2);
        for (int j = 0; j < len; ++j) {
            float acc[4] = {0, 0, 0, 0};
            const int lo = std::max(0, j - r);
            const int hi = std::min(len - 1, j + r);
            for (int t = lo; t <= hi; ++t) {
                const float w = kernel_[size_t(t - j + r)];
                for (int k = 0; k < c; ++k) {
                    acc[k] += w * a_[size_t(t) * size_t(c) + size_t(k)];
                }
            }
            for (int k = 0; k < c; ++k) {
                b_[size_t(j) * size_t(c) + size_t(k)] = acc[k];
            }
        }
        return b_.data();
    }

    TileMode mode_;
    int channels_;
    bool useBoxes_ = false;
    BoxPasses boxes_;
    std::vector<float> kernel_;
    int pad_ = 0;
    std::vector<float> a_;
    std::vector<float> b_;
};

// A w × h image of 4- or 1-byte pixels transposed into h × w, in cache-sized blocks.
template <typename Pixel>
QImage transposed(const QImage& in) {
    QImage out(in.height(), in.width(), in.format());
    if (out.isNull()) {
        return out;
    }
    constexpr int kBlock = 32;
    const uchar* src = in.constBits();
    uchar* dst = out.bits();
    const qsizetype srcStride = in.bytesPerLine();
    const qsizetype dstStride = out.bytesPerLine();
    for (int y0 = 0; y0 < in.height(); y0 += kBlock) {
        for (int x0 = 0; x0 < in.width(); x0 += kBlock) {
            const int y1 = std::min(in.height(), y0 + kBlock);
            const int x1 = std::min(in.width(), x0 + kBlock);
            for (int y = y0; y < y1; ++y) {
                const Pixel* row = reinterpret_cast<const Pixel*>(src + srcStride * y);
                for (int x = x0; x < x1; ++x) {
                    reinterpret_cast<Pixel*>(dst + dstStride * x)[y] = row[x];
                }
            }
        }
    }
    return out;
}

int toByte(float v) {
    return std::clamp(int(v + 0.5f), 0, 255);
}

// Blurs every row of a premultiplied ARGB32 image (channels round to bytes between the axes).
void blurRows(QImage& image, double sigma, TileMode mode) {
    LineBlur blur(sigma, mode, 4);
    const int w = image.width();
    std::vector<float> line(size_t(w) * 4);
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(bits + stride * y);
        for (int x = 0; x < w; ++x) {
            float* p = &line[size_t(x) * 4];
            p[0] = float(qAlpha(row[x]));
            p[1] = float(qRed(row[x]));
            p[2] = float(qGreen(row[x]));
            p[3] = float(qBlue(row[x]));
        }
        blur.run(line.data(), w);
        for (int x = 0; x < w; ++x) {
            const float* p = &line[size_t(x) * 4];
            const int a = toByte(p[0]);
            row[x] =
                qRgba(std::min(a, toByte(p[1])), std::min(a, toByte(p[2])), std::min(a, toByte(p[3])), a);
        }
    }
}

// Blurs every row of an Alpha8 mask, with nothing beyond its ends.
void blurMaskRows(QImage& mask, double sigma) {
    LineBlur blur(sigma, TileMode::Decal, 1);
    const int w = mask.width();
    std::vector<float> line(static_cast<size_t>(w));
    uchar* bits = mask.bits();
    const qsizetype stride = mask.bytesPerLine();
    for (int y = 0; y < mask.height(); ++y) {
        uchar* row = bits + stride * y;
        for (int x = 0; x < w; ++x) {
            line[size_t(x)] = float(row[x]);
        }
        blur.run(line.data(), w);
        for (int x = 0; x < w; ++x) {
            row[x] = uchar(toByte(line[size_t(x)]));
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
        blurRows(image, sigmaX, edges);
    }
    if (sigmaY >= kMinSigma) {
        // Columns are blurred as the rows of the transposed image, so every pass reads memory in order.
        QImage columns = transposed<QRgb>(image);
        if (columns.isNull()) {
            return;
        }
        blurRows(columns, sigmaY, edges);
        image = transposed<QRgb>(columns);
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
        blurMaskRows(mask, sigmaX);
    }
    if (sigmaY >= kMinSigma) {
        QImage columns = transposed<uchar>(mask);
        if (columns.isNull()) {
            return;
        }
        blurMaskRows(columns, sigmaY);
        mask = transposed<uchar>(columns);
    }
}

}  // namespace zt::canvas
