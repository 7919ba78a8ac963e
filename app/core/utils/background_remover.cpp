/*
 * Carries a picture through stages that hand each other row-major arrays indexed y * width + x.
 * Border pixels yield the background colour, distances to that colour steer a flood fill, and the
 * filled region becomes an alpha map that is filtered and then written back into the image. The
 * encoded entry point decodes and shrinks before these stages and writes PNG after them; the
 * coroutine runs that entry point on a pool thread.
 */
#include "core/utils/background_remover.h"

#include <qcoro/qcorofuture.h>

#include <QBuffer>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <deque>

#include "core/errors/app_exception.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace background_remover {

namespace {

// Added to the guide's variance in guidedFilter: it keeps the division defined in a flat window
// and makes the output there the local mean of the input.
constexpr double kEpsilon = 0.0001;
// Coverage below 0.03 becomes 0; this bound also keeps the divisor of the un-blending step from
// getting tiny.
constexpr double kSnapLow = 0.03;
constexpr double kSnapHigh = 0.97;

// The border in the order of the seeds: top and bottom rows interleaved by x, then the left and
// right columns interleaved by y (corners come twice).
template <typename Visit>
void walkBorder(int width, int height, Visit visit) {
    for (int x = 0; x < width; ++x) {
        visit(x);
        visit((height - 1) * width + x);
    }
    for (int y = 0; y < height; ++y) {
        visit(y * width);
        visit(y * width + width - 1);
    }
}

// Drops the low three bits of each channel, leaving 32 levels: (230, 230, 230) gives level 28
// three times and bin 28 * 1024 + 28 * 32 + 28 = 29596.
int binOf(int red, int green, int blue) {
    return (red / 8) * 1024 + (green / 8) * 32 + blue / 8;
}

}  // namespace

// The longer side becomes maxSide and the other follows in proportion. The floor of 1 keeps a thin
// picture from vanishing: 2000x1 at 512 would round 0.256 to 0.
QSize fittedSize(QSize size, int maxSide) {
    if (size.width() <= maxSide && size.height() <= maxSide)
        return size;
    if (size.width() >= size.height())
        return QSize(maxSide, std::max(1, int(std::lround(double(size.height()) * maxSide / size.width()))));
    return QSize(std::max(1, int(std::lround(double(size.width()) * maxSide / size.height()))), maxSide);
}

QImage resizeBilinear(const QImage& rgba, QSize size) {
    QImage out(size, QImage::Format_RGBA8888);
    const int sw = rgba.width();
    const int sh = rgba.height();
    const double fx = double(sw) / size.width();
    const double fy = double(sh) / size.height();
    for (int y = 0; y < size.height(); ++y) {
        // The half-pixel shifts align centres: halving the height puts row 0 at 0.5 * 2 - 0.5 =
        // 0.5, midway between source rows 0 and 1. When enlarging, the clamp holds the outermost
        // rows inside the source.
        const double sy = std::clamp((y + 0.5) * fy - 0.5, 0.0, double(sh - 1));
        const int y0 = int(sy);
        const int y1 = std::min(y0 + 1, sh - 1);
        const double wy = sy - y0;
        const uchar* row0 = rgba.constScanLine(y0);
        const uchar* row1 = rgba.constScanLine(y1);
        uchar* target = out.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const double sx = std::clamp((x + 0.5) * fx - 0.5, 0.0, double(sw - 1));
            const int x0 = int(sx);
            const int x1 = std::min(x0 + 1, sw - 1);
            const double wx = sx - x0;
            for (int c = 0; c < 4; ++c) {
                const double top = row0[x0 * 4 + c] * (1 - wx) + row0[x1 * 4 + c] * wx;
                const double bottom = row1[x0 * 4 + c] * (1 - wx) + row1[x1 * 4 + c] * wx;
                target[x * 4 + c] = uchar(std::clamp(std::lround(top * (1 - wy) + bottom * wy), 0L, 255L));
            }
        }
    }
    return out;
}

// The first pass finds the fullest bin and the second averages the real colours in it, so the
// answer is finer than a bin. Corners weigh double in both passes, and a border with nothing
// visible gives the default white.
Rgb detectBackgroundColor(const std::vector<quint8>& red, const std::vector<quint8>& green,
                          const std::vector<quint8>& blue, const std::vector<quint8>& alpha, int width,
                          int height) {
    std::vector<int> counts(32768, 0);
    std::vector<int> seen;  // bins in the order first met
    walkBorder(width, height, [&](int i) {
        if (alpha[i] == 0)
            return;
        const int bin = binOf(red[i], green[i], blue[i]);
        if (counts[bin]++ == 0)
            seen.push_back(bin);
    });
    if (seen.empty())
        return Rgb{};
    int mode = seen.front();
    // The strict comparison lets the bin met first win a tie, which makes the walk order part of
    // the result.
    for (const int bin : seen)
        if (counts[bin] > counts[mode])
            mode = bin;
    qint64 sums[3] = {0, 0, 0};
    qint64 count = 0;
    walkBorder(width, height, [&](int i) {
        if (alpha[i] == 0 || binOf(red[i], green[i], blue[i]) != mode)
            return;
        sums[0] += red[i];
        sums[1] += green[i];
        sums[2] += blue[i];
        ++count;
    });
    if (count == 0)
        return Rgb{};
    const auto mean = [count](qint64 sum) { return int(std::lround(double(sum) / double(count))); };
    return Rgb{mean(sums[0]), mean(sums[1]), mean(sums[2])};
}

// The red and blue weights shift with the mean red m. Black to white has m = 127.5 and gives 255 *
// sqrt(8 + 255 / 256), about 764.8; two greys lie about 3 apart per level.
double colorDistance(int r1, int g1, int b1, int r2, int g2, int b2) {
    const double m = (r1 + r2) / 2.0;
    const double dr = r1 - r2;
    const double dg = g1 - g2;
    const double db = b1 - b2;
    return std::sqrt((2 + m / 256) * dr * dr + 4 * dg * dg + (2 + (255 - m) / 256) * db * db);
}

std::vector<double> boxFilter(const std::vector<double>& values, int width, int height, int radius) {
    const int stride = width + 1;
    // The extra zero row and column let windows at the top or left edge use the same four lookups;
    // entry (y + 1, x + 1) sums rows 0 to y and columns 0 to x.
    std::vector<double> table(std::size_t(stride) * (height + 1), 0.0);
    for (int y = 0; y < height; ++y) {
        double rowSum = 0;
        for (int x = 0; x < width; ++x) {
            rowSum += values[std::size_t(y) * width + x];
            table[std::size_t(y + 1) * stride + x + 1] = table[std::size_t(y) * stride + x + 1] + rowSum;
        }
    }
    std::vector<double> out(values.size());
    for (int y = 0; y < height; ++y) {
        const int top = std::max(0, y - radius);
        // Bottom and right are exclusive, so their differences to top and left are the clipped
        // window's true height and width.
        const int bottom = std::min(height - 1, y + radius) + 1;
        for (int x = 0; x < width; ++x) {
            const int left = std::max(0, x - radius);
            const int right = std::min(width - 1, x + radius) + 1;
            const double sum =
                table[std::size_t(bottom) * stride + right] - table[std::size_t(top) * stride + right] -
                table[std::size_t(bottom) * stride + left] + table[std::size_t(top) * stride + left];
            out[std::size_t(y) * width + x] = sum / double((bottom - top) * (right - left));
        }
    }
    return out;
}

// Fits input = a * guide + b by least squares in each window, then averages the coefficients of
// the windows around a pixel. The output can follow edges of the guide and blurs where it is flat.
// It may leave 0 to 1, so the caller clamps.
std::vector<double> guidedFilter(const std::vector<double>& guide, const std::vector<double>& input,
                                 int width, int height, int radius) {
    const std::size_t n = guide.size();
    std::vector<double> products(n);
    std::vector<double> squares(n);
    for (std::size_t i = 0; i < n; ++i) {
        products[i] = guide[i] * input[i];
        squares[i] = guide[i] * guide[i];
    }
    const std::vector<double> meanI = boxFilter(guide, width, height, radius);
    const std::vector<double> meanP = boxFilter(input, width, height, radius);
    const std::vector<double> corrIP = boxFilter(products, width, height, radius);
    const std::vector<double> corrII = boxFilter(squares, width, height, radius);
    std::vector<double> a(n);
    std::vector<double> b(n);
    for (std::size_t i = 0; i < n; ++i) {
        a[i] = (corrIP[i] - meanI[i] * meanP[i]) / (corrII[i] - meanI[i] * meanI[i] + kEpsilon);
        b[i] = meanP[i] - a[i] * meanI[i];
    }
    const std::vector<double> meanA = boxFilter(a, width, height, radius);
    const std::vector<double> meanB = boxFilter(b, width, height, radius);
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = meanA[i] * guide[i] + meanB[i];
    return out;
}

}  // namespace background_remover

QImage removeWhiteBackground(QImage image, double tolerance) {
    using namespace background_remover;
    if (image.format() != QImage::Format_RGBA8888)
        image = image.convertToFormat(QImage::Format_RGBA8888);
    const int width = image.width();
    const int height = image.height();
    const std::size_t n = std::size_t(width) * std::size_t(height);
    if (n == 0)
        return image;

    // These planes keep the original values while the last loop overwrites the image in place.
    std::vector<quint8> red(n), green(n), blue(n), alpha(n);
    for (int y = 0; y < height; ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * width + x;
            red[i] = line[x * 4];
            green[i] = line[x * 4 + 1];
            blue[i] = line[x * 4 + 2];
            alpha[i] = line[x * 4 + 3];
        }
    }
    const Rgb background = detectBackgroundColor(red, green, blue, alpha, width, height);
    std::vector<double> distance(n);
    for (std::size_t i = 0; i < n; ++i)
        distance[i] =
            colorDistance(red[i], green[i], blue[i], background.red, background.green, background.blue);

    // 765 is the black-to-white distance rounded up, so tolerance is a share of the full range:
    // 0.15 gives a threshold of 114.75 and an inner half of 57.375.
    const double threshold = std::clamp(tolerance, 0.0, 1.0) * 765;
    const double inner = threshold / 2;

    std::vector<quint8> region(n, 0);
    std::deque<int> queue;
    // Transparent border pixels start no fill, though a fill begun elsewhere can pass through
    // them, as consider() looks at distance alone.
    walkBorder(width, height, [&](int i) {
        if (!region[i] && alpha[i] != 0 && distance[i] <= threshold) {
            // Marked when queued, not when taken out, so no pixel enters the queue twice.
            region[i] = 1;
            queue.push_back(i);
        }
    });
    while (!queue.empty()) {
        const int i = queue.front();
        queue.pop_front();
        const int x = i % width;
        const int y = i / width;
        const auto consider = [&](int j) {
            if (!region[j] && distance[j] <= threshold) {
                region[j] = 1;
                queue.push_back(j);
            }
        };
        // The column checks stop the fill from wrapping into the neighbouring row. Diagonal
        // neighbours are not tried, so a one-pixel diagonal line can hold it back.
        if (x > 0)
            consider(i - 1);
        if (x < width - 1)
            consider(i + 1);
        if (y > 0)
            consider(i - width);
        if (y < height - 1)
            consider(i + width);
    }

    std::vector<double> alphaMap(n);
    std::vector<double> guide(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The outer half rises linearly: at threshold 114.75 a distance of 86.0625 maps to 0.5.
        // The test on inner spares the division at tolerance 0.
        if (!region[i])
            alphaMap[i] = 1;
        else if (distance[i] <= inner || inner <= 0)
            alphaMap[i] = 0;
        else
            alphaMap[i] = std::clamp((distance[i] - inner) / (threshold - inner), 0.0, 1.0);
        guide[i] = (0.299 * red[i] + 0.587 * green[i] + 0.114 * blue[i]) / 255;
    }
    // A hundredth of the shorter side: 307 gives 3, while anything under 250 gets the floor of 2.
    const int radius = std::clamp(int(std::lround(std::min(width, height) / 100.0)), 2, 12);
    const std::vector<double> smoothed = guidedFilter(guide, alphaMap, width, height, radius);

    const double channels[3] = {double(background.red), double(background.green), double(background.blue)};
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * width + x;
            double a = 1;
            // Smoothing counts for the outer half alone: pixels outside the region stay whole, and
            // the inner half is cleared even where the filter spread coverage into it.
            if (region[i])
                a = distance[i] <= inner ? 0 : std::clamp(smoothed[i], 0.0, 1.0);
            if (a < kSnapLow)
                a = 0;
            else if (a > kSnapHigh)
                a = 1;
            const double newAlpha = alpha[i] * a;
            uchar* px = line + x * 4;
            // Covers pixels that were already transparent too, so no hidden colour is left, and
            // the division below does not meet a = 0.
            if (newAlpha <= 0) {
                px[0] = px[1] = px[2] = px[3] = 0;
                continue;
            }
            // A mixed pixel is colour * a + background * (1 - a), solved here for colour: 236 over
            // background 230 at a = 0.5 gives (236 - 115) / 0.5 = 242. At a = 1 the original bytes
            // stay.
            if (a < 1) {
                const double values[3] = {double(red[i]), double(green[i]), double(blue[i])};
                for (int c = 0; c < 3; ++c) {
                    const double unblended = (values[c] - channels[c] * (1 - a)) / a;
                    px[c] = uchar(std::clamp(std::round(unblended), 0.0, 255.0));
                }
            }
            px[3] = uchar(std::clamp(std::round(newAlpha), 0.0, 255.0));
        }
    }
    return image;
}

// Scaling comes before removal, so distances are measured on interpolated colours and the filter
// radius follows the reduced size.
QByteArray removeWhiteBackgroundToPng(const WhiteBgRemovalRequest& request) {
    QBuffer source;
    source.setData(request.bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    QImage decoded = reader.read();
    if (decoded.isNull())
        throw Exception(u"Failed to decode image for background removal"_s);
    // 16-bit and premultiplied forms become plain 8-bit RGBA before anything is measured.
    QImage rgba = decoded.convertToFormat(QImage::Format_RGBA8888);
    const QSize size = background_remover::fittedSize(rgba.size(), request.maxSide);
    if (size != rgba.size())
        rgba = background_remover::resizeBilinear(rgba, size);
    const QImage result = removeWhiteBackground(std::move(rgba), request.tolerance);
    QByteArray png;
    QBuffer target(&png);
    target.open(QIODevice::WriteOnly);
    result.save(&target, "PNG");
    return png;
}

// Taken by value because the coroutine may outlive the caller's argument; the lambda copies it
// again for the worker.
QCoro::Task<QByteArray> removeWhiteBackgroundInBackground(WhiteBgRemovalRequest request) {
    // Carries a worker's failure back as text, so the throw happens after the await; an empty text
    // stands for success.
    struct Outcome {
        QByteArray png;
        QString failure;
    };
    QFuture<Outcome> running = QtConcurrent::run([request] {
        try {
            return Outcome{removeWhiteBackgroundToPng(request), {}};
        } catch (const Exception& e) {
            return Outcome{{}, e.message()};
        } catch (const std::exception& e) {
            return Outcome{{}, QString::fromUtf8(e.what())};
        }
    });
    const Outcome outcome = co_await qCoro(running).waitForFinished();
    if (!outcome.failure.isEmpty())
        throw Exception(outcome.failure);
    co_return outcome.png;
}

}  // namespace zt
