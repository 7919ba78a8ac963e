/*
 * Supplies a painter's defaults and two clip helpers for its back. The default back notes when
 * called that it draws nothing, after which the default visibility query answers false. The
 * geometric test errs towards visible, ruling a part out only when it clears the rim by a margin.
 */
#include "core/cosmetics/avatar_art.h"

#include <QTransform>
#include <algorithm>
#include <cmath>

#include "core/cosmetics/head_room.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::cosmetics {

AvatarArt::~AvatarArt() = default;

std::shared_ptr<HeadRoom> AvatarArt::headRoom(double) {
    return nullptr;
}

// An override calling this marks its own back as empty for good.
void AvatarArt::paintBack(canvas::Canvas&, QPointF, double, double) {
    plainBack_ = true;
}

bool AvatarArt::backShowsOn(const canvas::Canvas&, BackSide, QPointF, double, double) {
    return !plainBack_;
}

bool AvatarArt::showsOn(const canvas::Canvas& canvas, BackSide side, QPointF centre, double radius,
                        QPointF at, double reach) {
    if (side == BackSide::whole || dynamic_cast<const canvas::RasterCanvas*>(&canvas) == nullptr) {
        return true;
    }
    const QTransform m = canvas.getTransform();
    const double scale = std::min(std::abs(m.m11()), std::abs(m.m22())) * canvas.deviceScale();
    // The negated comparison catches NaN as well as zero, which would break the division below.
    if (m.type() > QTransform::TxScale || !(scale > 0)) {
        return true;
    }
    // The clip's antialiased rim and the part's own edge each reach about a device pixel past their
    // shapes; three pixels leave room for both and for the rim's flattening.
    const double margin = 3 / scale;
    const double d = std::hypot(at.x() - centre.x(), at.y() - centre.y());
    if (side == BackSide::disc) {
        // Radius 40 at scale 2 gives margin 1.5; d 50 with reach 8 leaves 42 > 41.5, so hidden.
        return !(d - reach > radius + margin);
    }
    return !(d + reach < radius - margin);
}

bool AvatarArt::clipToBackClip(canvas::Canvas& canvas) const {
    if (backClip.path == nullptr) {
        return false;
    }
    canvas.save();
    canvas.translate(backClip.offset.x(), backClip.offset.y());
    canvas.clipPath(*backClip.path);
    // The clip stays put; only later drawing returns to the caller's coordinates.
    canvas.translate(-backClip.offset.x(), -backClip.offset.y());
    return true;
}

void AvatarArt::paintFront(canvas::Canvas&, QPointF, double, double) {}

void AvatarArt::paintOrnaments(canvas::Canvas&, QPointF, double, double) {}

}  // namespace zt::cosmetics
