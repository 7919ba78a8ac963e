// Message rows in what their people and characters wear, and characters' pictures: a line spoken as
// a character shows the character's picture through its image id (an out-of-character line only when
// the character has one); avatars wear the sender's border or the character's own; bubbles wear the
// character's bubble, else the sender's (on in-character lines only when the look says so, never on
// the AI's, never on a bare bubble); worn art widens what the row repaints. In the list a look change
// lays out that sender's rows again and the worn art's clock runs only while a row on screen wears
// something; a bubble's first still comes from its bake, after which its row is painted again; the
// worn rows' avatars baked on a worker ahead of their first paint show what that paint would bake, and
// a kept avatar follows a change of the application's font. Idle,
// a step of that clock paints one rectangle round a row's moving art and nothing else (no other row,
// no layout), lays the still pieces under and beside the art from kept images (which
// draw what the pieces draw directly, within two levels), and what it leaves on screen is what a whole
// repaint draws; a hidden or minimised window stops the clock. A chat of dressed rows, light and dark,
// is drawn for looking at (ZT_LOOK_DIR).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QJsonDocument>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "core/cosmetics/appearance_service.h"
#include "core/cosmetics/bubble_decorations.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/cosmetics/cosmetic_steps.h"
#include "core/models/websocket_response.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/kept_pixels.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat/presentation/widgets/message_row.h"
#include "features/chat/presentation/widgets/message_row_layout.h"
#include "features/chat/presentation/widgets/message_row_test_support.h"
#include "features/chat/presentation/widgets/row_backdrop.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/canvas/canvas_test_support.h"
#include "libs/prefs/preferences.h"
#include "testing/support/paint_count.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

// What the viewport shows when painted whole, on a clear image of its size.
QImage wholeShot(QWidget* viewport) {
    QImage shot(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    viewport->render(&shot);
    return shot;
}

using namespace Qt::Literals::StringLiterals;

const QColor kCharacterPicture(200, 40, 40);
const QColor kUserPicture(40, 40, 200);

class DressedMessageRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        http_ = std::make_unique<HttpService>(idTokens_, HttpService::UpgradeRequired{}, &clock_);
        // Looks come from events only: the batch timer never fires on the fake clock.
        appearance_ = std::make_unique<AppearanceService>([] {}, u"http://127.0.0.1:9"_s, *http_,
                                                          preferences_, &clock_);
        catalog_ = std::make_shared<CosmeticsCatalog>(
            QList<CosmeticItem>{{u"border.thornrose"_s, CosmeticKind::border, u"Thorn rose"_s, 100},
                                {u"border.neon"_s, CosmeticKind::border, u"Neon"_s, 100},
                                {u"bubble.aqua"_s, CosmeticKind::bubble, u"Aqua"_s, 100},
                                {u"bubble.lace"_s, CosmeticKind::bubble, u"Lace"_s, 100},
                                {u"bubble.spiderweb"_s, CosmeticKind::bubble, u"Spiderweb"_s, 100},
                                {u"bubble.whiskers"_s, CosmeticKind::bubble, u"Whiskers"_s, 100},
                                {u"bubble.neon"_s, CosmeticKind::bubble, u"Neon"_s, 100}});
        dressed_ = std::make_unique<DressedRows>(DressedLooks(appearance_.get(), catalog_.get()));
        characterPicture_ = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
        characterPicture_.fill(kCharacterPicture);
        userPicture_ = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
        userPicture_.fill(kUserPicture);

        Character vex;
        vex.id = u"vex"_s;
        vex.name = u"Vex"_s;
        vex.avatarImageId = u"img-vex"_s;
        vex.border = u"border.thornrose"_s;
        vex.bubble = u"bubble.lace"_s;
        characters_.insert(vex.id, vex);
        Character plain;
        plain.id = u"plain"_s;
        plain.name = u"Plain"_s;  // no picture, wears nothing
        characters_.insert(plain.id, plain);
        Character unknown;
        unknown.id = u"odd"_s;
        unknown.name = u"Odd"_s;
        unknown.bubble = u"bubble.gone"_s;  // not in the catalogue
        characters_.insert(unknown.id, unknown);
    }
    void wear(const QString& user, std::optional<QString> border, std::optional<QString> bubble,
              bool onCharacters = false) {
        AppearanceUpdatedResponse event;
        event.userId = user;
        event.border = std::move(border);
        event.bubble = std::move(bubble);
        event.hasBubble = true;
        event.bubbleOnCharacters = onCharacters;
        appearance_->apply(event);
    }
    MessageRowSources sources() {
        MessageRowSources s;
        s.dressed = dressed_.get();
        s.character = [this](const QString& id) -> std::optional<Character> {
            const auto it = characters_.constFind(id);
            return it == characters_.cend() ? std::nullopt : std::optional<Character>(*it);
        };
        s.characterPicture = [](const Character& c) -> std::optional<QString> {
            return c.avatarImageId ? std::optional<QString>(u"https://cdn.test/"_s + *c.avatarImageId)
                                   : std::nullopt;
        };
        s.avatarPicture = [this](const QString& url, const QString& imageId) -> const QImage* {
            asked_.append(url + u" "_s + imageId);
            return &characterPicture_;
        };
        s.picture = [this](const QString&, int) { return &userPicture_; };
        return s;
    }
    MessageRowKind kind(MessageRowSources s) {
        return MessageRowKind(
            MessageRowTexts{}, [] { return QDateTime(QDate(2024, 5, 1), QTime(13, 0)); }, std::move(s));
    }
    static std::shared_ptr<MessageRow> row(const QString& user, std::optional<QString> character,
                                           MessageType type = MessageType::ic,
                                           const QString& text = u"Hello"_s) {
        auto r = std::make_shared<MessageRow>();
        r->me = u"me"_s;
        r->message.messageId = u"m1"_s;
        r->message.userId = user;
        r->message.username = u"Ann"_s;
        r->message.characterId = std::move(character);
        r->message.messageType = type;
        r->message.content = text;
        r->message.createdAt = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
        r->motionKey = u"m1"_s;
        r->participants.insert(user, ChatParticipant{});
        r->participants[user].userId = user;
        r->participants[user].username = u"Ann"_s;
        r->participants[user].profilePicture = u"https://cdn.test/ann.png"_s;
        return r;
    }
    std::shared_ptr<PaintedRowLayout> lay(const MessageRowKind& k, const std::shared_ptr<MessageRow>& r) {
        return rowtest::lay(k, r, tokens_);
    }
    static const MessageRowLayout& as(const std::shared_ptr<PaintedRowLayout>& l) {
        return static_cast<const MessageRowLayout&>(*l);
    }
    QImage paint(const MessageRowKind& k, const std::shared_ptr<MessageRow>& r) {
        return rowtest::paint(k, r, tokens_);
    }

    async::FakeClock clock_;
    testing::FakeIdTokenSource idTokens_;
    QTemporaryDir dir_;
    prefs::Preferences preferences_{dir_.filePath(u"prefs.json"_s)};
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<AppearanceService> appearance_;
    std::shared_ptr<CosmeticsCatalog> catalog_;
    std::unique_ptr<DressedRows> dressed_;
    QHash<QString, Character> characters_;
    QImage characterPicture_, userPicture_;
    QStringList asked_;
    ZtTokens tokens_;
};

TEST_F(DressedMessageRowsTest, ACharactersLineShowsItsPictureThroughItsImageId) {
    struct Case {
        const char* name;
        std::optional<QString> character;
        MessageType type;
        AvatarKind kind;
        QColor centre;  // inside the avatar
    };
    const QList<Case> cases{
        {"in character, with a picture", u"vex"_s, MessageType::ic, AvatarKind::character, kCharacterPicture},
        {"out of character, with a picture", u"vex"_s, MessageType::ooc, AvatarKind::character,
         kCharacterPicture},
        {"out of character, no picture: the sender", u"plain"_s, MessageType::ooc, AvatarKind::user,
         kUserPicture},
        {"in character, no picture: the initial", u"plain"_s, MessageType::ic, AvatarKind::character,
         QColor()},
    };
    const MessageRowKind k = kind(sources());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked_.clear();
        const auto r = row(u"ann"_s, c.character, c.type);
        const auto layout = lay(k, r);
        EXPECT_EQ(as(layout).avatarKind, c.kind);
        const QImage image = paint(k, r);
        // Beside the middle, clear of an initial's letter.
        const QRectF avatar = as(layout).avatar;
        const QColor middle = image.pixelColor(QPointF(avatar.left() + 7, avatar.center().y()).toPoint());
        if (c.centre.isValid()) {
            EXPECT_EQ(middle, c.centre);
        } else {
            EXPECT_NE(middle, kCharacterPicture) << "the character's own circle";
            EXPECT_NE(middle, kUserPicture);
        }
        if (c.centre == kCharacterPicture) {
            EXPECT_EQ(asked_, QStringList{u"https://cdn.test/img-vex img-vex"_s})
                << "filed under its image id";
        }
    }
}

TEST_F(DressedMessageRowsTest, AvatarsAndBubblesWearWhatTheirSendersAndCharactersWear) {
    wear(u"ann"_s, u"border.thornrose"_s, u"bubble.aqua"_s);
    wear(u"cid"_s, std::nullopt, u"bubble.aqua"_s, true);
    struct Case {
        const char* name;
        QString user;
        std::optional<QString> character;
        MessageType type;
        QString text;
        std::optional<QString> border;
        std::optional<QString> bubble;
    };
    const QList<Case> cases{
        {"a person's own line", u"ann"_s, std::nullopt, MessageType::ooc, u"Hi"_s, u"border.thornrose"_s,
         u"bubble.aqua"_s},
        {"as a character: its own border and bubble", u"ann"_s, u"vex"_s, MessageType::ic, u"Hi"_s,
         u"border.thornrose"_s, u"bubble.lace"_s},
        {"as a plain character: the look's bubble stays off", u"ann"_s, u"plain"_s, MessageType::ic, u"Hi"_s,
         std::nullopt, std::nullopt},
        {"unless the look carries it into characters", u"cid"_s, u"plain"_s, MessageType::ic, u"Hi"_s,
         std::nullopt, u"bubble.aqua"_s},
        {"a bubble the catalogue does not know: the sender's rule", u"cid"_s, u"odd"_s, MessageType::ic,
         u"Hi"_s, std::nullopt, u"bubble.aqua"_s},
        {"the AI wears no look", u"ai"_s, u"plain"_s, MessageType::ic, u"Hi"_s, std::nullopt, std::nullopt},
        {"but its character's own bubble", u"ai"_s, u"vex"_s, MessageType::ic, u"Hi"_s, u"border.thornrose"_s,
         u"bubble.lace"_s},
        {"jumbo emoji: a bare bubble", u"ann"_s, std::nullopt, MessageType::ooc, u"\U0001F600"_s,
         u"border.thornrose"_s, std::nullopt},
        {"a narration: no person's avatar", u"ann"_s, std::nullopt, MessageType::narrator, u"Rain."_s,
         std::nullopt, u"bubble.aqua"_s},
    };
    const MessageRowKind k = kind(sources());
    const MessageRowKind plain = kind([this] {
        MessageRowSources s = sources();
        s.dressed = nullptr;
        return s;
    }());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = row(c.user, c.character, c.type, c.text);
        const auto layout = lay(k, r);
        const MessageRowLayout& l = as(layout);
        EXPECT_EQ(l.border, c.border);
        EXPECT_EQ(l.bubbleArt, c.bubble);
        const bool worn = c.border || c.bubble;
        EXPECT_EQ(MessageRowKind::wearsArt(l), worn);
        EXPECT_EQ(paint(k, r) != paint(plain, r), worn) << "drawn only when worn";
        const QMargins reach = k.overhang(PaintedRow{u"place:m1"_s, 2, r}, l);
        if (c.border) {
            EXPECT_GE(reach.top(), int(std::ceil(18 - l.avatar.top())))
                << "the border's reach above the avatar";
            EXPECT_GE(reach.left(), 2);
        } else {
            EXPECT_EQ(reach, QMargins(0, 2, 0, 8));
        }
    }
}

TEST_F(DressedMessageRowsTest, ADecoratedBubbleRedrawsWhatItHoldsWhenAPictureArrives) {
    wear(u"ann"_s, std::nullopt, u"bubble.aqua"_s);
    quint64 generation = 0;
    MessageRowSources s = sources();
    s.pictureGeneration = [&generation] { return generation; };
    const MessageRowKind k = kind(s);
    const auto r = row(u"ann"_s, std::nullopt, MessageType::ooc);
    const auto layout = lay(k, r);
    QImage image(600, int(layout->height), QImage::Format_ARGB32_Premultiplied);
    RowPaintContext context;
    context.tokens = &tokens_;
    context.width = 600;
    context.height = layout->height;
    const auto paintOnce = [&] {
        QPainter painter(&image);
        k.paint(painter, PaintedRow{u"place:m1"_s, 2, r}, *layout, context);
    };
    paintOnce();
    const cosmetics::BubbleLayers* layers = dressed_->bubbles().layersOf(u"m1"_s);
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->stillRenders(), 1);
    paintOnce();
    EXPECT_EQ(layers->stillRenders(), 1) << "the same content comes from the cached still";
    ++generation;
    paintOnce();
    EXPECT_EQ(layers->stillRenders(), 2);
    k.keepOnly({});
    EXPECT_EQ(dressed_->bubbles().layersOf(u"m1"_s), nullptr) << "gone with its row";
}

// A decorated bubble whose body is text alone has that text drawn into its first still by the bake, on
// the bake's own thread: the still is the one this thread draws, at either pixel ratio.
TEST_F(DressedMessageRowsTest, ABubblesTextIsDrawnIntoItsFirstStillOnTheBakesThread) {
    wear(u"ann"_s, std::nullopt, u"bubble.aqua"_s);
    const MessageRowKind k = kind(sources());
    const auto r = row(u"ann"_s, std::nullopt, MessageType::ooc,
                       u"The caravan leaves at dawn; bring water, maps and **a spare wheel** for the cart, "
                       "and _mind the ford_ after the second bridge."_s);
    const auto layout = lay(k, r);
    ASSERT_TRUE(as(layout).text);
    ASSERT_GT(as(layout).text->lineCount(), 1) << "a wrapped body";
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const auto paintOnce = [&] {
            QImage image(int(600 * ratio), int(layout->height * ratio), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::white);
            RowPaintContext context;
            context.tokens = &tokens_;
            context.width = 600;
            context.height = layout->height;
            QPainter painter(&image);
            k.paint(painter, PaintedRow{u"place:m1"_s, 2, r}, *layout, context);
        };
        dressed_->bubbles().keepOnly({});
        dressed_->bubbles().bakeFirstStills(nullptr);
        paintOnce();
        ASSERT_NE(dressed_->bubbles().layersOf(u"m1"_s), nullptr);
        const QImage expected = dressed_->bubbles().layersOf(u"m1"_s)->stillImage().copy();
        ASSERT_FALSE(expected.isNull());

        std::vector<std::pair<cosmetics::BubbleBakes::Work, cosmetics::BubbleBakes::Deliver>> held;
        cosmetics::BubbleBakes::setExecutor(
            [&held](cosmetics::BubbleBakes::Work work, cosmetics::BubbleBakes::Deliver deliver) {
                held.emplace_back(std::move(work), std::move(deliver));
            });
        dressed_->bubbles().keepOnly({});
        dressed_->bubbles().bakeFirstStills([](const QString&) {});
        paintOnce();
        const cosmetics::BubbleLayers* layers = dressed_->bubbles().layersOf(u"m1"_s);
        ASSERT_NE(layers, nullptr);
        ASSERT_EQ(held.size(), 1u);
        std::shared_ptr<cosmetics::BubbleStillBake> baked;
        std::thread worker([&] { baked = held.front().first(); });
        worker.join();
        ASSERT_TRUE(baked);
        EXPECT_TRUE(baked->holdsContent);
        held.front().second(std::move(baked));
        held.clear();
        paintOnce();
        cosmetics::BubbleBakes::setExecutor(nullptr);
        EXPECT_EQ(layers->stillRenders(), 1);
        // The still front pass laid over the text is source-over regrouped: a few levels apart at most.
        EXPECT_LE(canvas::testing::maxDifference(layers->stillImage(), expected), 4);
    }
    dressed_->bubbles().bakeFirstStills(nullptr);
}

// --- the list ---------------------------------------------------------------------------------------

class DressedMessageListTest : public DressedMessageRowsTest {
protected:
    void TearDown() override {
        cosmetics::BubbleBakes::setExecutor(nullptr);
        cosmetics::DecorationStillBakes::setExecutor(nullptr);
    }
    MessageListView& make() {
        // The bubbles' and avatars' first stills are baked at once, so every paint here shows what it
        // bakes; the bakes' own road has tests of its own.
        cosmetics::BubbleBakes::setExecutor([](cosmetics::BubbleBakes::Work work,
                                               cosmetics::BubbleBakes::Deliver deliver) { deliver(work()); });
        cosmetics::DecorationStillBakes::setExecutor(
            [](cosmetics::DecorationStillBakes::Work work, cosmetics::DecorationStillBakes::Deliver deliver) {
                deliver(work());
            });
        cosmetics::StillDecorations::clear();
        MessageListView::Config config;
        config.me = u"me"_s;
        config.chatId = u"chat"_s;
        config.looks = DressedLooks(appearance_.get(), catalog_.get());
        config.rowSources = sources();
        host_ = std::make_unique<QWidget>();
        new LocalizationScope(u"en", host_.get());
        host_->resize(400, 600);
        view_ = new MessageListView(config, clock_, host_.get());
        view_->resize(400, 600);
        host_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host_.get()));
        return *view_;
    }
    void show(const QList<Message>& messages) {
        MessagesState state;
        ChatParticipant ann;
        ann.userId = u"ann"_s;
        ann.username = u"Ann"_s;
        state = state.copyWith({.status = MessagesStatus::success,
                                .messages = messages,
                                .participants = QMap<QString, ChatParticipant>{{u"ann"_s, ann}}});
        view_->setState(state);
        view_->list().layoutNow();
        view_->list().repaint();
    }
    static Message line(const QString& id, const QString& user, int minute) {
        Message m;
        m.messageId = id;
        m.chatId = u"chat"_s;
        m.userId = user;
        m.username = user;
        m.content = u"line "_s + id;
        m.messageType = MessageType::ooc;
        m.createdAt = QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC).addSecs(minute * 60);
        return m;
    }
    using HeldStillBakes = std::vector<
        std::pair<cosmetics::DecorationStillBakes::Work, cosmetics::DecorationStillBakes::Deliver>>;
    // The avatars' still bakes from here on wait in `held` until the test delivers them.
    static void holdStillBakes(HeldStillBakes& held) {
        cosmetics::DecorationStillBakes::setExecutor(
            [&held](cosmetics::DecorationStillBakes::Work work,
                    cosmetics::DecorationStillBakes::Deliver deliver) {
                held.emplace_back(std::move(work), std::move(deliver));
            });
    }
    // The worn avatars on screen (with a pixel around each), by the border they wear.
    std::map<QString, QRegion> wornAvatarsByBorder() const {
        std::map<QString, QRegion> worn;
        for (qsizetype i = 0; i < view_->model().size(); ++i) {
            if (view_->model().at(i).kind != MessageListKinds::message)
                continue;
            const auto* layout = static_cast<const MessageRowLayout*>(view_->list().layoutOf(i));
            if (!layout || !layout->border)
                continue;
            worn[*layout->border] += wornAvatarExtent(*layout)
                                         .translated(view_->list().rowRect(i).topLeft())
                                         .toAlignedRect()
                                         .adjusted(-1, -1, 1, 1);
        }
        return worn;
    }
    const void* rowData(const QString& id) const {
        for (const PaintedRow& r : view_->model().rows())
            if (r.kind == MessageListKinds::message && dataAs<MessageRow>(r).message.messageId == id)
                return r.data.get();
        return nullptr;
    }

    std::unique_ptr<QWidget> host_;
    MessageListView* view_ = nullptr;
};

// A decorated bubble keeps images of its own: read end to end, a long chat keeps them only for the
// rows near the viewport, not for every message it has loaded, and a row scrolled back draws again.
TEST_F(DressedMessageListTest, DecoratedBubblesAreKeptOnlyNearTheViewport) {
    MessageListView& view = make();
    wear(u"ann"_s, std::nullopt, u"bubble.aqua"_s);
    QList<Message> lines;
    for (int i = 0; i < 300; ++i)
        lines.append(line(u"n"_s + QString::number(i), u"ann"_s, i));
    show(lines);
    PaintedList& list = view.list();
    list.setOffset(0);
    int most = 0;
    for (int guard = 0; guard < 2000; ++guard) {
        list.layoutNow();
        list.repaint();
        most = std::max(most, view.dressedRows().bubbles().size());
        if (list.offset() >= list.maxOffset())
            break;
        list.setOffset(std::min(list.maxOffset(), list.offset() + 150));
    }
    ASSERT_GE(list.offset(), list.maxOffset());
    const auto range = list.visibleRange();
    ASSERT_TRUE(range.has_value());
    const qsizetype visible = range->second - range->first + 1;
    const qsizetype reach = std::max<qsizetype>(MessageListView::kBubbleReachRows, visible);
    EXPECT_GT(view.dressedRows().bubbles().size(), 0);
    EXPECT_LE(most, visible + 3 * reach) << "kept near the viewport";
    EXPECT_LT(most, 100) << "not one per message of the chat";
    EXPECT_GT(view.dressedRows().bubbles().bytes(), 0);
}

TEST_F(DressedMessageListTest, ALookChangeLaysOutOnlyThatSendersRowsAndTheClockRunsWhileArtIsShown) {
    MessageListView& view = make();
    show({line(u"a"_s, u"ann"_s, 1), line(u"b"_s, u"bob"_s, 2)});
    EXPECT_FALSE(view.wornClock().animating()) << "nobody wears anything";
    const void* ann = rowData(u"a"_s);
    const void* bob = rowData(u"b"_s);
    view.list().repaint();  // follows the painted people's looks
    wear(u"ann"_s, u"border.thornrose"_s, std::nullopt);
    EXPECT_NE(rowData(u"a"_s), ann) << "Ann's row is laid out anew";
    EXPECT_EQ(rowData(u"b"_s), bob);
    view.list().layoutNow();
    view.list().repaint();
    EXPECT_TRUE(view.wornClock().animating());
    wear(u"ann"_s, std::nullopt, std::nullopt);
    view.list().layoutNow();
    view.list().repaint();
    EXPECT_FALSE(view.wornClock().animating()) << "stops once nothing shown is worn";
}

TEST_F(DressedMessageListTest, ABubblesFirstStillComesFromItsBakeAndItsRowIsPaintedAgain) {
    MessageListView& view = make();
    std::vector<std::pair<cosmetics::BubbleBakes::Work, cosmetics::BubbleBakes::Deliver>> held;
    cosmetics::BubbleBakes::setExecutor(
        [&held](cosmetics::BubbleBakes::Work work, cosmetics::BubbleBakes::Deliver deliver) {
            held.emplace_back(std::move(work), std::move(deliver));
        });
    wear(u"ann"_s, std::nullopt, u"bubble.aqua"_s);
    show({line(u"a"_s, u"ann"_s, 1)});
    const auto* row = static_cast<const MessageRow*>(rowData(u"a"_s));
    ASSERT_NE(row, nullptr);
    const cosmetics::BubbleLayers* layers = view.dressedRows().bubbles().layersOf(row->motionKey);
    ASSERT_NE(layers, nullptr);
    EXPECT_TRUE(layers->waitingForBake());
    EXPECT_EQ(layers->stillRenders(), 0) << "nothing of the still is drawn on the UI thread";
    ASSERT_EQ(held.size(), 1u);
    view.list().repaint();
    EXPECT_EQ(held.size(), 1u) << "one bake, however often the row is painted meanwhile";

    for (auto& [work, deliver] : std::exchange(held, {}))
        deliver(work());
    QCoreApplication::processEvents();  // the paint the arrival asked for
    EXPECT_FALSE(layers->waitingForBake());
    EXPECT_EQ(layers->stillRenders(), 1) << "laid by the row's next paint";
    EXPECT_TRUE(held.empty());
}

TEST_F(DressedMessageListTest, AnAvatarsFirstStillsComeFromTheirBakeAndTheRowIsPaintedAgain) {
    MessageListView& view = make();
    std::vector<std::pair<cosmetics::DecorationStillBakes::Work, cosmetics::DecorationStillBakes::Deliver>>
        held;
    cosmetics::DecorationStillBakes::setExecutor([&held](cosmetics::DecorationStillBakes::Work work,
                                                         cosmetics::DecorationStillBakes::Deliver deliver) {
        held.emplace_back(std::move(work), std::move(deliver));
    });
    wear(u"ann"_s, u"border.thornrose"_s, std::nullopt);
    show({line(u"a"_s, u"ann"_s, 1), line(u"b"_s, u"ann"_s, 2)});
    EXPECT_EQ(cosmetics::StillDecorations::count(), 0) << "nothing of the stills is drawn on the UI thread";
    ASSERT_EQ(held.size(), 1u) << "one bake for the border, whose two rows wait for it";
    view.list().repaint();
    EXPECT_EQ(held.size(), 1u) << "one bake, however often the rows are painted meanwhile";

    PaintCount rows(view.list().viewport());
    for (auto& [work, deliver] : std::exchange(held, {}))
        deliver(work());
    QCoreApplication::processEvents();  // the paint the arrival asked for
    EXPECT_GT(rows.paints, 0);
    EXPECT_EQ(cosmetics::StillDecorations::count(), 2) << "the back and front passes, laid by that paint";
    EXPECT_EQ(cosmetics::StillDecorations::bakesOut(), 0);
    EXPECT_TRUE(held.empty());
}

// The region of the paint events a widget gets.
class PaintedRegion : public QObject {
public:
    explicit PaintedRegion(QWidget* widget) { widget->installEventFilter(this); }
    QRegion region;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(DressedMessageListTest, AnAvatarsStillsArrivingRepaintTheWornAvatarsAndNotTheBubbles) {
    MessageListView& view = make();
    HeldStillBakes held;
    holdStillBakes(held);
    // Ann's bubble still is baked at once; her border's stills wait.
    wear(u"ann"_s, u"border.thornrose"_s, u"bubble.aqua"_s);
    show({line(u"a"_s, u"ann"_s, 1), line(u"b"_s, u"bob"_s, 2)});
    view.list().repaint();
    QCoreApplication::processEvents();
    ASSERT_EQ(held.size(), 1u);
    QWidget* viewport = view.list().viewport();
    QImage screen = wholeShot(viewport);

    PaintedRegion painted(viewport);
    for (auto& [work, deliver] : std::exchange(held, {}))
        deliver(work());
    QCoreApplication::processEvents();  // the paint the arrival asked for
    QRegion avatars;
    for (const auto& [border, worn] : wornAvatarsByBorder())
        avatars += worn;
    ASSERT_FALSE(avatars.isEmpty());
    EXPECT_FALSE(painted.region.isEmpty());
    EXPECT_TRUE((painted.region - avatars).isEmpty())
        << "repainted beyond the worn avatars: " << (painted.region - avatars).boundingRect().width() << "x"
        << (painted.region - avatars).boundingRect().height();
    EXPECT_EQ(cosmetics::StillDecorations::count(), 2) << "the stills are laid";

    // What the screen shows is what a whole paint draws now.
    viewport->render(&screen, painted.region.boundingRect().topLeft(), painted.region);
    QImage whole = wholeShot(viewport);
    EXPECT_EQ(screen, whole);
}

TEST_F(DressedMessageListTest, AnAvatarsStillsArrivingRepaintTheAvatarsWearingThemAlone) {
    MessageListView& view = make();
    HeldStillBakes held;
    holdStillBakes(held);
    // Ann's and Bob's borders differ: each has a bake of its own.
    wear(u"ann"_s, u"border.thornrose"_s, std::nullopt);
    wear(u"bob"_s, u"border.neon"_s, std::nullopt);
    show({line(u"a"_s, u"ann"_s, 1), line(u"b"_s, u"bob"_s, 2), line(u"c"_s, u"ann"_s, 3)});
    view.list().repaint();
    QCoreApplication::processEvents();
    ASSERT_EQ(held.size(), 2u);
    QWidget* viewport = view.list().viewport();
    QImage screen = wholeShot(viewport);

    // The avatars on screen, by who wears them.
    std::map<QString, QRegion> worn = wornAvatarsByBorder();
    const QRegion anns = worn[u"border.thornrose"_s];
    const QRegion bobs = worn[u"border.neon"_s];
    ASSERT_FALSE(anns.isEmpty());
    ASSERT_FALSE(bobs.isEmpty());
    for (auto& [work, deliver] : std::exchange(held, {})) {
        PaintedRegion painted(viewport);
        const std::shared_ptr<cosmetics::DecorationStills> made = work();
        deliver(made);
        QCoreApplication::processEvents();  // the paint the arrival asked for
        ASSERT_FALSE(painted.region.isEmpty());
        const bool bob = painted.region.intersects(bobs);
        EXPECT_TRUE((painted.region - (bob ? bobs : anns)).isEmpty())
            << "repainted beyond the avatars wearing what arrived: "
            << (painted.region - (bob ? bobs : anns)).boundingRect().width() << "x"
            << (painted.region - (bob ? bobs : anns)).boundingRect().height();
        viewport->render(&screen, painted.region.boundingRect().topLeft(), painted.region);
    }
    EXPECT_EQ(cosmetics::StillDecorations::count(), 4) << "both decorations' stills are laid";

    // What the screen shows is what a whole paint draws now.
    QImage whole = wholeShot(viewport);
    EXPECT_EQ(screen, whole);
}

// A bubble's first still changes the bubble alone: its arrival repaints where the bubble's worn art
// draws, not the worn avatar beside it (drawn once more for nothing, the costliest piece of a row).
TEST_F(DressedMessageListTest, ABubblesStillArrivingRepaintsTheBubbleAndNotTheWornAvatarBesideIt) {
    MessageListView& view = make();
    std::vector<std::pair<cosmetics::BubbleBakes::Work, cosmetics::BubbleBakes::Deliver>> held;
    cosmetics::BubbleBakes::setExecutor(
        [&held](cosmetics::BubbleBakes::Work work, cosmetics::BubbleBakes::Deliver deliver) {
            held.emplace_back(std::move(work), std::move(deliver));
        });
    // Ann's border stills are baked at once; her bubble's still waits.
    wear(u"ann"_s, u"border.thornrose"_s, u"bubble.aqua"_s);
    show({line(u"a"_s, u"ann"_s, 1), line(u"b"_s, u"bob"_s, 2)});
    view.list().repaint();
    QCoreApplication::processEvents();
    ASSERT_EQ(held.size(), 1u);
    ASSERT_EQ(cosmetics::StillDecorations::count(), 2) << "the avatar wears its stills already";
    QWidget* viewport = view.list().viewport();
    QImage screen = wholeShot(viewport);

    const qsizetype index = view.rowForMessageId(u"a"_s);
    const auto* layout = static_cast<const MessageRowLayout*>(view.list().layoutOf(index));
    ASSERT_NE(layout, nullptr);
    const QPointF at = view.list().rowRect(index).topLeft();
    const QRect bubble = MessageRowKind::bubbleRect(*layout)
                             .marginsAdded(cosmetics::kBubbleOverhang)
                             .translated(at)
                             .toAlignedRect()
                             .adjusted(-1, -1, 1, 1);
    // The part of the worn avatar the bubble's art does not reach.
    const QRegion avatarAlone = wornAvatarsByBorder()[u"border.thornrose"_s] - QRegion(bubble);
    ASSERT_FALSE(avatarAlone.isEmpty());

    PaintedRegion painted(viewport);
    for (auto& [work, deliver] : std::exchange(held, {}))
        deliver(work());
    QCoreApplication::processEvents();  // the paint the arrival asked for
    ASSERT_FALSE(painted.region.isEmpty());
    EXPECT_TRUE((painted.region - bubble).isEmpty())
        << "repainted beyond the bubble: " << (painted.region - bubble).boundingRect().width() << "x"
        << (painted.region - bubble).boundingRect().height();
    EXPECT_FALSE(painted.region.intersects(avatarAlone)) << "the avatar beside it was painted again";

    // What the screen shows is what a whole paint draws now.
    viewport->render(&screen, painted.region.boundingRect().topLeft(), painted.region);
    EXPECT_EQ(screen, wholeShot(viewport));
}

// Rows of one look stand at other places within a pixel: each row's avatar and status badge are
// baked at the row's first paint, so the paint that follows it (the art's next step, arrived stills)
// lays them all rather than drawing them again to bake them.
TEST_F(DressedMessageListTest, EachRowsStillPiecesAreBakedAtItsFirstPaint) {
    MessageListView& view = make();
    wear(u"ann"_s, u"border.thornrose"_s, std::nullopt);
    wear(u"me"_s, u"border.neon"_s, std::nullopt);
    QList<Message> lines;
    for (int i = 0; i < 10; ++i) {
        Message m = line(u"l"_s + QString::number(i), i % 2 ? u"ann"_s : u"me"_s, i);
        m.content = u"word "_s.repeated(1 + 7 * (i % 3));
        lines.append(m);
    }
    show(lines);
    // The places within a pixel of each sender's rows on screen.
    std::map<QString, std::set<double>> places;
    const QRectF shown(QPointF(0, 0), QSizeF(view.list().viewport()->size()));
    for (qsizetype i = 0; i < view.model().size(); ++i) {
        const PaintedRow& r = view.model().at(i);
        const QRectF box = view.list().rowRect(i);
        if (r.kind == MessageListKinds::message && box.intersects(shown))
            places[dataAs<MessageRow>(r).message.userId].insert(box.top() - std::floor(box.top()));
    }
    ASSERT_GT(places[u"ann"_s].size(), 1u) << "the rows of one look stand at one place within a pixel";
    ASSERT_GT(places[u"me"_s].size(), 1u);

    const KeptPixels& kept = view.rowKind().keptPixels();
    const int bakes = kept.bakes();
    const int laid = kept.laid();
    view.list().viewport()->repaint();
    EXPECT_EQ(kept.bakes(), bakes) << "pieces drawn again to be baked";
    EXPECT_GE(kept.laid() - laid, 2 * int(places[u"ann"_s].size() + places[u"me"_s].size()));
}

// Ten lines, Ann's and mine in turn, of one to three lines each, Ann wearing a border and I another.
QList<Message> wornLines(const std::function<Message(const QString&, const QString&, int)>& line) {
    QList<Message> lines;
    for (int i = 0; i < 10; ++i) {
        Message m = line(u"l"_s + QString::number(i), i % 2 ? u"ann"_s : u"me"_s, i);
        m.content = u"word "_s.repeated(1 + 7 * (i % 3));
        lines.append(m);
    }
    return lines;
}

// The worn rows' avatars are baked on a worker while the list lays its rows out, and their first paint
// lays those images: it shows what a paint that bakes them itself shows, to the byte.
TEST_F(DressedMessageListTest, AvatarsBakedAheadOfTheirFirstPaintShowWhatThatPaintWouldBake) {
    wear(u"ann"_s, u"border.thornrose"_s, std::nullopt);
    wear(u"me"_s, u"border.neon"_s, std::nullopt);
    MessageListView& view = make();
    show(wornLines(&line));
    EXPECT_GT(view.rowKind().keptPixels().bakedAhead(), 2);
    const QImage ahead = wholeShot(view.list().viewport());

    // The same rows, their avatars baked by their paint.
    MessageListView& itself = make();
    itself.rowKind().keptPixels().setBakingAhead(false);
    show(wornLines(&line));
    const QImage baked = wholeShot(itself.list().viewport());
    EXPECT_EQ(itself.rowKind().keptPixels().bakedAhead(), 0);
    EXPECT_EQ(canvas::testing::maxDifference(ahead, baked), 0);
}

// A kept avatar follows the application's font: once it changes (a theme of another font), the rows
// on screen set their initials in the new one, as they draw it with nothing kept.
TEST_F(DressedMessageListTest, AKeptAvatarsInitialFollowsTheApplicationsFont) {
    const QFont was = QApplication::font();
    QFont serif = was;
    serif.setFamily(u"DejaVu Serif"_s);
    ASSERT_NE(QFontInfo(serif).family(), QFontInfo(was).family()) << "no second font to change to";
    wear(u"ann"_s, u"border.thornrose"_s, std::nullopt);
    MessageListView& view = make();
    show(wornLines(&line));
    // The circles of Ann's avatars on screen, which show her initial.
    QRegion circles;
    const QRect shown(QPoint(0, 0), view.list().viewport()->size());
    for (qsizetype i = 0; i < view.model().size(); ++i) {
        const PaintedRow& r = view.model().at(i);
        const auto* layout = static_cast<const MessageRowLayout*>(view.list().layoutOf(i));
        if (r.kind == MessageListKinds::message && layout && dataAs<MessageRow>(r).message.userId == u"ann"_s)
            circles += layout->avatar.translated(view.list().rowRect(i).topLeft()).toAlignedRect() & shown;
    }
    ASSERT_GE(circles.rectCount(), 2);
    const QImage before = wholeShot(view.list().viewport());

    QApplication::setFont(serif);
    QCoreApplication::processEvents();  // the widgets take the new font
    view.list().viewport()->repaint();
    const QImage changed = wholeShot(view.list().viewport());
    view.rowKind().keptPixels().setKeeping(false);
    const QImage direct = wholeShot(view.list().viewport());
    QApplication::setFont(was);
    QCoreApplication::processEvents();
    for (const QRect& circle : circles) {
        SCOPED_TRACE(::testing::Message() << circle.x() << "," << circle.y());
        EXPECT_GT(canvas::testing::maxDifference(changed.copy(circle), before.copy(circle)), 2);
        EXPECT_LE(canvas::testing::maxDifference(changed.copy(circle), direct.copy(circle)), 2);
    }
}

// Display frames on the fake clock, delivered at the next vsync of a 60 Hz display.
class FakeFrames : public FrameSource {
public:
    explicit FakeFrames(async::FakeClock& clock) : clock_(clock) {}
    double refreshRate(const QWidget*) const override { return 60; }
    int requestFrame(QWidget*, std::function<void(qint64)> onFrame) override {
        pending_.emplace(nextId_, std::move(onFrame));
        return nextId_++;
    }
    void cancelFrame(int id) override { pending_.erase(id); }
    // Runs timers and frames for `ms` of fake time, painting what they asked for as it goes.
    void run(qint64 ms) {
        const qint64 end = clock_.monotonicMs() + ms;
        while (true) {
            const double period = CosmeticSteps::periodForRate(60);
            const qint64 stamp = qint64(std::ceil(clock_.monotonicMs() * 1000.0 / period) * period);
            for (auto& [id, onFrame] : std::exchange(pending_, {}))
                onFrame(stamp);
            QCoreApplication::processEvents();
            const std::optional<qint64> next = clock_.msUntilNextTimer();
            if (!next || clock_.monotonicMs() + *next > end)
                break;
            clock_.advance(*next);
        }
        if (clock_.monotonicMs() < end)
            clock_.advance(end - clock_.monotonicMs());
        QCoreApplication::processEvents();
    }

private:
    async::FakeClock& clock_;
    std::map<int, std::function<void(qint64)>> pending_;
    int nextId_ = 1;
};

class IdleDressedListTest : public DressedMessageListTest {
protected:
    // A chat of plain lines with one worn border and bubble among them, under the screen's clock.
    // `dayAbove`: the worn line opens a new day, so its row carries the date band over its bubble.
    MessageListView& makeIdle(bool dayAbove = false) {
        MessageListView& view = make();
        scope_ = new CosmeticClockScope(host_.get(), 30, clock_, &frames_);
        wear(u"ann"_s, u"border.thornrose"_s, u"bubble.aqua"_s);
        const int nextDay = dayAbove ? 24 * 60 : 0;
        QList<Message> lines;
        for (int i = 0; i < 8; ++i)
            lines.append(line(u"p"_s + QString::number(i), u"bob"_s, i + (i >= 5 ? nextDay : 0)));
        lines.insert(5, line(u"worn"_s, u"ann"_s, 5 + nextDay));
        show(lines);
        frames_.run(100);
        return view;
    }
    qsizetype indexOfLine(const QString& id) const {
        for (qsizetype i = 0; i < view_->model().size(); ++i) {
            const PaintedRow& r = view_->model().at(i);
            if (r.kind == MessageListKinds::message && dataAs<MessageRow>(r).message.messageId == id)
                return i;
        }
        return -1;
    }
    // One clock step: what it painted (kept in `region`) stays inside `reach`, and laid over the
    // screen before it (`screen`, brought up to date) gives what a whole paint draws.
    void stepWithin(QWidget* viewport, const QRegion& reach, QImage& screen, QRegion& region) {
        const double before = scope_->shared().clock().value();
        {
            PaintedRegion painted(viewport);
            frames_.run(33);
            region = painted.region;
        }
        ASSERT_GT(scope_->shared().clock().value(), before);
        EXPECT_TRUE((region - reach).isEmpty()) << "painted beyond the worn art at " << before;
        if (!region.isEmpty())
            viewport->render(&screen, region.boundingRect().topLeft(), region);
        ASSERT_EQ(screen, wholeShot(viewport))
            << "the screen after the step from " << before << " s is not what a whole paint draws";
    }
    // What the worn row's art covers on screen, viewport coordinates.
    QRegion wornRegion() const {
        const qsizetype i = indexOfLine(u"worn"_s);
        QRegion region;
        for (const QRectF& r : MessageRowKind::wornRects(*view_->list().layoutOf(i)))
            region += r.translated(view_->list().rowRect(i).topLeft()).toAlignedRect().adjusted(-1, -1, 1, 1);
        return region;
    }
    static qint64 areaOf(const QRegion& region) {
        qint64 area = 0;
        for (const QRect& r : region)
            area += qint64(r.width()) * r.height();
        return area;
    }

    void expectStepLeavesAWholePaint(MessageListView& view);

    FakeFrames frames_{clock_};
    CosmeticClockScope* scope_ = nullptr;
};

TEST_F(IdleDressedListTest, AClockStepPaintsOnlyTheWornArtAndLaysNothingOut) {
    MessageListView& view = makeIdle();
    PaintedList& list = view.list();
    ASSERT_TRUE(view.wornClock().animating());
    ASSERT_TRUE(scope_->shared().running);
    const QRegion worn = wornRegion();
    ASSERT_FALSE(worn.isEmpty());
    const qint64 viewportArea = qint64(list.viewport()->width()) * list.viewport()->height();

    // The avatar and the bubble of one row move within one rectangle: a clip of several would send
    // every fill under it through spans, which wake the painter's threads.
    EXPECT_EQ(worn.rectCount(), 1);
    // The rows that rectangle reaches: the worn row, and a neighbour only where the art crosses into it.
    int reached = 0;
    for (qsizetype i = 0; i < view.model().size(); ++i) {
        const PaintedRowLayout* layout = list.layoutOf(i);
        if (!layout)
            continue;
        const PaintedRow& row = view.model().at(i);
        const QMargins over =
            row.kind == MessageListKinds::message ? view.rowKind().overhang(row, *layout) : QMargins();
        if (worn.intersects(list.rowRect(i).toAlignedRect().marginsAdded(over)))
            ++reached;
    }
    ASSERT_GE(reached, 1);

    const KeptPixels& kept = view.rowKind().keptPixels();
    const int steps = view.wornClock().steps();
    const int rows = list.paintedRows();
    const int frames = list.paintedFrames();
    const qint64 area = list.paintedArea();
    const int layouts = list.layoutPasses();
    const int bakes = kept.bakes();
    const int laid = kept.laid();
    frames_.run(1000);
    const int stepped = view.wornClock().steps() - steps;
    EXPECT_GE(stepped, 25) << "about 30 steps a second";
    EXPECT_LE(stepped, 60) << "a display frame each at most";
    const int painted = list.paintedFrames() - frames;
    EXPECT_LE(painted, stepped) << "one paint a step at most";
    EXPECT_GE(painted, stepped / 2) << "the steps are painted";
    EXPECT_LE(list.paintedRows() - rows, reached * painted) << "only the rows the moving rectangle reaches";
    EXPECT_LE(list.paintedArea() - area, areaOf(worn) * stepped) << "only where its art moves";
    EXPECT_LT(areaOf(worn) * 3, viewportArea);
    EXPECT_EQ(list.layoutPasses(), layouts) << "a step lays nothing out";
    // What stands still under and between the moving passes (the bubble's shadow and fill, the
    // avatar's picture) is laid from its kept image at every step, never filled or clipped again.
    EXPECT_EQ(kept.bakes(), bakes);
    EXPECT_GE(kept.laid() - laid, 2 * painted);
}

// A bubble waiting for its first still shows its content on its plain fill, where nothing moves: the
// clock's steps paint the worn avatar beside it and leave the bubble alone until its still is back.
TEST_F(IdleDressedListTest, AStepLeavesABubbleWaitingForItsFirstStillAlone) {
    MessageListView& view = make();
    scope_ = new CosmeticClockScope(host_.get(), 30, clock_, &frames_);
    std::vector<std::pair<cosmetics::BubbleBakes::Work, cosmetics::BubbleBakes::Deliver>> held;
    cosmetics::BubbleBakes::setExecutor(
        [&held](cosmetics::BubbleBakes::Work work, cosmetics::BubbleBakes::Deliver deliver) {
            held.emplace_back(std::move(work), std::move(deliver));
        });
    wear(u"ann"_s, u"border.thornrose"_s, u"bubble.aqua"_s);
    show({line(u"p"_s, u"bob"_s, 1), line(u"worn"_s, u"ann"_s, 2)});
    frames_.run(100);
    ASSERT_EQ(held.size(), 1u);
    const qsizetype index = indexOfLine(u"worn"_s);
    const auto& layout = static_cast<const MessageRowLayout&>(*view.list().layoutOf(index));
    const auto* row = static_cast<const MessageRow*>(rowData(u"worn"_s));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(view.dressedRows().bubbles().waitingForBake(row->motionKey));
    ASSERT_TRUE(view.wornClock().animating());
    const QPointF at = view.list().rowRect(index).topLeft();
    const QRect avatar = wornAvatarExtent(layout).translated(at).toAlignedRect().adjusted(-1, -1, 1, 1);
    const QRect bubble =
        layout.bubble.marginsAdded(cosmetics::kBubbleOverhang).translated(at).toAlignedRect();
    QWidget* viewport = view.list().viewport();

    {
        PaintedRegion painted(viewport);
        const int steps = view.wornClock().steps();
        frames_.run(300);
        EXPECT_GE(view.wornClock().steps() - steps, 5);
        EXPECT_FALSE(painted.region.isEmpty()) << "the avatar's border moves";
        EXPECT_TRUE((painted.region - QRegion(avatar)).isEmpty())
            << "painted beyond the worn avatar: " << (painted.region - QRegion(avatar)).boundingRect().width()
            << "x" << (painted.region - QRegion(avatar)).boundingRect().height();
    }
    QImage screen = wholeShot(viewport);
    {
        PaintedRegion painted(viewport);
        for (auto& [work, deliver] : std::exchange(held, {}))
            deliver(work());
        QCoreApplication::processEvents();  // the paint the arrival asked for
        EXPECT_FALSE(view.dressedRows().bubbles().waitingForBake(row->motionKey));
        EXPECT_TRUE(painted.region.contains(bubble)) << "the still is laid once it is back";
        frames_.run(100);
        EXPECT_TRUE(painted.region.contains(bubble));
        viewport->render(&screen, painted.region.boundingRect().topLeft(), painted.region);
    }
    // What the screen shows is what a whole paint draws now.
    EXPECT_EQ(screen, wholeShot(viewport));
}

// Laid from their kept images, the avatar's picture and the pill draw what they draw directly, within two
// levels of rounding where they are translucent, at every device scale, and only there (the moving
// bubble's body is laid from its bake's image either way).
TEST_F(IdleDressedListTest, KeptPiecesDrawWhatTheyDrawDirectly) {
    MessageListView& view = makeIdle();
    QWidget* viewport = view.list().viewport();
    // The chat's background shows through the list and changes down it: the pill's kept image must
    // show the slice of the blurred backdrop behind where the pill stands.
    QLinearGradient ramp(0, 0, 0, 600);
    ramp.setColorAt(0, QColor(250, 40, 40));
    ramp.setColorAt(1, QColor(40, 40, 250));
    QPalette palette = host_->palette();
    palette.setBrush(QPalette::Window, ramp);
    host_->setPalette(palette);
    host_->setAutoFillBackground(true);
    viewport->setAutoFillBackground(false);
    // A line in a moving bubble under a plain avatar, whose avatar is kept too.
    wear(u"cat"_s, std::nullopt, u"bubble.aqua"_s);
    QList<Message> lines;
    for (int i = 0; i < 8; ++i)
        lines.append(line(u"p"_s + QString::number(i), u"bob"_s, i));
    lines.insert(5, line(u"worn"_s, u"ann"_s, 5));
    lines.insert(3, line(u"bubbled"_s, u"cat"_s, 3));
    show(lines);
    // A new palette makes the backdrop capture again.
    frames_.run(50);
    KeptPixels& kept = view.rowKind().keptPixels();
    // The worn rows, with what their pieces reach past them.
    QRect row;
    for (const QString& id : {u"worn"_s, u"bubbled"_s}) {
        const qsizetype worn = indexOfLine(id);
        ASSERT_TRUE(MessageRowKind::wearsArt(*view.list().layoutOf(worn)));
        row |= view.list().rowRect(worn).toAlignedRect().marginsAdded(
            view.rowKind().overhang(view.model().at(worn), *view.list().layoutOf(worn)));
    }
    for (const double ratio : {1.0, 1.25, 2.0}) {
        SCOPED_TRACE(ratio);
        const auto render = [&] {
            QImage image((QSizeF(viewport->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(QColor(90, 140, 60));
            viewport->render(&image);
            return image;
        };
        kept.setKeeping(false);
        const QImage direct = render();
        kept.setKeeping(true);
        render();  // seen at this scale: the next paint bakes
        const int laid = kept.laid();
        const QImage fromKept = render();
        // The bubble's body under its moving passes is laid from the image its first still's bake
        // brought.
        EXPECT_GE(kept.laid() - laid, 4) << "each row's avatar picture and meta pill";
        int most = 0;
        QRect differs;
        for (int y = 0; y < direct.height(); ++y) {
            const QRgb* a = reinterpret_cast<const QRgb*>(direct.constScanLine(y));
            const QRgb* b = reinterpret_cast<const QRgb*>(fromKept.constScanLine(y));
            for (int x = 0; x < direct.width(); ++x) {
                const int d =
                    std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                              std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
                most = std::max(most, d);
                if (d > 0)
                    differs |= QRect(x, y, 1, 1);
            }
        }
        EXPECT_LE(most, 2);
        const QRect scaledRow =
            QRectF(QPointF(row.topLeft()) * ratio, QSizeF(row.size()) * ratio).toAlignedRect();
        EXPECT_TRUE(differs.isNull() || scaledRow.contains(differs))
            << differs.x() << "," << differs.y() << " " << differs.width() << "x" << differs.height();
    }
}

// The screen as one step of the worn row leaves it is the whole list painted at that step.
void IdleDressedListTest::expectStepLeavesAWholePaint(MessageListView& view) {
    QWidget* viewport = view.list().viewport();
    const QRegion worn = wornRegion();
    // The screen as one step leaves it: the whole list at one time, then the step's region at the
    // next; against the whole list painted at that next time.
    QImage stepped = wholeShot(viewport);
    const double before = scope_->shared().clock().value();
    frames_.run(34);
    ASSERT_GT(scope_->shared().clock().value(), before);
    // The region lands at its own place: render() puts the region's corner at the offset given.
    viewport->render(&stepped, worn.boundingRect().topLeft(), worn);
    QImage whole = wholeShot(viewport);
    QRect differs;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            if (stepped.pixel(x, y) != whole.pixel(x, y))
                differs |= QRect(x, y, 1, 1);
    EXPECT_TRUE(differs.isNull()) << "the art moved outside the region its step repaints: " << differs.x()
                                  << "," << differs.y() << " " << differs.width() << "x" << differs.height()
                                  << " (repainted: " << worn.boundingRect().x() << ","
                                  << worn.boundingRect().y() << " " << worn.boundingRect().width() << "x"
                                  << worn.boundingRect().height() << ")";
}

TEST_F(IdleDressedListTest, WhatAStepLeavesOnScreenIsWhatAWholePaintDraws) {
    for (const bool dayAbove : {false, true}) {
        SCOPED_TRACE(dayAbove ? "the worn line opens a day" : "the worn line within a day");
        MessageListView& view = makeIdle(dayAbove);
        const qsizetype worn = indexOfLine(u"worn"_s);
        ASSERT_GE(worn, 0);
        ASSERT_EQ(dataAs<MessageRow>(view.model().at(worn)).dateAbove, dayAbove);
        expectStepLeavesAWholePaint(view);
    }
}

// A step repaints only where the bubble's decoration moves, as the frames drawn for it tell, and what
// the screen shows after each step is what a whole paint draws then: for arts moving under their
// still (aqua: glints drifting along its bottom, a sweep crossing it now and then), over it (lace),
// both (spiderweb, whiskers, which keeps its back pass while it draws the same) and in a layer (neon).
TEST_F(IdleDressedListTest, AStepRepaintsOnlyWhereTheBubblesDecorationMoves) {
    for (const QString& art : {u"bubble.aqua"_s, u"bubble.lace"_s, u"bubble.spiderweb"_s,
                               u"bubble.whiskers"_s, u"bubble.neon"_s}) {
        SCOPED_TRACE(art.toStdString());
        MessageListView& view = make();
        scope_ = new CosmeticClockScope(host_.get(), 30, clock_, &frames_);
        wear(u"ann"_s, std::nullopt, art);
        QList<Message> lines;
        for (int i = 0; i < 4; ++i)
            lines.append(line(u"p"_s + QString::number(i), u"bob"_s, i));
        Message worn = line(u"worn"_s, u"ann"_s, 2);
        worn.content = u"a line long enough for a wide bubble, whose glints drift along its bottom"_s;
        lines.insert(2, worn);
        show(lines);
        frames_.run(100);
        ASSERT_TRUE(view.wornClock().animating());
        QWidget* viewport = view.list().viewport();
        const qsizetype index = indexOfLine(u"worn"_s);
        const auto& layout = static_cast<const MessageRowLayout&>(*view.list().layoutOf(index));
        const QRect reach = layout.bubble.marginsAdded(cosmetics::kBubbleOverhang)
                                .translated(view.list().rowRect(index).topLeft())
                                .toAlignedRect()
                                .adjusted(-1, -1, 1, 1);
        const qint64 reachArea = qint64(reach.width()) * reach.height();

        QImage screen = wholeShot(viewport);
        const double start = scope_->shared().clock().value();
        // Aqua's sweep crosses it in its first four seconds: its glints drift alone after.
        const bool aqua = art == u"bubble.aqua"_s;
        const double until = aqua ? 5.0 : start + 1.5;
        int steps = 0;
        int partial = 0;
        int drifting = 0;
        qint64 driftArea = 0;
        while (scope_->shared().clock().value() < until) {
            const double before = scope_->shared().clock().value();
            QRegion region;
            ASSERT_NO_FATAL_FAILURE(stepWithin(viewport, QRegion(reach), screen, region));
            ++steps;
            const qint64 area = areaOf(region);
            if (area < reachArea)
                ++partial;
            if (before > 4.0) {
                ++drifting;
                driftArea += area;
            }
        }
        EXPECT_GE(steps, 40);
        if (aqua) {
            // A step that finds no frame drawn ahead for its time repaints the whole bubble: the first,
            // and here the steps the fake display's frames, which come whenever a timer runs, bring
            // earlier than the clock guessed.
            EXPECT_GE(partial, steps / 2) << "steps repainted the whole bubble";
            ASSERT_GE(drifting, 20);
            EXPECT_LT(driftArea, reachArea * drifting / 2)
                << "the glints' steps repainted where nothing moves";
        }
    }
}

// A step repaints only where the avatar's decoration changes, as the frame drawn ahead for it tells,
// and what the screen shows after each step is what a whole paint draws then; two rows of one border
// share its frames, and a bubble beside it keeps to its own moving part.
TEST_F(IdleDressedListTest, AStepRepaintsOnlyWhereTheAvatarsDecorationMoves) {
    struct Case {
        QString border;
        double most;  // of the avatar's square a step repaints on average
    };
    // What moves of each covers part of its square, the thorn rose's the smaller part.
    for (const Case& c : {Case{u"border.thornrose"_s, 0.5}, Case{u"border.neon"_s, 0.85}}) {
        const QString& border = c.border;
        SCOPED_TRACE(border.toStdString());
        MessageListView& view = make();
        scope_ = new CosmeticClockScope(host_.get(), 30, clock_, &frames_);
        wear(u"ann"_s, border, std::nullopt);
        wear(u"cat"_s, border, u"bubble.aqua"_s);
        QList<Message> lines;
        for (int i = 0; i < 4; ++i)
            lines.append(line(u"p"_s + QString::number(i), u"bob"_s, i));
        lines.insert(1, line(u"worn"_s, u"ann"_s, 1));
        lines.insert(4, line(u"bubbled"_s, u"cat"_s, 3));
        show(lines);
        frames_.run(100);
        ASSERT_TRUE(view.wornClock().animating());
        QWidget* viewport = view.list().viewport();
        QRegion reach;
        QRect plain;  // the avatar's square of the row without a bubble's art
        for (const QString& id : {u"worn"_s, u"bubbled"_s}) {
            const qsizetype index = indexOfLine(id);
            ASSERT_GE(index, 0);
            const auto& layout = static_cast<const MessageRowLayout&>(*view.list().layoutOf(index));
            const QRect square = wornAvatarExtent(layout)
                                     .translated(view.list().rowRect(index).topLeft())
                                     .toAlignedRect()
                                     .adjusted(-1, -1, 1, 1);
            if (!layout.bubbleArt)
                plain = square;
            // The bubble's part and the avatar's may be laid as one rectangle round both.
            reach += layout.bubbleArt ? square.united(layout.bubble.marginsAdded(cosmetics::kBubbleOverhang)
                                                          .translated(view.list().rowRect(index).topLeft())
                                                          .toAlignedRect()
                                                          .adjusted(-1, -1, 1, 1))
                                      : square;
        }
        QImage screen = wholeShot(viewport);
        const double until = scope_->shared().clock().value() + 1.5;
        int steps = 0;
        int partial = 0;
        qint64 avatarArea = 0;
        while (scope_->shared().clock().value() < until) {
            QRegion region;
            ASSERT_NO_FATAL_FAILURE(stepWithin(viewport, reach, screen, region));
            ++steps;
            const qint64 area = areaOf(region & plain);
            partial += area < qint64(plain.width()) * plain.height() ? 1 : 0;
            avatarArea += area;
        }
        EXPECT_GE(steps, 40);
        // The first step finds no frame shown for the rows yet: it repaints the whole square.
        EXPECT_GE(partial, steps / 2) << "steps repainted the avatar's whole square";
        EXPECT_LT(double(avatarArea), c.most * steps * plain.width() * plain.height())
            << "the steps repainted where nothing moves";
    }
}

// Worn art that waits for its first stills shows plain and stands still: the clock's steps leave it
// alone until its stills arrive, and move it from then on; the screen stays what a whole paint draws.
TEST_F(IdleDressedListTest, AStepLeavesWornArtWaitingForItsStillsAlone) {
    MessageListView& view = make();
    scope_ = new CosmeticClockScope(host_.get(), 30, clock_, &frames_);
    HeldStillBakes avatarBakes;
    holdStillBakes(avatarBakes);
    std::vector<std::pair<cosmetics::BubbleBakes::Work, cosmetics::BubbleBakes::Deliver>> bubbleBakes;
    cosmetics::BubbleBakes::setExecutor(
        [&bubbleBakes](cosmetics::BubbleBakes::Work work, cosmetics::BubbleBakes::Deliver deliver) {
            bubbleBakes.emplace_back(std::move(work), std::move(deliver));
        });
    wear(u"ann"_s, u"border.thornrose"_s, u"bubble.aqua"_s);
    QList<Message> lines;
    for (int i = 0; i < 4; ++i)
        lines.append(line(u"p"_s + QString::number(i), u"bob"_s, i));
    lines.insert(2, line(u"worn"_s, u"ann"_s, 2));
    show(lines);
    frames_.run(100);
    ASSERT_EQ(avatarBakes.size(), 1u);
    ASSERT_EQ(bubbleBakes.size(), 1u);
    ASSERT_TRUE(view.wornClock().animating());
    QWidget* viewport = view.list().viewport();
    const qsizetype worn = indexOfLine(u"worn"_s);
    ASSERT_GE(worn, 0);
    const auto& layout = static_cast<const MessageRowLayout&>(*view.list().layoutOf(worn));
    const QRegion avatar(wornAvatarExtent(layout)
                             .translated(view.list().rowRect(worn).topLeft())
                             .toAlignedRect()
                             .adjusted(-1, -1, 1, 1));
    QImage screen = wholeShot(viewport);
    // The region the steps of a few frames paint, laid onto the screen as it was.
    const auto steps = [&] {
        QRegion region;
        {
            PaintedRegion painted(viewport);
            const int before = view.wornClock().steps();
            frames_.run(200);
            EXPECT_GE(view.wornClock().steps() - before, 3);
            region = painted.region;
        }
        if (!region.isEmpty())
            viewport->render(&screen, region.boundingRect().topLeft(), region);
        EXPECT_EQ(screen, wholeShot(viewport)) << "the screen is not what a whole paint draws";
        return region;
    };
    const auto arrive = [&](auto& held) {
        QRegion region;
        {
            PaintedRegion painted(viewport);
            for (auto& [work, deliver] : std::exchange(held, {}))
                deliver(work());
            QCoreApplication::processEvents();  // the paint the arrival asked for
            region = painted.region;
        }
        viewport->render(&screen, region.boundingRect().topLeft(), region);
        return region;
    };

    EXPECT_TRUE(steps().isEmpty()) << "steps painted the plain avatar and bubble again";
    EXPECT_TRUE((arrive(avatarBakes) - avatar).isEmpty()) << "the avatar's stills painted its bubble again";
    const QRegion avatarMoving = steps();
    EXPECT_FALSE(avatarMoving.isEmpty());
    EXPECT_TRUE((avatarMoving - avatar).isEmpty()) << "steps painted the bubble waiting for its still";
    // The worn art's region within the viewport, which no paint reaches past.
    const QRegion wornArt = wornRegion() & viewport->rect();
    const QRegion bubble = QRegion(MessageRowKind::bubbleRect(layout)
                                       .marginsAdded(cosmetics::kBubbleOverhang)
                                       .translated(view.list().rowRect(worn).topLeft())
                                       .toAlignedRect()
                                       .adjusted(-1, -1, 1, 1)) &
                           viewport->rect();
    EXPECT_TRUE((bubble - arrive(bubbleBakes)).isEmpty()) << "the bubble's still is not painted";
    // From then on the steps move both, each where its frames differ.
    const QRegion moving = steps();
    EXPECT_TRUE((moving - wornArt).isEmpty());
    EXPECT_FALSE((moving & bubble).isEmpty()) << "steps leave the bubble standing";
    EXPECT_FALSE((moving & avatar).isEmpty()) << "steps leave the avatar's decoration standing";
}

TEST_F(IdleDressedListTest, AHiddenOrMinimisedWindowStopsTheClock) {
    MessageListView& view = makeIdle();
    struct Case {
        const char* name;
        std::function<void()> away;
        std::function<void()> back;
    };
    const QList<Case> cases = {
        {"hidden", [this] { host_->hide(); }, [this] { host_->show(); }},
        {"minimised", [this] { host_->setWindowState(Qt::WindowMinimized); },
         [this] { host_->setWindowState(Qt::WindowNoState); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.away();
        frames_.run(100);
        const double seconds = scope_->shared().clock().value();
        const int steps = view.wornClock().steps();
        const int frames = view.list().paintedFrames();
        frames_.run(1000);
        EXPECT_FALSE(scope_->shared().running);
        EXPECT_EQ(scope_->shared().clock().value(), seconds);
        EXPECT_EQ(view.wornClock().steps(), steps);
        EXPECT_EQ(view.list().paintedFrames(), frames);
        c.back();
        frames_.run(1000);
        EXPECT_TRUE(scope_->shared().running);
        EXPECT_GT(scope_->shared().clock().value(), seconds) << "runs again once shown";
    }
}

// On the window's own display frames (the app's), a step asks the window for a frame and repaints what
// moves: the window is not painted again as a whole, so a widget beside the list (as the list's scroll
// bar is) is left alone while the worn art keeps stepping.
TEST_F(DressedMessageListTest, AStepOnTheWindowsFramesLeavesTheRestOfTheWindowAlone) {
    MessageListView& view = make();
    host_->resize(500, 600);
    auto* beside = new QWidget(host_.get());
    beside->setGeometry(420, 20, 60, 60);
    beside->setAutoFillBackground(true);
    beside->show();
    auto* scope = new CosmeticClockScope(host_.get(), 30, clock_);
    wear(u"ann"_s, u"border.thornrose"_s, u"bubble.aqua"_s);
    QList<Message> lines;
    for (int i = 0; i < 40; ++i)
        lines.append(line(u"p"_s + QString::number(i), u"bob"_s, i));
    lines.append(line(u"worn"_s, u"ann"_s, 40));
    show(lines);
    ASSERT_TRUE(view.wornClock().animating());
    QWidget* bar = view.list().verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // Runs the clock's timers on the fake clock and the window's frames as they come.
    const auto run = [this](int ms) {
        for (int t = 0; t < ms; t += 5) {
            clock_.advance(5);
            QTest::qWait(5);
        }
    };
    run(300);
    ASSERT_TRUE(scope->shared().running);
    PaintCount counter(beside);
    PaintCount barCounter(bar);
    const int steps = view.wornClock().steps();
    const int frames = view.list().paintedFrames();
    run(1000);
    beside->removeEventFilter(&counter);
    bar->removeEventFilter(&barCounter);
    EXPECT_GE(view.wornClock().steps() - steps, 5) << "the clock steps on the window's frames";
    EXPECT_GT(view.list().paintedFrames(), frames) << "and the worn art is painted";
    EXPECT_EQ(counter.paints, 0) << "nothing else of the window is";
    EXPECT_EQ(barCounter.paints, 0) << "nor the list's scroll bar";
}

// The rows' time reads the scopes above the list: one made after the list, the list moved under
// another window's scope, and a scope deleted are each followed.
TEST_F(DressedMessageListTest, TheRowsTimeFollowsTheScopesAboveTheList) {
    MessageListView& view = make();
    show({line(u"a"_s, u"bob"_s, 1)});
    EXPECT_EQ(view.wornClock().time().scope, nullptr);
    auto* first = new CosmeticClockScope(host_.get(), 30, clock_);
    EXPECT_EQ(view.wornClock().time().scope, first) << "made after the list";
    EXPECT_TRUE(view.wornClock().time().effectsShown);
    CosmeticEffects effects(preferences_);
    effects.set(true);
    new CosmeticEffectsScope(host_.get(), false, &effects);
    EXPECT_FALSE(view.wornClock().time().effectsShown) << "an effects scope made after the list";
    effects.set(false);
    EXPECT_TRUE(view.wornClock().time().effectsShown) << "and its setting followed";
    effects.set(true);
    QWidget other;
    auto* second = new CosmeticClockScope(&other, 30, clock_);
    view.setParent(&other);
    EXPECT_EQ(view.wornClock().time().scope, second) << "moved under another scope";
    EXPECT_TRUE(view.wornClock().time().effectsShown);
    delete second;
    EXPECT_EQ(view.wornClock().time().scope, nullptr) << "its scope deleted";
    view.setParent(host_.get());
    EXPECT_EQ(view.wornClock().time().scope, first) << "back under the first";
}

class DressedMessageLookTest : public DressedMessageListTest,
                               public ::testing::WithParamInterface<const char*> {};

TEST_P(DressedMessageLookTest, ADressedChat) {
    QFile file(testing::testDataDir() + u"/../../assets/themes/"_s + QLatin1String(GetParam()) + u".json"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const std::shared_ptr<const ToolkitTheme> theme =
        ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object()));
    wear(u"ann"_s, u"border.thornrose"_s, u"bubble.aqua"_s);
    wear(u"me"_s, std::nullopt, u"bubble.aqua"_s);
    MessageListView& view = make();
    ThemeScope::install(host_.get(), theme);
    host_->resize(700, 700);
    view.resize(700, 700);
    Message asVex = line(u"c"_s, u"ann"_s, 3);
    asVex.messageType = MessageType::ic;
    asVex.characterId = u"vex"_s;
    asVex.content = u"*draws the curtain* Nobody leaves before the rain stops."_s;
    Message mine = line(u"d"_s, u"me"_s, 4);
    mine.content = u"Then we wait by the fire."_s;
    Message plain = line(u"e"_s, u"ann"_s, 5);
    plain.messageType = MessageType::ic;
    plain.characterId = u"plain"_s;
    plain.content = u"And a plain character says so too."_s;
    show({line(u"a"_s, u"ann"_s, 1), line(u"b"_s, u"bob"_s, 2), asVex, mine, plain});
    const QImage image = host_->grab().toImage();
    if (const QString dir = qEnvironmentVariable("ZT_LOOK_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + u"/dressed_rows_"_s + QLatin1String(GetParam()) + u".png"_s);
    }
    int worn = 0;
    for (const PaintedRow& r : view.model().rows())
        if (const qsizetype i = view.list().indexOf(r.key); r.kind == MessageListKinds::message)
            if (const PaintedRowLayout* l = view.list().layoutOf(i))
                worn += MessageRowKind::wearsArt(*l) ? 1 : 0;
    EXPECT_EQ(worn, 3) << "Ann's line, Vex's and the reader's own";
    ThemeScope::install(host_.get(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Themes, DressedMessageLookTest, ::testing::Values("zantux", "zantux_dark"));

}  // namespace
}  // namespace zt
