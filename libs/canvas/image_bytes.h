#pragma once
// Images as raw bytes: 8-bit RGBA, row by row, no padding.

#include <QByteArray>
#include <QImage>

namespace zt::canvas {

// The image's pixels as RGBA bytes, premultiplied or not (width × height × 4 bytes).
QByteArray toRgbaBytes(const QImage& image, bool premultiplied = true);

// An image from width × height RGBA bytes; a null image when `bytes` is shorter than that (the error is
// logged). The image is premultiplied ARGB32.
QImage fromRgbaBytes(const QByteArray& bytes, int width, int height, bool premultiplied = true);

}  // namespace zt::canvas
