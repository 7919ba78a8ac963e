#pragma once
// The refraction effect ("avatar.refraction"): one or two rainbow arcs, as of light split by a prism,
// slowly revolving round the avatar and pulsing in brightness, each with a glint riding on it.
//
//     auto effect = avatarEffectArtFor(QStringLiteral("avatar.refraction"));   // a RefractionEffect
//
// All geometry is made once per radius: twelve meshes over the same positions and indices, one per
// brightness level, so the pulse picks a ready mesh instead of recolouring vertices every frame. A
// frame draws one mesh per arc (modulated by a white paint, so the vertex colours show unchanged)
// and one batch of glints. UI thread only.

#include <vector>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/sparkle_batch.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/vertices.h"

namespace zt::cosmetics {

class RefractionEffect final : public AvatarArt {
public:
    static constexpr int kLevels = 12;

    RefractionEffect();

    // 2 from r 36, else 1.
    static int arcsFor(double radius);
    // The angular length of an arc: 0.95 rad up to r 20, 1.45 from r 40.
    static double spanFor(double radius);
    // The radius of the arcs' centre line.
    static double ringFor(double radius);
    // The half-width of the band in the middle of an arc.
    static double halfFor(double radius);
    // Segments along one arc: 24 up to r 20, 44 from r 40 (halves rounded away from zero).
    static int segmentsFor(double radius);
    // The brightness level (0..11) of arc i at t.
    static int levelAt(int arc, double t);

    void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return 1.6; }

    // The meshes of the prepared radius (empty before the first paint), and how many were ever built
    // and released.
    const std::vector<canvas::Vertices>& meshes() const { return meshes_; }
    int meshesBuilt() const { return built_; }
    int meshesReleased() const { return released_; }

private:
    void build(double radius);

    canvas::Paint mesh_;
    PrismGlints glints_;
    double prepared_ = -1;
    int arcs_ = 2;
    double ring_ = 0;
    double span_ = 0;
    double glintSize_ = 0;
    std::vector<canvas::Vertices> meshes_;
    int built_ = 0;
    int released_ = 0;
};

}  // namespace zt::cosmetics
