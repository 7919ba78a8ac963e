/*
 * Ties an instant image to one row of a painted list, so that each change of the image repaints
 * that row by its key.
 */
#include "core/widgets/row_picture.h"

#include <QPointer>

#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/widgets/painted_list.h"

namespace zt {

std::shared_ptr<InstantImagePaint> rowPicture(image_cache::ProviderPtr provider, InstantImageOptions options,
                                              async::Clock& clock, PaintedList* list, const QString& rowKey,
                                              bool holdWhileScrolling) {
    auto picture = std::make_shared<InstantImagePaint>(std::move(provider), options, clock);
    // The callback can outlive the list, so it holds a guarded pointer that turns null when the
    // list is destroyed.
    const QPointer<PaintedList> guard(list);
    picture->setOnChanged([guard, rowKey] {
        if (guard) {
            guard->updateRow(rowKey);
        }
    });
    picture->start(holdWhileScrolling && list ? CosmeticClockScope::scrollingOf(list) : nullptr, false);
    return picture;
}

}  // namespace zt
