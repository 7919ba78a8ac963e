// Farkle in the whole application against the stand-in, in a real window as a new user would play
// it, with a second player on a scripted socket: the game is started from the composer's games
// sheet, both take their seats, the host begins, the dice are picked and banked, the other player
// farkles, the user scrolls away on their turn and the back chip brings the card back, and the game
// is played to a win. Each live throw tumbles once.

#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTest>

#include "core/services/connectivity_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/services/websocket_service.h"
#include "core/widgets/painted_list.h"
#include "features/chat/data/models/message_model.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/pane/chats_tab.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/games/data/games_service.h"
#include "features/games/presentation/farkle_card.h"
#include "features/games/presentation/game_back_chip.h"
#include "features/games/presentation/games_sheet.h"
#include "features/home/main_navigation_screen.h"
#include "libs/dotenv/dotenv.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/farkle_state.h"
#include "testing/fake_service/messages_state.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

// The other player: a socket of its own and the games service over it.
struct Bob {
    // Builds the services and the listener but opens no connection; the test connects and joins
    // the chat itself. The env is handed on by address, so it has to outlive the socket, which is
    // why the test declares it before Bob.
    explicit Bob(const dotenv::DotEnv& env)
        : connectivity(std::make_unique<testing::FakeReachabilitySource>()) {
        tokens.token = u"bob"_s;
        testing::await(connectivity.initialize());
        WebSocketService::Options options;
        options.env = &env;
        socket = std::make_unique<WebSocketService>(tokens, connectivity, nullptr, nullptr, options);
        games = std::make_unique<GamesService>(*socket);
        games->setCurrentUserId(u"bob"_s);
        // Keeps Bob's copy of the game current, because his moves are made by passing that copy to
        // the games service. The message that carries the game sets it, and later updates replace
        // only the game inside that message, so its ids stay. An update before any such message is
        // ignored.
        QObject::connect(socket.get(), &WebSocketService::responses, [this](const WebSocketResponsePtr& r) {
            joined = joined || r->action == u"joinedChat"_s;
            if (const auto* added = r->as<NewMessageResponse>(); added && added->message.game) {
                game = MessageModel::fromWebSocketPayload(added->message);
            } else if (const auto* update = r->as<GameUpdatedResponse>(); update && update->game && game) {
                game->game = update->game;
            }
        });
    }
    // The order matters: the socket is built on the tokens and the connectivity, and the games
    // service on the socket, so destruction in reverse takes each one down before what it uses.
    testing::FakeIdTokenSource tokens;
    ConnectivityService connectivity;
    std::unique_ptr<WebSocketService> socket;
    std::unique_ptr<GamesService> games;
    std::optional<Message> game;
    bool joined = false;
};

// The helpers look widgets up in the window again on each poll instead of holding on to them, so a
// step works on what is shown at that moment.
class FarkleAppTest : public zt::testing::WholeAppTest {
protected:
    // Saves a picture of the window when ZT_LOOK_DIR is set and does nothing otherwise; no check
    // depends on it.
    void keep(const QString& name) {
        const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            view().grab().save(dir + u"/farkle_app_"_s + name + u".png"_s);
        }
    }

    // Puts the chat and its history straight into the service's state, so it has to run before the
    // app starts and loads them.
    void seed() {
        const qint64 at = QDateTime::currentSecsSinceEpoch() - 3600;
        auto person = [at](const QString& id, const QString& name, const QString& role) {
            return QJsonObject{{"user_id"_L1, id},
                               {"username"_L1, name},
                               {"role"_L1, role},
                               {"joined_at"_L1, at},
                               {"is_active"_L1, true}};
        };
        service_.state<fake::ChatsState>().chats[u"c1"_s] = QJsonObject{
            {"chat_id"_L1, u"c1"_s},
            {"title"_L1, u"Tavern"_s},
            {"created_by"_L1, user_->sub},
            {"created_at"_L1, at},
            {"updated_at"_L1, at},
            {"max_participants"_L1, 6},
            {"participants"_L1,
             QJsonArray{person(user_->sub, u"ann"_s, u"owner"_s), person(u"bob"_s, u"bob"_s, u"member"_s)}}};
        QList<QJsonObject>& lines = service_.state<fake::MessagesState>().chats[u"c1"_s];
        // Sixty lines give the list enough height for the card to be scrolled out of view later.
        // They are 10 seconds apart from an hour ago, so the last is at 590 seconds, about 50
        // minutes old, and a game started now comes after them all.
        for (int i = 0; i < 60; ++i) {
            lines.append(QJsonObject{
                {"message_id"_L1, QString(u"m"_s + QString::number(i))},
                {"chat_id"_L1, u"c1"_s},
                {"user_id"_L1, i % 2 ? u"bob"_s : user_->sub},
                {"username"_L1, i % 2 ? u"bob"_s : u"ann"_s},
                {"content"_L1, QString(u"Line "_s + QString::number(i) + u" of the evening at the inn."_s)},
                {"message_type"_L1, u"ic"_s},
                {"created_at"_L1, at + 10 * i}});
        }
    }

    ChatDetailScreen* screen() { return view().findChild<ChatDetailScreen*>(); }
    template <typename T = QWidget>
    T* visible(const QString& name) {
        for (T* w : view().findChildren<T*>(name)) {
            if (w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }
    // Waits until the widget is both visible and enabled, since a button may be there before it
    // can be used. A timeout records a failure and returns false, so the caller's ASSERT_TRUE
    // stops the test at the step that failed.
    bool click(const QString& name) {
        QWidget* w = nullptr;
        if (!spinUntil([&] { return (w = visible(name)) != nullptr && w->isEnabled(); }, 8000)) {
            ADD_FAILURE() << "no enabled " << name.toStdString();
            return false;
        }
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        return true;
    }
    // A die of the card's rolled dice (the kept dice have theirs too).
    bool pick(int i) {
        QWidget* die = nullptr;
        if (!spinUntil(
                [&] {
                    // A missing card or one without rolled dice counts as not ready yet, and the
                    // search starts over from the card on the next poll.
                    FarkleCard* c = card();
                    die = c && c->rolledDice()
                              ? c->rolledDice()->findChild<QWidget*>(u"farkle-die-"_s + QString::number(i))
                              : nullptr;
                    return die && die->isVisible() && die->isEnabled();
                },
                5000)) {
            ADD_FAILURE() << "no die " << i;
            return false;
        }
        QTest::mouseClick(die, Qt::LeftButton, {}, die->rect().center());
        return true;
    }
    // Null when no visible card holds a game; if several do, the last one found is taken.
    FarkleCard* card() {
        FarkleCard* found = nullptr;
        for (FarkleCard* c : view().findChildren<FarkleCard*>()) {
            if (c->isVisible() && c->message().game) {
                found = c;
            }
        }
        return found;
    }
    // Points into the card's own message and is no copy, so it is for reading at once and not for
    // keeping across a move.
    const FarkleGame* shownGame() {
        FarkleCard* c = card();
        return c ? &*c->message().game : nullptr;
    }
    // Tests the game as the card shows it, not as the service holds it, so passing means the
    // update has come all the way to the window. With no card it goes on waiting.
    bool waitFor(const std::function<bool(const FarkleGame&)>& test) {
        return spinUntil([&] { return shownGame() && test(*shownGame()); }, 10000);
    }
    bool cardOnScreen(const QString& gameId) {
        MessageListView* list = screen()->listView();
        const qsizetype index = list->rowForMessageId(gameId);
        if (index < 0) {
            return false;
        }
        const QRectF row = list->list().rowRect(index);
        const double h = list->list().viewportHeight();
        // A sliver at either edge does not count as on screen. With a viewport 800 high, the row
        // must end below 16 and start above 784.
        return row.bottom() > 0.02 * h && row.top() < 0.98 * h;
    }
};

TEST_F(FarkleAppTest, StartSeatPlayScrollAwayComeBackAndWin) {
    seed();
    // The throws are used in order: the user's six dice score 1,000 for the 1s and 500 for the 5s,
    // Bob's score nothing, and the user's three 1s add 1,000 to make 2,500.
    service_.state<fake::FarkleState>().throws = {{1, 1, 1, 5, 5, 5}, {2, 3, 4, 6, 6, 2}, {1, 1, 1, 2, 3, 4}};
    signInEarlier();
    startApp();
    view().resize(1300, 860);
    view().show();
    ChatsTab* tab = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (tab = view().findChild<ChatsTab*>()) != nullptr; }, 10000));
    PaintedList* rows = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            // The tab may hold more than one painted list; the right one is the one whose model
            // knows the chat's row.
            for (PaintedList* l : tab->list()->findChildren<PaintedList*>())
                if (l->model() && l->model()->indexOf(u"chat-row-c1"_s) >= 0)
                    rows = l;
            return rows != nullptr;
        },
        10000));
    // The rows are painted and are no widgets of their own, so the click goes to the viewport at
    // the middle of the row's rectangle.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      rows->rowRect(rows->model()->indexOf(u"chat-row-c1"_s)).center().toPoint());
    ASSERT_TRUE(
        spinUntil([&] { return screen() && screen()->listView() && screen()->messagesBloc(); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return screen()->messagesBloc()->state().messages.size() >= 20; }, 10000));

    // Bob is in the chat too.
    dotenv::DotEnv env;
    // Built from the running service's ports, so Bob's socket reaches the same service as the app.
    env.loadFromString(QString::fromUtf8(fake::envFileText(service_.httpPort(), service_.wsPort())));
    Bob bob(env);
    testing::await(bob.socket->connect());
    testing::await(bob.socket->joinChat(u"c1"_s));
    // The flag comes from the service's answer, so Bob is known to be in the chat before the game
    // is started and can hear it.
    ASSERT_TRUE(spinUntil([&] { return bob.joined; }, 5000));

    // The composer's games entry, the Farkle tile, the start.
    ASSERT_TRUE(click(u"composer-plus"_s));
    ASSERT_TRUE(click(u"composer-games"_s));
    ASSERT_TRUE(spinUntil([&] { return visible<GamesSheet>(u"games-sheet"_s) != nullptr; }, 5000));
    keep(u"games_sheet"_s);
    ASSERT_TRUE(click(u"game-tile-farkle"_s));
    ASSERT_TRUE(click(u"farkle-start-game"_s));
    ASSERT_TRUE(spinUntil([&] { return visible(u"games-sheet"_s) == nullptr; }, 8000)) << "the sheet closes";
    ASSERT_TRUE(waitFor([](const FarkleGame& g) { return g.status == FarkleStatus::lobby; }));
    // Bob's own copy is needed for his join below, and it arrives over his socket apart from what
    // the window shows.
    ASSERT_TRUE(spinUntil([&] { return bob.game.has_value(); }, 5000));
    keep(u"lobby_host"_s);

    // Bob sits down; the host begins.
    ASSERT_TRUE(testing::await(bob.games->join(*bob.game)));
    ASSERT_TRUE(waitFor([](const FarkleGame& g) { return g.players.size() == 2; }));
    ASSERT_TRUE(click(u"farkle-start"_s));
    ASSERT_TRUE(waitFor([this](const FarkleGame& g) { return g.isTurnOf(user_->sub); }));

    // Roll: the throw tumbles; picking every die keeps the same dice view (no second tumble).
    ASSERT_TRUE(click(u"farkle-roll"_s));
    ASSERT_TRUE(waitFor([](const FarkleGame& g) { return g.roll == 1; }));
    // Held on purpose across the picks: the same pointer afterwards proves that the dice view was
    // not built anew.
    FarkleDice* thrown = card()->rolledDice();
    ASSERT_NE(thrown, nullptr);
    EXPECT_TRUE(thrown->input().tumble);
    EXPECT_TRUE(spinUntil([&] { return thrown->throwStarted(); }, 3000));
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(pick(i));
    }
    EXPECT_EQ(card()->rolledDice(), thrown);
    EXPECT_EQ(card()->model().bank.text, u"Bank 1,500"_s);
    keep(u"picked"_s);
    ASSERT_TRUE(click(u"farkle-bank"_s));
    ASSERT_TRUE(waitFor([](const FarkleGame& g) { return g.isTurnOf(u"bob"_s); }));

    // Bob farkles; the turn comes back with the farkled dice thrown once on the table.
    ASSERT_TRUE(testing::await(bob.games->roll(*bob.game, {}, {})));
    // The roll number runs on through the whole game and does not restart with a turn: the user's
    // throw was 1, Bob's is 2, and the user's next is 3.
    ASSERT_TRUE(waitFor([this](const FarkleGame& g) { return g.isTurnOf(user_->sub) && g.roll == 2; }));
    ASSERT_TRUE(
        spinUntil([&] { return card()->rolledDice() && card()->rolledDice()->input().tumble; }, 3000));
    ASSERT_FALSE(card()->model().hint.isEmpty());
    EXPECT_EQ(card()->model().hint[0].text, u"Farkle! Nothing scored for bob."_s);
    keep(u"after_farkle"_s);

    // Scrolled away on my turn: the back chip leads back to the card.
    const QString gameId = card()->message().messageId;
    MessageListView* list = screen()->listView();
    // Scrolls by the distance that is left, so one call reaches the far end from wherever the list
    // stands: at offset 100 of 2,000 it moves 1,900.
    list->list().scrollByReader(list->list().maxOffset() - list->list().offset());
    ASSERT_TRUE(spinUntil([&] { return !cardOnScreen(gameId); }, 5000));
    GameBackChip* chip = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (chip = visible<GameBackChip>(u"farkle-back-chip"_s)) != nullptr; }, 5000));
    keep(u"back_chip"_s);
    QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
    // Both must hold: the card is back in view, and the chip has gone because it is no longer
    // needed.
    ASSERT_TRUE(spinUntil([&] { return cardOnScreen(gameId) && !chip->isVisible(); }, 8000));

    // The last throw: three 1s banked reach the target.
    ASSERT_TRUE(click(u"farkle-roll"_s));
    // The picks below need dice on the table, so the wait asks for them as well as for the new
    // roll number.
    ASSERT_TRUE(waitFor([](const FarkleGame& g) { return g.roll == 3 && !g.dice.isEmpty(); }));
    EXPECT_TRUE(card()->rolledDice()->input().tumble);
    // Only the first three dice, the 1s, are kept; the 2, 3 and 4 stay unpicked. Their 1,000 on
    // top of the 1,500 banked before gives the 2,500 in the result.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(pick(i));
    }
    ASSERT_TRUE(click(u"farkle-bank"_s));
    ASSERT_TRUE(waitFor([](const FarkleGame& g) { return g.status == FarkleStatus::won; }));
    ASSERT_TRUE(card()->model().result.has_value());
    EXPECT_EQ(card()->model().result->text, u"You won with 2,500!"_s);
    keep(u"won"_s);
}

}  // namespace
}  // namespace zt
