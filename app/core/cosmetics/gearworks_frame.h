#pragma once
// The gearworks card frame ("card.gearworks", still time 2, no back pass): a polished brass band with
// a centre groove and rivets runs round the card; dark iron plates cover up to four corners, each cut
// to the card's outline and held by two slotted screws. Three gear trains (top-left, bottom-right,
// top-right) of brass and steel gears turn meshed with each other on their plates, each casting a soft
// shadow; on the bottom-left plate a small pressure gauge's needle wanders and surges once every 13 s.
//
// A keep-clear area near any gear of a train removes the whole train and its plate; below s 0.6 the
// trains keep only their drivers, below s 0.5 the gauge, its plate and the rivets go too. The band,
// plates, rivets and gauge body are baked in bands and the gears' shadows into one sprite each when
// the size, radius, surface colour or keep-clear rects change. UI thread only.

#include <QImage>
#include <QPointF>
#include <optional>
#include <vector>

#include "core/cosmetics/bubble_pixels.h"
#include "core/cosmetics/card_frames_b.h"
#include "core/cosmetics/card_frames_c.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics {

class GearworksFrame final : public CardArt {
public:
    // Laid over the card from an image of its own, its many overlapping translucent passes round
    // differently from drawn straight onto it (more than 2/255), so its frames stay on the UI thread.
    bool drawsAhead() const override { return false; }
    bool bakesOnWorker() const override { return true; }
    struct Gear {
        Gear(QPointF centre, int teeth, int finish, double module, bool spokes = false);
        // Turns the other way from `driver` at the same pitch speed, a gap facing its tooth at contact.
        void meshWith(const Gear& driver);
        double pitch() const { return teeth * module / 2; }
        double tip() const { return pitch() + 0.95 * module; }

        QPointF center;
        int teeth;
        double module;
        int finish;  // 0 brass, 1 steel
        bool spokes;
        canvas::Path outline;
        double phase = 0;
        double speed = 0;
        // Made by the build for the frames: the shaders of the body, the hub and the screw, which do
        // not turn with the gear, and a gear without spokes' outline as a polygon.
        std::vector<QPointF> polygon;
        std::shared_ptr<const canvas::Shader> metal;
        std::shared_ptr<const canvas::Shader> hub;
        std::shared_ptr<const canvas::Shader> screw;
    };
    struct Plate {
        QPointF centre;
        double radius;
    };
    struct Sprite {
        QImage image;
        double half;
        int clearRim = 0;  // clear outer pixels (`clearRim`)
    };

    GearworksFrame();

    double stillTime() const override { return 2; }
    void paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) override;

    // The gauge's reading at t, 0..1.
    static double pressure(double t);
    // The toothed outline of a gear centred on the origin (even-odd; spokes cut five windows).
    static canvas::Path gearOutline(int teeth, bool spokes, double module);
    // A new gear meshed with `driver` at `degrees` from it.
    static Gear gearAt(const Gear& driver, int teeth, int finish, double module, double degrees);

    // The layout of the last build.
    const std::vector<Gear>& gears() const { return gears_; }
    const std::vector<Plate>& plates() const { return plates_; }
    const std::vector<Sprite>& gearShadows() const { return gearShadows_; }
    const std::optional<QPointF>& gauge() const { return gauge_; }
    int rivets() const { return rivets_; }

private:
    void ensure(const CardShape& shape);
    void build(const CardShape& shape);
    void paintStill(canvas::Canvas& canvas, const CardShape& shape);
    void gaugeStill(canvas::Canvas& canvas, QPointF c);
    void needle(canvas::Canvas& canvas, QPointF c, double t);
    void lips(canvas::Canvas& canvas, const canvas::Path& path, double strength);
    std::shared_ptr<const canvas::Shader> metal(int kind, QPointF c, double R) const;
    static std::shared_ptr<const canvas::Shader> rivetShader(QPointF c, double r);
    // A rivet (or a screw with its slot at `angle`) at c of radius r, its body shaded by `shader`
    // (`rivetShader(c, r)` when none is given).
    void rivet(canvas::Canvas& canvas, QPointF c, double r,
               const std::shared_ptr<const canvas::Shader>& shader = nullptr);
    void screw(canvas::Canvas& canvas, QPointF c, double r, double angle,
               const std::shared_ptr<const canvas::Shader>& shader = nullptr);
    // A screw's slot at `angle`.
    void slot(canvas::Canvas& canvas, QPointF c, double r, double angle);

    frames_c::Built built_;
    frames_c::Bake stillBake_;
    canvas::Paint fill_;
    canvas::Paint stroke_;
    canvas::Paint shadow_;
    double s_ = 1;
    bool dark_ = false;
    std::optional<canvas::Path> clearMask_;
    std::vector<Gear> gears_;
    std::vector<Sprite> gearShadows_;
    canvas::Paint spritePaint_;
    std::shared_ptr<const canvas::Shader> needleHub_;
    // What lies on a gear and does not turn with it (its rings, the hub and the screw's head), and
    // that part of each gear kept per device place.
    void overlay(canvas::Canvas& canvas, const Gear& g);
    std::vector<PlacedStill> overlays_;
    // A gear's body (its light and dark lips and the metal over them) composed by hand, a gear at a
    // time, on a canvas that takes it: QPainter hands fills as large as a gear to its threads.
    bool bodyOnPixels(canvas::Canvas& canvas, const Gear& g, const QTransform& place);
    PassPixels body_;
    std::vector<QPointF> turned_;
    // Whether a gear, its shadow or the needle reaches near a keep-clear oval (the clip then matters).
    bool clipFront_ = true;
    std::optional<QPointF> gauge_;
    std::vector<Plate> plates_;
    int rivets_ = 0;
};

}  // namespace zt::cosmetics
