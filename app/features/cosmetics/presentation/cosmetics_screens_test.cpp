// Unlocking to save and the name font sheet over the real shop service against the stand-in, in a
// window with a navigator: the dialog's total and answers, unlocking one by one (owned items
// skipped, one success message for one item, the insufficient-credits dialog for what is still
// missing and the run going on once credits arrive, refusals ending the run), and the sheet's rows
// (Latin-only note, prices only for what is not owned, too-long samples refused with a reason, the
// button disabled for a blank name), and saving a styled name.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "core/content/content_assets.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/cosmetics/cosmetics_shop_service.h"
#include "core/layout/text_scale.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/navigation/testing/navigator_window.h"
#include "core/onboarding/new_items.h"
#include "core/services/feature_discovery_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/theme/notice_dot.h"
#include "core/theme/theme_catalog.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/theme_test_support.h"
#include "core/theme/toolkit_theme.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar_view.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/new_feature_mark.h"
#include "features/cosmetics/presentation/credit_price.h"
#include "features/cosmetics/presentation/name_font_picker.h"
#include "features/cosmetics/presentation/unlock_to_save.h"
#include "features/shop/commerce_services.h"
#include "l10n/localizations.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Wires the real HTTP, credits and shop services to a fake service running in the test, registers
// them where the widgets look for them, and opens a window with a navigator over an empty page.
// Tests start a dialog or sheet as a coroutine, find its widgets by object name, press them, and
// then check the coroutine's answer, the owned items and the messages caught in messages_.
class CosmeticsScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        // First of all, because the services below are given addresses of the running fake.
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        // The fake keeps balances and owned items by user, so this token is also the key used for
        // them in the tests.
        tokens_.token = u"me"_s;
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
        // The tests' totals come from these prices: Beta and Gamma make 80, Script and Stars make
        // 100.
        catalog_ = std::make_shared<CosmeticsCatalog>(
            QList<CosmeticItem>{{u"border.a"_s, CosmeticKind::border, u"Alpha"_s, 100},
                                {u"border.b"_s, CosmeticKind::border, u"Beta"_s, 50},
                                {u"border.c"_s, CosmeticKind::border, u"Gamma"_s, 30},
                                {u"font.bold"_s, CosmeticKind::nameFont, u"Bold"_s, 60},
                                {u"font.script"_s, CosmeticKind::nameFont, u"Script"_s, 60},
                                {u"frame.stars"_s, CosmeticKind::nameFrame, u"Stars"_s, 40}});
        credits_ =
            std::make_shared<CreditsService>(*http_, preferences_, stub_.url(fake::base::credits).toString());
        shop_ = std::make_shared<CosmeticsShopService>(*catalog_, *credits_, *http_, preferences_);
        auto& state = stub_.state<fake::CosmeticsState>();
        // Puts the whole catalogue on sale at the catalogue's own prices, so that the price shown
        // and the price charged agree.
        for (const CosmeticItem& item : catalog_->items()) {
            state.offers.append(QJsonObject{{"id"_L1, item.id}, {"credits"_L1, item.price}});
        }
        // Enough for everything, as the six items cost 340 together; tests about missing credits
        // lower it.
        state.balances[u"me"_s] = 1000;
        // The code under test takes no services as arguments, so it has to find these in the
        // global registry before any dialog opens.
        auto& registry = locator::locator();
        registry.registerSingleton<CosmeticsCatalog>(catalog_);
        registry.registerSingleton<CreditsService>(credits_);
        registry.registerSingleton<CosmeticsShopService>(shop_);

        window_.resize(900, 700);
        page_ = new QWidget;
        navigator_ = testing::fillWithNavigator(window_, [this] { return page_; });
        window_.show();
        // Success and failure messages land in messages_ in order, where a test can compare the
        // whole list.
        flash::setAnnouncer([this](QWidget*, const QString& said) { messages_.append(said); });
        testing::settleFor(20);
    }
    void TearDown() override {
        // The announcer captures the fixture, so it must be gone before the fixture is. The
        // registry is global too: each registration is undone, in reverse order, to let the next
        // test register its own.
        flash::setAnnouncer({});
        auto& registry = locator::locator();
        registry.unregister<CosmeticsShopService>();
        registry.unregister<CreditsService>();
        registry.unregister<CosmeticsCatalog>();
    }
    QList<CosmeticItem> items(const QStringList& ids) {
        QList<CosmeticItem> list;
        for (const QString& id : ids) {
            // The id must be in the catalogue above, since the result is dereferenced unchecked.
            list.append(*catalog_->byId(id));
        }
        return list;
    }
    template <typename T>
    // The first visible widget of that name other than `besides` (a dialog still closing, say). Held
    // by a guard and read at every look: once `besides` is gone, a new widget may take its address.
    T* waitFor(const QString& name, QPointer<QObject> besides = {}) {
        T* found = nullptr;
        testing::spinUntil([&] {
            // Cleared at every look, so a widget seen in an earlier round is not returned later.
            // When the wait runs out the result is null, which callers have to check.
            found = nullptr;
            for (T* widget : window_.findChildren<T*>(name)) {
                if (widget != besides.data() && widget->isVisible()) {
                    found = widget;
                    break;
                }
            }
            return found != nullptr;
        });
        return found;
    }
    // Counts over the whole log, requests made while setting up a test included; compare with a
    // count taken beforehand.
    int unlockRequests() {
        int count = 0;
        for (const auto& request : stub_.log().requests()) {
            count += request.method == u"POST"_s && request.path.endsWith(u"/unlock"_s) ? 1 : 0;
        }
        return count;
    }
    // In the two dialogs pressed this way, index 0 is the answer that declines.
    void pressAction(AppAlertDialog* dialog, int index) { dialog->actions().at(index)->click(); }

    // The order matters. Members are destroyed from the last to the first, so the window and its
    // pages go before the services they use, and the services before the preferences, the clock
    // and the fake service they refer to.
    fake::FakeService stub_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    QTemporaryDir dir_;
    // Built from the temporary folder's path, so dir_ has to be declared before it.
    prefs::Preferences preferences_{dir_.filePath(u"prefs.json"_s)};
    std::unique_ptr<HttpService> http_;
    std::shared_ptr<CosmeticsCatalog> catalog_;
    std::shared_ptr<CreditsService> credits_;
    std::shared_ptr<CosmeticsShopService> shop_;
    QWidget window_;
    Navigator* navigator_ = nullptr;
    QWidget* page_ = nullptr;
    QStringList messages_;
};

TEST_F(CosmeticsScreensTest, TheDialogTotalsWhatIsMissingAndAnswersOnlyForUnlock) {
    // Alpha is owned beforehand, so the total is Beta's 50 alone and not 150.
    testing::await(shop_->unlock(u"border.a"_s));
    // Started and not awaited: the answer comes only once the test has pressed something, so the
    // coroutine has to run alongside.
    auto asked = testing::start(confirmUnlockToSave(page_, items({u"border.a"_s, u"border.b"_s}), {}));
    auto* unlock = waitFor<QPushButton>(u"unlock-and-save"_s);
    ASSERT_NE(unlock, nullptr);
    EXPECT_EQ(unlock->text(), u"Unlock and save (50)"_s);
    // Every listed item shows its price, the owned one too.
    EXPECT_EQ(window_.findChildren<CreditPrice*>().size(), 2);
    // The sparkle above the title is 32 across.
    const GlyphIcon* sparkle = nullptr;
    for (const GlyphIcon* icon : window_.findChildren<GlyphIcon*>()) {
        if (icon->glyph() == Glyph::autoAwesomeOutline) {
            sparkle = icon;
        }
    }
    ASSERT_NE(sparkle, nullptr);
    EXPECT_EQ(sparkle->sizeHint(), QSize(32, 32));
    unlock->click();
    ASSERT_TRUE(testing::spinUntil([&] { return asked->done; }));
    EXPECT_TRUE(*asked->value);

    // With nothing missing the dialog still opens when asked for directly, with a total of 0, and
    // cancelling it is a no.
    auto cancelled = testing::start(confirmUnlockToSave(page_, items({u"border.a"_s}), {}));
    auto* dialog = waitFor<AppAlertDialog>(u"unlock-to-save"_s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(window_.findChild<QPushButton*>(u"unlock-and-save"_s)->text(), u"Unlock and save (0)"_s);
    pressAction(dialog, 0);
    ASSERT_TRUE(testing::spinUntil([&] { return cancelled->done; }));
    EXPECT_FALSE(*cancelled->value);

    auto dismissed = testing::start(confirmUnlockToSave(page_, items({u"border.b"_s}), {}));
    ASSERT_NE(waitFor<AppAlertDialog>(u"unlock-to-save"_s), nullptr);
    // Closed from outside with no button pressed: the route gives no answer, and that has to come
    // out as false too.
    navigator_->pop();
    ASSERT_TRUE(testing::spinUntil([&] { return dismissed->done; }));
    EXPECT_FALSE(*dismissed->value);
}

TEST_F(CosmeticsScreensTest, UnlockingSkipsOwnedItemsAndNamesASingleOne) {
    testing::await(shop_->unlock(u"border.a"_s));
    // Unlocking Alpha just now sent a request of its own, so only the difference counts.
    const int before = unlockRequests();
    EXPECT_TRUE(testing::await(unlockCosmetics(page_, items({u"border.a"_s, u"border.b"_s}))));
    // One request for two items: the one for Beta.
    EXPECT_EQ(unlockRequests(), before + 1);
    EXPECT_TRUE(messages_.isEmpty());  // two items: no success message

    // A single item is named in the message by its title from the catalogue.
    EXPECT_TRUE(testing::await(unlockCosmetics(page_, items({u"border.c"_s}))));
    EXPECT_EQ(messages_, QStringList{u"Gamma is yours"_s});
}

TEST_F(CosmeticsScreensTest, ShortOfCreditsOnTheSecondOfThreeTheRunGoesOnOnceTheyArrive) {
    // After Alpha's 100 there are 20 credits left, too few for Beta at 50.
    stub_.state<fake::CosmeticsState>().balances[u"me"_s] = 120;  // Alpha only
    auto run = testing::start(unlockCosmetics(page_, items({u"border.a"_s, u"border.b"_s, u"border.c"_s})));
    auto* dialog = waitFor<AppAlertDialog>(u"insufficient-credits"_s);
    ASSERT_NE(dialog, nullptr);
    // Kept for the second half of the test, where this dialog has to be told apart from a new one.
    const QPointer<AppAlertDialog> first(dialog);
    // Items are unlocked one by one in the order given, so the first is already owned while the
    // run waits at the second.
    EXPECT_TRUE(shop_->isOwned(u"border.a"_s));
    // The price of the second and third together.
    EXPECT_TRUE(dialog->findChild<QLabel*>() != nullptr);
    // 50 and 30 make 80. The label's place in the dialog is left open: any label that names the
    // sum will do.
    bool namesEighty = false;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        namesEighty = namesEighty || label->text().contains(u"80 credits"_s);
    }
    EXPECT_TRUE(namesEighty);
    // Credits bought on the purchase page the dialog opens: back in the dialog the balance covers it.
    dialog->findChild<QPushButton*>(u"paywall-buy-credits"_s)->click();
    ASSERT_TRUE(testing::spinUntil([&] { return navigator_->top()->name() == u"purchase_credits"_s; }));
    // No purchase is made: the fake's balance is raised while the purchase page is on top, and
    // popping that page stands for coming back from it. The run then goes on without another
    // press.
    stub_.state<fake::CosmeticsState>().balances[u"me"_s] = 500;
    navigator_->pop();
    ASSERT_TRUE(testing::spinUntil([&] { return run->done; }));
    EXPECT_TRUE(*run->value);
    EXPECT_TRUE(shop_->isOwned(u"border.b"_s) && shop_->isOwned(u"border.c"_s));

    // Starts over with no credits and nothing owned. The shop service answers isOwned() on the
    // client side, so it has to refresh before it sees the change made in the fake.
    stub_.state<fake::CosmeticsState>().balances[u"me"_s] = 0;
    stub_.state<fake::CosmeticsState>().owned[u"me"_s].clear();
    testing::await(shop_->refresh());
    // With a balance of 0 the run stops at its first item this time.
    auto refused = testing::start(unlockCosmetics(page_, items({u"border.b"_s, u"border.c"_s})));
    // The first dialog may still be on its way out under load: the new one is another.
    auto* again = waitFor<AppAlertDialog>(u"insufficient-credits"_s, first.data());
    ASSERT_NE(again, nullptr);
    pressAction(again, 0);  // cancelled: nothing more is unlocked
    ASSERT_TRUE(testing::spinUntil([&] { return refused->done; }));
    EXPECT_FALSE(*refused->value);
    EXPECT_FALSE(shop_->isOwned(u"border.c"_s));
}

TEST_F(CosmeticsScreensTest, ARefusedUnlockEndsTheRunWithOneMessage) {
    stub_.state<fake::CosmeticsState>().offers = QJsonArray();  // nothing on sale: 404
    // Two items but one message: the run ends at the first refusal and does not try the second.
    EXPECT_FALSE(testing::await(unlockCosmetics(page_, items({u"border.a"_s, u"border.b"_s}))));
    EXPECT_EQ(messages_, QStringList{u"Couldn't unlock it. Try again."_s});
}

TEST_F(CosmeticsScreensTest, TheNameFontSheetOpensAtThreeQuartersAndShrinksToFourTenths) {
    // The sheet gets a pointer to this, so the test must not end before the sheet's coroutine has;
    // hence the wait after the pop.
    NameStyling styling;
    auto picked = testing::start(showNameFontPicker(page_, u"Kim"_s, {}, &styling));
    auto* sheet = waitFor<QWidget>(u"name-fonts-sheet"_s);
    ASSERT_NE(sheet, nullptr);
    // The cast also checks that the sheet was pushed as a bottom sheet route, whose options are
    // then read.
    const auto* route = qobject_cast<const BottomSheetRoute*>(Route::of(sheet));
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->options().heightFactor, 0.75);
    EXPECT_EQ(route->options().minHeightFactor, 0.4);
    // The largest height equals the opening height, so the sheet can only be dragged smaller.
    EXPECT_EQ(route->options().maxHeightFactor, 0.75) << "the sheet does not expand";
    EXPECT_TRUE(route->options().showDragHandle);
    navigator_->pop();
    ASSERT_TRUE(testing::spinUntil([&] { return picked->done; }));
}

TEST_F(CosmeticsScreensTest, TheNameFontSheetShowsWhatCanBePicked) {
    testing::await(shop_->refresh());
    // One font owned and the other not, to have a row without a price beside one with it.
    testing::await(shop_->unlock(u"font.bold"_s));
    NameStyling styling;
    // A limit of 6 lets the plain name of 5 letters through and refuses the framed one, which has
    // 9 characters with its two stars and two spaces.
    const NameValidator tooLongOverSix = [](const QString& name) -> std::optional<NameProblem> {
        return name.size() > 6 ? std::optional(NameProblem::tooLong) : std::nullopt;
    };
    // Made directly and not through the picker, so its rows can be read without a route.
    NameFontSheet sheet(u"Жанна"_s, styling.partsOf(u"Жанна"_s), tooLongOverSix, page_);
    EXPECT_NE(sheet.findChild<QWidget*>(u"name-fonts-latin-only"_s), nullptr);
    ASSERT_NE(sheet.row(u"name-font-plain"_s), nullptr);
    EXPECT_EQ(sheet.row(u"name-font-bold"_s), nullptr);  // rows are keyed by id
    QWidget* bold = sheet.row(u"name-font-font.bold"_s);
    QWidget* script = sheet.row(u"name-font-font.script"_s);
    ASSERT_TRUE(bold && script);
    EXPECT_EQ(bold->findChild<CreditPrice*>(), nullptr);  // owned: no price
    ASSERT_NE(script->findChild<CreditPrice*>(), nullptr);
    // The catalogue's price for Script.
    EXPECT_EQ(script->findChild<CreditPrice*>()->credits(), 60);
    // The Cyrillic letters stay as they are in the samples.
    EXPECT_EQ(bold->findChild<ClampedText*>(u"name-style-sample"_s)->text(), u"Жанна"_s);
    // "☆ Жанна ☆" is too long for this editor.
    QWidget* stars = sheet.row(u"name-frame-frame.stars"_s);
    ASSERT_NE(stars, nullptr);
    EXPECT_FALSE(stars->isEnabled());
    EXPECT_EQ(stars->findChild<QLabel*>(u"name-style-reason"_s)->text(), u"Too long for a name"_s);

    testing::await(shop_->unlock(u"font.script"_s));  // the sheet follows the owned set
    // The row is looked up again and the earlier pointer left alone, as the sheet may have rebuilt
    // its rows after the unlock.
    EXPECT_EQ(sheet.row(u"name-font-font.script"_s)->findChild<CreditPrice*>(), nullptr);

    // The button follows the field's text: disabled when it is empty or only spaces, enabled for a
    // name. The field is declared first, so that it outlives the button that points to it.
    QLineEdit field;
    NameFontButton button(&field, &styling, tooLongOverSix, page_);
    EXPECT_FALSE(button.isEnabled());
    field.setText(u"  "_s);
    EXPECT_FALSE(button.isEnabled());
    field.setText(u"Kim"_s);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_TRUE(NameFontButton::offered());
}

// The new-feature dot of the name font button is placed from the button's laid-out size, at the
// icon's top right corner inside the button, and shows; it goes once the sheet has been visited.
TEST_F(CosmeticsScreensTest, TheNameFontButtonsDotSitsOnItsIconOnceLaidOut) {
    testing::await(shop_->refresh());
    preferences_.setString(u"app_locale"_s, u"en"_s);  // an install from before this release
    preferences_.setString(u"cached_user_id"_s, u"me"_s);
    // Lists one font as new, which is what raises the lead checked below; without the lead there
    // would be no dot to measure.
    testing::MapAssetSource content;
    content.texts.insert(NewItems::kPath, uR"({"name_font": ["font.bold"]})"_s);
    auto discovery = std::make_shared<FeatureDiscoveryService>(preferences_);
    testing::await(discovery->initialize(&content));
    ASSERT_TRUE(discovery->showsLead(FeatureDiscoveryService::nameFontsLead()));
    // Registered before the button is made, since the button is not handed the service. TearDown()
    // does not know of it, so the last line of the test unregisters it.
    locator::locator().registerSingleton<FeatureDiscoveryService>(discovery);

    auto* field = new QLineEdit(u"Kim"_s);
    NameStyling styling;
    auto* row = new QHBoxLayout(page_);
    row->addWidget(field, 1);
    auto* button = new NameFontButton(field, &styling, {}, page_);
    row->addWidget(button, 0, Qt::AlignTop);
    // Lets the layout run first: the dot's place depends on the button's final size.
    testing::settleFor(30);
    ASSERT_NE(button->dot(), nullptr);
    NoticeDot* dot = button->dot()->dot();
    ASSERT_NE(dot, nullptr);
    EXPECT_TRUE(dot->isVisible());
    EXPECT_EQ(dot->parentWidget(), button);
    // The icon's box worked out independently of the dot, centred in the button. QRect::right() is
    // left + width − 1: in a button of 40 with an icon of 24 the box runs from 8 to 31, so the
    // dot's right edge is expected at 32 and its top at 7.
    const QRect icon(QPoint((button->width() - button->iconSize().width()) / 2,
                            (button->height() - button->iconSize().height()) / 2),
                     button->iconSize());
    EXPECT_TRUE(button->rect().contains(dot->geometry())) << "inside the button";
    EXPECT_EQ(dot->geometry().right(), icon.right() + 1) << "1 outside the icon's right edge";
    EXPECT_EQ(dot->geometry().top(), icon.top() - 1) << "1 above the icon";

    // These two calls stand for a visit to the sheet without opening it. Afterwards the button has
    // no mark at all, rather than a hidden one.
    discovery->visitNewItems(FeatureDiscoveryService::nameFontsPage());
    discovery->followLead(FeatureDiscoveryService::nameFontsLead());
    testing::settleFor(10);
    EXPECT_EQ(button->dot(), nullptr);
    locator::locator().unregister<FeatureDiscoveryService>();
}

// A row's sample and title keep one line each and end with an ellipsis where the sheet is narrow;
// a selected row writes them in the on-colour of the primary container, on-primary where the
// scheme has no container.
TEST_F(CosmeticsScreensTest, RowsCutTheirLinesAndASelectedRowFallsBackToOnPrimary) {
    testing::await(shop_->refresh());
    NameStyling styling;
    const QString name = u"Kimberly Alexandra Montgomery-Lee"_s;
    NameFontSheet sheet(name, styling.partsOf(name), {}, page_);
    // Far too narrow for this name. The sheet is shown so that its rows get their real widths,
    // which the line breaking below is measured against.
    sheet.resize(220, 600);
    sheet.show();
    testing::settleFor(20);
    QWidget* plain = sheet.row(u"name-font-plain"_s);
    ASSERT_NE(plain, nullptr);
    auto* sample = plain->findChild<ClampedText*>(u"name-style-sample"_s);
    auto* title = plain->findChild<ClampedText*>(u"name-style-title"_s);
    ASSERT_TRUE(sample && title);
    EXPECT_EQ(sample->maxLines(), 1);
    EXPECT_EQ(title->maxLines(), 1);
    const QStringList lines = sample->linesAt(sample->width());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().endsWith(u"…"_s)) << lines.first().toStdString();
    // Only the drawn text is cut: a screen reader still gets the whole name.
    EXPECT_EQ(sample->accessibleName(), name);
    EXPECT_EQ(QFontInfo(sample->haloParagraph().font).pixelSize(), 16) << "the medium title style";

    // One round with a container in the scheme and one without. An invalid QColor is how the
    // scheme says that it has none.
    for (const bool container : {true, false}) {
        const std::shared_ptr<const ToolkitTheme> shown = ThemeScope::of(page_);
        ASSERT_NE(shown, nullptr);
        // The theme in use is shared and const, so each round changes a copy of it.
        auto theme = std::make_shared<ToolkitTheme>(*shown);
        theme->scheme.primary = QColor(0x33, 0x66, 0xCC);
        // One step short of pure white, so a row that simply wrote in white would not pass.
        theme->scheme.onPrimary = QColor(0xFF, 0xFF, 0xFE);
        theme->scheme.primaryContainer = container ? QColor(0xDD, 0xE6, 0xFA) : QColor();
        theme->scheme.onPrimaryContainer = container ? QColor(0x10, 0x20, 0x40) : QColor();
        // The design tokens keep a container ink of their own: the row reads the scheme's.
        ZtTokens tokens = theme->tokensOrFallback();
        tokens.colors.onPrimaryContainer = QColor(0x80, 0x10, 0x10);
        theme->tokens = tokens;
        const QColor want = container ? theme->scheme.onPrimaryContainer : theme->scheme.onPrimary;
        // Put back at the end of the round, so that the second round starts from the same theme as
        // the first.
        const std::shared_ptr<const ToolkitTheme> before = ThemeScope::appTheme();
        ThemeScope::setAppTheme(theme);
        // Made only after the theme is set, so it is built with this round's colours. The name has
        // no style, which makes the plain row the selected one.
        NameFontSheet picked(u"Kim"_s, styling.partsOf(u"Kim"_s), {}, page_);
        QWidget* selected = picked.row(u"name-font-plain"_s);
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(selected->findChild<ClampedText*>(u"name-style-sample"_s)->haloParagraph().colour, want)
            << container;
        EXPECT_EQ(selected->findChild<ClampedText*>(u"name-style-title"_s)->haloParagraph().colour, want);
        EXPECT_EQ(selected->findChild<GlyphIcon*>(u"name-style-check"_s)->effectiveColor(), want);
        ThemeScope::setAppTheme(before);
    }
}

TEST_F(CosmeticsScreensTest, SavingAStyledNameUnlocksItsStylesFirst) {
    NameStyling styling;
    // The font goes on first and the frame around the result. Both are applied through the same
    // styling object, which is then handed over together with the name.
    QString name = styling.apply(u"Kim"_s, NameChoice::ofFont(NameFonts::byId(u"font.script"_s)));
    name = styling.apply(name, NameChoice::ofFrame(NameFrames::byId(u"frame.stars"_s)));
    auto saving = testing::start(ensureNameStyleOwned(page_, name, styling));
    auto* unlock = waitFor<QPushButton>(u"unlock-and-save"_s);
    ASSERT_NE(unlock, nullptr);
    // Script at 60 and Stars at 40, neither of them owned yet.
    EXPECT_EQ(unlock->text(), u"Unlock and save (100)"_s);
    // The font and the frame count as two styles although they belong to one name.
    bool bodyCounts = false;
    for (QLabel* label : window_.findChildren<QLabel*>(u"unlock-to-save-body"_s)) {
        bodyCounts = bodyCounts || label->text().contains(u"uses 2 styles"_s);
    }
    EXPECT_TRUE(bodyCounts);
    // The previews write "Aa" in the samples' title style, scaled down only to fit their box.
    QLabel* preview = waitFor<QLabel>(u"name-style-preview"_s);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->font().weight(), QFont::Medium);
    EXPECT_LE(preview->font().pixelSize(), 16);
    EXPECT_GE(preview->font().pixelSize(), 12);
    unlock->click();
    ASSERT_TRUE(testing::spinUntil([&] { return saving->done; }));
    EXPECT_TRUE(*saving->value);
    EXPECT_TRUE(shop_->isOwned(u"font.script"_s) && shop_->isOwned(u"frame.stars"_s));

    // The chosen font removed again by hand: nothing to ask.
    EXPECT_TRUE(testing::await(ensureNameStyleOwned(page_, u"Kim"_s, NameStyling())));
}

// Checks nothing: it renders the sheet and the dialog for a person to look at, in two themes and
// two widths, which makes eight pictures with names such as name_fonts_dark_500.png. The folder
// must exist already, since saving a picture does not create it.
TEST_F(CosmeticsScreensTest, ShotsForTheEye) {
    const QString folder = qEnvironmentVariable("ZT_COSMETICS_SHOTS");
    if (folder.isEmpty()) {
        GTEST_SKIP()
            << "set ZT_COSMETICS_SHOTS to a folder to render the name font sheet and the unlock dialog";
    }
    testing::await(shop_->refresh());
    // Owned, so that the sheet shows a row without a price among the priced ones.
    testing::await(shop_->unlock(u"font.bold"_s));
    const ThemeCatalog themes =
        testing::await(ThemeCatalog::load(ContentAssets::builtIn(), ContentAssets::builtIn()));
    for (const bool dark : {false, true}) {
        ThemeScope::setAppTheme(ThemeEngine::build(dark ? themes.dark() : themes.light()));
        for (const int width : {500, 900}) {
            const QString tag = u"%1_%2"_s.arg(dark ? u"dark"_s : u"light"_s).arg(width);
            window_.resize(width, 700);
            NameStyling styling;
            auto sheet = testing::start(showNameFontPicker(page_, u"Kim Lee"_s, {}, &styling));
            // Time for the sheet to finish opening, so that the picture is not taken halfway.
            testing::settleFor(500);
            window_.grab().save(folder + u"/name_fonts_"_s + tag + u".png"_s);
            // Closes the sheet while the styling it points to is still in scope; the wait after it
            // keeps the closing sheet out of the next picture.
            navigator_->pop();
            testing::settleFor(300);
            // Neither item is owned here, so the dialog has both prices to add up: 100 and 60.
            auto asked =
                testing::start(confirmUnlockToSave(page_, items({u"border.a"_s, u"font.script"_s}), {}));
            testing::settleFor(500);
            window_.grab().save(folder + u"/unlock_to_save_"_s + tag + u".png"_s);
            navigator_->pop();
            testing::settleFor(300);
        }
    }
}

}  // namespace
}  // namespace zt
