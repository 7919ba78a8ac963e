// The games views in a window without the service: the Farkle card's model by situation (the lobby
// by viewer, buttons and hints of a turn, the countdown, the result lines), the card's own state (a
// pick cleared with a new roll, a throw claimed once, a leave confirmed too late sending nothing),
// the games sheet's columns at 519 and 520 px, the history list's paging (repeats, empty pages that
// carry a cursor, a repeating cursor), its status lines, the back chip's target and edges, and the
// guide's points and labels.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "core/theme/theme_test_support.h"
#include "core/theme/zt_tokens.h"
#include "features/dice/presentation/painting/dice_renderer.h"
#include "features/games/data/games_service.h"
#include "features/games/domain/farkle_rules.h"
#include "features/games/presentation/farkle_card.h"
#include "features/games/presentation/farkle_card_model.h"
#include "features/games/presentation/farkle_dice.h"
#include "features/games/presentation/farkle_guide.h"
#include "features/games/presentation/game_back_chip.h"
#include "features/games/presentation/game_history_sheet.h"
#include "features/games/presentation/games_sheet.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/async/shared_result.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using M = FarkleCardModel;

// The name is the id in capitals, so an expected text with "ANN" shows that the seated player's
// name was used, while "ann" would be the raw id.
QJsonObject player(const QString& id, int score = 0) {
    return QJsonObject{{"user_id"_L1, id}, {"name"_L1, id.toUpper()}, {"score"_L1, score}};
}

// A game message: `game` fields over a two-seat lobby of "ann" (the starter) and "bo".
Message gameMessage(const QJsonObject& fields, const QString& id = u"g1"_s) {
    // No seats, target or dice are given here, so tests that leave them out see what the parser
    // fills in, such as the six seats in "2 of 6 seats taken".
    QJsonObject game{{"kind"_L1, u"farkle"_s},
                     {"rev"_L1, 3},
                     {"status"_L1, u"lobby"_s},
                     {"started_by"_L1, u"ann"_s},
                     {"players"_L1, QJsonArray{player(u"ann"_s), player(u"bo"_s)}}};
    // Inserting under an existing key replaces its value, so the caller's fields win over the
    // defaults. "players" is replaced as a whole, not merged seat by seat.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        game.insert(it.key(), it.value());
    }
    Message m;
    m.messageId = id;
    m.chatId = u"c1"_s;
    m.createdAt = QDateTime::fromSecsSinceEpoch(1700000000);
    // The tests dereference m.game without checking it, so whatever fields a test passes must
    // still parse as a game.
    m.game = FarkleGame::tryFromJson(game);
    return m;
}

QJsonArray faces(std::initializer_list<int> list) {
    QJsonArray out;
    for (int f : list) {
        out.append(f);
    }
    return out;
}

// Folds the order, presence and enabled state of buttons into one list, so a single comparison
// catches a missing, extra, misplaced or wrongly disabled button. A disabled one reads
// "farkle-start(off)".
QStringList keysOf(const QList<M::Button>& buttons) {
    QStringList out;
    for (const M::Button& b : buttons) {
        out.append(b.key + (b.enabled ? u""_s : u"(off)"_s));
    }
    return out;
}

// Holds what the tests share: a window that gives widgets their parent and their texts, a
// hand-driven clock, and a games service whose sender writes to a list. Time moves for the
// service, the model and the widgets given this clock when a test calls clock_.advance.
class GamesViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_.resize(900, 700);
        // l10n() looks its texts up through window_, so the scope has to be in place before a test
        // builds an expected text or a widget.
        new LocalizationScope(u"en", &window_);
        games_ = std::make_unique<GamesService>(
            [this](QString, QString, QString args, QString, QString) -> QCoro::Task<bool> {
                // Keeps just the arguments of each request and reports success, so a test can tell
                // from sent_ whether a move went out and which one.
                sent_.append(args);
                co_return true;
            },
            clock_);
    }
    const AppLocalizations& l10n() const { return AppLocalizations::of(&window_); }
    // Runs the card's model without a widget. Time comes from the fake clock, and the locale is
    // fixed to English so that 1500 reads "1,500" whatever the machine's settings are.
    M model(const Message& m, const std::optional<QString>& me, QSet<int> selected = {}, bool pending = false,
            bool watching = false) {
        FarkleCardInputs in;
        in.message = m;
        in.me = me;
        in.selected = std::move(selected);
        in.pending = pending;
        in.watching = watching;
        in.serverNowMs = clock_.nowMs();
        return farkleCardModel(in, l10n(), QLocale(QLocale::English));
    }

    QWidget window_;
    // Declared before games_, which is built with it. Members are destroyed in reverse order, so
    // the service goes before its clock.
    async::FakeClock clock_;
    std::unique_ptr<GamesService> games_;
    QStringList sent_;
};

TEST_F(GamesViewsTest, TheLobbyOffersEachViewerItsOwnButtons) {
    const Message alone = gameMessage({{"players"_L1, QJsonArray{player(u"ann"_s)}}});
    const Message two = gameMessage({});
    // Two seats for the two default players make this lobby full. The other two messages set no
    // seats and so have room left.
    const Message full = gameMessage({{"seats"_L1, 2}});
    struct Case {
        const char* what;
        Message message;
        std::optional<QString> me;
        bool watching;
        // An empty string stands for "no status line", as for an outsider who can still join.
        QString status;
        QStringList buttons;
    };
    // The same stranger "cy" appears with and without watching. In a full lobby neither is offered
    // a seat, but the watcher keeps the watching text while the outsider is told that the game is
    // full. A viewer without a user id gets the same as a stranger.
    const QList<Case> cases{
        {"host alone",
         alone,
         u"ann"_s,
         false,
         l10n().farkleWaitingForPlayers(),
         {u"farkle-start(off)"_s, u"farkle-cancel"_s}},
        {"host of two",
         two,
         u"ann"_s,
         false,
         l10n().farkleReadyToStart(),
         {u"farkle-start"_s, u"farkle-cancel"_s}},
        {"seated", two, u"bo"_s, false, l10n().farkleWaitingForStarter(u"ANN"_s), {u"farkle-leave"_s}},
        {"watcher", two, u"cy"_s, true, l10n().farkleWatching(), {u"farkle-join"_s}},
        {"watcher, full", full, u"cy"_s, true, l10n().farkleWatching(), {}},
        {"outsider, full", full, u"cy"_s, false, l10n().farkleRefusedFull(), {}},
        {"outsider", two, u"cy"_s, false, QString(), {u"farkle-join"_s, u"farkle-watch"_s}},
        {"no user id", two, std::nullopt, false, QString(), {u"farkle-join"_s, u"farkle-watch"_s}},
        {"no user id, watching", two, std::nullopt, true, l10n().farkleWatching(), {u"farkle-join"_s}},
    };
    for (const Case& c : cases) {
        const M m = model(c.message, c.me, {}, false, c.watching);
        EXPECT_EQ(m.body, M::Body::lobby) << c.what;
        // value_or maps a missing status to an empty string, so this check does not tell a missing
        // status from an empty one.
        EXPECT_EQ(m.lobbyStatus.value_or(QString()), c.status) << c.what;
        EXPECT_EQ(keysOf(m.lobbyButtons), c.buttons) << c.what;
    }
    EXPECT_EQ(model(two, u"ann"_s).lobbyLine, u"You started a game. 2 of 6 seats taken."_s);
    // A pending move holds every button that sends one; Watch stays.
    EXPECT_EQ(keysOf(model(two, u"cy"_s, {}, true).lobbyButtons),
              (QStringList{u"farkle-join(off)"_s, u"farkle-watch"_s}));
}

TEST_F(GamesViewsTest, TheTurnPanelOffersButtonsAndHintsBySituation) {
    // "turn" is an index into players, so 0 makes ann the roller. There is no "dice" key, which is
    // the state before the first throw of a turn.
    const QJsonObject turn{{"status"_L1, u"turn"_s}, {"turn"_L1, 0}, {"roll"_L1, 4}};
    auto game = [&](QJsonObject more) {
        // Fields are laid over twice: the case's own over this turn, then the result over the
        // lobby defaults in gameMessage. The status "turn" thus replaces "lobby".
        QJsonObject g = turn;
        for (auto it = more.begin(); it != more.end(); ++it) {
            g.insert(it.key(), it.value());
        }
        return gameMessage(g);
    };
    struct Case {
        const char* what;
        Message message;
        // Positions in the dice list, not face values. Pick {0, 2} of 1 5 3 3 3 6 takes the 1 and
        // a single 3; the 3 alone scores nothing, so the whole pick is refused although the 1
        // would count.
        QSet<int> pick;
        QString roll;
        bool rollOn;
        QString bank;
        bool bankOn;
        QString hint;
    };
    // Worked numbers: picking the 1 and the 5 adds 100 + 50 = 150 to the 200 already held, so Bank
    // reads 350 and four dice are left to roll. With all six dice kept none is left, so the roll
    // button offers six again. Rolling on needs a scoring pick once dice lie there, but banking
    // earlier points does not: 300 can be banked with nothing picked. Bank is off while it would
    // bank 0.
    const QList<Case> cases{
        {"no dice yet",
         game({}),
         {},
         u"Roll 6 dice"_s,
         true,
         u"Bank 0"_s,
         false,
         l10n().farkleHintYourRoll()},
        {"nothing picked",
         game({{"dice"_L1, faces({1, 2, 3, 4, 6, 6})}, {"turn_points"_L1, 300}}),
         {},
         u"Pick scoring dice"_s,
         false,
         u"Bank 300"_s,
         true,
         l10n().farkleHintPick()},
        {"a pick that does not score",
         game({{"dice"_L1, faces({1, 5, 3, 3, 3, 6})}}),
         {0, 2},
         u"Pick scoring dice"_s,
         false,
         u"Bank 0"_s,
         false,
         l10n().farkleHintDontScore()},
        {"a scoring pick",
         game({{"dice"_L1, faces({1, 5, 3, 3, 3, 6})}, {"turn_points"_L1, 200}}),
         {0, 1},
         u"Keep 150, roll 4"_s,
         true,
         u"Bank 350"_s,
         true,
         l10n().farkleHintPick()},
        {"all six scoring: hot dice",
         game({{"dice"_L1, faces({1, 1, 1, 5, 5, 5})}}),
         {0, 1, 2, 3, 4, 5},
         u"Keep 1,500, roll 6"_s,
         true,
         u"Bank 1,500"_s,
         true,
         l10n().farkleHintPick()},
        {"after hot dice",
         game(
             {{"dice"_L1, faces({2, 3, 4, 6, 6, 1})}, {"last"_L1, QJsonObject{{"event"_L1, u"hot_dice"_s}}}}),
         {},
         u"Pick scoring dice"_s,
         false,
         u"Bank 0"_s,
         false,
         l10n().farkleHintHotDice()},
    };
    for (const Case& c : cases) {
        const M m = model(c.message, u"ann"_s, c.pick);
        // Without controls the roll and bank fields have no meaning for the viewer, so the test
        // stops here instead of reporting every field after it.
        ASSERT_TRUE(m.controls) << c.what;
        EXPECT_EQ(m.roll.text, c.roll) << c.what;
        EXPECT_EQ(m.roll.enabled, c.rollOn) << c.what;
        EXPECT_EQ(m.bank.text, c.bank) << c.what;
        EXPECT_EQ(m.bank.enabled, c.bankOn) << c.what;
        // Guards the index below: hint is a list, and reading its first entry when it is empty
        // would crash the test run.
        ASSERT_FALSE(m.hint.isEmpty()) << c.what;
        EXPECT_EQ(m.hint[0].text, c.hint) << c.what;
    }
    // The placeholder is dimmed; a lone 2 of a live throw cannot be picked.
    EXPECT_EQ(model(game({}), u"ann"_s).dimmed.size(), 6);
    const M live = model(game({{"dice"_L1, faces({1, 2, 3, 3, 3, 6})}}), u"ann"_s);
    // Positions again: 1 holds the 2 and 5 holds the 6. The 3s stay bright because the three of
    // them score together, though one alone would not.
    EXPECT_EQ(live.dimmed, (QSet<int>{1, 5}));
    EXPECT_TRUE(live.tappable);
    // On someone else's turn: undimmed, untappable, no buttons, the roller named.
    const M other = model(game({{"dice"_L1, faces({1, 2, 3, 3, 3, 6})}}), u"bo"_s);
    EXPECT_FALSE(other.controls);
    EXPECT_FALSE(other.tappable);
    EXPECT_TRUE(other.dimmed.isEmpty());
    EXPECT_EQ(other.hint[0].text, l10n().farkleHintRolling(u"ANN"_s));
    // Leaving is open to a seated player when it is not their turn. A viewer without a user id
    // holds no seat, so the next line expects no such offer.
    EXPECT_TRUE(other.leaveGame.has_value());
    EXPECT_FALSE(model(game({}), std::nullopt).leaveGame.has_value());
    // After a farkle the farkled dice stay, in the error colour, and the next player is told to roll.
    const M farkled = model(game({{"turn"_L1, 1},
                                  {"last"_L1, QJsonObject{{"event"_L1, u"farkled"_s},
                                                          {"user_id"_L1, u"ann"_s},
                                                          {"points"_L1, 350},
                                                          {"dice"_L1, faces({2, 3, 4, 6})}}}}),
                            u"bo"_s);
    // The game carries no dice of its own here, so these faces can come only from the last event.
    // There are four because that was the size of the throw that farkled.
    EXPECT_EQ(farkled.rolled, (QList<int>{2, 3, 4, 6}));
    EXPECT_TRUE(farkled.rollerTheme);
    // Two lines in a fixed order: first what happened to ann, then what bo, now the roller, has to
    // do. The size is asserted because both entries are indexed below.
    ASSERT_EQ(farkled.hint.size(), 2);
    EXPECT_EQ(farkled.hint[0].text, u"Farkle! ANN loses 350 this turn."_s);
    EXPECT_EQ(farkled.hint[0].tone, M::Tone::error);
    EXPECT_EQ(farkled.hint[1].text, l10n().farkleHintYourRoll());
}

TEST_F(GamesViewsTest, TheCountdownReadsMinutesAndTwoDigitSecondsAndStopsAtZero) {
    // A fixed instant keeps the result free of the wall clock. The function takes the current time
    // in milliseconds but the deadline as a date and time.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000000);
    // 125 seconds are 2 minutes and 5 seconds; the seconds are padded to two digits, the minutes
    // are not.
    EXPECT_EQ(farkleTimeLeft(now.toMSecsSinceEpoch(), now.addSecs(125)), u"2:05"_s);
    EXPECT_EQ(farkleTimeLeft(now.toMSecsSinceEpoch(), now.addSecs(59)), u"0:59"_s);
    // A deadline already 30 seconds past reads as zero, not as a negative time.
    EXPECT_EQ(farkleTimeLeft(now.toMSecsSinceEpoch(), now.addSecs(-30)), u"0:00"_s);
}

TEST_F(GamesViewsTest, FinishedGamesListPlayersByScoreWithTheirResult) {
    const Message won =
        gameMessage({{"status"_L1, u"won"_s},
                     {"winner"_L1, u"bo"_s},
                     {"target"_L1, 2000},
                     {"players"_L1, QJsonArray{player(u"ann"_s, 800), player(u"bo"_s, 2100)}}});
    const M m = model(won, u"ann"_s);
    ASSERT_EQ(m.scoreboard.size(), 2);
    // bo sits second but leads with 2,100 to 800, so the list follows the score and not the seats.
    EXPECT_EQ(m.scoreboard[0].userId, u"bo"_s);
    EXPECT_TRUE(m.scoreboard[0].winner);
    // 2,100 of 2,000 would be 1.05; progress is capped at 1.
    EXPECT_EQ(m.scoreboard[0].progress, 1.0);
    EXPECT_EQ(m.result->text, u"BO won with 2,100."_s);
    EXPECT_EQ(m.result->tone, M::Tone::warning);
    // A winner no longer seated: the last event's total.
    const Message gone = gameMessage({{"status"_L1, u"won"_s},
                                      {"winner"_L1, u"zed"_s},
                                      {"last"_L1, QJsonObject{{"event"_L1, u"won"_s}, {"total"_L1, 5000}}}});
    // zed is not among the players, so neither a name nor a score can be found there. The name
    // falls back to "Unknown User" and the 5,000 is taken from the event.
    EXPECT_EQ(model(gone, u"ann"_s).result->text, u"Unknown User won with 5,000."_s);
    const M cancelled = model(gameMessage({{"status"_L1, u"cancelled"_s}}), u"ann"_s);
    EXPECT_EQ(cancelled.body, M::Body::cancelled);
    EXPECT_TRUE(cancelled.scoreboard.isEmpty());
    // The text says "You" because the viewer ann is also the one who started this game.
    EXPECT_EQ(cancelled.result->text, u"You cancelled the game."_s);
}

TEST_F(GamesViewsTest, TheCardClearsItsPickWithANewRollAndClaimsALiveThrowOnce) {
    FarkleCardServices services;
    services.games = games_.get();
    services.clock = &clock_;
    auto* card = new FarkleCard(services, &window_);
    card->resize(440, 400);
    // The roll number matters as much as the dice: the claim of a live throw below is tied to
    // message g1 and roll 2.
    const QJsonObject live{{"status"_L1, u"turn"_s}, {"roll"_L1, 2}, {"dice"_L1, faces({1, 5, 2, 3, 4, 6})}};
    Message m = gameMessage(live);
    // The service must hear this roll before the card gets its inputs. The card claims a throw
    // only if the service heard it live, so in the other order the claim below would fail.
    games_->heard(*WebSocketResponse::fromJson(
        QJsonObject{{"action"_L1, u"gameUpdated"_s}, {"message_id"_L1, u"g1"_s}, {"game"_L1, m.game->game}}));
    card->setInputs(m, u"ann"_s, {}, false);
    EXPECT_TRUE(card->throwClaimed());
    EXPECT_TRUE(card->ticking());
    // Dice are found by object name, where the number is the position in the throw. Renaming them
    // in the widget breaks these lookups.
    auto* die = card->findChild<QWidget*>(u"farkle-die-0"_s);
    ASSERT_NE(die, nullptr);
    // A release alone is enough for a tap, so no press event is sent before it.
    QMouseEvent press(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(die, &press);
    // Position 0 holds a 1, worth 100, and five dice are left, which gives the button text below.
    EXPECT_EQ(card->selected(), (QSet<int>{0}));
    EXPECT_EQ(card->model().roll.text, u"Keep 100, roll 5"_s);
    // The same roll rebuilt keeps the pick; the next roll drops it and is not claimed again.
    card->setInputs(m, u"ann"_s, {}, true);
    EXPECT_EQ(card->selected(), (QSet<int>{0}));
    // The faces stay the same and just the roll and revision go up, so the pick has to be cleared
    // because of the new roll and not because the dice look different.
    QJsonObject next = m.game->game;
    next.insert("roll"_L1, 3);
    next.insert("rev"_L1, 4);
    card->setInputs(gameMessage(next), u"ann"_s, {}, false);
    EXPECT_TRUE(card->selected().isEmpty());
    EXPECT_FALSE(card->throwClaimed()) << "roll 3 was never heard live";
    // A finished game stops the ticker.
    QJsonObject over = next;
    // The card drives its countdown with a ticker while a turn runs. Once the game is over there
    // is nothing to count, so leaving it running would cost needless updates.
    over.insert("status"_L1, u"ended"_s);
    card->setInputs(gameMessage(over), u"ann"_s, {}, false);
    EXPECT_FALSE(card->ticking());
}

TEST_F(GamesViewsTest, TheBorderOfAShownCardChangesOver250MsAndANewCardStartsAsItIs) {
    FarkleCardServices services;
    services.games = games_.get();
    services.clock = &clock_;
    auto* card = new FarkleCard(services, &window_);
    const Message m = gameMessage(QJsonObject{{"status"_L1, u"lobby"_s}});
    // The last argument asks for the highlighted border. This is the card's first input, so there
    // is no earlier state to animate from.
    card->setInputs(m, u"ann"_s, {}, true);
    EXPECT_DOUBLE_EQ(card->borderEmphasis(), 1) << "a card shown highlighted starts so";
    card->setInputs(m, u"ann"_s, {}, false);
    // The change starts from the value on show: no time has passed yet, so the border must not
    // have jumped.
    EXPECT_DOUBLE_EQ(card->borderEmphasis(), 1);
    clock_.advance(FarkleCard::kBorderMs / 2);
    // The range around one half leaves room for an eased curve while still ruling out a jump to
    // either end.
    EXPECT_GT(card->borderEmphasis(), 0.3);
    EXPECT_LT(card->borderEmphasis(), 0.7);
    // Together with the half before, this runs past the end of the change, so the value must
    // settle at exactly 0 and not overshoot.
    clock_.advance(FarkleCard::kBorderMs);
    EXPECT_DOUBLE_EQ(card->borderEmphasis(), 0);
    // Another game's inputs: no change shown between two games.
    const Message next = gameMessage(QJsonObject{{"status"_L1, u"lobby"_s}}, u"g2"_s);
    // The new message id is what marks this as another game. With the same id, turning the
    // highlight on would start a new change from 0.
    card->setInputs(next, u"ann"_s, {}, true);
    EXPECT_DOUBLE_EQ(card->borderEmphasis(), 1);
}

TEST_F(GamesViewsTest, ALeaveConfirmedAfterTheGameEndedSendsNothing) {
    FarkleCardServices services;
    services.games = games_.get();
    services.clock = &clock_;
    Message running = gameMessage({{"status"_L1, u"turn"_s}});
    // Declared before the callback, which captures it by reference and is stored in the services
    // that the card is built with. It is still null at that point and is read only once
    // confirmLeave runs.
    FarkleCard* card = nullptr;
    QString body;
    services.confirmLeave = [&](QWidget*, QString, QString text) -> QCoro::Task<std::optional<bool>> {
        body = text;
        // While the dialog is open the game ends.
        QJsonObject over = running.game->game;
        over.insert("status"_L1, u"ended"_s);
        // Gives the card new inputs while its own confirmLeave is waiting for the answer. After
        // the wait it must therefore look at the game as it now is, not at the one for which the
        // dialog was opened.
        card->setInputs(gameMessage(over), u"ann"_s, {}, false);
        co_return true;
    };
    card = new FarkleCard(services, &window_);
    card->setInputs(running, u"ann"_s, {}, false);
    testing::await(card->confirmLeave());
    // The dialog's text was made while the game still ran: ann has 0 points and bo is the one
    // player who would remain.
    EXPECT_EQ(body, u"You lose your score (0). Only BO would be left, so the game ends."_s);
    EXPECT_TRUE(sent_.isEmpty());
    // Still running: the leave goes out.
    services.confirmLeave = [](QWidget*, QString, QString) -> QCoro::Task<std::optional<bool>> {
        co_return true;
    };
    // The same game and the same answer on a fresh card, but nothing ends the game meanwhile. This
    // shows that the empty list above comes from the ended game and not from a leave that never
    // sends.
    auto* other = new FarkleCard(services, &window_);
    other->setInputs(running, u"ann"_s, {}, false);
    testing::await(other->confirmLeave());
    ASSERT_EQ(sent_.size(), 1);
    // Compares just the start of the request, so fields after the operation may change without
    // breaking this test.
    EXPECT_TRUE(sent_[0].startsWith(uR"({"op":"leave")"_s));
}

TEST_F(GamesViewsTest, TheGamesSheetHasThreeColumnsFrom520Pixels) {
    EXPECT_EQ(GamesSheet::columnsFor(519), 2);
    EXPECT_EQ(GamesSheet::columnsFor(520), 3);
    // Three tiles share what is left after 20 px of spacing: 500 / 3, about 166.7 px each.
    EXPECT_DOUBLE_EQ(GamesSheet::tileWidth(520), (520 - 20) / 3.0);
    GamesSheetServices services;
    services.games = games_.get();
    auto* sheet = new GamesSheet(u"c1"_s, services, {}, &window_, &window_);
    window_.show();
    sheet->show();
    // The sheet is 32 px wider than the content whose width decides the columns. A sheet of 551 px
    // therefore has 519 px inside and two columns, and one of 552 px has 520 px and three.
    for (int width : {519 + 32, 520 + 32}) {
        sheet->resize(width, 500);
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet->columns(), width - 32 >= 520 ? 3 : 2) << width;
    }
    auto* soon = sheet->findChild<QWidget*>(u"game-tile-tarot"_s);
    ASSERT_NE(soon, nullptr);
    EXPECT_FALSE(soon->isEnabled());
    sheet->findChild<QWidget*>(u"game-tile-farkle"_s);
    sheet->showSetup();
    EXPECT_TRUE(sheet->farkle());
    EXPECT_NE(sheet->findChild<QWidget*>(u"farkle-setup"_s), nullptr);
    // The setup's starting values, before the user has chosen anything.
    EXPECT_EQ(sheet->target(), 2000);
    EXPECT_EQ(sheet->turnSecs(), 120);
}

// The start button's corners have the tokens' radius 14 (here scaled by 1.5), not the filled
// button's own.
TEST_F(GamesViewsTest, TheStartButtonHasTheTokensRadiusFourteen) {
    // With a scale of 1.5 the two candidate radii move apart: 14 becomes 21 and the filled
    // button's 12 becomes 18. That gap is wide enough to measure in the picture.
    QJsonObject json = testing::themeJson(u"games-radius"_s);
    json.insert(u"radiusScale"_s, 1.5);
    // Set before the sheet is built, so that its buttons are made with this theme.
    ThemeScope::setAppTheme(ThemeEngine::build(ThemeSpec::fromJson(json)));
    GamesSheetServices services;
    services.games = games_.get();
    auto* sheet = new GamesSheet(u"c1"_s, services, {}, &window_, &window_);
    window_.show();
    sheet->show();
    sheet->resize(552, 500);
    sheet->showSetup();
    QCoreApplication::processEvents();
    auto* start = sheet->findChild<QPushButton*>(u"farkle-start-game"_s);
    ASSERT_NE(start, nullptr);
    start->setFocusPolicy(Qt::NoFocus);  // a focused button wears a state layer
    const QImage image = start->grab().toImage();
    ASSERT_EQ(zt(start).borderRadius(14), 21);
    // Checked from both sides: the painted corner must be close to one of radius 21 and clearly
    // unlike one of radius 18. The first check alone could pass if the measure hardly reacted to
    // the radius.
    EXPECT_LE(testing::cornerDifference(image, 21), 24);
    EXPECT_GT(testing::cornerDifference(image, 18), 60) << "not the filled button's 12 × 1.5";
}

TEST_F(GamesViewsTest, SwitchingToTheSetupGrowsOrShrinksTheSheetOver200Ms) {
    GamesSheetServices services;
    services.games = games_.get();
    services.clock = &clock_;
    auto* sheet = new GamesSheet(u"c1"_s, services, {}, &window_, &window_);
    window_.show();
    sheet->show();
    sheet->resize(552, 500);
    QCoreApplication::processEvents();
    // Taken before the switch, as the height from which the change has to start.
    const int list = sheet->heightForWidth(552);
    sheet->showSetup();
    EXPECT_TRUE(sheet->growing());
    // The setup page is already chosen, but the height must not jump: at time zero it is still
    // that of the list.
    EXPECT_EQ(sheet->heightForWidth(552), list);
    clock_.advance(GamesSheet::kGrowMs / 2);
    const int midway = sheet->heightForWidth(552);
    clock_.advance(GamesSheet::kGrowMs);
    EXPECT_FALSE(sheet->growing());
    const int setup = sheet->heightForWidth(552);
    // Once the change is over the sheet no longer holds a height of its own and follows its layout
    // again.
    EXPECT_EQ(setup, sheet->layout()->totalSizeHint().height());
    // With equal heights nothing could lie strictly between them, and the two checks below would
    // fail for the wrong reason. Either page may be the taller one, hence min and max.
    ASSERT_NE(setup, list);
    EXPECT_GT(midway, std::min(list, setup));
    EXPECT_LT(midway, std::max(list, setup));
}

TEST_F(GamesViewsTest, TheHistoryPagesOnShowsRepeatsOnceAndStopsAtARepeatedCursor) {
    QList<std::optional<qint64>> asked;
    // The second value of each page is the cursor for the next request. The last page returns 20,
    // the very cursor it was asked with.
    QList<GameHistoryMessages> pages{
        {{}, 30},                                                  // empty, but more to come
        {{gameMessage({}, u"a"_s), gameMessage({}, u"a"_s)}, 20},  // a repeat inside the page
        {{gameMessage({}, u"a"_s), gameMessage({}, u"b"_s)}, 20},  // the same cursor again
    };
    GameHistoryLoader load = [&](std::optional<qint64> before) -> QCoro::Task<GameHistoryMessages> {
        asked.append(before);
        // A request too many gets an empty answer instead of failing here; it then shows up as an
        // extra entry in asked.
        co_return pages.isEmpty() ? GameHistoryMessages{} : pages.takeFirst();
    };
    auto* view = new GameHistoryView(load, {}, u"ann"_s, &window_, &window_);
    view->resize(500, 600);
    view->show();
    // Pages load in a chain through the event loop, so the test waits for a state in which
    // something was loaded, nothing is loading and no cursor is left.
    ASSERT_TRUE(
        testing::spinUntil([&] { return !view->loading() && !view->nextBefore() && view->loaded(); }));
    // The first request has no cursor. The empty page still leads to 30, the next one to 20, and
    // the third page's 20 is not followed, as that would ask for the same page for ever.
    EXPECT_EQ(asked, (QList<std::optional<qint64>>{std::nullopt, 30, 20}));
    // "a" arrives three times, twice in one page and once in the next, and is kept once at its
    // first place.
    ASSERT_EQ(view->items().size(), 2);
    EXPECT_EQ(view->items()[0].messageId, u"a"_s);
    EXPECT_EQ(view->items()[1].messageId, u"b"_s);
    // Gives a request that was queued late the chance to run before the count is checked again.
    QCoreApplication::processEvents();
    EXPECT_EQ(asked.size(), 3) << "a repeated cursor ends the paging";
}

TEST_F(GamesViewsTest, HistoryTilesTellEachGamesStateAndWhen) {
    const QLocale en(QLocale::English);
    const FarkleGame won =
        *gameMessage({{"status"_L1, u"won"_s},
                      {"winner"_L1, u"zed"_s},
                      {"players"_L1, QJsonArray{player(u"ann"_s, 300), player(u"bo"_s, 900)}},
                      {"last"_L1, QJsonObject{{"event"_L1, u"won"_s}, {"total"_L1, 2050}}}})
             .game;
    EXPECT_EQ(gameHistoryStatus(won, u"ann"_s, l10n(), en).text, u"Unknown User won with 2,050."_s);
    // Scores are shown from the highest down, so bo comes first although ann has the first seat.
    // The lobby below has no scores to show and lists the players in seat order.
    EXPECT_EQ(gameHistoryPlayers(won, l10n(), en), u"BO 900 · ANN 300"_s);
    const FarkleGame lobby = *gameMessage({}).game;
    EXPECT_EQ(gameHistoryPlayers(lobby, l10n(), en), u"ANN · BO"_s);
    EXPECT_EQ(gameHistoryStatus(lobby, u"ann"_s, l10n(), en).text,
              u"Waiting to start · 2 of 6 seats taken."_s);
    const FarkleGame turn = *gameMessage({{"status"_L1, u"turn"_s}, {"turn"_L1, 1}}).game;
    // Seat 1 is bo, who is also the viewer, hence "your turn".
    EXPECT_EQ(gameHistoryStatus(turn, u"bo"_s, l10n(), en).text, u"In progress · your turn"_s);
    const FarkleGame left =
        *gameMessage({{"status"_L1, u"ended"_s}, {"last"_L1, QJsonObject{{"event"_L1, u"left"_s}}}}).game;
    EXPECT_EQ(gameHistoryStatus(left, u"bo"_s, l10n(), en).text, l10n().gameHistoryEndedLeft());
    // All starting times below are counted from this fixed moment: an hour earlier is the same day
    // and shows the time, a day earlier shows the date without a year, and a year earlier adds the
    // year.
    const QDateTime now(QDate(2026, 5, 10), QTime(15, 0));
    const QString today = gameHistoryStarted(now.addSecs(-3600), now, en);
    // The space between the time and "PM" differs with the version of the locale data, so only the
    // two ends are compared.
    EXPECT_TRUE(today.startsWith(u"2:00"_s) && today.endsWith(u"PM"_s)) << today.toStdString();
    EXPECT_EQ(gameHistoryStarted(now.addDays(-1), now, en), u"May 9"_s);
    EXPECT_EQ(gameHistoryStarted(now.addYears(-1), now, en), u"May 10, 2025"_s);
    // Other locales in their own order and clock.
    const QLocale de(u"de"_s);
    EXPECT_EQ(gameHistoryStarted(now.addSecs(-3600), now, de), u"14:00"_s);
    EXPECT_EQ(gameHistoryStarted(now.addDays(-1), now, de), u"9. Mai"_s);
    EXPECT_EQ(gameHistoryStarted(now.addYears(-1), now, de), u"10. Mai 2025"_s);
}

TEST_F(GamesViewsTest, TheBackChipLeadsToTheNewerGameAndShowsWhenItIsOutOfView) {
    const QJsonObject myTurn{{"status"_L1, u"turn"_s}, {"turn"_L1, 0}};
    Message older = gameMessage(myTurn, u"old"_s);
    Message text;
    text.messageId = u"t1"_s;
    Message newer = gameMessage(myTurn, u"new"_s);
    Message deleted = gameMessage(myTurn, u"del"_s);
    // The last message in the list and also ann's turn, so it would be chosen if deleted messages
    // were not skipped.
    deleted.deleted = true;
    const QList<Message> messages{older, text, newer, deleted};
    const auto turn = GameBackChip::myTurn(messages, u"ann"_s);
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->message.messageId, u"new"_s);
    // An index into the messages as passed, counting the plain text message at 1 as well.
    EXPECT_EQ(turn->position, 2);
    EXPECT_FALSE(GameBackChip::myTurn(messages, u"bo"_s));
    EXPECT_FALSE(GameBackChip::myTurn(messages, std::nullopt));
    // The 2 % edges on both ends.
    using P = GameBackChip::ItemPosition;
    // An item's position is its row and its two edges as fractions of the visible height. Row 5
    // ends at exactly 0.02 and does not count as seen, while 0.021 does; at the other end 0.98
    // does not and 0.979 does. Row 4 is in view here but is not the row asked about.
    EXPECT_FALSE(GameBackChip::onScreen({P{4, 0.9, 1.2}, P{5, -0.3, 0.02}}, 5));
    EXPECT_TRUE(GameBackChip::onScreen({P{5, -0.3, 0.021}}, 5));
    EXPECT_FALSE(GameBackChip::onScreen({P{5, 0.98, 1.2}}, 5));
    EXPECT_TRUE(GameBackChip::onScreen({P{5, 0.979, 1.2}}, 5));

    auto* chip = new GameBackChip(&window_, u"ann"_s, {});
    // Translates a message id into the row of the list, which need not match its index in
    // messages: "new" is at index 2 but in row 7. -1 means that the list has no such row.
    chip->setRowIndexOf([](const QString& id) { return id == u"new"_s ? 7 : -1; });
    chip->setMessages(messages);
    EXPECT_FALSE(chip->shows()) << "no row laid out yet";
    // The game's own row is in view, so there is no need to lead the user to it. With just row 2
    // in view, as below, the chip appears.
    chip->setPositions({P{7, 0.2, 0.5}});
    EXPECT_FALSE(chip->shows());
    chip->setPositions({P{2, 0.2, 0.5}});
    EXPECT_TRUE(chip->shows());
    EXPECT_EQ(chip->target()->messageId, u"new"_s);
    // A game whose row the list hides (its starter is blocked) leads nowhere: no chip.
    chip->setRowIndexOf([](const QString&) { return qsizetype(-1); });
    EXPECT_FALSE(chip->shows()) << "the chip leads to a game the list does not show";
    chip->setRowIndexOf([](const QString& id) { return id == u"new"_s ? 7 : -1; });
    // Replacing the lookup is enough to update the chip; messages and positions stay as they were.
    EXPECT_TRUE(chip->shows());
    // The turn passes on: the chip goes.
    chip->setMessages(
        {older.copyWith({.game = *gameMessage({{"status"_L1, u"turn"_s}, {"turn"_L1, 1}}).game})});
    EXPECT_FALSE(chip->shows());
}

TEST_F(GamesViewsTest, DiceWaitForTheirAtlasThenThrowTheWholeThrow) {
    // Lets the test decide when the atlas is ready, so that the time spent waiting can be checked
    // apart from the throw itself.
    async::Completer<std::shared_ptr<const DiceFaceAtlas>> baked;
    int asked = 0;
    DiceAtlasSource atlases;
    // Nothing is at hand at once, which forces the dice to ask through atlasFor.
    atlases.peek = [](const DiceFaceAtlasKey&) { return std::shared_ptr<const DiceFaceAtlas>(); };
    atlases.atlasFor = [&](DiceFaceAtlasKey key,
                           DiceThemeSpec) -> QCoro::Task<std::shared_ptr<const DiceFaceAtlas>> {
        ++asked;
        EXPECT_EQ(key.sides, 6);
        EXPECT_EQ(key.tile, DiceRollView::atlasTileFor(6));
        // Kept as a local of the coroutine, so the result lives on in its frame while it is
        // suspended.
        const async::SharedResult<std::shared_ptr<const DiceFaceAtlas>> ready = baked.result();
        co_return co_await ready;
    };
    FarkleDiceInput in;
    in.faces = {1, 2, 3, 4, 5, 6};
    in.tumble = true;
    auto* dice = new FarkleDice(in, &window_, &clock_, atlases);
    EXPECT_FALSE(dice->drawable());
    // Time that passes during the wait must not count towards the throw, or the dice would appear
    // in the middle of it or already at rest.
    clock_.advance(2000);
    EXPECT_FALSE(dice->throwStarted()) << "nothing is thrown before it can be drawn";
    baked.complete(std::make_shared<DiceFaceAtlas>());
    // The dice take up the atlas within complete(); no event loop runs in between.
    EXPECT_TRUE(dice->drawable());
    EXPECT_FALSE(dice->plainPath());
    EXPECT_EQ(dice->throwAt(), 0.0);
    // One millisecond short of the end the throw is still under way, and the next one brings it to
    // exactly 1.
    clock_.advance(FarkleDice::kThrowMs - 1);
    EXPECT_LT(dice->throwAt(), 1.0);
    clock_.advance(1);
    EXPECT_EQ(dice->throwAt(), 1.0);
    // A new face list of the same theme asks for nothing.
    in.faces = {6, 6};
    dice->setInput(in);
    EXPECT_EQ(asked, 1);

    // An atlas that cannot be made: the plain path draws the faces, and the throw runs.
    DiceAtlasSource none;
    none.atlasFor = [](DiceFaceAtlasKey, DiceThemeSpec) -> QCoro::Task<std::shared_ptr<const DiceFaceAtlas>> {
        // A null atlas is a finished answer, not a reason to keep waiting. The dice must then
        // switch to the plain path and not stay undrawable.
        co_return std::shared_ptr<const DiceFaceAtlas>();
    };
    auto* plain = new FarkleDice(in, &window_, &clock_, none);
    EXPECT_TRUE(plain->drawable());
    EXPECT_TRUE(plain->plainPath());
    EXPECT_TRUE(plain->throwStarted());
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared first; otherwise leftover pixels
    // would be counted as ink.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        plain->paintDie(painter, 0, 1.0);
    }
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 0;
    // The limit is low against the 3,600 pixels of the image: it tells a drawn die from an empty
    // one and does not fix its look.
    EXPECT_GT(inked, 200) << "the die is drawn, not left blank";

    // Without tumbling the dice are at rest at once.
    FarkleDiceInput still = in;
    still.tumble = false;
    EXPECT_EQ((new FarkleDice(still, &window_, &clock_, none))->throwAt(), 1.0);
}

TEST_F(GamesViewsTest, PickedDiceRiseWithinTheirEaseAndDimmedDiceRefuseTaps) {
    DiceAtlasSource none;
    none.atlasFor = [](DiceFaceAtlasKey, DiceThemeSpec) -> QCoro::Task<std::shared_ptr<const DiceFaceAtlas>> {
        co_return std::shared_ptr<const DiceFaceAtlas>();
    };
    QList<int> taps;
    FarkleDiceInput in;
    in.faces = {1, 2, 5};
    // A position in faces, so this dims the die that shows 2.
    in.dimmed = {1};
    in.onTap = [&](int i) { taps.append(i); };
    // Gets the face value and not the position: die 1 is read out as "Die showing 2".
    in.labelOf = [this](int v) { return l10n().farkleDie(v); };
    auto* dice = new FarkleDice(in, &window_, &clock_, none);
    auto* dimmed = dice->findChild<QWidget*>(u"farkle-die-1"_s);
    ASSERT_NE(dimmed, nullptr);
    EXPECT_FALSE(dimmed->isEnabled());
    EXPECT_EQ(dimmed->accessibleName(), u"Die showing 2"_s);
    // Both dice get the same event, so the difference in taps comes from the dimming alone.
    for (int i : {0, 1}) {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dice->findChild<QWidget*>(u"farkle-die-"_s + QString::number(i)),
                                    &release);
    }
    EXPECT_EQ(taps, QList<int>{0});
    // A tap just reports the position. The pick shows once the owner passes it back in the next
    // input.
    in.selected = {0};
    dice->setInput(in);
    EXPECT_EQ(dice->pickAt(0), 0.0);
    clock_.advance(60);
    // More than half the way after 60 of 120 ms: the ease is quick at first and slows towards the
    // end.
    EXPECT_GT(dice->pickAt(0), 0.5);
    clock_.advance(60);
    EXPECT_EQ(dice->pickAt(0), 1.0);

    // For assistive technology each die is a button: checked while picked, disabled while dimmed.
    QAccessibleInterface* picked =
        QAccessible::queryAccessibleInterface(dice->findChild<QWidget*>(u"farkle-die-0"_s));
    QAccessibleInterface* refused = QAccessible::queryAccessibleInterface(dimmed);
    ASSERT_TRUE(picked && refused);
    EXPECT_EQ(picked->role(), QAccessible::Button);
    EXPECT_TRUE(picked->state().checked);
    EXPECT_EQ(refused->role(), QAccessible::Button);
    EXPECT_TRUE(refused->state().disabled);
    EXPECT_FALSE(refused->state().checked);
    picked->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    refused->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // One entry comes from the mouse and one from the accessible press. The dimmed die has added
    // none, so both ways obey the same refusal.
    EXPECT_EQ(taps, (QList<int>{0, 0}));

    // Dimming fades to half opacity over the same ease.
    in.dimmed = {1, 2};
    dice->setInput(in);
    EXPECT_EQ(dice->dimAt(1), 1.0) << "dimmed from the start";
    // Newly dimmed, so it starts from full brightness, whereas die 1 was dimmed from its first
    // input and has nothing to fade.
    EXPECT_EQ(dice->dimAt(2), 0.0);
    clock_.advance(60);
    EXPECT_GT(dice->dimAt(2), 0.5);
    EXPECT_LT(dice->dimAt(2), 1.0);
    clock_.advance(60);
    EXPECT_EQ(dice->dimAt(2), 1.0);

    // A row of pictures: each die is a graphic with its label.
    FarkleDiceInput pictures;
    pictures.faces = {3};
    pictures.labelOf = in.labelOf;
    auto* shown = new FarkleDice(pictures, &window_, &clock_, none);
    QAccessibleInterface* picture =
        QAccessible::queryAccessibleInterface(shown->findChild<QWidget*>(u"farkle-die-0"_s));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->role(), QAccessible::Graphic);
    EXPECT_EQ(picture->text(QAccessible::Name), u"Die showing 3"_s);
}

TEST_F(GamesViewsTest, RefusalCodesReadAsTheirTexts) {
    // Several codes may share a text, as "offline" and "unavailable" do. Codes are matched by
    // exact case: "Full" is not "full" and gets the general text, as "server_error" does.
    const QList<std::pair<QString, QString>> cases{
        {u"game_running"_s, l10n().farkleRefusedRunning()},
        {u"not_your_turn"_s, l10n().farkleRefusedNotYourTurn()},
        {u"full"_s, l10n().farkleRefusedFull()},
        {u"started"_s, l10n().farkleRefusedStarted()},
        {u"over"_s, l10n().farkleRefusedOver()},
        {u"not_here"_s, l10n().farkleRefusedNotHere()},
        {u"keep_doesnt_score"_s, l10n().farkleHintDontScore()},
        {u"games_off"_s, l10n().farkleRefusedOff()},
        {u"offline"_s, l10n().farkleOffline()},
        {u"unavailable"_s, l10n().farkleOffline()},
        {u"server_error"_s, l10n().somethingWentWrong()},
        {u"Full"_s, l10n().somethingWentWrong()},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(gameRefusalText(l10n(), code), text) << code.toStdString();
    }
}

TEST_F(GamesViewsTest, TheGuidesPointsFollowTheRules) {
    // Each row's example dice are scored by the rules themselves, so a change of the rules that
    // leaves the guide behind fails here.
    for (const FarkleGuideRow& row : farkleGuideRows()) {
        // The score is optional and is dereferenced on the next line, so a row whose dice do not
        // score has to stop the test first.
        ASSERT_TRUE(farkleScore(row.faces).has_value()) << row.name.toStdString();
        EXPECT_EQ(farkleGuidePoints(row), *farkleScore(row.faces));
    }
    EXPECT_TRUE(farkleGuideLabel(FarkleGuideScore::threeOfAKind, l10n()).endsWith(u"100"_s));
    auto* guide = new FarkleGuide(&window_, &window_);
    auto* points = guide->findChild<QLabel*>(u"farkle-guide-points-threePairs"_s);
    ASSERT_NE(points, nullptr);
    // The expected text is formatted with the default locale instead of being written out, so the
    // separator in 1500 matches on machines with other settings.
    EXPECT_EQ(points->text(), QLocale().toString(1500));
    EXPECT_NE(guide->findChild<QWidget*>(u"farkle-guide-score-straight"_s), nullptr);
}

}  // namespace
}  // namespace zt
