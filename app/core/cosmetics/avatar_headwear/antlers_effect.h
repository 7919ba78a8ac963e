#pragma once
// The antlers ("avatar.antlers"): a pair of branching antlers rising from behind the head with pale
// blossoms on them (three, two below radius 30), and a small lantern swinging on a wire from the
// right antler, glowing and flickering.
//
// The antler body is baked per radius into a shared rig and drawn through `PictureImages`; the wire,
// the blossoms (one shared unit picture under a transform), the lantern and its glow are drawn every
// frame, all in the back pass, so the avatar hides the roots. The tubes, the blossoms and the
// lantern's swing are the head room the border keeps clear of. UI thread only.

#include <memory>
#include <vector>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/avatar_headwear/headwear_kit.h"
#include "core/cosmetics/glow_batch.h"
#include "core/cosmetics/picture_images.h"
#include "libs/canvas/paint.h"

namespace zt::cosmetics {

class AntlersEffect final : public AvatarArt {
public:
    struct Blossom {
        QPointF at;
        double size;
        double rotation;
    };

    struct Rig {
        explicit Rig(double radius);
        double radius;
        bool small;
        std::vector<headwear::Tube> tubes;  // the left antler's, then the right's; each beam first
        int leftCount;
        std::vector<HeadRoom::Polygon> polygons;
        std::vector<Blossom> blossoms;
        QPointF hook;
        double wire;
        double bulb;
        double glow;
        double warmSigma;
        canvas::Path bulbPath;
        std::shared_ptr<const canvas::Shader> bulbShader;
        canvas::Picture picture;
        PictureImages& image() const;

    private:
        mutable std::unique_ptr<PictureImages> image_;
    };

    AntlersEffect();

    bool hasHeadRoom() const override { return true; }
    std::shared_ptr<HeadRoom> headRoom(double radius) override;
    void paintBack(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return 0.8; }

    // The lantern's swing at t in radians.
    static double sway(double t);
    static std::shared_ptr<const Rig> antlersFor(double radius);
    static int cachedRigs();
    // One antler: the beam, then its tines; side +1 right, −1 left.
    static std::vector<headwear::Tube> antler(double radius, bool small, double side);
    static const canvas::Picture& blossom();

private:
    canvas::Paint wirePaint_;
    canvas::Paint capPaint_;
    canvas::Paint bodyPaint_;
    canvas::Paint warmPaint_;
    canvas::Paint lightPaint_;
    canvas::Paint layerPaint_;
    GlowRamp ramp_;
};

}  // namespace zt::cosmetics
