/*
 * Stacks the characters list under a cosmetic clock scope that tracks the list's scrolling.
 */
#include "features/character/presentation/list/characters_screen.h"

#include <QVBoxLayout>

#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/widgets/painted_list.h"

namespace zt {

CharactersScreen::CharactersScreen(CharactersListServices services, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("characters-screen"));
    // `services.clock` has to be read here, before `services` is moved into the list.
    scope_ = services.clock ? new CosmeticClockScope(this, kFramesPerSecond, *services.clock)
                            : new CosmeticClockScope(this, kFramesPerSecond);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    list_ = new CharactersListScreen(std::move(services), this);
    column->addWidget(list_);
    // `list()` may be null, and then there is nothing to track.
    if (list_->list()) {
        scope_->track(list_->list());
    }
}

}  // namespace zt
