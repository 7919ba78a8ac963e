#pragma once
// The particle scenes of profile effects: flakes, fireflies and bubbles spread over the whole
// painted size, the rest placed by the card area; every scene sized by the card's scale.
//
//     std::unique_ptr<SceneArt> scene = std::make_unique<SnowScene>();   // normally via the registry
//     scene->paint(canvas, size, t);
//
// Each scene draws its particles from a fixed table (`SceneArt::seeds`) made in its constructor, so
// every frame at t is the same on every device. Paints are made once per scene; the gradients that
// never change are built once per process. UI thread only.

#include <array>
#include <memory>
#include <vector>

#include "core/cosmetics/aurora_curtains.h"
#include "core/cosmetics/bats/bat_painter.h"
#include "core/cosmetics/bubble_pixels.h"
#include "core/cosmetics/glow_batch.h"
#include "core/cosmetics/pumpkin_painter.h"
#include "core/cosmetics/scene_art.h"
#include "core/cosmetics/scene_still.h"
#include "core/cosmetics/soap_bubble_pixels.h"
#include "core/cosmetics/soft_disc.h"
#include "core/cosmetics/soft_line.h"
#include "core/cosmetics/streak.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics {

class GlowPixels;

// The glow `ramp.draw` draws (skipped where it skips it, with no turn) added to `pixels` when they are
// begun on this canvas and take its radii and it reaches at most `maxReach` device pixels (the caller
// lays them), else drawn on the canvas with `paint` at once. True when added: hand-blended small
// glows spare the raster engine a new colour table for every opacity, while a large one pays the
// table back over its many pixels, which the engine's fill threads share.
bool addRampGlow(canvas::Canvas& canvas, GlowPixels* pixels, const GlowRamp& ramp, canvas::Paint& paint,
                 QPointF centre, double radius, double t, double alpha, double stretch = 1,
                 double maxReach = 24);

// "profile.snow": 56 flakes swaying down and wrapping to the top; every ninth a six-armed crystal.
class SnowScene final : public SceneArt {
public:
    // Laid over the card from an image of its own, its many overlapping translucent passes round
    // differently from drawn straight onto it (more than 2/255), so its frames stay on the UI thread.
    bool drawsAhead() const override { return false; }
    SnowScene();
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

    // The flake table, six values per flake.
    const std::vector<double>& table() const { return seeds_; }

private:
    void crystalAt(canvas::Canvas& canvas, int crystal, QPointF centre, double length, double angle,
                   double alpha, bool outlines);
    // The arms' lines stroked, or (`outline`, the crystal's three line outlines at the width in hand)
    // filled.
    void spokes(canvas::Canvas& canvas, double length, const canvas::Path* outline);

    std::vector<double> seeds_;
    canvas::Paint halo_;
    canvas::Paint core_;
    canvas::Paint crystal_;
    canvas::Paint crystalFill_;
    // Each crystal's three arm lines (the spoke, its two branches) as the stroker outlines them at
    // the halo's width, then the core's, their curves flattened, for the card and device scales
    // they were made for: filled at every frame instead of stroking 36 lines a crystal (42 paths of
    // a few dozen points, about 30 KB).
    std::vector<canvas::Path> crystalOutlines_;
    double outlineScale_ = 0;
    double outlineDeviceScale_ = 0;
    // On a faded frame's image the flakes' halos and cores are composed by hand in drawing order:
    // each halo is large enough that the raster engine hands its fill to its threads.
    PassPixels pass_;
    canvas::Path corePath_;
};

// "profile.fireflies": 14 fireflies hovering on slow sways, blinking with a green-yellow glow.
class FirefliesScene final : public SceneArt {
public:
    FirefliesScene();
    double stillTime() const override { return 4.1; }
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

    const std::vector<double>& table() const { return seeds_; }
    // Brightness of firefly `i` at t: max(blink sine, 0)².
    double brightnessAt(int i, double t) const;

private:
    std::vector<double> seeds_;
    canvas::Paint glow_;
    canvas::Paint body_;
    canvas::Paint core_;
};

// "profile.bubbles": 16 soap bubbles rising from below the card to above it, wobbling. On a raster
// canvas that only scales and moves, each bubble's body and rings are composed by hand
// (`SoapBubblePixels`: one image of the largest bubble's square, about 50 KB for a 340 × 480 card at
// pixel ratio 2, and 64 KB of ring edges); where a ring is thin enough for the engine's hairline,
// they are drawn.
class BubblesScene final : public SceneArt {
public:
    BubblesScene();
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

    const std::vector<double>& table() const { return seeds_; }

private:
    std::unique_ptr<SoapBubblePixels> pixels_;
    std::vector<double> seeds_;
    canvas::Paint body_;
    canvas::Paint rim_;
    canvas::Paint outline_;
    canvas::Paint highlight_;
    // Each bubble's outline and rim rings (in its unit circle's space, flattened) for the scale they
    // were made for, filled instead of stroking the two circles at every frame.
    std::vector<canvas::Path> rings_;
    // The same rings' edges as radii by angle, for the hand-composed bubbles (64 KB).
    std::vector<RingEdges> edges_;
    double ringScale_ = 0;
};

// "profile.embers": a fire below the card's bottom edge: a flickering haze with pools of light, 35
// rising embers, a burst of eight sparks once every 3.9 s and four soft bokeh discs drifting up.
// The haze only breathes: it is baked once per card area and corner radius (`SceneStill`) and laid
// at each frame's strength; on a raster canvas the embers' glows are blended by hand (`GlowPixels`,
// one image of the paint area's device pixels) and each laid before its ember's streak.
class EmbersScene final : public SceneArt {
public:
    EmbersScene();
    ~EmbersScene() override;
    // 0.32 s into the burst of cycle 2.
    double stillTime() const override { return 2 * 3.9 + burstStart(2) + 0.32; }
    bool needsLayer() const override { return true; }
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

    // The delay of a burst within its 3.9 s cycle (0 to 0.9 s).
    static double burstStart(std::int64_t cycle);
    const std::vector<double>& table() const { return seeds_; }
    int hazesBuilt() const { return hazesBuilt_; }

private:
    QPointF ember(int j, double life, const QRectF& card, double age, double time, double k) const;
    static QPointF spark(std::int64_t cycle, int j, QPointF origin, double age, double h, double k);
    void drawEmber(canvas::Canvas& canvas, QPointF head, QPointF previous, double size, double heat,
                   double alpha);

    std::vector<double> seeds_;
    GlowRamp ramp_;
    canvas::Paint glow_;
    canvas::Paint line_;
    canvas::Paint haze_;
    canvas::Paint soft_;
    canvas::Paint bokeh_;
    QRectF hazeRect_;
    int hazesBuilt_ = 0;
    SceneStill hazeStill_;
    double hazeRadius_ = -1;
    std::unique_ptr<GlowPixels> glows_;
    bool byHand_ = false;
};

// "profile.rain": a faint mist along the card's bottom quarter, 48 slanted streaks (the nearest
// splash at the bottom edge) and 11 drops resting on the glass, then running down on a wet trail.
class RainScene final : public SceneArt {
public:
    RainScene();
    double stillTime() const override { return 2.2; }
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

    const std::vector<double>& streaks() const { return streaks_; }
    const std::vector<double>& drops() const { return drops_; }
    // How often the mist gradient has been made (once per card rectangle).
    int mistsBuilt() const { return mistsBuilt_; }

private:
    std::vector<double> streaks_;
    std::vector<double> drops_;
    canvas::Paint streak_;
    canvas::Paint splash_;
    canvas::Paint body_;
    canvas::Paint rim_;
    canvas::Paint highlight_;
    canvas::Paint trail_;
    canvas::Paint mist_;
    Streak wet_{6};
    std::array<QPointF, 6> points_{};
    QRectF mistCard_;
    int mistsBuilt_ = 0;
    // On a faded frame's image the streaks and the drops' trails are composed by hand in drawing
    // order: each is tall enough that the raster engine hands its fill to its threads. A streak's two lines
    // keep their shape from its lower end at every frame, so their stroke outlines are made once per card
    // scale.
    PassPixels pass_;
    std::vector<std::array<canvas::Path, 2>> streakOutlines_;
    double outlineScale_ = 0;
    canvas::Path line_;
};

// "profile.confetti": 43 pieces drifting down while tumbling in three dimensions; every 6.25 s two
// cannons at the card's lower corners fire 30 pieces each up toward the middle.
class ConfettiScene final : public SceneArt {
public:
    ConfettiScene();
    double stillTime() const override { return 0.9; }
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

    const std::vector<double>& table() const { return seeds_; }
    // The face colour of flat piece `index` whose turned normal has depth `nz` (before its alpha).
    static canvas::Color shadeOf(int index, double nz);

private:
    void drawPiece(canvas::Canvas& canvas, QPointF centre, int index, double size, double t, double spin,
                   double alpha);

    std::vector<double> seeds_;
    canvas::Paint flat_;
    canvas::Paint ribbon_;
    canvas::Path wave_;
    canvas::Matrix4 matrix_{};
};

// "profile.lanterns": five paper sky lanterns rising through the card, far to near, each with a
// warm halo, ribs, a dark rim and a flickering flame. Each halo is baked once per size and laid at
// its flicker on the nearest device pixels (five images of up to (3 × the lantern's height + 1)²).
class LanternsScene final : public SceneArt {
public:
    // Laid over the card from an image of its own, its many overlapping translucent passes round
    // differently from drawn straight onto it (more than 2/255), so its frames stay on the UI thread.
    bool drawsAhead() const override { return false; }
    LanternsScene();
    double stillTime() const override { return 6; }
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

    const std::vector<double>& table() const { return seeds_; }
    // The lantern indices by ascending depth (made at the first paint).
    const std::vector<int>& order();

private:
    std::vector<double> seeds_;
    GlowRamp ramp_;
    canvas::Paint glow_;
    canvas::Paint paper_;
    canvas::Paint rib_;
    canvas::Paint rim_;
    canvas::Paint flame_;
    canvas::Path body_;
    canvas::Path ribPath_;  // the rib being drawn
    std::vector<int> order_;
    std::vector<SceneStill> glowStills_;  // each lantern's glow
};

// "profile.pumpkins": an orange glow along the card's bottom, 20 rising sparks and four
// jack-o'-lanterns rising, swaying, tilting and turning, far to near. On a raster canvas the sparks'
// glows are blended by hand, each laid before its spark's core; the breathing ground glow is baked
// once per band and corner (one image of the band's device pixels) and laid at the frame's opacity,
// and each lantern's halo once per size, laid on the nearest device pixels (four images of up to
// (3.8 × the lantern's size + 1)² device pixels); the carvings are composed by hand
// (`PumpkinPainter::Options::composed`).
class PumpkinLanternsScene final : public SceneArt {
public:
    // Laid over the card from an image of its own, its many overlapping translucent passes round
    // differently from drawn straight onto it (more than 2/255), so its frames stay on the UI thread.
    bool drawsAhead() const override { return false; }
    PumpkinLanternsScene();
    ~PumpkinLanternsScene() override;
    double stillTime() const override { return 6; }
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

    const std::vector<double>& pumpkins() const { return pumpkins_; }
    const std::vector<double>& sparks() const { return sparks_; }
    const std::vector<int>& order();
    int groundsBuilt() const { return groundsBuilt_; }

private:
    std::vector<double> pumpkins_;
    std::vector<double> sparks_;
    PumpkinPainter pumpkin_;
    GlowRamp ramp_;
    canvas::Paint glow_;
    canvas::Paint core_;
    canvas::Paint ground_;
    std::optional<QRectF> groundBand_;
    SceneStill groundStill_;
    double groundRadius_ = -1;
    int groundsBuilt_ = 0;
    std::vector<int> order_;
    std::unique_ptr<GlowPixels> glows_;
    std::vector<SceneStill> haloStills_;  // each lantern's halo
};

// "profile.leaves": fourteen maple, oak and birch leaves falling on a shared gust; about half swing
// facing the viewer, the others tumble in three dimensions showing their paler backs.
class AutumnLeavesScene final : public SceneArt {
public:
    AutumnLeavesScene();
    double stillTime() const override { return 3.5; }
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

    const std::vector<double>& table() const { return seeds_; }
    const std::vector<int>& order();

    struct Pose {
        double m11, m12, m21, m22;
        double facing;
    };
    // Leaf c's orientation at t (the 2 × 2 matrix on leaf points and the facing value).
    Pose poseAt(int c, double t) const;

private:
    std::vector<double> seeds_;
    canvas::Paint leaf_;
    canvas::Paint vein_;
    canvas::Matrix4 matrix_{};
    std::vector<int> order_;
    // The veins composed by hand on a faded frame's image (`hand_` while the pass is open).
    PassPixels pass_;
    bool hand_ = false;
};

// "profile.sakura": 17 cherry-blossom petals and 2 whole blossoms falling on a slow wind, each
// tumbling in three dimensions, pink in front and paler behind.
class PetalStormScene final : public SceneArt {
public:
    PetalStormScene();
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

    const std::vector<double>& table() const { return seeds_; }

    struct Tumble {
        double r00, r01, r10, r11;
        double nz;
    };
    // Particle i's tumble at t (before its spin in the picture plane).
    Tumble tumbleAt(int i, double t) const;

private:
    std::vector<double> seeds_;
    canvas::Paint petal_;
    canvas::Paint centre_;
    canvas::Matrix4 matrix_{};
};

// The glowing sparkles of one starfall frame, drawn as one atlas draw of a shared 64 × 64 sprite
// under modulate (sprite times entry colour).
class SoftSparkles {
public:
    explicit SoftSparkles(int capacity);

    // Ignored when full, for an alpha ≤ 0.004 or a size ≤ 0; the sparkle reaches `size` from `centre`.
    void add(QPointF centre, canvas::Color colour, double size);
    void draw(canvas::Canvas& canvas);
    void clear() { count_ = 0; }
    int count() const { return count_; }
    int capacity() const { return capacity_; }

    // The shared sprite: the unit sparkle of size 12 at its centre, white, blurred by 5.52.
    static const QImage& image();

private:
    int capacity_;
    int count_ = 0;
    std::vector<float> transforms_;
    std::vector<float> rects_;
    std::vector<qint32> colours_;
    canvas::Paint paint_;
};

// "profile.starfall": 48 twinkling stars with soft halos, ten of them glowing sparkles, and every
// 7.8 s eight coloured comets crossing from the top right towards the lower left.
class StarfallScene final : public SceneArt {
public:
    StarfallScene();
    double stillTime() const override { return 2.4; }
    bool needsLayer() const override { return true; }
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

    struct Comet {
        QPointF direction;
        double duration;
        QPointF origin;
        int colour;
        double start;
        double length;
        double head;
    };
    // The comet of slot 0..7 in `epoch` (negative before t 0) for a card and scale.
    static Comet comet(int slot, std::int64_t epoch, const QRectF& card, double k);
    const std::vector<double>& table() const { return seeds_; }
    const SoftSparkles& sparkles() const { return sparkles_; }

private:
    void drawComet(canvas::Canvas& canvas, const Comet& comet, double p, double k);
    bool byHand_ = false;  // the frame at hand is composed through `pass_`

    std::vector<double> seeds_;
    std::array<double, 48> levels_{};
    GlowRamp light_;
    GlowRamp dark_;
    SoftSparkles sparkles_{10};
    // On a raster canvas that only scales and moves: an image over the painted size's device pixels
    // (4 bytes a pixel; 2.6 MB at 340 × 480 and ratio 2), clear between frames.
    SoftDiscPixels halos_;
    SoftLine line_;
    Streak streak_{14};
    std::array<QPointF, 14> trail_{};
    canvas::Paint core_;
    canvas::Paint halo_;
    canvas::Paint trailPaint_;
    canvas::Paint darkGlow_;
    canvas::Paint streakPaint_;
    canvas::Paint lightGlow_;
    canvas::Paint headPaint_;
    // On a faded frame's image the stars' halos and the comets' streaks and head glows are composed
    // by hand in drawing order: a streak or a glow is large enough that the raster engine hands its
    // fill to its threads, and a streak's gradient changes opacity every frame (its table, 4 KB, is
    // made into `streakTable_`).
    PassPixels pass_;
    std::array<quint32, CoverageStack::kRamp> streakTable_{};
};

// "profile.nightfall": a dusk shade and twinkling stars over the card's top, a full moon near the
// top right with drifting cloud bands, a flight of bats now and then, and mist along the bottom.
// The dusk shade, the moon and its halo never move: they are baked once per card area
// (`SceneStill`); the mist's glows only slide sideways and are baked once per card area and device
// scale (`SlidingGlow`); the clouds are one glow batch, and on a raster canvas the stars and the
// clouds are blended by hand (`GlowPixels`), each group laid in one draw, as are the bats' wing
// rims (`BatPainter::setComposedRims`).
class NightfallScene final : public SceneArt {
public:
    // Laid over the card from an image of its own, its moon and clipped glows come out up to
    // 35/255 from drawn straight onto it, so its frames stay on the UI thread.
    bool drawsAhead() const override { return false; }
    NightfallScene();
    ~NightfallScene() override;
    double stillTime() const override { return 2.4; }
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

    const std::vector<double>& table() const { return seeds_; }
    // The moon's centre in a card area and at a scale.
    static QPointF moonCentre(const QRectF& card, double k) {
        return {card.right() - 58 * k, card.top() + 50 * k};
    }

private:
    void paintMoon(canvas::Canvas& canvas, QPointF moon, double rho);
    // The mist glows baked for this card area at the canvas's device scale; false where the canvas
    // does not draw straight onto whole pixels.
    bool bakedMist(canvas::Canvas& canvas, const QRectF& card, double k);
    static double mistY(const QRectF& card, const double* seed);
    static double mistRadius(double k, const double* seed);

    std::vector<double> seeds_;
    GlowRamp star_;
    GlowRamp halo_;
    GlowRamp seas_;
    GlowRamp cloud_;
    GlowRamp mist_;
    BatPainter bat_;
    canvas::Paint paint_;
    canvas::Paint rim_;
    canvas::Paint sky_;
    canvas::Path cardPath_;
    QRectF skyRect_;
    SceneStill skyStill_;
    double skyRadius_ = -1;
    SceneStill moon_;
    GlowBatch clouds_{cloud_};
    std::vector<SlidingGlow> mistGlows_;
    QRectF mistCard_;
    double mistScale_ = 0;
    std::unique_ptr<GlowPixels> glows_;
};

// "profile.fireworks": three lanes staggered by 1.5 s each fire a shell every 4.5 s: a rocket climbs
// for a second, then bursts into 64 sparks with tapered trails, of a kind and colours per shell.
// On a raster canvas the glows are blended by hand (`GlowPixels`), each laid as it comes; on a faded
// frame's image the trails are composed there by hand too, in drawing order.
class FireworksScene final : public SceneArt {
public:
    FireworksScene();
    ~FireworksScene() override;
    double stillTime() const override { return 1.5; }
    bool needsLayer() const override { return true; }
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

    struct Shell {
        int kind;
        int ramp;
        int second;
    };
    // The burst kind and the two ramps of shell `id`.
    static Shell shellOf(std::int64_t id);
    // A burst kind's duration in seconds.
    static double durationOf(int kind);

private:
    void rocket(canvas::Canvas& canvas, QPointF from, QPointF to, std::int64_t id, double progress, double s);
    void burst(canvas::Canvas& canvas, const QRectF& card, const Shell& shell, std::int64_t id, double s,
               double t, double age, double duration, double radius, QPointF centre);
    // `ramp.draw` with the glow paint, by hand where it can be.
    void glow(canvas::Canvas& canvas, const GlowRamp& ramp, QPointF centre, double radius, double t,
              double alpha);
    // The streak built last, added in `colour`; `fromCentre`: its tail is its burst's centre.
    void trail(canvas::Canvas& canvas, canvas::Color colour, bool fromCentre);

    std::vector<GlowRamp> ramps_;
    canvas::Paint glow_;
    canvas::Paint trail_;
    Streak streak_{11};
    std::array<QPointF, 11> points_{};
    std::unique_ptr<GlowPixels> glows_;
    GlowPixels* byHand_ = nullptr;  // glows_ while a frame on a raster canvas is drawn
    PassPixels pass_;
    bool hand_ = false;  // while a faded frame is drawn: the trails composed on its image
};

// "profile.aurora": three curtains of northern light (green, teal, pink) rippling in the card's
// upper part over 26 faint twinkling stars; the curtains are strips of vertex colours added into one
// layer blurred more across (1.8 s) than down (0.8 s), so they melt into soft rays; on a raster canvas
// that layer is made by hand (`AuroraCurtains`), elsewhere drawn as vertex batches. The stars stay
// sharp, drawn before the layer opens; on a raster canvas their halos are blended by hand.
class AuroraScene final : public SceneArt {
public:
    // 12 columns' vertices must stay within the 16-bit indices of one batch.
    static constexpr int kMaxColumns = 65536 / 12;

    AuroraScene();
    double stillTime() const override { return 5; }
    bool needsLayer() const override { return true; }
    bool behindAvatar() const override { return true; }
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

    // The lower edge of curtain i at fraction x across the card at t, as a fraction of its height.
    static double edge(int i, double x, double t);
    // The columns of one curtain on a card of width w at scale s: ceil(w / 2s) + 1, capped.
    static int columnsFor(double w, double s);
    const std::vector<double>& table() const { return seeds_; }
    // How many columns the vertex buffers hold; how often the blur was made.
    int roomColumns() const { return int(colours_.size() / 12); }
    int blursMade() const { return blursMade_; }

private:
    void room(int count);

    std::vector<double> seeds_;
    canvas::Paint halo_;
    canvas::Paint star_;
    canvas::Paint curtain_;
    canvas::Paint layer_;
    double blurKey_ = -1;
    int blursMade_ = 0;
    std::vector<float> positions_;
    std::vector<qint32> colours_;
    std::vector<quint16> indices_;
    AuroraCurtains curtains_;
    // The stars' halos: an image of the device pixels over the card's upper part (1.5 MB for a
    // 340 × 480 card at ratio 2).
    SoftDiscPixels halos_;
};

}  // namespace zt::cosmetics
