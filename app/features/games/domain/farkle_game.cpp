/*
 * Reads the JSON of a Farkle game into typed fields and answers who plays and whose turn it is.
 * Only a wrong kind or a lack of usable players rejects the whole value; other faults are absorbed
 * field by field through small readers that supply a fallback. Players are read first because the
 * turn index is checked against them, and `isTurnOf` later indexes the list relying on that check.
 */
#include "features/games/domain/farkle_game.h"

#include <QJsonArray>

#include "features/chat/domain/json_values.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

namespace {

// A missing key and an unusable number end alike: "target" absent or 5000.5 both give the caller's
// fallback of 2000.
int number(const QJsonObject& o, QLatin1StringView key, int fallback) {
    return wire::wholeInt(o.value(key)).value_or(fallback);
}

// Missing and empty text become the same empty string here. Where the difference matters, as for
// `winner`, the value is read without this helper.
QString text(const QJsonObject& o, QLatin1StringView key) {
    return wire::textOr(o.value(key)).value_or(QString());
}

// Faces: whole numbers 1 … 6 in their order; everything else (fractions among it) dropped.
QList<int> faces(const QJsonValue& v) {
    QList<int> out;
    for (const QJsonValue& e : v.toArray()) {
        // [6, 0, 2.5, 3] gives [6, 3], so the result can be shorter than the array sent. A value
        // that is not an array yields an empty list.
        if (const std::optional<qint64> face = wire::wholeNumberIn(e, 1, 6)) {
            out.append(int(*face));
        }
    }
    return out;
}

}  // namespace

// The match is exact and case-sensitive: "Turn", a number or a missing value gives `unknown`. A
// new status needs a row here as well as its enumerator.
FarkleStatus farkleStatusOf(const QJsonValue& v) {
    static const std::pair<const char*, FarkleStatus> names[] = {{"lobby", FarkleStatus::lobby},
                                                                 {"turn", FarkleStatus::turn},
                                                                 {"won", FarkleStatus::won},
                                                                 {"cancelled", FarkleStatus::cancelled},
                                                                 {"ended", FarkleStatus::ended}};
    for (const auto& [name, status] : names) {
        if (v.isString() && v.toString() == QLatin1String(name)) {
            return status;
        }
    }
    return FarkleStatus::unknown;
}

FarkleEvent farkleEventOf(const QJsonValue& v) {
    // The wire names are not always the enumerators' spelling: "hot_dice" and "timed_out" are
    // written with underscores.
    static const std::pair<const char*, FarkleEvent> names[] = {
        {"started", FarkleEvent::started},     {"joined", FarkleEvent::joined},
        {"began", FarkleEvent::began},         {"rolled", FarkleEvent::rolled},
        {"hot_dice", FarkleEvent::hotDice},    {"banked", FarkleEvent::banked},
        {"farkled", FarkleEvent::farkled},     {"timed_out", FarkleEvent::timedOut},
        {"left", FarkleEvent::left},           {"won", FarkleEvent::won},
        {"cancelled", FarkleEvent::cancelled}, {"ended", FarkleEvent::ended}};
    for (const auto& [name, event] : names) {
        if (v.isString() && v.toString() == QLatin1String(name)) {
            return event;
        }
    }
    return FarkleEvent::unknown;
}

std::optional<FarkleGame> FarkleGame::tryFromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = json.toObject();
    // Comparing JSON values also compares their types, so a kind that is not a string fails
    // without a separate test.
    if (o.value("kind"_L1) != QJsonValue(u"farkle"_s)) {
        return std::nullopt;
    }
    FarkleGame g;
    for (const QJsonValue& p : o.value("players"_L1).toArray()) {
        const QJsonObject player = p.toObject();
        const QJsonValue id = player.value("user_id"_L1);
        // An entry that is not an object turns into an empty one and is dropped here for lack of
        // an id.
        if (!id.isString() || id.toString().isEmpty()) {
            continue;
        }
        g.players.append(FarklePlayer{id.toString(), text(player, "name"_L1), number(player, "score"_L1, 0)});
    }
    if (g.players.isEmpty()) {
        return std::nullopt;
    }
    // The whole object is kept, including keys that have no typed field, so that `toJson` loses
    // nothing.
    g.game = o;
    g.rev = number(o, "rev"_L1, 0);
    g.status = farkleStatusOf(o.value("status"_L1));
    g.target = number(o, "target"_L1, 2000);
    g.turnSecs = number(o, "turn_secs"_L1, 120);
    g.seats = number(o, "seats"_L1, 6);
    g.startedBy = text(o, "started_by"_L1);
    g.turn = number(o, "turn"_L1, 0);
    // This must follow the players' loop. With two players, a turn of 2 or -1 becomes 0, which is
    // valid because an empty list has already been rejected.
    if (g.turn < 0 || g.turn >= g.players.size()) {
        g.turn = 0;
    }
    g.turnEndsAt = wire::instantOf(o.value("turn_ends_at"_L1), wire::EpochUnit::Seconds);
    g.dice = faces(o.value("dice"_L1));
    g.kept = faces(o.value("kept"_L1));
    g.turnPoints = number(o, "turn_points"_L1, 0);
    g.roll = number(o, "roll"_L1, 0);
    g.seed = number(o, "seed"_L1, 0);
    g.themeId = text(o, "theme_id"_L1);
    if (o.value("theme"_L1).isObject()) {
        g.theme = o.value("theme"_L1).toObject();
    }
    if (o.value("last"_L1).isObject()) {
        const QJsonObject last = o.value("last"_L1).toObject();
        // Points and total stay optional, so an event without points differs from one worth 0. An
        // unrecognised event still produces a `last`, marked `unknown`.
        g.last = FarkleLast{farkleEventOf(last.value("event"_L1)), text(last, "user_id"_L1),
                            wire::wholeInt(last.value("points"_L1)), wire::wholeInt(last.value("total"_L1)),
                            faces(last.value("dice"_L1))};
    }
    g.winner = wire::textOr(o.value("winner"_L1));
    return g;
}

bool FarkleGame::isPlaying(const std::optional<QString>& userId) const {
    return playerOf(userId) != nullptr;
}

// The pointer leads into `players`, so it must not be kept beyond a change to that list or the
// life of this game. Null means no user or not a player.
const FarklePlayer* FarkleGame::playerOf(const std::optional<QString>& userId) const {
    if (!userId) {
        return nullptr;
    }
    for (const FarklePlayer& p : players) {
        if (p.userId == *userId) {
            return &p;
        }
    }
    return nullptr;
}

bool FarkleGame::isTurnOf(const std::optional<QString>& userId) const {
    // The status is tested before the list is indexed, so a default-built game, which has no
    // players and status `unknown`, never reaches `at`.
    return userId && status == FarkleStatus::turn && players.at(turn).userId == *userId;
}

}  // namespace zt
