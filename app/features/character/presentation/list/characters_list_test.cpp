// The characters list: the search, sorts and letter sections as a table of names; the column count at
// the widths where it changes; the shown order with a collapsed folder; the screen on the stand-in
// with folders (the rows, the drops each target takes and refuses, the gaps of a folder drag, the
// 50-folder limit before the name dialog, the hold that starts a drag); the reveal of a new character
// (a search that hides it is cleared, at most 12 frames of trying, the tint cleared at 4 s) on a fake
// clock; the new-character flow behind the slot gate; cards wearing the border and effect the catalogue
// knows; a folder's mosaic of its first three members; a held card during a search.

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "core/cosmetics/cosmetics_catalog.h"
#include "core/layout/content_box.h"
#include "core/services/media_service.h"
#include "core/services/testing/quiet_chat_apis.h"
#include "core/utils/haptics.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/dressed_views.h"
#include "core/widgets/kept_pixels.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/search_field.h"
#include "features/character/data/services/character_services.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/list/characters_list_rows.h"
#include "features/character/presentation/list/characters_list_screen.h"
#include "features/character/testing/character_stand_in.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "testing/fake_service/media_state.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Plain tests call the list's ordering and sizing functions on one fixed set of names, while the
// fixture tests put a real screen, bloc and folders service over an in-memory server. A fixture
// test seeds characters, folders, catalogue or media first and then calls open(), because the
// screen is given those objects as they are at that moment. After that two kinds of time matter:
// holds, frames and tints move only when the test advances the fake clock, while requests and
// coroutines finish only when the event loop is spun or awaited. Checks read the list's model
// rows, the folders service and the recorded haptics more often than pixels.
Character named(const QString& id, const QString& name, int createdDay = 1, int updatedDay = 1,
                std::optional<QString> description = std::nullopt) {
    Character c;
    c.id = id;
    c.name = name;
    c.description = std::move(description);
    c.createdAt = QDateTime(QDate(2026, 1, createdDay), QTime(12, 0), Qt::UTC);
    c.updatedAt = QDateTime(QDate(2026, 2, updatedDay), QTime(12, 0), Qt::UTC);
    return c;
}

// Cutting characters down to their ids lets one comparison check both membership and order, and a
// failure prints something readable.
QStringList idsOf(const QList<Character>& characters) {
    QStringList ids;
    for (const Character& c : characters) {
        ids.append(c.id);
    }
    return ids;
}

// The created days and the updated days are all different within each set, so both time sorts have
// exactly one right answer. Only Bob has a description, which lets a search hit be traced to that
// field. The list is static, so the returned reference stays valid.
const QList<Character>& awkwardNames() {
    static const QList<Character> names{named(u"emile"_s, u"Émile"_s, 3, 6),
                                        named(u"adam"_s, u"adam"_s, 5, 2),
                                        named(u"bob"_s, u"Bob"_s, 1, 9, u"a builder"_s),
                                        named(u"7up"_s, u"7up"_s, 4, 4),
                                        named(u"zed"_s, u"!Zed"_s, 2, 1),
                                        named(u"blank"_s, QString(), 6, 3),
                                        named(u"dots"_s, u"..."_s, 7, 5)};
    return names;
}

// The section key passes over leading symbols but not digits: "!Zed" lands in Z while "7up" lands
// in "#". Accents are not folded and other alphabets get no letter, so "Émile" and "Щука" both go
// to "#".
TEST(CharactersListOrder, SectionsAndSortsOfAwkwardNames) {
    const struct {
        const char* name;
        QString section;
    } sections[] = {{"Émile", u"#"_s}, {"adam", u"A"_s}, {"Bob", u"B"_s}, {"7up", u"#"_s},
                    {"!Zed", u"Z"_s},  {"", u"#"_s},     {"...", u"#"_s}, {"Щука", u"#"_s}};
    for (const auto& row : sections) {
        EXPECT_EQ(characterSectionKey(QString::fromUtf8(row.name)), row.section) << row.name;
    }
    // Grouping takes the list already sorted by name and keeps that order within a section. Émile
    // sorts between Bob and !Zed in the flat order, yet the "#" section pulls it out and places it
    // after 7up.
    const QList<Character> byName = filterAndSortCharacters(awkwardNames(), {}, CharacterSortBy::name);
    QStringList shown;
    for (const CharacterLetterSection& s : groupByAlphabet(byName)) {
        shown.append(s.key + u":"_s + idsOf(s.characters).join(u","_s));
    }
    // Sections A to Z, then "#" in the name order (the blank and the symbol-only names sort by their
    // whole text, before digits and letters).
    EXPECT_EQ(shown, QStringList({u"A:adam"_s, u"B:bob"_s, u"Z:zed"_s, u"#:blank,dots,7up,emile"_s}));
    // Newest first: dots was created on day 7 and leads, bob on day 1 and comes last.
    EXPECT_EQ(idsOf(filterAndSortCharacters(awkwardNames(), {}, CharacterSortBy::createdAt)),
              QStringList({u"dots"_s, u"blank"_s, u"adam"_s, u"7up"_s, u"emile"_s, u"zed"_s, u"bob"_s}));
    // The same rule on the other date: bob was updated on day 9 and leads, zed on day 1 and ends
    // the list.
    EXPECT_EQ(idsOf(filterAndSortCharacters(awkwardNames(), {}, CharacterSortBy::updatedAt)),
              QStringList({u"bob"_s, u"emile"_s, u"dots"_s, u"7up"_s, u"blank"_s, u"adam"_s, u"zed"_s}));
    // Seven characters must give seven entries, so even one added letter header would fail this.
    EXPECT_EQ(inSections(filterAndSortCharacters(awkwardNames(), {}, CharacterSortBy::updatedAt),
                         CharacterSortBy::updatedAt)
                  .size(),
              awkwardNames().size())
        << "no sections for the time sorts";
}

// The blank query trims to nothing and matches all seven in name order. "ÉMI" finds Émile, so case
// is ignored beyond ASCII, but "emi" does not, so the accent counts. " builder " is trimmed and
// found only in Bob's description.
TEST(CharactersListOrder, SearchIsTrimmedCaseBlindAndReadsDescriptions) {
    const struct {
        QString query;
        QStringList ids;
    } cases[] = {{u"   "_s, {u"blank"_s, u"dots"_s, u"7up"_s, u"adam"_s, u"bob"_s, u"emile"_s, u"zed"_s}},
                 {u"ÉMI"_s, {u"emile"_s}},
                 {u"emi"_s, {}},
                 {u" builder "_s, {u"bob"_s}},
                 {u"zed"_s, {u"zed"_s}},
                 {u"nobody"_s, {}}};
    for (const auto& c : cases) {
        EXPECT_EQ(idsOf(filterAndSortCharacters(awkwardNames(), c.query, CharacterSortBy::name)), c.ids)
            << c.query.toStdString();
    }
    // This check looks at the untrimmed text, unlike the matching above. The screen test that sets
    // a single space as its query relies on it to get the flat search view without hiding anyone.
    EXPECT_TRUE(isCharacterSearch(u"   "_s)) << "spaces are a search, though they match everyone";
}

// Both thresholds are probed on either side, at 831 and 832 and at 1231 and 1232. The widths 300
// and 4000 show that the count stays between one and three.
TEST(CharactersListOrder, ColumnsChangeAt832And1232) {
    const struct {
        double width;
        int columns;
    } cases[] = {{300, 1}, {831, 1}, {832, 2}, {1231, 2}, {1232, 3}, {4000, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(characterColumnsIn(c.width), c.columns) << c.width;
    }
    // The column itself steps from 720 to 1040 at a window of 1200. By the table above, 720 holds
    // one column of cards and 1040 holds two.
    EXPECT_EQ(CharactersListScreen::contentWidthFor(1199), 720);
    EXPECT_EQ(CharactersListScreen::contentWidthFor(1200), 1040);
    // With a 720 column in a 1000 window the side margin is (1000 - 720) / 2 = 140. A button 150
    // wide therefore starts at 694 and ends at 844, which is 16 inside the column's right edge at
    // 860. With the last argument true it is mirrored and starts at 156.
    const ContentFabLocation fab{720};
    EXPECT_EQ(fab.leftFor(1000, 150, 16, false), 1000 - 150 - 16 - 140);
    EXPECT_EQ(fab.leftFor(1000, 150, 16, true), 16 + 140);
    EXPECT_EQ(fab.leftFor(600, 150, 16, false), 600 - 150 - 16) << "no inset when the window is narrower";
}

// Members are shown in the list's sort order, not the stored one, so adam precedes zed. The id
// "gone" matches no character and is dropped, and bob disappears with his collapsed folder instead
// of falling through to the unfiled ones.
TEST(CharactersListOrder, ShownOrderSkipsCollapsedFolders) {
    ChatFolderSet set;
    set.folders = {ChatFolder{u"f1"_s, u"Open"_s, {u"zed"_s, u"adam"_s, u"gone"_s}},
                   ChatFolder{u"f2"_s, u"Shut"_s, {u"bob"_s}}};
    EXPECT_EQ(charactersShownOrder(awkwardNames(), {}, CharacterSortBy::name, set, {u"f2"_s}),
              QStringList({u"adam"_s, u"zed"_s, u"blank"_s, u"dots"_s, u"7up"_s, u"emile"_s}));
    // Bob is found although f2 is collapsed. The character with the id "blank" is not, because its
    // name is empty and ids are not searched.
    EXPECT_EQ(charactersShownOrder(awkwardNames(), u"b"_s, CharacterSortBy::name, set, {u"f2"_s}),
              QStringList({u"bob"_s}))
        << "a search ignores folders";
}

// Owns all that the screen points to. The screen receives raw pointers to these members, so it has
// to be gone before they are, and TearDown sees to that.
class CharactersListScreenTest : public ::testing::Test {
protected:
    // The four seeded names start with four different letters, so each unfiled card gets its own
    // letter section. Folders are loaded to the end here, which lets a test create or collapse
    // them before it calls open().
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The recorder is a global hook that captures this fixture, so TearDown must replace it
        // before the fixture dies.
        Haptics::setRecorder([this](Haptics::Kind k) { felt_.append(k); });
        world_.seed(u"c1"_s, u"Ada"_s);
        world_.seed(u"c2"_s, u"Bram"_s);
        world_.seed(u"c3"_s, u"Cleo"_s);
        world_.seed(u"c4"_s, u"Dov"_s);
        bloc_ = std::make_unique<CharacterBloc>(*world_.cache, *world_.repository);
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"folders.json"_s));
        folders_ =
            std::make_unique<CharacterFoldersService>(std::make_unique<testing::QuietFoldersApi>(), *prefs_);
        testing::await(folders_->load(u"token-1"_s));
    }
    // The screen goes first, while the bloc and the folders service it uses are still alive;
    // deleting null is harmless for a test that never opened one. Then the bloc is given time to
    // leave its loading state, so that no reply arrives after it has been destroyed.
    void TearDown() override {
        Haptics::setRecorder({});
        delete screen_.data();
        testing::spinUntil([&] { return bloc_->state().status != CharacterStatus::loading; });
        // The condition is never true, so this spins the event loop for its full allowance and
        // lets work still in flight finish before the members go.
        testing::spinUntil([] { return false; }, 200);
    }

    // Builds the screen, puts it in the window and returns once the list page is up and laid out.
    // The default width of 900 gives a 720 column and so one card per row, which the row keys in
    // the tests count on. Set catalog_ and media_ before calling: whatever they hold now, null
    // included, is what the screen gets.
    CharactersListScreen* open(int width = 900) {
        CharactersListServices services;
        services.characters = bloc_.get();
        services.folders = folders_.get();
        services.clock = &world_.clock;
        services.media = media_.get();
        services.form.catalog = catalog_.get();
        services.form.characters = bloc_.get();
        services.form.repository = world_.repository.get();
        // Stands in for the character form: it notes which character was opened, or "new", and
        // closes at once. It returns no id even when it has made a character, so a reveal that
        // follows cannot have taken the id from this result.
        services.openForm = [this](QWidget*,
                                   std::optional<Character> c) -> QCoro::Task<std::optional<QString>> {
            opened_.append(c ? c->id : u"new"_s);
            // Acts out a character saved in the form: it is put on the server, a refresh is
            // requested, and the form closes only when the bloc lists it. Without the wait the
            // screen could look for the newcomer before it exists there.
            if (!c && makeOnOpen_) {
                world_.seed(*makeOnOpen_, u"Zora"_s);
                bloc_->add(CharacterRefreshRequested{});
                testing::spinUntil([&] {
                    for (const Character& ch : bloc_->state().characters) {
                        if (ch.id == *makeOnOpen_) {
                            return true;
                        }
                    }
                    return false;
                });
            }
            co_return std::nullopt;
        };
        services.slotGate = [this](QWidget*) -> QCoro::Task<bool> {
            ++gateAsked_;
            co_return gateAnswer_;
        };
        int next = 0;
        // The counter lives inside the lambda, which is why it is mutable. Ids run new-0, new-1
        // and so on, and start again with each open().
        services.newFolderId = [next]() mutable -> QString { return u"new-"_s + QString::number(next++); };
        // The window gets its size before the screen is made, so the first layout already uses the
        // column count the test asks for.
        window_.window()->resize(width, 700);
        screen_ = new CharactersListScreen(std::move(services));
        // Inserting the widget in the layout hands it to the window as parent; the fixture keeps
        // only a QPointer, which turns null when the screen is deleted.
        static_cast<QVBoxLayout*>(window_.home()->layout())->insertWidget(0, screen_, 1);
        EXPECT_TRUE(testing::spinUntil([&] { return screen_->shownPage() == u"list"_s; }));
        screen_->list()->layoutNow();
        return screen_;
    }

    // A key carries both the kind of row and its id, so one comparison of strings checks headers,
    // gaps, folders and cards in their order.
    QStringList rowKeys() const {
        QStringList keys;
        for (const PaintedRow& row : screen_->list()->model()->rows()) {
            keys.append(row.key);
        }
        return keys;
    }

    // Both requests are awaited, so the folder and its members are in place when this returns. An
    // empty member list sends no second request.
    void addFolder(const QString& id, const QString& name, QStringList members = {}) {
        testing::await(folders_->create(id, name));
        if (!members.isEmpty()) {
            testing::await(folders_->addChats(id, members, u"sheet"_s));
        }
    }

    // Lays the list out first, because a point is only good for the rows as they stand now. Ask
    // again after rows change or a drag begins. A missing row fails the test but yields the
    // origin, so the test goes on without reading an empty optional.
    QPointF pointOf(const QString& rowKey) {
        screen_->list()->layoutNow();
        const std::optional<QPointF> at = screen_->pointOfRow(rowKey);
        EXPECT_TRUE(at.has_value()) << rowKey.toStdString();
        return at.value_or(QPointF());
    }

    // Declared first and so destroyed last: the bloc, the media service and the screen use its
    // cache, repository, HTTP client or clock.
    testing::CharacterStandIn world_;
    QTemporaryDir dir_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<CharacterBloc> bloc_;
    std::unique_ptr<CharacterFoldersService> folders_;
    // Null unless a test fills it before open(); the screen then works without a catalogue.
    std::unique_ptr<CosmeticsCatalog> catalog_;
    // The media service keeps company with this by pointer, so it is declared before media_ and
    // outlives it.
    dotenv::DotEnv env_;
    std::unique_ptr<MediaService> media_;
    testing::ControlsWindow window_;
    // The window's layout owns the screen, so this must not be a second owner.
    QPointer<CharactersListScreen> screen_;
    QList<Haptics::Kind> felt_;
    QStringList opened_;
    // When set, opening the form for a new character creates one with this id. It stays set until
    // reset, so a second opening would seed the same id again.
    std::optional<QString> makeOnOpen_;
    int gateAsked_ = 0;
    bool gateAnswer_ = true;
};

// The floating "New Character" button is as wide as its text in each language it is switched to
// while the list is open, and stays at the same margin from the corner.
TEST_F(CharactersListScreenTest, TheNewCharacterButtonFitsItsTextAfterALanguageChange) {
    open();
    auto* fab = screen_->findChild<QPushButton*>(u"new-character-fab"_s);
    ASSERT_NE(fab, nullptr);
    LocalizationScope* scope = LocalizationScope::nearest(screen_);
    ASSERT_NE(scope, nullptr);
    // QRect::right() is left + width - 1, so this is one more than the visible margin. That does
    // no harm, as it is only compared with the same expression later.
    const int right = screen_->width() - fab->geometry().right();
    for (const QString& language : {u"fr"_s, u"de"_s, u"en"_s}) {
        SCOPED_TRACE(language.toStdString());
        scope->setLanguage(language);
        // The width catches up with the new text some time after the language changes, so it is
        // waited for. The check on the right edge below then shows that the button grew or shrank
        // on its left side.
        EXPECT_TRUE(testing::spinUntil([&] { return fab->width() >= fab->sizeHint().width(); }))
            << fab->text().toStdString() << ": " << fab->width() << " for " << fab->sizeHint().width();
        EXPECT_EQ(fab->text(), AppLocalizations::of(screen_).newCharacter());
        EXPECT_EQ(screen_->width() - fab->geometry().right(), right);
    }
}

TEST_F(CharactersListScreenTest, FoldersLayTheirMembersOutBeforeTheRest) {
    // The members are filed as c3, c1 but expected as c1, c3: a folder follows the list's sort,
    // not the order of filing.
    addFolder(u"f1"_s, u"Crew"_s, {u"c3"_s, u"c1"_s});
    addFolder(u"f2"_s, u"Shut"_s, {u"c2"_s});
    folders_->toggleCollapsed(u"f2"_s);
    open();
    EXPECT_FALSE(screen_->ticker()->animating()) << "nobody wears anything: the clock stands";
    EXPECT_EQ(screen_->columns(), 1) << "720 px of content hold one column";
    // Two folders give three gaps, one before each folder and one after the last. The collapsed
    // folder keeps its card but has no member rows, and D is the only letter section because Dov
    // is the only unfiled character.
    EXPECT_EQ(rowKeys(),
              QStringList({u"character-folder-gap-0"_s, u"character-folder-f1"_s, u"character-row-c1"_s,
                           u"character-row-c3"_s, u"character-folder-gap-1"_s, u"character-folder-f2"_s,
                           u"character-folder-gap-2"_s, u"unfiled-characters-header"_s,
                           u"character-section-D"_s, u"character-row-c4"_s, u"characters-list-end"_s}));
    EXPECT_EQ(screen_->shownOrder(), QStringList({u"c1"_s, u"c3"_s, u"c4"_s}));
    // Indexes 1 and 5 are the two folder cards in the row order checked above; a change to that
    // order moves them.
    const auto& card = dataAs<FolderRowCardData>(screen_->list()->model()->at(1));
    EXPECT_EQ(card.counts, u"2 characters"_s);
    const auto& shut = dataAs<FolderRowCardData>(screen_->list()->model()->at(5));
    EXPECT_EQ(shut.counts, u"1 character"_s);
    EXPECT_EQ(shut.chevronLabel, u"Show characters"_s);

    // A search is flat and names the folder of each filed card.
    screen_->setQuery(u" "_s);
    EXPECT_FALSE(rowKeys().contains(u"character-folder-f1"_s));
    const auto& first = dataAs<CharacterCardsRowData>(screen_->list()->model()->at(1));
    EXPECT_EQ(first.cards.first().folderName, u"In Crew"_s);
}

TEST_F(CharactersListScreenTest, ALargeWindowsBarLinesUpWithTheColumnAndTheCardsStandOnThePage) {
    open(1400);
    auto* bar = screen_->findChild<QWidget*>(u"characters-app-bar"_s);
    ASSERT_NE(bar, nullptr);
    auto* band = qobject_cast<ContentAppBar*>(bar->parentWidget());
    ASSERT_NE(band, nullptr) << "the bar is carried by the content app bar";
    QWidget* list = screen_->list();
    EXPECT_EQ(bar->width(), 1040) << "the large layout's column";
    EXPECT_EQ(bar->mapTo(screen_, QPoint()).x(), list->mapTo(screen_, QPoint()).x());
    EXPECT_EQ(bar->height(), 56);
    const QImage shot = screen_->grab().toImage();
    // The point (4, 28) lies in the side margin, as the 1040 column leaves 180 on each side of a
    // 1400 window, and at half the bar's height of 56. It can only show the band, not the bar.
    EXPECT_EQ(shot.pixelColor(4, 28).name(), band->bandColor().name()) << "the band reaches the window's edge";
    // Below the last card: the list shows the page, as the margin beside the column does.
    const QPoint under = list->mapTo(screen_, QPoint(list->width() / 2, list->height() - 120));
    EXPECT_EQ(shot.pixelColor(under).name(), shot.pixelColor(4, under.y()).name());

    // A window of 1000 is below the 1200 step, so the column must shrink to 720. The wait's result
    // is not checked here, since the expectations after it report the same failure with the actual
    // width.
    window_.window()->resize(1000, 700);
    testing::spinUntil([&] { return list->width() == 720; }, 2000);
    EXPECT_EQ(bar->width(), band->width()) << "below a large window the bar is the plain bar";
    EXPECT_EQ(list->width(), 720) << "and the column the smaller layout's";
}

TEST_F(CharactersListScreenTest, AFolderMosaicShowsItsFirstThreeMembersPicturesResolved) {
    // Ada's picture address is remembered, Bram's is read from the media service, Cleo has none.
    env_.loadFromString(u"MEDIA_API_URL="_s + world_.stub.url(fake::base::media).toString());
    media_ = std::make_unique<MediaService>(*world_.http, *prefs_, &world_.clock, &env_);
    // A remembered address is there for the first build of the card, while Bram's arrives later
    // and has to trigger another one.
    media_->remember(MediaObject{u"img-ada"_s, u"https://cdn.example/ada.png"_s, MediaStatus::active, {}});
    world_.characters().byId[u"c1"_s].insert("avatar_image_id", u"img-ada"_s);
    world_.characters().byId[u"c2"_s].insert("avatar_image_id", u"img-bram"_s);
    world_.stub.state<fake::MediaState>().images[u"img-bram"_s] = {};
    world_.stub.state<fake::MediaState>().cdnReady.insert(u"img-bram"_s);
    // Filed in reverse, so taking the first three as stored would show Dov, Cleo and Bram instead
    // of Ada, Bram and Cleo.
    addFolder(u"f1"_s, u"Crew"_s, {u"c4"_s, u"c3"_s, u"c2"_s, u"c1"_s});
    open();
    // Looks the row up again on each call, because the card is rebuilt when an address arrives and
    // earlier row data would stay as it was.
    auto mosaic = [&] {
        const qsizetype at = screen_->list()->model()->indexOf(u"character-folder-f1"_s);
        return dataAs<FolderRowCardData>(screen_->list()->model()->at(at));
    };
    // value(1) gives an empty string when the list is still too short, so polling is fine before
    // the pictures are there.
    ASSERT_TRUE(testing::spinUntil([&] { return !mosaic().pictures.value(1).isEmpty(); }, 5000))
        << "Bram's address is read and the card built again";
    EXPECT_EQ(mosaic().pictures.value(0), u"https://cdn.example/ada.png"_s);
    EXPECT_TRUE(mosaic().pictures.value(1).contains(u"img-bram"_s))
        << mosaic().pictures.value(1).toStdString();
    EXPECT_EQ(mosaic().pictures.value(2), QString()) << "Cleo has no picture";
    EXPECT_EQ(mosaic().pictures.size(), 3) << "the first three members in the list's order, not Dov";
    EXPECT_EQ(mosaic().initials, QStringList({u"A"_s, u"B"_s, u"C"_s}));
    QImage shot(screen_->list()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    screen_->list()->viewport()->render(&shot);  // a disc without a picture paints its initial
}

TEST_F(CharactersListScreenTest, DuringASearchAHeldCardOpensNothingAndARightClickTheMenu) {
    open();
    screen_->setQuery(u"a"_s);
    screen_->list()->layoutNow();
    const std::optional<QPointF> card = screen_->pointOfCard(u"c1"_s);
    ASSERT_TRUE(card.has_value());
    QWidget* viewport = screen_->list()->viewport();
    // Whatever menu opens is noted and closed at once.
    QStringList menus;
    // The timer is needed because the menu holds up the call that opens it: the right click below
    // returns only after this has closed the popup from within the menu's own event loop.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menus.append(popup->objectName());
            popup->close();
        }
    });
    closer.start(10);
    QMouseEvent press(QEvent::MouseButtonPress, *card, viewport->mapToGlobal(*card), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    // The fake clock passes the long-press time while the button is still down, which is what
    // makes this a hold and not a click.
    world_.clock.advance(PaintedList::kLongPressMs + 100);
    QMouseEvent release(QEvent::MouseButtonRelease, *card, viewport->mapToGlobal(*card), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    // Gives the closer several of its 10 ms ticks, so a menu that opened late would still be noted
    // before the check.
    testing::spinUntil([] { return false; }, 50);
    EXPECT_TRUE(menus.isEmpty()) << menus.join(u","_s).toStdString();
    EXPECT_FALSE(screen_->drag().has_value()) << "nothing is dragged during a search";

    QMouseEvent right(QEvent::MouseButtonPress, *card, viewport->mapToGlobal(*card), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &right);
    // Exactly one entry, so the hold before it added none and the right click opened the menu
    // once, for the card under the pointer.
    EXPECT_EQ(menus, QStringList({u"character-menu-c1"_s}));
}

TEST_F(CharactersListScreenTest, CardsWearWhatTheCatalogueKnows) {
    // Made before open(), which passes the pointer on; a catalogue made later would not reach the
    // screen.
    catalog_ = std::make_unique<CosmeticsCatalog>(
        QList<CosmeticItem>{{u"border.gold"_s, CosmeticKind::border, u"Gold"_s, 10},
                            {u"effect.sparkles"_s, CosmeticKind::avatarEffect, u"Sparkles"_s, 10}});
    world_.seed(u"c5"_s, u"Eve"_s).insert("border", u"border.gold"_s);
    world_.seed(u"c6"_s, u"Fay"_s).insert("border", u"border.gone"_s);
    world_.seed(u"c7"_s, u"Gil"_s).insert("avatar_effect", u"effect.sparkles"_s);
    open();
    // A missing row fails the expectation, and the index is then raised from -1 to 0 so that the
    // model is not read out of range. Taking the first card is enough because this width puts one
    // card in a row.
    auto cardOf = [&](const QString& id) {
        const qsizetype index = screen_->list()->model()->indexOf(u"character-row-"_s + id);
        EXPECT_GE(index, 0) << id.toStdString();
        return dataAs<CharacterCardsRowData>(screen_->list()->model()->at(std::max<qsizetype>(0, index)))
            .cards.first();
    };
    EXPECT_EQ(cardOf(u"c5"_s).border, u"border.gold"_s);
    EXPECT_EQ(cardOf(u"c6"_s).border, std::nullopt) << "an id the catalogue does not know is dropped";
    EXPECT_EQ(cardOf(u"c7"_s).avatarEffect, u"effect.sparkles"_s);
    EXPECT_EQ(cardOf(u"c1"_s).border, std::nullopt);
    EXPECT_TRUE(screen_->ticker()->animating()) << "worn art keeps the clock running";

    // A worn avatar's overlay reaches past the card row; a plain row keeps to its box.
    PaintedList* list = screen_->list();
    const PaintedRowDelegate* kind = list->delegateFor(CharacterCardsRow::kKind);
    RowLayoutContext at;
    at.width = 600;
    // Eve wears a border and Ada nothing, so the same delegate is asked for both outcomes. An
    // overhang that stayed at zero for Eve would let the art be cut off at the row's edge.
    for (const auto& [id, worn] : {std::pair{u"c5"_s, true}, std::pair{u"c1"_s, false}}) {
        const PaintedRow& row = list->model()->at(list->model()->indexOf(u"character-row-"_s + id));
        const std::shared_ptr<PaintedRowLayout> layout = kind->layout(row, at);
        EXPECT_EQ(kind->overhang(row, *layout).top() > 0, worn) << id.toStdString();
        EXPECT_EQ(kind->overhang(row, *layout).bottom() > 0, worn) << id.toStdString();
    }
    QImage shot(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    list->viewport()->render(&shot);  // paints the worn border and effect without failing

    // The face under the worn border is laid from its kept image, as it draws directly.
    list->jumpTo(list->model()->indexOf(u"character-row-c5"_s), 0.3);
    list->layoutNow();
    // The cast holds because the delegate was looked up by this very kind's key.
    KeptPixels& kept = static_cast<const CharacterCardsRowKind*>(kind)->keptPixels();
    const auto render = [&] {
        QImage image(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        // Both pictures start from the same opaque colour, so see-through edges blend with a known
        // background and can be compared channel by channel.
        image.fill(QColor(90, 140, 60));
        list->viewport()->render(&image);
        return image;
    };
    // The order matters: first a picture with keeping off as the reference, then one paint that
    // only marks the face as seen, then the one that bakes and lays it. Comparing after the second
    // paint would not test the kept image.
    kept.setKeeping(false);
    const QImage direct = render();
    kept.setKeeping(true);
    render();  // seen: the next paint bakes
    const int laid = kept.laid();
    const QImage fromKept = render();
    EXPECT_GE(kept.laid() - laid, 1) << "the face under the border";
    // Holds the largest difference in any channel of any pixel. The limit of 2 out of 255 leaves
    // room for rounding when an image is blended in two steps, but not for a shifted or missing
    // face.
    int most = 0;
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x) {
            const QRgb a = direct.pixel(x, y), b = fromKept.pixel(x, y);
            most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                             std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        }
    EXPECT_LE(most, 2);
}

TEST_F(CharactersListScreenTest, DropTargetsTakeOnlyWhatChangesSomething) {
    addFolder(u"f1"_s, u"Crew"_s, {u"c1"_s});
    addFolder(u"f2"_s, u"Other"_s);
    open();
    const QPointF crew = pointOf(u"character-folder-f1"_s);
    const QPointF other = pointOf(u"character-folder-f2"_s);
    const QPointF unfiled = pointOf(u"unfiled-characters-header"_s);

    // A card of Crew: not back onto Crew, onto Other and the unfiled header, with the unfile bar.
    screen_->dragStarted(CharacterDrag{u"c1"_s, u"f1"_s});
    EXPECT_FALSE(screen_->acceptingTargetAt(crew).has_value());
    EXPECT_EQ(screen_->acceptingTargetAt(other), u"folder-f2"_s);
    EXPECT_EQ(screen_->acceptingTargetAt(unfiled), u"unfiled"_s);
    EXPECT_TRUE(screen_->showsUnfileBar());
    felt_.clear();
    screen_->dragMoved(crew, {});
    EXPECT_TRUE(felt_.isEmpty()) << "a refused target plays nothing";
    // The second move stays on the same target, so it must not click again; the haptic belongs to
    // entering a target, not to moving over it.
    screen_->dragMoved(other, {});
    screen_->dragMoved(other, {});
    EXPECT_EQ(felt_, QList<Haptics::Kind>({Haptics::Kind::selectionClick})) << "entering once clicks once";
    // Ending with true drops on the target last moved over, here Other. The change goes through
    // the folders service, so the new folder is waited for.
    screen_->dragEnded(true);
    ASSERT_TRUE(testing::spinUntil([&] { return folders_->folders().folderOf(u"c1"_s)->id == u"f2"_s; }));
    EXPECT_EQ(felt_.last(), Haptics::Kind::lightImpact);

    // An unfiled card: no unfile bar, and the unfiled header refuses it.
    screen_->dragStarted(CharacterDrag{u"c2"_s, std::nullopt});
    EXPECT_FALSE(screen_->showsUnfileBar());
    // The points are looked up again because c1 has moved to Other and the rows below Crew are no
    // longer where they were.
    EXPECT_FALSE(screen_->acceptingTargetAt(pointOf(u"unfiled-characters-header"_s)).has_value());
    EXPECT_EQ(screen_->acceptingTargetAt(pointOf(u"character-folder-f1"_s)), u"folder-f1"_s);
    screen_->dragEnded(false);
    EXPECT_FALSE(folders_->folders().folderOf(u"c2"_s).has_value())
        << "a drag let go elsewhere changes nothing";
}

TEST_F(CharactersListScreenTest, AFolderDragOpensOnlyTheGapsAwayFromIt) {
    addFolder(u"f1"_s, u"One"_s);
    addFolder(u"f2"_s, u"Two"_s);
    addFolder(u"f3"_s, u"Three"_s);
    open();
    // Finds the gap by key each time, since its open flag changes as drags start and end.
    auto gapOpen = [&](int c) {
        const qsizetype index = screen_->list()->indexOf(u"character-folder-gap-"_s + QString::number(c));
        return dataAs<FolderGapData>(screen_->list()->model()->at(index)).open;
    };
    for (int c = 0; c <= 3; ++c) {
        EXPECT_FALSE(gapOpen(c)) << "no gaps without a folder drag";
    }
    screen_->dragStarted(CharacterDrag{u"c1"_s, std::nullopt});
    EXPECT_FALSE(gapOpen(0)) << "a card drag opens no gap";
    screen_->dragEnded(false);
    // Two stands second, between gaps 1 and 2. A drop in either would leave it where it is, so
    // only gaps 0 and 3 open.
    screen_->dragStarted(FolderDrag{u"f2"_s});
    EXPECT_EQ(QList<bool>({gapOpen(0), gapOpen(1), gapOpen(2), gapOpen(3)}),
              QList<bool>({true, false, false, true}));
    EXPECT_FALSE(screen_->acceptingTargetAt(pointOf(u"character-folder-f1"_s)).has_value())
        << "folder cards take no folder";
    // The fake clock has to pass the opening time and the list be laid out again, or the point for
    // gap 3 would be that of the closed gap.
    world_.clock.advance(200);  // the gaps open over 120 ms
    screen_->list()->layoutNow();
    screen_->dragMoved(pointOf(u"character-folder-gap-3"_s), {});
    EXPECT_EQ(screen_->hoverTarget(), u"gap-3"_s);
    screen_->dragEnded(true);
    // Gap 3 lies after the last folder, so the order becomes One, Three, Two.
    ASSERT_TRUE(testing::spinUntil([&] { return folders_->folders().folders.last().id == u"f2"_s; }));
}

TEST_F(CharactersListScreenTest, TheFiftyFirstFolderIsRefusedBeforeTheDialog) {
    // Fills the limit exactly, f0 to f49, so the next folder is the first one too many.
    for (int i = 0; i < 50; ++i) {
        testing::await(folders_->create(u"f"_s + QString::number(i), u"F"_s + QString::number(i)));
    }
    open();
    // The await comes back by itself, with no one there to answer a dialog; the result is empty
    // and the count below stays at 50.
    const std::optional<QString> made = testing::await(screen_->createFolder());
    EXPECT_FALSE(made.has_value());
    EXPECT_EQ(window_.topContent(), nullptr) << "no name dialog";
    EXPECT_TRUE(window_.said().contains(u"You can have up to 50 folders."_s))
        << window_.said().join(u"|"_s).toStdString();
    EXPECT_EQ(folders_->folders().folders.size(), 50);
}

TEST_F(CharactersListScreenTest, AHeldCardStartsADragAfterHalfASecond) {
    addFolder(u"f1"_s, u"Crew"_s, {u"c1"_s});
    open();
    const std::optional<QPointF> card = screen_->pointOfCard(u"c1"_s);
    ASSERT_TRUE(card.has_value());
    QWidget* viewport = screen_->list()->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, *card, viewport->mapToGlobal(*card), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    // One millisecond short of the hold and then the last one, so the threshold is fixed at
    // exactly 500.
    world_.clock.advance(499);
    EXPECT_FALSE(screen_->drag().has_value());
    world_.clock.advance(1);
    ASSERT_TRUE(screen_->drag().has_value());
    EXPECT_EQ(std::get<CharacterDrag>(*screen_->drag()), (CharacterDrag{u"c1"_s, u"f1"_s}));
    // The first haptic on record is the drag's own, so the press before it played nothing.
    EXPECT_EQ(felt_.first(), Haptics::Kind::mediumImpact);
    // Looked up once the drag is running, so the point fits the rows as they are laid out during
    // it.
    const QPointF unfiled = pointOf(u"unfiled-characters-header"_s);
    // As Qt reports a drag, a move names no button of its own but carries the left one as still
    // held.
    QMouseEvent move(QEvent::MouseMove, unfiled, viewport->mapToGlobal(unfiled), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, unfiled, viewport->mapToGlobal(unfiled), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    EXPECT_FALSE(screen_->drag().has_value());
    ASSERT_TRUE(testing::spinUntil([&] { return !folders_->folders().folderOf(u"c1"_s).has_value(); }));
    EXPECT_TRUE(opened_.isEmpty()) << "the release after a drag opens no form";
}

TEST_F(CharactersListScreenTest, ARevealClearsAHidingSearchAndTintsFourSeconds) {
    open();
    screen_->setQuery(u"Ada"_s);
    // Started, not awaited: the reveal waits for a frame of the fake clock, which moves only
    // below, so awaiting it here would never return. The checks that follow see what it does
    // before its first wait.
    auto revealing = testing::start(screen_->reveal(u"c4"_s));
    EXPECT_TRUE(screen_->query().isEmpty()) << "the search hid the character";
    EXPECT_TRUE(screen_->searchField()->text().isEmpty());
    EXPECT_EQ(screen_->revealedId(), u"c4"_s);
    world_.clock.advance(PaintedList::kFrameMs);
    ASSERT_TRUE(testing::spinUntil([&] { return revealing->done; }));
    EXPECT_EQ(screen_->revealFramesTried(), 1) << "the card's row was there at once";
    // The tint is counted from the frame that found the card, not from the call: the frame above
    // has already passed, and one millisecond before the full time the card is still tinted.
    world_.clock.advance(CharactersListScreen::kRevealTintMs - 1);
    EXPECT_EQ(screen_->revealedId(), u"c4"_s);
    world_.clock.advance(1);
    EXPECT_FALSE(screen_->revealedId().has_value());
}

TEST_F(CharactersListScreenTest, ARevealOfAHiddenCardStopsAfterTwelveFrames) {
    addFolder(u"f1"_s, u"Shut"_s, {u"c2"_s});
    folders_->toggleCollapsed(u"f1"_s);
    open();
    auto revealing = testing::start(screen_->reveal(u"c2"_s));
    // Twenty frames are offered and twelve used, so the reveal stopped at its own limit and not
    // because the clock ran out. It does not open the collapsed folder to reach the card.
    for (int i = 0; i < 20; ++i) {
        world_.clock.advance(PaintedList::kFrameMs);
    }
    ASSERT_TRUE(testing::spinUntil([&] { return revealing->done; }));
    EXPECT_EQ(screen_->revealFramesTried(), CharactersListScreen::kRevealFrames);
    EXPECT_EQ(screen_->revealedId(), u"c2"_s);
    world_.clock.advance(CharactersListScreen::kRevealTintMs);
    EXPECT_FALSE(screen_->revealedId().has_value()) << "the tint still ends";
}

TEST_F(CharactersListScreenTest, NewCharacterGoesThroughTheGateThenReveals) {
    open();
    // With the gate closed the flow ends after the question, so it can be awaited directly; the
    // flow further down cannot, as its reveal needs the clock.
    gateAnswer_ = false;
    testing::await(screen_->newCharacter());
    EXPECT_EQ(gateAsked_, 1);
    EXPECT_TRUE(opened_.isEmpty()) << "a closed gate opens no form";

    gateAnswer_ = true;
    makeOnOpen_ = u"c9"_s;
    auto flow = testing::start(screen_->newCharacter());
    ASSERT_TRUE(testing::spinUntil([&] { return screen_->revealedId().has_value(); }));
    EXPECT_EQ(opened_, QStringList({u"new"_s}));
    EXPECT_EQ(screen_->revealedId(), u"c9"_s);
    // One frame lets the reveal find the row, and only then does the whole flow finish.
    world_.clock.advance(PaintedList::kFrameMs);
    ASSERT_TRUE(testing::spinUntil([&] { return flow->done; }));

    // The tour's request reaches a shown list.
    makeOnOpen_.reset();
    CharactersListScreen::newCharacterRequests().increment();
    // Two entries are the earlier "new" and the one from this request; the gate still answers yes,
    // so the form opens again.
    ASSERT_TRUE(testing::spinUntil([&] { return opened_.size() == 2; }));
}

}  // namespace
}  // namespace zt
