#pragma once
// The picture painters of the art index that the avatar effect and profile effect registries fall
// through to: `ArtHat` (a picture hat worn over or behind the avatar), `ArtScene` (a picture
// across the profile card) and `ArtCardFrame` (a picture framing the profile card). They take their item's
// fit and flags; the picture drawing itself comes with the art pictures, and until then they draw nothing (as
// while a picture is still decoding).
//
//     auto hat = ArtItems::hat(id);   // an ArtHat when the item has a hat fit
//
// UI thread only.

#include <memory>

#include "core/cosmetics/art_items.h"
#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/card_art.h"
#include "core/cosmetics/scene_art.h"

namespace zt::cosmetics {

class ArtHat final : public AvatarArt {
public:
    explicit ArtHat(ArtItem item);

    const ArtItem& item() const { return item_; }
    bool hasHeadRoom() const override { return true; }
    // The outline as one back polygon at this radius; null for an empty outline. Built once per
    // radius (asking twice at one radius gives the same object).
    std::shared_ptr<HeadRoom> headRoom(double radius) override;
    // −1 for an animated picture (its still frame), else 0.
    double stillTime() const override { return item_.animated ? -1 : 0; }

private:
    ArtItem item_;
    std::shared_ptr<HeadRoom> room_;
    double roomRadius_ = -1;
};

class ArtScene final : public SceneArt {
public:
    explicit ArtScene(ArtItem item);

    const ArtItem& item() const { return item_; }
    double stillTime() const override { return item_.animated ? -1 : 0; }
    bool behindContent() const override { return true; }
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

private:
    ArtItem item_;
};

// The card registry's last resort. No back pass; its layer flag is false.
class ArtCardFrame final : public CardArt {
public:
    explicit ArtCardFrame(ArtItem item);

    const ArtItem& item() const { return item_; }
    double stillTime() const override { return item_.animated ? -1 : 0; }
    void paintFront(canvas::Canvas& canvas, const CardShape& shape, double t) override;

private:
    ArtItem item_;
};

}  // namespace zt::cosmetics
