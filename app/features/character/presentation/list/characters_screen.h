#pragma once
// The characters tab: the characters list under one cosmetic clock of 30 steps a second, so the worn
// cosmetics of every listed character animate from one clock that pauses while the list scrolls.
//
//     tabs.addWidget(new CharactersScreen(services));
//
// UI thread only.

#include <QWidget>

#include "features/character/presentation/list/characters_list_screen.h"

namespace zt {

class CosmeticClockScope;

class CharactersScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFramesPerSecond = 30;

    explicit CharactersScreen(CharactersListServices services, QWidget* parent = nullptr);

    CharactersListScreen* list() const { return list_; }
    CosmeticClockScope* clockScope() const { return scope_; }

private:
    CharactersListScreen* list_;
    CosmeticClockScope* scope_;
};

}  // namespace zt
