#pragma once
// The arcane border ("border.arcane"): a magic circle. A dark violet band lies between two soft
// glowing rings over a breathing violet glow; fifteen runes (nine designs) turn slowly in the band;
// a counter-turning scale of 48 ticks carries three motes; a beam sweeps the runes and lights them;
// six sparkles rise from the outer ring. Every 4.2 s a cast brightens everything and sends a ring of
// light outwards.
//
// The runes, ticks and radii are built once per radius; the blurred rune glow is a still picture
// ("arcane-glow:" + radius) drawn as one tinted atlas sprite, of which a beam draws only the part it
// can light. On a raster canvas the breathing glow, the band and the rims are painted once per place
// into device-pixel images (`PixelLayer`; the breathing and the cast fade them as wholes). One instance
// is drawn by one thread at a time (a row's frames drawn ahead use instances of their own).

#include <QString>
#include <array>
#include <memory>

#include "core/cosmetics/borders/border_frame.h"
#include "core/cosmetics/borders/pixel_layer.h"

namespace zt::cosmetics {

class StillArt;

class ArcaneBorder final : public Border {
public:
    // One mark of a rune: its kind (0 diagonal, 1 bar, 2 chevron, 3 ring, 4 hook), height and side.
    struct RuneMark {
        int kind = 0;
        double height = 0;
        int side = 1;
    };

    ArcaneBorder();

    double stillTime() const override { return 0.3; }

    // The cast's strength at t: 1 at each multiple of 4.2 s, falling linearly to 0 in 0.9 s.
    static double cast(double t);
    // Rune design `index` in unit space (x in −0.5..0.5, y in −1..1, its top at y = −1).
    static canvas::Path glyph(int index);
    static bool glyphHasStem(int index);
    static std::array<RuneMark, 2> glyphMarks(int index);

    double inner() const { return inner_; }
    double outer() const { return outer_; }
    double tickR() const { return tickR_; }
    const canvas::Path& runes() const { return runes_; }
    const canvas::Path& ticks() const { return ticks_; }
    const QString& glowKey() const { return glowKey_; }
    double glowHalf() const { return glowHalf_; }

protected:
    void build(const RingMetrics& m) override;
    void back(canvas::Canvas& canvas, QPointF centre, double t) override;
    void front(canvas::Canvas& canvas, QPointF centre, double t) override;

private:
    // The rune glow turned by `turn`, only as far as the beam's wedge from `start` over `span` reaches.
    void drawGlow(canvas::Canvas& canvas, QPointF centre, canvas::Color colour, double turn, double start,
                  double span);
    void drawRims(canvas::Canvas& canvas, QPointF centre, double k);

    double inner_ = 0;
    double outer_ = 0;
    double tickR_ = 0;
    double backSigma_ = 0;
    double rimSigma_ = 0;
    double castSigma_ = 0;
    double glowHalf_ = 0;
    QString glowKey_;
    canvas::Path runes_;
    canvas::Path ticks_;
    canvas::Path beam_;
    canvas::Paint bandPaint_;
    canvas::Paint backGlowPaint_;
    canvas::Paint rimLinePaint_;
    canvas::Paint rimGlowPaint_;
    canvas::Paint runePaint_;
    canvas::Paint runeGlowPaint_;
    canvas::Paint tickPaint_;
    canvas::Paint orbGlowPaint_;
    canvas::Paint orbCorePaint_;
    canvas::Paint castPaint_;
    canvas::Paint sparkPaint_;
    canvas::Paint atlasPaint_;
    std::shared_ptr<const StillArt> glow_;
    // Each rune alone: on a raster canvas a beam strokes only the runes its wedge can reach, and the
    // runes and ticks are stroked a few at a time (they never touch, so the pixels are those of one
    // stroke), each stroke too small to be handed to the raster engine's threads.
    std::array<canvas::Path, 15> runePaths_;
    std::array<canvas::Path, 8> tickGroups_;
    double runeReach_ = 0;  // how far a rune's pixels reach round the ring from its angle, radians
    PixelLayer backGlowLayer_;
    PixelLayer bandLayer_;
    PixelLayer rimsLayer_;  // glows and lines of both rims while no cast lights them
    std::array<PixelLayer, 2> rimGlowLayers_;
};

}  // namespace zt::cosmetics
