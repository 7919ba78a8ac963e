// Rolls and flips in the whole application against the stand-in, in a real window: with a chat open,
// another member rolls "2d6+3 fire" and flips a coin; each tumbles once on its face atlases and
// settles; the chat opened again in the next run shows both at rest. And the stand-in's artwork pictures
// reach the texture cache over its loopback address: a square one, a wide one, and one that stalls past the
// 8 s limit.

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "core/widgets/painted_list.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/pane/chats_tab.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat/presentation/widgets/message_row.h"
#include "features/coin/presentation/coin_flip_view.h"
#include "features/dice/presentation/painting/dice_caches.h"
#include "features/dice/presentation/widgets/dice_roll_view.h"
#include "features/home/main_navigation_screen.h"
#include "libs/async/fake_clock.h"
#include "libs/image_cache/cache_manager.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/dice_state.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/voice_events.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

class DiceRollsAppTest : public zt::testing::WholeAppTest {
protected:
    // With ZT_LOOK_DIR set, the window as it is now, for looking at.
    void keep(const QString& name) {
        const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            view().grab().save(dir + u"/dice_"_s + name + u".png"_s);
        }
    }

    void seed() {
        // In seconds, ten minutes back. The chat starts then and m1 follows at 60 s, so m1 is nine
        // minutes old and sorts before anything bob sends during the test.
        const qint64 at = QDateTime::currentSecsSinceEpoch() - 600;
        const QJsonArray people{QJsonObject{{"user_id"_L1, user_->sub},
                                            {"username"_L1, u"ann"_s},
                                            {"role"_L1, u"owner"_s},
                                            {"joined_at"_L1, at},
                                            {"is_active"_L1, true}},
                                QJsonObject{{"user_id"_L1, u"bob"_s},
                                            {"username"_L1, u"bob"_s},
                                            {"role"_L1, u"member"_s},
                                            {"joined_at"_L1, at},
                                            {"is_active"_L1, true}}};
        service_.state<fake::ChatsState>().chats[u"c1"_s] = QJsonObject{
            {"chat_id"_L1, u"c1"_s},    {"title"_L1, u"Dice night"_s}, {"created_by"_L1, user_->sub},
            {"created_at"_L1, at},      {"updated_at"_L1, at},         {"max_participants"_L1, 5},
            {"participants"_L1, people}};
        service_.state<fake::MessagesState>().chats[u"c1"_s] = {
            QJsonObject{{"message_id"_L1, u"m1"_s},
                        {"chat_id"_L1, u"c1"_s},
                        {"user_id"_L1, u"bob"_s},
                        {"username"_L1, u"bob"_s},
                        {"content"_L1, u"Ready when you are"_s},
                        {"message_type"_L1, u"ic"_s},
                        {"created_at"_L1, at + 60}}};
    }

    // What the stand-in does with bob's command: the service decides, keeps the message in the
    // chat's history and sends it to the members.
    void commandFromBob(const QString& name, const QString& args, const QString& messageId) {
        const std::optional<fake::DiceCommandResult> result =
            fake::diceCommand(service_, name, args, QJsonObject{{"chat_id"_L1, u"c1"_s}}, u"bob"_s);
        // ASSERT macros return from the function they stand in, which is why this helper and
        // openChat() return void.
        ASSERT_TRUE(result && result->error.isEmpty());
        QJsonObject m = fake::newMessageFrom(u"c1"_s, messageId, u"bob"_s, u"ic"_s,
                                             result->fields.value("content"_L1).toString());
        m.insert("username"_L1, u"bob"_s);
        // Every field of the command's result goes on top of the plain message, and insert()
        // replaces a key that is already there, so the result has the last word.
        for (auto it = result->fields.begin(); it != result->fields.end(); ++it)
            m.insert(it.key(), it.value());
        // The stored copy is what the second run loads; the one sent below is what the open chat
        // receives live. Both must be the same message for the two runs to be comparable.
        service_.state<fake::MessagesState>().chats[u"c1"_s].append(m);
        // The result must be above 0, so a client has to be connected by now; the test waits for
        // one before it sends.
        ASSERT_GT(fake::sendNewMessage(service_, m), 0);
    }

    // Looked up anew on each call, because a restart replaces the window's content. Null while no
    // chat is open.
    ChatDetailScreen* screen() { return view().findChild<ChatDetailScreen*>(); }

    // Opens c1 from its row in the chat list; the list shows m1.
    void openChat(ChatsTab* tab) {
        PaintedList* rows = nullptr;
        ASSERT_TRUE(spinUntil(
            [&] {
                // The list side can hold more than one PaintedList, so the right one is known by
                // its model containing the chat's key; indexOf() is negative where the key is
                // absent.
                for (PaintedList* l : tab->list()->findChildren<PaintedList*>())
                    if (l->model() && l->model()->indexOf(u"chat-row-c1"_s) >= 0)
                        rows = l;
                return rows != nullptr;
            },
            10000));
        // Rows are painted and have no widget of their own, so the click goes to the viewport at
        // the centre of the row's rectangle.
        const QPoint rowAt = rows->rowRect(rows->model()->indexOf(u"chat-row-c1"_s)).center().toPoint();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rowAt);
        ASSERT_TRUE(spinUntil([&] { return screen() && screen()->listView(); }, 10000));
        // Once m1 has a row the history is in, so messages sent after this arrive live instead of
        // being loaded with it.
        ASSERT_TRUE(spinUntil([&] { return screen()->listView()->rowForMessageId(u"m1"_s) >= 0; }, 10000));
    }
};

TEST_F(DiceRollsAppTest, ALiveRollAndFlipTumbleOnceAndShowSettledOnReopening) {
    seed();
    signInEarlier();
    startApp();
    view().resize(1300, 800);
    view().show();
    ASSERT_TRUE(spinUntil([&] { return view().findChild<MainNavigationScreen*>() != nullptr; }, 10000));
    ChatsTab* tab = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (tab = view().findChild<ChatsTab*>()) != nullptr; }, 10000));
    // The 1300 pixel width is there for this: the chat is expected to open in a pane beside the
    // list.
    ASSERT_TRUE(spinUntil([&] { return ChatPaneController::instance().isShowingPane(); }, 5000))
        << "two panes";
    ASSERT_TRUE(spinUntil([&] { return !service_.sockets().clients().isEmpty(); }, 10000)) << "no socket";
    openChat(tab);

    commandFromBob(u"roll"_s, u"2d6+3 fire"_s, u"roll1"_s);
    commandFromBob(u"flip"_s, u"call it"_s, u"flip1"_s);
    // Belongs to the list view of this run, so it has to be fetched again after the restart.
    const MessageRowKind* rows = &screen()->listView()->rowKind();
    ASSERT_TRUE(
        spinUntil([&] { return rows->rollViewAt(u"roll1"_s) && rows->coinViewAt(u"flip1"_s); }, 10000));
    // A shared pointer, so the roll can still be read after the application that showed it has
    // stopped.
    const std::shared_ptr<const DiceRollView> roll = rows->rollViewAt(u"roll1"_s);
    EXPECT_TRUE(roll->animates()) << "arrived live: it tumbles";
    // The arguments "2d6+3 fire" are split: the dice part becomes the notation and the rest the
    // label.
    EXPECT_EQ(roll->roll().notation, u"2d6+3"_s);
    EXPECT_EQ(roll->roll().label, u"fire"_s);
    EXPECT_TRUE(rows->coinViewAt(u"flip1"_s)->animates());
    // The condition is never true, so this simply keeps the event loop turning for 700 ms and the
    // picture below catches the throw partway.
    spinUntil([] { return false; }, 700);
    keep(u"tumbling_1300"_s);

    ASSERT_TRUE(
        spinUntil([&] { return rows->throwReported(u"roll1"_s) && rows->throwReported(u"flip1"_s); }, 15000))
        << "both settle and say so";
    EXPECT_TRUE(roll->ready());
    EXPECT_FALSE(roll->plainPath()) << "drawn from baked face atlases";
    keep(u"settled_1300"_s);

    // The app started again and the chat opened anew: the same messages, from the chat's history,
    // nothing thrown again.
    stopApp();
    startApp();
    view().resize(1300, 800);
    view().show();
    // The old tab went with the first run; the condition assigns the new one before openChat()
    // uses it.
    ASSERT_TRUE(spinUntil([&] { return (tab = view().findChild<ChatsTab*>()) != nullptr; }, 10000));
    ASSERT_TRUE(spinUntil([&] { return ChatPaneController::instance().isShowingPane(); }, 5000));
    openChat(tab);
    rows = &screen()->listView()->rowKind();
    ASSERT_TRUE(
        spinUntil([&] { return rows->rollViewAt(u"roll1"_s) && rows->coinViewAt(u"flip1"_s); }, 10000));
    EXPECT_FALSE(rows->rollViewAt(u"roll1"_s)->animates()) << "shown settled";
    EXPECT_FALSE(rows->coinViewAt(u"flip1"_s)->animates());
    // The total is decided by the service, so it is compared with the first run's view and not
    // with a fixed number.
    EXPECT_EQ(rows->rollViewAt(u"roll1"_s)->roll().total, roll->roll().total);
    keep(u"reopened_1300"_s);
}

TEST_F(DiceRollsAppTest, TheStandInsArtworkReachesTheTextureCache) {
    // Either the service starts now or it already has a port; the picture addresses below need
    // that port.
    ASSERT_TRUE(service_.start() || service_.httpPort() > 0);
    DiceTextureCache& textures = DiceTextureCache::instance();
    // The cache is one instance for the whole process, so it is emptied first and what another
    // test loaded cannot answer here.
    textures.resetForTests();
    QTemporaryDir dir;
    // Uses the application's own key, age and size limits, but stores in a temporary directory,
    // declared earlier so that it outlives the manager.
    image_cache::CacheManager downloads(
        {QString::fromLatin1(DiceTextureCacheManager::kKey), DiceTextureCacheManager::kStalePeriodSeconds,
         DiceTextureCacheManager::kMaxObjects},
        dir.path());
    async::FakeClock clock;
    textures.setDownloads(&downloads);
    textures.setClock(&clock);
    const QString base = u"http://127.0.0.1:%1/files/dice-art/"_s.arg(service_.httpPort());
    auto theme = [&](const QString& name) {
        // Starts from a built-in theme and changes only the id and the picture. Each picture gets
        // its own id, such as "custom:swirl.png", so the three requests are for three different
        // themes.
        DiceThemeSpec t = resolveDiceTheme(u"classic-ivory"_s);
        t.id = u"custom:"_s + name;
        t.textureUrl = base + name;
        return t;
    };

    const auto square = zt::testing::await(textures.artworkFor(theme(u"swirl.png"_s)));
    ASSERT_TRUE(square);
    EXPECT_EQ(square->colorMips.front().size(), QSize(256, 256));
    const auto wide = zt::testing::await(textures.artworkFor(theme(u"banner.png"_s)));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->colorMips.front().size(), QSize(512, 256));
    // Relief is kept square even for a wide picture: the colour is 512 by 256, the relief 256 by
    // 256.
    EXPECT_EQ(wide->reliefMips.front().size(), QSize(256, 256)) << "the top-left square";

    // Two levels of empty: no value means the task is still running, while a value holding a null
    // pointer means it finished without artwork.
    std::optional<std::shared_ptr<const DiceArtwork>> stalled;
    // A coroutine lambda without captures: the task is moved into the coroutine's own frame, and
    // only the result is a reference, to a variable that lives until the test ends.
    auto wait = [](QCoro::Task<std::shared_ptr<const DiceArtwork>> task,
                   std::optional<std::shared_ptr<const DiceArtwork>>& out) -> QCoro::Task<void> {
        out = co_await std::move(task);
    };
    // Not awaited on the spot, because the clock has to be moved while the fetch is under way.
    QCoro::Task<void> running = wait(textures.artworkFor(theme(u"stall.png"_s)), stalled);
    // The request must have reached the service before the clock moves, or the time could pass
    // before the fetch had begun.
    ASSERT_TRUE(spinUntil(
        [&] { return !service_.log().requests(u"GET"_s, u"/files/dice-art/stall.png"_s).empty(); }, 5000));
    // Moves the fake clock by the whole limit at once, so the test does not sit through it.
    clock.advance(DiceTextureCache::kFetchLimitMs);
    ASSERT_TRUE(spinUntil([&] { return stalled.has_value(); }, 5000));
    EXPECT_FALSE(*stalled) << "past 8 s: no artwork, the theme is drawn";
    // The cache was given pointers to the local download manager and clock, so it is reset before
    // they go out of scope.
    textures.resetForTests();
}

}  // namespace
}  // namespace zt
