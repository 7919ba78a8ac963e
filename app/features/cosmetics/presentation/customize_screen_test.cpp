// The customize screen and the banner framing screen: the dirty test and what a save sends (an
// unknown saved id, a trimmed bio, a change taken back, a character's bio), which items a category
// lists in shop and catalogue mode, strip columns, categories, which tiles are still pictures, the
// preview fitted into its area; on the stand-in: declining the unlock saves nothing, each save
// failure's text, a late own appearance ignored once dirty, the discard dialog, a pick easing its
// tiles and the preview cross-fading only to another kind's; the framing screen's gestures, reset
// and a confirm answering false.

#include "features/cosmetics/presentation/customize_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "core/content/content_assets.h"
#include "core/cosmetics/appearance_service.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/cosmetics/cosmetics_shop_service.h"
#include "core/cosmetics/step_image.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/navigation/testing/navigator_window.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/theme/theme_catalog.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/utils/top_snackbar_view.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/profile_banner.h"
#include "core/widgets/profile_card.h"
#include "features/auth/domain/user.h"
#include "features/character/data/services/character_service.h"
#include "features/character/domain/character.h"
#include "features/cosmetics/presentation/banner_framing_screen.h"
#include "features/cosmetics/presentation/customize_state.h"
#include "features/cosmetics/presentation/customize_views.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/fake_clock.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/appearance_state.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Checks the customize and framing screens at two levels. The first tests call the state and
// layout code directly, with hand-made values and no server. The later ones run real screens in a
// window, over real services that talk to a local fake service, and judge them by the requests it
// logged and the messages announced. Those share one fixture: a test scripts the fake service and
// sets hooks first, then opens the screen, acts on it, and waits by polling. The small catalogue
// built here has three borders, one of them free, and one bubble, and several expected lists
// follow from those prices.
std::shared_ptr<CosmeticsCatalog> makeCatalog() {
    return std::make_shared<CosmeticsCatalog>(
        QList<CosmeticItem>{{u"border.thornrose"_s, CosmeticKind::border, u"Thorn rose"_s, 100},
                            {u"border.sakura"_s, CosmeticKind::border, u"Sakura"_s, 50},
                            {u"border.prism"_s, CosmeticKind::border, u"Prism"_s, 0},
                            {u"bubble.vines"_s, CosmeticKind::bubble, u"Vines"_s, 40}});
}

// ---- Choices ----

TEST(CustomizeChoicesTest, DirtyAndWhatASaveSends) {
    // Follows one set of choices through a series of edits, so each block starts from what the one
    // before left. In an update, an absent field means untouched and an empty string means take it
    // off.
    const auto catalog = makeCatalog();
    ProfileAppearance saved;
    saved.border = u"border.gone"_s;  // the catalogue no longer knows it
    saved.bubble = u"bubble.vines"_s;
    saved.bio = u"hello"_s;
    CustomizeChoices user(false);
    user.adopt(saved, *catalog);
    // Adopting drops an id the catalogue cannot resolve from the choices but keeps it in the saved
    // look. The two then differ, and that alone makes the choices dirty, before the user has
    // touched anything.
    EXPECT_EQ(user.chosen(CosmeticKind::border), std::nullopt);
    EXPECT_TRUE(user.dirty()) << "an unknown saved id counts as a change";
    AppearanceUpdate sent = user.changes();
    // The dropped border goes out as an empty string, so a save clears it. Bubble and bio equal
    // what is saved and stay absent.
    EXPECT_EQ(sent.border, u""_s);
    EXPECT_EQ(sent.bubble, std::nullopt);
    EXPECT_EQ(sent.bio, std::nullopt);

    // With the unknown border gone from the saved look, adopting again starts clean, which the
    // checks below rely on.
    saved.border.reset();
    user.adopt(saved, *catalog);
    EXPECT_FALSE(user.dirty());
    user.setBio(u"  hello \n"_s);
    EXPECT_FALSE(user.dirty()) << "only spaces around the bio";
    // The same trimming applies to what is sent: " hi " differs from "hello" once trimmed, and
    // goes out as "hi".
    user.setBio(u" hi "_s);
    EXPECT_EQ(user.changes().bio, u"hi"_s);
    // Puts the bio back, so the next block's empty update cannot be spoilt by a leftover bio
    // change.
    user.setBio(u"hello"_s);

    // Being dirty is a comparison with the saved look, not a record of edits: a border picked and
    // taken off again, and a switch flipped twice, leave nothing to send.
    user.choose(CosmeticKind::border, u"border.sakura"_s);
    user.choose(CosmeticKind::border, std::nullopt);
    user.setBannerHidden(true);
    user.setBannerHidden(false);
    EXPECT_FALSE(user.dirty()) << "changed and changed back";
    EXPECT_EQ(user.changes().toJson(), QJsonObject());

    // Three real changes at once: a saved bubble taken off, a border put on where none was, and
    // the banner hidden. The worn ids then hold the border alone, as the bubble is no longer
    // chosen.
    user.choose(CosmeticKind::bubble, std::nullopt);
    user.choose(CosmeticKind::border, u"border.sakura"_s);
    user.setBannerHidden(true);
    sent = user.changes();
    EXPECT_EQ(sent.bubble, u""_s);
    EXPECT_EQ(sent.border, u"border.sakura"_s);
    EXPECT_EQ(sent.bannerHidden, true);
    EXPECT_EQ(user.wornIds(), QStringList{u"border.sakura"_s});

    // The constructor's flag makes these the choices for a character. Its bio edit is ignored when
    // judging dirty, and its update comes from characterChanges instead of changes.
    CustomizeChoices character(true);
    character.adopt(ProfileAppearance{}, *catalog);
    character.setBio(u"whatever"_s);
    EXPECT_FALSE(character.dirty()) << "a character has no bio here";
    EXPECT_FALSE(character.characterChanges().border.has_value());
}

// Covers which borders are listed, first with the view's shop flag on, then with it off and a list
// of offers deciding.
TEST(CustomizeChoicesTest, ItemsListedInShopAndCatalogueMode) {
    const auto catalog = makeCatalog();
    // Keeps the order of the items, so comparing its result with a list also checks the order in
    // which they are shown.
    auto ids = [](const QList<CosmeticItem>& items) {
        QStringList out;
        for (const CosmeticItem& item : items) {
            out.append(item.id);
        }
        return out;
    };
    // Looks the price up in the catalogue without checking the id, so it may only be asked about
    // ids the catalogue holds.
    const auto price = [&](const QString& id) { return catalog->byId(id)->price; };
    // Nothing is owned and no id is passed as worn, so of prices 100, 50 and 0 only the free prism
    // stays.
    CustomizeShopView shop{true, {}, std::nullopt, price};
    EXPECT_EQ(ids(customizeItemsOf(CosmeticKind::border, *catalog, shop, std::nullopt, std::nullopt)),
              QStringList{u"border.prism"_s})
        << "shop mode: only what is free";
    // Three reasons to be listed, one per border: thornrose is owned, sakura is the id passed in
    // the last argument, and prism is free. That makes all 3, though sakura is neither owned nor
    // free.
    shop.owned = {u"border.thornrose"_s};
    EXPECT_EQ(
        ids(customizeItemsOf(CosmeticKind::border, *catalog, shop, std::nullopt, u"border.sakura"_s)).size(),
        3);

    // A missing offer list is not the same as an empty one: while it is unknown nothing is held
    // back, so the three borders all show.
    CustomizeShopView offers{false, {}, std::nullopt, price};
    EXPECT_EQ(customizeItemsOf(CosmeticKind::border, *catalog, offers, std::nullopt, std::nullopt).size(), 3)
        << "no offer list yet: everything";
    // Once the offers are known, an item needs a reason to stay: sakura is offered and prism is
    // owned, while thornrose is neither and drops out. The expected list is in catalogue order.
    offers.offered = QSet<QString>{u"border.sakura"_s};
    offers.owned = {u"border.prism"_s};
    EXPECT_EQ(ids(customizeItemsOf(CosmeticKind::border, *catalog, offers, std::nullopt, std::nullopt)),
              (QStringList{u"border.sakura"_s, u"border.prism"_s}));
}

// The columns never go below 2 or above 6 in these cases: a width of 100 still gets 2, and 2000
// gets no more than the 6 that 600 already has.
TEST(CustomizeChoicesTest, StripColumnsAndCategories) {
    const struct {
        double width;
        int columns;
    } cases[] = {{200, 2}, {600, 6}, {100, 2}, {2000, 6}, {366, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(CustomizeStrip::columns(c.width), c.columns) << c.width;
    }
    // At a width of 200 there are two columns; two tiles of 95 take 190 and leave 10 between them.
    EXPECT_DOUBLE_EQ(CustomizeStrip::tileWidth(200), 95);
    // A kind without a category of its own, such as the name font, lands on category 0, and so
    // does no kind at all. A caller can therefore use the result as a page index without a check.
    EXPECT_EQ(customizeCategoryOf(CosmeticKind::cardFrame), 4);
    EXPECT_EQ(customizeCategoryOf(CosmeticKind::bubble), 5);
    EXPECT_EQ(customizeCategoryOf(CosmeticKind::nameFont), 0);
    EXPECT_EQ(customizeCategoryOf(std::nullopt), 0);
}

// Tiles that are not picked keep still: card frames and profile effects as one picture taken once,
// the rest as live views that do not animate.
TEST(CustomizeTilePreviewTest, OnlyUnpickedFramesAndEffectsArePictures) {
    // A bare widget is enough as the avatar, since only the type of the preview is judged.
    const CustomizeAvatar avatar = [](double) { return new QWidget; };
    const struct {
        CosmeticKind kind;
        const char* id;
        bool animate;
        bool picture;
    } cases[] = {
        {CosmeticKind::cardFrame, "card.fairylights", false, true},
        {CosmeticKind::cardFrame, "card.fairylights", true, false},
        {CosmeticKind::profileEffect, "profile.glitter", false, true},
        {CosmeticKind::profileEffect, "profile.glitter", true, false},
        {CosmeticKind::border, "border.thornrose", false, false},
        {CosmeticKind::avatarEffect, "avatar.glitch", false, false},
        {CosmeticKind::bubble, "bubble.vines", false, false},
        {CosmeticKind::nameplate, "nameplate.ember", false, false},
    };
    for (const auto& c : cases) {
        // The preview is made without a parent, so the test owns it and has to delete it.
        std::unique_ptr<QWidget> preview(
            customizeTilePreview(c.kind, QString::fromLatin1(c.id), 95, c.animate, avatar, u"Hi!"_s));
        auto* still = qobject_cast<cosmetics::StillSnapshotView*>(preview.get());
        EXPECT_EQ(still != nullptr, c.picture) << c.id << " animate " << c.animate;
        if (still != nullptr) {
            EXPECT_FALSE(still->child()->isVisibleTo(still)) << "the live view never paints on screen";
            // The picture is not taken when the view is made but on its first paint. Grabbing the
            // view forces that paint without showing a window, which is why the snapshot is
            // missing before the grab and there after it.
            EXPECT_FALSE(still->snapshot().hasSnapshot());
            (void)still->grab();
            EXPECT_TRUE(still->snapshot().hasSnapshot()) << c.id;
        }
    }
}

// The preview fits its area: live where it fits, else drawn scaled down (never up) from a child kept
// shown outside the rectangle.
TEST(FittedPreviewTest, ScalesDownOnlyAndDrawsTheChildThroughTheScale) {
    // The scale is the smaller of the width and height ratios, capped at 1, and the height counts
    // only when fitHeight is set. For 390 x 600 in 720 x 300 the ratios are about 1.85 and 0.5, so
    // 0.5 wins; without fitHeight, 420 / 390 is above 1 and gives 1. An empty natural size gives
    // 1, which avoids a division by zero.
    const struct {
        QSizeF natural;
        QSizeF area;
        bool fitHeight;
        double scale;
    } cases[] = {
        {{390, 600}, {420, 300}, false, 1},   // a scrolling column: only the width counts
        {{390, 600}, {720, 300}, true, 0.5},  // the compact panel
        {{390, 600}, {195, 900}, true, 0.5},  // narrower than the card
        {{100, 100}, {720, 380}, true, 1},    // never larger
        {{390, 600}, {0, 0}, true, 0},        // no room at all
        {{0, 0}, {720, 380}, true, 1},        // nothing to fit
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(FittedPreview::scaleFor(c.natural, c.area, c.fitHeight), c.scale)
            << c.area.width() << " x " << c.area.height();
    }

    QWidget root;
    auto* child = new QWidget;
    child->setFixedSize(400, 400);
    child->setAutoFillBackground(true);
    // A solid red child makes it possible to tell from single pixels where it was drawn.
    QPalette palette = child->palette();
    palette.setColor(QPalette::Window, Qt::red);
    child->setPalette(palette);
    auto* fitted = new FittedPreview(child, true, 0, &root);
    fitted->setGeometry(0, 0, 300, 200);
    root.resize(300, 200);
    root.show();
    // A 400 square in 300 x 200 has ratios 0.75 and 0.5, so it is drawn at 0.5 as a 200 square.
    // Centring leaves (300 - 200) / 2 = 50 at the left and nothing above.
    EXPECT_DOUBLE_EQ(fitted->scale(), 0.5);
    EXPECT_EQ(fitted->target(), QRectF(50, 0, 200, 200));
    // The child has to stay shown, as hiding it would stop whatever runs only while visible. It is
    // moved wholly to the left of its parent instead, where the parent clips it.
    EXPECT_TRUE(child->isVisible()) << "its decorations keep their clocks";
    EXPECT_LT(child->geometry().right(), 0);
    const QImage image = fitted->grab().toImage();
    // The target runs from x 50 to 250, so x 150 falls inside it and x 20 falls in the empty strip
    // beside it.
    EXPECT_EQ(image.pixelColor(150, 100), QColor(Qt::red)) << "drawn through the scale";
    EXPECT_NE(image.pixelColor(20, 100), QColor(Qt::red)) << "within the scaled box only";

    // Now both ratios are above 1, so the child goes back to being a live widget at full size,
    // with margins of (500 - 400) / 2 = 50 and (450 - 400) / 2 = 25.
    fitted->setGeometry(0, 0, 500, 450);
    EXPECT_DOUBLE_EQ(fitted->scale(), 1);
    EXPECT_EQ(child->geometry(), QRect(50, 25, 400, 400)) << "live and centred where it fits";
}

// ---- The framing screen's arithmetic ----

TEST(BannerGestureTest, PinchesPansAndWaitsForTheSize) {
    // After the position, update takes the number of pointers and then the pinch scale. It answers
    // with a new framing, or with nothing when the gesture must not change the picture.
    const QSizeF box(340, 140);
    const QSizeF picture(1000, 400);
    BannerGesture gesture;
    const BannerFraming start = BannerFraming{}.copyWith(std::nullopt, std::nullopt, 2.0);
    gesture.start({100, 50}, start.zoom);
    EXPECT_FALSE(gesture.update({120, 50}, 1, 1, box, start, std::nullopt, false)) << "size not known yet";
    // Starts again before each case so that its movement is measured from (100, 50), whatever the
    // update before it did.
    gesture.start({100, 50}, start.zoom);
    // Two pointers at scale 3 on a start zoom of 2 ask for 6, and the limit of 4 holds it.
    const auto pinched = gesture.update({100, 50}, 2, 3, box, start, picture, false);
    ASSERT_TRUE(pinched);
    EXPECT_EQ(pinched->zoom, 4) << "2 × 3 is held at 4";
    gesture.start({100, 50}, start.zoom);
    // The scale of 3 is passed on purpose with a single pointer: it must be ignored, and only the
    // 10 px to the left may count. Dragging left uncovers more of the picture's right side, so x
    // grows.
    const auto dragged = gesture.update({90, 50}, 1, 3, box, start, picture, false);
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->zoom, 2) << "one pointer never zooms";
    EXPECT_GT(dragged->x, start.x);
    gesture.start({100, 50}, 1);
    EXPECT_FALSE(gesture.update({110, 60}, 1, 1, box, start, picture, true)) << "busy";
    // Ending forgets the last point. Without that, the next movement would be measured from where
    // the old gesture stopped, and the picture would jump.
    gesture.end();
    EXPECT_FALSE(gesture.update({110, 60}, 1, 1, box, start, picture, false)) << "no earlier point";
}

// ---- On the stand-in ----

class CustomizeScreenTest : public ::testing::Test {
protected:
    // Builds the services in the order they depend on each other: the HTTP service first, then the
    // catalogue and credits, and then the shop, which uses all three. The fake service must be
    // running before its URLs are asked for.
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        tokens_.token = u"me"_s;
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
        // Called from here and not from a constructor, so that a derived fixture's override is the
        // one that runs.
        catalog_ = makeItems();
        credits_ =
            std::make_shared<CreditsService>(*http_, preferences_, stub_.url(fake::base::credits).toString());
        shop_ = std::make_shared<CosmeticsShopService>(*catalog_, *credits_, *http_, preferences_);
        appearance_ = std::make_unique<AppearanceService>([] {}, stub_.url(fake::base::profile).toString(),
                                                          *http_, preferences_, &clock_);
        // Offers each catalogue item at its own price and gives the user 1000 credits, so
        // unlocking works without further set-up.
        auto& state = stub_.state<fake::CosmeticsState>();
        for (const CosmeticItem& item : catalog_->items()) {
            state.offers.append(QJsonObject{{"id"_L1, item.id}, {"credits"_L1, item.price}});
        }
        state.balances[u"me"_s] = 1000;
        // The registry is shared by the whole process, so what is registered here has to be taken
        // out again in TearDown, or it would still be there for the next test.
        auto& registry = locator::locator();
        registry.registerSingleton<CosmeticsCatalog>(catalog_);
        registry.registerSingleton<CreditsService>(credits_);
        registry.registerSingleton<CosmeticsShopService>(shop_);

        services_.catalog = catalog_.get();
        services_.shop = shop_.get();
        services_.appearance = appearance_.get();
        services_.credits = credits_.get();
        // The user's id matches the token and the keys under which the fake service holds the
        // balance and the appearance. The hooks not set here stay empty until a test fills them.
        services_.user = [] { return std::optional<User>(User{u"me"_s, {}, u"Wren"_s, {}, {}, false}); };

        window_.resize(900, 700);
        // The navigator gets its first page through the callback, so the page has to exist before
        // the navigator is made.
        page_ = new QWidget;
        navigator_ = testing::fillWithNavigator(window_, [this] { return page_; });
        window_.show();
        // Collects the messages in the order they are said, so tests compare text instead of
        // looking for a snackbar on screen.
        flash::setAnnouncer([this](QWidget*, const QString& said) { messages_.append(said); });
        testing::settleFor(20);
    }
    void TearDown() override {
        // The announcer holds a pointer to this fixture and would outlive it, so it is cleared
        // before the members go.
        flash::setAnnouncer({});
        auto& registry = locator::locator();
        registry.unregister<CosmeticsShopService>();
        registry.unregister<CreditsService>();
        registry.unregister<CosmeticsCatalog>();
    }
    // Copies the services as they are at this moment, so a test has to set its hooks before
    // calling this. The task is started and not awaited, because it completes only when the screen
    // closes. Callers check the result for null before using it.
    CustomizeScreen* open(std::optional<Character> character = std::nullopt) {
        auto services = std::make_shared<CustomizeServices>(services_);
        CustomizeServices::installed() = services;
        testing::start(openCustomizeScreen(page_, std::move(character)));
        CustomizeScreen* screen = nullptr;
        testing::spinUntil([&] {
            screen = window_.findChild<CustomizeScreen*>();
            return screen != nullptr && screen->isVisible();
        });
        return screen;
    }
    // Counts the saves that reached the service; a save that was declined or had nothing to send
    // adds none.
    int puts() { return stub_.log().count(u"PUT"_s, kAppearancePath); }
    // The override point for a fixture that needs other items; SetUp calls it once, and the offers
    // follow from what it returns.
    virtual std::shared_ptr<CosmeticsCatalog> makeItems() { return makeCatalog(); }

    static inline const QString kAppearancePath = QString(fake::base::profile) + u"/profile/appearance"_s;

    fake::FakeService stub_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    QTemporaryDir dir_;
    // Reads dir_ while it is being initialised, so dir_ has to stay declared above it.
    prefs::Preferences preferences_{dir_.filePath(u"prefs.json"_s)};
    std::unique_ptr<HttpService> http_;
    std::shared_ptr<CosmeticsCatalog> catalog_;
    std::shared_ptr<CreditsService> credits_;
    std::shared_ptr<CosmeticsShopService> shop_;
    std::unique_ptr<AppearanceService> appearance_;
    CustomizeServices services_;
    // Declared after the services so that it is destroyed before them: the screens inside it hold
    // plain pointers to those services.
    QWidget window_;
    Navigator* navigator_ = nullptr;
    QWidget* page_ = nullptr;
    QStringList messages_;
};

TEST_F(CustomizeScreenTest, DecliningTheUnlockSavesNothing) {
    int asked = 0;
    // Stands in for the unlock dialog and answers no. The counter shows that the screen did ask,
    // so the missing save comes from the answer and not from a save that never started.
    services_.confirmUnlock = [&](QWidget*, QList<CosmeticItem> items, CosmeticPreview) -> QCoro::Task<bool> {
        ++asked;
        EXPECT_EQ(items.size(), 1);
        co_return false;
    };
    CustomizeScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->pick(CosmeticKind::border, *catalog_->byId(u"border.sakura"_s));
    // Sakura costs 50 and is not owned, so picking it also makes it the item offered for buying.
    // Taking the pick back at the end clears that too.
    EXPECT_EQ(screen->toBuy()->id, u"border.sakura"_s);
    ASSERT_TRUE(screen->dirty());
    testing::await(screen->save());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(puts(), 0);
    EXPECT_TRUE(messages_.isEmpty());
    EXPECT_TRUE(screen->dirty()) << "the pick stays";
    screen->pick(CosmeticKind::border, std::nullopt);
    EXPECT_FALSE(screen->toBuy().has_value());
}

TEST_F(CustomizeScreenTest, TheCardPreviewsBioStopsAtFourLinesWithAnEllipsis) {
    CustomizeScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    auto* field = screen->findChild<QPlainTextEdit*>(u"customize-bio"_s);
    ASSERT_NE(field, nullptr);
    // The sentence is repeated until it needs more than four lines at the width of 292 used below;
    // a shorter bio would get no ellipsis and the last check would fail.
    field->setPlainText(QString(u"A keeper of old maps and older stories. "_s).repeated(5).trimmed());
    ClampedText* bio = nullptr;
    // Looked up again on each try, because typing rebuilds the preview and a pointer taken earlier
    // could belong to a label that has been replaced.
    ASSERT_TRUE(testing::spinUntil([&] {
        bio = screen->findChild<ClampedText*>(u"customize-card-bio"_s);
        return bio != nullptr;
    }));
    EXPECT_EQ(bio->maxLines(), 4);
    const QStringList lines = bio->linesAt(292);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
}

TEST_F(CustomizeScreenTest, SavingAnOwnedPickSendsOnlyItAndSaysSaved) {
    // Unlocked before the screen opens, so the pick counts as owned and saving has nothing to ask
    // about.
    testing::await(shop_->unlock(u"border.sakura"_s));
    services_.confirmUnlock = [](QWidget*, QList<CosmeticItem>, CosmeticPreview) -> QCoro::Task<bool> {
        ADD_FAILURE() << "everything is owned";
        co_return false;
    };
    CustomizeScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->pick(CosmeticKind::border, *catalog_->byId(u"border.sakura"_s));
    EXPECT_FALSE(screen->toBuy().has_value());
    testing::await(screen->save());
    ASSERT_EQ(puts(), 1);
    // Compares the whole body, so a field sent without having changed would fail here too.
    EXPECT_EQ(*stub_.log().requests(u"PUT"_s, kAppearancePath).back().jsonObject(),
              (QJsonObject{{"border"_L1, u"border.sakura"_s}}));
    EXPECT_EQ(messages_, QStringList{u"Saved"_s});
    EXPECT_FALSE(screen->dirty());
    // The saved look moves on to what was sent; that is what makes the screen clean again.
    EXPECT_EQ(screen->choices().saved().border, u"border.sakura"_s);
}

TEST_F(CustomizeScreenTest, EachSaveFailureHasItsText) {
    testing::await(shop_->unlock(u"border.sakura"_s));
    CustomizeScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    // The refusals with 403 and 400 also carry an error code in the body, while the 500 has none
    // and gets the general text.
    const struct {
        fake::Step step;
        QString text;
    } cases[] = {
        {fake::Step::status(403, {{"error"_L1, u"not_owned"_s}}), u"Unlock what you picked before saving."_s},
        {fake::Step::status(400, {{"error"_L1, u"bio_too_long"_s}}),
         u"Your bio can be up to 190 characters."_s},
        {fake::Step::status(500), u"Couldn't save. Try again."_s},
    };
    for (const auto& c : cases) {
        messages_.clear();
        // One scripted answer for the one save of this round. Picking the same border again
        // changes nothing after the first round, as a failed save leaves the pick in place.
        stub_.script(u"PUT"_s, kAppearancePath, {c.step});
        screen->pick(CosmeticKind::border, *catalog_->byId(u"border.sakura"_s));
        testing::await(screen->save());
        EXPECT_EQ(messages_, QStringList{c.text});
        EXPECT_TRUE(screen->dirty()) << "the choices stay for another try";
        EXPECT_FALSE(screen->saving());
    }
    messages_.clear();
    // Takes the border off so that the bio is the only change. No answer is scripted this time:
    // the text of the bio itself brings the refusal.
    screen->pick(CosmeticKind::border, std::nullopt);
    screen->setBio(u"something forbidden"_s);
    testing::await(screen->save());
    EXPECT_EQ(
        messages_,
        QStringList{
            u"Your bio can't have sexual content, because everyone can see it. Change it and save again."_s});
}

TEST_F(CustomizeScreenTest, ALateOwnAppearanceIsIgnoredOnceDirty) {
    stub_.state<fake::AppearanceState>().byUserId[u"me"_s] =
        QJsonObject{{"border"_L1, u"border.thornrose"_s}};
    // Holds back the answer to the read that opening the screen starts, which gives the test time
    // to pick while that read is still under way.
    stub_.script(u"GET"_s, kAppearancePath, {fake::Step::hang()});
    CustomizeScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    // Waits until the read is really being held; releasing before that would let it finish in the
    // wrong order.
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount() == 1; }));
    screen->pick(CosmeticKind::border, *catalog_->byId(u"border.sakura"_s));
    stub_.release();
    // Shows that the late answer did arrive, so the checks below cannot pass merely because
    // nothing came. The short wait after it gives the screen its chance to react.
    ASSERT_TRUE(testing::spinUntil([&] { return appearance_->mine().has_value(); }));
    testing::settleFor(20);
    EXPECT_EQ(screen->choices().chosen(CosmeticKind::border), u"border.sakura"_s);
    // The saved look stays as it was as well: the late answer is dropped whole, not merged in
    // under the user's pick.
    EXPECT_EQ(screen->choices().saved().border, std::nullopt);
}

TEST_F(CustomizeScreenTest, AnOwnAppearanceReadBeforeASaveDoesNotUndoIt) {
    stub_.state<fake::AppearanceState>().byUserId[u"me"_s] =
        QJsonObject{{"border"_L1, u"border.thornrose"_s}};
    testing::await(shop_->unlock(u"border.sakura"_s));
    stub_.script(u"GET"_s, kAppearancePath, {fake::Step::hang()});
    CustomizeScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount() == 1; }));
    screen->pick(CosmeticKind::border, *catalog_->byId(u"border.sakura"_s));
    // After this save the screen is clean, so being dirty no longer keeps the late read out. The
    // screen has to know that the read began before the save, or the old thornrose border would
    // replace the sakura just saved.
    testing::await(screen->save());
    ASSERT_EQ(screen->choices().saved().border, u"border.sakura"_s);
    // The read from the opening comes back with the appearance as it was before the save.
    stub_.release();
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount() == 0; }));
    // There is no sign to wait for when an answer is ignored, so the test allows a generous time
    // for a wrong change to show.
    testing::settleFor(200);
    EXPECT_EQ(screen->choices().saved().border, u"border.sakura"_s);
    EXPECT_FALSE(screen->dirty());
}

// The counterpart of the two tests above: without it, they would also pass on a screen that never
// took in the user's own appearance.
TEST_F(CustomizeScreenTest, TheOwnAppearanceIsAdoptedWhileClean) {
    stub_.state<fake::AppearanceState>().byUserId[u"me"_s] =
        QJsonObject{{"border"_L1, u"border.thornrose"_s}};
    CustomizeScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(testing::spinUntil([&] { return screen->choices().saved().border.has_value(); }));
    EXPECT_EQ(screen->choices().chosen(CosmeticKind::border), u"border.thornrose"_s);
    EXPECT_FALSE(screen->dirty());
}

TEST_F(CustomizeScreenTest, RepositioningFetchesTheSavedBannerAt680) {
    stub_.state<fake::AppearanceState>().byUserId[u"me"_s] =
        QJsonObject{{"banner_url"_L1, u"http://127.0.0.1:1/banner.png"_s}};
    CustomizeScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(testing::spinUntil([&] { return screen->choices().saved().bannerUrl.has_value(); }));
    // Keeps the handle, since the task goes on until the framing screen closes and has to be seen
    // to finish before the fixture is torn down.
    auto moving = testing::start(screen->repositionBanner());
    BannerFramingScreen* framing = nullptr;
    ASSERT_TRUE(testing::spinUntil([&] {
        framing = window_.findChild<BannerFramingScreen*>();
        return framing != nullptr && framing->isVisible();
    }));
    auto* banner = framing->findChild<ProfileBanner*>(u"banner-framing-banner"_s);
    ASSERT_NE(banner, nullptr);
    // Only the width asked for matters here, so the picture itself never has to load.
    EXPECT_EQ(banner->askedWidth(), 680);
    framing->setZoom(2);
    // If the width followed the zoom, zooming would ask for a different picture instead of reusing
    // the one already requested.
    EXPECT_EQ(banner->askedWidth(), 680) << "whatever the zoom";
    navigator_->pop();
    ASSERT_TRUE(testing::spinUntil([&] { return moving->done; }));
}

TEST_F(CustomizeScreenTest, LeavingWhileDirtyAsksFirst) {
    CustomizeScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    // A free item makes the screen dirty without bringing in anything to unlock.
    screen->pick(CosmeticKind::border, *catalog_->byId(u"border.prism"_s));
    auto keep = testing::start(screen->confirmLeave());
    auto* dialog = window_.findChild<AppAlertDialog*>(u"customize-discard-dialog"_s);
    ASSERT_TRUE(testing::spinUntil([&] {
        dialog = window_.findChild<AppAlertDialog*>(u"customize-discard-dialog"_s);
        return dialog != nullptr && dialog->isVisible();
    }));
    // The first action keeps editing: the answer is false and the pick survives. The second, used
    // below, discards.
    dialog->actions().at(0)->click();
    ASSERT_TRUE(testing::spinUntil([&] { return keep->done; }));
    EXPECT_FALSE(*keep->value);
    EXPECT_TRUE(screen->dirty());

    auto discard = testing::start(screen->confirmLeave());
    ASSERT_TRUE(testing::spinUntil([&] {
        auto* d = window_.findChild<AppAlertDialog*>(u"customize-discard-dialog"_s);
        // The first dialog can still be in the widget tree after it was answered, so only a
        // different one counts. The click happens inside the wait, which ends at once by returning
        // true, so it is made once.
        if (d != nullptr && d->isVisible() && d != dialog) {
            d->actions().at(1)->click();
            return true;
        }
        return false;
    }));
    ASSERT_TRUE(testing::spinUntil([&] { return discard->done; }));
    EXPECT_TRUE(*discard->value);
    EXPECT_FALSE(screen->dirty()) << "Discard resets the choices";
}

TEST_F(CustomizeScreenTest, APickEasesItsTilesAndOnlyAPreviewOfAnotherKindCrossFades) {
    CustomizeScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    // The fixture's clock outlives the screen and the timers its animations make.
    async::FakeClock& frames = clock_;
    // From here on, animations move only when the test advances the clock, so the values between
    // start and end can be checked exactly.
    const async::ScopedDefaultClock scoped(frames);
    screen->setCategory(1);  // borders
    screen->pick(CosmeticKind::border, *catalog_->byId(u"border.sakura"_s));
    // A rebuilt page can leave several tiles with the same name for a while; this takes one that
    // is not hidden within the screen.
    auto tile = [&](const QString& name) {
        CustomizeTile* found = nullptr;
        for (CustomizeTile* t : screen->findChildren<CustomizeTile*>(name)) {
            found = t->isVisibleTo(screen) ? t : found;
        }
        return found;
    };
    ASSERT_TRUE(testing::spinUntil([&] { return tile(u"customize-tile-border.sakura"_s) != nullptr; }));
    CustomizeTile* picked = tile(u"customize-tile-border.sakura"_s);
    CustomizeTile* none = tile(u"customize-tile-none-border"_s);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(picked->selected());
    // The tile is selected at once but its look starts from 0, while the tile for no border,
    // selected until now, starts from 1. The two then run in opposite directions.
    EXPECT_DOUBLE_EQ(picked->selectedAmount(), 0) << "the new look eases in from the old one";
    EXPECT_DOUBLE_EQ(none->selectedAmount(), 1);
    // Halfway through the 180 ms advanced in all, the picked tile is already past 0.5, so the
    // easing is quicker at the start than at the end.
    frames.advance(90);
    EXPECT_GT(picked->selectedAmount(), 0.5);
    EXPECT_LT(picked->selectedAmount(), 1);
    EXPECT_LT(none->selectedAmount(), 0.5);
    frames.advance(90);
    EXPECT_DOUBLE_EQ(picked->selectedAmount(), 1);
    EXPECT_DOUBLE_EQ(none->selectedAmount(), 0);
    EXPECT_DOUBLE_EQ(tile(u"customize-tile-border.thornrose"_s)->selectedAmount(), 0)
        << "untouched tiles rest";

    auto fade = [&]() -> QWidget* {
        QWidget* shown = nullptr;
        for (QWidget* f : screen->findChildren<QWidget*>(u"customize-preview-fade"_s)) {
            shown = f->isVisible() ? f : shown;  // a faded one is hidden, then deleted later
        }
        return shown;
    };
    EXPECT_EQ(screen->previewKey(), u"card"_s);
    // Borders and card frames share the key "card", so nothing is swapped and no fade may start.
    // Bubbles and backdrops each have their own key, so going to either of them does fade.
    screen->setCategory(4);  // card frames: the same card stays
    EXPECT_EQ(fade(), nullptr);
    screen->setCategory(5);  // bubbles
    EXPECT_EQ(screen->previewKey(), u"bubble"_s);
    ASSERT_NE(fade(), nullptr) << "the card fades out over the bubbles";
    // Goes 20 ms past the 160 ms of the fade, so the check does not sit right on its end.
    frames.advance(CustomizeScreen::kPreviewFadeMs + 20);
    EXPECT_EQ(fade(), nullptr);
    screen->setCategory(6);  // backdrops
    EXPECT_EQ(screen->previewKey(), u"nameplate"_s);
    EXPECT_NE(fade(), nullptr);
}

TEST_F(CustomizeScreenTest, FramingConfirmAnsweringFalseKeepsTheScreen) {
    int confirms = 0;
    BannerFramingScreen::Options options;
    QImage picture(800, 300, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    options.image = picture;
    options.confirmLabel = u"Use it"_s;
    // The offsets from the middle and from zoom 1 are 0.0004, 0.0004 and 0.0009, all under the
    // 0.001 that still counts as unmoved.
    options.initial = BannerFraming{}.copyWith(0.5004, 0.4996, 1.0009);
    options.onConfirm = [&](BannerFraming) -> QCoro::Task<bool> {
        ++confirms;
        co_return false;
    };
    auto shown = testing::start(BannerFramingScreen::open(page_, std::move(options)));
    BannerFramingScreen* screen = nullptr;
    ASSERT_TRUE(testing::spinUntil([&] {
        screen = window_.findChild<BannerFramingScreen*>();
        return screen != nullptr && screen->isVisible();
    }));
    EXPECT_FALSE(screen->resetEnabled()) << "within 0.001 of the middle";
    screen->setZoom(2);
    EXPECT_TRUE(screen->resetEnabled());
    // A false answer means the confirm did not go through: the screen must stop being busy, keep
    // the zoom of 2 and let itself be closed again, so the user can retry or leave.
    testing::await(screen->confirm());
    EXPECT_EQ(confirms, 1);
    EXPECT_FALSE(screen->busy());
    EXPECT_EQ(screen->framing().zoom, 2);
    EXPECT_FALSE(shown->done) << "the screen stays open";
    EXPECT_TRUE(Route::of(screen)->dismissible());
    navigator_->pop();
    ASSERT_TRUE(testing::spinUntil([&] { return shown->done; }));
}

// In a short window the framing card is drawn scaled down; a drag over the banner still moves the
// picture (read through the scale), a drag below it does nothing.
TEST_F(CustomizeScreenTest, AScaledFramingCardStillTakesDragsOnTheBanner) {
    // The height of 460 is what forces the card to be scaled down; the check on the scale below
    // guards that, as at full size the test would prove nothing about scaled drags.
    window_.resize(900, 460);
    BannerFramingScreen::Options options;
    QImage picture(800, 300, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    options.image = picture;
    // At zoom 2 a good part of the picture lies outside the banner, so a sideways drag has
    // somewhere to go.
    options.initial = BannerFraming{}.copyWith(0.5, 0.5, 2);
    options.cardBuilder = [](QWidget* banner) -> QWidget* {
        ProfileCard::Parts parts;
        parts.banner = banner;
        parts.avatar = new QWidget;
        return new ProfileCard(std::move(parts));
    };
    auto shown = testing::start(BannerFramingScreen::open(page_, std::move(options)));
    BannerFramingScreen* screen = nullptr;
    ASSERT_TRUE(testing::spinUntil([&] {
        screen = window_.findChild<BannerFramingScreen*>();
        // Waits for the picture's size too, because a gesture made before it is known is ignored.
        return screen != nullptr && screen->isVisible() && screen->pictureSize().has_value();
    }));
    FittedPreview* fitted = screen->cardPreview();
    ASSERT_NE(fitted, nullptr);
    testing::settleFor(50);
    ASSERT_LT(fitted->scale(), 1) << "the card does not fit the short page";
    ProfileBanner* banner = screen->banner();
    // Turns a point in the banner into the place where it is drawn: first to the card's
    // coordinates, then times the scale, then shifted by where the scaled card begins.
    auto drawnAt = [&](QPointF inBanner) {
        return fitted->target().topLeft() +
               QPointF(banner->mapTo(fitted->child(), inBanner)) * fitted->scale();
    };
    // Sends the events straight to the preview, since the scaled card is only a drawing there and
    // its real widgets lie outside the visible area. The move comes in two halves, as a drag by
    // hand comes in several steps.
    auto drag = [&](QPointF from, QPointF by) {
        auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, fitted->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(fitted, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, from + by / 2, Qt::LeftButton);
        send(QEvent::MouseMove, from + by, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from + by, Qt::NoButton);
    };
    const QPointF middle = drawnAt(QRectF(banner->rect()).center());
    // Three banner heights, scaled like the drawing, put the press well below the banner. This
    // drag comes first, so the x of 0.5 it checks is still the initial one.
    drag(middle + QPointF(0, 3 * ProfileCard::kBannerHeight * fitted->scale()), QPointF(-30, 0));
    EXPECT_DOUBLE_EQ(screen->framing().x, 0.5) << "below the banner nothing moves";
    drag(middle, QPointF(-30, 0));
    EXPECT_NE(screen->framing().x, 0.5) << "a drag over the banner moves the picture";
    navigator_->pop();
    ASSERT_TRUE(testing::spinUntil([&] { return shown->done; }));
}

// Pictures of the customize screen in every category and of the framing screen, light and dark, at
// 900 and 1300 px, for looking at (ZT_COSMETICS_SHOTS names the folder).
class CustomizeLooksTest : public CustomizeScreenTest {
protected:
    // Has items of all the kinds that are pictured, so no category is photographed with an empty
    // strip.
    std::shared_ptr<CosmeticsCatalog> makeItems() override {
        return std::make_shared<CosmeticsCatalog>(
            QList<CosmeticItem>{{u"border.thornrose"_s, CosmeticKind::border, u"Thorn rose"_s, 100},
                                {u"border.sakura"_s, CosmeticKind::border, u"Sakura"_s, 50},
                                {u"avatar.bats"_s, CosmeticKind::avatarEffect, u"Bats"_s, 80},
                                {u"avatar.antlers"_s, CosmeticKind::avatarEffect, u"Antlers"_s, 60},
                                {u"profile.aurora"_s, CosmeticKind::profileEffect, u"Aurora"_s, 120},
                                {u"profile.bubbles"_s, CosmeticKind::profileEffect, u"Bubbles"_s, 90},
                                {u"card.briar"_s, CosmeticKind::cardFrame, u"Briar"_s, 70},
                                {u"card.cathedral"_s, CosmeticKind::cardFrame, u"Cathedral"_s, 150},
                                {u"bubble.aqua"_s, CosmeticKind::bubble, u"Aqua"_s, 40},
                                {u"nameplate.aurora"_s, CosmeticKind::nameplate, u"Aurora"_s, 60},
                                {u"nameplate.cloudsea"_s, CosmeticKind::nameplate, u"Cloud sea"_s, 60}});
    }
};

TEST_F(CustomizeLooksTest, ShotsForTheEye) {
    // Unless the variable names a folder the test skips itself, so ordinary runs write no files.
    const QString folder = qEnvironmentVariable("ZT_COSMETICS_SHOTS");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "set ZT_COSMETICS_SHOTS to a folder to render the customize and framing screens";
    }
    testing::await(shop_->refresh());
    // These seven cost 100 + 50 + 60 + 70 + 150 + 90 + 60 = 580, which the balance of 1000 covers.
    for (const QString& id : {u"border.thornrose"_s, u"border.sakura"_s, u"avatar.antlers"_s, u"card.briar"_s,
                              u"card.cathedral"_s, u"profile.bubbles"_s, u"nameplate.cloudsea"_s}) {
        testing::await(shop_->unlock(id));
    }
    const ThemeCatalog themes =
        testing::await(ThemeCatalog::load(ContentAssets::builtIn(), ContentAssets::builtIn()));
    for (const bool dark : {false, true}) {
        // Set before the screen is opened, so the screen is built in the right theme from the
        // start.
        ThemeScope::setAppTheme(ThemeEngine::build(dark ? themes.dark() : themes.light()));
        for (const int width : {900, 1300}) {
            const QString tag = u"%1_%2"_s.arg(dark ? u"dark"_s : u"light"_s).arg(width);
            window_.resize(width, 900);
            CustomizeScreen* screen = open();
            ASSERT_NE(screen, nullptr);
            screen->pick(CosmeticKind::border, *catalog_->byId(u"border.thornrose"_s));
            screen->pick(CosmeticKind::cardFrame, *catalog_->byId(u"card.briar"_s));
            // The one pick of the three that is not unlocked, so the pictures also show the screen
            // with something left to buy.
            screen->pick(CosmeticKind::profileEffect, *catalog_->byId(u"profile.aurora"_s));
            for (int category = 0; category < 7; ++category) {
                screen->setCategory(category);
                // The real clock runs here, so this waits well beyond the 160 ms cross-fade; a
                // shorter wait could catch two previews on top of each other.
                testing::settleFor(400);
                window_.grab().save(folder + u"/customize_%1_%2.png"_s.arg(category).arg(tag));
            }
            BannerFramingScreen::Options options;
            QImage picture(900, 320, QImage::Format_ARGB32);
            QPainter painter(&picture);
            QLinearGradient gradient(0, 0, 900, 320);
            gradient.setColorAt(0, QColor(40, 90, 160));
            gradient.setColorAt(1, QColor(220, 140, 60));
            painter.fillRect(picture.rect(), gradient);
            // Ends the painting before the picture is copied into the options, so the copy is
            // taken from a finished image.
            painter.end();
            options.image = picture;
            options.confirmLabel = u"Use it"_s;
            options.cardBuilder = [](QWidget* banner) -> QWidget* {
                ProfileCard::Parts parts;
                parts.banner = banner;
                parts.avatar = new QWidget;
                parts.borderId = u"border.thornrose"_s;
                parts.cardFrameId = u"card.briar"_s;
                return new ProfileCard(std::move(parts));
            };
            auto framing = testing::start(BannerFramingScreen::open(page_, std::move(options)));
            testing::settleFor(600);
            window_.grab().save(folder + u"/framing_"_s + tag + u".png"_s);
            // Closes the framing screen and lets it go before the customize screen beneath it is
            // popped, so the next round starts again from the plain page.
            navigator_->pop();
            testing::settleFor(400);
            navigator_->pop();  // the customize screen (clean or not, it goes)
            testing::settleFor(400);
        }
    }
}

}  // namespace
}  // namespace zt
