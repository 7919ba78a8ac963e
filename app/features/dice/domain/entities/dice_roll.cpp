#include "features/dice/domain/entities/dice_roll.h"

#include <QJsonArray>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

bool textOrAbsent(const QJsonObject& o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    return v.isUndefined() || v.isNull() || v.isString();
}

}  // namespace

std::optional<DiceRoll> DiceRoll::tryFromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = json.toObject();
    const QJsonValue dice = o.value("dice"_L1);
    if (!dice.isArray() || dice.toArray().isEmpty()) {
        return std::nullopt;
    }
    for (const QJsonValue& die : dice.toArray()) {
        if (!die.isObject()) {
            return std::nullopt;
        }
        const QJsonValue sides = die.toObject().value("sides"_L1);
        const QJsonValue value = die.toObject().value("value"_L1);
        if (!sides.isDouble() || !value.isDouble()) {
            return std::nullopt;
        }
        // Compared as doubles after truncation, so huge numbers cannot overflow a cast.
        const double s = std::trunc(sides.toDouble());
        const double v = std::trunc(value.toDouble());
        if (s < 2 || v < 1 || v > s) {
            return std::nullopt;
        }
    }
    if (!o.value("total"_L1).isDouble()) {
        return std::nullopt;
    }
    if (!textOrAbsent(o, "notation"_L1) || !textOrAbsent(o, "theme_id"_L1) || !textOrAbsent(o, "label"_L1)) {
        return std::nullopt;
    }
    return DiceRoll{o};
}

}  // namespace zt
