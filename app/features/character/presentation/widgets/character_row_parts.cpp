/*
 * Prepares and paints the avatar of a character in a painted list row. The picture is made once
 * for the row and runs on the list's clock; painting then takes it as a plain pointer, where null
 * is a normal value that leaves the initial.
 */
#include "features/character/presentation/widgets/character_row_parts.h"

#include <QPainter>

#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/row_picture.h"
#include "features/character/presentation/widgets/character_avatar.h"

namespace zt {

std::shared_ptr<InstantImagePaint> characterRowPicture(PaintedList* list, const std::optional<QString>& url,
                                                       double size, double pixelRatio,
                                                       const QString& rowKey) {
    // Must come first: the list's clock and the address are both used below without another check.
    if (!list || !url || !CharacterAvatar::isValidUrl(url)) {
        return nullptr;
    }
    InstantImageOptions options;
    options.width = size;
    options.height = size;
    return rowPicture(AppImages::avatar(*url, size, pixelRatio), options, list->clock(), list, rowKey, true);
}

void paintCharacterFace(QPainter& painter, const QRectF& box, const InstantImagePaint* picture,
                        const QString& name, qint64 nowMs, const ZtTokens& tokens) {
    _Initial::paintUnder(painter, box, picture, name, nowMs, tokens);
}

}  // namespace zt
