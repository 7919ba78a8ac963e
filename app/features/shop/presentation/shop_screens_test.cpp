// The shop's parts and pages over the real shop service against the stand-in, in a window with a
// navigator: the tile height and the date, kind and name texts; the item page's split at 840 px, an
// owned item no longer sold, one purchase for a double press; the pack page's worn pieces, sum lines
// and complete state; the browse screen's start, shelves, filters and note; the shop screen's rows
// and its empty state; the look preview's card; the theme shop's card growth, chat mode and the
// preview ended on leaving.

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "core/content/content_assets.h"
#include "core/cosmetics/appearance_service.h"
#include "core/cosmetics/avatar_decoration.h"
#include "core/layout/text_scale.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/navigation/testing/navigator_window.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/theme_shop_service.h"
#include "core/theme/chat_themes.h"
#include "core/theme/theme_cubit.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/theme_test_support.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "core/widgets/profile_banner.h"
#include "core/widgets/profile_card.h"
#include "features/shop/presentation/my_look_preview.h"
#include "features/shop/presentation/shop_browse_screen.h"
#include "features/shop/presentation/shop_item_screen.h"
#include "features/shop/presentation/shop_listing_builder.h"
#include "features/shop/presentation/shop_pack_screen.h"
#include "features/shop/presentation/shop_parts.h"
#include "features/shop/presentation/shop_screen.h"
#include "features/themes/presentation/theme_preview_card.h"
#include "features/themes/presentation/theme_shop_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/appearance_state.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/themes_state.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// The three tones of a shop tag never share their colours, also in a theme whose secondary
// container is its primary container.
TEST(ShopTagTest, NoTwoTonesShareAPair) {
    // The host widget carries the theme scope from which colorsOf() gets its colours, so the test
    // doesn't depend on the application's theme.
    QWidget host;
    ThemeScope::install(&host, ThemeEngine::build(ThemeSpec::fromJson(testing::themeJson(u"t"_s))));
    const auto plain = ShopTag::colorsOf(ShopTone::plain, &host);
    const auto season = ShopTag::colorsOf(ShopTone::season, &host);
    const auto owned = ShopTag::colorsOf(ShopTone::owned, &host);
    // Comparing the first colours is enough, since two pairs that differ there are different
    // pairs. Three comparisons cover the three possible pairings.
    EXPECT_NE(plain.first, season.first);
    EXPECT_NE(plain.first, owned.first);
    EXPECT_NE(season.first, owned.first);
}

TEST(ShopTextsTest, TileHeightDatesKindsAndTheUsersName) {
    EXPECT_NEAR(ShopTileSize::height(1.0), 185.4, 1e-9);
    // Half a step of text scale adds half of the three text lines: 20.3 + 16.8 + 20.3 = 57.4, so
    // the tile grows by 28.7 to 214.1. The art and the paddings don't grow.
    EXPECT_NEAR(ShopTileSize::height(1.5), 185.4 + 0.5 * (1.45 * 14 + 1.4 * 12 + 1.45 * 14), 1e-9);
    const QDate date(2026, 1, 5);
    // Both English locales give the day first and no year, so en_US does not switch to its own
    // month-first order here.
    EXPECT_EQ(shopDate(u"en"_s, date), u"5 January"_s);
    EXPECT_EQ(shopDate(u"en_US"_s, date), u"5 January"_s);
    EXPECT_EQ(shopDate(u"de"_s, date), u"5. Januar"_s);  // the locale's own order and form
    // Only the part with month and day is compared, which leaves room for whatever else the
    // locale's form puts around it.
    EXPECT_TRUE(shopDate(u"ja"_s, date).contains(u"1月5日"_s)) << shopDate(u"ja"_s, date).toStdString();

    // The rows walk down the fallbacks: no user and a user without any name give "?", a first name
    // of nothing but spaces is passed over for the second one, and a filled first name wins over
    // the second.
    const struct {
        std::optional<ShopMe> me;
        QString name;
    } names[] = {
        {std::nullopt, u"?"_s},
        {ShopMe{std::nullopt, std::nullopt, std::nullopt}, u"?"_s},
        {ShopMe{u"  "_s, u"ann"_s, std::nullopt}, u"ann"_s},
        {ShopMe{u"Ann"_s, u"ann"_s, std::nullopt}, u"Ann"_s},
        {ShopMe{u"𝐀𝐧𝐧"_s, std::nullopt, std::nullopt}, u"Ann"_s},  // styled letters read plain
    };
    for (const auto& c : names) {
        EXPECT_EQ(shopMyName(c.me), c.name);
    }
}

// Runs the real catalogue, credits and shop services over HTTP against a stub server in the same
// process. Tests change the stub's state and then refresh the service, since the pages learn of a
// change through the service's answer.
class ShopScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here ends SetUp() and skips the test body, but TearDown() still runs;
        // the pointers it deletes therefore start as null.
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        // The token's text is also the key under which the balance and the owned items are seeded
        // below.
        tokens_.token = u"me"_s;
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{});
        // Small enough to check by hand: two borders and one item each of two other kinds. The
        // tests rely on these prices, for instance 100 for the frost border on its buy button and
        // 50 for the gold one in the pack's sum.
        catalog_ = std::make_shared<CosmeticsCatalog>(
            QList<CosmeticItem>{{u"border.frost"_s, CosmeticKind::border, u"Frost"_s, 100},
                                {u"border.gold"_s, CosmeticKind::border, u"Gold"_s, 50},
                                {u"bubble.aqua"_s, CosmeticKind::bubble, u"Aqua"_s, 30},
                                {u"nameplate.aurora"_s, CosmeticKind::nameplate, u"Aurora"_s, 40}});
        credits_ =
            std::make_shared<CreditsService>(*http_, preferences_, stub_.url(fake::base::credits).toString());
        shop_ = std::make_shared<CosmeticsShopService>(*catalog_, *credits_, *http_, preferences_);
        // Puts each catalogue item on sale at its catalogue price and without an end date.
        for (const CosmeticItem& item : catalog_->items()) {
            state().offers.append(QJsonObject{{"id"_L1, item.id}, {"credits"_L1, item.price}});
        }
        // The order of the pieces matters: frost comes before gold, and the pack page test expects
        // the first border to be the one worn. Without an "until" date the pack counts as a
        // year-round one.
        state().packs.append(
            QJsonObject{{"id"_L1, u"pack.duo"_s},
                        {"name"_L1, u"Duo"_s},
                        {"items"_L1, QJsonArray{u"border.frost"_s, u"border.gold"_s, u"bubble.aqua"_s}},
                        {"discount_percent"_L1, 30}});
        state().balances[u"me"_s] = 1000;
        locator::Locator& registry = locator::locator();
        // The pages find these services through the locator, so they have to be registered before
        // a page is opened.
        registry.registerSingleton<CosmeticsCatalog>(catalog_);
        registry.registerSingleton<CreditsService>(credits_);
        registry.registerSingleton<CosmeticsShopService>(shop_);
        // The first answer is awaited here so that a test's page already has a listing to build
        // from when it opens.
        testing::await(shop_->refresh());

        window_.resize(1200, 800);
        // This is the root page; the tests pass it as the context when they open shop pages above
        // it.
        page_ = new QWidget;
        navigator_ = testing::fillWithNavigator(window_, [this] { return page_; });
        window_.show();
        testing::settleFor(20);
    }
    void TearDown() override {
        // The navigator goes first, and with it the open pages, while the services they use are
        // still registered.
        delete navigator_;
        locator::Locator& registry = locator::locator();
        registry.unregister<CosmeticsShopService>();
        registry.unregister<CreditsService>();
        registry.unregister<CosmeticsCatalog>();
    }
    // A reference into the running stub. A change made through it is not seen by the client until
    // the next refresh.
    fake::CosmeticsState& state() { return stub_.state<fake::CosmeticsState>(); }
    // Replaces the whole list of owned items and doesn't add to it, so a test that lets the user
    // gain an item has to name the earlier ones again.
    void own(const QStringList& ids) {
        state().owned[u"me"_s] = ids;
        testing::await(shop_->refresh());
        testing::settleFor(10);
    }
    // Opens a shop page that refreshes the shop as it opens, and waits for that answer and for what it
    // sets off: the page's body built anew on a later turn and shown on the turn after. A test looking
    // earlier may hold tiles about to go, or find them not shown yet.
    template <typename Task>
    auto openRefreshed(Task task) {
        // The spy is set up before the page starts, or an answer that comes quickly would be
        // missed and the wait below would run into its time limit.
        QSignalSpy refreshed(shop_.get(), &CosmeticsShopService::shopChanged);
        auto opened = testing::start(std::move(task));
        EXPECT_TRUE(testing::spinUntil([&] { return !refreshed.isEmpty(); }));
        // Two turns queued behind the rebuild: the first behind it, the second behind what it queued.
        QObject turns;
        // The count goes from 2 to 1 in the first turn, which queues another, and to 0 in the
        // second, which queues none. The timers have the local object as context, so they are
        // dropped if the wait gives up and this function returns while one is pending.
        int left = 2;
        std::function<void()> turn = [&] {
            if (--left > 0) {
                QTimer::singleShot(0, &turns, turn);
            }
        };
        QTimer::singleShot(0, &turns, turn);
        EXPECT_TRUE(testing::spinUntil([&] { return left == 0; }));
        return opened;
    }
    template <typename T>
    T* top() {
        // Looks for a T below the top page's content and then tries the content itself, because
        // findChild() searches descendants but never the object it is called on. The result is
        // null if none appears in time, so callers assert on it.
        T* found = nullptr;
        testing::spinUntil([&] {
            found = navigator_->top() ? navigator_->top()->findChild<T*>() : nullptr;
            if (!found && navigator_->top()) {
                found = qobject_cast<T*>(navigator_->top()->content());
            }
            return found != nullptr;
        });
        return found;
    }
    template <typename T>
    T* named(QWidget* within, const QString& name) {
        // Returns the first match that isn't hidden inside the given widget, or null. Pages may
        // hold several widgets with the same name, and a plain findChild() could give one that the
        // user doesn't see.
        for (T* widget : within->findChildren<T*>(name)) {
            if (widget->isVisibleTo(within)) {
                return widget;
            }
        }
        return nullptr;
    }

    // The members are destroyed in reverse order, so each is declared after the things it is built
    // from: the shop goes before the credits and the catalogue, those before the HTTP client, and
    // the stub server last.
    fake::FakeService stub_;
    testing::FakeIdTokenSource tokens_;
    QTemporaryDir dir_;
    prefs::Preferences preferences_{dir_.filePath(u"prefs.json"_s)};
    std::unique_ptr<HttpService> http_;
    std::shared_ptr<CosmeticsCatalog> catalog_;
    std::shared_ptr<CreditsService> credits_;
    std::shared_ptr<CosmeticsShopService> shop_;
    QWidget window_;
    Navigator* navigator_ = nullptr;
    QWidget* page_ = nullptr;
};

TEST_F(ShopScreensTest, TheItemPageSplitsAt840AndBuysOnceForADoublePress) {
    auto opened = testing::start(openShopItem(page_, u"border.frost"_s));
    auto* screen = top<ShopItemScreen>();
    ASSERT_NE(screen, nullptr);
    int purchases = 0;
    // The flag is shared with the coroutine below, so it stays valid for the coroutine even if an
    // assertion ends the test before the purchase is let through.
    auto release = std::make_shared<bool>(false);
    // Replaces the real purchase with one that counts its calls and then waits. The coroutine
    // reads its captures through the closure kept in screen->purchase, so that closure must not be
    // replaced while a purchase is running.
    screen->purchase = [&purchases, release](QWidget*, ShopItemEntry) -> QCoro::Task<bool> {
        ++purchases;
        // Holds the first purchase open until the test releases it, so the second press below
        // surely comes while the first is still under way.
        while (!*release) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
        co_return true;
    };
    EXPECT_TRUE(screen->viewed());
    // Checks both sides of the limit: 839 px is still one column, 840 px is split.
    for (const auto& [width, split] : {std::pair{839, false}, std::pair{840, true}}) {
        window_.resize(width, 700);
        testing::settleFor(30);
        // Makes sure the page really got the width asked for; otherwise the split would be judged
        // at some other size.
        ASSERT_EQ(screen->width(), width);
        auto* splitter = screen->findChild<ShopSplit*>();
        ASSERT_NE(splitter, nullptr);
        EXPECT_EQ(splitter->split(), split) << width;
        // The item's scroll area has to be there in both arrangements, not just in the split one.
        EXPECT_NE(splitter->findChild<QScrollArea*>(u"shop-item"_s), nullptr);
    }
    QPushButton* buy = named<QPushButton>(screen, u"shop-buy"_s);
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(buy->text(), u"Buy for 100"_s);
    buy->click();
    // The second press calls buy() directly and so goes past the button, which is disabled by
    // then. It proves that the screen itself refuses a second purchase while it is busy.
    screen->buy();
    testing::settleFor(10);
    EXPECT_EQ(purchases, 1);
    EXPECT_TRUE(screen->busy());
    // The button is looked up again, as the one found before the press may have been replaced when
    // the page changed to its busy state.
    QPushButton* busyButton = named<QPushButton>(screen, u"shop-buy"_s);
    ASSERT_NE(busyButton, nullptr);
    EXPECT_FALSE(busyButton->isEnabled());
    *release = true;
    // Waits for the purchase to finish before the page is popped, so the coroutine doesn't end on
    // a screen that has gone.
    ASSERT_TRUE(testing::spinUntil([&] { return !screen->busy(); }));
    navigator_->pop();
}

TEST_F(ShopScreensTest, AnOwnedItemNoLongerSoldOffersCustomizeAndAGoneOneSaysSo) {
    own({u"border.gold"_s});
    // Leaves the frost border as the one offer. Gold is then owned but not sold, and aqua is
    // neither, which gives the two cases of this test.
    state().offers = QJsonArray{QJsonObject{{"id"_L1, u"border.frost"_s}, {"credits"_L1, 100}}};
    // own() has already refreshed the shop, but before the offers changed, so a second refresh is
    // needed.
    testing::await(shop_->refresh());
    std::optional<CosmeticKind> customized;
    // Stands in for the customize page and notes the kind it was asked for. It refers to a local
    // variable and is therefore taken away again further down.
    ShopLinks::openCustomize() = [&customized](QWidget*, CosmeticKind kind) { customized = kind; };
    auto opened = testing::start(openShopItem(page_, u"border.gold"_s));
    auto* screen = top<ShopItemScreen>();
    ASSERT_NE(screen, nullptr);
    testing::settleFor(10);
    auto* meta = screen->findChild<ShopMeta*>(u"shop-item-meta"_s);
    ASSERT_NE(meta, nullptr);
    QStringList texts;
    for (QLabel* label : meta->findChildren<QLabel*>()) {
        texts.append(label->text());
    }
    // The whole list is compared, so a price or a date among the texts would fail the test as
    // well.
    EXPECT_EQ(texts, (QStringList{u"Avatar border"_s, u"Animated"_s}));
    EXPECT_EQ(meta->findChild<ShopTag*>(), nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>(u"shop-note"_s), nullptr);
    ASSERT_NE(named<QPushButton>(screen, u"shop-owned"_s), nullptr);
    // The wear button must pass on the item's kind, from which the customize page knows where to
    // start.
    named<QPushButton>(screen, u"shop-wear"_s)->click();
    EXPECT_EQ(customized, CosmeticKind::border);
    ShopLinks::openCustomize() = {};
    navigator_->pop();

    auto gone = testing::start(openShopItem(page_, u"bubble.aqua"_s));
    auto* goneScreen = top<ShopItemScreen>();
    ASSERT_NE(goneScreen, nullptr);
    testing::settleFor(10);
    // The item is neither owned nor on sale, so the page shows its short message in place of the
    // item.
    auto* text = goneScreen->findChild<QWidget*>(u"shop-gone"_s)->findChild<QLabel*>();
    EXPECT_EQ(text->text(), u"This isn't on sale any more."_s);
    // A page that could show no item doesn't count as a view, in contrast to the frost border's
    // page in the test before.
    EXPECT_FALSE(goneScreen->viewed());
}

TEST_F(ShopScreensTest, ThePackPageWearsTheFirstPieceOfAKindAndSumsWhatIsMissing) {
    // Leaves just the gold border missing from the pack, so the sum lines can be worked out from a
    // single price.
    own({u"border.frost"_s, u"bubble.aqua"_s});
    auto opened = testing::start(openShopPack(page_, u"pack.duo"_s));
    auto* screen = top<ShopPackScreen>();
    ASSERT_NE(screen, nullptr);
    testing::settleFor(10);
    // A builder without parent and callback is used here only to read the current listing. It goes
    // at the end of the statement, and the entry stays as a copy.
    const std::optional<ShopPackEntry> entry = ShopListingBuilder(nullptr, {}).listing().pack(u"pack.duo"_s);
    ASSERT_TRUE(entry);
    const LookWear wear = ShopPackScreen::wearOf(*entry);
    EXPECT_EQ(wear.at(CosmeticKind::border), u"border.frost"_s);  // not the later gold one
    // Three pieces make two entries, because the two borders share one place and the first one
    // keeps it.
    EXPECT_EQ(wear.size(), 2u);
    // Two previews: the card and, for the bubble, the bubbles; no nameplate.
    EXPECT_EQ(screen->findChildren<MyLookPreview*>().size(), 2);
    // The rest is the gold border alone: 50 one by one, 35 as the pack.
    EXPECT_EQ(screen->findChild<QLabel*>(u"shop-pack-sum-label-0"_s)->text(),
              u"The one you don't own, alone"_s);
    EXPECT_EQ(screen->findChild<QLabel*>(u"shop-pack-sum-value-0"_s)->text(), u"50"_s);
    EXPECT_EQ(screen->findChild<QLabel*>(u"shop-pack-sum-label-1"_s)->text(), u"Pack price, 30% off"_s);
    // 30% of the 50 for the missing border is 15, which leaves 35. The pieces already owned have
    // no part in either number.
    EXPECT_EQ(screen->findChild<QLabel*>(u"shop-pack-sum-value-1"_s)->text(), u"-15"_s);
    EXPECT_EQ(screen->findChild<QLabel*>(u"shop-pack-sum-value-3"_s)->text(), u"35"_s);
    EXPECT_EQ(named<QPushButton>(screen, u"shop-buy-pack"_s)->text(), u"Buy the pack for 35"_s);

    // The page stays open while the last piece is gained, so this also checks that it follows a
    // new shop answer by itself.
    own({u"border.frost"_s, u"bubble.aqua"_s, u"border.gold"_s});
    ASSERT_TRUE(
        testing::spinUntil([&] { return named<QPushButton>(screen, u"shop-pack-owned"_s) != nullptr; }));
    // With nothing left to buy there is nothing to add up, so the block of sum lines is gone and
    // not merely empty.
    EXPECT_EQ(screen->findChild<QWidget*>(u"shop-pack-sum"_s), nullptr);
}

// The card scene of the look preview: only what is given is worn, the banner follows the user's own
// appearance (hidden, picture, gradient, plain fill without the service), the bio only when it
// has words; the card shrinks in a narrow column and is centred in a wide one.
TEST_F(ShopScreensTest, TheLookPreviewsCardShowsTheUserInWhatIsGivenAlone) {
    // Lives on the stack of this test and is registered only for the cases that need it, so that
    // the first case can run without the service.
    AppearanceService appearance([] {}, stub_.url(fake::base::profile).toString(), *http_, preferences_);
    const QString picture = u"https://127.0.0.1:9/ann.png"_s;
    // Each row gives the user's appearance and picture, then what the card should show. A picture
    // in the banner needs all of a loaded appearance, a user picture and a banner that isn't
    // hidden, which is true of the second row alone. The pending column has no effect where no
    // banner is expected.
    const struct {
        const char* what;
        std::optional<QJsonObject> mine;  // none: no appearance service
        bool picture;
        bool banner;
        bool bannerPicture;
        bool pending;
        bool about;
    } cases[] = {
        {"no service", std::nullopt, true, true, false, true, false},
        {"wears gold, has a bio", QJsonObject{{"border"_L1, u"border.gold"_s}, {"bio"_L1, u"Keeper"_s}}, true,
         true, true, false, true},
        {"no banner picture, no picture", QJsonObject{{"bio"_L1, u"  "_s}}, false, true, false, false, false},
        {"banner hidden", QJsonObject{{"banner_hidden"_L1, true}, {"bio"_L1, u"Keeper"_s}}, true, false,
         false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Copied out of the row so that the function stored in ShopMe::source() holds a plain
        // value and no reference into the loop.
        const bool withPicture = c.picture;
        ShopMe::source() = [withPicture, picture] {
            return ShopMe{u"Ann Lee"_s, u"ann"_s, withPicture ? std::optional(picture) : std::nullopt};
        };
        if (c.mine) {
            // The appearance is seeded and loaded before the service is registered, so the preview
            // finds it complete when it is built.
            stub_.state<fake::AppearanceState>().byUserId[u"me"_s] = *c.mine;
            testing::await(appearance.loadMine(u"me"_s));
            // The shared pointer has a deleter that does nothing, because the service is a local
            // variable and must not be deleted through the locator. It has to be unregistered
            // before the test ends.
            locator::locator().registerSingleton<AppearanceService>(
                std::shared_ptr<AppearanceService>(&appearance, [](AppearanceService*) {}));
        }
        auto* preview =
            new MyLookPreview({{CosmeticKind::border, u"border.frost"_s}}, LookFocus::card, 420, page_);
        // The preview stands in no layout here, so it is given the height it asks for at this
        // width by hand.
        preview->resize(420, preview->heightForWidth(420));
        preview->show();
        auto* card = preview->scene()->findChild<ProfileCard*>();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->parts().borderId, u"border.frost"_s);  // never the worn gold
        // The wear passed in names just a border, so the card's other pieces have to stay unset.
        EXPECT_FALSE(card->parts().avatarEffectId || card->parts().cardFrameId ||
                     card->parts().profileEffectId);
        EXPECT_EQ(card->parts().bannerHidden, !c.banner);
        auto* banner = preview->findChild<ProfileBanner*>(u"shop-preview-banner"_s);
        EXPECT_EQ(banner != nullptr, c.banner);
        // The pending key tells a banner whose appearance isn't known from one that is. It can be
        // asked for only where a banner exists.
        if (banner) {
            EXPECT_EQ(banner->contentKey() == u"pending"_s, c.pending);
        }
        // Comparing presence with the expected flag checks both directions: a part that is missing
        // and one that shouldn't be there fail alike.
        EXPECT_EQ(preview->findChild<QWidget*>(u"shop-preview-banner-picture"_s) != nullptr, c.bannerPicture);
        EXPECT_EQ(preview->findChild<QWidget*>(u"shop-preview-about"_s) != nullptr, c.about);
        if (c.about) {
            auto* bio = preview->findChild<ClampedText*>(u"shop-preview-bio"_s);
            ASSERT_NE(bio, nullptr);
            EXPECT_EQ(bio->maxLines(), 3);
            EXPECT_EQ(bio->lineHeight(), 1.45);
        }
        if (!c.banner) {
            // The avatar stands above the card, in the room left for it.
            EXPECT_LT(card->dressedAvatar()->geometry().top(), card->cardRect().top());
            EXPECT_GE(card->geometry().top() + card->cardRect().top(), 46);
        }
        // Deleted before the service is unregistered, and before the next case adds a preview to
        // the same page.
        delete preview;
        if (c.mine) {
            locator::locator().unregister<AppearanceService>();
        }
    }
    ShopMe::source() = {};

    // Narrower than 420 the card shrinks to fit; wider it keeps its size, centred.
    auto* preview = new MyLookPreview({}, LookFocus::card, 420, page_);
    // The natural width is read from the scene and not written down here, so the checks below hold
    // for whatever size the card has.
    const int natural = preview->scene()->sizeHint().width();
    preview->show();
    preview->resize(600, preview->heightForWidth(600));
    EXPECT_DOUBLE_EQ(preview->cardScale(), 1.0);
    // Centred in 600 px means a middle at 300; the tolerance of 1 is for whole-pixel geometry.
    EXPECT_NEAR(preview->scene()->geometry().center().x(), 300, 1);
    preview->resize(natural / 2, preview->heightForWidth(natural / 2));
    EXPECT_NEAR(preview->cardScale(), 0.5, 0.01);
    // Half the width should also give about half the height, which shows that the card is scaled
    // as a whole and not just squeezed. The extra 0.01 leaves room for rounding.
    EXPECT_LT(preview->heightForWidth(natural / 2), preview->heightForWidth(600) * 0.51);
    delete preview;
}

// The nameplate scene stands on its own soft panel: the highest surface container at 35 %.
TEST_F(ShopScreensTest, TheLookPreviewsNameplateSceneStandsOnASoftPanel) {
    auto* preview = new MyLookPreview({}, LookFocus::backdrop, 420, page_);
    preview->resize(420, preview->heightForWidth(420));
    preview->show();
    QWidget* scene = preview->findChild<QWidget*>(u"shop-preview-backdrop"_s);
    ASSERT_NE(scene, nullptr);
    // The picture starts fully transparent and has an alpha channel, so what is read back is the
    // panel's own opacity and not a mix with a page behind it.
    QImage picture(scene->size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // Empty render flags leave out both the background and the children, which the default flags
    // would draw too.
    scene->render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());  // the scene alone
    const QColor middle = picture.pixelColor(scene->width() / 2, scene->height() / 2);
    // 0.35 of 255 is 89.25, stored as a whole number, hence the tolerance.
    EXPECT_NEAR(middle.alphaF(), 0.35, 0.02);
    EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0) << "rounded corners";
    delete preview;
}

TEST_F(ShopScreensTest, TheBrowseScreenStartsOnItsShelfAndFilters) {
    own({u"border.gold"_s});
    // Waits for the refresh to settle first, because a rebuild in the middle of the test could
    // replace the shelf buttons it looks at.
    auto opened =
        openRefreshed(openShopBrowse(page_, ShopShelf::of(CosmeticKind::border), ShopSort::featured));
    auto* screen = top<ShopBrowseScreen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(named<QPushButton>(screen, u"shop-shelf-border"_s)->isChecked());
    EXPECT_FALSE(named<QPushButton>(screen, u"shop-shelf-all"_s)->isChecked());
    // The shelf lists both borders, also the gold one that is already owned.
    EXPECT_EQ(screen->results().size(), 2);

    // The search is set before the shelf is changed, to see that the change doesn't clear it.
    screen->setQuery(u"fro"_s);
    screen->setShelf(ShopShelf::packShelf());
    EXPECT_EQ(screen->query(), u"fro"_s);  // the shelf keeps the search
    screen->setQuery({});
    // With the search cleared the shelf holds the one seeded pack.
    EXPECT_EQ(screen->results().size(), 1);
    screen->setMotion(ShopMotion::animated);
    EXPECT_TRUE(screen->results().isEmpty());
    // An empty result is not an empty list: the model gets a row of its own that says nothing
    // matches.
    EXPECT_NE(screen->model()->indexOf(u"shop-nothing-matches"_s), -1);
    screen->setMotion(ShopMotion::any);
    screen->setShelf(ShopShelf::all());
    screen->setOwnership(ShopOwnership::owned);
    ASSERT_EQ(screen->results().size(), 1);
    // Results can be items or packs. std::get throws if the entry isn't an item, so this line also
    // checks its type.
    EXPECT_EQ(std::get<ShopItemEntry>(screen->results().first()).item.id, u"border.gold"_s);

    // Tiles of at most 190 px: 1168 px less the sides hold six.
    EXPECT_EQ(ShopBrowseScreen::columnsFor(1168), 6);
    EXPECT_EQ(ShopBrowseScreen::columnsFor(600), 3);
    // A width too small for even one tile still gives one column, so the count can't become zero.
    EXPECT_EQ(ShopBrowseScreen::columnsFor(100), 1);
}

TEST_F(ShopScreensTest, TheShopScreenShowsItsRowsAndTheLinksAlsoWhenEmpty) {
    // Opening this screen starts a refresh, and its answer builds the body again. Waiting for that
    // keeps the lookups below from finding parts of the first body.
    auto opened = openRefreshed(ShopScreen::open(page_, u"profile"_s));
    auto* screen = top<ShopScreen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(screen->findChild<QWidget*>(u"shop-row-heading-packs"_s), nullptr);
    EXPECT_NE(screen->findChild<QWidget*>(u"shop-row-heading-border"_s), nullptr);
    EXPECT_NE(screen->findChild<QWidget*>(u"shop-row-heading-bubble"_s), nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>(u"shop-empty"_s), nullptr);
    // The row's scroll area is found by "shop-row-" and the kind's wire name, the same key its
    // scroll position is remembered by.
    EXPECT_NE(screen->findChild<QScrollArea*>(u"shop-row-border"_s), nullptr);
    EXPECT_NE(screen->findChild<QWidget*>(u"shop-item-border.frost"_s), nullptr);

    // Every offer ended yesterday and nothing is owned: nothing to list.
    QJsonArray ended;
    for (const CosmeticItem& item : catalog_->items()) {
        ended.append(QJsonObject{{"id"_L1, item.id},
                                 {"credits"_L1, item.price},
                                 {"until"_L1, QDate::currentDate().addDays(-1).toString(Qt::ISODate)}});
    }
    // The seeded pack stays in the stub's state, yet the listing must come out empty: a pack whose
    // pieces are no longer on sale isn't listed either.
    state().offers = ended;
    testing::await(shop_->refresh());
    // The pointer to the screen stays good here because a new listing replaces the body inside it
    // and not the screen itself.
    ASSERT_TRUE(testing::spinUntil([&] { return screen->findChild<QWidget*>(u"shop-empty"_s) != nullptr; }));
    EXPECT_NE(screen->findChild<QWidget*>(u"shop-themes"_s), nullptr);
    EXPECT_NE(screen->findChild<QWidget*>(u"shop-dice"_s), nullptr);
}

// Every tile, the season banner and the balance pill are one button each for assistive
// technology, named by their label, with nothing of their insides read again; the keyboard and a
// press through assistive technology open what a click opens.
TEST_F(ShopScreensTest, TilesTheBannerAndTheBalanceAreOneButtonEach) {
    // The "until" date makes this pack a seasonal one, which brings up the banner. It is counted
    // from today, so the test doesn't go out of date.
    state().packs.append(QJsonObject{{"id"_L1, u"pack.winter"_s},
                                     {"name"_L1, u"Winter"_s},
                                     {"items"_L1, QJsonArray{u"border.frost"_s, u"nameplate.aurora"_s}},
                                     {"discount_percent"_L1, 20},
                                     {"until"_L1, QDate::currentDate().addDays(5).toString(Qt::ISODate)}});
    testing::await(shop_->refresh());
    QList<QWidget*> opened;
    auto& open = ShopBalanceButton::opener();
    // A copy of the opener is kept, since the variable above is a reference to the shared one that
    // is about to be replaced.
    const auto realOpener = open;
    open = [&opened](QWidget* from) { opened.append(from); };
    // Put back on a failed assertion too: left in place it would append to a list long gone.
    const auto putBack = qScopeGuard([&open, realOpener] { open = realOpener; });
    auto shown = openRefreshed(ShopScreen::open(page_, u"profile"_s));
    auto* screen = top<ShopScreen>();
    ASSERT_NE(screen, nullptr);
    auto* tile = named<ShopTileFrame>(screen, u"shop-item-border.frost"_s);
    auto* banner = named<SeasonBanner>(screen, u"shop-season-banner"_s);
    ShopBalanceButton* balance = nullptr;
    // The window can hold more than one balance pill, for instance on a page that is covered, so
    // the visible one is picked.
    for (ShopBalanceButton* b : window_.findChildren<ShopBalanceButton*>(u"shop-balance"_s)) {
        balance = b->isVisible() ? b : balance;
    }
    ASSERT_TRUE(tile && banner && balance);
    const struct {
        QWidget* widget;
        QString name;
    } buttons[] = {
        {tile, tile->semanticLabel()},
        {banner, banner->semanticLabel()},
        {balance, u"Your credits: 1000"_s},
    };
    // Only the start is compared: the label goes on after it, and the banner's date depends on the
    // day of the run.
    EXPECT_TRUE(tile->semanticLabel().startsWith(u"Frost, Avatar border"_s));
    EXPECT_TRUE(banner->semanticLabel().startsWith(u"Winter pack, Until "_s));
    for (const auto& b : buttons) {
        // Asks for the same interface a screen reader would use, so the checks cover what is
        // really reported and not the widgets' own getters.
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(b.widget);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), QAccessible::Button) << b.name.toStdString();
        EXPECT_EQ(node->text(QAccessible::Name), b.name);
        EXPECT_EQ(node->childCount(), 0) << b.name.toStdString() << ": its insides are not read again";
        ASSERT_NE(node->actionInterface(), nullptr);
        EXPECT_TRUE(
            node->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(balance)->text(QAccessible::Description),
              u"Get more credits"_s);

    // The pill: Enter, Space and a press through assistive technology each open the purchase page.
    balance->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(balance->hasFocus());
    QTest::keyClick(balance, Qt::Key_Return);
    QTest::keyClick(balance, Qt::Key_Space);
    QAccessible::queryAccessibleInterface(balance)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    // One call each for Return, Space and the accessible press. More than three would mean that
    // one of them fired twice.
    EXPECT_EQ(opened.size(), 3);
    // Put back already here; the guard at the end of the scope then sets the same value once more,
    // which does no harm.
    open = realOpener;

    // The tile and the banner open their pages from the keyboard too.
    tile->setFocus(Qt::TabFocusReason);
    // Depths are compared with this one, so the checks don't depend on how many pages lie below.
    const int depth = navigator_->depth();
    // This is the keypad's Enter; the pill above was tried with Return, which is a different key
    // code.
    QTest::keyClick(tile, Qt::Key_Enter);
    EXPECT_TRUE(testing::spinUntil([&] { return navigator_->depth() == depth + 1; }));
    EXPECT_NE(qobject_cast<ShopItemScreen*>(navigator_->top()->content()), nullptr);
    // Back to the shop screen, so that the banner's page is again exactly one level above it.
    navigator_->pop();
    testing::settleFor(20);
    banner->setFocus(Qt::TabFocusReason);
    QTest::keyClick(banner, Qt::Key_Space);
    EXPECT_TRUE(testing::spinUntil([&] { return navigator_->depth() == depth + 1; }));
    EXPECT_NE(qobject_cast<ShopPackScreen*>(navigator_->top()->content()), nullptr);
}

// A profile effect's still thumbnail sits in a box with the theme's rounded corners: the corner
// stays clear while the middle of the edge is filled.
// The season banner's art keeps its full height, with or without a nameplate around its avatars, at a
// narrow and a wide window: squeezed to the avatars' own height it cut their decorations off.
TEST_F(ShopScreensTest, TheSeasonBannersArtKeepsItsHeight) {
    state().packs.append(QJsonObject{{"id"_L1, u"pack.winter"_s},
                                     {"name"_L1, u"Winter"_s},
                                     {"items"_L1, QJsonArray{u"border.frost"_s, u"nameplate.aurora"_s}},
                                     {"until"_L1, QDate::currentDate().addDays(5).toString(Qt::ISODate)}});
    testing::await(shop_->refresh());
    auto shown = openRefreshed(ShopScreen::open(page_, u"profile"_s));
    auto* screen = top<ShopScreen>();
    ASSERT_NE(screen, nullptr);
    auto* banner = named<SeasonBanner>(screen, u"shop-season-banner"_s);
    ASSERT_NE(banner, nullptr);
    auto* art = banner->findChild<PackArt*>();
    ASSERT_NE(art, nullptr);
    // Makes sure the case is the hard one: the nameplate piece puts a plate around the avatars.
    ASSERT_TRUE(art->hasPlate());
    for (const int width : {740, 1200}) {
        SCOPED_TRACE(width);
        window_.resize(width, 800);
        QCoreApplication::processEvents();
        // The height must be the same 120 px at both widths, so the art may not give way when the
        // banner gets narrower.
        EXPECT_EQ(art->height(), 120);
    }
}

TEST_F(ShopScreensTest, AProfileEffectsThumbnailHasRoundedCorners) {
    // The thumbnail is built directly from an item that isn't in the catalogue, so no shop answer
    // is needed for it.
    CosmeticThumb thumb({u"profile_effect.none"_s, CosmeticKind::profileEffect, u"None"_s, 10}, 132, page_);
    thumb.resize(thumb.sizeHint());
    ASSERT_EQ(thumb.sizeHint(), QSize(72, 60));
    QImage picture(thumb.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    thumb.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);  // what the thumb paints, no backdrop
    // The size is 72 by 60, so (0, 0) and (71, 59) are opposite corners, (36, 0) is the middle of
    // the top edge and (36, 30) the centre.
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << "a square corner";
    EXPECT_EQ(qAlpha(picture.pixel(71, 59)), 0) << "a square corner";
    EXPECT_GT(qAlpha(picture.pixel(36, 0)), 200);
    EXPECT_GT(qAlpha(picture.pixel(36, 30)), 200);
}

TEST_F(ShopScreensTest, TheEventLinkOpensThePackAsTheOnlyPageAboveTheRoot) {
    auto first = testing::start(openShopItem(page_, u"border.frost"_s));
    auto second = testing::start(openShopBrowse(page_));
    // The root and the two shop pages make three.
    ASSERT_EQ(navigator_->depth(), 3);
    // Takes the stack down to the root before it opens the pack, so the depth becomes 2 and not 4.
    openShopPackFrom(*navigator_);
    ASSERT_EQ(navigator_->depth(), 2);
    auto* screen = qobject_cast<ShopPackScreen*>(navigator_->top()->content());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->id(), u"pack.christmas"_s);
    testing::settleFor(10);
    // Not in this shop: the page says so.
    EXPECT_NE(screen->findChild<QWidget*>(u"shop-gone"_s), nullptr);
}

TEST(ThemePreviewCardTest, CardsGrowByTheStackedExtra) {
    EXPECT_DOUBLE_EQ(ThemePreviewCard::stackedExtra(1.0), 0);
    // The growth isn't even: 4 px at scale 1.2, where the status is still beside the name, but 36
    // px at 1.5, where it has a line of its own. Stacking sets in above 1.2 and at 1.3 at the
    // latest.
    EXPECT_DOUBLE_EQ(ThemePreviewCard::stackedExtra(1.2), 4);
    EXPECT_FALSE(ThemePreviewCard::stacksStatus(1.2));
    EXPECT_DOUBLE_EQ(ThemePreviewCard::stackedExtra(1.5), 36);
    EXPECT_TRUE(ThemePreviewCard::stacksStatus(1.3));
    EXPECT_EQ(ThemeShopScreen::columnsFor(1008), 5);
    // At scale 1.5 the card's height is 200 / 0.82, about 243.9, plus the stacked extra of 36,
    // which is about 279.9.
    EXPECT_DOUBLE_EQ(ThemeShopScreen::cardHeight(200, 1.5), 200 / 0.82 + 36);
}

// Beside the name the status takes only its own width (at most half the line): a short status
// leaves the name the rest, so "Zantux Dark" in a grid card is not cut beside a check mark.
TEST(ThemePreviewCardTest, TheNameTakesWhatTheStatusLeaves) {
    QJsonObject json = testing::themeJson(u"zantux_dark"_s, u"dark"_s, 150);
    json[u"name"_s] = u"Zantux Dark"_s;
    const ThemeSpec spec = ThemeSpec::fromJson(json);
    struct Case {
        ThemeCardStatus status;
        QString label;
    };
    const Case cases[] = {{ThemeCardStatus::inUse, u"In use"_s},
                          {ThemeCardStatus::owned, u"Owned"_s},
                          {ThemeCardStatus::locked, QString()}};
    for (const Case& c : cases) {
        ThemePreviewCard card(spec, c.status, c.label, 150, c.status == ThemeCardStatus::inUse, [] {});
        // The card is never shown; a size is enough for it to work out its text widths.
        card.resize(196, 260);
        QFont bold = card.font();
        bold.setPixelSize(14);
        bold.setBold(true);
        // The name's width is measured in the bold 14 px font, and the space given to it must be
        // at least that, or the name would be shortened.
        EXPECT_GE(card.nameWidth(), QFontMetrics(bold).horizontalAdvance(spec.name)) << c.label.toStdString();
        // Half of 196 - 5 - 20 = 171 is 85.5. A name width above that shows that a short status
        // took less than the half it may have.
        EXPECT_GT(card.nameWidth(), (196 - 2 * 2.5 - 20) / 2) << c.label.toStdString();
    }
    // A status longer than half the line is cut there; the name keeps its half.
    ThemePreviewCard wordy(spec, ThemeCardStatus::owned, u"Owned since the first winter festival"_s, {},
                           false, [] {});
    wordy.resize(196, 260);
    // The line is 196 - 2 - 20 = 174 wide. The status is held to half of it, 87, and a gap of 8
    // comes off the name's half, which leaves 79.
    EXPECT_DOUBLE_EQ(wordy.nameWidth(), (196 - 2 - 20) / 2.0 - 8);
}

// The miniature's coloured header stays inside the card's rounded corners: the corner pixel is the
// page behind, not the header's colour.
TEST(ThemePreviewCardTest, TheMiniatureKeepsToTheRoundedCorners) {
    QJsonObject json = testing::themeJson(u"forest"_s, u"light"_s, 150);
    const ThemeSpec spec = ThemeSpec::fromJson(json);
    ThemePreviewCard card(spec, ThemeCardStatus::owned, u"Owned"_s, {}, false, [] {});
    card.resize(196, 260);
    QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Draws without the window background, so pixels the card doesn't paint stay transparent and
    // can be told from painted ones.
    card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The card is 196 wide, so x = 1 and x = 194 lie one pixel in from the left and the right
    // edge, both inside the rounded-off corners.
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(image.pixel(194, 1)), 0);
    // The header itself is drawn a little further in.
    EXPECT_GT(qAlpha(image.pixel(98, 8)), 0);
}

// Sets up the theme shop in the same way: real services against the stub server, a navigator in a
// window, and the services in the locator.
class ThemeShopScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        tokens_.token = u"me"_s;
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{});
        // Two free themes, one light and one dark, and two paid ones at 150 and 200. The tests use
        // this split: free ones apply at once and paid ones are previewed.
        const ThemeCatalog catalog =
            ThemeCatalog::fromSpecs({testing::rowOf(testing::themeJson(u"zantux"_s)),
                                     testing::rowOf(testing::themeJson(u"zantux_dark"_s, u"dark"_s)),
                                     testing::rowOf(testing::themeJson(u"forest"_s, u"light"_s, 150)),
                                     testing::rowOf(testing::themeJson(u"nebula"_s, u"dark"_s, 200))});
        credits_ =
            std::make_shared<CreditsService>(*http_, preferences_, stub_.url(fake::base::credits).toString());
        cubit_ = std::make_shared<ThemeCubit>(catalog, preferences_, u"me"_s, clock_);
        themes_ = std::make_shared<ThemeShopService>(catalog, *credits_, *http_, preferences_, *cubit_);
        // The closure below keeps this plain pointer, so the theme shop must outlive the chat
        // themes. The order of the members sees to that.
        ThemeShopService* shop = themes_.get();
        // The chat themes know the theme shop only through a signal and a question: the signal
        // says that the owned themes changed, the function answers whether one id is owned.
        chats_ = std::make_shared<ChatThemes>(
            catalog, shop, &ThemeShopService::ownedThemesChanged,
            [shop](const QString& id) { return shop->isOwned(id); }, preferences_);
        chats_->useAccount(u"me"_s);
        locator::Locator& registry = locator::locator();
        registry.registerSingleton<CreditsService>(credits_);
        registry.registerSingleton<ThemeCubit>(cubit_);
        registry.registerSingleton<ThemeShopService>(themes_);
        registry.registerSingleton<ChatThemes>(chats_);
        window_.resize(900, 800);
        navigator_ = testing::fillWithNavigator(window_, [] { return new QWidget; });
        window_.show();
        testing::settleFor(20);
    }
    void TearDown() override {
        // The open pages go before the services are unregistered, as they still use them.
        delete navigator_;
        locator::Locator& registry = locator::locator();
        registry.unregister<ChatThemes>();
        registry.unregister<ThemeShopService>();
        registry.unregister<ThemeCubit>();
        registry.unregister<CreditsService>();
    }
    ThemeShopScreen* openScreen(std::optional<QString> featured, std::optional<QString> chat) {
        // The handle is kept in a member because this helper returns while the page is still open;
        // a local one would be dropped too early.
        opened_ = testing::start(ThemeShopScreen::open(navigator_->top()->content(), featured, chat));
        ThemeShopScreen* screen = nullptr;
        testing::spinUntil([&] {
            // The screen may be the page's content or lie somewhere inside it, so both are tried.
            // After the time limit the result is null, which the tests assert on.
            screen = navigator_->top()->content()->findChild<ThemeShopScreen*>();
            if (!screen) {
                screen = qobject_cast<ThemeShopScreen*>(navigator_->top()->content());
            }
            return screen != nullptr;
        });
        testing::settleFor(20);
        return screen;
    }
    ThemePreviewCard* card(ThemeShopScreen* screen, const QString& id) {
        // Returns null if the grid has no such tile. The pointer should not be kept across a pick,
        // since picking makes the tiles anew.
        return screen->findChild<ThemePreviewCard*>(u"theme-"_s + id);
    }

    // The order matters here too: the clock and the preferences come before the cubit, the cubit
    // before the theme shop, and that before the chat themes, so each is destroyed before what it
    // uses.
    fake::FakeService stub_;
    testing::FakeIdTokenSource tokens_;
    QTemporaryDir dir_;
    prefs::Preferences preferences_{dir_.filePath(u"prefs.json"_s)};
    async::FakeClock clock_;
    std::unique_ptr<HttpService> http_;
    std::shared_ptr<CreditsService> credits_;
    std::shared_ptr<ThemeCubit> cubit_;
    std::shared_ptr<ThemeShopService> themes_;
    std::shared_ptr<ChatThemes> chats_;
    QWidget window_;
    Navigator* navigator_ = nullptr;
    std::shared_ptr<testing::Pending<void>> opened_;
};

TEST_F(ThemeShopScreenTest, AppModePreviewsWhatIsNotOwnedAndLeavingEndsThePreview) {
    ThemeShopScreen* screen = openScreen(u"nebula"_s, std::nullopt);
    ASSERT_NE(screen, nullptr);
    // Nothing has been tapped yet: naming a paid theme as the featured one is enough to start its
    // preview.
    ASSERT_TRUE(testing::spinUntil([&] { return cubit_->state().preview.has_value(); }));
    EXPECT_EQ(cubit_->state().preview->id, u"nebula"_s);
    EXPECT_NE(screen->findChild<QWidget*>(u"theme-auto"_s), nullptr);
    ASSERT_TRUE(
        testing::spinUntil([&] { return screen->findChild<QWidget*>(u"theme-preview-bar"_s) != nullptr; }));
    EXPECT_EQ(screen->findChild<QPushButton*>(u"theme-unlock"_s)->text(), u"Unlock for 200 credits"_s);
    EXPECT_TRUE(card(screen, u"nebula"_s)->selected());
    // A free theme applies at once.
    screen->tap(u"forest"_s);  // paid: only a preview
    // The preview changes what is shown but not what is chosen, so the selection is still the
    // automatic one.
    EXPECT_EQ(cubit_->state().selectedId, u"auto"_s);
    screen->tap(u"zantux_dark"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return cubit_->state().selectedId == u"zantux_dark"_s; }));
    // Applying a theme also ends the preview that was running, or the previewed one would go on
    // covering the new choice.
    EXPECT_FALSE(cubit_->state().preview.has_value());

    screen->tap(u"forest"_s);
    ASSERT_TRUE(cubit_->state().preview.has_value());
    navigator_->pop();
    ASSERT_TRUE(testing::spinUntil([&] { return !cubit_->state().preview.has_value(); }));
    // After the preview the app is back on the theme chosen before it, not on the automatic one it
    // started with.
    EXPECT_EQ(cubit_->state().selectedId, u"zantux_dark"_s);
}

// Picking a theme makes the tiles anew: the keyboard stays on the page, so that Escape still leaves it
// (it reached nothing when the focus went with the old tile).
TEST_F(ThemeShopScreenTest, TheKeyboardStaysOnThePageAfterAPickAndEscapeLeaves) {
    for (const QString& id : {u"zantux"_s, u"zantux_dark"_s}) {
        SCOPED_TRACE(id.toStdString());
        ThemeShopScreen* screen = openScreen(std::nullopt, std::nullopt);
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(navigator_->depth(), 2);
        ThemePreviewCard* picked = card(screen, id);
        ASSERT_NE(picked, nullptr);
        // A real click is used and not tap(), because the click is what moves the focus to the
        // tile that is then replaced.
        QTest::mouseClick(picked, Qt::LeftButton);
        ASSERT_TRUE(testing::spinUntil([&] { return cubit_->state().selectedId == id; }));
        // Gives the page time to make its new tiles. From here on the picked pointer may no longer
        // be valid, so it isn't used again.
        testing::settleFor(20);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(screen->isAncestorOf(focus));
        // Escape goes to whatever has the focus, as it would from a real keyboard, and has to find
        // its way up to the page from there.
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_TRUE(testing::spinUntil([&] { return navigator_->depth() == 1; }));
        // Has nothing to do when Escape worked. If it didn't, this brings the stack back to the
        // root so that the second theme is still tested from a clean start.
        while (navigator_->depth() > 1) {
            navigator_->pop();
            testing::settleFor(20);
        }
    }
}

TEST_F(ThemeShopScreenTest, TheEventLinkOpensTheThemeShopAsTheOnlyPageAboveTheRoot) {
    auto other = testing::start(ThemeShopScreen::open(navigator_->top()->content()));
    ASSERT_EQ(navigator_->depth(), 2);
    // The page that was open is replaced and not covered, so the depth stays at 2.
    openThemeShopFrom(*navigator_);
    ASSERT_EQ(navigator_->depth(), 2);
    EXPECT_NE(qobject_cast<ThemeShopScreen*>(navigator_->top()->content()), nullptr);
    testing::settleFor(20);
    EXPECT_FALSE(cubit_->state().preview.has_value());  // "hallows_eve" is not in this catalogue
}

TEST_F(ThemeShopScreenTest, ChatModeHasNoAutomaticTileAndMarksTheChatsTheme) {
    // The chat's theme is stored before the screen opens, so the screen has to read it and can't
    // have learned it from a tap.
    testing::await(chats_->select(u"c1"_s, u"zantux_dark"_s));
    ThemeShopScreen* screen = openScreen(std::nullopt, u"c1"_s);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>(u"theme-auto"_s), nullptr);
    EXPECT_EQ(card(screen, u"zantux_dark"_s)->status(), ThemeCardStatus::inUse);
    // A free theme counts as owned without any purchase, which is why this one isn't locked.
    EXPECT_EQ(card(screen, u"zantux"_s)->status(), ThemeCardStatus::owned);
    EXPECT_EQ(card(screen, u"forest"_s)->status(), ThemeCardStatus::locked);
    // A locked theme is announced by its name and price, here 150 credits.
    EXPECT_EQ(card(screen, u"forest"_s)->semanticLabel(), u"forest, 150"_s);

    screen->tap(u"forest"_s);  // a preview first, then applying a free one ends it
    // In chat mode too, a preview runs through the app's theme cubit.
    ASSERT_TRUE(cubit_->state().preview.has_value());
    screen->tap(u"zantux"_s);
    // The pick is saved for this chat alone, which the last check confirms from the app's side.
    ASSERT_TRUE(testing::spinUntil([&] { return chats_->storedId(u"c1"_s) == u"zantux"_s; }));
    EXPECT_FALSE(cubit_->state().preview.has_value());
    EXPECT_EQ(cubit_->state().selectedId, u"auto"_s);  // the app's theme stays
}

// The grid is measured in the page's viewport within the 1040 content: five columns wherever that
// is wide enough, however the window came to its size (opened small and widened, or the reverse).
TEST_F(ThemeShopScreenTest, TheGridTakesTheColumnsOfItsCappedWidth) {
    ThemeShopScreen* screen = openScreen(std::nullopt, std::nullopt);
    ASSERT_NE(screen, nullptr);
    // The widths jump up and down, so a column count left over from the size before would show.
    // 1300 and 1600 both give five because the grid's width is capped.
    const struct {
        int window;
        int columns;
    } cases[] = {{1300, 5}, {480, 3}, {1600, 5}, {700, 4}, {900, 5}, {300, 2}, {1300, 5}};
    for (const auto& c : cases) {
        window_.resize(c.window, 800);
        testing::settleFor(20);
        const int viewport = screen->scrollArea()->viewport()->width();
        EXPECT_EQ(screen->columns(), c.columns) << c.window;
        // The count the page really uses must agree with the one worked out from its viewport, so
        // the two can't drift apart.
        EXPECT_EQ(ThemeShopScreen::columnsFor(ThemeShopScreen::gridWidthIn(viewport)), c.columns) << c.window;
        EXPECT_LE(card(screen, u"zantux"_s)->width(), ThemeShopScreen::kMaxExtent) << c.window;
    }
}

// Renders the shop's pages over the seeded shop and the shipped catalogues, light and dark, for a
// look by eye: ZT_SHOP_SHOTS names the folder.
TEST(ShopShotsTest, ShotsForTheEye) {
    const QString folder = qEnvironmentVariable("ZT_SHOP_SHOTS");
    // Ordinary test runs skip this one, because it writes picture files and checks next to nothing
    // by itself.
    if (folder.isEmpty()) {
        GTEST_SKIP() << "set ZT_SHOP_SHOTS to a folder to render the shop pages";
    }
    fake::FakeService stub;
    ASSERT_TRUE(stub.start());
    fake::seedCosmetics(stub);
    fake::seedThemes(stub);
    // Owning one border and one bubble lets the pages show owned and unowned items side by side.
    stub.state<fake::CosmeticsState>().owned[u"me"_s] = {u"border.holly"_s, u"bubble.aqua"_s};
    testing::FakeIdTokenSource tokens;
    tokens.token = u"me"_s;
    QTemporaryDir dir;
    prefs::Preferences preferences(dir.filePath(u"prefs.json"_s));
    HttpService http(tokens, HttpService::UpgradeRequired{});
    auto credits =
        std::make_shared<CreditsService>(http, preferences, stub.url(fake::base::credits).toString());
    // Loads the shipped catalogue, unlike the fixtures above, which make up a small one of their
    // own.
    std::shared_ptr<CosmeticsCatalog> catalog = testing::await(CosmeticsCatalog::load());
    auto shop = std::make_shared<CosmeticsShopService>(*catalog, *credits, http, preferences);
    testing::await(shop->refresh());
    // The balance is awaited so that it is already known when the first picture is taken.
    testing::await(credits->getBalance());
    const ThemeCatalog themes =
        testing::await(ThemeCatalog::load(ContentAssets::builtIn(), ContentAssets::builtIn()));
    auto cubit = std::make_shared<ThemeCubit>(themes, preferences, u"me"_s);
    auto themeShop = std::make_shared<ThemeShopService>(themes, *credits, http, preferences, *cubit);
    locator::Locator& registry = locator::locator();
    registry.registerSingleton<CosmeticsCatalog>(catalog);
    registry.registerSingleton<CreditsService>(credits);
    registry.registerSingleton<CosmeticsShopService>(shop);
    registry.registerSingleton<ThemeCubit>(cubit);
    registry.registerSingleton<ThemeShopService>(themeShop);
    ShopMe::source() = [] { return ShopMe{u"Ann Lee"_s, u"ann"_s, std::nullopt}; };
    // Falls back to the bubble when the border isn't among the offers, so the item page always has
    // an id to open.
    const QString item =
        shop->shop().offersById.count(u"border.holly"_s) ? u"border.holly"_s : u"bubble.aqua"_s;
    for (const bool dark : {false, true}) {
        // Set before the window is made, so its widgets are built in this theme from the start.
        ThemeScope::setAppTheme(ThemeEngine::build(dark ? themes.dark() : themes.light()));
        QWidget window;
        auto* navigator = testing::fillWithNavigator(window, [] { return new QWidget; });
        window.show();
        const auto shot = [&](const QString& name, int width, double scale = 1.0) {
            // Sets the text scale on each shot, so a larger one from an earlier shot doesn't carry
            // over.
            TextScale::set(&window, scale);
            window.resize(width, 900);
            // Waits well beyond one event-loop turn, so that the page has come to rest before it
            // is captured.
            testing::settleFor(600);
            // The name is made of page, brightness and width, for instance shop_light_600.png, so
            // the shots of one run don't overwrite each other.
            window.grab().save(folder + u"/"_s + name + u"_"_s + (dark ? u"dark"_s : u"light"_s) + u"_"_s +
                               QString::number(width) + u".png"_s);
        };
        // The root page stays in place while pages are opened above it and popped, so this pointer
        // holds for the whole round.
        QWidget* home = navigator->top()->content();
        for (const int width : {600, 1200}) {
            auto screen = testing::start(ShopScreen::open(home, u"shots"_s));
            shot(u"shop"_s, width);
            navigator->pop();
            auto browse = testing::start(openShopBrowse(home, ShopShelf::all(), ShopSort::featured));
            shot(u"browse"_s, width);
            navigator->pop();
        }
        // One picture from each side of the width at which the item page splits.
        for (const int width : {839, 840}) {
            auto page = testing::start(openShopItem(home, item));
            shot(u"item"_s, width);
            navigator->pop();
        }
        auto pack = testing::start(openShopPack(home, u"pack.christmas"_s));
        shot(u"pack"_s, 1200);
        navigator->pop();
        for (const double scale : {1.0, 1.5}) {
            auto theme = testing::start(ThemeShopScreen::open(home, u"nebula"_s));
            // Both scales are taken at the same width, so the scale has to be part of the name:
            // themes_1 and themes_1.5.
            shot(u"themes_"_s + QString::number(scale), 900, scale);
            navigator->pop();
        }
        // Lets the last page finish leaving before the window is destroyed at the end of this
        // round.
        testing::settleFor(300);
    }
    ShopMe::source() = {};
    // Both windows are gone by now, so no page is left that could still ask the locator for one of
    // these.
    registry.unregister<ThemeShopService>();
    registry.unregister<ThemeCubit>();
    registry.unregister<CosmeticsShopService>();
    registry.unregister<CreditsService>();
    registry.unregister<CosmeticsCatalog>();
}

}  // namespace
}  // namespace zt
