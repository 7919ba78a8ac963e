// The games views as they look, for checking by eye (ZT_LOOK_DIR keeps the pictures): Farkle cards
// in a 900 px chat's message list (the lobby for the host, a seated player, a watcher, an outsider and
// a full table; my turn picking and at hot dice; another's turn; after a farkle; won; cancelled), the
// games sheet at 519 and 520 px, the history, the guide and the back chip, in light and dark. The
// checks here only make sure something of each was drawn.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMouseEvent>

#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/painted_list.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/games/data/games_service.h"
#include "features/games/presentation/farkle_card.h"
#include "features/games/presentation/farkle_card_views.h"
#include "features/games/presentation/farkle_guide.h"
#include "features/games/presentation/game_back_chip.h"
#include "features/games/presentation/game_history_sheet.h"
#include "features/games/presentation/games_sheet.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

QJsonObject player(const QString& id, const QString& name, int score = 0) {
    return QJsonObject{{"user_id"_L1, id}, {"name"_L1, name}, {"score"_L1, score}};
}
QJsonArray faces(std::initializer_list<int> list) {
    QJsonArray out;
    for (int f : list) {
        out.append(f);
    }
    return out;
}

// Starts from a full Farkle lobby and lays `fields` over it key by key. A key given replaces the
// whole default value, so passing "players" swaps the array instead of adding to it. The object
// goes through FarkleGame::tryFromJson, so the fixtures must keep to the wire format that parser
// accepts. `at` is in seconds since the epoch, not milliseconds.
Message game(const QString& id, QJsonObject fields, qint64 at) {
    QJsonObject g{{"kind"_L1, u"farkle"_s},
                  {"rev"_L1, 2},
                  {"status"_L1, u"lobby"_s},
                  {"target"_L1, 5000},
                  {"started_by"_L1, u"me"_s},
                  {"seed"_L1, 4242},
                  {"players"_L1, QJsonArray{player(u"me"_s, u"Ann"_s, 1250), player(u"bo"_s, u"Bo"_s, 3400),
                                            player(u"cy"_s, u"Cyrus the Long-Named"_s, 600)}}};
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        g.insert(it.key(), it.value());
    }
    Message m;
    m.messageId = id;
    m.chatId = u"c1"_s;
    m.userId = u"me"_s;
    m.content = u"Farkle"_s;
    m.createdAt = QDateTime::fromSecsSinceEpoch(at);
    m.game = FarkleGame::tryFromJson(g);
    return m;
}

// One run of the suite: the file name, without its ending, of a theme under assets/themes. It also
// ends the picture names and names the test instance.
struct Look {
    const char* theme;
};

// Everything drawn hangs under host_, which carries the theme and the language. The cards keep raw
// pointers to games_ and clock_, so those two have to outlive the widgets.
class GamesLookTest : public ::testing::TestWithParam<Look> {
protected:
    void SetUp() override {
        QFile file(testing::testDataDir() + u"/../../assets/themes/"_s + QLatin1String(GetParam().theme) +
                   u".json"_s);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        theme_ = ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object()));
        host_ = std::make_unique<QWidget>();
        ThemeScope::install(host_.get(), theme_);
        // Owned by host_ through its parent argument, so nothing deletes it by hand.
        new LocalizationScope(u"en", host_.get());
        host_->setAutoFillBackground(true);
        host_->resize(900, 1000);
        // The sender answers true at once and passes nothing on, so no test here depends on a
        // connection.
        games_ = std::make_unique<GamesService>(
            [](QString, QString, QString, QString, QString) -> QCoro::Task<bool> { co_return true; }, clock_);
        // The same id as the "me" in the players and in started_by; the cards shown to "me" rely
        // on that match.
        games_->setCurrentUserId(u"me"_s);
    }
    // host_ goes here, with the widgets still under it, while games_ and clock_ still exist.
    void TearDown() override {
        ThemeScope::install(host_.get(), nullptr);
        host_.reset();
    }
    QString name(const QString& what) const { return what + u"_"_s + QLatin1String(GetParam().theme); }
    // Checks that the widget gives a picture and writes it only when ZT_LOOK_DIR is set. With the
    // dark theme, "farkle_won" becomes farkle_won_zantux_dark.png in that directory, which is made
    // if needed.
    void keep(QWidget* w, const QString& what) {
        const QImage image = w->grab().toImage();
        EXPECT_FALSE(image.isNull()) << what.toStdString();
        const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(dir + u"/"_s + name(what) + u".png"_s);
        }
    }
    // The inputs are set before the size, because the height asked for depends on what the card
    // shows. host_ has no layout, so the card keeps the size given here.
    FarkleCard* card(const Message& m, const QString& me, QWidget* parent) {
        FarkleCardServices services;
        services.games = games_.get();
        services.clock = &clock_;
        auto* c = new FarkleCard(services, parent);
        c->setInputs(m, me, {}, false);
        c->resize(FarkleCard::kMaxWidth, c->heightForWidth(FarkleCard::kMaxWidth));
        return c;
    }

    async::FakeClock clock_;
    std::shared_ptr<const ToolkitTheme> theme_;
    std::unique_ptr<QWidget> host_;
    std::unique_ptr<GamesService> games_;
};

TEST_P(GamesLookTest, FarkleCardsInAChat) {
    // The messages are five minutes old and the turn ends 125 seconds ahead, both by the fake
    // clock, so the timers look the same in each run.
    const qint64 at = clock_.nowMs() / 1000 - 300;
    const QDateTime ends = clock_.now().addSecs(125);
    const QJsonObject turn{
        {"status"_L1, u"turn"_s}, {"turn_ends_at"_L1, ends.toSecsSinceEpoch()}, {"roll"_L1, 3}};
    // Takes `base` by value, so the shared `turn` stays as it is for the next shot. On equal keys
    // `more` wins.
    auto with = [](QJsonObject base, QJsonObject more) {
        for (auto it = more.begin(); it != more.end(); ++it) {
            base.insert(it.key(), it.value());
        }
        return base;
    };
    // Replaces the three default players, all with scores, by two at zero. "zed" is in neither
    // list, which makes that viewer an outsider, and with "seats" at 2 the table is full.
    const QJsonArray two{player(u"me"_s, u"Ann"_s), player(u"bo"_s, u"Bo"_s)};
    struct Shot {
        QString what;
        Message message;
        QString me;
    };
    // The order matters further down: index 2 is reused for the watcher's lobby, and indexes 4 to
    // 7, the four running turns, become the rows of the chat.
    const QList<Shot> shots{
        {u"lobby_host"_s, game(u"l1"_s, {{"players"_L1, two}}, at), u"me"_s},
        {u"lobby_seated"_s, game(u"l2"_s, {{"players"_L1, two}}, at), u"bo"_s},
        {u"lobby_outsider"_s, game(u"l3"_s, {{"players"_L1, two}}, at), u"zed"_s},
        {u"lobby_full"_s, game(u"l4"_s, {{"players"_L1, two}, {"seats"_L1, 2}}, at), u"zed"_s},
        {u"my_turn"_s,
         game(u"t1"_s,
              with(turn,
                   {{"dice"_L1, faces({1, 5, 3, 3, 3, 6})}, {"kept"_L1, faces({5})}, {"turn_points"_L1, 50}}),
              at),
         u"me"_s},
        {u"my_turn_hot_dice"_s,
         game(u"t2"_s,
              with(turn, {{"dice"_L1, faces({1, 1, 1, 5, 5, 5})},
                          {"kept"_L1, faces({1, 1, 5, 5, 5, 1})},
                          {"turn_points"_L1, 1600}}),
              at),
         u"me"_s},
        {u"their_turn"_s, game(u"t3"_s, with(turn, {{"turn"_L1, 1}, {"dice"_L1, faces({2, 2, 4, 6})}}), at),
         u"me"_s},
        {u"after_farkle"_s,
         game(u"t4"_s,
              with(turn, {{"turn"_L1, 0},
                          {"last"_L1, QJsonObject{{"event"_L1, u"farkled"_s},
                                                  {"user_id"_L1, u"bo"_s},
                                                  {"points"_L1, 450},
                                                  {"dice"_L1, faces({2, 3, 4, 6})}}}}),
              at),
         u"me"_s},
        {u"won"_s, game(u"w1"_s, {{"status"_L1, u"won"_s}, {"winner"_L1, u"bo"_s}}, at), u"me"_s},
        {u"cancelled"_s, game(u"x1"_s, {{"status"_L1, u"cancelled"_s}}, at), u"me"_s},
    };
    host_->show();
    for (const Shot& shot : shots) {
        FarkleCard* c = card(shot.message, shot.me, host_.get());
        c->show();
        if (shot.what == u"my_turn"_s) {
            // Pick the 1 and the three 3s.
            for (int i : {0, 2, 3, 4}) {
                // The index is the die's place in the roll, not its face. Of 1, 5, 3, 3, 3, 6 the
                // places 0, 2, 3 and 4 hold the 1 and the three 3s.
                auto* die = c->rolledDice()->findChild<QWidget*>(u"farkle-die-"_s + QString::number(i));
                ASSERT_NE(die, nullptr);
                QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton,
                                    Qt::NoButton, Qt::NoModifier);
                // Delivered before the call returns, so the event can live on the stack.
                QCoreApplication::sendEvent(die, &release);
            }
            // The card was given the fake clock, which stands still until it is advanced; 200 ms
            // pass before the card is read and drawn.
            clock_.advance(200);
            // The 1 counts 100 and the three 3s count 300, which makes 400; four of the six dice
            // are kept, so two are left to roll.
            EXPECT_EQ(c->model().roll.text, u"Keep 400, roll 2"_s);
        }
        keep(c, u"farkle_"_s + shot.what);
        delete c;
    }
    // The watcher's lobby.
    games_->watch(u"l3"_s);
    // Same message and viewer as the outsider's shot. It is drawn after the loop because watch()
    // changes the service's state, which would otherwise show in the outsider's picture.
    FarkleCard* watcher = card(shots[2].message, u"zed"_s, host_.get());
    keep(watcher, u"farkle_lobby_watcher"_s);

    // The same cards as rows of a 900 px chat.
    MessageListView::Config config;
    config.me = u"me"_s;
    config.chatId = u"c1"_s;
    FarkleCardServices services;
    services.games = games_.get();
    services.clock = &clock_;
    config.gameCards = std::make_shared<FarkleCardViews>(services);
    auto* list = new MessageListView(config, clock_, host_.get());
    list->resize(900, 1000);
    MessagesState state;
    state.status = MessagesStatus::success;
    // Takes my turn, hot dice, their turn and after the farkle, by position in `shots`.
    for (const Shot& shot : shots.mid(4, 4)) {
        state.messages.append(shot.message);
    }
    list->setState(state);
    list->show();
    // The condition is never true, so this simply runs the event loop for 100 ms to let the list
    // lay out and fill its rows.
    testing::spinUntil([] { return false; }, 100);
    keep(list, u"farkle_chat_900"_s);

    // A lower bound only: four messages went in, and how many cards are bound may depend on how
    // many rows fit in 1000 px.
    EXPECT_GE(list->list().boundEmbeds().size(), 2);
}

TEST_P(GamesLookTest, SheetsHistoryGuideAndChip) {
    host_->show();
    GamesSheetServices services;
    services.games = games_.get();
    // These are available widths on either side of the step from two columns to three. The sheet
    // is made 32 px wider for its 16 px margins, so 519 gives two tiles of 254.5 px and 520 gives
    // three of about 166.7 px.
    for (int width : {519, 520}) {
        auto* sheet = new GamesSheet(u"c1"_s, services, {}, host_.get(), host_.get());
        sheet->resize(width + 32, 420);
        sheet->show();
        QCoreApplication::processEvents();
        keep(sheet, u"games_sheet_"_s + QString::number(width));
        if (width == 520) {
            sheet->showSetup();
            // sizeHint() is already the setup page's full height while the sheet is still growing,
            // so the picture does not depend on how far the animation has come.
            sheet->resize(width + 32, sheet->sizeHint().height());
            QCoreApplication::processEvents();
            keep(sheet, u"farkle_setup"_s);
        }
        delete sheet;
    }
    const qint64 at = clock_.nowMs() / 1000;
    // The ages are 10 minutes, 25 hours, 400 days and 3 days, so the rows have to write both
    // recent and old dates.
    QList<Message> page{game(u"h1"_s, {{"status"_L1, u"turn"_s}}, at - 600),
                        game(u"h2"_s, {{"status"_L1, u"won"_s}, {"winner"_L1, u"bo"_s}}, at - 90000),
                        game(u"h3"_s, {}, at - 400 * 86400),
                        game(u"h4"_s, {{"status"_L1, u"cancelled"_s}}, at - 3 * 86400)};
    GameHistoryLoader load = [page](std::optional<qint64>) -> QCoro::Task<GameHistoryMessages> {
        co_return GameHistoryMessages{page, std::nullopt};
    };
    auto* history = new GameHistoryView(load, {}, u"me"_s, host_.get(), host_.get());
    history->resize(560, 700);
    history->show();
    // The loader is a coroutine, so the rows are waited for before the picture is taken.
    ASSERT_TRUE(testing::spinUntil([&] { return history->loaded(); }));
    QCoreApplication::processEvents();
    keep(history, u"game_history"_s);
    auto* guide = new FarkleGuide(host_.get(), host_.get());
    guide->resize(560, 1600);
    // The content is first given its own full height and the guide is then fitted to it, so the
    // whole text is in one picture with nothing left to scroll.
    guide->widget()->resize(560, guide->widget()->sizeHint().height());
    guide->resize(560, guide->widget()->height());
    guide->show();
    QCoreApplication::processEvents();
    keep(guide, u"farkle_guide"_s);
    auto* chip = new GameBackChip(host_.get(), u"me"_s, {});
    chip->setMessages({game(u"t9"_s, {{"status"_L1, u"turn"_s}}, at)});
    chip->setPositions({{5, 0.1, 0.3}});
    ASSERT_TRUE(chip->shows());
    keep(chip, u"farkle_back_chip"_s);
}

// Runs each test once per theme. The theme becomes part of the test's name, where GoogleTest takes
// only letters, digits and underscores, so a theme file with a hyphen would need another name
// here.
INSTANTIATE_TEST_SUITE_P(Themes, GamesLookTest, ::testing::Values(Look{"zantux"}, Look{"zantux_dark"}),
                         [](const ::testing::TestParamInfo<Look>& info) {
                             return std::string(info.param.theme);
                         });

}  // namespace
}  // namespace zt
