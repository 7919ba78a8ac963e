/*
 * Reads typed roll commands, turns bad arguments into text to show, and opens the dice tray. The
 * command functions share one way of finding the slash, but each reads the text on its own.
 * Callers are expected to test the command first, then take its arguments and validate them.
 */
#include "features/chat/presentation/widgets/dice_compose_seam.h"

#include "features/dice/domain/entities/dice_notation.h"
#include "features/dice/domain/entities/dice_theme_spec.h"
#include "features/dice/presentation/painting/dice_caches.h"
#include "features/dice/presentation/widgets/dice_tray_sheet.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// Returns a view into the caller's characters, so that text must outlive the result.
QStringView leftTrimmed(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) {
        ++i;
    }
    return text.mid(i);
}

}  // namespace

bool isRollCommand(QStringView text) {
    const QStringView trimmed = leftTrimmed(text);
    if (!trimmed.startsWith(u'/')) {
        return false;
    }
    const QStringView rest = trimmed.mid(1);
    qsizetype end = 0;
    while (end < rest.size() && !rest.at(end).isSpace()) {
        ++end;
    }
    // The whole word has to match: "  /R 2d6" is a command, while "/rolling" and a lone "/" are
    // not.
    const QString word = rest.left(end).toString().toLower();
    return word == "roll"_L1 || word == "r"_L1 || word == "dice"_L1;
}

// Does not look at which command word it skips, so the caller has to have checked that. "/roll
// 2d6 " gives "2d6".
QString rollCommandArgs(QStringView text) {
    const QStringView trimmed = leftTrimmed(text);
    if (!trimmed.startsWith(u'/')) {
        return {};
    }
    const QStringView rest = trimmed.mid(1);
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest.at(i).isSpace()) {
            return rest.mid(i + 1).trimmed().toString();
        }
    }
    return {};
}

std::optional<QString> validateRollInput(QStringView args, const AppLocalizations& texts) {
    // Splits off the label first, so only the notation is parsed and a free text after it cannot
    // cause an error.
    const auto [notation, label] = splitRollInput(args);
    if (notation.isEmpty()) {
        return texts.diceErrorPickOne();
    }
    const DiceParseResult parsed = parseDiceNotation(notation);
    if (parsed.ok()) {
        return std::nullopt;
    }
    // The error is read only after ok() has returned false.
    return describeDiceNotationError(*parsed.error, texts);
}

QString describeDiceNotationError(const DiceNotationError& error, const AppLocalizations& texts) {
    return diceNotationErrorText(texts, error, true);
}

QCoro::Task<std::optional<DiceRollIntent>> openDiceTray(QWidget* context, QString chatId,
                                                        std::optional<QString> initialText) {
    QCoro::Task<std::optional<DiceRollRequest>> tray =
        DiceTraySheet::show(context, std::move(chatId), std::move(initialText));
    // Suspends until the tray is done; an empty result is passed on as none, not as an error.
    const std::optional<DiceRollRequest> request = co_await std::move(tray);
    if (!request) {
        co_return std::nullopt;
    }
    co_return DiceRollIntent::of(*request);
}

void warmDiceGlyphs() {
    const DiceThemeSpec theme = resolveDiceTheme(QString());
    // Not waited for: each warm-up swallows its own failures.
    async::detach(DiceFaceAtlasCache::instance().warm(theme), QStringLiteral("DiceFaceAtlasWarm"));
    async::detach(DiceGlyphCache::instance().warm(), QStringLiteral("DiceGlyphWarm"));
    async::detach(DiceTextureCache::instance().warm(theme), QStringLiteral("DiceTextureWarm"));
}

}  // namespace zt
