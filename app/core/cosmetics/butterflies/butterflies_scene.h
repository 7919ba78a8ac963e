#pragma once
// The butterflies profile scene ("profile.butterflies"): six butterflies of the four species cross
// the card on six lanes, beating their wings, gliding now and then, banked in three dimensions so
// that the beats turn their upper sides and undersides to the viewer and catch a key light from the
// upper left. The class is also the butterfly renderer: `paintOne` draws a monarch at any attitude
// for the monarch avatar effect.
//
//     ButterfliesScene scene;
//     scene.paint(canvas, size, t);                          // the six, in the card area
//     scene.paintOne(canvas, at, facing, px, fore, heading, hind, bank);
//
// Each wing is its species' flat picture (the scene's and the monarch effect's from
// `Species::flattened`; `paintOne` given no species draws the curved monarch of `Species::all`)
// replayed under a 4 × 4 transform (column-major, handed to
// the canvas as it is) that maps wing space onto the tilted wing, then shaded and lit by filling
// its outline; a wing seen nearly edge-on is skipped. The scene's own frames, and a butterfly of the
// flattened species from `paintOne`, on a plain raster canvas compose those fills and the body's
// ovals by hand instead (`WingPixels`, within a few levels of the replayed pictures). The frame of the
// butterfly in hand, the matrix, three paints and the antenna and body paths are scratch fields
// rewritten for every butterfly, so one instance paints one frame at a time. A frame is a function of
// the card area, the size and t. UI thread only.

#include <QPointF>
#include <utility>
#include <vector>

#include "core/cosmetics/butterflies/butterfly_species.h"
#include "core/cosmetics/butterflies/wing_pixels.h"
#include "core/cosmetics/scene_art.h"
#include "libs/canvas/canvas_types.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics {

class ButterfliesScene final : public SceneArt {
public:
    // Laid over the card from an image of its own, its many overlapping translucent passes round
    // differently from drawn straight onto it (more than 2/255), so its frames stay on the UI thread.
    bool drawsAhead() const override { return false; }
    ButterfliesScene();

    double stillTime() const override { return 2.2; }
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

    // One monarch at `centre`, `size` pixels, flying towards `heading` (radians on screen), banked by
    // `bank`, its wings at the given angles; `facing` ±1.
    void paintOne(canvas::Canvas& canvas, QPointF centre, double facing, double size, double foreAngle,
                  double heading, double hindAngle, double bank);
    // The same with the wings of `species` (the monarch effect's own: the flattened monarch).
    void paintOne(canvas::Canvas& canvas, const butterflies::Species& species, QPointF centre, double facing,
                  double size, double foreAngle, double heading, double hindAngle, double bank);

    // The wing-beat curve: (angle, lift) at `phase` (cycles); a gliding butterfly holds 0.26 rad.
    static std::pair<double, double> flap(double phase, double glide);
    // +1: butterfly i flies from left to right.
    static double dir(int i);
    // Where butterfly i is at t, in fractions of the card area.
    QPointF course(int i, double t) const;
    // The pitch, bank and glide of butterfly i at t in a card area of w × h (what `paint` uses).
    struct Attitude {
        double pitch = 0;
        double bank = 0;
        double glide = 0;
    };
    Attitude attitudeOf(int i, double t, double w, double h) const;
    // The lane of butterfly i, 0 at the top.
    static int laneOf(int i);
    // How strongly a lit wing shines: 0.6·iridescence·k⁵ on an iridescent upper side, else 0.3·k¹⁰.
    static double sheenStrength(double iridescence, bool top, double k);
    // The size in pixels of butterfly i at a scene scale.
    double sizeOf(int i, double scale) const;

    // Wings drawn and wings skipped since the last `resetCounts` (tests).
    int wingsDrawn() const { return drawn_; }
    int wingsSkipped() const { return skipped_; }
    void resetCounts() { drawn_ = skipped_ = 0; }
    // The bytes the scene keeps for composing its wings by hand (0 before a frame on a raster canvas).
    qsizetype keptBytes() const { return pixels_.bytes(); }

    // The frame set before each butterfly: heading, dorsal and lateral axes.
    struct Frame {
        double hx = 1, hy = 0;
        double dx = 0, dy = 0, dz = 1;
        double lx = 0, ly = 0, lz = 0;
    };
    const Frame& frame() const { return frame_; }
    void setFrame(double facing, double pitch, double bank);

private:
    void butterfly(canvas::Canvas& canvas, const butterflies::Species& species, QPointF centre,
                   double foreAngle, double hindAngle, double size);
    void side(canvas::Canvas& canvas, const butterflies::Species& species, QPointF centre, double size,
              double side, double foreAngle, double hindAngle);
    void wing(canvas::Canvas& canvas, const butterflies::Species& species, QPointF centre, bool hind,
              double size, double side, double angle);
    void drawBody(canvas::Canvas& canvas, const butterflies::Species& species, QPointF centre, double size);

    std::vector<double> seeds_;
    canvas::Paint sheenPaint_;
    canvas::Paint bodyPaint_;
    canvas::Paint linePaint_;
    canvas::Matrix4 matrix_{};
    canvas::Path antennaPath_;
    canvas::Path bodyPath_;
    Frame frame_;
    // The scene's frames on a raster canvas compose their wings by hand (open during `paint`).
    butterflies::WingPixels pixels_;
    int drawn_ = 0;
    int skipped_ = 0;
};

}  // namespace zt::cosmetics
