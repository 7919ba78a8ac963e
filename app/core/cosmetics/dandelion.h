#pragma once
// "profile.dandelion": nine dandelion seeds floating up across the card from below its bottom edge to
// above its top, drifting right, bobbing, spinning about their stalks and rocking in a shared gust.
// Each seed is a small three-dimensional model (a tuft of curved filaments with fluffy tips above a
// thin beak and a brown achene) turned by a rotation matrix and projected; nearer seeds are larger,
// brighter and have more filaments.
//
//     DandelionScene scene;                    // normally via profileEffectArtFor
//     scene.paint(canvas, size, t);
//
// A seed is normally drawn from its stamps (`SeedStamps`: its filaments at 32 spin steps over half a
// turn and its achene, pre-rendered into one image) and only its centre knot live; a seed without
// stamps yet is drawn as vectors. At most one set of stamps is made a frame, so a newly shown card
// turns its seeds from vectors to stamps one a frame. Stamps live in a process-wide cache of 36 sets
// by recency, keyed by seed, size, pixel ratio and surface brightness; the cache takes a lock and a set
// never changes once made, so a scene's first paint may run on the bake worker. A scene instance
// belongs to one thread at a time.

#include <QImage>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "core/cosmetics/scene_art.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics {

// The measure of a seed that sizes its stamp cells, in logical pixels round its centre.
struct StampBox {
    double halfWidth = 0;    // of a filament cell
    double above = 0;        // a filament cell's reach above the centre
    double below = 0;        // and below it
    double acheneHalf = 0;   // the achene cell's half width
    double acheneAbove = 0;  // its reach above the centre
    double acheneBelow = 0;  // and below it
};

// One seed pre-rendered: back and front filaments at spin steps 0..31 (angle n·π/32) in two columns
// and the beak with the achene once. The other half turn is drawn mirrored with back and front
// exchanged; the two nearest steps are cross-faded and the stamp is turned by the stalk's roll.
class SeedStamps {
public:
    static constexpr int kCapacity = 36;
    // Draws the seed's parts (1 back filaments, 2 beak and achene, 4 front filaments) centred on the
    // origin, spun by the angle about its stalk, untilted, in logical pixels.
    using Draw = std::function<void(canvas::Canvas&, double angle, int parts)>;

    SeedStamps(QImage image, std::array<float, 384> cells, std::array<float, 6> achene, double ratio);

    // Draws a new set at pixel ratio `ratio`, keeps it under `key` (trimming the cache to 36) and
    // returns it.
    static std::shared_ptr<SeedStamps> make(const QString& key, const StampBox& box, const Draw& draw,
                                            double ratio);
    // The set under `key`, made the most recent; null on a miss.
    static std::shared_ptr<SeedStamps> find(const QString& key);
    static bool contains(const QString& key);
    static int cached();
    // How many sets were made in this process.
    static int made();
    // Forgets every set (tests and benchmarks).
    static void forgetAll();

    // Draws the stamped parts (back filaments, achene, front filaments) centred on `centre` for the
    // seed's 3 × 3 turn matrix (row by row): one atlas draw per run of equal mirroring.
    void draw(canvas::Canvas& canvas, QPointF centre, const std::array<double, 9>& matrix);

    const QImage& image() const { return image_; }
    double ratio() const { return ratio_; }

private:
    QImage image_;
    std::array<float, 384> cells_;
    std::array<float, 6> achene_;
    double ratio_;
};

class DandelionScene final : public SceneArt {
public:
    // It makes its seed stamps as it draws (one set a frame), so its moving frames stay on the UI
    // thread.
    bool drawsAhead() const override { return false; }
    static constexpr int kSeeds = 9;
    using Matrix = std::array<double, 9>;

    DandelionScene();
    double stillTime() const override { return 6.5; }
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

    // Seed i's depth, far (0.2) to near (1).
    static double depthOf(int i);
    // The stamp key of seed i at size w, pixel ratio ρ and surface brightness.
    static QString stampKey(int i, double w, double ratio, bool dark);
    // The turn matrix of seed i at t in a gust (−0.5..0.5).
    const Matrix& turnAt(int i, double t, double gust);
    // A plain spin about the stalk.
    static Matrix spunOnly(double angle);
    // Draws the parts of seed i (1 back filaments, 2 beak and achene, 4 front filaments, 8 centre
    // knot) centred on `centre`, turned by `matrix`, w pixels a seed unit.
    void drawSeed(canvas::Canvas& canvas, int i, QPointF centre, const Matrix& matrix, bool dark, double w,
                  double z, int parts);
    // Seed i's filaments: control point and tip (x, y, z), six values each, y up the stalk.
    const std::vector<double>& filaments(int i);
    StampBox stampBox(int i, double w);
    // Device pixels a logical unit of the canvas, rounded to hundredths.
    double ratioOf(const canvas::Canvas& canvas) const;

private:
    void strokes(canvas::Canvas& canvas, const canvas::Path& lines, const canvas::Path* tips, bool dark,
                 double a, double alpha);
    void achene(canvas::Canvas& canvas, QPointF top, QPointF bottom, double w, double alpha);

    std::vector<std::vector<double>> filaments_;
    canvas::Paint shade_;
    canvas::Paint hair_;
    canvas::Paint tip_;
    canvas::Paint fill_;
    canvas::Path backLines_;
    canvas::Path frontLines_;
    canvas::Path beak_;
    canvas::Path backTips_;
    canvas::Path frontTips_;
    Matrix turn_{};
    Matrix spin_{};
};

}  // namespace zt::cosmetics
