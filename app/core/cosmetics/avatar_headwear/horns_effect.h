#pragma once
// The horns ("avatar.horns"): a pair of ringed, dark-red horns rising from the top of the head,
// leaning out and hooking back in at the tips, with a soft sheen sliding up both now and then.
//
// Everything but the sheen is baked per radius into a shared rig (two tubes with carved rings,
// recorded once and drawn through `PictureImages`); the sheen runs for the first 1.4 s of every 7.5 s
// and is left out below radius 30. Drawn in the back pass; the horn outlines are the head room the
// border keeps clear of. UI thread only.

#include <memory>
#include <optional>
#include <vector>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/avatar_headwear/headwear_kit.h"
#include "core/cosmetics/picture_images.h"
#include "libs/canvas/paint.h"

namespace zt::cosmetics {

class HornsEffect final : public AvatarArt {
public:
    struct Rig {
        explicit Rig(double radius);
        double radius;
        bool small;
        std::vector<headwear::Tube> tubes;  // left, right
        std::vector<HeadRoom::Polygon> outlines;
        std::vector<canvas::Path> paths;
        double sheenSigma;
        canvas::Picture picture;
        PictureImages& image() const;

    private:
        mutable std::unique_ptr<PictureImages> image_;
    };

    explicit HornsEffect(canvas::Paint sheenPaint);

    bool hasHeadRoom() const override { return true; }
    std::shared_ptr<HeadRoom> headRoom(double radius) override;
    void paintBack(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return 3; }

    // Where the sheen is along its run at t (0..1), or none between runs.
    static std::optional<double> sheenAt(double t);
    static std::shared_ptr<const Rig> hornsFor(double radius);
    static int cachedRigs();
    // The sheen's window along the horns at s: (from, to).
    static std::pair<double, double> sheenWindow(double s);

private:
    canvas::Paint sheenPaint_;
};

}  // namespace zt::cosmetics
