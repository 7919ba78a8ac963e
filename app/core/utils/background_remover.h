#pragma once
// Turns the plain light background of a picture into transparency, for custom emojis made from
// photos or drawings. The background colour is the mean of the most common colour bin of the
// border; a flood fill from the border takes every connected pixel within the tolerance; the outer
// half of the tolerance band gets a soft alpha ramp, smoothed along the picture's edges by a guided
// filter over the luminance; near-opaque and near-clear values snap, and the background's share is
// taken out of what stays semi-transparent.
//
//     const QByteArray png = co_await removeWhiteBackgroundInBackground({bytes, 0.15});
//
// Pure computation on values: the background call copies the request to a worker of the global
// thread pool and hands PNG bytes back, so runs share nothing and may overlap. Pictures are worked
// on as non-premultiplied 8-bit RGBA (16-bit ones are reduced first), so semi-transparent colours
// keep their values; anything larger than `maxSide` on its longer side is scaled down by bilinear
// interpolation first.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QImage>
#include <vector>

namespace zt {

struct WhiteBgRemovalRequest {
    QByteArray bytes;         // a picture file in any format the image readers decode
    double tolerance = 0.15;  // the screens pass 0.03 to 0.45
    int maxSide = 512;
};

// The PNG of the picture with its background removed. Throws Exception "Failed to decode image for
// background removal" when the bytes are no picture. Safe on any thread.
QByteArray removeWhiteBackgroundToPng(const WhiteBgRemovalRequest& request);
// The same on a worker; the failure is thrown on the caller's thread.
QCoro::Task<QByteArray> removeWhiteBackgroundInBackground(WhiteBgRemovalRequest request);

// The pixel algorithm on a decoded picture: answers it as non-premultiplied RGBA8888.
QImage removeWhiteBackground(QImage image, double tolerance);

namespace background_remover {

struct Rgb {
    int red = 255;
    int green = 255;
    int blue = 255;
    bool operator==(const Rgb&) const = default;
};

// The scaled size for `maxSide` (the size itself when it fits).
QSize fittedSize(QSize size, int maxSide);
// Bilinear interpolation of non-premultiplied RGBA8888, pixel centres mapped onto each other.
QImage resizeBilinear(const QImage& rgba, QSize size);
Rgb detectBackgroundColor(const std::vector<quint8>& red, const std::vector<quint8>& green,
                          const std::vector<quint8>& blue, const std::vector<quint8>& alpha, int width,
                          int height);
double colorDistance(int r1, int g1, int b1, int r2, int g2, int b2);
// The mean over each pixel's (2r+1)² window clipped to the picture, from a summed-area table.
std::vector<double> boxFilter(const std::vector<double>& values, int width, int height, int radius);
std::vector<double> guidedFilter(const std::vector<double>& guide, const std::vector<double>& input,
                                 int width, int height, int radius);

}  // namespace background_remover

}  // namespace zt
