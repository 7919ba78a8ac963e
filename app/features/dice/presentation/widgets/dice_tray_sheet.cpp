#include "features/dice/presentation/widgets/dice_tray_sheet.h"

namespace zt {

QCoro::Task<std::optional<DiceRollRequest>> DiceTraySheet::show(QWidget*, QString, std::optional<QString>) {
    co_return std::nullopt;
}

}  // namespace zt
