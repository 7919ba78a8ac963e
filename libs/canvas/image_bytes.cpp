/*
 * Converts between QImage and packed RGBA buffers, row by row. Both directions go through an
 * RGBA8888 format, whose bytes lie in memory as R, G, B, A on any byte order, so a buffer reads
 * the same on every machine. A null image gives empty bytes.
 */
#include "libs/canvas/image_bytes.h"

#include <cstring>

#include "libs/canvas/canvas_log.h"

namespace zt::canvas {

QByteArray toRgbaBytes(const QImage& image, bool premultiplied) {
    if (image.isNull()) {
        return {};
    }
    const QImage rgba = image.convertToFormat(premultiplied ? QImage::Format_RGBA8888_Premultiplied
                                                            : QImage::Format_RGBA8888);
    const qsizetype row = qsizetype(rgba.width()) * 4;
    QByteArray bytes(row * rgba.height(), Qt::Uninitialized);
    // Rows are copied one at a time because an image that already has the format may wrap memory
    // with a wider stride.
    for (int y = 0; y < rgba.height(); ++y) {
        std::memcpy(bytes.data() + row * y, rgba.constScanLine(y), size_t(row));
    }
    return bytes;
}

QImage fromRgbaBytes(const QByteArray& bytes, int width, int height, bool premultiplied) {
    if (width <= 0 || height <= 0) {
        qCWarning(lcCanvas) << "No image from RGBA bytes: size" << width << "×" << height;
        return {};
    }
    const qsizetype row = qsizetype(width) * 4;
    // Surplus bytes are accepted and ignored; 2 × 2 needs 16.
    if (bytes.size() < row * height) {
        qCWarning(lcCanvas) << "No image from RGBA bytes:" << bytes.size() << "bytes for" << width << "×"
                            << height;
        return {};
    }
    QImage image(width, height,
                 premultiplied ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888);
    if (image.isNull()) {
        qCWarning(lcCanvas) << "No image from RGBA bytes: no memory for" << width << "×" << height;
        return {};
    }
    for (int y = 0; y < height; ++y) {
        std::memcpy(image.scanLine(y), bytes.constData() + row * y, size_t(row));
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace zt::canvas
