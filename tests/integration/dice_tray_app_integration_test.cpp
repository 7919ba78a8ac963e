// The dice tray and studio in the whole application against the stand-in, in a real window, as a new
// user would go: open the tray from the composer's menu, build and roll 2d6+3; open the tray again,
// go to the studio, paint a theme from a description (it takes the stand-in several polls), come
// back with it selected and roll with it: the roll message carries the theme's id.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/ai_consent/ai_consent_gates.h"
#include "core/widgets/painted_list.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/presentation/pane/chats_tab.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat/presentation/widgets/message_input_bar.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/dice/presentation/screens/dice_studio_rows.h"
#include "features/dice/presentation/screens/dice_theme_studio_screen.h"
#include "features/dice/presentation/widgets/dice_tray_parts.h"
#include "features/dice/presentation/widgets/dice_tray_sheet.h"
#include "features/home/main_navigation_screen.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/dice_state.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/profile_preferences_state.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

class DiceTrayAppTest : public zt::testing::WholeAppTest {
protected:
    void seed() {
        // Ten minutes ago, in seconds; m1 is placed 60 s after it, so the chat already has a
        // message older than any roll.
        const qint64 at = QDateTime::currentSecsSinceEpoch() - 600;
        const QJsonArray people{QJsonObject{{"user_id"_L1, user_->sub},
                                            {"username"_L1, u"ann"_s},
                                            {"role"_L1, u"owner"_s},
                                            {"joined_at"_L1, at},
                                            {"is_active"_L1, true}}};
        service_.state<fake::ChatsState>().chats[u"c1"_s] = QJsonObject{
            {"chat_id"_L1, u"c1"_s},    {"title"_L1, u"Dice night"_s}, {"created_by"_L1, user_->sub},
            {"created_at"_L1, at},      {"updated_at"_L1, at},         {"max_participants"_L1, 5},
            {"participants"_L1, people}};
        service_.state<fake::MessagesState>().chats[u"c1"_s] = {
            QJsonObject{{"message_id"_L1, u"m1"_s},
                        {"chat_id"_L1, u"c1"_s},
                        {"user_id"_L1, user_->sub},
                        {"username"_L1, u"ann"_s},
                        {"content"_L1, u"Who brought the dice?"_s},
                        {"message_type"_L1, u"ic"_s},
                        {"created_at"_L1, at + 60}}};
        // An adult who chose AI features and gave the one-time consent.
        service_.state<fake::ProfilePreferencesState>().documents[user_->sub] = QJsonObject{
            {"ai_features"_L1, true}, {"content_filter"_L1, true}, {"birthdate"_L1, u"1990-01-01"_s}};
        // The settings above are held by the service, but the consent is read from local
        // preferences, under a key made from the user's id. Both are needed for the studio to
        // paint from a description.
        preferences_->setBool(AiConsent::keyFor(user_->sub), true);
        // Keeps the job unfinished for two fetches, which gives the test time to see the studio
        // generating before the theme arrives.
        service_.state<fake::DiceState>().pendingFetches = 2;
    }
    ChatDetailScreen* screen() { return view().findChild<ChatDetailScreen*>(); }
    template <typename T>
    T* shown(const QString& name = {}) {
        // A null name matches widgets of any name. Hidden ones are skipped, because a widget can
        // still be in the tree when it is no longer on show.
        for (T* w : view().findChildren<T*>(name)) {
            if (w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }
    void openChat(ChatsTab* tab) {
        PaintedList* rows = nullptr;
        ASSERT_TRUE(spinUntil(
            [&] {
                // The list whose model knows the chat's key is the one to click; others under the
                // same tab are passed over.
                for (PaintedList* l : tab->list()->findChildren<PaintedList*>())
                    if (l->model() && l->model()->indexOf(u"chat-row-c1"_s) >= 0)
                        rows = l;
                return rows != nullptr;
            },
            10000));
        // The row is painted, not a widget, so its rectangle gives the point to click in the
        // viewport.
        const QPoint rowAt = rows->rowRect(rows->model()->indexOf(u"chat-row-c1"_s)).center().toPoint();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rowAt);
        ASSERT_TRUE(spinUntil([&] { return screen() && screen()->listView(); }, 10000));
        // Waits for the seeded message, so the chat has loaded before the composer is used.
        ASSERT_TRUE(spinUntil([&] { return screen()->listView()->rowForMessageId(u"m1"_s) >= 0; }, 10000));
    }
    // The plus menu's dice entry; answers the tray once it is up.
    DiceTraySheet* openTray() {
        auto* bar = screen()->findChild<MessageInputBarState*>();
        // ASSERT macros cannot be used in a function that returns a value, so each step here
        // records the failure and then returns null for the caller to check.
        EXPECT_NE(bar, nullptr);
        if (!bar) {
            return nullptr;
        }
        QTest::mouseClick(bar->plusButton(), Qt::LeftButton);
        QWidget* entry = nullptr;
        // The menu appears some time after the click, so its entry is polled for; the condition
        // stores the widget as it finds it.
        EXPECT_TRUE(spinUntil([&] { return (entry = shown<QWidget>(u"composer-dice"_s)) != nullptr; }, 5000));
        if (!entry) {
            return nullptr;
        }
        QTest::mouseClick(entry, Qt::LeftButton);
        DiceTraySheet* tray = nullptr;
        // A visible tray may still be loading, and it is only ready for clicks once both
        // conditions hold.
        EXPECT_TRUE(
            spinUntil([&] { return (tray = shown<DiceTraySheet>()) != nullptr && !tray->loading(); }, 5000));
        return tray;
    }
    // The dice messages of the chat, as the stand-in keeps them.
    QList<QJsonObject> rolls() {
        QList<QJsonObject> found;
        for (const QJsonObject& m : service_.state<fake::MessagesState>().chats[u"c1"_s]) {
            // Ordinary messages such as m1 have no dice_roll object and are left out. The order is
            // that of the history, so index 0 is the first roll and index 1 the second.
            if (m.value("dice_roll"_L1).isObject()) {
                found.append(m.value("dice_roll"_L1).toObject());
            }
        }
        return found;
    }
};

TEST_F(DiceTrayAppTest, RollsFromTheTrayThenWithAThemePaintedInTheStudio) {
    seed();
    signInEarlier();
    startApp();
    view().resize(1300, 800);
    view().show();
    ASSERT_TRUE(spinUntil([&] { return view().findChild<MainNavigationScreen*>() != nullptr; }, 10000));
    ChatsTab* tab = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (tab = view().findChild<ChatsTab*>()) != nullptr; }, 10000));
    // A connected socket shows that the application has finished signing in to the service before
    // the chat is used.
    ASSERT_TRUE(spinUntil([&] { return !service_.sockets().clients().isEmpty(); }, 10000)) << "no socket";
    openChat(tab);

    DiceTraySheet* tray = openTray();
    ASSERT_NE(tray, nullptr);
    // Each click on the chip adds one six-sided die, so two give 2d6; the three clicks on plus
    // then raise the modifier from 0 to 3.
    QTest::mouseClick(tray->chip(6), Qt::LeftButton);
    QTest::mouseClick(tray->chip(6), Qt::LeftButton);
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(tray->plusButton(), Qt::LeftButton);
    }
    EXPECT_EQ(tray->rollButton()->text(), u"Roll 2d6+3"_s);
    QTest::mouseClick(tray->rollButton(), Qt::LeftButton);
    // Looks at the service's history, so it passes only once the roll has gone all the way there.
    ASSERT_TRUE(spinUntil([&] { return rolls().size() == 1; }, 10000));
    EXPECT_EQ(rolls()[0].value("notation"_L1).toString(), u"2d6+3"_s);
    EXPECT_TRUE(spinUntil([&] { return shown<DiceTraySheet>() == nullptr; }, 5000)) << "the tray closed";

    // Again: the tray remembers the roll; on to the studio to paint a theme.
    tray = openTray();
    // This is a newly opened tray; the pointer to the closed one has been replaced and must not be
    // used again.
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->notation(), u"2d6+3"_s) << "the chat's last notation";
    QTest::mouseClick(tray->strip()->studioTile(), Qt::LeftButton);
    DiceThemeStudioScreen* studio = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (studio = shown<DiceThemeStudioScreen>()) && !studio->loading(); }, 5000));
    // The studio's cells are painted inside a list, so the add cell is reached by its centre
    // point. No value means the cell is not laid out.
    const std::optional<QPoint> add = studio->cellCentre(u"dice-add"_s);
    ASSERT_TRUE(add);
    QTest::mouseClick(studio->list()->viewport(), Qt::LeftButton, {}, *add);
    QPushButton* describe = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (describe = shown<QPushButton>(u"dice-add-generate"_s)) != nullptr; }, 5000));
    QTest::mouseClick(describe, Qt::LeftButton);
    QLineEdit* words = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (words = shown<QLineEdit>(u"dice-generate-field"_s)) != nullptr; }, 5000));
    // Typed as key events, so the field reacts as it does to a user.
    QTest::keyClicks(words, u"molten gold"_s);
    QTest::mouseClick(shown<QPushButton>(u"dice-generate-go"_s), Qt::LeftButton);
    // Must be seen before the wait for the finished theme, since generating is a passing state.
    ASSERT_TRUE(spinUntil([&] { return studio->generating(); }, 10000)) << "the job starts";
    EXPECT_TRUE(studio->cell(u"dice-painting"_s));
    ASSERT_TRUE(spinUntil([&] { return !studio->catalog().custom.isEmpty(); }, 20000)) << "painted";
    // The id is made while painting, so it is read from the catalogue and carried through the
    // checks that follow.
    const QString painted = studio->catalog().custom.last().id;
    EXPECT_EQ(studio->selectedId(), painted) << "a new theme becomes the selection";
    QTest::mouseClick(studio->findChild<QToolButton*>(u"dice-studio-back"_s), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return shown<DiceThemeStudioScreen>() == nullptr; }, 5000));
    // The same sheet as before: the tray stayed open under the studio, so its dice are kept and
    // the pointer is still valid.
    ASSERT_EQ(tray, shown<DiceTraySheet>());
    EXPECT_EQ(tray->selectedThemeId(), painted);
    EXPECT_EQ(tray->headerTheme().id, painted);

    // No dice are picked again; the notation the tray remembered is rolled, now with the new
    // theme.
    QTest::mouseClick(tray->rollButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return rolls().size() == 2; }, 10000));
    EXPECT_EQ(rolls()[1].value("notation"_L1).toString(), u"2d6+3"_s);
    EXPECT_EQ(rolls()[1].value("theme_id"_L1).toString(), painted) << "the roll carries the theme";
}

}  // namespace
}  // namespace zt
