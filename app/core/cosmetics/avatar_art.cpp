#include "core/cosmetics/avatar_art.h"

#include "core/cosmetics/head_room.h"

namespace zt::cosmetics {

AvatarArt::~AvatarArt() = default;

std::shared_ptr<HeadRoom> AvatarArt::headRoom(double) {
    return nullptr;
}

void AvatarArt::paintBack(canvas::Canvas&, QPointF, double, double) {}

void AvatarArt::paintFront(canvas::Canvas&, QPointF, double, double) {}

void AvatarArt::paintOrnaments(canvas::Canvas&, QPointF, double, double) {}

}  // namespace zt::cosmetics
