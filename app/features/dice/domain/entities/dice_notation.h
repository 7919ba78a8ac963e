#pragma once
// Dice notation: the text that asks the service for a roll ("2d6+3"), checked before anything is
// sent. The client never rolls; it only validates, normalises and splits what the user typed.
//
//     const DiceParseResult r = parseDiceNotation(u"2 D 6 + 3");
//     if (r.spec) r.spec->canonical();          // "2d6+3", range() (5, 15)
//     auto [notation, label] = splitRollInput(u"1d20 20 damage");   // "1d20", "20 damage"
//
// Pure functions without state; they never throw. Sums of constants and of dice counts are checked
// for 64-bit overflow, so a huge term can neither wrap a modifier back into range nor sneak dice past
// the limit.

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>

namespace zt {

class AppLocalizations;

struct DiceGroup {
    int count = 1;
    int sides = 6;

    bool operator==(const DiceGroup&) const = default;
};

size_t qHash(const DiceGroup& group, size_t seed = 0) noexcept;

struct DiceSpec {
    QList<DiceGroup> groups;  // in written order, never merged
    int modifier = 0;         // -999 … 999

    // "2d6+1d20-1": every count written, the modifier only when it is not 0.
    QString canonical() const;
    // (lowest, highest): modifier + dice, modifier + the sum of count × sides.
    std::pair<int, int> range() const;

    bool operator==(const DiceSpec&) const = default;
};

enum class DiceNotationErrorKind {
    empty,
    tooLong,
    malformed,
    unsupportedSides,
    tooManyDice,
    tooManyGroups,
    modifierTooLarge,
    zeroDice
};

struct DiceNotationError {
    DiceNotationErrorKind kind = DiceNotationErrorKind::malformed;
    QString detail;  // the offending text, the sides or the dice count; empty for the other kinds

    bool operator==(const DiceNotationError&) const = default;
};

// Exactly one of `spec` and `error`.
struct DiceParseResult {
    std::optional<DiceSpec> spec;
    std::optional<DiceNotationError> error;

    bool ok() const { return spec.has_value(); }
    bool operator==(const DiceParseResult&) const = default;
};

inline constexpr int kDiceMaxNotationLength = 64;
inline constexpr int kDiceMaxGroups = 4;
inline constexpr int kDiceMaxDice = 12;
inline constexpr int kDiceMaxModifier = 999;
inline constexpr int kDiceSupportedSides[] = {4, 6, 8, 10, 12, 20, 100};

DiceParseResult parseDiceNotation(QStringView text);

// (notation as typed, label): the longest run of leading notation-like words that parses, and the
// words after it. When no run parses the notation is all of those words, for the caller to report.
std::pair<QString, QString> splitRollInput(QStringView text);

// The user's text for a notation error. The composer adds the list of supported dice after an
// unsupported die; the dice tray shows the message alone.
QString diceNotationErrorText(const AppLocalizations& texts, const DiceNotationError& error,
                              bool withSupportedList);

}  // namespace zt
