#pragma once
// The dice tray: a sheet in which the user builds a roll (dice, modifier, label, theme) and rolls it.
//
//     const std::optional<DiceRollRequest> roll = co_await DiceTraySheet::show(this, chatId, u"2d6"_s);
//
// Answers nothing when the tray is closed without rolling. Until the tray is built it opens nothing
// and answers nothing at once.

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

#include "features/dice/domain/entities/dice_roll.h"

class QWidget;

namespace zt {

class DiceTraySheet {
public:
    DiceTraySheet() = delete;
    static QCoro::Task<std::optional<DiceRollRequest>> show(QWidget* context, QString chatId,
                                                            std::optional<QString> initialText);
};

}  // namespace zt
