// The picker panel in a window over the real emoji state holder and the real GIF service on the
// stand-in, with a fake host for the composer's callbacks: two tabs without a GIF callback, compact
// panels laid out 152 high without bars; the emoji tab's search (spaces are no search, nothing
// found, custom matches before standard ones, a picked result at the front of the recents) and its
// custom section's empty message also in the error state; the stickers tab's sections (three
// recents, a favourite shown three times with its star, no headers without either) and its found
// view; the GIFs tab showing trending, "cat" showing its results and a tap reaching the host as a
// GifResult; the search overlay's rows, heading and pick.
#include "features/chat/presentation/widgets/emoji_picker_panel.h"

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/platform/platform_motion.h"
#include "core/services/emoji_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/widgets/painted_list.h"
#include "features/chat/presentation/widgets/emoji_search_overlay.h"
#include "features/chat/presentation/widgets/picker/picker_layout.h"
#include "features/chat/presentation/widgets/picker/picker_parts.h"
#include "features/emojis/data/emoji_repository.h"
#include "features/emojis/data/gif_repository.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/emojis_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/gifs_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Used both as the signed-in user's token and as the owner of the emojis made below, so they count
// as the user's own.
const QString kUser = u"ann"_s;

// An emoji as the service would send it. The creation time grows with the length of the id, so ids
// of equal length tie: e1 and e2 both get 1700000000002, and c10 gets 1700000000003.
QJsonObject wire(const QString& id, const QString& name) {
    return QJsonObject{
        {"id"_L1, id},          {"url"_L1, QString(u"https://cdn.example/"_s + id + u".png"_s)},
        {"name"_L1, name},      {"slug"_L1, name.toLower()},
        {"owner_id"_L1, kUser}, {"created_at"_L1, qint64(1700000000000) + id.size()}};
}

// What the composer would receive.
struct FakeHost {
    // The callbacks capture this object, so it has to outlive the panels using them. In the
    // fixture it is declared before the window that holds them and is therefore destroyed after
    // it.
    QStringList emojis;
    QList<CustomEmoji> customs;
    QList<CustomEmoji> stickers;
    QList<GifResult> gifs;

    // Without GIFs that callback stays empty, which is how the panel learns to leave the tab out.
    EmojiPickerPanel::Callbacks callbacks(bool withGifs) {
        EmojiPickerPanel::Callbacks picks;
        picks.onEmojiSelected = [this](const QString& e) { emojis.append(e); };
        picks.onCustomEmojiSelected = [this](const CustomEmoji& e) { customs.append(e); };
        picks.onStickerSelected = [this](const CustomEmoji& e) { stickers.append(e); };
        if (withGifs)
            picks.onGifSelected = [this](const GifResult& g) { gifs.append(g); };
        return picks;
    }
};

// Keeps the order of the cells, so a test can compare both what is in a grid and where it stands.
QStringList keysOf(const QList<PickerCell>& cells) {
    QStringList out;
    for (const PickerCell& cell : cells)
        out.append(cell.key);
    return out;
}

class EmojiPickerPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        tokens_.token = kUser;
        http_ = std::make_unique<HttpService>(tokens_);
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        const QString base = stub_.url(fake::base::sticker).toString();
        emojis_ = std::make_unique<EmojiService>(*http_, *prefs_, base);
        repository_ = std::make_unique<EmojiRepositoryImpl>(
            base, [this] { return tokens_.getIdToken(); }, network_, *emojis_);
        bloc_ = std::make_unique<EmojiBloc>(*repository_, *emojis_);
        gifService_ = std::make_unique<GifService>(
            [] { return true; }, *prefs_,
            GifService::Config{stub_.url(fake::base::klipy).toString(), fake::GifsState::kTestKey}, &network_,
            clock_);
        gifRepository_ = std::make_unique<GifRepositoryImpl>(*gifService_);

        window_.resize(360, 700);
        // The expected texts, such as "Add Emoji" and "Recently Used", are English, so the
        // language is fixed here.
        new LocalizationScope(u"en", &window_);
        auto* layout = new QVBoxLayout(&window_);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator_ = new Navigator;
        layout->addWidget(navigator_);
        home_ = new QWidget;
        (new QVBoxLayout(home_))->setContentsMargins(0, 0, 0, 0);
        // The panels live inside a route of a navigator, as they would on a real screen. The
        // route's builder hands over the widget made above, so home_ can be used directly.
        navigator_->push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"home"_s, QVariant()},
                                                                [this] { return home_; }));
        window_.show();
        testing::spinUntil([] { return false; }, 20);
    }
    // The panel gets the fixture's objects directly. The fake clock among them lets a test step an
    // animation by exact amounts.
    PickerServices services() {
        PickerServices s;
        s.emojis = bloc_.get();
        s.gifs = gifRepository_.get();
        s.preferences = prefs_.get();
        s.clock = &clock_;
        s.language = u"en"_s;
        return s;
    }
    // Replaces the panel of an earlier call, so tabs and lists taken from that one are dead
    // afterwards. The short wait lets the new panel be laid out before sizes and cells are read.
    EmojiPickerPanel* open(bool withGifs, EmojiPickerPanel::Options options = {300, false, false}) {
        delete panel_;
        panel_ = new EmojiPickerPanel(host_.callbacks(withGifs), options, services(), home_);
        home_->layout()->addWidget(panel_);
        panel_->show();
        testing::spinUntil([] { return false; }, 20);
        return panel_;
    }
    // Adds to what the service already holds and then loads, so an empty list just loads what a
    // test seeded itself.
    void loadEmojis(std::initializer_list<QJsonObject> emojis) {
        for (const QJsonObject& e : emojis)
            stub_.state<fake::EmojisState>().emojis[e.value("id"_L1).toString()] = e;
        bloc_->add(LoadUserEmojis{});
        ASSERT_TRUE(testing::spinUntil([&] { return bloc_->state().status == EmojiStatus::loaded; }));
    }
    // Replaces the whole text in one change, unlike typing letter by letter, then gives the tab a
    // moment to follow.
    void type(PickerSearchField* field, const QString& text) {
        field->edit()->setText(text);
        testing::spinUntil([] { return false; }, 10);
    }

    // Destroyed from the last to the first: the window goes with its panels before the state
    // holder, repositories and services they point to.
    QTemporaryDir dir_;
    fake::FakeService stub_;
    testing::FakeIdTokenSource tokens_;
    QNetworkAccessManager network_;
    async::FakeClock clock_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<EmojiService> emojis_;
    std::unique_ptr<EmojiRepositoryImpl> repository_;
    std::unique_ptr<EmojiBloc> bloc_;
    std::unique_ptr<GifService> gifService_;
    std::unique_ptr<GifRepositoryImpl> gifRepository_;
    FakeHost host_;
    QWidget window_;
    Navigator* navigator_ = nullptr;
    QWidget* home_ = nullptr;
    EmojiPickerPanel* panel_ = nullptr;
};

TEST_F(EmojiPickerPanelTest, TabsByHostAndCompactFrames) {
    // open deletes the panel before it, so in the lines below panel_ is the one from the latest
    // call.
    EXPECT_EQ(open(false)->tabCount(), 2);
    EXPECT_FALSE(panel_->gifsTab());
    EXPECT_EQ(open(true)->tabCount(), 3);
    EXPECT_TRUE(panel_->gifsTab());
    EXPECT_TRUE(panel_->tabBarShown());
    EXPECT_TRUE(panel_->emojiTab()->toggleBarShown());

    // Of the tab's 152 px, the lower 52 do not fit into this panel.
    open(true, {100, true, false});
    EXPECT_FALSE(panel_->tabBarShown());
    EXPECT_FALSE(panel_->emojiTab()->toggleBarShown());
    EXPECT_EQ(panel_->emojiTab()->height(), 152) << "laid out 152 high, cut off at the bottom";
    EXPECT_EQ(panel_->height(), 100);
}

TEST_F(EmojiPickerPanelTest, EmojiSearchCustomFirstAndRecents) {
    // The search for "laugh" should find the first by part of its name; the second is there to be
    // left out.
    loadEmojis({wire(u"e1"_s, u"laughcat"_s), wire(u"e2"_s, u"dog"_s)});
    EmojiTab* tab = open(true)->emojiTab();
    type(tab->searchField(), u"   "_s);
    // The clear button goes by the raw text, so it shows for spaces although they start no search.
    EXPECT_TRUE(tab->searchField()->showsClear());
    EXPECT_FALSE(tab->searching()) << "spaces are no search";
    EXPECT_EQ(tab->shownView(), u"native"_s);

    type(tab->searchField(), u"zzzqqq"_s);
    EXPECT_EQ(tab->shownView(), u"none"_s);

    type(tab->searchField(), u"laugh"_s);
    EXPECT_EQ(tab->shownView(), u"results"_s);
    const QStringList keys = keysOf(tab->resultsGrid().cells());
    // How many standard emojis match depends on the emoji table, so only the first key and the
    // presence of one known emoji are checked.
    ASSERT_GE(keys.size(), 2);
    EXPECT_EQ(keys.first(), u"emoji-result-custom-e1"_s);
    EXPECT_TRUE(keys.contains(u"emoji-result-😂"_s));

    // Looked up by its text, because its place among the standard matches is not fixed by the
    // test.
    PickerCell joy;
    for (const PickerCell& cell : tab->resultsGrid().cells())
        if (cell.text == u"😂"_s)
            joy = cell;
    // Sends the grid's signal directly: this is about what a pick does, not about where the mouse
    // hits.
    Q_EMIT tab->resultsGrid().cellClicked(joy);
    EXPECT_EQ(host_.emojis, QStringList{u"😂"_s});
    EXPECT_EQ(EmojiRecents(prefs_.get()).texts().first(), u"😂"_s);
    // Read while the results are still showing, so the recents row has to be refreshed at the pick
    // and not on the way back.
    EXPECT_EQ(tab->nativeGrid().cells().first().text, u"😂"_s) << "the recent row shows it";

    // The first result is the custom emoji. It reaches the host through another callback and is
    // remembered by the state holder instead of the preferences.
    Q_EMIT tab->resultsGrid().cellClicked(tab->resultsGrid().cells().first());
    ASSERT_EQ(host_.customs.size(), 1);
    EXPECT_EQ(host_.customs.first().id, u"e1"_s);
    EXPECT_EQ(bloc_->state().recentEmojis().first().id, u"e1"_s);

    type(tab->searchField(), QString());
    EXPECT_EQ(tab->shownView(), u"native"_s);
}

TEST_F(EmojiPickerPanelTest, TheCategoryBarJumpsAndFollowsTheGrid) {
    EmojiTab* tab = open(false)->emojiTab();
    auto* list = tab->findChild<PaintedList*>(u"emoji-grid"_s);
    ASSERT_TRUE(list);
    EXPECT_EQ(tab->nativeGrid().sectionOfRow(0), u"recent-none"_s) << "no recents yet";
    EmojiCategoryBar* bar = tab->categoryBar();
    // Button 0 stands for the recents, so the button of a category is one further: button 8
    // belongs to category-7, button 2 to category-1.
    const auto slot = [bar](int index) { return bar->buttons().at(index)->geometry(); };
    EXPECT_EQ(bar->indicatorRect().left(), slot(0).left());
    EXPECT_EQ(bar->indicatorRect().bottom(), bar->height()) << "along the bar's bottom";

    tab->findChild<QToolButton*>(u"emoji-category-8"_s)->click();
    // The grid jumps at once; it is the indicator alone that takes time, as the next lines show.
    EXPECT_EQ(tab->nativeGrid().sectionOfRow(list->visibleRange()->first), u"category-7"_s);
    // The indicator moves there in 300 ms.
    EXPECT_EQ(bar->indicatorRect().left(), slot(0).left());
    clock_.advance(150);
    // Halfway in time, the indicator only has to be well clear of both ends, so the check does not
    // depend on the shape of the movement.
    EXPECT_GT(bar->indicatorRect().left(), slot(1).left());
    EXPECT_LT(bar->indicatorRect().left(), slot(7).left());
    clock_.advance(150);
    EXPECT_EQ(bar->indicatorRect().left(), slot(8).left());

    // The other direction: the list is scrolled without touching the bar, and the checked button
    // has to follow.
    list->jumpTo(tab->nativeGrid().rowOfSection(u"category-1"_s));
    EXPECT_TRUE(tab->findChild<QToolButton*>(u"emoji-category-2"_s)->isChecked());
    EXPECT_FALSE(tab->findChild<QToolButton*>(u"emoji-category-8"_s)->isChecked());
    clock_.advance(EmojiCategoryBar::kIndicatorMs);
    EXPECT_EQ(bar->indicatorRect().left(), slot(2).left());

    // With the platform's no-animations setting it is there at once.
    PlatformMotion::setAnimationsDisabled(true);
    tab->findChild<QToolButton*>(u"emoji-category-5"_s)->click();
    EXPECT_EQ(bar->indicatorRect().left(), slot(5).left());
    // The setting is shared by the whole process and would stop animations in later tests. The
    // check above does not end the test when it fails, so this line is still reached.
    PlatformMotion::setAnimationsDisabled(false);
}

TEST_F(EmojiPickerPanelTest, APressedCustomEmojiIsHighlightedWithRoundedCorners) {
    loadEmojis({wire(u"e1"_s, u"laughcat"_s), wire(u"e2"_s, u"dog"_s)});
    EmojiTab* tab = open(false)->emojiTab();
    tab->setShowNative(false);
    ASSERT_EQ(tab->shownView(), u"custom"_s);
    auto* list = tab->findChild<PaintedList*>(u"emoji-custom-grid"_s);
    ASSERT_TRUE(list);
    // The cells need a finished layout before their rectangles can be read.
    testing::spinUntil([] { return false; }, 20);
    PickerCell first;
    for (const PickerCell& cell : tab->customGrid().cells())
        if (cell.emoji && cell.emoji->id == u"e1"_s)
            first = cell;
    const QRect box = tab->customGrid().cellRect(first.key).toAlignedRect();
    ASSERT_FALSE(box.isEmpty());
    // Grabs a fresh picture on each call, so the same two points can be compared before, during
    // and after the press.
    const auto pixelsAt = [&] {
        const QImage shot = list->viewport()->grab().toImage();
        // The picture may have more pixels than the widget has units: at a ratio of 2, the point
        // (10, 5) is pixel (20, 10).
        const qreal ratio = shot.devicePixelRatio();
        const auto at = [&](QPoint p) { return shot.pixelColor((QPointF(p) * ratio).toPoint()); };
        // In the 4 px margin around the picture: on the edge's middle, and in the very corner.
        return std::pair{at(QPoint(box.left() + 1, box.center().y())), at(box.topLeft())};
    };
    // Taken before the press as the reference for both points.
    const auto [edgeBefore, cornerBefore] = pixelsAt();

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(box.center()),
                      list->viewport()->mapToGlobal(QPointF(box.center())), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent returns when the event has been handled, so the pressed state can be pictured
    // straight away.
    QCoreApplication::sendEvent(list->viewport(), &press);
    const auto [edgePressed, cornerPressed] = pixelsAt();
    EXPECT_NE(edgePressed, edgeBefore) << "the pressed cell is highlighted";
    EXPECT_EQ(cornerPressed, cornerBefore) << "but not in its rounded-off corner";

    // No button is held any more at a release, so the set of held buttons is empty while the
    // changed one is still the left.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(box.center()),
                        list->viewport()->mapToGlobal(QPointF(box.center())), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &release);
    EXPECT_EQ(pixelsAt().first, edgeBefore) << "and no longer once released";
    // Press and release together make exactly one pick.
    ASSERT_EQ(host_.customs.size(), 1);
    EXPECT_EQ(host_.customs.first().id, u"e1"_s);
}

TEST_F(EmojiPickerPanelTest, TheAddTileAndCustomEmojisTellWhatTheyAreOnHover) {
    loadEmojis({wire(u"e1"_s, u"laughcat"_s)});
    EmojiTab* tab = open(false)->emojiTab();
    tab->setShowNative(false);
    auto* list = tab->findChild<PaintedList*>(u"emoji-custom-grid"_s);
    ASSERT_TRUE(list);
    testing::spinUntil([] { return false; }, 20);
    // Sends the tooltip event itself, which saves waiting for the hover delay, and reads back the
    // text Qt is showing.
    const auto tipAt = [&](const QString& key) {
        const QPoint at = tab->customGrid().cellRect(key).center().toPoint();
        QHelpEvent hover(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list->viewport(), &hover);
        return QToolTip::text();
    };
    EXPECT_EQ(tipAt(u"emoji-add"_s), u"Add Emoji"_s);
    EXPECT_EQ(tipAt(u"emoji-custom-e1"_s), u":laughcat:"_s);
}

TEST_F(EmojiPickerPanelTest, EmojisWithSkinTonesCarryAGreyCornerMark) {
    // One recent emoji that has skin tones and one that has none, so both kinds of cell stand in
    // the same picture.
    EmojiRecents(prefs_.get()).add(u"👍"_s);
    EmojiRecents(prefs_.get()).add(u"😀"_s);
    EmojiTab* tab = open(false)->emojiTab();
    auto* list = tab->findChild<PaintedList*>(u"emoji-grid"_s);
    ASSERT_TRUE(list);
    testing::spinUntil([] { return false; }, 20);
    std::optional<PickerCell> toned, plain;
    for (const PickerCell& cell : tab->nativeGrid().cells()) {
        if (cell.key == u"recent:👍"_s)
            toned = cell;
        if (cell.key == u"recent:😀"_s)
            plain = cell;
    }
    ASSERT_TRUE(toned && plain);
    EXPECT_TRUE(toned->tones);
    EXPECT_FALSE(plain->tones);

    const QImage shot = list->viewport()->grab().toImage();
    const auto cornerOf = [&](const PickerCell& cell) {
        const QRectF box = tab->nativeGrid().cellRect(cell.key);
        // Measured inwards from the lower right corner, so the point falls inside the small mark.
        const QPointF inMark = box.bottomRight() - QPointF(3.5, 3.5);
        return shot.pixelColor((inMark * shot.devicePixelRatio()).toPoint());
    };
    const QColor mark = cornerOf(*toned);
    // Leaves room for smoothed edges: red may lie between 134 and 182, and blue within 6 of it,
    // which rules out a tinted colour.
    EXPECT_NEAR(mark.red(), 0x9E, 24) << mark.name().toStdString();
    EXPECT_NEAR(mark.red(), mark.blue(), 6) << "grey";
    EXPECT_NE(cornerOf(*plain), mark);
}

TEST_F(EmojiPickerPanelTest, AHeldTonedEmojiOffersItsTonesSideBySide) {
    EmojiRecents(prefs_.get()).add(u"👍"_s);
    EmojiTab* tab = open(false)->emojiTab();
    testing::spinUntil([] { return false; }, 20);
    std::optional<PickerCell> toned;
    for (const PickerCell& cell : tab->nativeGrid().cells()) {
        if (cell.key == u"recent:👍"_s)
            toned = cell;
    }
    ASSERT_TRUE(toned);
    // A made-up rectangle, not the real cell's. The strip has to place itself by what it is
    // handed: centred on x = 219 and with its last row at y = 299.
    const QRect anchor(QPoint(200, 300), QSize(40, 40));
    Q_EMIT tab->nativeGrid().cellMenu(*toned, anchor);
    auto* strip = tab->findChild<EmojiToneStrip*>(u"emoji-tones"_s);
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->variants().size(), 6) << "the plain emoji and five tones";
    EXPECT_EQ(strip->variants().first(), u"👍"_s);
    for (int i = 1; i < strip->variants().size(); ++i) {
        EXPECT_EQ(strip->cellRect(i).top(), strip->cellRect(0).top()) << "one row";
        // QRect::right() is the last column inside the rectangle, so the neighbour starts one
        // after it.
        EXPECT_EQ(strip->cellRect(i).left(), strip->cellRect(i - 1).right() + 1) << "side by side";
    }
    EXPECT_NEAR(strip->geometry().center().x(), anchor.center().x(), 1) << "centred over the held cell";
    EXPECT_EQ(strip->geometry().bottom() + 1, anchor.top()) << "standing on it";

    // White surface whatever the theme; the tone chosen with the keys on grey; Enter picks it.
    for (int i = 0; i < 3; ++i) {
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(strip, &right);
    }
    // Three steps end on index 2, so nothing is highlighted at first and the first key press goes
    // to index 0.
    EXPECT_EQ(strip->highlighted(), 2);
    const QImage shot = strip->grab().toImage();
    const auto at = [&](QPoint p) {
        return shot.pixelColor((QPointF(p) * shot.devicePixelRatio()).toPoint());
    };
    EXPECT_EQ(at(strip->cellRect(0).topLeft() + QPoint(2, 2)), QColor(Qt::white));
    EXPECT_EQ(at(strip->cellRect(2).topLeft() + QPoint(5, 5)), QColor(0xE0, 0xE0, 0xE0));
    // Turns null when the strip is deleted, so the end of the strip can be seen without touching
    // freed memory.
    const QPointer<EmojiToneStrip> alive(strip);
    // Copied now, because the strip is on its way out once Enter has been handled.
    const QString chosen = strip->variants().at(2);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(strip, &enter);
    EXPECT_EQ(host_.emojis, QStringList{chosen});
    // The strip may be deleted a little later than the key press, so it gets up to 200 ms.
    testing::spinUntil([&] { return alive.isNull(); }, 200);
    EXPECT_TRUE(alive.isNull()) << "closed and gone";
    EXPECT_EQ(EmojiRecents(prefs_.get()).texts().first(), u"👍"_s) << "the recents keep the plain emoji";
}

TEST_F(EmojiPickerPanelTest, CustomSectionEmptyEvenOnError) {
    // Makes the list request answer with status 500, which puts the state holder into its error
    // state with no emojis loaded.
    stub_.script(u"GET"_s, fake::base::sticker + "/emojis/me"_L1, {fake::Step::status(500)});
    bloc_->add(LoadUserEmojis{});
    ASSERT_TRUE(testing::spinUntil([&] { return bloc_->state().status == EmojiStatus::error; }));
    EmojiTab* tab = open(false)->emojiTab();
    tab->setShowNative(false);
    EXPECT_EQ(tab->shownView(), u"custom-empty"_s);
    EXPECT_TRUE(window_.findChild<QPushButton*>(u"emoji-manage"_s));
}

TEST_F(EmojiPickerPanelTest, TheStickersScrollPlaceIsKeptByTheEnclosingScreen) {
    // Enough stickers to make the list longer than the panel; a list that fits could not be
    // scrolled and would stay at 0.
    for (int i = 0; i < 60; ++i)
        stub_.state<fake::EmojisState>().emojis[u"s%1"_s.arg(i)] =
            wire(u"s%1"_s.arg(i), u"sticker%1"_s.arg(i));
    bloc_->add(LoadUserEmojis{});
    ASSERT_TRUE(testing::spinUntil([&] { return bloc_->state().status == EmojiStatus::loaded; }));
    // As the composer does: every opening in a wrapper of its own, inside the same screen.
    const auto openWrapped = [this] {
        auto* wrapper = new QWidget(home_);
        (new QVBoxLayout(wrapper))->setContentsMargins(0, 0, 0, 0);
        auto* panel = new EmojiPickerPanel(host_.callbacks(false), {300, false, false}, services(), wrapper);
        panel->setObjectName(u"emoji-picker-panel"_s);
        wrapper->layout()->addWidget(panel);
        home_->layout()->addWidget(wrapper);
        wrapper->show();
        testing::spinUntil([] { return false; }, 30);
        return std::pair{wrapper, panel};
    };
    auto [wrapper, panel] = openWrapped();
    // Available before its tab is shown, since the panel builds its tabs at opening.
    PaintedList* list = panel->stickersTab()->sectionsList();
    panel->setCurrentTab(1);
    testing::spinUntil([] { return false; }, 20);
    list->setOffset(120);
    // Read back instead of assumed to be 120, as the list may settle on another value; the
    // reopened one is compared with this.
    const double kept = list->offset();
    ASSERT_GT(kept, 0);
    // Takes the panel and its list along, so the place can only come back from something outside
    // them.
    delete wrapper;

    // Opened again on the emoji tab: the stickers are where they were once their tab shows.
    auto [again, reopened] = openWrapped();
    reopened->setCurrentTab(1);
    // The place is restored once the tab is showing and laid out, which needs a moment.
    testing::spinUntil([] { return false; }, 30);
    EXPECT_EQ(reopened->stickersTab()->sectionsList()->offset(), kept);
    delete again;
}

TEST_F(EmojiPickerPanelTest, StickerSections) {
    loadEmojis({wire(u"a"_s, u"alpha"_s), wire(u"b"_s, u"beta"_s), wire(u"c"_s, u"gamma"_s),
                wire(u"d"_s, u"delta"_s)});
    StickersTab* tab = open(false)->stickersTab();
    EXPECT_EQ(keysOf(tab->sectionsGrid().cells()),
              (QStringList{u"sticker-all-a"_s, u"sticker-all-b"_s, u"sticker-all-c"_s, u"sticker-all-d"_s,
                           u"sticker-add"_s}))
        << "no headers without recents or favourites";
    EXPECT_EQ(tab->sectionsGrid().rowOfSection(u"head-all"_s), -1);

    // The last one marked comes first, so the recents read d, c, b, and a drops out because three
    // are shown.
    for (const char* id : {"a", "b", "c", "d"})
        bloc_->add(MarkRecentlyUsed{QString::fromLatin1(id)});
    // d is now a recent, a favourite and part of the full list, so its star is expected in all
    // three sections.
    bloc_->add(ToggleFavorite{u"d"_s});
    testing::spinUntil([] { return false; }, 10);
    QStringList stars;
    for (const PickerCell& cell : tab->sectionsGrid().cells())
        if (cell.favorite)
            stars.append(cell.key);
    EXPECT_EQ(stars, (QStringList{u"sticker-recent-d"_s, u"sticker-favorite-d"_s, u"sticker-all-d"_s}));
    const QStringList keys = keysOf(tab->sectionsGrid().cells());
    EXPECT_EQ(keys.mid(0, 3),
              (QStringList{u"sticker-recent-d"_s, u"sticker-recent-c"_s, u"sticker-recent-b"_s}));
    EXPECT_GE(tab->sectionsGrid().rowOfSection(u"head-all"_s), 0);

    Q_EMIT tab->sectionsGrid().cellClicked(tab->sectionsGrid().cells().first());
    ASSERT_EQ(host_.stickers.size(), 1);
    EXPECT_EQ(host_.stickers.first().id, u"d"_s);

    type(tab->searchField(), u"zz"_s);
    EXPECT_EQ(tab->shownView(), u"none"_s);
    // Matches inside the name: beta and delta contain "ta", alpha and gamma do not.
    type(tab->searchField(), u"ta"_s);
    EXPECT_EQ(tab->shownView(), u"found"_s);
    EXPECT_EQ(keysOf(tab->foundGrid().cells()), (QStringList{u"sticker-found-b"_s, u"sticker-found-d"_s}))
        << "no add tile in the found grid";
}

TEST_F(EmojiPickerPanelTest, GifsTabShowsTrendingThenASearchAndSendsThePick) {
    GifsTab* tab = open(true)->gifsTab();
    ASSERT_TRUE(tab);
    ASSERT_TRUE(testing::spinUntil([&] { return tab->shownView() == u"grid"_s; }));
    // With no query, everything in the local catalogue is listed.
    EXPECT_EQ(tab->grid().cells().size(), qsizetype(stub_.state<fake::GifsState>().catalogue.size()));

    type(tab->searchField(), u"cat"_s);
    // Trending already filled the grid, so the number of cells, not the view, tells that the
    // search has answered.
    ASSERT_TRUE(testing::spinUntil([&] { return tab->grid().cells().size() == 4; }));
    EXPECT_EQ(tab->grid().cells().first().key, u"gif-cat-wave"_s);

    Q_EMIT tab->grid().cellClicked(tab->grid().cells().first());
    ASSERT_EQ(host_.gifs.size(), 1);
    EXPECT_EQ(host_.gifs.first().id, u"cat-wave"_s);
    EXPECT_FALSE(host_.gifs.first().previewUrl.isEmpty());

    // Set before typing, so the search for "dog" is the request that fails.
    stub_.state<fake::GifsState>().failStatus = 500;
    type(tab->searchField(), u"dog"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return tab->shownView() == u"error"_s; }));
    // The service has to answer again before the button is clicked, or the retry would fail as
    // well.
    stub_.state<fake::GifsState>().failStatus = 0;
    window_.findChild<QPushButton*>(u"gif-retry"_s)->click();
    ASSERT_TRUE(testing::spinUntil([&] { return tab->shownView() == u"grid"_s; }));
    EXPECT_EQ(tab->grid().cells().first().key, u"gif-dog-run"_s) << "the retry searched the same query";
}

TEST_F(EmojiPickerPanelTest, SearchOverlayOffersEightAndRecordsThePick) {
    // Ten names match "cat", two more than the overlay shows.
    for (int i = 1; i <= 10; ++i)
        stub_.state<fake::EmojisState>().emojis[u"c%1"_s.arg(i)] = wire(u"c%1"_s.arg(i), u"cat%1"_s.arg(i));
    // Seeds nothing more and loads the ten from above.
    loadEmojis({});
    CustomEmoji picked;
    EmojiSearchOverlay overlay(
        u"cat"_s, [&](const CustomEmoji& e) { picked = e; }, home_, bloc_.get(), emojis_.get(), &clock_);
    EXPECT_EQ(overlay.shown().size(), 8);
    EXPECT_EQ(overlay.heading(), u"Emojis matching \"cat\""_s);
    // The card is at most 320 × 260; the widget holds its elevation shadow around it, falling below.
    const QMargins room = EmojiSearchOverlay::shadowRoom();
    EXPECT_GT(room.bottom(), room.top());
    // The widget is larger than the card by the room for the shadow on all sides, so whoever
    // places it has to allow for that.
    EXPECT_EQ(overlay.sizeHint(), overlay.card().size().grownBy(room));
    EXPECT_LE(overlay.card().height(), EmojiSearchOverlay::kMaxHeight);
    EXPECT_EQ(overlay.card().width(), EmojiSearchOverlay::kWidth);
    overlay.resize(overlay.sizeHint());
    const QImage shot = overlay.grab().toImage();
    const QRect card = overlay.card();
    // Compares the opacity 4 px outside the card below and above it, both in the middle of its
    // width, away from the corners.
    const int below = shot.pixelColor(card.center().x(), card.bottom() + 4).alpha();
    const int above = shot.pixelColor(card.center().x(), card.top() - 4).alpha();
    EXPECT_GT(below, 0) << "a shadow under the card";
    EXPECT_GT(below, above) << "the light comes from above";
    EXPECT_EQ(shot.pixelColor(card.center()).alpha(), 255) << "the card itself is solid";
    // A copy, since picking changes the recents and may reorder what the overlay lists.
    const CustomEmoji third = overlay.shown().at(2);
    overlay.select(2);
    EXPECT_EQ(picked.id, third.id);
    // The pick has to arrive both in the service's list of recent ids and in the state holder,
    // which other views read.
    EXPECT_EQ(emojis_->recentIds().first(), third.id);
    EXPECT_EQ(bloc_->state().recentEmojis().first().id, third.id);

    // An empty query lists the recents instead of matches, so a new overlay shows the pick just
    // made.
    EmojiSearchOverlay recent(QString(), {}, home_, bloc_.get(), emojis_.get(), &clock_);
    EXPECT_EQ(recent.heading(), u"Recently Used"_s);
    EXPECT_EQ(recent.shown().first().id, third.id) << "the next empty query lists it first";

    EmojiSearchOverlay nothing(u"zebra"_s, {}, home_, bloc_.get(), emojis_.get(), &clock_);
    EXPECT_TRUE(nothing.shown().isEmpty());
    // With no match the size is zero, so the overlay takes up no room and no empty card appears.
    EXPECT_EQ(nothing.sizeHint(), QSize(0, 0));
}

}  // namespace
}  // namespace zt
