#pragma once
// The animal ears worn on a round avatar (puppy, wolf, fox and bunny): each ear is a strip of
// textured triangles cut from a sprite page (`EarPages`) and bent along its spine, so one picture of
// an ear can turn, bend and narrow smoothly. A kind poses its two ears at t (`pose`); this base walks
// the spines, fills the strips and lends the keep-clear region of every pose the ears take.
//
//     auto ears = std::make_shared<WolfEarsEffect>();
//     ears->paintBack(canvas, centre, r, t);   // nothing until the pages are ready
//
// The puppy's flaps hang in front of the avatar: its back pass draws the roots at rest, its front
// pass the moving flaps; the other kinds draw everything in the back pass. The region is made from
// the outlines alone (available before any page loads) and kept per (kind, radius), 64 at most
// before the cache is emptied. One painter must not paint two frames at once (its poses and strip
// buffers are scratch). UI thread only.

#include <QPointF>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "core/cosmetics/animal_ears/ear_sprites.h"
#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/head_room.h"
#include "libs/canvas/paint.h"

namespace zt::cosmetics {

class ShaderImage;

// Both ears of one pass as one triangle mesh over the sprite page.
class EarStrips {
public:
    EarStrips();

    // Nothing while the page is missing; the shader is rebound only when the page changes.
    void draw(canvas::Canvas& canvas, QPointF centre, const EarSprite& left, const EarPose& leftPose,
              const EarSprite& right, const EarPose& rightPose, double r);

    int shaderChanges() const { return shaderChanges_; }
    const std::vector<float>& positions() const { return positions_; }
    const std::vector<float>& textureCoordinates() const { return textureCoordinates_; }

    // Where sample i of `sprite` lies on its page at `perUnit` page pixels per unit of r, for edge e.
    static QPointF texturePoint(const EarSprite& sprite, const EarSample& sample, double edge,
                                double perUnit);

private:
    canvas::Paint paint_;
    std::shared_ptr<const ShaderImage> image_;
    std::vector<float> positions_;
    std::vector<float> textureCoordinates_;
    std::vector<qint32> colors_;
    std::vector<quint16> indices_;
    int shaderChanges_ = 0;
};

class AnimalEarsEffect : public AvatarArt {
public:
    explicit AnimalEarsEffect(EarKind kind);

    EarKind kind() const { return kind_; }
    // Writes the pose of ear `side` (0 left, 1 right) at t.
    virtual void pose(int side, EarPose& pose, double t) const = 0;
    // How far the distinct poses are sampled for the keep-clear region, in seconds.
    virtual double poseSpan() const = 0;

    bool inFront() const;
    bool hasHeadRoom() const override { return true; }
    std::shared_ptr<HeadRoom> headRoom(double r) override;
    void paintBack(canvas::Canvas& canvas, QPointF centre, double r, double t) override;
    void paintFront(canvas::Canvas& canvas, QPointF centre, double r, double t) override;

    // The poses of ear `side` more than 0.06 apart over the span, made once per painter.
    const std::vector<EarPose>& roomPoses(int side);
    const EarStrips& backStrips() const { return backStrips_; }
    const EarStrips& frontStrips() const { return frontStrips_; }

    // u²(3 − 2u) of u = clamp((x − a)/(b − a)); a hard step at a when b ≤ a.
    static double smooth(double a, double b, double x);
    // The spine's direction at `along` under a pose.
    static double angle(const EarSprite& sprite, const EarPose& pose, double along);
    using Visitor = std::function<void(int index, const EarSample& sample, QPointF at, double angle)>;
    // Walks the spine from the sprite's anchor on an avatar of radius r about `centre`.
    static void spine(const EarSprite& sprite, QPointF centre, const EarPose& pose, double r,
                      const Visitor& visit);
    // The sprite's silhouettes in avatar coordinates under a pose.
    static std::vector<HeadRoom::Polygon> outline(const EarSprite& sprite, const EarPose& pose, double r);
    static int roomCount();
    static void clearRooms();

private:
    EarKind kind_;
    std::array<EarPose, 2> poses_;
    EarStrips backStrips_;
    EarStrips frontStrips_;
    std::array<std::vector<EarPose>, 2> roomPoses_;
};

}  // namespace zt::cosmetics
