#pragma once
// The service-owned state of a Farkle game, carried by its game message under "game" and by every
// "gameUpdated" event as a new revision. The client only shows the game and sends moves; the
// service rolls, scores and decides who moves next.
//
// `tryFromJson` is total: no game unless the value is an object whose "kind" is exactly "farkle"
// with at least one player that has a non-empty "user_id"; every other fault falls back to the
// field's default; a number that is not whole or does not fit 32 bits is such a fault. The object is kept as
// `game`, and message writers and the cache put exactly that back (there is no writer of the typed fields).

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace zt {

enum class FarkleStatus { lobby, turn, won, cancelled, ended, unknown };
enum class FarkleEvent {
    started,
    joined,
    began,
    rolled,
    hotDice,
    banked,
    farkled,
    timedOut,
    left,
    won,
    cancelled,
    ended,
    unknown
};

FarkleStatus farkleStatusOf(const QJsonValue& v);
FarkleEvent farkleEventOf(const QJsonValue& v);

struct FarklePlayer {
    QString userId;  // never empty
    QString name;
    int score = 0;

    bool operator==(const FarklePlayer&) const = default;
};

struct FarkleLast {
    FarkleEvent event = FarkleEvent::unknown;
    QString userId;
    std::optional<int> points;
    std::optional<int> total;
    QList<int> dice;

    bool operator==(const FarkleLast&) const = default;
};

struct FarkleGame {
    QJsonObject game;  // the source object, written back unchanged
    int rev = 0;
    FarkleStatus status = FarkleStatus::unknown;
    int target = 2000;
    int turnSecs = 120;
    int seats = 6;
    QString startedBy;
    QList<FarklePlayer> players;          // never empty
    int turn = 0;                         // a valid index into `players`
    std::optional<QDateTime> turnEndsAt;  // local time, whole seconds
    QList<int> dice;                      // faces 1 … 6
    QList<int> kept;
    int turnPoints = 0;
    int roll = 0;
    int seed = 0;
    QString themeId;
    std::optional<QJsonObject> theme;
    std::optional<FarkleLast> last;
    std::optional<QString> winner;

    static std::optional<FarkleGame> tryFromJson(const QJsonValue& json);

    // The source object, for the message writers and the cache.
    QJsonObject toJson() const { return game; }

    bool isPlaying(const std::optional<QString>& userId) const;
    const FarklePlayer* playerOf(const std::optional<QString>& userId) const;
    bool isTurnOf(const std::optional<QString>& userId) const;

    bool operator==(const FarkleGame& other) const {
        return rev == other.rev && status == other.status && game == other.game;
    }
};

}  // namespace zt
