#pragma once
// The composer's side of dice: the roll command typed as text ("/roll 2d6+1 sneak attack"), its
// check before anything is sent, the dice tray, and warming the dice drawing caches.
//
//     if (isRollCommand(text)) {
//         const QString args = rollCommandArgs(text);              // "2d6+1 sneak attack"
//         if (auto error = validateRollInput(args, l10n)) show(*error);
//     }
//
// The client never rolls: a valid command goes to the service, which rolls. Pure apart from the tray
// and the caches.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringView>
#include <optional>

#include "features/dice/domain/entities/dice_roll.h"

class QWidget;

namespace zt {

class AppLocalizations;
struct DiceNotationError;

// "/roll", "/r" or "/dice" (any case) as the whole first word after the slash.
bool isRollCommand(QStringView text);
// Everything after the command word, trimmed; "" without a slash or without anything after the word.
// Serves the flip command too.
QString rollCommandArgs(QStringView text);
// The text to show for arguments that cannot be rolled, or none.
std::optional<QString> validateRollInput(QStringView args, const AppLocalizations& texts);
// An unsupported die names the dice there are.
QString describeDiceNotationError(const DiceNotationError& error, const AppLocalizations& texts);
// The tray's roll, or none when it was closed without rolling.
QCoro::Task<std::optional<DiceRollIntent>> openDiceTray(QWidget* context, QString chatId,
                                                        std::optional<QString> initialText);
// Warms the default dice theme's atlas and texture and the glyph cache; the chat screen calls it
// when it opens.
void warmDiceGlyphs();

}  // namespace zt
