// The profile tab in the whole application against the stand-in, with a recording host on the
// window channel: the tab shows the account's balance; a notification switch is sent as PUT
// "/profile/notifications"; the limits page shows the three slot reports; choosing Deutsch stores
// "app_locale." + the account id and switches the catalogue and the tray texts at once; the card's
// worn border steps on the page's clock, which stands while the window is hidden or minimised.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "core/cosmetics/avatar_decoration.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/desktop/fake_window_host.h"
#include "core/navigation/navigator.h"
#include "core/purchases/slot_purchase_sheet.h"
#include "core/widgets/profile_card.h"
#include "core/widgets/toggles.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/home/main_navigation_screen.h"
#include "features/notifications/presentation/notification_settings_screen.h"
#include "features/profile/presentation/language_settings_screen.h"
#include "features/profile/presentation/limits_screen.h"
#include "features/profile/presentation/my_profile_card.h"
#include "features/profile/presentation/profile_screen.h"
#include "features/profile/presentation/settings_tiles.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/prefs/keys.h"
#include "testing/fake_service/appearance_state.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/notifications_state.h"
#include "tests/integration/transport_test_support.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

// Looks through all descendants, since a page that is covered or being replaced can still exist
// while hidden. Without a name it considers every widget of type T.
template <typename T>
T* visible(QWidget& root, const QString& name = QString()) {
    for (T* widget : root.findChildren<T*>(name)) {
        if (widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

// Gives an empty string when the arguments are no map, have no "open" entry or hold something
// other than text there. The default iterator used for a missing map is never compared, because
// the check of map comes first.
QString trayOpenText(const engine::EncodableValue& arguments) {
    const auto* map = arguments.getIf<engine::EncodableMap>();
    const auto it = map ? map->find(engine::EncodableValue("open")) : engine::EncodableMap::const_iterator();
    const QString* text = map && it != map->end() ? it->second.getIf<QString>() : nullptr;
    return text ? *text : QString();
}

class ProfileTabAppTest : public zt::testing::WholeAppTest {
protected:
    void TearDown() override { WholeAppTest::TearDown(); }

    void start() {
        signInEarlier();
        // Set before the app starts, so the first balance it fetches is already 77.
        service_.state<fake::CosmeticsState>().balances[user_->sub] = 77;
        startApp();
        ASSERT_NE(app(), nullptr) << "the start failed";
        view().resize(1000, 800);
        view().show();
        QApplication::setActiveWindow(&view());
        // Two conditions, as the screen's key may be set before sign-in has finished; switching
        // tabs waits for both.
        ASSERT_TRUE(spinUntil([&] { return MainNavigationScreen::globalKey() != nullptr; }, 10000));
        ASSERT_TRUE(
            spinUntil([&] { return app()->authBloc().state().status == AuthStatus::authenticated; }, 10000));
        // Index 4 is the profile tab, which the tests then find by its object name.
        MainNavigationScreen::globalKey()->switchToTab(4);
    }

    // As a member it exists before any test body runs, so calls made while the app starts, such as
    // the first tray, are recorded too.
    zt::testing::FakeWindowHost host_;
};

TEST_F(ProfileTabAppTest, TheTabShowsTheBalanceAndItsPagesReachTheService) {
    start();
    ProfileScreen* profile = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (profile = visible<ProfileScreen>(view(), u"profile-screen"_s)); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return profile->balanceLabel()->text() == u"77"_s; }, 10000))
        << profile->balanceLabel()->text().toStdString();

    // A notification switch goes to the service.
    auto opened = zt::testing::start(NotificationSettingsScreen::open(profile));
    SettingsSwitchTile* mentions = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (mentions = visible<SettingsSwitchTile>(view(), u"notif_switch_mentions"_s)); }));
    // The switch has to begin switched on, or the click would send true and the comparison below
    // would fail for the wrong reason.
    ASSERT_TRUE(mentions->value());
    // Taken before the click, so the wait looks for a new PUT and not for one made earlier.
    const int puts = service_.state<fake::NotificationsState>().puts;
    mentions->toggle()->click();
    ASSERT_TRUE(spinUntil([&] { return service_.state<fake::NotificationsState>().puts > puts; }, 10000));
    // The whole body is compared: only the switch that changed is sent, not the full set.
    EXPECT_EQ(service_.state<fake::NotificationsState>().lastPut, (QJsonObject{{"mentions", false}}));
    // Back to the profile, from which the limits page is opened next.
    app()->navigator()->pop();

    // The limits page shows the three reports.
    auto limits = zt::testing::start(LimitsScreen::open(profile));
    LimitsScreen* page = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            // Looked up again on each poll; the page appears first and finishes loading later, and
            // the cards are read only after that.
            page = visible<LimitsScreen>(view(), u"limits-screen"_s);
            return page && !page->loading();
        },
        10000));
    ASSERT_FALSE(page->failed());
    ASSERT_TRUE(page->card(LimitsScreen::Row::chats));
    EXPECT_TRUE(page->card(LimitsScreen::Row::characters));
    // Stops the test if the emoji card is missing, before its report is dereferenced below.
    ASSERT_TRUE(page->card(LimitsScreen::Row::emojis));
    EXPECT_EQ(page->info(LimitsScreen::Row::emojis)->limit, 10);
    app()->navigator()->pop();
}

TEST_F(ProfileTabAppTest, ChoosingDeutschSwitchesTheCatalogueAndTheTrayAtOnce) {
    start();
    ASSERT_TRUE(spinUntil([&] { return !host_.callsOf(u"setTray"_s).empty(); }, 10000)) << "no tray";
    EXPECT_EQ(trayOpenText(host_.callsOf(u"setTray"_s).back().arguments),
              lookupAppLocalizations(u"en")->trayOpen());
    const std::unique_ptr<AppLocalizations> german = lookupAppLocalizations(u"de");
    // Counted before the choice, because the start has already set a tray and the wait below must
    // see a further call.
    const size_t trays = host_.callsOf(u"setTray"_s).size();
    ProfileScreen* profile = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (profile = visible<ProfileScreen>(view(), u"profile-screen"_s)); }, 10000));

    auto opened = zt::testing::start(LanguageSettingsScreen::open(profile, app()->localeCubit()));
    LanguageSettingsScreen* screen = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (screen = visible<LanguageSettingsScreen>(view(), u"language-settings-screen"_s)); }));
    // Row 4 is Deutsch. The stored preference and the page's locale are checked straight after the
    // call, with no event loop in between, so both have to change within choose(); the tray call
    // is waited for.
    screen->choose(4);
    EXPECT_EQ(preferences_->getString(prefs::key(u"app_locale.", user_->sub)), u"de"_s);
    EXPECT_EQ(AppLocalizations::of(screen).localeName(), u"de"_s);
    ASSERT_TRUE(spinUntil([&] { return host_.callsOf(u"setTray"_s).size() > trays; }, 5000));
    EXPECT_EQ(trayOpenText(host_.callsOf(u"setTray"_s).back().arguments), german->trayOpen());
    // If both languages had the same tray text, the comparison above would pass without any
    // switch, so the texts must differ.
    EXPECT_NE(german->trayOpen(), lookupAppLocalizations(u"en")->trayOpen());
    // The page's own rows read German now; the native names stay.
    ASSERT_TRUE(spinUntil([&] { return screen->markedRow() == 4; }));
    app()->navigator()->pop();
    // The profile is looked up afresh after the page closes, and its language row must show the
    // native name under a German title.
    ASSERT_TRUE(spinUntil([&] { return (profile = visible<ProfileScreen>(view(), u"profile-screen"_s)); }));
    EXPECT_EQ(profile->languageTile()->subtitleLabel()->text(), u"Deutsch"_s);
    EXPECT_EQ(profile->languageTile()->titleLabel()->text(), german->appLanguage());
}

TEST_F(ProfileTabAppTest, TheCardsBorderStandsStillWhileTheWindowIsHiddenOrMinimised) {
    // The worn border is given to the account before the start, so the card is already dressed
    // when it is first built.
    service_.state<fake::AppearanceState>().byUserId[user_->sub] = QJsonObject{{"border", "border.gold"}};
    start();
    ProfileScreen* profile = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (profile = visible<ProfileScreen>(view(), u"profile-screen"_s)); }, 10000));
    CosmeticClockScope* scope = profile->clockScope();
    ASSERT_NE(scope, nullptr);
    cosmetics::AvatarDecoration* dressed = nullptr;
    // The card, its avatar, the border and the running clock come one after another, so each poll
    // checks the whole chain and guards against a null card or avatar.
    ASSERT_TRUE(spinUntil(
        [&] {
            ProfileCard* card = profile->profileCard()->card();
            dressed = card ? card->dressedAvatar() : nullptr;
            return dressed && dressed->border() && scope->shared().running;
        },
        10000))
        << "the worn border runs the page's clock";
    // It steps on the page's clock, at the pace of every other screen, not on a ticker of its own.
    EXPECT_TRUE(dressed->ticking().retained());
    EXPECT_FALSE(dressed->ticking().ownTickerRunning());
    // A running flag alone does not prove movement; the value has to climb past 0.2.
    ASSERT_TRUE(spinUntil([&] { return scope->shared().clock().value() > 0.2; }, 5000));

    // Each case supplies only the way the window goes out of sight; the loop does the same checks
    // for both.
    struct Case {
        const char* name;
        std::function<void()> away;
    };
    const Case cases[] = {
        {"hidden", [&] { view().hide(); }},
        {"minimised", [&] { view().showMinimized(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.away();
        // A condition that is never true makes this a plain wait with the event loop running. The
        // 200 ms let the clock come to a stop before its value is read.
        spinUntil([] { return false; }, 200);
        const double seconds = scope->shared().clock().value();
        spinUntil([] { return false; }, 500);
        EXPECT_FALSE(scope->shared().running);
        // Exact equality is right for these doubles: a clock that stands returns the same value
        // after 500 ms, while any step in between would change it.
        EXPECT_EQ(scope->shared().clock().value(), seconds) << "the clock stands";
        EXPECT_FALSE(dressed->ticking().ownTickerRunning());
        // Undoes hiding as well as minimising, so the second case starts from a visible window
        // with a running clock.
        view().showNormal();
        QApplication::setActiveWindow(&view());
        // The clock must pass the value it stood at, which shows that it resumes from there.
        EXPECT_TRUE(spinUntil(
            [&] { return scope->shared().running && scope->shared().clock().value() > seconds; }, 5000))
            << "it goes on once the window is back";
    }
}

}  // namespace
}  // namespace zt
