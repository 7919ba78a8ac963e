// A game of Farkle between two accounts over real sockets, each with its own games service, against
// the stand-in's referee: the start echoing its key and counted once, the seat and begin, refused
// moves (not your turn, a running game, a keep that does not score) reaching only the mover, a
// farkle passing the turn, hot dice, a bank that wins, every update reaching both players with the
// next revision, each live throw handed out once per client, and the history's repeating cursor.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "core/analytics/analytics.h"
#include "core/services/connectivity_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/services/websocket_service.h"
#include "features/chat/data/models/message_model.h"
#include "features/games/data/games_service.h"
#include "libs/async/fake_clock.h"
#include "libs/dotenv/dotenv.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/farkle_state.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// One player: a socket, a games service over it, and what they heard.
struct Player {
    Player(const QString& user, async::FakeClock& clock, const dotenv::DotEnv& env)
        : connectivity(std::make_unique<testing::FakeReachabilitySource>()) {
        tokens.token = user;
        testing::await(connectivity.initialize());
        WebSocketService::Options options;
        options.clock = &clock;
        options.env = &env;
        socket = std::make_unique<WebSocketService>(tokens, connectivity, nullptr, nullptr, options);
        games = std::make_unique<GamesService>(*socket, &clock);
        games->setCurrentUserId(user);
        QObject::connect(socket.get(), &WebSocketService::responses, [this](const WebSocketResponsePtr& r) {
            joined = joined || r->action == u"joinedChat"_s;
            if (const auto* added = r->as<NewMessageResponse>(); added && added->message.game) {
                game = MessageModel::fromWebSocketPayload(added->message);
            } else if (const auto* update = r->as<GameUpdatedResponse>();
                       update && update->game && game && update->messageId == game->messageId &&
                       update->game->rev >= game->game->rev) {
                game->game = update->game;
                ++updates;
            }
        });
        QObject::connect(games.get(), &GamesService::refusals,
                         [this](const GameRefusal& r) { refusals.append(r); });
    }

    testing::FakeIdTokenSource tokens;
    ConnectivityService connectivity;
    std::unique_ptr<WebSocketService> socket;
    std::unique_ptr<GamesService> games;
    std::optional<Message> game;
    bool joined = false;
    int updates = 0;
    QList<GameRefusal> refusals;
};

class FarkleGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        env_.loadFromString(u"WEBSOCKET_URL="_s + stub_.wsUrl().toString());
        ann_ = std::make_unique<Player>(u"ann"_s, clock_, env_);
        bo_ = std::make_unique<Player>(u"bo"_s, clock_, env_);
        for (Player* p : {ann_.get(), bo_.get()}) {
            testing::await(p->socket->connect());
            testing::await(p->socket->joinChat(u"c1"_s));
            ASSERT_TRUE(testing::spinUntil([p] { return p->joined; }));
        }
        Analytics::setSink([this](const QString& event, const QJsonObject& params) {
            if (event.startsWith(u"game_"_s)) {
                events_.append(event + u' ' +
                               QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact)));
            }
        });
    }
    void TearDown() override { Analytics::setSink({}); }

    // A move, and both players hearing its update.
    void play(Player& p, QCoro::Task<bool>&& move) {
        const int a = ann_->updates;
        const int b = bo_->updates;
        ASSERT_TRUE(testing::await(std::move(move)));
        ASSERT_TRUE(testing::spinUntil([&] { return ann_->updates > a && bo_->updates > b; }));
        EXPECT_FALSE(p.games->busyGames().contains(p.game->messageId));
    }
    void refused(Player& p, QCoro::Task<bool>&& move, const QString& code) {
        const qsizetype before = p.refusals.size();
        ASSERT_TRUE(testing::await(std::move(move)));
        ASSERT_TRUE(testing::spinUntil([&] { return p.refusals.size() > before; }));
        EXPECT_EQ(p.refusals.last().code, code);
    }
    const FarkleGame& game() const { return *ann_->game->game; }

    fake::FakeService stub_;
    async::FakeClock clock_;
    dotenv::DotEnv env_;
    std::unique_ptr<Player> ann_;
    std::unique_ptr<Player> bo_;
    QStringList events_;
};

TEST_F(FarkleGameTest, TwoPlayersPlayToAWin) {
    stub_.state<fake::FarkleState>().throws = {{2, 3, 4, 6, 6, 2}, {1, 1, 1, 5, 5, 5}, {1, 1, 1, 2, 3, 4}};
    ASSERT_TRUE(testing::await(ann_->games->start(u"c1"_s, 2000, 60)));
    ASSERT_TRUE(testing::spinUntil([&] { return ann_->game && bo_->game; }));
    EXPECT_EQ(events_, QStringList{uR"(game_started {"game":"farkle","target":2000,"turn_secs":60})"_s});
    EXPECT_EQ(game().status, FarkleStatus::lobby);
    // A second start while it runs names the running game.
    refused(*bo_, bo_->games->start(u"c1"_s, 5000, 120), u"game_running"_s);
    EXPECT_EQ(bo_->refusals.last().game, ann_->game->messageId);

    play(*bo_, bo_->games->join(*bo_->game));
    play(*ann_, ann_->games->begin(*ann_->game));
    EXPECT_EQ(game().status, FarkleStatus::turn);
    EXPECT_TRUE(game().isTurnOf(u"ann"_s));
    refused(*bo_, bo_->games->roll(*bo_->game, {}, {}), u"not_your_turn"_s);
    EXPECT_TRUE(ann_->refusals.isEmpty()) << "a refusal reaches only the mover";

    // Ann farkles: the turn passes, the farkled dice stay in the last event.
    const int rev = game().rev;
    play(*ann_, ann_->games->roll(*ann_->game, {}, u"ember"_s));
    EXPECT_EQ(game().rev, rev + 1);
    EXPECT_TRUE(game().isTurnOf(u"bo"_s));
    ASSERT_TRUE(game().last);
    EXPECT_EQ(game().last->event, FarkleEvent::farkled);
    EXPECT_EQ(game().last->dice, (QList<int>{2, 3, 4, 6, 6, 2}));
    EXPECT_TRUE(ann_->games->takeThrow(ann_->game->messageId, game().roll));
    EXPECT_TRUE(bo_->games->takeThrow(bo_->game->messageId, game().roll));
    EXPECT_FALSE(bo_->games->takeThrow(bo_->game->messageId, game().roll));

    // Bo throws two sets; a keep that does not score is refused, all six are hot dice.
    play(*bo_, bo_->games->roll(*bo_->game, {}, {}));
    EXPECT_EQ(game().dice, (QList<int>{1, 1, 1, 5, 5, 5}));
    refused(*bo_, bo_->games->bank(*bo_->game, {9}), u"keep_doesnt_score"_s);
    play(*bo_, bo_->games->roll(*bo_->game, {0, 1, 2, 3, 4, 5}, {}));
    EXPECT_EQ(game().last->event, FarkleEvent::hotDice);
    EXPECT_EQ(game().turnPoints, 1500);
    EXPECT_EQ(game().dice.size(), 6);
    // Keeping the three 1s and banking reaches the target.
    play(*bo_, bo_->games->bank(*bo_->game, {0, 1, 2}));
    EXPECT_EQ(game().status, FarkleStatus::won);
    EXPECT_EQ(game().winner, u"bo"_s);
    EXPECT_EQ(game().playerOf(u"bo"_s)->score, 2500);
    // Each reports its own outcome once.
    EXPECT_TRUE(events_.contains(uR"(game_finished {"game":"farkle","outcome":"lost","players":2})"_s));
    EXPECT_TRUE(events_.contains(uR"(game_finished {"game":"farkle","outcome":"won","players":2})"_s));
    EXPECT_EQ(events_.size(), 3);
}

TEST_F(FarkleGameTest, ASilentServiceLeavesTheMoveToItsEightSeconds) {
    ASSERT_TRUE(testing::await(ann_->games->start(u"c1"_s, 2000, 60)));
    ASSERT_TRUE(testing::spinUntil([&] { return ann_->game.has_value(); }));
    stub_.state<fake::FarkleState>().silent = true;
    ASSERT_TRUE(testing::await(ann_->games->cancel(*ann_->game)));
    testing::settleFor(50);
    EXPECT_TRUE(ann_->games->busyGames().contains(ann_->game->messageId));
    clock_.advance(GamesService::kPendingMs);
    EXPECT_FALSE(ann_->games->busyGames().contains(ann_->game->messageId));
    EXPECT_TRUE(ann_->refusals.isEmpty());
}

}  // namespace
}  // namespace zt
