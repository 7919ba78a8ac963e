/*
 * Reads a dice roll from JSON, tells whether it is critical, and writes it back. Reading takes the
 * dice first, then the total, then the optional keys, and gives up at the first fault; only an
 * unusable theme or seed is passed over, leaving none or 0. A missing or blank notation is
 * described from the dice and the modifier already read.
 */
#include "features/dice/domain/entities/dice_roll.h"

#include <QJsonArray>
#include <QStringList>
#include <utility>
#include <vector>

#include "features/chat/domain/json_values.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// A text key that is absent (or null) or a text; another type spoils the whole roll.
bool textOrAbsent(const QJsonValue& v) {
    return wire::isAbsent(v) || v.isString();
}

// The roll's seed: taken as it is (no mask, no sign change); a text is read as a decimal integer.
qint64 parseRollSeed(const QJsonValue& v) {
    // Unlike the other numbers, a seed never spoils the roll: "x42" and 42.9 both become 0.
    if (auto n = wire::wholeNumber(v)) {
        return *n;
    }
    if (v.isString()) {
        return wire::parseDecimal(v.toString()).value_or(0);
    }
    return 0;
}

}  // namespace

bool DiceRoll::isCriticalSuccess() const {
    // all_of holds for an empty list, so without this check a default-made roll would count as
    // critical.
    return !dice.isEmpty() &&
           std::all_of(dice.begin(), dice.end(), [](const DieResult& d) { return d.value == d.sides; });
}

// With at least 2 sides no die is at 1 and at its maximum at once, so a roll that was read cannot
// be critical both ways.
bool DiceRoll::isCriticalFailure() const {
    return !dice.isEmpty() &&
           std::all_of(dice.begin(), dice.end(), [](const DieResult& d) { return d.value == 1; });
}

QString describeDice(const QList<DieResult>& dice, qint64 modifier) {
    // A vector searched from the front keeps the order of first appearance: dice of 6, 20 and 6
    // sides with modifier -2 give "2d6+1d20-2".
    std::vector<std::pair<int, int>> groups;  // sides, count
    for (const DieResult& d : dice) {
        auto it =
            std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == d.sides; });
        if (it == groups.end()) {
            groups.emplace_back(d.sides, 1);
        } else {
            ++it->second;
        }
    }
    QStringList parts;
    for (const auto& [sides, count] : groups) {
        parts.append(u"%1d%2"_s.arg(count).arg(sides));
    }
    QString text = parts.join(u'+');
    if (modifier > 0) {
        text += u'+' + QString::number(modifier);
    } else if (modifier < 0) {
        text += QString::number(modifier);
    }
    return text;
}

std::optional<DiceRoll> DiceRoll::tryFromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = json.toObject();
    const QJsonValue diceValue = o.value("dice"_L1);
    if (!diceValue.isArray() || diceValue.toArray().isEmpty()) {
        return std::nullopt;
    }
    DiceRoll roll;
    for (const QJsonValue& die : diceValue.toArray()) {
        if (!die.isObject()) {
            return std::nullopt;
        }
        const std::optional<int> sides = wire::wholeInt(die.toObject().value("sides"_L1));
        const std::optional<int> value = wire::wholeInt(die.toObject().value("value"_L1));
        if (!sides || !value || *sides < 2 || *value < 1 || *value > *sides) {
            return std::nullopt;  // one bad die spoils the roll: dice are never skipped
        }
        roll.dice.append(DieResult{*sides, *value});
    }
    const std::optional<qint64> total = wire::wholeNumber(o.value("total"_L1));
    if (!total) {
        return std::nullopt;
    }
    roll.total = *total;
    const QJsonValue notation = o.value("notation"_L1);
    const QJsonValue themeId = o.value("theme_id"_L1);
    const QJsonValue label = o.value("label"_L1);
    const QJsonValue modifier = o.value("modifier"_L1);
    // Refuses a modifier of the wrong type here, so the fallback to 0 below stands only for an
    // absent one.
    if (!textOrAbsent(notation) || !textOrAbsent(themeId) || !textOrAbsent(label) ||
        !(wire::isAbsent(modifier) || wire::wholeNumber(modifier))) {
        return std::nullopt;
    }
    roll.modifier = wire::wholeNumber(modifier).value_or(0);
    // Needs the dice and the modifier already set, as the fallback is described from them. A text
    // that is not blank keeps its outer spaces.
    roll.notation = wire::nonBlankText(notation).value_or(describeDice(roll.dice, roll.modifier));
    roll.themeId = themeId.toString();
    if (o.value("theme"_L1).isObject()) {
        roll.theme = o.value("theme"_L1).toObject();
    }
    roll.seed = parseRollSeed(o.value("seed"_L1));
    roll.label = wire::trimmedText(label);
    return roll;
}

QJsonObject DiceRoll::toJson() const {
    QJsonArray list;
    for (const DieResult& d : dice) {
        list.append(QJsonObject{{"sides"_L1, d.sides}, {"value"_L1, d.value}});
    }
    QJsonObject o{
        {"notation"_L1, notation}, {"dice"_L1, list}, {"modifier"_L1, modifier}, {"total"_L1, total}};
    // An empty id means no theme, and an absent key reads back as empty, so leaving it out loses
    // nothing.
    if (!themeId.isEmpty()) {
        o.insert("theme_id"_L1, themeId);
    }
    if (theme) {
        o.insert("theme"_L1, *theme);
    }
    // Written as a number even when it arrived as a text: "77" goes out as 77.
    o.insert("seed"_L1, seed);
    if (label) {
        o.insert("label"_L1, *label);
    }
    return o;
}

}  // namespace zt
