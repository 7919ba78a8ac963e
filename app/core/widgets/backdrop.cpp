/*
 * Lays a nameplate decoration holding the child over the whole widget, after reducing the asked id
 * to one that can be drawn.
 */
#include "core/widgets/backdrop.h"

#include <QVBoxLayout>

#include "core/cosmetics/cosmetics_catalog.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "libs/locator/locator.h"

namespace zt {

Backdrop::Backdrop(std::optional<QString> itemId, QWidget* child, QMarginsF padding,
                   std::optional<qreal> radius, bool clip, QWidget* parent)
    : QWidget(parent),
      decoration_(
          new NameplateDecoration(child, drawable(itemId), padding, radius, clip, /*animate=*/true, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(decoration_);
}

std::optional<QString> Backdrop::drawable(const std::optional<QString>& itemId) {
    if (!itemId || itemId->isEmpty()) {
        return std::nullopt;
    }
    auto& registry = locator::locator();
    // A registered catalogue decides alone: an id it does not know as a nameplate is dropped even
    // when a painter exists for it.
    if (registry.isRegistered<CosmeticsCatalog>()) {
        return registry.get<CosmeticsCatalog>().known(itemId, CosmeticKind::nameplate);
    }
    return NameplateDecoration::draws(*itemId) ? itemId : std::nullopt;
}

}  // namespace zt
