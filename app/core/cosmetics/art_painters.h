#pragma once
// The picture painters of the art index, one per cosmetic family: `ArtBorder` and `ArtHat` round an
// avatar, `ArtBubble` round a chat bubble, `ArtCardFrame` round a profile card, `ArtScene` across it
// and `ArtPlate` behind a name. Each draws its item's picture through `ArtPictures`, so it draws
// nothing until the picture is decoded (a plate still fills its calm colour) and shows up on the
// sprite registry's `ready`.
//
//     auto hat = ArtItems::hat(id);   // an ArtHat when the item has a hat fit
//
// Bubbles and card frames are stretchable: the picture is a template of a design size cut into
// corners and edges (a nine-patch without centre). Every painter is drawn still at −1 (the still
// picture) when its picture is animated, else at 0, and none uses an off-screen layer. UI thread only.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/cosmetics/art_items.h"
#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/bubble_decorations.h"
#include "core/cosmetics/card_art.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/scene_art.h"
#include "libs/canvas/paint.h"
#include "libs/canvas/path.h"

namespace zt::cosmetics {

// One piece of a nine-patch: where it is cut from the template (design units) and where it goes.
struct ArtPatch {
    QRectF source;
    QRectF target;
};

namespace art_paint {
// Filter quality medium with anti-aliasing.
canvas::Paint picturePaint();
// Draws the non-empty pieces in order from the picture decoded for `requestedWidth` logical pixels;
// `unit` is the picture's own pixels per design unit. Answers how many pieces were drawn.
int drawPatches(canvas::Canvas& canvas, const ArtItem& item, const std::vector<ArtPatch>& patches,
                const canvas::Paint& paint, double unit, double requestedWidth, double t);
}  // namespace art_paint

class ArtBorder final : public AvatarArt {
public:
    explicit ArtBorder(ArtItem item);

    const ArtItem& item() const { return item_; }
    void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    double stillTime() const override { return item_.animated ? -1 : 0; }
    // Its pictures are asked for and decoded through the UI thread's registry.
    bool drawsOnWorkers() const override { return false; }

private:
    ArtItem item_;
    canvas::Paint paint_;
};

class ArtHat final : public AvatarArt {
public:
    explicit ArtHat(ArtItem item);

    const ArtItem& item() const { return item_; }
    bool hasHeadRoom() const override { return true; }
    // The outline as one back polygon at this radius; null for an empty outline. Built once per
    // radius (asking twice at one radius gives the same object).
    std::shared_ptr<HeadRoom> headRoom(double radius) override;
    // Drawn in front when the fit's layer is "front", else behind the avatar.
    void paintFront(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    void paintBack(canvas::Canvas& canvas, QPointF centre, double radius, double t) override;
    // −1 for an animated picture (its still frame), else 0.
    double stillTime() const override { return item_.animated ? -1 : 0; }
    // Its pictures are asked for and decoded through the UI thread's registry.
    bool drawsOnWorkers() const override { return false; }

private:
    void paintHat(canvas::Canvas& canvas, QPointF centre, double radius, double t);

    ArtItem item_;
    canvas::Paint paint_;
    std::shared_ptr<HeadRoom> room_;
    double roomRadius_ = -1;
};

// A nine-patch on a template bubble of 304 × 85 design units whose own bubble spans 12..292 by 7..71;
// the text rect (12, 9.5)–(w − 12, h − 8.5) is always left uncovered.
class ArtBubble final : public BubbleArt {
public:
    static constexpr double kDesignWidth = 304;

    explicit ArtBubble(ArtItem item);

    const ArtItem& item() const { return item_; }
    double stillTime() const override { return item_.animated ? -1 : 0; }
    // Its pictures and their animations are loaded and kept by the UI thread.
    bool drawsAhead() const override { return false; }
    void paintFrontStill(canvas::Canvas& canvas, const BubbleShape& shape) override;
    void paintFront(canvas::Canvas& canvas, const BubbleShape& shape, double t) override;

    // min(h / 55, w / 56, 1).
    static double scaleFor(QSizeF size);
    // The eight pieces for a bubble of `size`, corners first.
    static std::vector<ArtPatch> patchesFor(QSizeF size);

private:
    void paint(canvas::Canvas& canvas, const BubbleShape& shape, double t);

    ArtItem item_;
    canvas::Paint paint_;
};

// The card registry's last resort: a nine-patch on a 360-unit-wide template with 10 of overhang,
// its art cut away in ovals inscribed in the card's keep-clear rects. No back pass.
class ArtCardFrame final : public CardArt {
public:
    // Its pictures come from `ArtPictures`, which is the UI thread's.
    bool drawsAhead() const override { return false; }
    static constexpr double kDesignWidth = 360;

    explicit ArtCardFrame(ArtItem item);

    const ArtItem& item() const { return item_; }
    double stillTime() const override { return item_.animated ? -1 : 0; }
    void paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) override;

    // 360 × picture height / picture width.
    double designHeight() const;
    // The corners always, the top and bottom edges only when w > 128 s, the sides when h > 128 s.
    std::vector<ArtPatch> patches(const CardShape& shape) const;
    static std::vector<ArtPatch> patchesFor(QSizeF size, double scale, double designHeight);
    // The clip path of the last shape with keep-clear rects (null before one).
    const std::optional<canvas::Path>& clip() const { return clip_; }

private:
    ArtItem item_;
    canvas::Paint paint_;
    std::optional<std::pair<KeepClear, QSizeF>> lastShape_;
    std::optional<canvas::Path> clip_;
};

// The picture across the card area, at its own aspect from the area's top, cut by the card's corners.
class ArtScene final : public SceneArt {
public:
    // Its pictures come from `ArtPictures`, which is the UI thread's.
    bool drawsAhead() const override { return false; }
    bool bakesOnWorker() const override { return false; }
    explicit ArtScene(ArtItem item);

    const ArtItem& item() const { return item_; }
    double stillTime() const override { return item_.animated ? -1 : 0; }
    bool behindContent() const override { return true; }
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

private:
    ArtItem item_;
    canvas::Paint paint_;
};

}  // namespace zt::cosmetics

namespace zt {

// A backdrop picture cropped to the plate at the fit's focus, over its calm colour.
class ArtPlate final : public NameplateArt {
public:
    explicit ArtPlate(ArtItem item);

    const ArtItem& item() const { return item_; }
    double stillTime() const override { return item_.animated ? -1 : 0; }
    void paintStill(canvas::Canvas& canvas, const PlateShape& shape) override;
    bool layered() const override { return false; }
    void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) override;
    canvas::Color calm() const override;
    double calmStrength() const override;
    bool isDark() const override;
    // "art:" + id + "#" + the picture's revision, so the cached still follows every new decode.
    QString cacheKey() const override;

    // The part of the picture shown in a plate of `size` (picture pixels).
    QRectF window(QSizeF size) const;

private:
    void paintPicture(canvas::Canvas& canvas, const PlateShape& shape, double t);

    ArtItem item_;
    canvas::Paint paint_;
};

}  // namespace zt
