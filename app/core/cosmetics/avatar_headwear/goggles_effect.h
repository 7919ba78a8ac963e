#pragma once
// The goggles ("avatar.goggles"): brass flying goggles pushed up on the forehead, two round lenses on
// a bridge, a leather strap down each side of the head, a small brass gear on the right lens ticking
// round one tooth every 1.15 s, and glints sweeping across the glass every 6.4 s.
//
// Straps (back pass) and the goggles' body (front pass) are baked per radius into a shared rig and
// drawn through `PictureImages`; the glints and the gear are drawn every frame. Below radius 30 the
// stitching, rivets, the gear's ring and holes are left out and the gear has six teeth. The lenses,
// the gear and the straps are the head room the border keeps clear of. One painter must not paint
// two frames at once (its gear path is scratch). UI thread only.

#include <memory>
#include <optional>
#include <vector>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/avatar_headwear/headwear_kit.h"
#include "core/cosmetics/picture_images.h"
#include "libs/canvas/paint.h"

namespace zt::cosmetics {

class GogglesEffect final : public AvatarArt {
public:
    struct Rig {
        explicit Rig(double radius);
        double radius;
        bool small;
        std::vector<canvas::Path> lensClips;  // local frame, left then right
        // The lenses, the gear, the straps, in avatar coordinates.
        std::vector<HeadRoom::Polygon> outlines;
        QPointF centre;
        double gearR;
        QPointF gearAt;  // local frame
        std::shared_ptr<const canvas::Shader> gearShader;
        std::shared_ptr<const canvas::Shader> boltShader;
        std::vector<headwear::Tube> straps;
        canvas::Picture strapsPicture;
        canvas::Picture body;
        PictureImages& strapsImage() const;
        PictureImages& bodyImage() const;
        // The local frame (along the goggles, turned by 0.07) to avatar coordinates.
        QPointF toAvatar(QPointF local) const;

    private:
        mutable std::unique_ptr<PictureImages> strapsImage_;
        mutable std::unique_ptr<PictureImages> bodyImage_;
    };

    GogglesEffect();

    bool hasHeadRoom() const override { return true; }
    std::shared_ptr<HeadRoom> headRoom(double radius) override;
    void paintBack(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return 6.62; }

    // The gear's angle with n teeth: a springy step of one tooth every 1.15 s, resting between.
    static double gearTurn(int teeth, double t);
    // How far the glint of lens i (0 left, 1 right) is through its sweep at t, or none.
    static std::optional<double> glintAt(int lens, double t);
    static std::shared_ptr<const Rig> gogglesFor(double radius);
    static int cachedRigs();

private:
    void glints(canvas::Canvas& canvas, const Rig& rig, double t);
    void drawGear(canvas::Canvas& canvas, const Rig& rig, double t);

    canvas::Paint glintPaint_;
    canvas::Paint gearPaint_;
    canvas::Paint gearEdgePaint_;
    canvas::Paint gearShadePaint_;
    canvas::Path gearPath_;
};

}  // namespace zt::cosmetics
