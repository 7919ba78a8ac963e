// GamesService on a fake socket and clock: the wire form of moves, the busy set while moves are
// pending (several moves, quiet skips, settling by any update of the game), refusals (late ones and
// failed hand-overs), the service clock's offset, live throws handed out once, the skip's schedule,
// the finished-game outcomes and what a sign-out forgets.

#include "features/games/data/games_service.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "core/analytics/analytics.h"
#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Field order matters: the fake socket fills this by position, and with five strings in a row a
// swapped pair would still compile.
struct Sent {
    QString chatId;
    QString name;
    QString args;
    QString tempId;
    QString themeId;
};

// There is no "target", "turn_secs" or "turn" here, so a game parsed from this has the defaults
// 2000, 120 and index 0.
QJsonObject gameJson(int rev, const QString& status, QJsonArray players, int roll = 0) {
    return QJsonObject{{"kind"_L1, u"farkle"_s}, {"rev"_L1, rev},   {"status"_L1, status},
                       {"players"_L1, players},  {"roll"_L1, roll}, {"started_by"_L1, u"me"_s}};
}

// "me" is the id that SetUp signs in with, and it sits at index 0, where a missing "turn" points.
QJsonArray twoPlayers(int myScore = 0, int otherScore = 0) {
    return QJsonArray{QJsonObject{{"user_id"_L1, u"me"_s}, {"name"_L1, u"Me"_s}, {"score"_L1, myScore}},
                      QJsonObject{{"user_id"_L1, u"bo"_s}, {"name"_L1, u"Bo"_s}, {"score"_L1, otherScore}}};
}

// The id and `rev` end up in the move key, and `createdAt` in the "at" argument. No turn deadline
// is set, so a test that wants a skip has to assign `turnEndsAt` itself.
Message gameMessage(const QString& id, int rev, const QString& status = u"turn"_s) {
    Message m;
    m.messageId = id;
    m.chatId = u"c1"_s;
    m.createdAt = QDateTime::fromSecsSinceEpoch(1700000000);
    m.game = FarkleGame::tryFromJson(gameJson(rev, status, twoPlayers()));
    return m;
}

class GamesServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink is static and captures this fixture, so TearDown has to replace it before the
        // fixture is gone.
        Analytics::setSink([this](const QString& event, const QJsonObject& params) {
            // Only events named "game_…" are kept, so the tests can compare exact counts even if
            // something else is reported.
            if (event.startsWith(u"game_"_s)) {
                events_.append({event, params});
            }
        });
        games_ = std::make_unique<GamesService>(
            [this](QString chatId, QString name, QString args, QString tempId,
                   QString themeId) -> QCoro::Task<bool> {
                // The command is recorded before `online_` is answered, so a refused hand-over
                // counts in `sent_` too.
                sent_.append({chatId, name, args, tempId, themeId});
                co_return online_;
            },
            clock_, [this](int bound) { return std::min(delay_, bound - 1); });
        games_->setCurrentUserId(u"me"_s);
        QObject::connect(games_.get(), &GamesService::refusals,
                         [this](const GameRefusal& r) { refusals_.append(r); });
    }
    void TearDown() override { Analytics::setSink({}); }

    bool run(QCoro::Task<bool>&& task) { return testing::await(std::move(task)); }
    // The parsed frame is dereferenced directly, so a test must pass one that `fromJson` accepts.
    void hear(const QJsonObject& frame) { games_->heard(*WebSocketResponse::fromJson(frame)); }
    // `updatedAt` is in whole seconds, and 0 leaves the key out. A frame that really carries a
    // zero has to be built by hand, as the offset test does.
    void updated(const QString& id, const QJsonObject& game, qint64 updatedAt = 0) {
        QJsonObject frame{{"action"_L1, u"gameUpdated"_s},
                          {"chat_id"_L1, u"c1"_s},
                          {"message_id"_L1, id},
                          {"content"_L1, u""_s},
                          {"game"_L1, game}};
        if (updatedAt != 0) {
            frame.insert("updated_at"_L1, updatedAt);
        }
        hear(frame);
    }
    // The frame carries no chat id, so the `chatId` seen in a refusal can only come from the move
    // the service remembered under `tempId`.
    void commandError(const QString& tempId, std::optional<QString> code, std::optional<QString> game = {}) {
        QJsonObject frame{{"action"_L1, u"commandError"_s},
                          {"command"_L1, u"farkle"_s},
                          {"error"_L1, u"no"_s},
                          {"temp_message_id"_L1, tempId}};
        if (code) {
            frame.insert("code"_L1, *code);
        }
        if (game) {
            frame.insert("game"_L1, *game);
        }
        hear(frame);
    }
    bool busy(const QString& id) const { return games_->busyGames().contains(id); }

    async::FakeClock clock_;
    std::unique_ptr<GamesService> games_;
    QList<Sent> sent_;
    QList<GameRefusal> refusals_;
    QList<std::pair<QString, QJsonObject>> events_;
    bool online_ = true;
    int delay_ = 700;
};

TEST_F(GamesServiceTest, MovesGoOutAsFarkleCommandsWithOrderedArgumentsAndTheirKey) {
    const Message m = gameMessage(u"g1"_s, 4);
    ASSERT_TRUE(run(games_->roll(m, {3, 0}, u"dragon"_s)));
    ASSERT_TRUE(run(games_->bank(gameMessage(u"g1"_s, 5), {})));
    ASSERT_TRUE(run(games_->start(u"c1"_s, 5000, 60)));
    ASSERT_EQ(sent_.size(), 3);
    EXPECT_EQ(sent_[0].name, u"farkle"_s);
    EXPECT_EQ(sent_[0].chatId, u"c1"_s);
    // This is compared as text, so the order of the keys counts. A QJsonObject would write them
    // sorted, with "at" first. The faces' indices {3, 0} come out ascending as [0,3].
    EXPECT_EQ(sent_[0].args, uR"({"op":"roll","game":"g1","at":1700000000,"rev":4,"keep":[0,3]})"_s);
    EXPECT_EQ(sent_[0].tempId, u"farkle-roll-g1-4"_s);
    EXPECT_EQ(sent_[0].themeId, u"dragon"_s);
    // An empty keep list is left out.
    EXPECT_EQ(sent_[1].args, uR"({"op":"bank","game":"g1","at":1700000000,"rev":5})"_s);
    EXPECT_EQ(sent_[1].themeId, u""_s);
    EXPECT_EQ(sent_[2].args, uR"({"op":"start","target":5000,"turn_secs":60})"_s);
    // A start has no game id or revision to build a key from, so its key comes from the clock. The
    // expected value can be computed afterwards because the fake clock has not moved since the
    // call.
    EXPECT_EQ(sent_[2].tempId, u"farkle-start-"_s + QString::number(clock_.nowMs() * 1000));
}

// Having no game is not the same as being offline: the call answers false before the socket is
// reached, and no refusal is reported.
TEST_F(GamesServiceTest, AMessageWithoutAGameSendsNothing) {
    Message m = gameMessage(u"g1"_s, 1);
    m.game.reset();
    EXPECT_FALSE(run(games_->join(m)));
    EXPECT_TRUE(sent_.isEmpty());
    EXPECT_TRUE(refusals_.isEmpty());
    EXPECT_TRUE(games_->busyGames().isEmpty());
}

TEST_F(GamesServiceTest, AGameStaysBusyUntilEveryMoveSettlesAndQuietSkipsNeverHoldIt) {
    int changes = 0;
    QObject::connect(games_.get(), &GamesService::busyGamesChanged, [&] { ++changes; });
    run(games_->roll(gameMessage(u"g1"_s, 1), {}, {}));
    run(games_->bank(gameMessage(u"g1"_s, 2), {}));
    EXPECT_TRUE(busy(u"g1"_s));
    commandError(u"farkle-roll-g1-1"_s, u"not_your_turn"_s);
    EXPECT_TRUE(busy(u"g1"_s)) << "the bank is still pending";
    // A quiet skip of a due turn: pending, but never busy, and its settling keeps the bank's hold.
    Message due = gameMessage(u"g1"_s, 2);
    // No update has been heard, so the service offset is still 0 and a deadline one second back is
    // already due.
    due.game->turnEndsAt = clock_.now().addSecs(-1);
    games_->skipWhenDue(due);
    // The skip waits for its random delay, which the fixture fixes at 700 ms, so nothing is sent
    // until the clock gets there.
    clock_.advance(delay_);
    ASSERT_EQ(sent_.size(), 3);
    EXPECT_EQ(sent_[2].tempId, u"farkle-skip-g1-2"_s);
    commandError(u"farkle-skip-g1-2"_s, u"over"_s);
    EXPECT_TRUE(busy(u"g1"_s));
    // The bank went out before the 700 ms delay, so at 8700 ms its 8000 ms are over.
    clock_.advance(GamesService::kPendingMs);
    EXPECT_FALSE(busy(u"g1"_s)) << "the bank's 8 s ran out";
    // Only the skip's refusal was quiet.
    ASSERT_EQ(refusals_.size(), 1);
    // `game` is none because the error frame named none, although the refused roll was for g1.
    EXPECT_EQ(refusals_[0], (GameRefusal{u"c1"_s, u"not_your_turn"_s, std::nullopt}));
    // The set changed when the roll added g1 and when the bank's time ran out. The bank adding g1
    // again, the roll's refusal and the skip left it equal, and an equal set is not signalled.
    EXPECT_EQ(changes, 2);

    // A skip alone never makes the game busy.
    Message other = gameMessage(u"g2"_s, 3);
    // A deadline equal to the present moment already counts as due.
    other.game->turnEndsAt = clock_.now();
    games_->skipWhenDue(other);
    // Delays are at most 1499 ms, so advancing by the full 1500 fires the skip whatever the random
    // value.
    clock_.advance(GamesService::kSkipSpreadMs);
    EXPECT_EQ(sent_.last().tempId, u"farkle-skip-g2-3"_s);
    EXPECT_FALSE(busy(u"g2"_s));
}

TEST_F(GamesServiceTest, AnUpdateSettlesEveryMoveOfItsGameWhateverTheRevision) {
    run(games_->roll(gameMessage(u"g1"_s, 1), {}, {}));
    run(games_->bank(gameMessage(u"g1"_s, 7), {}));
    run(games_->join(gameMessage(u"g2"_s, 1)));
    // The pending keys end in revisions 1 and 7 and the update carries 9, so the moves can only be
    // matched by game id.
    updated(u"g1"_s, gameJson(9, u"turn"_s, twoPlayers()));
    EXPECT_FALSE(busy(u"g1"_s));
    EXPECT_TRUE(busy(u"g2"_s));
    // The settled moves' late refusals say nothing.
    commandError(u"farkle-roll-g1-1"_s, u"over"_s);
    EXPECT_TRUE(refusals_.isEmpty());
}

TEST_F(GamesServiceTest, RefusalsReportTheirCodeOnlyWhilePending) {
    run(games_->join(gameMessage(u"g1"_s, 1)));
    commandError(u"farkle-join-g1-1"_s, u"full"_s, u"g1"_s);
    run(games_->join(gameMessage(u"g1"_s, 2)));
    // With no code in the frame the refusal falls back to "server_error", checked below.
    commandError(u"farkle-join-g1-2"_s, std::nullopt);
    // A new revision for each join gives each its own key, so an earlier settlement cannot stand
    // in for a later one.
    run(games_->join(gameMessage(u"g1"_s, 3)));
    clock_.advance(GamesService::kPendingMs);
    EXPECT_FALSE(busy(u"g1"_s));
    commandError(u"farkle-join-g1-3"_s, u"full"_s);  // after its 8 s: nothing
    commandError(u"unknown-key"_s, u"full"_s);
    ASSERT_EQ(refusals_.size(), 2);
    EXPECT_EQ(refusals_[0], (GameRefusal{u"c1"_s, u"full"_s, u"g1"_s}));
    EXPECT_EQ(refusals_[1].code, u"server_error"_s);
}

TEST_F(GamesServiceTest, AFailedHandOverSettlesAtOnceAndReportsOfflineUnlessQuiet) {
    online_ = false;
    EXPECT_FALSE(run(games_->begin(gameMessage(u"g1"_s, 1))));
    EXPECT_FALSE(busy(u"g1"_s));
    EXPECT_FALSE(run(games_->start(u"c9"_s, 2000, 120)));
    Message due = gameMessage(u"g1"_s, 2);
    due.game->turnEndsAt = clock_.now();
    games_->skipWhenDue(due);
    clock_.advance(GamesService::kSkipSpreadMs);
    // Three commands reached the socket but only two refusals follow: the third was the quiet
    // skip.
    ASSERT_EQ(sent_.size(), 3);
    ASSERT_EQ(refusals_.size(), 2);
    EXPECT_EQ(refusals_[0], (GameRefusal{u"c1"_s, u"offline"_s, std::nullopt}));
    // The start had no game yet, so its refusal is placed by the chat id it was called with.
    EXPECT_EQ(refusals_[1], (GameRefusal{u"c9"_s, u"offline"_s, std::nullopt}));
}

TEST_F(GamesServiceTest, TheServerOffsetFollowsUpdatesThatCarryATime) {
    const qint64 local = clock_.nowMs();
    updated(u"g1"_s, gameJson(1, u"turn"_s, twoPlayers()), local / 1000 + 30);
    // The update's time has only whole seconds, so the offset is 30000 ms less the local clock's
    // part of a second: a local time ending in 250 ms gives 29750.
    EXPECT_EQ(games_->serverOffsetMs(), (local / 1000 + 30) * 1000 - local);
    const qint64 offset = games_->serverOffsetMs();
    updated(u"g1"_s, gameJson(2, u"turn"_s, twoPlayers()));  // no updated_at
    // A time of 0 is treated like a missing one; taken literally it would throw the offset back to
    // the epoch.
    hear(QJsonObject{{"action"_L1, u"gameUpdated"_s}, {"message_id"_L1, u"g1"_s}, {"updated_at"_L1, 0}});
    EXPECT_EQ(games_->serverOffsetMs(), offset);
    EXPECT_EQ(games_->serverNowMs(), clock_.nowMs() + offset);
    games_->reset();
    EXPECT_EQ(games_->serverOffsetMs(), offset) << "the offset survives a sign-out";
}

TEST_F(GamesServiceTest, ALiveThrowIsHandedOutOnceAndUnheardRollsNever) {
    EXPECT_FALSE(games_->takeThrow(u"g1"_s, 3)) << "seen only in history";
    updated(u"g1"_s, gameJson(5, u"turn"_s, twoPlayers(), 3));
    EXPECT_FALSE(games_->takeThrow(u"g1"_s, 2));
    // Roll 0 is what a game reports before a throw, so there is nothing to animate.
    EXPECT_FALSE(games_->takeThrow(u"g1"_s, 0));
    EXPECT_TRUE(games_->takeThrow(u"g1"_s, 3));
    EXPECT_FALSE(games_->takeThrow(u"g1"_s, 3));
    // An older revision arriving late never lowers the live roll.
    updated(u"g1"_s, gameJson(4, u"turn"_s, twoPlayers(), 2));
    // Roll 2 was refused above and never handed out, so if the late revision had lowered the live
    // roll to 2, this would answer true.
    EXPECT_FALSE(games_->takeThrow(u"g1"_s, 2));
}

TEST_F(GamesServiceTest, ASkipIsScheduledOncePerRevisionWithinFiveSeconds) {
    Message due = gameMessage(u"g1"_s, 2);
    due.game->turnEndsAt = clock_.now().addSecs(1);
    games_->skipWhenDue(due);  // not due yet
    EXPECT_EQ(clock_.armedTimerCount(), 0);
    clock_.advance(1000);
    games_->skipWhenDue(due);
    games_->skipWhenDue(due);
    // Cards ask once a second, so the second call must find the attempt noted when the first was
    // scheduled, not when it is sent.
    EXPECT_EQ(clock_.armedTimerCount(), 1);
    clock_.advance(delay_ - 1);
    EXPECT_TRUE(sent_.isEmpty()) << "the random delay spreads the clients";
    clock_.advance(1);
    ASSERT_EQ(sent_.size(), 1);
    // This lands 4999 ms after the skip was scheduled: 700 have passed and 4299 are added. One
    // millisecond short of the limit, the call is ignored.
    clock_.advance(GamesService::kSkipRepeatMs - delay_ - 1);
    games_->skipWhenDue(due);
    clock_.advance(GamesService::kSkipSpreadMs);
    EXPECT_EQ(sent_.size(), 1);
    // By now 6500 ms have passed since the scheduling, so the same game and revision may be tried
    // again.
    clock_.advance(1);
    games_->skipWhenDue(due);
    clock_.advance(GamesService::kSkipSpreadMs);
    EXPECT_EQ(sent_.size(), 2) << "5 s later it may try again";
    // The service's clock decides whether it is due.
    Message later = gameMessage(u"g3"_s, 1);
    later.game->turnEndsAt = clock_.now().addSecs(20);
    // The turn has 20 s left locally, but this update puts the service more than 29 s ahead, so it
    // is already over there. The update is for g9: one offset serves all games.
    updated(u"g9"_s, gameJson(1, u"turn"_s, twoPlayers()), clock_.nowMs() / 1000 + 30);
    games_->skipWhenDue(later);
    clock_.advance(GamesService::kSkipSpreadMs);
    EXPECT_EQ(sent_.size(), 3);
}

TEST_F(GamesServiceTest, FinishedGamesAreReportedOnceWithTheirOutcome) {
    struct Case {
        QString status;
        // None leaves the "winner" key out of the game.
        std::optional<QString> winner;
        QString outcome;
    };
    const QList<Case> cases{{u"won"_s, u"me"_s, u"won"_s},
                            {u"won"_s, u"bo"_s, u"lost"_s},
                            {u"cancelled"_s, std::nullopt, u"cancelled"_s},
                            {u"ended"_s, std::nullopt, u"ended"_s},
                            {u"something"_s, std::nullopt, u"ended"_s}};
    int n = 0;
    for (const Case& c : cases) {
        QJsonObject game = gameJson(3, c.status, twoPlayers());
        if (c.winner) {
            game.insert("winner"_L1, *c.winner);
        }
        // A fresh id per case is needed because a game is counted once per id; the second
        // identical update below must add nothing.
        const QString id = u"g"_s + QString::number(++n);
        updated(id, game);
        updated(id, game);
        ASSERT_EQ(events_.size(), n) << c.status.toStdString();
        EXPECT_EQ(events_.last().first, u"game_finished"_s);
        EXPECT_EQ(events_.last().second.value("outcome"_L1).toString(), c.outcome);
        EXPECT_EQ(events_.last().second.value("players"_L1).toInt(), 2);
    }
    // Games still going, or without me, are not counted.
    updated(u"g10"_s, gameJson(1, u"turn"_s, twoPlayers()));
    // This game is over, but "me" is not among its players, so it has no outcome to report.
    updated(u"g11"_s, gameJson(1, u"won"_s, QJsonArray{QJsonObject{{"user_id"_L1, u"zed"_s}}}));
    EXPECT_EQ(events_.size(), n);
}

TEST_F(GamesServiceTest, AStartSettlesOnItsMessageAndIsReportedForItsStarter) {
    run(games_->start(u"c1"_s, 5000, 60));
    const QString key = sent_.last().tempId;
    QJsonObject message{{"message_id"_L1, u"g1"_s},
                        {"chat_id"_L1, u"c1"_s},
                        {"user_id"_L1, u"me"_s},
                        {"content"_L1, u"Farkle"_s},
                        {"message_type"_L1, u"ic"_s},
                        {"created_at"_L1, 1700000000},
                        {"game"_L1, gameJson(1, u"lobby"_s, twoPlayers())}};
    // The temporary id ties the new message to the pending start, which has no game id of its own
    // to match.
    hear(QJsonObject{{"action"_L1, u"newMessage"_s}, {"message"_L1, message}, {"temp_message_id"_L1, key}});
    ASSERT_EQ(events_.size(), 1);
    EXPECT_EQ(events_[0].first, u"game_started"_s);
    // The message's game has no target or turn length and would parse as 2000 and 120, so 5000 and
    // 60 come from the remembered start.
    EXPECT_EQ(events_[0].second.value("target"_L1).toInt(), 5000);
    EXPECT_EQ(events_[0].second.value("turn_secs"_L1).toInt(), 60);
    commandError(key, u"game_running"_s);
    EXPECT_TRUE(refusals_.isEmpty()) << "already settled";
}

TEST_F(GamesServiceTest, AResetForgetsTheAccountAndReportsNothingAfterwards) {
    int watchedChanges = 0;
    QObject::connect(games_.get(), &GamesService::watchedGamesChanged, [&] { ++watchedChanges; });
    games_->watch(u"g1"_s);
    games_->watch(u"g1"_s);
    run(games_->join(gameMessage(u"g2"_s, 1)));
    run(games_->start(u"c1"_s, 2000, 120));
    const QString startKey = sent_.last().tempId;
    updated(u"g3"_s, gameJson(2, u"turn"_s, twoPlayers(), 1));
    games_->reset();
    EXPECT_FALSE(games_->currentUserId().has_value());
    EXPECT_TRUE(games_->busyGames().isEmpty());
    EXPECT_TRUE(games_->watchedGames().isEmpty());
    // One signal for the first `watch` and one for the reset; watching g1 a second time changes
    // nothing.
    EXPECT_EQ(watchedChanges, 2);
    EXPECT_FALSE(games_->takeThrow(u"g3"_s, 1));
    commandError(u"farkle-join-g2-1"_s, u"full"_s);
    EXPECT_TRUE(refusals_.isEmpty());
    // With the user id forgotten nobody is "me", so a finished game is not reported.
    updated(u"g4"_s, gameJson(3, u"won"_s, twoPlayers()));
    QJsonObject message{{"message_id"_L1, u"g5"_s},
                        {"chat_id"_L1, u"c1"_s},
                        {"user_id"_L1, u"me"_s},
                        {"content"_L1, u"x"_s},
                        {"created_at"_L1, 1700000000},
                        {"message_type"_L1, u"ic"_s},
                        {"game"_L1, gameJson(1, u"lobby"_s, twoPlayers())}};
    // This is the answer to the start made before the reset. Its key is no longer pending, so no
    // "game_started" may follow.
    hear(QJsonObject{
        {"action"_L1, u"newMessage"_s}, {"message"_L1, message}, {"temp_message_id"_L1, startKey}});
    EXPECT_TRUE(events_.isEmpty());
    clock_.advance(GamesService::kPendingMs);  // late timers find nothing
}

}  // namespace
}  // namespace zt
