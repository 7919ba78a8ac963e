// A theme picked at run time in the whole application against the stand-in, in a real window: every
// main screen is made in the light theme (the chats tab with a chat open beside the list, the World,
// friends, characters and profile tabs), then the dark theme is picked as the theme page picks it and
// each screen is looked at again, the theme page first, and so after going back to the light theme. Nothing
// the user sees may keep a colour of the theme before: no text, background, field, button face, style sheet
// colour or icon ink of it (see StaleColours).

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "core/navigation/navigator.h"
#include "core/theme/stale_colours_test_support.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/painted_list.h"
#include "features/chat/presentation/pane/chats_tab.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/home/main_navigation_screen.h"
#include "features/themes/presentation/theme_shop_screen.h"
#include "libs/async/detach.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/messages_state.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

struct Tab {
    AppTab tab;
    const char* name;
};

constexpr Tab kTabs[] = {{AppTab::chats, "chats (list and open chat)"},
                         {AppTab::world, "world"},
                         {AppTab::friends, "friends"},
                         {AppTab::characters, "characters"},
                         {AppTab::profile, "profile"}};

class ThemeSwitchAppTest : public zt::testing::WholeAppTest {
protected:
    void seed() {
        const qint64 at = QDateTime::currentSecsSinceEpoch() - 600;
        const QJsonArray people{QJsonObject{{"user_id"_L1, user_->sub},
                                            {"username"_L1, u"ann"_s},
                                            {"role"_L1, u"owner"_s},
                                            {"joined_at"_L1, at},
                                            {"is_active"_L1, true}}};
        service_.state<fake::ChatsState>().chats[u"c1"_s] =
            QJsonObject{{"chat_id"_L1, u"c1"_s},     {"title"_L1, u"Tavern"_s}, {"created_by"_L1, user_->sub},
                        {"created_at"_L1, at},       {"updated_at"_L1, at},     {"max_participants"_L1, 5},
                        {"participants"_L1, people}, {"message_count"_L1, 1}};
        service_.state<fake::MessagesState>().chats[u"c1"_s] = {
            QJsonObject{{"message_id"_L1, u"m1"_s},
                        {"chat_id"_L1, u"c1"_s},
                        {"user_id"_L1, user_->sub},
                        {"username"_L1, u"ann"_s},
                        {"content"_L1, u"The lanterns swing as the tide comes in."_s},
                        {"message_type"_L1, u"ic"_s},
                        {"created_at"_L1, at + 60}}};
    }

    MainNavigationScreen* main() { return MainNavigationScreen::globalKey(); }

    void settle(int ms = 300) {
        spinUntil([] { return false; }, ms);
    }

    // Signs in, opens the chat beside the list, and visits every other tab once.
    void startAndVisit() {
        seed();
        signInEarlier();
        startApp();
        ASSERT_NE(app(), nullptr) << "the start failed";
        view().resize(1300, 900);
        view().show();
        QApplication::setActiveWindow(&view());
        ChatsTab* tab = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (tab = view().findChild<ChatsTab*>()) != nullptr; }, 10000));
        PaintedList* rows = nullptr;
        ASSERT_TRUE(spinUntil(
            [&] {
                for (PaintedList* l : tab->list()->findChildren<PaintedList*>()) {
                    if (l->model() && l->model()->indexOf(u"chat-row-c1"_s) >= 0) {
                        rows = l;
                    }
                }
                return rows != nullptr;
            },
            10000));
        settle();
        // The first start's questions stand aside.
        while (Navigator* root = rootNavigatorOf(tab)) {
            if (root->depth() <= 1 || root->top()->kind() == Route::Kind::page) {
                break;
            }
            root->pop();
        }
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                          rows->rowRect(rows->model()->indexOf(u"chat-row-c1"_s)).center().toPoint());
        ASSERT_TRUE(spinUntil(
            [&] {
                auto* chat = view().findChild<ChatDetailScreen*>();
                return chat && chat->messagesBloc();
            },
            10000));
        settle(600);
        for (const Tab& t : kTabs) {
            main()->switchToTab(static_cast<int>(t.tab));
            settle(600);
        }
    }

    ZtTokens appTokens() { return zt(&view()); }

    ThemeShopScreen* themePage() {
        for (ThemeShopScreen* page : view().findChildren<ThemeShopScreen*>()) {
            if (page->isVisible()) {
                return page;
            }
        }
        return nullptr;
    }

    // Picks the theme on the theme page, opened from the profile tab as the user opens it, and
    // returns what the page itself still shows in the colours before.
    QStringList pick(const QString& themeId) {
        main()->switchToTab(static_cast<int>(AppTab::profile));
        settle();
        async::detach(ThemeShopScreen::open(main()->tabBody(AppTab::profile)), u"ThemeSwitchAppTest"_s);
        EXPECT_TRUE(spinUntil([&] { return themePage() != nullptr; }, 10000));
        if (!themePage()) {
            return {u"no theme page"_s};
        }
        settle(600);
        const ZtTokens before = appTokens();
        themePage()->tap(themeId);
        settle(800);
        const QStringList left = zt::testing::StaleColours(before, appTokens()).in(themePage());
        app()->navigator()->pop();
        settle(600);
        return left;
    }

    // What each tab still shows in the colours of `before`.
    void expectNothingLeftOf(const ZtTokens& before) {
        const ZtTokens after = appTokens();
        ASSERT_NE(after.colors.ink, before.colors.ink) << "the theme did not change";
        const zt::testing::StaleColours stale(before, after);
        for (const Tab& t : kTabs) {
            main()->switchToTab(static_cast<int>(t.tab));
            settle();
            // The whole window as shown: the navigation and the tab.
            const QStringList left = stale.in(main());
            EXPECT_TRUE(left.isEmpty()) << t.name << ":\n" << left.join(u'\n').toStdString();
        }
    }
};

TEST_F(ThemeSwitchAppTest, EveryMainScreenTakesTheDarkThemeAndTheLightOneBack) {
    startAndVisit();
    const ZtTokens light = appTokens();
    ASSERT_FALSE(light.isDark());
    QStringList left = pick(u"zantux_dark"_s);
    EXPECT_TRUE(left.isEmpty()) << "the theme page:\n" << left.join(u'\n').toStdString();
    ASSERT_TRUE(appTokens().isDark());
    expectNothingLeftOf(light);

    const ZtTokens dark = appTokens();
    left = pick(u"zantux"_s);
    EXPECT_TRUE(left.isEmpty()) << "the theme page:\n" << left.join(u'\n').toStdString();
    ASSERT_FALSE(appTokens().isDark());
    expectNothingLeftOf(dark);
}

}  // namespace
}  // namespace zt
