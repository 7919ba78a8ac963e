#pragma once
// A server-made dice roll carried by a chat message under "dice_roll", and the requests with which
// the tray and the composer ask for one. The client never rolls: it shows what the service rolled.
//
// `tryFromJson` is total: any fault (one bad die, a die value given as a text, a missing total, a
// text key of another type, a number that is not whole or beyond its integer range) gives no roll,
// never an exception. `toJson` writes what reads back as an equal roll.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace zt {

struct DieResult {
    int sides = 6;  // at least 2
    int value = 1;  // 1 … sides

    bool operator==(const DieResult&) const = default;
};

struct DiceRoll {
    QString notation;       // as the service echoed it, or described from the dice
    QList<DieResult> dice;  // never empty, in the service's order (each die's throw depends on it)
    qint64 modifier = 0;
    qint64 total = 0;                  // the service's; never recomputed
    QString themeId;                   // empty when none
    std::optional<QJsonObject> theme;  // a snapshot of the theme; no part of equality
    qint64 seed = 0;
    std::optional<QString> label;  // trimmed, never empty

    bool isCriticalSuccess() const;
    bool isCriticalFailure() const;

    static std::optional<DiceRoll> tryFromJson(const QJsonValue& json);
    QJsonObject toJson() const;

    bool operator==(const DiceRoll& other) const {
        return notation == other.notation && dice == other.dice && modifier == other.modifier &&
               total == other.total && themeId == other.themeId && seed == other.seed && label == other.label;
    }
};

// "3d6+1d20-2": the dice grouped by side count in order of first appearance, then the modifier.
QString describeDice(const QList<DieResult>& dice, qint64 modifier);

// What the dice tray hands back when the user rolls.
struct DiceRollRequest {
    QString notation;              // canonical
    std::optional<QString> label;  // trimmed, absent when empty
    QString themeId;

    bool operator==(const DiceRollRequest&) const = default;
};

// The same three fields, as the composer passes them on to the socket.
struct DiceRollIntent {
    QString notation;
    std::optional<QString> label;
    QString themeId;

    static DiceRollIntent of(const DiceRollRequest& r) { return {r.notation, r.label, r.themeId}; }
    bool operator==(const DiceRollIntent&) const = default;
};

}  // namespace zt
