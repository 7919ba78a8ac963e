#pragma once
// Still pictures of border parts that never move (a wreath, a moon, a ground band, crystal
// clusters), rasterised once and shared by every painter that asks for the same key.
//
//     _wreath = StillArt::of("holly-wreath:" + StillArt::number(m.radius), drawWreath, m.ring() + 3.6 *
//     m.width); _wreath->draw(canvas, centre);                 // each frame: one image blit
//
// `of` records the part on a canvas scaled by a fixed 3 (whatever the screen's pixel ratio) and
// turns it into a square image of ceil(6 × half) pixels at once, so it can be drawn in the same
// frame. At most 512 stills and 48 MiB of their pixels are kept, the least recently used going
// first: a chat screen shows a few dozen dressed avatars at once, each border with several stills,
// and a smaller cache would re-record and re-rasterise some of them every frame. The key must determine the
// picture completely; numbers in keys are written by `number`. `shaderOf` makes the same kind of picture
// through the sprite registry (key "still-art:" + key), for use as an image shader; nothing until it is
// ready. `of` may be asked from several threads (frames drawn ahead on workers); the cache is locked.

#include <QImage>
#include <QPointF>
#include <QString>
#include <functional>
#include <memory>

#include "libs/canvas/canvas.h"

namespace zt::cosmetics {

class ShaderImage;

class StillArt {
public:
    static constexpr int kCapacity = 512;
    static constexpr qint64 kBudgetBytes = 48 * 1024 * 1024;
    static constexpr double kScale = 3;

    StillArt(QImage image, double half) : image_(std::move(image)), half_(half) {}

    static std::shared_ptr<const StillArt> of(const QString& key,
                                              const std::function<void(canvas::Canvas&)>& draw, double half);
    static std::shared_ptr<const ShaderImage> shaderOf(const QString& key,
                                                       const std::function<void(canvas::Canvas&)>& draw,
                                                       double half);

    // Draws the image into the square of side 2 × half centred on `centre`.
    void draw(canvas::Canvas& canvas, QPointF centre) const;

    const QImage& image() const { return image_; }
    double half() const { return half_; }

    // A number as keys write it: the shortest text that reads back to the same double; integral
    // values with one decimal ("40.0").
    static QString number(double x);

    static int cachedCount();
    static qint64 cachedBytes();
    static void clearCache();

private:
    QImage image_;
    double half_;
};

// The unit vector (cos a, sin a).
QPointF unitAt(double a);

}  // namespace zt::cosmetics
