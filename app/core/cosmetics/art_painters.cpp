#include "core/cosmetics/art_painters.h"

#include "core/cosmetics/head_room.h"

namespace zt::cosmetics {

ArtHat::ArtHat(ArtItem item) : item_(std::move(item)) {}

std::shared_ptr<HeadRoom> ArtHat::headRoom(double radius) {
    if (!item_.hat || item_.hat->outline.isEmpty()) {
        return nullptr;
    }
    if (room_ && roomRadius_ == radius) {
        return room_;
    }
    HeadRoom::Polygon outline;
    outline.reserve(size_t(item_.hat->outline.size()));
    for (const QPointF& p : item_.hat->outline) {
        outline.push_back(p * radius);
    }
    room_ = std::make_shared<HeadRoom>(std::vector<HeadRoom::Polygon>{outline}, radius);
    roomRadius_ = radius;
    return room_;
}

ArtScene::ArtScene(ArtItem item) : item_(std::move(item)) {
    cornerRadius = 0;
    pixelRatio = 1;
}

void ArtScene::paint(canvas::Canvas&, QSizeF, double) {}

ArtCardFrame::ArtCardFrame(ArtItem item) : item_(std::move(item)) {}

void ArtCardFrame::paintFront(canvas::Canvas&, const CardShape&, double) {}

}  // namespace zt::cosmetics
