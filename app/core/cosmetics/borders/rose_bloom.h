#pragma once
// The rose bloom: a painted rose seen from above (sepals, up to six rings of curled petals, a glowing
// heart), rendered once per size into an image and reused by the thorn-rose border, the rosewater
// bubble and the briar-rose card frame; and the rose unit outlines those three share.
//
//     const QImage& rose = roseBloomImage(R, small);              // dark red
//     canvas.drawImageRect(rose, QRectF(QPointF(), rose.size()),  // drawn at a third of its pixels
//                          QRectF(at - QPointF(1.4 * R, 1.4 * R), QSizeF(2.8 * R, 2.8 * R)), paint);
//
// The image is square with side ceil(8.4 × size) pixels: the bloom of radius `size` drawn at three
// times scale about the image centre, spanning 1.4 bloom radii each way. Images are cached by (size,
// simple, palette) for the life of the process; a miss while more than 24 are held empties the cache
// first (so it never holds more than 25). Callers must not change a returned image. UI thread only.

#include <QImage>

#include "core/cosmetics/borders/border_palettes.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics {

// The dark-red roses of "border.thornrose", the default of every rose painter.
const RosePalette& darkRedRosePalette();

class RoseBloom {
public:
    // The cached image of a bloom of radius `size` (logical pixels); `simple`: no sepals, four petal
    // rings and one heart curl.
    static QImage image(const RosePalette& palette, bool simple, double size);
    // The images cached on the calling thread (each thread keeps its own).
    static int cachedImages();
    // Draws one bloom of radius `s` about `centre` (what the cached images hold at s = 3 × size).
    static void paint(canvas::Canvas& canvas, const RosePalette& palette, bool simple, double s,
                      QPointF centre);
};

// The dark-red bloom.
QImage roseBloomImage(double size, bool simple = false);

// Unit outlines of the rose painters, standing on the origin with their tips at (0, −1), closed, built
// on first use: a rose leaf, its left (lit) half, a rosebud and a loose petal.
const canvas::Path& roseLeafShape();
const canvas::Path& roseLeafHalfShape();
const canvas::Path& roseBudShape();
const canvas::Path& loosePetalShape();

}  // namespace zt::cosmetics
