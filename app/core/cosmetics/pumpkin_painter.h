#pragma once
// The carved jack-o'-lantern of the creature painters: a five-lobed orange pumpkin with stem and
// tendril, one of three carved faces, a candle glow inside the carving and an optional soft halo.
//
//     PumpkinPainter pumpkin;                                    // one per border or scene
//     pumpkin.halo(canvas, at, 8, flicker, 1, 2.3);              // in a back pass
//     pumpkin.draw(canvas, at, 1, 8, flicker, tilt, 0);          // happy face, no halo
//
// The body is rendered once per half-pixel size at three times scale and drawn as one image (32
// sizes kept, the oldest inserted dropped first; hits do not refresh); only the inner glow, the face
// and the halo are drawn per pumpkin per frame. Faces: 0 classic, 1 happy, 2 cute (any integer, taken
// modulo 3). A body wider than 2048 pixels at three times scale is painted as vectors each time.
// A pumpkin drawn `composed` on a raster canvas that only moves and scales has the glow inside its
// carving and the carving composed by hand into one image (of the device pixels of 2.6 × size
// square, kept by the painter) laid over the body. UI thread only.

#include <QImage>
#include <QPointF>
#include <array>
#include <memory>
#include <optional>

#include "libs/canvas/canvas.h"

namespace zt::cosmetics {

class PumpkinPainter {
public:
    struct Options {
        double opacity = 1;
        // The size of the cached body image to draw (scaled); none: `size`.
        std::optional<double> paintedAt;
        // How far the pumpkin is turned aside, 0 facing front.
        double turn = 0;
        // The glow inside the carving, the carving's fills and its outline composed per pixel (within
        // a few levels of the engine's fills of them, an outline a device pixel wide or less as its
        // hairline stroker lays it) where the canvas allows it; otherwise drawn.
        bool composed = false;
    };

    PumpkinPainter();
    ~PumpkinPainter();
    PumpkinPainter(PumpkinPainter&&) noexcept;
    PumpkinPainter& operator=(PumpkinPainter&&) noexcept;

    // Nothing when size < 0.5 or opacity ≤ 0.01. `glow` 0..1 is the candle's strength; `halo` > 0
    // draws the halo under it at that strength.
    void draw(canvas::Canvas& canvas, QPointF centre, int face, double size, double glow, double angle,
              double halo, const Options& options);
    void draw(canvas::Canvas& canvas, QPointF centre, int face, double size, double glow, double angle,
              double halo) {
        draw(canvas, centre, face, size, glow, angle, halo, Options{});
    }
    // The soft halo alone, of radius size × reach, at `haloOpacity`; `composed`, laid by hand (its
    // gradient looked up per device pixel, within a few levels of the engine's fill of it) where the
    // canvas only moves and scales and the halo is 3 device pixels across or more.
    void halo(canvas::Canvas& canvas, QPointF centre, double size, double glow, double opacity = 1,
              double reach = 1.9, bool composed = false);

    // The halo's opacity for a candle of `glow` drawn at `opacity` (it is skipped at 0.01 or less).
    static double haloOpacity(double glow, double opacity);

    // Body images are at most this many pixels a side; larger bodies are painted as vectors.
    static constexpr int kMaxSide = 2048;

    // The cached body raster of round(2 size) / 2; null (and nothing cached) past `kMaxSide`.
    static QImage imageFor(double size);
    static int cachedImages();
    static void paintBody(canvas::Canvas& canvas, QPointF centre, double size);
    // The face outlines in units of the size, origin at the body centre.
    static const std::array<canvas::Path, 3>& faces();
    // `image` drawn whole into `target` under the canvas's transform (a turned and squeezed body), as
    // `drawImageRect` draws it. A turned image's anti-aliased edges make a few spans a row, enough for
    // QPainter to hand the draw to its worker threads and wait for them, which costs far more than a
    // pumpkin's few hundred pixels: on a raster canvas it is drawn in bands of device rows
    // (`canvas::drawInPixelBands`), within a level of the one draw.
    static void drawBodyImage(canvas::Canvas& canvas, const QImage& image, const QRectF& target,
                              const canvas::Paint& paint);

private:
    struct Composed;
    // The glow and the carving of a pumpkin `draw` was given, into the composed pass begun for it, on
    // a canvas of `toDevice` device pixels a unit.
    void compose(QPointF centre, int face, double size, double glow, double angle, double turn,
                 double opacity, double toDevice);

    canvas::Paint imagePaint_;
    canvas::Paint fillPaint_;
    canvas::Paint strokePaint_;
    canvas::Paint innerGlowPaint_;
    canvas::Paint flamePaint_;
    canvas::Paint haloPaint_;
    std::unique_ptr<Composed> composed_;  // made on the first composed pumpkin
};

}  // namespace zt::cosmetics
