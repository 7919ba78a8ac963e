// The Farkle game reader: what gives no game, the field defaults, the rules on players, turn and
// faces, times, equality by revision, status and source, and the questions asked of a game.

#include "features/games/domain/farkle_game.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// An empty name leaves the key out altogether, so a test can tell a player without a name from one
// whose name is present.
QJsonObject player(const QString& id, const QString& name = {}) {
    QJsonObject p{{"user_id"_L1, id}};
    if (!name.isEmpty()) {
        p.insert("name"_L1, name);
    }
    return p;
}

// Starts from the smallest accepted game, of the right kind with two players, so each test states
// just what differs. Keys in extra replace the defaults: passing an empty "players" array gives a
// game without players, not one with the two players kept. The defaults put u1 at index 0 and u2
// at index 1, which the turn tests rely on.
QJsonObject game(QJsonObject extra = {}) {
    QJsonObject o{{"kind"_L1, u"farkle"_s},
                  {"players"_L1, QJsonArray{player(u"u1"_s, u"Ann"_s), player(u"u2"_s)}}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        o.insert(it.key(), it.value());
    }
    return o;
}

TEST(FarkleGame, NeedsTheExactKindAndOnePlayerWithAnId) {
    // Each entry breaks one condition and leaves the rest valid. The array that wraps a good game
    // shows that the reader does not look inside it, and "Farkle" shows that the kind is compared
    // with its case.
    const QJsonValue none[] = {
        QJsonValue(u"farkle"_s),
        QJsonArray{game()},
        game({{"kind"_L1, u"Farkle"_s}}),
        game({{"kind"_L1, u"chess"_s}}),
        QJsonObject{{"players"_L1, QJsonArray{player(u"u1"_s)}}},
        game({{"players"_L1, QJsonArray()}}),
        game({{"players"_L1, QJsonArray{QJsonObject{{"name"_L1, u"x"_s}}}}}),
        game({{"players"_L1, QJsonArray{player(QString())}}}),
        game({{"players"_L1, QJsonArray{QJsonObject{{"user_id"_L1, 7}}}}}),
        game({{"players"_L1, u"u1"_s}}),
    };
    for (const QJsonValue& v : none) {
        EXPECT_FALSE(FarkleGame::tryFromJson(v));
    }
    // An entry that is no player is passed over rather than spoiling the game: the number 7 is
    // dropped, and u3 becomes player 0 with an empty name and a score of 0.
    const auto skipped = FarkleGame::tryFromJson(game({{"players"_L1, QJsonArray{7, player(u"u3"_s)}}}));
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->players, (QList<FarklePlayer>{{u"u3"_s, QString(), 0}}));
}

TEST(FarkleGame, FallsBackFieldByField) {
    // Values of the wrong type count as absent: the number 5 is neither a winner nor a starter.
    // The status is matched with its case, so "Turn" ends up as unknown.
    const FarkleGame g =
        *FarkleGame::tryFromJson(game({{"winner"_L1, 5}, {"started_by"_L1, 5}, {"status"_L1, u"Turn"_s}}));
    EXPECT_EQ(g.rev, 0);
    EXPECT_EQ(g.status, FarkleStatus::unknown);
    EXPECT_EQ(g.target, 2000);
    EXPECT_EQ(g.turnSecs, 120);
    EXPECT_EQ(g.seats, 6);
    EXPECT_EQ(g.startedBy, QString());
    EXPECT_FALSE(g.winner);
    EXPECT_FALSE(g.turnEndsAt);
    EXPECT_FALSE(g.last);
    EXPECT_FALSE(g.theme);
    EXPECT_EQ(g.players[0], (FarklePlayer{u"u1"_s, u"Ann"_s, 0}));

    const FarkleGame full = *FarkleGame::tryFromJson(game({
        {"rev"_L1, 4.9},
        {"status"_L1, u"turn"_s},
        {"target"_L1, 5000},
        {"turn"_L1, 1},
        {"turn_ends_at"_L1, 1700000000.9},
        {"dice"_L1, QJsonArray{0, 3, 7, u"4"_s, 2.9, 6, 6.5}},
        {"kept"_L1, u"1,2"_s},
        {"turn_points"_L1, 350},
        {"seed"_L1, 1e300},
        {"theme_id"_L1, u"ember"_s},
        {"theme"_L1, QJsonObject{{"id"_L1, u"ember"_s}}},
        {"last"_L1,
         QJsonObject{{"event"_L1, u"hot_dice"_s}, {"points"_L1, 500}, {"dice"_L1, QJsonArray{1, 9}}}},
        {"winner"_L1, u"u2"_s},
    }));
    EXPECT_EQ(full.rev, 0);  // a fraction is no revision: the default
    EXPECT_EQ(full.status, FarkleStatus::turn);
    EXPECT_EQ(full.target, 5000);
    EXPECT_EQ(full.turn, 1);
    // The time is given in seconds and its fraction survives as milliseconds: 1700000000.9 becomes
    // 1700000000900.
    EXPECT_EQ(full.turnEndsAt->toMSecsSinceEpoch(), 1700000000900);
    EXPECT_EQ(full.turnEndsAt->timeSpec(), Qt::LocalTime);
    // From 0, 3, 7, "4", 2.9, 6 and 6.5 just 3 and 6 remain: two values are out of range, one is a
    // string and two are fractions.
    EXPECT_EQ(full.dice, (QList<int>{3, 6}));  // 2.9 is no face
    EXPECT_EQ(full.kept, QList<int>());
    EXPECT_EQ(full.seed, 0);  // beyond 32 bits: the default, not a capped number
    EXPECT_EQ(full.theme, (QJsonObject{{"id"_L1, u"ember"_s}}));
    // The 9 is dropped from the last roll's dice while the 1 stays. The user and the total were
    // not given, so they read as an empty string and as no number.
    EXPECT_EQ(full.last, (FarkleLast{FarkleEvent::hotDice, QString(), 500, std::nullopt, {1}}));
    EXPECT_EQ(full.winner, u"u2"_s);
    EXPECT_EQ(full.toJson(), full.game);  // the source, written back unchanged

    // The turn is an index into the players. With two of them 0 and 1 are valid, so 2 is already
    // out of range and falls back to 0, as do -1, 7 and the string "1".
    for (const QJsonValue& turn : {QJsonValue(7), QJsonValue(-1), QJsonValue(2), QJsonValue(u"1"_s)}) {
        EXPECT_EQ(FarkleGame::tryFromJson(game({{"turn"_L1, turn}}))->turn, 0);
    }
}

// Faces are whole numbers 1 … 6 and the last roll's points and total whole 32-bit numbers; a fraction
// or a number out of range is dropped (a face) or no number (points, total), never cut or capped.
TEST(FarkleGame, FacesAndTotalsReadExactly) {
    const struct {
        QJsonValue value;
        std::optional<int> read;
    } cases[] = {
        {1, 1},
        {6, 6},
        {0, std::nullopt},
        {7, std::nullopt},
        {2.5, std::nullopt},
        {5.999, std::nullopt},
        {-1, std::nullopt},
        {1e19, std::nullopt},
        {1e308, std::nullopt},
        {u"3"_s, std::nullopt},
    };
    for (const auto& c : cases) {
        // Puts the value into the failure message, since the expectations below are the same for
        // each case.
        SCOPED_TRACE(QJsonDocument(QJsonArray{c.value}).toJson().toStdString());
        // One value goes through dice, kept and the last roll's dice at once, so the three lists
        // are held to the same rule for faces.
        const FarkleGame g = *FarkleGame::tryFromJson(
            game({{"dice"_L1, QJsonArray{c.value}},
                  {"kept"_L1, QJsonArray{c.value}},
                  {"last"_L1, QJsonObject{{"event"_L1, u"banked"_s}, {"dice"_L1, QJsonArray{c.value}}}}}));
        const QList<int> faces = c.read ? QList<int>{*c.read} : QList<int>();
        EXPECT_EQ(g.dice, faces);
        EXPECT_EQ(g.kept, faces);
        EXPECT_EQ(g.last->dice, faces);
    }
    // 2147483647 is the largest 32-bit int and is read, one more is not. Negative points such as
    // -50 are kept.
    for (const auto& [value, read] :
         std::initializer_list<std::pair<QJsonValue, std::optional<int>>>{{350, 350},
                                                                          {2147483647, 2147483647},
                                                                          {2147483648.0, std::nullopt},
                                                                          {350.5, std::nullopt},
                                                                          {-50, -50},
                                                                          {1e300, std::nullopt}}) {
        const FarkleGame g = *FarkleGame::tryFromJson(
            game({{"last"_L1,
                   QJsonObject{{"event"_L1, u"banked"_s}, {"points"_L1, value}, {"total"_L1, value}}}}));
        EXPECT_EQ(g.last->points, read);
        EXPECT_EQ(g.last->total, read);
    }
}

// The last case keeps the revision and adds a key to the source, which alone makes the games
// unequal.
TEST(FarkleGame, EqualityCountsRevisionStatusAndSource) {
    const FarkleGame a = *FarkleGame::tryFromJson(game({{"rev"_L1, 2}}));
    EXPECT_EQ(a, *FarkleGame::tryFromJson(game({{"rev"_L1, 2}})));
    EXPECT_NE(a, *FarkleGame::tryFromJson(game({{"rev"_L1, 3}})));
    EXPECT_NE(a, *FarkleGame::tryFromJson(game({{"rev"_L1, 2}, {"updated_at"_L1, 9}})));
}

TEST(FarkleGame, AnswersWhoPlaysAndWhoseTurnItIs) {
    // Both games point at u2 with turn 1 and differ in status alone, so the last check shows that
    // nobody holds the turn in a lobby.
    const FarkleGame lobby = *FarkleGame::tryFromJson(game({{"status"_L1, u"lobby"_s}, {"turn"_L1, 1}}));
    const FarkleGame turn = *FarkleGame::tryFromJson(game({{"status"_L1, u"turn"_s}, {"turn"_L1, 1}}));
    EXPECT_TRUE(turn.isPlaying(u"u1"_s));
    EXPECT_FALSE(turn.isPlaying(u"u9"_s));
    EXPECT_FALSE(turn.isPlaying(std::nullopt));
    EXPECT_EQ(turn.playerOf(u"u1"_s)->name, u"Ann"_s);
    EXPECT_EQ(turn.playerOf(std::nullopt), nullptr);
    EXPECT_TRUE(turn.isTurnOf(u"u2"_s));
    EXPECT_FALSE(turn.isTurnOf(u"u1"_s));
    EXPECT_FALSE(turn.isTurnOf(std::nullopt));
    EXPECT_FALSE(lobby.isTurnOf(u"u2"_s));
}

}  // namespace
}  // namespace zt
