#pragma once
// The cat of the cat effect: its key poses, the rig that moves them (walk cycle, idle motion and the
// solver that puts the legs and tail on the curved rim) and the drawing of the solved rig with a
// skin, through the effect's `Ink`.
//
//     rig.pose.blend(Poses::stand(), Poses::sit(), s);   // the script's posture
//     rig.walk(phase, 1);                                // walk beats only
//     rig.idle(radius < 30, t);
//     rig.solve(1.338);                                  // ground circle in cat units
//     rig.shadow(ink, false);
//     rig.paint(ink, Skin::midnight());
//
// Coordinates are cat units in the cat frame: x forward along the rim, y towards the avatar centre,
// the feet on y = 0 before the rim's curvature and the body at negative y. The head is drawn in the
// head frame: the cat frame moved to the pose's head, turned by its tilt and scaled by 0.27. All
// paints and paths are made once per rig and refilled every frame; the poses, the nose, the shadow
// shaders and the six skins are made on first use and shared. UI thread only.

#include <QPointF>
#include <QRectF>
#include <array>
#include <memory>
#include <optional>

#include "libs/canvas/color.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics::cat {

class Ink;

// An immutable colour set; the optional colours may be absent.
struct Skin {
    canvas::Color body;
    canvas::Color farSide;
    canvas::Color outline;
    canvas::Color innerEar;
    canvas::Color eye;
    canvas::Color nose;
    canvas::Color mouth;
    canvas::Color whisker;
    double outlineWidth = 0;
    std::optional<canvas::Color> eyeGlow;
    std::optional<canvas::Color> chest;
    std::optional<canvas::Color> stripe;
    std::optional<canvas::Color> tailRing;
    std::optional<canvas::Color> shadeTop;
    std::optional<canvas::Color> shadeBottom;
    std::optional<canvas::Color> muzzle;

    static const Skin& midnight();
    static const Skin& ginger();
    // The holographic cat's passes: a magenta ghost, a cyan rim, the pale body and the face.
    static const Skin& holoGhost();
    static const Skin& holoRim();
    static const Skin& holoBody();
    static const Skin& holoFace();
};

// One posture of the cat.
struct Pose {
    QPointF hip;
    QPointF shoulder;
    QPointF head;
    double headTilt = 0;
    // near front, far front, near hind, far hind
    std::array<QPointF, 4> feet;
    QPointF hock;  // of each hind leg, from its foot
    double tailAngle = 0;
    double tailCurl = 0;
    double tailSway = 0;
    double bellyTuck = 0;

    // This pose becomes a·(1 − x) + b·x, field by field (angles as plain numbers); a value equal in
    // both is copied exactly.
    void blend(const Pose& a, const Pose& b, double x);
    void set(const Pose& p) { blend(p, p, 0); }
    Pose copy() const { return *this; }
};

// The three key poses.
struct Poses {
    static const Pose& stand();
    static const Pose& sit();
    static const Pose& stretch();
};

class CatRig {
public:
    CatRig();

    Pose pose;  // the working pose
    QPointF nearElbow, farElbow, nearKnee, farKnee, nearHock, farHock;
    std::array<QPointF, 4> footing;
    std::array<QPointF, 13> tail;
    double blink = 1;      // 1 open, down to 0.05
    double earTwitch = 0;  // 0 at rest, 1 at the top of a twitch
    double time = 0;       // of the last idle update
    bool small = false;

    // The walk cycle at `phase` (cycles) with strength `amount`, on the working pose.
    void walk(double phase, double amount);
    // Breathing, blinking and the ear twitch for time t; records `small` and t.
    void idle(bool small, double t);
    // The feet on a ground circle of radius R (cat units), the legs and the tail.
    void solve(double groundRadius);
    // The middle joint of a two-segment limb, bent to the side of `bend` (+1 or −1).
    static QPointF ik(QPointF root, QPointF target, double l1, double l2, double bend);

    // The soft ellipse under the feet; the cyan glow when `glow`.
    void shadow(Ink& ink, bool glow);
    // The outline pass, the fill pass and the face.
    void paint(Ink& ink, const Skin& skin);
    // The ginger cat's stripes, inside its layer right after `paint`.
    void stripes(Ink& ink);
    // The whole holographic cat at time t.
    void paintHolo(Ink& ink, double t);

    // The layer rectangle of the ginger and holographic cats.
    static QRectF layerBounds() { return QRectF(QPointF(-1.25, -1.35), QPointF(1.25, 0.35)); }

private:
    void shapes(Ink& ink, const Skin& skin, bool outlinePass);
    void leg(Ink& ink, QPointF root, QPointF joint, QPointF foot, canvas::Color colour, double upper,
             double lower, double g);
    void hindLeg(Ink& ink, QPointF root, QPointF knee, QPointF hock, QPointF foot, double g,
                 canvas::Color colour, bool near);
    void paw(Ink& ink, QPointF foot, double g);
    static void hull(canvas::Path& path, QPointF a, QPointF b, double ra, double rb, double tuck);
    void head(Ink& ink, const Skin& skin, const std::shared_ptr<const canvas::Shader>& plain,
              bool outlinePass);
    void earPath(QPointF base1, QPointF base2, QPointF tip);
    void face(Ink& ink, const Skin& skin);
    void shade(Ink& ink, const Skin& skin);
    std::shared_ptr<const canvas::Shader> bodyShade(Ink& ink, const Skin& skin);
    void enterHead(Ink& ink) const;

    canvas::Paint fill_;
    canvas::Paint stroke_;
    canvas::Paint rimStroke_;
    canvas::Path earOutline_;
    canvas::Path innerEarOutline_;
    canvas::Paint shadowFill_;
    canvas::Path bodyOutline_;
    canvas::Path thighOutline_;
    std::shared_ptr<const canvas::Shader> bodyShade_;
    std::shared_ptr<const canvas::Shader> headShade_;
    const Skin* shadedSkin_ = nullptr;
    const Ink* shadedInk_ = nullptr;
    canvas::Paint holoLayerPaint_;
    canvas::Paint scanPaint_;
    std::shared_ptr<const canvas::Shader> sheen_;
};

}  // namespace zt::cosmetics::cat
