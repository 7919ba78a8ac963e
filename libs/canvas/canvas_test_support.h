#pragma once
// Small helpers for the canvas tests: blank images, pixel reads, image comparisons, and a drawing laid
// straight on the raster canvas or recorded and played back there.

#include <QImage>
#include <QRgb>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "libs/canvas/blend.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::canvas::testing {

inline QImage blank(int w, int h, QRgb fill = 0) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

inline QRgb px(const QImage& image, int x, int y) {
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

// The largest difference of any channel of any pixel.
inline int maxDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return 256;
    }
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = px(a, x, y);
            const QRgb q = px(b, x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return worst;
}

inline bool sameBytes(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format()) {
        return false;
    }
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0) {
            return false;
        }
    }
    return true;
}

// `paint` (called with a canvas) on a copy of `ground`: straight on the raster canvas, where a painter
// may lay kept pixels by hand, or recorded and played back there, which replays its vector drawing.
template <class Paint>
QImage paintedOn(const QImage& ground, bool recorded, Paint&& paint) {
    QImage image = ground.copy();
    {
        RasterCanvas canvas(image);
        if (recorded) {
            PictureRecorder recorder;
            paint(recorder.beginRecording());
            canvas.drawPicture(recorder.endRecording());
        } else {
            paint(canvas);
        }
    }
    return image;
}

}  // namespace zt::canvas::testing
