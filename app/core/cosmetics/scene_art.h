#pragma once
// The painter contract of profile effects: an animated scene drawn over or behind a whole profile
// card, and the fixed random tables its particles are drawn from.
//
//     class SnowScene final : public SceneArt {
//     public:
//         SnowScene() : seeds_(seeds(56, 6, 101)) {}
//         void paint(canvas::Canvas& c, QSizeF size, double t) override {
//             const QRectF card = cardArea(size);   // where the card is in this frame
//             const double k = scaleFor(size);      // its scale
//             …
//
// The profile effect layer owns one scene and sets the four frame fields before every paint
// (`cardRect`, `cornerRadius`, `surface`, `pixelRatio`); a scene only reads them. A scene's picture
// at t is a function of t, its card area and the darkness of the surface alone, so the still picture
// is the frame at `stillTime`. A scene belongs to one thread at a time: the UI thread, or a worker
// drawing its owner's next frame ahead while the owner leaves it alone (see card_ahead.h), or the bake
// worker making a fresh instance's first paint before anyone else holds it (scene_bakes.h).

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

#include "libs/canvas/color.h"

namespace zt::canvas {
class Canvas;
}

namespace zt::cosmetics {

class SceneArt {
public:
    SceneArt() = default;
    virtual ~SceneArt();
    SceneArt(const SceneArt&) = delete;
    SceneArt& operator=(const SceneArt&) = delete;

    // What the painter that fades the scene's edges keeps from frame to frame (see ScenePainter): the
    // image a frame is drawn into and the masks' alphas per device column and row, for the size,
    // band, scale and ratio they were made for. Used by the scene's thread of the moment alone.
    struct Faded {
        QImage image;
        std::vector<uchar> across;
        std::vector<uchar> down;
        QSizeF size;
        double band = -1;
        double scale = 0;
        double ratio = 0;
        // True while `paint` draws a faded frame: the canvas it is handed then draws on `image`, its
        // device pixels one to one, without a clip, so a scene may compose pixels there by hand.
        bool drawing = false;
    };
    Faded faded;

    // The card's area inside the paint area for this frame; none: the whole paint area.
    std::optional<QRectF> cardRect;
    double cornerRadius = 0;
    // The theme's surface colour behind the card; none counts as dark.
    std::optional<canvas::Color> surface;
    double pixelRatio = 1;

    // The time painted when motion is off, in seconds.
    virtual double stillTime() const { return 3; }
    // Whether the layer paints the scene inside a save layer of the paint area.
    virtual bool needsLayer() const { return false; }
    // Draws the frame at t into the area from the origin to `size`.
    virtual void paint(canvas::Canvas& canvas, QSizeF size, double t) = 0;
    virtual bool behindAvatar() const { return behindContent(); }
    // Whether the scene is stacked behind the card's content.
    virtual bool behindContent() const { return false; }
    // Whether its frames may be drawn ahead on a worker: drawn into a clear image of its own and laid
    // over the card they look as drawn straight onto it (within 2/255: only source-over passes
    // outside its own layers), and its paint touches nothing only the UI thread may use.
    virtual bool drawsAhead() const { return true; }
    // Whether its first paint for a card is made on the bake worker (see scene_bakes.h) by a fresh
    // instance, which the view then adopts; its build code touches nothing only the UI thread may use.
    virtual bool bakesOnWorker() const { return true; }

    QRectF cardArea(QSizeF size) const;
    // The shortest side of the card area / 340, within 0.4..1.6.
    double scaleFor(QSizeF size) const;
    // True without a surface or for one of relative luminance below 0.3.
    bool onDark() const;

    // count × stride values in [0, 1), made once in a scene's constructor: component j of particle i
    // is hash01(16 i + j, seed), at i × stride + j. Strides above 16 would make particles share
    // hashes and are not used.
    static std::vector<double> seeds(int count, int stride, int seed);
};

// The relative luminance of an sRGB colour (0 black .. 1 white).
double relativeLuminance(canvas::Color colour);

}  // namespace zt::cosmetics
