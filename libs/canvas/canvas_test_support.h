#pragma once
// Small helpers for the canvas tests: blank images, pixel reads and image comparisons.

#include <QImage>
#include <QRgb>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "libs/canvas/blend.h"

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

}  // namespace zt::canvas::testing
