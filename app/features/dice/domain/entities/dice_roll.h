#pragma once
// A server-made dice roll carried by a chat message under "dice_roll". For now the roll is kept as the
// object the service sent, checked for the facts every reader relies on; the dice feature gives it its
// typed fields.

#include <QJsonObject>
#include <QJsonValue>
#include <optional>

namespace zt {

struct DiceRoll {
    QJsonObject source;  // the roll as received

    // None unless the value is an object with a non-empty "dice" list of valid dice (sides of at least
    // 2, a value from 1 to sides) and a numeric "total"; "notation", "theme_id" and "label" must be
    // texts when present. Never throws.
    static std::optional<DiceRoll> tryFromJson(const QJsonValue& json);

    // What was received; reading it back gives an equal roll.
    QJsonObject toJson() const { return source; }

    bool operator==(const DiceRoll&) const = default;
};

}  // namespace zt
