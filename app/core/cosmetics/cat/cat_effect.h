#pragma once
// The cat avatar effects ("avatar.holocat", "avatar.midnightcat", "avatar.gingercat"): a small cat,
// seen from the side, living on the upper rim of the avatar. On a fixed script of twelve beats that
// repeats every 17.237 s it walks, sits and tips its head, stands, walks on, turns, walks back,
// stretches, walks home and turns again. The three differ only in the skin.
//
//     auto cat = std::make_shared<CatEffect>(CatSkin::ginger);
//     cat->paintFront(canvas, centre, r, t);       // the whole cat, over the avatar
//
// Every frame is recomputed from t (any t: it wraps into the loop), the centre and the radius, so one
// effect may paint several avatars in turn; the rig's working pose, its solved points, the ink's
// target and the layer paint are scratch state rewritten per frame. All drawing goes through the
// effect's `cat::Ink`. Avatars below radius 30 get less detail. UI thread only.

#include <QPointF>
#include <vector>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/cat/cat_ink.h"
#include "core/cosmetics/cat/cat_rig.h"
#include "libs/canvas/paint.h"

namespace zt::cosmetics {

enum class CatSkin { midnight, ginger, holo };

namespace cat {

enum class Kind { walk, sitDown, sit, standUp, turn, stretchIn, stretch, stretchOut };

// One step of the script.
struct Beat {
    double duration = 0;  // seconds; authored 0 for walks and filled in by `timed`
    Kind kind = Kind::walk;
    double from = 0;    // the angle on the rim at the start
    double to = 0;      // at the end (equal to `from` but for walks)
    double facing = 1;  // +1: towards growing angle
    double walked = 0;  // radians walked in all earlier walk beats

    // The authored list with walk durations at 0.27 rad per second and the distances walked.
    static std::vector<Beat> timed(const std::vector<Beat>& authored);
};

}  // namespace cat

class CatEffect final : public AvatarArt {
public:
    explicit CatEffect(CatSkin skin);

    void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return 5.2; }

    // Where the script is at t.
    struct Place {
        int beat = 0;         // index into `script()`
        double progress = 0;  // 0..1 through the beat
        double angle = 0;     // on the rim
        double scale = 1;     // the horizontal scale before the sliver floor
        double walked = 0;    // radians walked so far in the loop, walk beats only
        bool walking = false;
    };
    static Place placeAt(double t);
    // A horizontal scale never narrower than a sliver: |g| < 0.12 (or 0) becomes 0.12 with g's sign.
    static double sliver(double g);
    static const std::vector<cat::Beat>& script();
    // The loop's length: 17.237 s.
    static double day();

    CatSkin skin() const { return skin_; }
    const cat::CatRig& rig() const { return rig_; }
    cat::Ink& ink() { return ink_; }

private:
    CatSkin skin_;
    cat::CatRig rig_;
    cat::Ink ink_;
    canvas::Paint layerPaint_;
};

}  // namespace zt::cosmetics
