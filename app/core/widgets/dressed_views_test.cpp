// Dressed views and the profile card: which bubble a message wears (the assistant never looks one
// up, a given bubble wins, bubbles on characters only when the look says so), ids the catalogue does
// not know leaving the plain avatar, a look change dressing every view and row of that user at once,
// rows of one moving nameplate sharing a frame drawn ahead;
// the card's keep-clear areas, header and page padding, effects hidden dropping only the effects,
// the page's card built once at the width it is laid out at, a card placed again without painting,
// and the dialog's tilt.

#include "core/widgets/dressed_views.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

#include "core/cosmetics/appearance_service.h"
#include "core/cosmetics/card_art.h"
#include "core/cosmetics/card_bakes.h"
#include "core/cosmetics/card_frame_decoration.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/cosmetics/frame_ahead.h"
#include "core/cosmetics/plate_bakes.h"
#include "core/cosmetics/profile_effect_layer.h"
#include "core/images/instant_image.h"
#include "core/models/websocket_response.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/widgets/profile_banner.h"
#include "core/widgets/profile_card.h"
#include "core/widgets/user_profile_avatar.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "libs/async/fake_clock.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/prefs/preferences.h"
#include "testing/support/paint_count.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

class DressedViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
        // The batch timer never fires on the fake clock: looks come from events only.
        appearance_ = std::make_unique<AppearanceService>([] {}, u"http://127.0.0.1:9"_s, *http_,
                                                          preferences_, &clock_);
        catalog_ = std::make_shared<CosmeticsCatalog>(
            QList<CosmeticItem>{{u"border.thornrose"_s, CosmeticKind::border, u"Thorn rose"_s, 100},
                                {u"bubble.vines"_s, CosmeticKind::bubble, u"Vines"_s, 50},
                                {u"bubble.lace"_s, CosmeticKind::bubble, u"Lace"_s, 50},
                                {u"nameplate.aurora"_s, CosmeticKind::nameplate, u"Aurora"_s, 50}});
    }
    DressedLooks looks() const { return DressedLooks(appearance_.get(), catalog_.get()); }
    void wear(const QString& user, std::optional<QString> border,
              std::optional<QString> bubble = std::nullopt, bool onCharacters = false) {
        AppearanceUpdatedResponse event;
        event.userId = user;
        event.border = std::move(border);
        event.hasBubble = true;
        event.bubble = std::move(bubble);
        event.bubbleOnCharacters = onCharacters;
        appearance_->apply(event);
    }

    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    QTemporaryDir dir_;
    prefs::Preferences preferences_{dir_.filePath(u"prefs.json"_s)};
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<AppearanceService> appearance_;
    std::shared_ptr<CosmeticsCatalog> catalog_;
};

TEST_F(DressedViewsTest, TheBubbleAMessageWears) {
    const WornLook look{std::nullopt, std::nullopt, u"bubble.vines"_s, false, std::nullopt};
    WornLook onCharacters = look;
    onCharacters.bubbleOnCharacters = true;
    const struct {
        std::optional<QString> given;
        QString sender;
        bool asCharacter;
        WornLook look;
        std::optional<QString> expected;
    } cases[] = {
        {std::nullopt, u"u1"_s, false, look, u"bubble.vines"_s},
        {std::nullopt, u"u1"_s, true, look, std::nullopt},
        {std::nullopt, u"u1"_s, true, onCharacters, u"bubble.vines"_s},
        {u"bubble.lace"_s, u"u1"_s, true, onCharacters, u"bubble.lace"_s},
        {std::nullopt, u"ai"_s, false, look, std::nullopt},
        {u"bubble.lace"_s, u"ai"_s, false, look, u"bubble.lace"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DressedLooks::bubbleOn(c.given, c.sender, c.asCharacter, c.look), c.expected)
            << c.sender.toStdString() << " " << c.asCharacter;
    }
}

TEST_F(DressedViewsTest, TheAssistantAndGivenBubblesNeverFollowALook) {
    wear(u"u1"_s, std::nullopt, u"bubble.vines"_s, false);
    DressedBubble ai(nullptr, {.senderId = u"ai"_s, .color = Qt::white}, nullptr, looks());
    EXPECT_FALSE(ai.followsLook());
    EXPECT_EQ(ai.bubbleId(), std::nullopt);

    DressedBubble own(nullptr, {.senderId = u"u1"_s, .bubbleId = u"bubble.lace"_s, .speaksAsCharacter = true},
                      nullptr, looks());
    EXPECT_FALSE(own.followsLook());
    EXPECT_EQ(own.bubbleId(), u"bubble.lace"_s) << "the character's own bubble wins";

    DressedBubble asCharacter(nullptr, {.senderId = u"u1"_s, .speaksAsCharacter = true}, nullptr, looks());
    EXPECT_TRUE(asCharacter.followsLook());
    EXPECT_EQ(asCharacter.bubbleId(), std::nullopt);
    wear(u"u1"_s, std::nullopt, u"bubble.vines"_s, true);
    EXPECT_EQ(asCharacter.bubbleId(), u"bubble.vines"_s);

    DressedBubble nobody(nullptr, {.senderId = u""_s}, nullptr, looks());
    EXPECT_FALSE(nobody.followsLook());
}

TEST_F(DressedViewsTest, UnknownIdsLeaveThePlainAvatar) {
    wear(u"u1"_s, u"border.unknown"_s);
    DressedUserAvatar avatar(u"u1"_s, u"Wren"_s, std::nullopt, AvatarSize::medium, true, nullptr, looks());
    EXPECT_FALSE(avatar.hasArt());
    DressedUserAvatar nobody(u""_s, u"Wren"_s, std::nullopt, AvatarSize::medium, true, nullptr, looks());
    EXPECT_FALSE(nobody.hasArt());
    EXPECT_EQ(avatar.size(), QSize(48, 48)) << "the avatar's box, whatever it wears";
}

TEST(UserProfileAvatarTest, AUserWithoutANameIsAU) {
    UserProfileAvatar avatar(AvatarSize::medium);
    avatar.setUser(QString(), std::nullopt);
    const auto* face = avatar.findChild<CharacterAvatar*>();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->avatar().name, u"U"_s);
    avatar.setUser(u"Wren"_s, std::nullopt);
    EXPECT_EQ(face->avatar().name, u"Wren"_s);
}

TEST_F(DressedViewsTest, ALookChangeDressesEveryViewOfThatUser) {
    DressedUserAvatar first(u"u1"_s, u"Wren"_s, std::nullopt, AvatarSize::small, true, nullptr, looks());
    DressedUserAvatar second(u"u1"_s, u"Wren"_s, std::nullopt, AvatarSize::large, true, nullptr, looks());
    DressedUserAvatar other(u"u2"_s, u"Ash"_s, std::nullopt, AvatarSize::small, true, nullptr, looks());
    DressedRows rows(looks());
    EXPECT_EQ(rows.wornBy(u"u1"_s), WornLook{});
    QSignalSpy changed(&rows, &DressedRows::lookChanged);

    wear(u"u1"_s, u"border.thornrose"_s);
    EXPECT_NE(first.border(), nullptr);
    EXPECT_NE(second.border(), nullptr);
    EXPECT_EQ(other.border(), nullptr);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), u"u1"_s);
    EXPECT_EQ(rows.wornBy(u"u1"_s).border, u"border.thornrose"_s);

    wear(u"u1"_s, std::nullopt);
    EXPECT_EQ(first.border(), nullptr);
}

TEST_F(DressedViewsTest, RowsOfOneMovingNameplateShowOneFrameDrawnAheadWithThePixelsOfPaintingIt) {
    if (!cosmetics::ahead::enabled()) {
        GTEST_SKIP() << "no worker thread to draw ahead on";
    }
    // The plate's first paint is baked at once, here: the rows compared are the baked plate's.
    PlateBakes::setExecutor([](PlateBakes::Work work, PlateBakes::Deliver deliver) { deliver(work()); });
    const struct Restore {
        ~Restore() { PlateBakes::setExecutor(nullptr); }
    } restore;
    QWidget root;
    auto* scope = new CosmeticClockScope(&root, 30, clock_);
    const QStringList users = {u"a"_s, u"b"_s, u"c"_s};
    for (const QString& user : users) {
        AppearanceUpdatedResponse event;
        event.userId = user;
        event.hasNameplate = true;
        event.nameplate = u"nameplate.aurora"_s;
        appearance_->apply(event);
    }
    DressedRows rows(looks());
    DressedRows straight(looks());
    const auto paint = [&](DressedRows& on) {
        QImage image(300, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(30, 28, 36));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < int(users.size()); ++i) {
            EXPECT_TRUE(on.paintNameplate(painter, QRectF(10, 4 + 30 * i, 260, 24), users[i], 12,
                                          DressedRowTime{scope, true, true, 1, std::nullopt}));
        }
        return image;
    };
    for (int step = 0; step < 5; ++step) {
        scope->shared().clock().setSeconds(2 + step / 30.0);
        const QImage ahead = paint(rows);
        cosmetics::ahead::setEnabled(false);
        const QImage reference = paint(straight);
        cosmetics::ahead::setEnabled(true);
        EXPECT_LE(canvas::testing::maxDifference(ahead, reference), 2) << step;
        QCoreApplication::processEvents();  // the plate's sprites arrive
    }
    EXPECT_GE(rows.platesAhead().taken(), 2);
    EXPECT_EQ(rows.platesAhead().composed(), 3 * rows.platesAhead().taken());
    EXPECT_EQ(straight.platesAhead().taken(), 0);
}

TEST_F(DressedViewsTest, ARowAvatarIsDrawnInItsBoxWhateverItWears) {
    DressedRows rows(looks());
    wear(u"dressed"_s, u"border.thornrose"_s);
    wear(u"unknown"_s, u"border.unknown"_s);
    const QRectF box(60, 60, 48, 48);
    for (const QString& user : {u"dressed"_s, u"unknown"_s, u"plain"_s}) {
        QImage image(240, 240, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            rows.paintAvatar(painter, box, user, 24, DressedRowTime{},
                             [&](QPainter& p) { p.fillRect(box.adjusted(16, 16, -16, -16), Qt::red); });
        }
        EXPECT_EQ(image.pixelColor(box.center().toPoint()), QColor(Qt::red)) << user.toStdString();
        const QPoint twiceMoved = (box.center() + box.topLeft()).toPoint();
        EXPECT_NE(image.pixelColor(twiceMoved), QColor(Qt::red)) << user.toStdString();
    }
}

TEST_F(DressedViewsTest, DressedAvatarIsTheChildWithoutIds) {
    auto* child = new QWidget;
    QWidget host;
    EXPECT_EQ(dressedAvatar(true, child, std::nullopt, std::nullopt, 24, false, &host), child);
    EXPECT_EQ(child->parentWidget(), &host);
    QWidget* dressed = dressedAvatar(true, new QWidget, u"border.thornrose"_s, std::nullopt, 24, true, &host);
    EXPECT_NE(qobject_cast<cosmetics::AvatarDecoration*>(dressed), nullptr);
}

// ---- Profile card ----

// Parts whose content is a column holding one row 40 high (`column`, when given, receives the
// column); dressed, they have a banner, a large avatar and the card frame `frameId`.
ProfileCard::Parts columnParts(QVBoxLayout** column = nullptr) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* first = new QWidget;
    first->setFixedHeight(40);
    layout->addWidget(first);
    if (column != nullptr) {
        *column = layout;
    }
    ProfileCard::Parts parts;
    parts.content = content;
    return parts;
}

ProfileCard::Parts dressedColumnParts(const QString& frameId, QVBoxLayout** column = nullptr) {
    ProfileCard::Parts parts = columnParts(column);
    parts.banner = new ProfileBanner;
    parts.avatar = new UserProfileAvatar(AvatarSize::large);
    parts.cardFrameId = frameId;
    return parts;
}

TEST(ProfileCardTest, KeepClearAreas) {
    const QList<QRectF> framed = ProfileCard::frameKeepClear(3, false, true, 340);
    ASSERT_EQ(framed.size(), 3);
    const double xs[] = {306, 254, 202};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(framed[i].center(), QPointF(xs[i], 34)) << i;
        EXPECT_EQ(framed[i].size(), QSizeF(50, 50));
    }
    EXPECT_EQ(ProfileCard::frameKeepClear(1, false, false, 340)[0].center(), QPointF(312, 28));
    const QList<QRectF> hidden = ProfileCard::frameKeepClear(0, true, true, 340);
    ASSERT_EQ(hidden.size(), 1);
    EXPECT_EQ(hidden[0], QRectF(110, -60, 120, 120));
}

TEST(ProfileCardTest, PagePaddingAndWidth) {
    EXPECT_EQ(PageProfileCard::widthFor(300), 300);
    EXPECT_EQ(PageProfileCard::widthFor(900), 340);
    EXPECT_EQ(PageProfileCard::topPaddingFor(false, true), 6);
    EXPECT_EQ(PageProfileCard::topPaddingFor(true, true), 46.5);
    EXPECT_EQ(PageProfileCard::topPaddingFor(true, false), 0);
    EXPECT_EQ(ProfileCard::headerHeight(std::nullopt, false), 8 + 194);
    EXPECT_EQ(ProfileCard::headerHeight(std::nullopt, true), 8 + 54);
}

TEST(ProfileCardTest, HiddenEffectsDropOnlyTheEffects) {
    QTemporaryDir dir;
    prefs::Preferences preferences(dir.filePath(u"prefs.json"_s));
    CosmeticEffects effects(preferences);
    effects.set(true);
    QWidget root;
    new CosmeticEffectsScope(&root, false, &effects);
    ProfileCard::Parts parts;
    parts.avatar = new UserProfileAvatar(AvatarSize::large);
    parts.borderId = u"border.thornrose"_s;
    parts.avatarEffectId = u"avatar.glitch"_s;
    parts.profileEffectId = u"profile.glitter"_s;
    auto* card = new ProfileCard(std::move(parts), &root);
    EXPECT_FALSE(card->effectsShown());
    EXPECT_NE(card->dressedAvatar()->border(), nullptr) << "the border stays";
    EXPECT_EQ(card->dressedAvatar()->effect(), nullptr);
    EXPECT_FALSE(card->effectLayer()->effectId().has_value());
    effects.set(false);
    EXPECT_TRUE(card->effectsShown());
    EXPECT_NE(card->dressedAvatar()->effect(), nullptr);
}

TEST(ProfileCardTest, AHiddenBannerPutsTheCardLower) {
    ProfileCard::Parts parts;
    parts.bannerHidden = true;
    ProfileCard card(std::move(parts));
    EXPECT_EQ(card.cardRect().top() - card.overhang().top(), ProfileCard::kHiddenBannerTop);
    EXPECT_EQ(card.dressedAvatar()->parentWidget(), &card) << "the avatar overlaps the card's top edge";
    EXPECT_EQ(QRectF(card.dressedAvatar()->geometry()).center().x(), card.cardRect().center().x());
}

// The avatar's ring casts its whole soft shadow onto the card below it, past the ring's own box.
TEST(ProfileCardTest, TheAvatarsRingShadowReachesPastTheRing) {
    QWidget root;
    root.setAutoFillBackground(true);
    QPalette p = root.palette();
    p.setColor(QPalette::Window, Qt::white);
    root.setPalette(p);
    ProfileCard::Parts parts = columnParts();
    parts.banner = new ProfileBanner;
    parts.avatar = new UserProfileAvatar(AvatarSize::large);
    auto* card = new ProfileCard(std::move(parts), &root);
    root.resize(card->sizeHint() + QSize(40, 40));
    card->move(20, 20);
    root.show();
    QCoreApplication::processEvents();
    const QRect avatar(card->dressedAvatar()->mapTo(&root, QPoint(0, 0)), card->dressedAvatar()->size());
    const QImage shot = root.grab().toImage();
    const auto lightness = [&](int x, int y) { return shot.pixelColor(x, y).lightness(); };
    // 3 px under the ring at its middle, against the card's surface well to the side at that height.
    const int y = avatar.bottom() + 3;
    const int under = lightness(avatar.center().x(), y);
    const int beside = lightness(avatar.right() + 40, y);
    EXPECT_LT(under, beside - 4) << "no shadow under the ring: " << under << " against " << beside;
}

// Content that grows after the card was built (a friend button finding its state) makes the card
// taller rather than scrolling inside it.
TEST(ProfileCardTest, GrowingContentMakesTheCardTaller) {
    QWidget root;
    QVBoxLayout* column = nullptr;
    auto* card = new ProfileCard(columnParts(&column), &root);
    root.show();
    QCoreApplication::processEvents();
    const double before = card->cardRect().height();
    auto* more = new QWidget;
    more->setFixedHeight(60);
    column->addWidget(more);
    ASSERT_TRUE(testing::spinUntil([&] { return card->cardRect().height() >= before + 60; }));
    EXPECT_EQ(card->size(), card->sizeHint());
}

// A card frame whose back pass fills the card with its colour, half see-through.
class TintedBack final : public cosmetics::CardArt {
public:
    explicit TintedBack(quint32 argb) : argb_(argb) {}
    void paintBack(canvas::Canvas& canvas, const cosmetics::CardShape& shape) override {
        canvas.drawRect(shape.rect().adjusted(20, 20, -20, -20), canvas::Paint::fill(argb_));
    }

private:
    quint32 argb_;
};

// A page builds its card when its inputs arrive, often before any layout sized it: at the widest
// card, which a page laid out at that width or wider keeps; a narrower page builds it again at its
// own width.
TEST(ProfileCardTest, APageNotYetLaidOutBuildsTheWidestCard) {
    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    layout->setContentsMargins(0, 0, 0, 0);
    std::vector<double> built;
    auto* page = new PageProfileCard(
        [&](double width) {
            built.push_back(width);
            ProfileCard::Parts parts;
            parts.width = width;
            return new ProfileCard(std::move(parts));
        },
        &root);
    layout->addWidget(page);
    page->rebuild();
    EXPECT_EQ(built, std::vector<double>{PageProfileCard::kWidest});
    root.resize(420, 700);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->width(), 420);
    EXPECT_EQ(built, std::vector<double>{PageProfileCard::kWidest}) << "laid out wider: the card is kept";
    root.resize(300, 700);
    ASSERT_TRUE(testing::spinUntil([&] { return built.size() == 2; }));
    EXPECT_EQ(built.back(), 300);
    EXPECT_EQ(page->card()->cardWidth(), 300);
}

// The content asking for a layout that changes nothing (a button finding the state it had) places
// the card again without painting any of it again: no part is raised or lowered, which would
// repaint that part's whole rectangle (the effect's is the whole card), and the order stays.
TEST(ProfileCardTest, PlacedAgainWithNothingChangedTheCardIsNotPaintedAgain) {
    cosmetics::debugCardArts().insert(u"card.tint.green"_s,
                                      [] { return std::make_shared<TintedBack>(0x8000A000u); });
    QWidget root;
    ProfileCard::Parts parts = dressedColumnParts(u"card.tint.green"_s);
    parts.borderId = u"border.thornrose"_s;
    parts.profileEffectId = u"profile.glitter"_s;
    parts.animate = false;
    auto* card = new ProfileCard(std::move(parts), &root);
    root.resize(420, 700);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    QTest::qWait(ProfileBanner::kFadeMs + 60);
    ASSERT_TRUE(card->composesStill());
    const QObjectList order = card->body()->children();
    PaintCount paints(card->body());
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(card->findChild<QScrollArea*>(u"profile-card-content"_s)->widget(),
                                &relayout);
    QCoreApplication::sendEvent(card, &relayout);
    QTest::qWait(20);
    EXPECT_EQ(paints.paints, 0);
    EXPECT_EQ(card->body()->children(), order);
    cosmetics::debugCardArts().remove(u"card.tint.green"_s);
}

// A card frame that bakes on a worker and draws its front in its top-left corner.
class BakedCorner final : public cosmetics::CardArt {
public:
    bool bakesOnWorker() const override { return true; }
    void paintFront(canvas::Canvas& canvas, const cosmetics::CardShape&, double) override {
        canvas.drawRect(QRectF(-10, -10, 4, 4), canvas::Paint::fill(0xFF00FF00u));
    }
};

// While the frame's bake is out the card shows plain, and what a step of the clock repaints is what
// moves on it (the border's rectangle) and nothing else; adopting the bake repaints nothing, and the
// step the frame shows from repaints the card once.
TEST(ProfileCardTest, WhileTheBakeIsOutAStepRepaintsOnlyWhatMoves) {
    cosmetics::debugCardArts().insert(u"card.corner"_s, [] { return std::make_shared<BakedCorner>(); });
    std::vector<std::pair<cosmetics::CardBakes::Work, cosmetics::CardBakes::Deliver>> held;
    cosmetics::CardBakes::setExecutor(
        [&](cosmetics::CardBakes::Work work, cosmetics::CardBakes::Deliver deliver) {
            held.emplace_back(std::move(work), std::move(deliver));
        });
    QTemporaryDir dir;
    prefs::Preferences preferences(dir.filePath(u"prefs.json"_s));
    CosmeticMotion motion(preferences);
    motion.set(true);
    async::FakeClock fake;
    QWidget window;
    new CosmeticMotionScope(&window, &motion, nullptr);
    auto* scope = new CosmeticClockScope(&window, 30, fake);
    ProfileCard::Parts parts = dressedColumnParts(u"card.corner"_s);
    parts.borderId = u"border.gold"_s;
    auto* card = new ProfileCard(std::move(parts), &window);
    window.resize(420, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CosmeticClock& clock = scope->shared().clock();
    double t = 1;
    clock.setSeconds(t);
    QTest::qWait(ProfileBanner::kFadeMs + 60);
    ASSERT_EQ(held.size(), 1u);
    ASSERT_TRUE(card->frame()->waitingForBake());
    ASSERT_TRUE(card->dressedAvatar()->animating());

    // Every paint below the card, as the rectangle it covers in the card.
    struct Painted final : QObject {
        explicit Painted(QWidget* card) : card(card) { qApp->installEventFilter(this); }
        ~Painted() override { qApp->removeEventFilter(this); }
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (event->type() == QEvent::Paint && widget != nullptr &&
                (widget == card || card->isAncestorOf(widget))) {
                const QRect box = static_cast<QPaintEvent*>(event)->region().boundingRect();
                rects.append(QRect(widget->mapTo(card, box.topLeft()), box.size()));
            }
            return QObject::eventFilter(watched, event);
        }
        QWidget* card;
        QList<QRect> rects;
    };
    const QWidget* border = card->findChild<QWidget*>(u"decorationFront"_s);
    ASSERT_NE(border, nullptr);
    const QRect moving(border->mapTo(card, QPoint(0, 0)), border->size());
    const auto step = [&] {
        t += 1.0 / 30;
        clock.setSeconds(t);
        QCoreApplication::processEvents();
    };
    {
        Painted painted(card);
        for (int i = 0; i < 3; ++i) {
            step();
        }
        EXPECT_FALSE(painted.rects.isEmpty()) << "the border moves";
        for (const QRect& rect : painted.rects) {
            EXPECT_TRUE(moving.contains(rect)) << "painted beyond the border";
        }
    }
    {
        Painted painted(card);
        held[0].second(held[0].first());
        QCoreApplication::processEvents();
        EXPECT_TRUE(painted.rects.isEmpty()) << "adopted, the bake repaints nothing before it shows";
        EXPECT_TRUE(card->frame()->waitingForBake());
    }
    {
        Painted painted(card);
        step();
        EXPECT_FALSE(card->frame()->waitingForBake());
        QRect all;
        for (const QRect& rect : painted.rects) {
            all |= rect;
        }
        EXPECT_TRUE(all.contains(card->frame()->geometry())) << "the frame shows: the whole card repaints";
    }
    cosmetics::CardBakes::setExecutor(nullptr);
    cosmetics::debugCardArts().remove(u"card.corner"_s);
}

// The still layers under what moves on a framed card (its box and the frame's back pass) are laid
// from one image: the card looks as with each layer painted itself, and the image is composed again
// when the box's colour, the card's size or the frame worn changes, and only then.
TEST(ProfileCardTest, TheStillUnderWhatMovesLooksAsItsLayersAndFollowsTheirChanges) {
    cosmetics::debugCardArts().insert(u"card.tint.green"_s,
                                      [] { return std::make_shared<TintedBack>(0x8000A000u); });
    cosmetics::debugCardArts().insert(u"card.tint.blue"_s,
                                      [] { return std::make_shared<TintedBack>(0x800000C0u); });
    QWidget root;
    QVBoxLayout* column = nullptr;
    ProfileCard::Parts parts = dressedColumnParts(u"card.tint.green"_s, &column);
    auto* banner = static_cast<ProfileBanner*>(parts.banner);
    parts.animate = false;
    auto* card = new ProfileCard(std::move(parts), &root);
    root.resize(420, 700);
    root.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(card->composesStill());
    // The card as it is now with every layer painting itself.
    const auto plain = [&] {
        QEvent relayout(QEvent::LayoutRequest);
        ProfileCard::composeStills(false);
        QCoreApplication::sendEvent(card, &relayout);
        EXPECT_FALSE(card->composesStill());
        const QImage image = card->grab().toImage();
        ProfileCard::composeStills(true);
        QCoreApplication::sendEvent(card, &relayout);
        return image;
    };
    struct Change {
        const char* what;
        std::function<void()> make;
        bool composes;
    };
    const Change changes[] = {
        {"the first paint", [] {}, true},
        {"the banner shows another state: it paints itself over the still", [&] { banner->setPending(true); },
         false},
        {"the box takes another colour",
         [&] {
             card->frame()->setCard({QColor(0x203040), 24, {}});
         },
         true},
        {"the card grows",
         [&] {
             auto* more = new QWidget;
             more->setFixedHeight(60);
             column->addWidget(more);
         },
         true},
        {"another frame is worn", [&] { card->frame()->setFrameId(u"card.tint.blue"_s); }, true},
    };
    int composed = 0;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        // Whatever moved settles: the banner's cross-fade, the card's new height.
        QTest::qWait(ProfileBanner::kFadeMs + 60);
        const QImage shown = card->grab().toImage();
        EXPECT_EQ(card->stillsComposed() > composed, change.composes);
        composed = card->stillsComposed();
        EXPECT_EQ(shown, plain());
        // Painted again with nothing changed, the still is laid, not composed.
        card->grab();
        EXPECT_EQ(card->stillsComposed(), composed);
    }
    cosmetics::debugCardArts().remove(u"card.tint.green"_s);
    cosmetics::debugCardArts().remove(u"card.tint.blue"_s);
}

TEST(ProfileDialogShellTest, ADragTiltsAtMostTwentyUnits) {
    const QPointF tilt = ProfileDialogShell::tiltedBy(QPointF(), QPointF(100, 0));
    EXPECT_EQ(tilt, QPointF(20, 0));
    EXPECT_DOUBLE_EQ(tilt.x() * ProfileDialogShell::kTiltPerPixel, 0.2);
    EXPECT_EQ(ProfileDialogShell::tiltedBy(QPointF(15, -15), QPointF(-50, -10)), QPointF(-20, -20));

    const QRectF box(0, 0, 340, 500);
    EXPECT_TRUE(ProfileDialogShell::transformFor(box, QPointF(), 1).isIdentity());
    const QTransform turned = ProfileDialogShell::transformFor(box, tilt, 1);
    EXPECT_TRUE(turned.type() == QTransform::TxProject);
    EXPECT_EQ(turned.map(box.center()), box.center()) << "turned about the centre";
    // A turn about y by 0.2 rad shortens the card across by about cos 0.2.
    const double left = turned.map(QPointF(70, 250)).x();
    const double right = turned.map(QPointF(270, 250)).x();
    EXPECT_NEAR((right - left) / 200, std::cos(0.2), 0.05);
    EXPECT_NE(right - 170, 170 - left) << "perspective: the nearer side looks larger";
}

// The dialog frame draws the card from an image while it pops in or tilts, keeping the live card
// shown but outside its rectangle; a card swapped in meanwhile takes over the entrance and the tilt.
TEST(ProfileDialogShellTest, ASwappedCardKeepsTheEntranceAndTheTilt) {
    async::FakeClock clock;
    async::ScopedDefaultClock scoped(clock);
    QWidget root;
    root.resize(800, 900);
    auto makeCard = [] {
        ProfileCard::Parts parts;
        parts.avatar = new UserProfileAvatar(AvatarSize::large);
        return new ProfileCard(std::move(parts));
    };
    auto* shell = new ProfileDialogShell(makeCard(), &root);
    shell->setGeometry(root.rect());
    root.show();
    ProfileCard* first = shell->card();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(shell->drawnAsImage());
    EXPECT_TRUE(first->isVisible()) << "its decorations keep their clocks";
    EXPECT_LT(first->geometry().right(), 0) << "nothing of the live card shows while entering";

    clock.advance(200);
    QPointer<ProfileCard> old(first);
    shell->setCard(makeCard());
    EXPECT_TRUE(old && !old->isVisible()) << "deleted on a later turn, not under a press";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(old);
    EXPECT_TRUE(shell->drawnAsImage()) << "the entrance goes on";

    clock.advance(200);
    EXPECT_FALSE(shell->drawnAsImage());
    EXPECT_DOUBLE_EQ(shell->scale(), 1);
    EXPECT_EQ(shell->card()->geometry(), shell->cardBox());
    EXPECT_EQ(shell->cardBox().center().x(), shell->rect().center().x());

    shell->dragBy(QPointF(100, 0));
    shell->setCard(makeCard());
    EXPECT_EQ(shell->tilt(), QPointF(20, 0));
    EXPECT_TRUE(shell->drawnAsImage());
    shell->endDrag();
    EXPECT_FALSE(shell->drawnAsImage());
    EXPECT_EQ(shell->card()->geometry(), shell->cardBox());
}

}  // namespace
}  // namespace zt
