#pragma once
// A picture drawn inside a row of the painted list: an instant image on `clock` whose changes repaint
// that row, found by key (a row that moved is still found, one that left is skipped). With
// `holdWhileScrolling` a picture not yet in memory waits until the list stops scrolling.
//
//     layout->picture = rowPicture(AppImages::thumbnail(url, ratio, 48), options, clock, list, row.key,
//     true);
//     // in paint():
//     layout.picture->paint(painter, box, context.nowMs, placeholder);

#include <QString>
#include <memory>

#include "core/images/instant_image.h"

namespace zt {

class PaintedList;

std::shared_ptr<InstantImagePaint> rowPicture(image_cache::ProviderPtr provider, InstantImageOptions options,
                                              async::Clock& clock, PaintedList* list, const QString& rowKey,
                                              bool holdWhileScrolling);

}  // namespace zt
