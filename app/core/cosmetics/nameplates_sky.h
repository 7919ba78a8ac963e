#pragma once
// The four night-sky nameplates and the twinkle field they share: the aurora veil (swaying curtains
// over a pine forest), the nebula drift (streaming gas, a pulsing core and a shooting star), the
// moonlit tide (moon, wave crests, a lighthouse with its turning beam) and synthwave (a striped sun
// over a neon grid).
//
//     std::unique_ptr<NameplateArt> art = makeAuroraVeilPlate();   // the registry does this
//
// Each plate keeps its weight at the right end and fades its art in from the name side; the
// twinkles stay right of a start fraction and out of the buttons' corner. Every random choice is
// hash01/noise1 of fixed seeds, so a plate is a pure function of its shape and t. The aurora's
// curtains come from a sprite that arrives a frame or more later: until then the plate draws without
// them. UI thread only; a plate's paints are its own and are changed while it paints.

#include <QTransform>
#include <array>
#include <memory>
#include <span>
#include <vector>

#include "core/cosmetics/borders/pixel_layer.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/nameplate_kit.h"
#include "libs/canvas/blend.h"
#include "libs/canvas/polygon_coverage.h"

namespace zt::cosmetics {

class ShaderImage;

// A field of soft stars that brighten and fade on their own rhythms, painted in a moving layer.
// `sparkPaint` is changed while painting: one field per plate, never shared.
class Twinkles {
public:
    Twinkles(int seed, int count, double depth);

    // The twinkles of the field at t; none left of start·w nor with a centre in the buttons' corner
    // grown by 4.
    void paint(canvas::Canvas& canvas, const PlateShape& shape, double t, double start);

    // Where twinkle i stands (it never moves) and its brightness at t (0..1).
    QPointF position(const PlateShape& shape, int i, double start) const;
    double brightness(int i, double t) const;
    // Whether a centre lies in `controls` grown by 4 (left and top edges included).
    static bool inButtons(const PlateShape& shape, QPointF p);

    const int seed;
    const int count;
    const double depth;

private:
    canvas::Paint sparkPaint_;
    // On raster canvases the glows, blended by hand and laid before the cores (the field is added,
    // so the order shows only where sums pass 255).
    GlowPixels glows_;
};

class AuroraVeilPlate : public TablePlate {
public:
    AuroraVeilPlate();
    void paintStill(canvas::Canvas& canvas, const PlateShape& shape) override;
    void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) override;

    // The y of the forest floor's upper edge at x.
    static double forest(const PlateShape& shape, double x);
    // Hills, forest floor and trees.
    static void paintLand(canvas::Canvas& canvas, const PlateShape& shape);
    struct Tree {
        QPointF base;
        double height;
        double stretch;
        double tilt;
        int seed;
    };
    // Every tree the land stands, right to left.
    static std::vector<Tree> trees(const PlateShape& shape);
    // The curtain sprite (1.35 w × h); null while it is being made.
    std::shared_ptr<const ShaderImage> curtains(const PlateShape& shape) const;
    // The stops of the mask that keeps the curtains off the name side.
    static std::vector<double> maskStops(const PlateShape& shape);

private:
    // The curtains laid through their mask by hand (`paintMoving`'s mesh and mask, on the clear moving
    // layer); false where the canvas is not a raster canvas that only scales and moves, or where the
    // sprite's texels do not fall one to one on device pixels.
    bool layCurtains(canvas::Canvas& canvas, const PlateShape& shape, const ShaderImage& sprite,
                     const std::vector<double>& wave, double shift);

    // One device column of the curtains in a frame: its first texel and row and their weights (of
    // 256), and the rows the mesh covers.
    struct CurtainColumn {
        int texel = 0;
        int wx = 0;
        int row = 0;
        int wy = 0;
        int top = 0;
        int bottom = 0;
        int piece = -1;  // the piece of the mesh over its centre; −1 where none is laid
    };
    // Four neighbouring columns as they are laid together: their texel pairs, sprite rows and pieces
    // of rows, the rows any of them holds, their weights four 16-bit lanes a column (256 − wy, wy,
    // 256 − wx, wx) and the texels of the pairs of the rows at hand.
    struct CurtainGroup {
        alignas(16) qint16 weights[4][16];
        alignas(16) quint32 pairs[2][2][4];  // the texel pairs of the last two sprite rows read
        int texel[4];
        int next[4];
        int row[4];
        int from[4];
        int to[4];
        int top = 0;
        int bottom = 0;
        // The byte offsets of each column's texel pair from the start of sprite row 0 (read as such
        // only where `direct`: no row the group reads is clamped to the sprite).
        qsizetype offsets[2][4];
        bool direct = false;
        bool adjacent = false;  // direct, and each column's two texels neighbours on the sprite
    };
    // The mask's alpha on the plate's device pixels and the frame the curtains are composed in.
    struct CurtainPixels {
        QTransform device;
        QSizeF size;
        QRect rect;
        std::vector<quint8> mask;  // one byte a pixel of `rect`
        int firstLit = 0;          // the first column the mask lets through
        std::vector<CurtainColumn> columns;
        int pieces = -1;             // the mesh's pieces the columns' pieces were found for
        std::vector<double> pieceX;  // the snapped x of each piece's left edge, and of the last's right
        std::vector<double> edges;   // each corner's snapped top and bottom y at the frame
        std::vector<CurtainGroup> groups;
        QImage frame;
        // Of each texel column of the sprite the pixels were last laid from: its first row that is not
        // clear and the row after its last (both 0 where all of it is clear).
        qint64 spriteKey = 0;
        std::vector<int> litFrom;
        std::vector<int> litTo;
    };

    // The land laid over the curtains; false (nothing drawn) where the canvas does not only scale and
    // move.
    bool layLand(canvas::Canvas& canvas, const PlateShape& shape, const QImage& land);
    // The land as its stretch onto the plate's device pixels lays it (drawn once onto clear pixels),
    // and the rows of it that are not clear: each frame lays those rows one to one.
    struct LandPixels {
        QTransform device;
        QSizeF size;
        qint64 source = 0;  // the cache key of the land texture it was drawn from
        QRect rect;         // the device pixels of `image`
        QImage image;
        int top = 0;
        int bottom = 0;
    };

    Twinkles twinkles_;
    canvas::Paint curtainPaint_;
    std::shared_ptr<const ShaderImage> curtainImage_;
    CurtainPixels curtainPixels_;
    LandPixels landPixels_;
};

class NebulaDriftPlate : public TablePlate {
public:
    NebulaDriftPlate();
    void paintStill(canvas::Canvas& canvas, const PlateShape& shape) override;
    void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) override;

    // The opacity of the core's pulse at t.
    static double pulse(double t);
    // The shooting star's progress through its flight at t (it draws only within 0..1).
    static double shootingProgress(double t);

private:
    Twinkles twinkles_;
    canvas::Paint glowPaint_;
    canvas::Paint streakPaint_;
    canvas::Paint headPaint_;
    // The pulsing glow at full strength, kept per place for the size it was made for.
    PixelLayer pulseGlow_;
    QSizeF pulseGlowSize_;
};

class MoonlitTidePlate : public TablePlate {
public:
    MoonlitTidePlate();
    void paintStill(canvas::Canvas& canvas, const PlateShape& shape) override;
    void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) override;

    static double horizon(const PlateShape& shape);
    static QPointF moon(const PlateShape& shape);
    static QPointF lamp(const PlateShape& shape);
    // The beam's reach at t, 0 while it points away from the name side or reaches 1 px or less.
    static double beamReach(const PlateShape& shape, double t);
    // The lamp's glow radius and opacity at t.
    static std::pair<double, double> lampGlow(const PlateShape& shape, double t);
    // What the beam keeps from frame to frame: its coverage, mask and colours.
    struct BeamPixels {
        canvas::PolygonCoverage coverage;
        QImage mask;
        std::array<canvas::Premul, 1024> ramp;
    };
    // The closed polygon `wedge` filled with `paint` (an anti-aliased linear gradient from `from` to
    // `to` of the canvas's units under a blur mask filter, no colour filter) on a raster canvas that only
    // scales and moves, its pixels laid by hand: its area coverage laid into a mask, blurred as the canvas
    // blurs it, and each covered pixel shaded and blended as the canvas's masked draw does it, without
    // QPainter's fill or its threads: within a level of drawing it (the coverage is the exact area's,
    // not the engine's rounding of it). At most eight corners. False, and nothing drawn, anywhere else.
    static bool layBeam(canvas::Canvas& canvas, std::span<const QPointF> wedge, QPointF from, QPointF to,
                        const canvas::Paint& paint, BeamPixels& kept);

private:
    Twinkles twinkles_;
    canvas::Paint glitterPaint_;
    canvas::Paint beamPaint_;
    canvas::Paint lampPaint_;
    BeamPixels beam_;
    // On raster canvases the glitter and the lamp's glow, blended by hand (every part of the layer
    // is added, so in any order).
    GlowPixels glows_;
};

class SynthwavePlate : public TablePlate {
public:
    SynthwavePlate();
    void paintStill(canvas::Canvas& canvas, const PlateShape& shape) override;
    void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) override;

    static QPointF vanish(const PlateShape& shape);
    // Grid line i at t: its y and strength.
    static std::pair<double, double> gridLine(const PlateShape& shape, int i, double t);

private:
    // The grid lines at t blended by hand into the canvas's pixels, where it is a raster canvas that
    // only scales and moves: false, and nothing drawn, elsewhere.
    bool layGrid(canvas::Canvas& canvas, const PlateShape& shape, double t);

    canvas::Paint gridPaint_;
    // The grid lines' ramp along x at full strength, kept for the width it was made for: a line at
    // strength k is drawn with it at opacity k.
    std::shared_ptr<const canvas::Shader> gridRamp_;
    double gridRampWidth_ = -1;
    // The ramp as the canvas shades it at full strength, one premultiplied pixel per device column
    // from `rampFrom_`, for the pixel map it was made under; a line's row scaled by its strength.
    std::vector<quint32> rampPixels_;
    std::vector<quint32> rowPixels_;
    QTransform rampDevice_;
    int rampFrom_ = 0;
    Twinkles twinkles_;
};

std::unique_ptr<NameplateArt> makeAuroraVeilPlate();
std::unique_ptr<NameplateArt> makeNebulaDriftPlate();
std::unique_ptr<NameplateArt> makeMoonlitTidePlate();
std::unique_ptr<NameplateArt> makeSynthwavePlate();

}  // namespace zt::cosmetics
