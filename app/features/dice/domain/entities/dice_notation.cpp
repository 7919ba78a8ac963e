/*
 * Turns typed dice text into a checked DiceSpec or the first error met, and writes specs and
 * errors back as text. Parsing drops whitespace, cuts the text into signed terms, reads each term
 * as a constant or a dice group, and judges the dice total and the modifier last. Splitting a roll
 * from its label sends ever shorter runs of words through that same parser, so both agree on what
 * a roll is.
 */
#include "features/dice/domain/entities/dice_notation.h"

#include <QHashFunctions>
#include <QStringList>
#include <algorithm>
#include <limits>

#include "l10n/app_localizations.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// Sums are kept exact in 128 bits: at most four groups of 64-bit counts, and at most 64 characters
// of constants (three or four of them near the 64-bit limit), can never reach its bounds.
__extension__ typedef __int128 Wide;

QString decimal(Wide value) {
    if (value == 0) {
        return u"0"_s;
    }
    const bool negative = value < 0;
    QString digits;
    while (value != 0) {
        // The remainder takes the sign of the dividend, so a negative value yields digits from 0
        // down to -9, each turned positive on its own; the value itself is never negated.
        const int digit = int(value % 10);
        digits.prepend(QChar(u'0' + (negative ? -digit : digit)));
        value /= 10;
    }
    return negative ? u"-"_s + digits : digits;
}

// A non-empty run of ASCII digits within 64 bits.
std::optional<qint64> decimalInteger(QStringView text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        const int digit = c.unicode() - u'0';
        // Checked before multiplying, so the step below cannot overflow. With 922337203685477580
        // read, a further 7 gives exactly the 64-bit maximum and passes; for an 8 the bound drops
        // to 922337203685477579 and the text is refused.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

DiceParseResult failure(DiceNotationErrorKind kind, QString detail = {}) {
    return DiceParseResult{std::nullopt, DiceNotationError{kind, std::move(detail)}};
}

// Takes 64 bits so that the sides are compared before they are narrowed to int: 4294967302 would
// otherwise turn into 6.
bool supported(qint64 sides) {
    return std::find(std::begin(kDiceSupportedSides), std::end(kDiceSupportedSides), sides) !=
           std::end(kDiceSupportedSides);
}

// Looks at characters only, not at form: "20" and "+" pass as well as "2d6", and the parser
// decides later.
bool notationLike(QStringView word) {
    return std::all_of(word.begin(), word.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || c == u'd' || c == u'D' || c == u'+' || c == u'-';
    });
}

}  // namespace

size_t qHash(const DiceGroup& group, size_t seed) noexcept {
    return qHashMulti(seed, group.count, group.sides);
}

QString DiceSpec::canonical() const {
    QStringList parts;
    for (const DiceGroup& g : groups) {
        parts.append(u"%1d%2"_s.arg(g.count).arg(g.sides));
    }
    QString text = parts.join(u'+');
    if (modifier > 0) {
        text += u'+' + QString::number(modifier);
    } else if (modifier < 0) {
        text += QString::number(modifier);
    }
    return text;
}

std::pair<int, int> DiceSpec::range() const {
    int dice = 0;
    int highest = 0;
    for (const DiceGroup& g : groups) {
        dice += g.count;
        highest += g.count * g.sides;
    }
    return {modifier + dice, modifier + highest};
}

DiceParseResult parseDiceNotation(QStringView input) {
    QString text;
    text.reserve(input.size());
    for (QChar c : input) {
        if (!c.isSpace()) {
            text.append(c.toLower());
        }
    }
    if (text.isEmpty()) {
        return failure(DiceNotationErrorKind::empty);
    }
    if (text.size() > kDiceMaxNotationLength) {
        return failure(DiceNotationErrorKind::tooLong);
    }
    // Only one plus is forgiven: "++1d6" goes on as "+1d6" and fails below.
    if (text.startsWith(u'+')) {
        text.remove(0, 1);
    }

    // The terms are views into `text`, which therefore must not change from here on.
    struct Term {
        int sign;
        QStringView text;
    };
    QList<Term> terms;
    int sign = 1;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'+' || c == u'-') {
            // An empty term: a leading minus, or two signs in a row.
            if (i == start) {
                return failure(DiceNotationErrorKind::malformed, text);
            }
            terms.append({sign, QStringView(text).mid(start, i - start)});
            sign = c == u'+' ? 1 : -1;
            start = i + 1;
        } else if ((c < u'0' || c > u'9') && c != u'd') {
            return failure(DiceNotationErrorKind::malformed, QString(c));
        }
    }
    // Nothing follows the last sign, as in "1d6+"; a lone "+" also ends here, with an empty
    // detail.
    if (start == text.size()) {
        return failure(DiceNotationErrorKind::malformed, text);
    }
    terms.append({sign, QStringView(text).mid(start)});

    Wide modifier = 0;
    Wide diceCount = 0;
    QList<DiceGroup> groups;
    for (const Term& term : terms) {
        const qsizetype d = term.text.indexOf(u'd');
        if (d < 0) {
            const std::optional<qint64> constant = decimalInteger(term.text);
            if (!constant) {
                return failure(DiceNotationErrorKind::malformed, term.text.toString());
            }
            // In 64 bits, two constants of 9223372036854775807 and a 2 would wrap to 0 and pass
            // the limit; the wide sum keeps 18446744073709551616.
            modifier += Wide(term.sign) * Wide(*constant);
            continue;
        }
        if (term.sign < 0) {
            return failure(DiceNotationErrorKind::malformed, u"-"_s + term.text);
        }
        const QStringView countText = term.text.left(d);
        // No count means one die, so "d20" reads as 1d20. A second "d" lands in the sides text and
        // fails there: "1d6d6" leaves "6d6".
        const std::optional<qint64> count = countText.isEmpty() ? 1 : decimalInteger(countText);
        const std::optional<qint64> sides = decimalInteger(term.text.mid(d + 1));
        if (!count || !sides) {
            return failure(DiceNotationErrorKind::malformed, term.text.toString());
        }
        // Comes before the sides check, so "0d7" reports zero dice, not an unsupported die.
        if (*count == 0) {
            return failure(DiceNotationErrorKind::zeroDice);
        }
        if (!supported(*sides)) {
            return failure(DiceNotationErrorKind::unsupportedSides, QString::number(*sides));
        }
        // Counts stay exact here; anything above the dice limit is refused below.
        groups.append(DiceGroup{int(std::min<qint64>(*count, std::numeric_limits<int>::max())), int(*sides)});
        // Adds the parsed count, not the one capped to int above, so the error can name the exact
        // number.
        diceCount += *count;
        if (groups.size() > kDiceMaxGroups) {
            return failure(DiceNotationErrorKind::tooManyGroups);
        }
    }
    if (groups.isEmpty()) {
        return failure(DiceNotationErrorKind::zeroDice);
    }
    // The totals are judged only once every term has been read, dice before modifier: "13d6+1000"
    // reports too many dice.
    if (diceCount > kDiceMaxDice) {
        return failure(DiceNotationErrorKind::tooManyDice, decimal(diceCount));
    }
    if (modifier > kDiceMaxModifier || modifier < -kDiceMaxModifier) {
        return failure(DiceNotationErrorKind::modifierTooLarge);
    }
    return DiceParseResult{DiceSpec{groups, int(modifier)}, std::nullopt};
}

std::pair<QString, QString> splitRollInput(QStringView input) {
    const QString text = input.trimmed().toString();
    if (text.isEmpty()) {
        return {};
    }
    QStringList parts;
    qsizetype start = -1;
    // Runs one step past the last character, where the end counts as a space and so closes the
    // last word.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text.at(i).isSpace();
        if (space && start >= 0) {
            parts.append(text.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    qsizetype k = 0;
    while (k < parts.size() && notationLike(parts.at(k))) {
        ++k;
    }
    // Longest run first. In "1d20 20 damage" two leading words look like notation, but together
    // they ask for 2020 sides and fail, so n drops to 1 and "20" joins the label.
    for (qsizetype n = k; n >= 1; --n) {
        const QString notation = parts.mid(0, n).join(u' ');
        if (parseDiceNotation(notation).ok()) {
            return {notation, parts.mid(n).join(u' ')};
        }
    }
    return {parts.mid(0, k).join(u' '), parts.mid(k).join(u' ')};
}

// Only the unsupported die uses the error's detail; the limits in the other texts come from the
// constants, so a changed limit shows up there by itself.
QString diceNotationErrorText(const AppLocalizations& texts, const DiceNotationError& error,
                              bool withSupportedList) {
    switch (error.kind) {
        case DiceNotationErrorKind::empty:
        case DiceNotationErrorKind::zeroDice:
            return texts.diceErrorPickOne();
        case DiceNotationErrorKind::tooLong:
        case DiceNotationErrorKind::malformed:
            return texts.diceErrorUnreadable();
        case DiceNotationErrorKind::unsupportedSides: {
            const QString message = texts.diceErrorUnsupportedSides(error.detail);
            return withSupportedList ? message + u' ' + texts.diceErrorSupportedList() : message;
        }
        case DiceNotationErrorKind::tooManyDice:
            return texts.diceErrorTooManyDice(kDiceMaxDice);
        case DiceNotationErrorKind::tooManyGroups:
            return texts.diceErrorTooManyGroups(kDiceMaxGroups);
        case DiceNotationErrorKind::modifierTooLarge:
            return texts.diceErrorModifierTooLarge(kDiceMaxModifier);
    }
    return texts.diceErrorUnreadable();
}

}  // namespace zt
