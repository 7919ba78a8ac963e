/*
 * Implements the canvas helpers that need no surface of their own, building on the virtual calls
 * each implementation supplies.
 */
#include "libs/canvas/canvas.h"

#include <vector>

#include "libs/canvas/canvas_log.h"

namespace zt::canvas {

void Canvas::restoreToCount(int count) {
    // The floor of 1 ends the loop: `saveCount` never drops below 1, so a count of 0 would
    // otherwise spin forever.
    while (saveCount() > std::max(1, count)) {
        restore();
    }
}

void Canvas::drawRawAtlas(const QImage& atlas, std::span<const float> transforms,
                          std::span<const float> rects, std::span<const qint32> colors, BlendMode colorMode,
                          const std::optional<QRectF>& cullRect, const Paint& paint) {
    const size_t n = rects.size() / 4;
    // Checked before any indexing; ten rectangle values would give n = 2 and silently lose two
    // without the remainder test.
    if (rects.size() % 4 != 0 || transforms.size() != rects.size() ||
        (!colors.empty() && colors.size() != n)) {
        qCWarning(lcCanvas) << "Atlas not drawn:" << transforms.size() << "transform values," << rects.size()
                            << "rectangle values and" << colors.size() << "colours do not match";
        return;
    }
    std::vector<RSTransform> xforms(n);
    std::vector<QRectF> sprites(n);
    std::vector<Color> tints(colors.size());
    for (size_t i = 0; i < n; ++i) {
        xforms[i] = {transforms[4 * i], transforms[4 * i + 1], transforms[4 * i + 2], transforms[4 * i + 3]};
        sprites[i] =
            QRectF(QPointF(rects[4 * i], rects[4 * i + 1]), QPointF(rects[4 * i + 2], rects[4 * i + 3]));
    }
    for (size_t i = 0; i < colors.size(); ++i) {
        // The cast keeps the bit pattern, so -1 becomes 0xFFFFFFFF, opaque white.
        tints[i] = Color(quint32(colors[i]));
    }
    drawAtlas(atlas, xforms, sprites, tints, colorMode, cullRect, paint);
}

}  // namespace zt::canvas
