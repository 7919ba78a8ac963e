// The Farkle game reader: what gives no game, the field defaults, the rules on players, turn and
// faces, times, equality by revision, status and source, and the questions asked of a game.

#include "features/games/domain/farkle_game.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

QJsonObject player(const QString& id, const QString& name = {}) {
    QJsonObject p{{"user_id"_L1, id}};
    if (!name.isEmpty()) {
        p.insert("name"_L1, name);
    }
    return p;
}

QJsonObject game(QJsonObject extra = {}) {
    QJsonObject o{{"kind"_L1, u"farkle"_s},
                  {"players"_L1, QJsonArray{player(u"u1"_s, u"Ann"_s), player(u"u2"_s)}}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        o.insert(it.key(), it.value());
    }
    return o;
}

TEST(FarkleGame, NeedsTheExactKindAndOnePlayerWithAnId) {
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
    const auto skipped = FarkleGame::tryFromJson(game({{"players"_L1, QJsonArray{7, player(u"u3"_s)}}}));
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->players, (QList<FarklePlayer>{{u"u3"_s, QString(), 0}}));
}

TEST(FarkleGame, FallsBackFieldByField) {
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
    EXPECT_EQ(full.rev, 4);
    EXPECT_EQ(full.status, FarkleStatus::turn);
    EXPECT_EQ(full.target, 5000);
    EXPECT_EQ(full.turn, 1);
    EXPECT_EQ(full.turnEndsAt->toSecsSinceEpoch(), 1700000000);
    EXPECT_EQ(full.turnEndsAt->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(full.dice, (QList<int>{3, 2, 6}));
    EXPECT_EQ(full.kept, QList<int>());
    EXPECT_EQ(full.seed, std::numeric_limits<int>::max());  // saturates
    EXPECT_EQ(full.theme, (QJsonObject{{"id"_L1, u"ember"_s}}));
    EXPECT_EQ(full.last, (FarkleLast{FarkleEvent::hotDice, QString(), 500, std::nullopt, {1}}));
    EXPECT_EQ(full.winner, u"u2"_s);
    EXPECT_EQ(full.toJson(), full.game);  // the source, written back unchanged

    for (const QJsonValue& turn : {QJsonValue(7), QJsonValue(-1), QJsonValue(2), QJsonValue(u"1"_s)}) {
        EXPECT_EQ(FarkleGame::tryFromJson(game({{"turn"_L1, turn}}))->turn, 0);
    }
}

TEST(FarkleGame, EqualityCountsRevisionStatusAndSource) {
    const FarkleGame a = *FarkleGame::tryFromJson(game({{"rev"_L1, 2}}));
    EXPECT_EQ(a, *FarkleGame::tryFromJson(game({{"rev"_L1, 2}})));
    EXPECT_NE(a, *FarkleGame::tryFromJson(game({{"rev"_L1, 3}})));
    EXPECT_NE(a, *FarkleGame::tryFromJson(game({{"rev"_L1, 2}, {"updated_at"_L1, 9}})));
}

TEST(FarkleGame, AnswersWhoPlaysAndWhoseTurnItIs) {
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
