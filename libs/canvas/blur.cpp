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

// One blur of a line of `n` samples with `channels` interleaved floats, along one axis.
class LineBlur {
public:
    LineBlur(double sigma, TileMode mode) : mode_(mode) {
        if (sigma >= kBoxSigmaLimit) {
            boxes_ = boxPassesForSigma(sigma);
            useBoxes_ = true;
            for (const BoxFilter& b : boxes_.pass) {
                pad_ += std::max(b.left, b.size - 1 - b.left);
            }
        } else {
            const int r = std::max(1, int(std::ceil(3 * sigma)));
            kernel_.resize(2 * r + 1);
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

    // `data` holds n samples at `stride` floats from each other, `channels` floats each.
    void run(float* data, int n, int stride, int channels) {
        const int len = n + 2 * pad_;
        a_.assign(size_t(len), 0.0f);
        b_.assign(size_t(len), 0.0f);
        for (int c = 0; c < channels; ++c) {
            for (int j = 0; j < len; ++j) {
                const int src = tileIndex(j - pad_, n, mode_);
                a_[size_t(j)] = src < 0 ? 0.0f : data[size_t(src) * size_t(stride) + size_t(c)];
            }
            const std::vector<float>& out = useBoxes_ ? boxes(len) : gaussian(len);
            for (int i = 0; i < n; ++i) {
                data[size_t(i) * size_t(stride) + size_t(c)] = out[size_t(i + pad_)];
            }
        }
    }

private:
    const std::vector<float>& boxes(int len) {
        std::vector<float>* src = &a_;
        std::vector<float>* dst = &b_;
        sums_.resize(size_t(len) + 1);
        for (const BoxFilter& box : boxes_.pass) {
            sums_[0] = 0;
            for (int j = 0; j < len; ++j) {
                sums_[size_t(j) + 1] = sums_[size_t(j)] + (*src)[size_t(j)];
            }
            const double inv = 1.0 / box.size;
            for (int j = 0; j < len; ++j) {
                const int lo = std::max(0, j - box.left);
                const int hi = std::min(len, j - box.left + box.size);
                (*dst)[size_t(j)] = lo < hi ? float((sums_[size_t(hi)] - sums_[size_t(lo)]) * inv) : 0.0f;
            }
            std::swap(src, dst);
        }
        return *src;
    }

    const std::vector<float>& gaussian(int len) {
        const int r = int(kernel_.size() / 2);
        for (int j = 0; j < len; ++j) {
            float acc = 0;
            for (int k = -r; k <= r; ++k) {
                const int t = j + k;
                if (t >= 0 && t < len) {
                    acc += kernel_[size_t(k + r)] * a_[size_t(t)];
                }
            }
            b_[size_t(j)] = acc;
        }
        return b_;
    }

    TileMode mode_;
    bool useBoxes_ = false;
    BoxPasses boxes_;
    std::vector<float> kernel_;
    int pad_ = 0;
    std::vector<float> a_;
    std::vector<float> b_;
    std::vector<double> sums_;
};

void blurPlanes(std::vector<float>& data, int w, int h, int channels, double sigmaX, double sigmaY,
                TileMode mode) {
    if (sigmaX >= kMinSigma) {
        LineBlur blur(sigmaX, mode);
        for (int y = 0; y < h; ++y) {
            blur.run(data.data() + size_t(y) * size_t(w) * size_t(channels), w, channels, channels);
        }
    }
    if (sigmaY >= kMinSigma) {
        LineBlur blur(sigmaY, mode);
        std::vector<float> column(size_t(h) * size_t(channels));
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                for (int c = 0; c < channels; ++c) {
                    column[size_t(y) * size_t(channels) + size_t(c)] =
                        data[(size_t(y) * size_t(w) + size_t(x)) * size_t(channels) + size_t(c)];
                }
            }
            blur.run(column.data(), h, channels, channels);
            for (int y = 0; y < h; ++y) {
                for (int c = 0; c < channels; ++c) {
                    data[(size_t(y) * size_t(w) + size_t(x)) * size_t(channels) + size_t(c)] =
                        column[size_t(y) * size_t(channels) + size_t(c)];
                }
            }
        }
    }
}

int toByte(float v) {
    return std::clamp(int(v + 0.5f), 0, 255);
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
    const int w = image.width();
    const int h = image.height();
    std::vector<float> data(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        float* out = data.data() + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x) {
            out[4 * x + 0] = float(qAlpha(line[x]));
            out[4 * x + 1] = float(qRed(line[x]));
            out[4 * x + 2] = float(qGreen(line[x]));
            out[4 * x + 3] = float(qBlue(line[x]));
        }
    }
    blurPlanes(data, w, h, 4, sigmaX, sigmaY, edges);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const float* in = data.data() + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x) {
            const int a = toByte(in[4 * x + 0]);
            line[x] = qRgba(std::min(a, toByte(in[4 * x + 1])), std::min(a, toByte(in[4 * x + 2])),
                            std::min(a, toByte(in[4 * x + 3])), a);
        }
    }
}

void blurMask(QImage& mask, double sigmaX, double sigmaY) {
    if (mask.isNull() || (sigmaX < kMinSigma && sigmaY < kMinSigma)) {
        return;
    }
    if (mask.format() != QImage::Format_Alpha8) {
        mask = mask.convertToFormat(QImage::Format_Alpha8);
    }
    const int w = mask.width();
    const int h = mask.height();
    std::vector<float> data(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            data[size_t(y) * size_t(w) + size_t(x)] = float(line[x]);
        }
    }
    blurPlanes(data, w, h, 1, sigmaX, sigmaY, TileMode::Decal);
    for (int y = 0; y < h; ++y) {
        uchar* line = mask.scanLine(y);
        for (int x = 0; x < w; ++x) {
            line[x] = uchar(toByte(data[size_t(y) * size_t(w) + size_t(x)]));
        }
    }
}

}  // namespace zt::canvas
