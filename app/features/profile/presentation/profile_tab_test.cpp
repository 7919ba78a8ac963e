// The profile tab and its pages in a window, over the stand-in where a service talks to it:
// - the balance: the cached one at once, the fetched one next, an absent observable value ignored,
//   0 when nothing is known; the password row and its divider following the e-mail; the content
//   filter's refusals at 12, 17 and 18; the theme row's "New" mark after a tap; narrow and large;
//   the two-line rows (those other parts put in the list too) alike: text edge, height, second line;
// - the own card's buttons at 540 and 560, worn ids the catalogue does not know, the signed-out body;
// - the language marks; the limits (one failing read fails the page, a stale report after a purchase,
//   leaving during a read); More Settings without an app lock.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <utility>
#include <vector>

#include "core/ai_features/ai_services.h"
#include "core/app_icon/app_icon_service.h"
#include "core/app_update/testing/fake_plain_http.h"
#include "core/app_update/update_gate.h"
#include "core/content_filter/content_filter_service.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/cosmetics/profile_effect_layer.h"
#include "core/cosmetics/scene_bakes.h"
#include "core/images/instant_image.h"
#include "core/layout/refreshable_column.h"
#include "core/locale/locale_cubit.h"
#include "core/services/credits_service.h"
#include "core/services/feature_discovery_service.h"
#include "core/services/testing/stand_in_filter_test.h"
#include "core/theme/theme_test_support.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/new_feature_mark.h"
#include "core/widgets/profile_card.h"
#include "core/widgets/toggles.h"
#include "core/widgets/user_profile_avatar.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "features/profile/presentation/character_model_screen.h"
#include "features/profile/presentation/language_settings_screen.h"
#include "features/profile/presentation/limits_screen.h"
#include "features/profile/presentation/more_settings_screen.h"
#include "features/profile/presentation/my_profile_card.h"
#include "features/profile/presentation/profile_screen.h"
#include "features/profile/presentation/settings_tiles.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/async/shared_result.h"
#include "libs/locator/locator.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/profile_preferences_state.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kUser = u"token-1"_s;  // the stand-in takes the fake token for the account id
// The fixture's clock starts at noon on this day, and the birthdates in the filter tests are
// chosen around it: someone born on 2007-06-15 turns 18 exactly then, someone born a day later is
// still 17. Moving this date means moving those too.
const QDate kToday(2025, 6, 15);

// The defaults give an ordinary address and no password set, so a test that says nothing more gets
// the password row in its "Set" form.
User signedIn(QString email = u"mira@example.com"_s, bool hasPassword = false) {
    User user;
    user.id = kUser;
    user.email = std::move(email);
    user.username = u"Mira"_s;
    user.hasPasswordSet = hasPassword;
    return user;
}

class ProfileScreenTest : public testing::StandInHttpTest {
protected:
    ProfileScreenTest() : StandInHttpTest(QDateTime(kToday, QTime(12, 0))) {}

    void SetUp() override {
        StandInHttpTest::SetUp();
        // A fatal assertion leaves just the function it stands in, so a failed base SetUp still
        // returns here. Without this check the lines below would dereference http_ and
        // preferences_ that may not have been made.
        if (HasFatalFailure()) {
            return;
        }
        credits_ = std::make_unique<CreditsService>(*http_, *preferences_,
                                                    stub_.url(fake::base::credits).toString());
        discovery_ = std::make_unique<FeatureDiscoveryService>(*preferences_);
    }

    // No sign-in holder is given, so the tests move the user by hand through setUser. The filter
    // stays null unless freshFilter() ran first. The two hooks capture the fixture and read its
    // members when they are called, not when the screen is made.
    ProfileScreenServices services() {
        ProfileScreenServices s;
        s.credits = credits_.get();
        s.discovery = discovery_.get();
        s.contentFilter = filter_.get();
        // Records the destination and completes at once, as if the opened screen had been closed
        // immediately, so whatever the profile does after a visit runs without a second screen.
        s.open = [this](QWidget*, ProfileDestination where) -> QCoro::Task<void> {
            opened_.append(where);
            co_return;
        };
        // Returns whatever picked_ holds at the time of the call, so a test may set it after
        // open(). An empty value plays a cancelled picker.
        s.pickBirthdate = [this](QWidget*, std::optional<QDate>) -> QCoro::Task<std::optional<QDate>> {
            co_return picked_;
        };
        return s;
    }

    // The user is set before the screen joins the window, so its first layout already has the
    // signed-in content. The events are processed so that layout and posted work are done when the
    // test starts checking.
    ProfileScreen* open(std::optional<User> user = signedIn()) {
        auto* screen = new ProfileScreen(services(), window_.home());
        screen->setUser(std::move(user));
        window_.add(screen);
        QCoreApplication::processEvents();
        return screen;
    }

    // A content filter for a new account of the stand-in, on its own preferences file.
    void freshFilter(int n) {
        stub_.state<fake::ProfilePreferencesState>().documents.clear();
        filterPrefs_ = std::make_shared<prefs::Preferences>(dir_.filePath(u"filter%1.json"_s.arg(n)));
        PreferencesRead::reset();
        // This destroys the previous service, so a screen still pointing at it has to be deleted
        // before the next call. The loop over the birthdates does that at the end of each round.
        filter_ = std::make_unique<ContentFilterService>(
            std::make_unique<HttpContentFilterApi>(*http_, profileBase()), *filterPrefs_, clock_);
        // Waits for the account to be taken up, so that the switch is built from a settled filter
        // state.
        testing::await(filter_->useAccount(kUser));
    }

    static bool hasRow(ProfileScreen* screen, const QString& name) {
        return screen->settingsCard()->findChild<QWidget*>(name) != nullptr;
    }
    // Counts the dividers that would show if the card were shown. isVisibleTo looks at explicit
    // hiding up to the card, so the result does not depend on the window being on screen, and a
    // divider that is kept but hidden is left out.
    static int dividers(ProfileScreen* screen) {
        int count = 0;
        for (QWidget* w : screen->settingsCard()->findChildren<QWidget*>(u"settings-divider"_s,
                                                                         Qt::FindDirectChildrenOnly)) {
            count += w->isVisibleTo(screen->settingsCard()) ? 1 : 0;
        }
        return count;
    }

    testing::ControlsWindow window_;
    std::unique_ptr<CreditsService> credits_;
    std::unique_ptr<FeatureDiscoveryService> discovery_;
    std::shared_ptr<prefs::Preferences> filterPrefs_;
    std::unique_ptr<ContentFilterService> filter_;
    QList<ProfileDestination> opened_;
    std::optional<QDate> picked_;
};

TEST_F(ProfileScreenTest, TheBalanceShowsTheCachedOneThenTheFetchedOneAndIgnoresAnAbsentValue) {
    stub_.state<fake::CosmeticsState>().balances[kUser] = 20;
    // Has to come before open(): the screen takes the last known balance when it starts, and that
    // is what ends the loading state without waiting for the fetch.
    credits_->setBalance(12);
    ProfileScreen* screen = open();
    EXPECT_FALSE(screen->loadingBalance());
    EXPECT_EQ(screen->balanceLabel()->text(), u"12"_s);
    testing::await(screen->loadCreditBalance());
    EXPECT_EQ(screen->balanceLabel()->text(), u"20"_s);
    // The absent value must leave 20 standing. The 31 that follows shows that the screen still
    // listens after ignoring one.
    credits_->balanceNotifier().setValue(std::nullopt);
    EXPECT_EQ(screen->balanceLabel()->text(), u"20"_s);
    credits_->balanceNotifier().setValue(31);
    EXPECT_EQ(screen->balanceLabel()->text(), u"31"_s);
}

TEST_F(ProfileScreenTest, NothingKnownShowsTheSpinnerUntilAZeroArrives) {
    // Replaced before open(), since services() copies the raw pointer and a screen made earlier
    // would keep the destroyed service. Nothing is cached here either, so the load has to end by
    // itself and settle on 0.
    credits_ = std::make_unique<CreditsService>(*http_, *preferences_, QString());  // no credits interface
    ProfileScreen* screen = open();
    testing::await(screen->loadCreditBalance());
    EXPECT_FALSE(screen->loadingBalance());
    EXPECT_EQ(screen->balanceLabel()->text(), u"0"_s);
}

TEST_F(ProfileScreenTest, ThePasswordRowAndItsDividerFollowTheEmail) {
    ProfileScreen* screen = open(signedIn(u"mira@example.com"_s, true));
    ASSERT_TRUE(screen->passwordTile());
    EXPECT_EQ(screen->passwordTile()->titleLabel()->text(), u"Update Password"_s);
    QCoreApplication::processEvents();
    // The count is compared with itself later instead of with a fixed number, so adding an
    // unrelated row to the card does not break the test; what matters is that exactly one divider
    // goes with the password row.
    const int withPassword = dividers(screen);

    // The blanks around the address are deliberate: it has to be recognised as a placeholder
    // despite them. setUser rebuilds the rows, so passwordTile() is asked again afterwards instead
    // of keeping the earlier pointer.
    screen->setUser(signedIn(u"  ID-123@placeholder.zantu.invalid "_s));
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->passwordTile());
    EXPECT_EQ(dividers(screen), withPassword - 1);

    // Nobody signed in: an absent e-mail is no placeholder, so the row shows ("Set Password").
    screen->setUser(std::nullopt);
    ASSERT_TRUE(screen->passwordTile());
    EXPECT_EQ(screen->passwordTile()->titleLabel()->text(), u"Set Password"_s);
}

// Where the platform offers app icons, their row shows the apps icon and the icon in use.
TEST_F(ProfileScreenTest, TheAppIconRowWearsTheAppsIcon) {
    async::FakeClock clock;
    UpdateGate gate(
        QUrl(u"https://zantu.example/app-config.json"_s), *preferences_, [] { return AppVersion{}; },
        std::make_unique<testing::FakePlainHttp>(), &clock);
    // The link has two ends: the handler on the platform end plays the native side, and the
    // service asks from the app end.
    engine::MessengerLink link;
    engine::MethodChannel native(&link.platform(), AppIconService::kChannel);
    // Installed before load(), which gets its answer through this channel. The reply says that
    // icons are supported and that the pink one is in use.
    native.setMethodCallHandler([](const engine::MethodCall&, engine::MethodResult result) {
        engine::EncodableMap map;
        map.emplace(engine::EncodableValue(u"supported"_s), engine::EncodableValue(true));
        map.emplace(engine::EncodableValue(u"appliesOnLeave"_s), engine::EncodableValue(false));
        map.emplace(engine::EncodableValue(u"current"_s), engine::EncodableValue(u"pink"_s));
        result.success(engine::EncodableValue(std::move(map)));
    });
    AppIconService icons(*preferences_, gate, &link.app());
    testing::await(icons.load());
    ASSERT_TRUE(icons.supported());
    ProfileScreenServices with = services();
    with.appIcon = &icons;
    auto* screen = new ProfileScreen(with, window_.home());
    screen->setUser(signedIn());
    window_.add(screen);
    QCoreApplication::processEvents();
    auto* row = screen->findChild<SettingsTile*>(u"profile-app-icon"_s);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->glyph(), Glyph::apps);
    EXPECT_EQ(row->titleLabel()->text(), u"App icon"_s);
    // The icon service and the link are locals of this test, while the window belongs to the
    // fixture and outlives them. Deleting the screen here keeps it from holding a pointer to a
    // service that is gone.
    delete screen;
}

TEST_F(ProfileScreenTest, TwoLineRowsShareTheirMeasuresWhoeverMadeThem) {
    ProfileScreen* screen = open(signedIn(u"mira@example.com"_s, true));
    // At 700 wide the page is in its one-column form, and the height leaves plenty of room for the
    // list.
    window_.window()->resize(700, 2400);
    QCoreApplication::processEvents();
    QWidget* card = screen->settingsCard();
    // The rows of other parts (the AI switch, the microphone) among the tab's own.
    QList<QLabel*> subtitles;
    for (SettingsTile* row : card->findChildren<SettingsTile*>()) {
        subtitles.append(row->subtitleLabel());
    }
    for (SettingsSwitchTile* row : card->findChildren<SettingsSwitchTile*>()) {
        subtitles.append(row->subtitleLabel());
    }
    // These rows are reached through the names of their labels. Each name is asserted, so a
    // renamed or missing label fails the test instead of quietly dropping out of the comparison.
    for (const QString& name : {u"ai_features_switch_subtitle"_s, u"voice-input-tile-subtitle"_s}) {
        QLabel* label = card->findChild<QLabel*>(name);
        ASSERT_TRUE(label) << name.toStdString();
        subtitles.append(label);
    }
    // The password row is the yardstick, which is why the user above needs an ordinary address:
    // with a placeholder one the row would not exist.
    const QLabel* reference = screen->passwordTile()->subtitleLabel();
    ASSERT_TRUE(reference->isVisibleTo(card));
    const int size = QFontInfo(reference->font()).pixelSize();
    // Measured in the card's coordinates, because the labels sit in different rows and their own x
    // values are not comparable.
    const int left = reference->mapTo(card, QPoint()).x();
    // The height and y checks below take a label's parent to be its row, so a subtitle wrapped in
    // an extra container would be measured against that container instead.
    const QWidget* referenceRow = reference->parentWidget();
    int shown = 0;
    for (const QLabel* label : subtitles) {
        if (!label->isVisibleTo(card)) {
            continue;  // a row without a second line
        }
        ++shown;
        EXPECT_EQ(QFontInfo(label->font()).pixelSize(), size) << label->text().toStdString();
        EXPECT_EQ(label->mapTo(card, QPoint()).x(), left) << label->text().toStdString();
        // Two-line rows stand as tall, their second line as far down.
        EXPECT_EQ(label->parentWidget()->height(), referenceRow->height()) << label->text().toStdString();
        EXPECT_EQ(label->y(), reference->y()) << label->text().toStdString();
    }
    // Guards against an empty comparison: if the second lines were hidden, the loop would skip
    // them and pass without checking anything. The reference row counts as one of the six.
    EXPECT_GE(shown, 6);
}

TEST_F(ProfileScreenTest, TurningTheFilterOffAsksTheBirthdateAndRefusesMinors) {
    // Against 15 June 2025 the first person turns 13 tomorrow and is 12, the second turns 18
    // tomorrow and is 17, and the third turns 18 today. The last one shows that the birthday
    // itself already counts.
    const struct {
        QDate birth;
        bool off;
        QString said;
    } cases[] = {
        {QDate(2012, 6, 16), false,
         u"This app requires users to be at least 13 years old. Content filter will remain active."_s},
        {QDate(2007, 6, 16), false, u"Content filter cannot be disabled for users under 18"_s},
        {QDate(2007, 6, 15), true, QString()},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.birth.toString(Qt::ISODate).toStdString());
        // A new account for each round, so that the picker's answer decides and not a birthdate
        // kept from the round before.
        freshFilter(++n);
        ProfileScreen* screen = open();
        ASSERT_TRUE(screen->contentFilterTile()->value());
        // The window collects messages over the whole test, so each round compares with the count
        // it started from.
        const qsizetype said = window_.said().size();
        picked_ = c.birth;
        testing::await(screen->changeContentFilter(false));
        // The service and the switch are checked separately: after a refusal the switch has to
        // stand at on again, in step with the service.
        EXPECT_EQ(filter_->enabled(), !c.off);
        EXPECT_EQ(screen->contentFilterTile()->value(), !c.off);
        if (c.said.isEmpty()) {
            EXPECT_EQ(window_.said().size(), said);
        } else {
            ASSERT_EQ(window_.said().size(), said + 1);
            EXPECT_EQ(window_.said().last(), c.said);
        }
        // The next round replaces the filter service this screen points at, so the screen has to
        // go first.
        delete screen;
    }
}

TEST_F(ProfileScreenTest, ACancelledPickerOrAStoreFlagKeepsTheFilterOn) {
    freshFilter(1);
    ProfileScreen* screen = open();
    // An empty pick is a cancelled dialog: the filter stays on and, unlike a refusal, nothing is
    // said.
    picked_.reset();
    const qsizetype said = window_.said().size();
    testing::await(screen->changeContentFilter(false));
    EXPECT_TRUE(filter_->enabled());
    EXPECT_EQ(window_.said().size(), said);

    // With the store's under-18 flag set, even a birthdate of 1990, which makes the user 35 on the
    // test's day, does not switch the filter off. The flag outweighs the date.
    testing::await(filter_->setStoreUnder18(true));
    picked_ = QDate(1990, 1, 1);
    testing::await(screen->changeContentFilter(false));
    EXPECT_TRUE(filter_->enabled());
    EXPECT_EQ(window_.said().last(), u"Content filter cannot be disabled for users under 18"_s);
}

TEST_F(ProfileScreenTest, TheThemeRowLosesItsNewMarkOnceTapped) {
    ProfileScreen* screen = open();
    ASSERT_TRUE(discovery_->isUnseen(ProfileScreen::kThemesRowFeature));
    ASSERT_TRUE(qobject_cast<NewFeatureBadge*>(screen->themeTile()->titleAccessory()));
    // No events are processed after the tap, so opening the shop, marking the feature as seen and
    // removing the badge all have to happen within this call.
    screen->themeTile()->activate();
    EXPECT_EQ(opened_, QList<ProfileDestination>{ProfileDestination::themeShop});
    EXPECT_FALSE(discovery_->isUnseen(ProfileScreen::kThemesRowFeature));
    EXPECT_EQ(screen->themeTile()->titleAccessory(), nullptr);
}

TEST_F(ProfileScreenTest, APickedThemeRecoloursThePageAlreadyMade) {
    ProfileScreen* screen = open();
    const auto inkOf = [](const QLabel* label) { return label->palette().color(QPalette::WindowText); };
    // Looked up anew each time: a theme change makes the card again, and a label pointer kept from
    // before would point to a deleted widget.
    const auto name = [&] { return screen->findChild<QLabel*>(u"my-profile-name"_s); };
    ASSERT_NE(name(), nullptr);
    const QColor lightInk = inkOf(name());
    {
        // Dark holds until the end of this block, and leaving it is the second theme change, which
        // the last check covers.
        testing::ScopedDarkAppTheme dark;
        QCoreApplication::processEvents();
        // processEvents alone does not carry out deleteLater calls made outside a running event
        // loop. Without this line the replaced labels could still be children of the screen, and
        // findChild might return an old one in the old colour.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QColor ink = zt(screen).colors.ink;
        // If the two themes shared this ink, the colour checks below would pass even on a page
        // that was not repainted.
        ASSERT_NE(ink, lightInk);
        ASSERT_NE(name(), nullptr);
        EXPECT_EQ(inkOf(name()), ink) << "the card's name";
        EXPECT_EQ(inkOf(screen->findChild<QLabel*>(u"profile-title"_s)), ink);
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(inkOf(name()), zt(screen).colors.ink);
}

TEST_F(ProfileScreenTest, TheDeleteButtonIsOutlinedInTheDangerColour) {
    ProfileScreen* screen = open();
    testing::ScopedDarkAppTheme theme;  // the app's style draws the buttons under an app theme
    QCoreApplication::processEvents();
    auto* remove = screen->findChild<QPushButton*>(u"profile-delete-account"_s);
    ASSERT_NE(remove, nullptr);
    const QImage image = remove->grab().toImage();
    // Makes sure that the pixel check can tell a danger outline from one in the primary colour.
    ASSERT_NE(zt(screen).colors.danger, zt(screen).colors.primary);
    // One pixel in from the left edge at half height lies on the outline, clear of the rounded
    // corners and of the label.
    EXPECT_EQ(image.pixelColor(1, image.height() / 2), zt(screen).colors.danger);
}

TEST_F(ProfileScreenTest, NarrowWindowsScrollTheCardWithTheRestAndLargeOnesGiveItAColumn) {
    ProfileScreen* screen = open();
    EXPECT_FALSE(screen->isLarge());
    EXPECT_EQ(screen->cardScroll(), nullptr);
    EXPECT_TRUE(screen->refreshColumn()->isAncestorOf(screen->profileCard()));

    // 1300 is past the 1200 breakpoint, so the card moves out of the refreshable column into its
    // own scroll view. The later resize to 900 checks that the way back works on the same screen.
    window_.window()->resize(1300, 800);
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->isLarge());
    ASSERT_TRUE(screen->cardScroll());
    EXPECT_TRUE(screen->cardScroll()->isAncestorOf(screen->profileCard()));
    EXPECT_FALSE(screen->refreshColumn()->isAncestorOf(screen->profileCard()));
    EXPECT_TRUE(screen->refreshColumn()->isAncestorOf(screen->settingsCard()));
    EXPECT_EQ(screen->cardScroll()->width(), int(ProfileScreen::kCardColumn));

    window_.window()->resize(900, 700);
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->isLarge());
    EXPECT_TRUE(screen->refreshColumn()->isAncestorOf(screen->profileCard()));
}

TEST_F(ProfileScreenTest, ATallNarrowWindowKeepsTheCreditsJustUnderTheCard) {
    ProfileScreen* screen = open();
    // Gives the distance from the card's bottom edge to the top of the credits card, both in the
    // screen's coordinates, for a window 700 wide and as tall as asked.
    const auto gapAt = [&](int height) {
        window_.window()->resize(700, height);
        QCoreApplication::processEvents();
        EXPECT_FALSE(screen->isLarge());
        auto* credits = screen->findChild<QWidget*>(u"profile-credits-card"_s);
        EXPECT_TRUE(credits);
        QWidget* card = screen->profileCard();
        const int cardBottom = card->mapTo(screen, QPoint(0, card->height())).y();
        // ASSERT cannot be used in a lambda that returns a value, and EXPECT goes on after a
        // failure, so a missing credits card is caught here; -1 then fails the check on the gap.
        return credits ? credits->mapTo(screen, QPoint(0, 0)).y() - cardBottom : -1;
    };
    const int gap = gapAt(900);
    EXPECT_GE(gap, 24);
    // The spare height of a tall window goes under the page, never between the card and the rest.
    EXPECT_EQ(gapAt(2400), gap);
}

TEST(ProfileLanguageName, NativeNamesAndUnknownCodes) {
    EXPECT_EQ(ProfileScreen::languageName(u"de"_s), u"Deutsch"_s);
    EXPECT_EQ(ProfileScreen::languageName(u"ja"_s), u"日本語"_s);
    // Dutch is not one of the ten languages, so the code comes back unchanged.
    EXPECT_EQ(ProfileScreen::languageName(u"nl"_s), u"nl"_s);
}

// ---- The own card ----

TEST(ShopAndCustomizeLayout, StacksWhenTheLabelsAndTheirRoomExceedTheWidth) {
    // A label pair of 400: 400 + 148 needs 548.
    EXPECT_TRUE(ShopAndCustomize::stacks(150, 250, 540));
    EXPECT_FALSE(ShopAndCustomize::stacks(150, 250, 560));
    // Exactly 548 still fits: the buttons stack when the need exceeds the width, not when it
    // equals it.
    EXPECT_FALSE(ShopAndCustomize::stacks(150, 250, 548));
    // Ordered comparisons with NaN are false, so a plain "needed > width" would put the buttons
    // side by side here. A width that could not be measured has to end up stacked.
    EXPECT_TRUE(ShopAndCustomize::stacks(std::nan(""), 250, 560));
}

class MyProfileCardTest : public ::testing::Test {
protected:
    MyProfileCard* card(MyProfileCard::Inputs inputs, CosmeticsCatalog* catalog = nullptr) {
        auto* c = new MyProfileCard(catalog, window_.home());
        window_.add(c);
        c->setInputs(std::move(inputs));
        QCoreApplication::processEvents();
        return c;
    }
    testing::ControlsWindow window_;
};

TEST_F(MyProfileCardTest, ButtonsStackOnANarrowRowAndShareOneOnAWideOne) {
    auto* pair = new ShopAndCustomize([] {}, [] {}, window_.home());
    pair->show();
    // Computed from the labels as they are really measured, so the test holds for whatever font
    // and language it runs with.
    const double needed = pair->labelWidth(pair->shopButton()->text()) +
                          pair->labelWidth(pair->customizeButton()->text()) + ShopAndCustomize::kButtonsExtra;
    // The cast cuts off the fraction, so the margins lie on both sides of the limit: for a need of
    // 412.6 the row is 411 wide here and 414 below.
    pair->resize(int(needed) - 1, 100);
    QCoreApplication::processEvents();
    EXPECT_TRUE(pair->stacked());
    // Stacked, Customize stands on top; side by side it stands on the right. The order is
    // therefore not simply kept when the layout turns.
    EXPECT_LT(pair->customizeButton()->y(), pair->shopButton()->y());
    EXPECT_EQ(pair->customizeButton()->width(), pair->width());
    pair->resize(int(needed) + 2, 100);
    QCoreApplication::processEvents();
    EXPECT_FALSE(pair->stacked());
    EXPECT_EQ(pair->shopButton()->y(), pair->customizeButton()->y());
    EXPECT_LT(pair->shopButton()->x(), pair->customizeButton()->x());
}

TEST_F(MyProfileCardTest, SignedOutShowsAtMostTheBioAndShopOffLeavesOnlyCustomize) {
    // Without a name the card counts as signed out. The e-mail and both callbacks are filled in on
    // purpose, to show that the missing name alone keeps them off the card.
    MyProfileCard::Inputs out;
    out.appearance = ProfileAppearance{};
    out.appearance->bio = u"Writes at night."_s;
    out.email = u"mira@example.com"_s;
    out.onCustomize = [] {};
    out.onShop = [] {};
    MyProfileCard* shown = card(out);
    EXPECT_EQ(shown->findChild<QLabel*>(u"my-profile-name"_s), nullptr);
    EXPECT_EQ(shown->findChild<QLabel*>(u"my-profile-email"_s), nullptr);
    EXPECT_NE(shown->findChild<QLabel*>(u"my-profile-bio"_s), nullptr);
    EXPECT_EQ(shown->findChild<QPushButton*>(), nullptr);

    MyProfileCard::Inputs in = out;
    in.name = u"Mira"_s;
    in.email = u"   "_s;
    in.appearance->bio = QString();
    // An empty callback is how the shop is switched off: its button is left out altogether, while
    // Customize stays.
    in.onShop = nullptr;
    MyProfileCard* mine = card(in);
    EXPECT_NE(mine->findChild<QLabel*>(u"my-profile-name"_s), nullptr);
    // The extra-large avatar in the card's 100 px box: the face fits the box, never cut.
    auto* avatar = mine->findChild<UserProfileAvatar*>(u"my-profile-avatar"_s);
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->size(), QSize(100, 100));
    EXPECT_DOUBLE_EQ(avatar->findChild<CharacterAvatar*>()->avatar().radius, 50);
    EXPECT_EQ(mine->findChild<QLabel*>(u"my-profile-email"_s), nullptr);
    EXPECT_EQ(mine->findChild<QLabel*>(u"my-profile-about-me"_s), nullptr);
    EXPECT_EQ(mine->findChild<QPushButton*>(u"profile-shop"_s), nullptr);
    EXPECT_NE(mine->findChild<QPushButton*>(u"profile-customize"_s), nullptr);

    // A placeholder address is hidden just like the blank one above.
    in.email = u"mira@placeholder.zantu.invalid"_s;
    in.onShop = [] {};
    MyProfileCard* withShop = card(in);
    EXPECT_EQ(withShop->findChild<QLabel*>(u"my-profile-email"_s), nullptr);
    EXPECT_NE(withShop->findChild<QPushButton*>(u"profile-shop"_s), nullptr);
}

// The own card as the profile page shows it: a worn scene makes its first paint on the bake worker,
// the card shows without it meanwhile and with it once the bake arrives.
TEST_F(MyProfileCardTest, AWornSceneShowsOnceItsBakeArrives) {
    std::vector<std::pair<cosmetics::SceneBakes::Work, cosmetics::SceneBakes::Deliver>> held;
    // Keeps the jobs instead of running them, so the test decides when the bake arrives and can
    // look at the card before and after.
    cosmetics::SceneBakes::setExecutor([&](cosmetics::SceneBakes::Work work, cosmetics::SceneBakes::Deliver deliver) {
        held.emplace_back(std::move(work), std::move(deliver));
    });
    // The executor is global and refers to the local list above. The guard puts it back even when
    // an assertion leaves the test early, and, being declared later, it runs before that list is
    // destroyed.
    const auto restore = qScopeGuard([] { cosmetics::SceneBakes::setExecutor(nullptr); });
    CosmeticItem snow;
    snow.id = u"profile.snow"_s;
    snow.kind = CosmeticKind::profileEffect;
    CosmeticsCatalog catalog(QList<CosmeticItem>{snow});
    MyProfileCard::Inputs inputs;
    inputs.appearance = ProfileAppearance{};
    inputs.name = u"Mira"_s;
    inputs.appearance->profileEffect = u"profile.snow"_s;
    MyProfileCard* worn = card(inputs, &catalog);
    const auto shot = [](MyProfileCard* c) { return c->card()->grab().toImage(); };

    // Grabbing the card is its first paint, and that paint is what asks for the bake; the job
    // count is therefore checked after it.
    const QImage waiting = shot(worn);
    ASSERT_EQ(held.size(), 1u);
    cosmetics::ProfileEffectLayer* layer = worn->card()->effectLayer();
    EXPECT_TRUE(layer->waitingForBake());
    // Hiding the layer gives a picture of the bare card to compare with, which shows that a layer
    // waiting for its bake draws nothing at all.
    layer->hide();
    const QImage without = shot(worn);
    layer->show();
    EXPECT_EQ(waiting, without) << "the card without its scene";

    // Runs the work on this thread and hands its result straight to the delivery, in place of the
    // worker's round trip.
    held[0].second(held[0].first());
    EXPECT_FALSE(layer->waitingForBake());
    EXPECT_NE(shot(worn), waiting) << "the scene over the card";
    // Painting again with the bake in place must not ask for another.
    EXPECT_EQ(held.size(), 1u);
}

TEST(MyProfileCardWorn, OnlyIdsTheCatalogueKnowsForTheirKindAreWorn) {
    CosmeticItem ivy;
    ivy.id = u"border.ivy"_s;
    ivy.kind = CosmeticKind::border;
    CosmeticItem gold;
    gold.id = u"frame.gold"_s;
    gold.kind = CosmeticKind::cardFrame;
    CosmeticsCatalog catalog(QList<CosmeticItem>{ivy, gold});
    ProfileAppearance look;
    look.border = u"border.ivy"_s;
    look.avatarEffect = u"border.ivy"_s;  // known, but not as an avatar effect
    // An id the catalogue does not hold, such as an item since withdrawn, is dropped in the same
    // way as one of the wrong kind.
    look.profileEffect = u"effect.gone"_s;
    look.cardFrame = u"frame.gold"_s;
    const MyProfileCard::Worn worn = MyProfileCard::wornOf(look, &catalog);
    EXPECT_EQ(worn.border, u"border.ivy"_s);
    EXPECT_EQ(worn.avatarEffect, std::nullopt);
    EXPECT_EQ(worn.profileEffect, std::nullopt);
    EXPECT_EQ(worn.cardFrame, u"frame.gold"_s);
    EXPECT_EQ(MyProfileCard::wornOf(std::nullopt, &catalog), MyProfileCard::Worn{});
}

// ---- Language ----

class LanguageScreenTest : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, so the directory has to stay
    // declared before the preferences, and those before the cubit that uses them.
    LanguageScreenTest() : prefs_(dir_.filePath(u"prefs.json"_s)), cubit_(prefs_, LocaleCubit::Hooks{}) {}
    QTemporaryDir dir_;
    prefs::Preferences prefs_;
    LocaleCubit cubit_;
    testing::ControlsWindow window_;
};

TEST_F(LanguageScreenTest, MarksFollowTheLanguageCodeAndNoChoiceMarksOnlyTheDevice) {
    // An absent option is the device's row and an absent state means no choice was made. The
    // region is left out of the comparison, so pt matches pt-BR, and he matches iw, the older code
    // for Hebrew.
    const struct {
        std::optional<QString> option;
        std::optional<QString> state;
        bool marked;
    } cases[] = {
        {std::nullopt, std::nullopt, true}, {u"en"_s, std::nullopt, false}, {std::nullopt, u"en"_s, false},
        {u"de"_s, u"de"_s, true},           {u"pt"_s, u"pt-BR"_s, true},    {u"he"_s, u"iw"_s, true},
        {u"es"_s, u"en"_s, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LanguageSettingsScreen::marks(c.option, c.state), c.marked)
            << c.option.value_or(u"-"_s).toStdString() << " / " << c.state.value_or(u"-"_s).toStdString();
    }
    auto* screen = new LanguageSettingsScreen(cubit_, window_.home());
    window_.add(screen);
    EXPECT_EQ(screen->markedRow(), 0);
    screen->choose(4);  // Deutsch
    EXPECT_EQ(cubit_.state().locale, u"de"_s);
    EXPECT_EQ(screen->markedRow(), 4);
    // Choosing the marked language again keeps it; it does not toggle back to the device's.
    screen->choose(4);
    EXPECT_EQ(screen->markedRow(), 4);
    const QList<LanguageSettingsScreen::Option> options =
        LanguageSettingsScreen::languages(AppLocalizations::of(screen));
    // Row 0 follows the device and the ten languages come after it, so Deutsch at index 4 is the
    // fourth language.
    ASSERT_EQ(options.size(), 11);
    EXPECT_EQ(options[4].nativeName, u"Deutsch"_s);
    EXPECT_EQ(options[4].localizedName, u"German"_s);
}

// ---- Limits ----

SlotInfo slotsOf(int used, int limit) {
    // Pack, price and ceiling are fixed; the tests vary just the used count and the limit.
    SlotInfo info;
    info.used = used;
    info.limit = limit;
    info.packSize = 1;
    info.packCost = 20;
    info.max = 100;
    return info;
}

class LimitsScreenTest : public ::testing::Test {
protected:
    // Each read waits on its own completer, so a test can answer the three in whatever order it
    // likes, fail one, or leave one open.
    LimitsServices services() {
        LimitsServices s;
        const auto reader = [this](int index) {
            return [this, index]() -> QCoro::Task<SlotInfo> {
                ++reads_[index];
                // Taken into the coroutine's own frame before the wait. Meanwhile fresh() may
                // replace the completer, or the screen may be deleted along with this lambda and
                // its captures, so nothing captured is touched after the wait.
                async::SharedResult<SlotInfo> answer = answers_[index]->result();
                co_return co_await answer;
            };
        };
        s.readChats = reader(0);
        s.readCharacters = reader(1);
        s.readEmojis = reader(2);
        // Stands for the purchase dialog and answers at once with purchase_; empty means that
        // nothing was bought.
        s.offer = [this](QWidget*, SlotCopy, SlotInfo, SlotQuery,
                         SlotPurchase) -> QCoro::Task<std::optional<SlotPurchaseResult>> {
            std::optional<SlotPurchaseResult> copy = purchase_;
            co_return copy;
        };
        return s;
    }
    // Gives later reads new, unanswered completers, while reads already under way keep the result
    // they took. It has to run before the action that starts the reads, or they would get the old
    // answers.
    void fresh() {
        for (auto& answer : answers_) {
            answer = std::make_shared<async::Completer<SlotInfo>>();
        }
    }
    LimitsScreen* open() {
        fresh();
        auto* screen = new LimitsScreen(services(), window_.home());
        window_.add(screen);
        return screen;
    }

    testing::ControlsWindow window_;
    std::shared_ptr<async::Completer<SlotInfo>> answers_[3];
    int reads_[3] = {0, 0, 0};
    std::optional<SlotPurchaseResult> purchase_;
};

TEST_F(LimitsScreenTest, OneFailingReadFailsThePageAndRetryReadsAllThree) {
    LimitsScreen* screen = open();
    EXPECT_TRUE(screen->loading());
    answers_[0]->complete(slotsOf(2, 5));
    answers_[1]->complete(slotsOf(1, 3));
    answers_[2]->fail(std::make_exception_ptr(std::runtime_error("load emoji slots: 500")));
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->loading());
    EXPECT_TRUE(screen->failed());
    // The chats were read successfully, yet no card is shown for them: the page appears with all
    // three or not at all.
    EXPECT_EQ(screen->card(LimitsScreen::Row::chats), nullptr);
    EXPECT_NE(screen->findChild<QLabel*>(u"limits-failed"_s), nullptr);

    fresh();
    QPushButton* retry = screen->findChild<QPushButton*>(u"limits-retry"_s);
    ASSERT_TRUE(retry);
    retry->click();
    EXPECT_TRUE(screen->loading());
    for (auto& answer : answers_) {
        answer->complete(slotsOf(1, 10));
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->failed());
    ASSERT_TRUE(screen->card(LimitsScreen::Row::emojis));
    // One read on opening and one from the retry, also for the rows that had succeeded the first
    // time.
    EXPECT_EQ(reads_[0], 2);
    EXPECT_EQ(reads_[2], 2);
    // In a tall window the cards keep their 12 (and the column's spacing) apart: the room left over
    // goes below them, never between them.
    window_.window()->resize(900, 1200);
    window_.window()->show();
    QCoreApplication::processEvents();
    const QRect chats = screen->card(LimitsScreen::Row::chats)->geometry();
    const QRect characters = screen->card(LimitsScreen::Row::characters)->geometry();
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1: a card from 100 to
    // 199 followed by one at 212 gives 212 - 199 - 1 = 12.
    EXPECT_GE(characters.top() - chats.bottom() - 1, 12);
    EXPECT_LE(characters.top() - chats.bottom() - 1, 24);
}

TEST_F(LimitsScreenTest, APurchaseShowsAtOnceAndAStaleReportDoesNotUndoIt) {
    LimitsScreen* screen = open();
    for (auto& answer : answers_) {
        answer->complete(slotsOf(5, 5));
    }
    QCoreApplication::processEvents();
    ASSERT_TRUE(screen->info(LimitsScreen::Row::chats));
    SlotPurchaseResult bought;
    bought.limit = 6;
    bought.added = 1;
    purchase_ = bought;
    fresh();
    // Detached, not awaited: the read that follows the purchase stays open until the test answers
    // it further down, so waiting here would not end.
    async::detach(screen->add(LimitsScreen::Row::chats), u"test"_s);
    QCoreApplication::processEvents();
    // The read is still unanswered at this point, so the 6 can come from the purchase result
    // alone.
    EXPECT_EQ(screen->info(LimitsScreen::Row::chats)->limit, 6);
    answers_[0]->complete(slotsOf(5, 5));  // the service has not caught up
    QCoreApplication::processEvents();
    // The late report still says 5, and the bought 6 stands; a report does not lower what a
    // purchase has already raised.
    EXPECT_EQ(screen->info(LimitsScreen::Row::chats)->limit, 6);

    fresh();
    async::detach(screen->add(LimitsScreen::Row::chats), u"test"_s);
    // The purchase again reports 6, but this time the service answers 8. The higher report is
    // taken, so the bought limit is a floor and not a fixed value.
    answers_[0]->complete(slotsOf(5, 8));  // caught up, and more
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->info(LimitsScreen::Row::chats)->limit, 8);
}

TEST_F(LimitsScreenTest, LeavingDuringAReadChangesNothingAfterwards) {
    LimitsScreen* screen = open();
    // Deleted while its three reads are suspended. Completing them afterwards resumes their
    // continuations, which must notice that the screen is gone; the test passes by getting to its
    // end without touching it.
    delete screen;
    for (auto& answer : answers_) {
        answer->complete(slotsOf(1, 2));
    }
    QCoreApplication::processEvents();
    SUCCEED();
}

// ---- More settings ----

class MoreSettingsScreenTest : public testing::StandInFilterTest {};

TEST_F(MoreSettingsScreenTest, ItsTileOpensTheScreenWithTheModelRow) {
    auto models = std::make_shared<ModelSettingsService>(*filter_, *http_, *preferences_, QString());
    // Registered before the screen is opened and unregistered after the inner block, so the
    // service is there for as long as the window and its screens exist.
    locator::locator().registerSingleton<ModelSettingsService>(models);
    {
        testing::ControlsWindow window;
        auto* tile = new MoreSettingsTile(window.home());
        window.add(tile);
        async::detach(MoreSettingsScreen::open(tile), u"MoreSettings"_s);
        MoreSettingsScreen* screen = nullptr;
        // The opening call was detached and finishes when the screen is closed, so the test turns
        // the event loop until the screen turns up instead of waiting for the call.
        ASSERT_TRUE(testing::spinUntil([&] {
            screen = window.window()->findChild<MoreSettingsScreen*>();
            return screen != nullptr;
        }));
        auto* model = screen->findChild<CharacterModelTile*>();
        ASSERT_NE(model, nullptr);
        // Its lines have the sizes of the other rows of the list.
        const SettingsTile* other = nullptr;
        // Takes the first row with a second line, since a row with an empty subtitle is no measure
        // for the subtitle sizes.
        for (const SettingsTile* t : screen->findChildren<SettingsTile*>()) {
            other = other ? other : (t->subtitleLabel()->text().isEmpty() ? nullptr : t);
        }
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(model->titleLabel()->font().pointSizeF(), other->titleLabel()->font().pointSizeF());
        EXPECT_EQ(model->subtitleLabel()->font().pointSizeF(), other->subtitleLabel()->font().pointSizeF());
        if (const auto* birthdate = screen->findChild<QLabel*>(u"profile_birthdate_value"_s)) {
            EXPECT_EQ(birthdate->font().pointSizeF(), other->subtitleLabel()->font().pointSizeF());
        }
    }
    locator::locator().unregister<ModelSettingsService>();
}

TEST(MoreSettings, NoAppLockRowWithoutALockThatIsOffered) {
    testing::ControlsWindow window;
    // With no lock service the tile makes no row at all and hides itself, so it takes up no line
    // in the list.
    auto* none = new AppLockTile(nullptr, window.home());
    window.add(none);
    EXPECT_FALSE(none->isVisibleTo(window.home()));
    EXPECT_EQ(none->row(), nullptr);
}

TEST(MoreSettings, RememberSpeakerShowsOnWithoutARepository) {
    testing::ControlsWindow window;
    // Without a repository there is no stored choice to show: the switch starts at on, and a click
    // still moves it.
    auto* tile = new RememberSpeakerTile(nullptr, window.home());
    window.add(tile);
    EXPECT_TRUE(tile->row()->value());
    tile->row()->toggle()->click();
    EXPECT_FALSE(tile->row()->value());
}

}  // namespace
}  // namespace zt
