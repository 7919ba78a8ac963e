// The small views of the chat settings that need no service: the profile card (its entrance on a fake
// clock, the tilt clamped to ±20 and turned through the perspective transform, a tap beside it
// closing it and a tap on it not), the pins source and PinnedChat (a row rebuilt only for its own
// chat's pin), the theme picker (what it offers, the follow-app tile, where its row starts), and
// the tiles (image tile, empty characters state, character tile), the background story as a
// reader sees it, and the header, translate row and characters block in a language picked while open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "core/di/service_locator.h"
#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/layout/text_scale.h"
#include "core/navigation/overlays.h"
#include "core/services/chat_places_service.h"
#include "core/theme/chat_themes.h"
#include "core/theme/theme_catalog.h"
#include "core/theme/theme_test_support.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/glyphs.h"
#include "features/chat/data/services/translation_service.h"
#include "features/chat/presentation/settings/background_story_section.h"
#include "features/chat/presentation/settings/chat_characters_section.h"
#include "features/chat/presentation/settings/chat_profile_dialog.h"
#include "features/chat/presentation/settings/chat_settings_parts.h"
#include "features/chat/presentation/settings/chat_settings_rows.h"
#include "features/chat/presentation/settings/chat_settings_tiles.h"
#include "features/chat/presentation/settings/member_sections.h"
#include "features/chat/presentation/settings/pinned_chat.h"
#include "features/chat/presentation/summary/chat_summary_sheet.h"
#include "features/chat/presentation/widgets/chat_theme_picker.h"
#include "features/themes/presentation/theme_preview_card.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

using testing::spinUntil;

// The angle (radians) by which the transform turns the plane about the vertical axis, read from how
// it shortens a unit step along x at the centre.
double widthShrink(const QTransform& t) {
    const QPointF a = t.map(QPointF(0, 0));
    const QPointF b = t.map(QPointF(1, 0));
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

TEST(ChatProfileCard, TheTiltIsClampedAndTurnsAtMostATenthOfAQuarterAboutEachAxis) {
    EXPECT_EQ(tiltedCardTransform(QPointF(), 1.0), QTransform()) << "upright at full size: no change";
    // 0.2 rad about the vertical axis: a unit step along x at the centre shrinks to cos(0.2).
    EXPECT_NEAR(widthShrink(tiltedCardTransform(QPointF(20, 0), 1.0)), std::cos(0.2), 1e-3);
    EXPECT_NEAR(widthShrink(tiltedCardTransform(QPointF(0, 0), 0.5)), 0.5, 1e-9);
    // The perspective makes the leaning side larger than the other.
    const QTransform leaning = tiltedCardTransform(QPointF(20, 0), 1.0);
    EXPECT_GT(std::abs(leaning.map(QPointF(100, 0)).x()), 1e-3);
    EXPECT_NE(std::abs(leaning.map(QPointF(100, 0)).x()), std::abs(leaning.map(QPointF(-100, 0)).x()));

    testing::ControlsWindow window;
    async::FakeClock clock;
    ChatProfileDialog card(Chat{}, window.home(), &clock);
    card.dragBy(QPointF(500, -500));
    EXPECT_EQ(card.tilt(), QPointF(20, -20));
    card.dragBy(QPointF(-5, 3));
    EXPECT_EQ(card.tilt(), QPointF(15, -17));
    card.endDrag();
    EXPECT_EQ(card.tilt(), QPointF());
}

TEST(ChatProfileCard, OpensOver400MsWithAnOvershootAndShowsOnlyTheTextsItHas) {
    testing::ControlsWindow window;
    async::FakeClock clock;
    Chat chat;
    chat.title = u"The Inn"_s;
    chat.ownerName = u"ann"_s;
    chat.background = u"Rain."_s;
    chat.messageCount = 42;
    chat.createdAt = QDateTime(QDate(2026, 3, 10), QTime(12, 0));
    ChatProfileDialog card(chat, window.home(), &clock);
    EXPECT_EQ(card.scaleValue(), 0);
    EXPECT_EQ(card.opacityValue(), 0);
    double highest = 0;
    for (int ms = 0; ms < ChatProfileDialog::kOpenMs; ms += 16) {
        clock.advance(16);
        highest = std::max(highest, card.scaleValue());
    }
    clock.advance(16);
    EXPECT_GT(highest, 1.0) << "it overshoots before settling";
    EXPECT_DOUBLE_EQ(card.scaleValue(), 1.0);
    EXPECT_DOUBLE_EQ(card.opacityValue(), 1.0);

    EXPECT_EQ(card.findChild<QLabel*>(u"chat-profile-owner"_s)->text(), u"by ann"_s);
    EXPECT_EQ(card.findChild<QLabel*>(u"chat-profile-messages-value"_s)->text(), u"42"_s);
    EXPECT_EQ(card.findChild<QLabel*>(u"chat-profile-created-value"_s)->text(), u"Mar 10"_s) << "no year";
    EXPECT_EQ(card.findChild<QWidget*>(u"chat-profile-description"_s), nullptr);
    EXPECT_NE(card.findChild<QWidget*>(u"chat-profile-background"_s), nullptr);
}

TEST(ChatProfileCard, TheBannerLoadsTheThumbnailForTheScreensWidthAndPixelRatio) {
    testing::ControlsWindow window;
    async::FakeClock clock;
    Chat chat;
    chat.title = u"The Inn"_s;
    chat.thumbnail = u"https://cdn.example/inn.jpg"_s;
    ChatProfileDialog card(chat, window.home(), &clock);
    auto* picture = card.findChild<InstantImage*>(u"chat-profile-picture"_s);
    ASSERT_NE(picture, nullptr);
    const image_cache::ProviderPtr wanted =
        AppImages::background(*chat.thumbnail, logicalScreenWidth(), AppImages::devicePixelRatio());
    EXPECT_TRUE(picture->provider()->sameAs(*wanted));
}

TEST(ChatProfileCard, ATapBesideTheCardClosesItAndATapOnItDoesNot) {
    testing::ControlsWindow window;
    showChatProfile(window.home(), Chat{});
    ChatProfileDialog* card = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (card = window.window()->findChild<ChatProfileDialog*>()) && card->isVisible(); }));
    ASSERT_TRUE(spinUntil([&] { return card->width() > ChatProfileDialog::kCardWidth; }));
    // Its scrim reaches every edge of the screen under it.
    EXPECT_EQ(card->geometry(), card->parentWidget()->rect());
    QTest::mouseClick(card, Qt::LeftButton, {}, card->cardGeometry().center());
    EXPECT_EQ(window.navigator()->depth(), 2);
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(window.navigator()->depth(), 1);
}

// With ZT_LOOK_DIR set, the card mid-tilt is kept as a picture; it always paints without failing.
TEST(ChatProfileCard, MidTiltPaints) {
    testing::ControlsWindow window;
    Chat chat;
    chat.title = u"The Lantern Inn"_s;
    chat.ownerName = u"ann"_s;
    chat.description = u"A harbour inn where stories start."_s;
    chat.background = u"Rain on the harbour; the inn's lamps are lit and the stories begin."_s;
    chat.messageCount = 1234;
    chat.createdAt = QDateTime(QDate(2026, 3, 10), QTime(12, 0));
    async::FakeClock clock;
    ChatProfileDialog card(chat, window.home(), &clock);
    card.resize(900, 700);
    clock.advance(ChatProfileDialog::kOpenMs);
    card.dragBy(QPointF(14, -9));
    const QImage shot = card.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // The middle of the card is not the backdrop's colour.
    EXPECT_NE(shot.pixelColor(450, 350), shot.pixelColor(5, 5));
    if (const QString dir = qEnvironmentVariable("ZT_LOOK_DIR"); !dir.isEmpty()) {
        shot.save(dir + u"/chat_profile_tilt.png"_s);
    }
}

// --- Pins ----------------------------------------------------------------------------------------

TEST(ChatPins, WithoutAPlacesServiceNobodySeesAPin) {
    ChatPinsSource& empty = chatPins(nullptr);
    EXPECT_TRUE(empty.value().isEmpty());
    EXPECT_EQ(&empty, &chatPins(nullptr)) << "one source for every reader";
    testing::ControlsWindow window;
    PinnedChat row(
        u"a"_s,
        [](QWidget* parent, bool pinned) { return new QLabel(pinned ? u"pinned"_s : u"plain"_s, parent); },
        empty, window.home());
    EXPECT_FALSE(row.pinned());
    EXPECT_EQ(row.builds(), 1);
}

class NoPlacesApi : public ChatPlacesApi {
public:
    QCoro::Task<std::optional<QDateTime>> pin(QString) override { co_return std::nullopt; }
    QCoro::Task<> unpin(QString) override { co_return; }
    QCoro::Task<std::optional<QDateTime>> archive(QString) override { co_return std::nullopt; }
    QCoro::Task<> unarchive(QString) override { co_return; }
};

TEST(ChatPins, APinnedChatRowRebuildsOnlyForItsOwnPin) {
    QTemporaryDir dir;
    prefs::Preferences preferences(dir.filePath(u"prefs.json"_s));
    async::FakeClock clock;
    ChatPlacesService places(std::make_unique<NoPlacesApi>(), preferences, &clock);
    places.signedIn(u"me"_s);
    ChatPinsSource& pins = chatPins(&places);
    EXPECT_EQ(&pins, &chatPins(&places)) << "every reader of one service sees one source";

    testing::ControlsWindow window;
    auto make = [](QWidget* parent, bool pinned) {
        return new QLabel(pinned ? u"pinned"_s : u"plain"_s, parent);
    };
    PinnedChat a(u"a"_s, make, pins, window.home());
    PinnedChat b(u"b"_s, make, pins, window.home());
    Chat other;
    other.id = u"b"_s;
    testing::await(places.pin(other));
    EXPECT_TRUE(b.pinned());
    EXPECT_EQ(b.builds(), 2);
    EXPECT_FALSE(a.pinned());
    EXPECT_EQ(a.builds(), 1) << "another chat's pin leaves this row as it is";
    testing::await(places.unpin(other));
    EXPECT_FALSE(b.pinned());
    EXPECT_EQ(b.builds(), 3);
    EXPECT_EQ(a.builds(), 1);
}

// --- Theme picker --------------------------------------------------------------------------------

class ChatThemePickerTest : public ::testing::Test {
protected:
    ChatThemePickerTest() : prefs_(dir_.filePath(u"prefs.json"_s)) {
        QList<ThemeSpec> specs = {ThemeSpec::fromJson(testing::themeJson(u"zantux"_s)),
                                  ThemeSpec::fromJson(testing::themeJson(u"zantux_dark"_s, u"dark"_s))};
        for (int i = 0; i < 12; ++i) {
            // Every third theme is paid; the user owns "paid_3".
            const bool paid = i % 3 == 0;
            specs.append(ThemeSpec::fromJson(testing::themeJson(
                (paid ? u"paid_"_s : u"free_"_s) + QString::number(i), u"light"_s, paid ? 150 : 0)));
        }
        catalog_ = ThemeCatalog::fromSpecs(specs);
        prefs_.setString(u"cached_user_id"_s, u"me"_s);
        themes_ = std::make_unique<ChatThemes>(
            catalog_, [](const QString& id) { return id == u"paid_3"_s; }, prefs_);
        themes_->useAccount(u"me"_s);
    }
    QTemporaryDir dir_;
    prefs::Preferences prefs_;
    ThemeCatalog catalog_ =
        ThemeCatalog::fromSpecs({ThemeSpec::fromJson(testing::themeJson(u"zantux"_s)),
                                 ThemeSpec::fromJson(testing::themeJson(u"zantux_dark"_s, u"dark"_s))});
    std::unique_ptr<ChatThemes> themes_;
    testing::ControlsWindow window_;
};

TEST_F(ChatThemePickerTest, OffersFreeAndOwnedThemesAndFollowsTheAppWhenTheStoredOneIsNotOwned) {
    ChatThemePicker picker(u"c"_s, *themes_, nullptr, window_.home());
    QStringList offered;
    for (const ThemeSpec& spec : picker.offered()) {
        offered.append(spec.id);
    }
    EXPECT_TRUE(offered.contains(u"paid_3"_s));
    EXPECT_FALSE(offered.contains(u"paid_0"_s));
    EXPECT_EQ(offered.size(), 2 + 8 + 1);
    EXPECT_EQ(picker.findChild<QWidget*>(u"chat-theme-paid_0"_s), nullptr);
    EXPECT_NE(picker.findChild<QWidget*>(u"chat-theme-follow-app-check"_s), nullptr) << "follows the app";
    EXPECT_EQ(picker.initialOffset(), 0);
    EXPECT_EQ(picker.findChild<QWidget*>(u"chat-theme-shop"_s), nullptr) << "no shop in this app";

    // A stored theme the user does not own is not the chat's theme.
    testing::await(themes_->select(u"c"_s, u"paid_0"_s));
    EXPECT_FALSE(picker.current().has_value());
    EXPECT_NE(picker.findChild<QWidget*>(u"chat-theme-follow-app-check"_s), nullptr);
}

TEST_F(ChatThemePickerTest, TheRowStartsWithTheChatsThemeInViewAndChoosingStoresIt) {
    testing::await(themes_->select(u"c"_s, u"free_11"_s));
    ChatThemePicker picker(u"c"_s, *themes_, nullptr, window_.home());
    const qsizetype at = [&] {
        const QList<ThemeSpec> offered = picker.offered();
        for (qsizetype i = 0; i < offered.size(); ++i) {
            if (offered[i].id == u"free_11"_s) {
                return i;
            }
        }
        return qsizetype(-1);
    }();
    ASSERT_GE(at, 9);
    EXPECT_EQ(picker.initialOffset(), int(at) * ChatThemePicker::kCardStep - ChatThemePicker::kScrollLead);
    auto* card = picker.findChild<ThemePreviewCard*>(u"chat-theme-free_11"_s);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->selected());
    EXPECT_EQ(card->statusLabel(), u"In use"_s);
    EXPECT_EQ(picker.findChild<QWidget*>(u"chat-theme-follow-app-check"_s), nullptr);

    QTest::mouseClick(picker.findChild<QWidget*>(u"chat-theme-follow-app"_s), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !themes_->storedId(u"c"_s).has_value(); }));
    EXPECT_FALSE(picker.current().has_value());
}

// With large text a card stacks its status under its name: the cards and their row grow by the
// card's stacked extra, and the row lays them on the section's own fill, not on a panel.
TEST_F(ChatThemePickerTest, TheRowGrowsWithLargeTextAndDrawsNoPanelUnderTheCards) {
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        TextScale::set(window_.home(), scale);
        ChatThemePicker picker(u"c"_s, *themes_, nullptr, window_.home());
        auto* card = picker.findChild<ThemePreviewCard*>(u"chat-theme-zantux"_s);
        auto* row = picker.findChild<QScrollArea*>(u"chat-theme-row"_s);
        ASSERT_NE(card, nullptr);
        ASSERT_NE(row, nullptr);
        const int expected =
            ThemePreviewCard::kHeight + int(std::ceil(ThemePreviewCard::stackedExtra(scale)));
        EXPECT_EQ(card->height(), expected);
        EXPECT_GE(row->height(), expected);
        EXPECT_FALSE(row->viewport()->autoFillBackground());
        EXPECT_FALSE(row->widget()->autoFillBackground());
    }
    TextScale::set(window_.home(), 0);
}

// --- Tiles ---------------------------------------------------------------------------------------

TEST(ChatSettingsTiles, AnImageTileWithoutATapHasNoBadgeAndCharactersShowWhatIsKnown) {
    testing::ControlsWindow window;
    int taps = 0;
    ImageTile still(u"Cover"_s, u"https://cdn.example/x.jpg"_s, {}, window.home());
    EXPECT_FALSE(still.showsBadge());
    EXPECT_FALSE(still.tappable());
    ImageTile editable(
        u"Cover"_s, u"https://cdn.example/x.jpg"_s, [&] { ++taps; }, window.home());
    EXPECT_TRUE(editable.showsBadge());
    ImageTile none(
        u"Cover"_s, std::nullopt, [&] { ++taps; }, window.home());
    EXPECT_FALSE(none.showsBadge());
    window.add(&none);
    ASSERT_TRUE(spinUntil([&] { return none.box()->isVisible(); }));
    QTest::mouseClick(none.box(), Qt::LeftButton);
    EXPECT_EQ(taps, 1);

    EmptyCharactersState plain({}, {}, window.home());
    EXPECT_EQ(plain.addAiButton(), nullptr);
    EmptyCharactersState withAi(
        {}, [] {}, window.home());
    EXPECT_NE(withAi.addAiButton(), nullptr);

    ChatCharacter ai;
    ai.characterId = u"ch1"_s;
    ai.isAi = true;
    ai.isPublic = true;
    CharacterGridItem loading(std::nullopt, ai, nullptr, {}, window.home());
    EXPECT_EQ(loading.shownName(), u"Unknown"_s);
    EXPECT_FALSE(loading.showsPortrait());
    EXPECT_TRUE(loading.showsAiBadge());
    Character known;
    known.name = u"Mira"_s;
    loading.setCharacter(known);
    EXPECT_EQ(loading.shownName(), u"Mira"_s);
    EXPECT_FALSE(loading.showsPortrait()) << "no picture: the person icon";

    // A picture fills the frame, however wide the grid makes the tile.
    Character pictured;
    pictured.name = u"Ives"_s;
    pictured.avatarImageId = u"img1"_s;
    CharacterGridItem shown(pictured, ai, nullptr, {});
    shown.show();
    ASSERT_TRUE(shown.showsPortrait());
    auto* portrait = shown.findChild<QWidget*>(u"media-avatar"_s);
    ASSERT_NE(portrait, nullptr);
    for (const QSize tile : {QSize(120, 160), QSize(150, 160), QSize(96, 140)}) {
        shown.resize(tile);
        const QRect frame(0, 0, tile.width(), tile.height() - 30);
        const int side = std::min(frame.width(), frame.height()) - 6;
        EXPECT_EQ(portrait->size(), QSize(side, side)) << tile.width() << "x" << tile.height();
        EXPECT_EQ(portrait->geometry().center(), frame.center()) << tile.width() << "x" << tile.height();
    }
}

// A count beside a section's title that has nothing to show hides itself (the join requests of a
// chat nobody asked to join); putting it into the header must not show it again.
// Sections and sheets are built inside a page's layout or a sheet's builder: one made without the
// service it needs shows its error state instead of throwing out of the page being built.
TEST(ChatSettingsWithoutServices, TheBlockedUsersAndTheSummaryShowTheirErrorState) {
    testing::ControlsWindow window;
    BlockedUsersSection* blocked = nullptr;
    EXPECT_NO_THROW(blocked = new BlockedUsersSection(u"c1"_s, 0, MemberSectionServices{}, window.home()));
    window.add(blocked);
    EXPECT_EQ(blocked->cubit(), nullptr);
    auto* failed = blocked->findChild<QLabel*>(u"blocked-users-failed"_s);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->text(), u"Failed to load participants"_s);
    EXPECT_EQ(blocked->findChild<QLabel*>(u"no-blocked-users"_s), nullptr) << "not an empty list";
    blocked->setRefresh(1);  // nothing to load again
    QApplication::processEvents();
    EXPECT_NE(blocked->findChild<QLabel*>(u"blocked-users-failed"_s), nullptr);

    ChatSummaryBottomSheet* summary = nullptr;
    EXPECT_NO_THROW(summary = new ChatSummaryBottomSheet(u"c1"_s, 10, SummaryMessages{},
                                                         ChatSummaryBottomSheet::Services{}, window.home()));
    window.add(summary);
    EXPECT_FALSE(summary->hasServices());
    EXPECT_EQ(summary->view(), ChatSummaryBottomSheet::View::error);
    auto* retry = summary->findChild<QPushButton*>(u"chat-summary-retry"_s);
    ASSERT_NE(retry, nullptr);
    EXPECT_FALSE(retry->isVisible()) << "nothing to try again without the services";
}

TEST(ChatSettingsSection, ATrailingCountOrSubtitleThatHidItselfStaysHidden) {
    testing::ControlsWindow window;
    async::FakeClock clock;
    auto* section = new CollapsibleSection(Glyph::groupAdd, u"Join Requests"_s, new QLabel(u"body"_s), clock,
                                           false, window.home());
    window.add(section);
    auto* none = new QLabel(u"0"_s, section);
    none->setVisible(false);
    section->setTrailing(none);
    auto* line = new QLabel(u"2 people"_s);
    section->setSubtitle(line);
    EXPECT_FALSE(none->isVisibleTo(section));
    EXPECT_TRUE(line->isVisibleTo(section)) << "a view that never hid itself is shown";
    auto* some = new QLabel(u"3"_s, section);
    section->setTrailing(some);
    EXPECT_TRUE(some->isVisibleTo(section));
    auto* hiddenLine = new QLabel(u"nobody"_s);
    hiddenLine->hide();
    section->setSubtitle(hiddenLine);
    EXPECT_FALSE(hiddenLine->isVisibleTo(section));
}

// The header's links: the thread-of link wears the split path; the part-of link a lock (spoken
// "Private") for a channel one asks to join, else the channel tag.
TEST(ChatSettingsHeader, TheLinksWearTheSplitPathAndTheLockOfAnAskChannel) {
    struct Case {
        const char* name;
        ChannelAccess access;
        Glyph partIcon;
        QString spoken;
    };
    for (const Case& c : {Case{"ask", ChannelAccess::ask, Glyph::lock, u"Private"_s},
                          Case{"open", ChannelAccess::open, Glyph::tag, QString()}}) {
        testing::ControlsWindow window;
        auto* header = new ChatInfoHeader(window.home());
        window.add(header);
        Chat chat;
        chat.id = u"c1"_s;
        chat.title = u"Main · lore"_s;
        ChannelInfo info;
        info.parentId = u"m"_s;
        info.name = u"lore"_s;
        info.access = c.access;
        chat.channel = info;
        ChatInfoHeaderLinks links;
        links.threadOf = u"Thread of “Main”"_s;
        links.partOf = u"Main"_s;
        header->setChat(chat, links);
        auto* thread = header->findChild<GlyphIcon*>(u"chat-settings-thread-of-icon"_s);
        auto* part = header->findChild<GlyphIcon*>(u"chat-settings-part-of-icon"_s);
        ASSERT_NE(thread, nullptr) << c.name;
        ASSERT_NE(part, nullptr) << c.name;
        EXPECT_EQ(thread->glyph(), Glyph::callSplit) << c.name;
        EXPECT_EQ(part->glyph(), c.partIcon) << c.name;
        EXPECT_EQ(part->accessibleName(), c.spoken) << c.name;
    }
}

// A language picked while the chat settings are open: the page draws itself anew with the same count
// of characters, the same translate setting and the same characters, so the header's count, the
// translate row's second line, the characters' heading and their group's title must each follow the
// language themselves, there and back.
TEST(ChatSettingsLanguage, TheCountTheTranslateLineAndTheCharactersFollowALanguagePickedWhileOpen) {
    testing::ControlsWindow window;
    auto* header = new ChatInfoHeader(window.home());
    window.add(header);
    header->setCharacterCount(4);
    QTemporaryDir dir;
    prefs::Preferences preferences(dir.filePath(u"preferences.json"_s));
    TranslationService translations(nullptr, preferences);
    auto* translate = new TranslateNewMessagesRow(u"c1"_s, translations, u"me"_s, window.home());
    window.add(translate);
    auto* characters = new CharactersBlock(nullptr, nullptr, {}, window.home());
    window.add(characters);
    ChatCharacter mine;
    mine.characterId = u"ch1"_s;
    mine.ownerId = u"me"_s;
    CharactersBlockInputs inputs;
    inputs.characters = {mine};
    inputs.userId = u"me"_s;
    characters->setInputs(inputs);
    auto* translateLine = translate->findChild<SettingsSwitchRow*>();
    auto* heading = characters->findChild<QLabel*>(u"chat-settings-heading-characters"_s);
    ASSERT_NE(translateLine, nullptr);
    ASSERT_NE(heading, nullptr);
    auto* scope = window.window()->findChild<LocalizationScope*>();
    ASSERT_NE(scope, nullptr);
    for (const QString& language : {u"de"_s, u"en"_s}) {
        SCOPED_TRACE(language.toStdString());
        scope->setLanguage(language);
        const std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(language);
        ASSERT_TRUE(spinUntil([&] { return header->countLabel()->text() == texts->chatCharacterCount(4); }))
            << header->countLabel()->text().toStdString();
        EXPECT_EQ(translateLine->subtitle()->text(), texts->translateSettingOff());
        EXPECT_EQ(heading->text(), texts->mentionTabCharacters());
        EXPECT_EQ(characters->groupTitles(), QStringList{texts->yourCharacters()});
    }
}

// A reader without the right to edit sees the saved story in a box of radius 8, or the italic notice
// that there is none.
TEST(BackgroundStory, AReaderSeesTheStoryInARoundedBoxOrTheItalicNotice) {
    struct Case {
        const char* name;
        std::optional<QString> story;
        QString shown;
        bool italic;
    };
    for (const Case& c : {Case{"a story", u"Rain over the harbour."_s, u"Rain over the harbour."_s, false},
                          Case{"none", std::nullopt, u"No background story set."_s, true}}) {
        testing::ControlsWindow window;
        Chat chat;
        chat.id = u"c1"_s;
        chat.background = c.story;
        auto* section = new BackgroundStorySection(chat, false, nullptr, {}, window.home());
        window.add(section);
        ASSERT_TRUE(spinUntil([&] { return section->readOnly()->isVisible(); })) << c.name;
        EXPECT_FALSE(section->field()->isVisible()) << c.name;
        EXPECT_EQ(section->readOnly()->text(), c.shown) << c.name;
        EXPECT_EQ(section->readOnly()->font().italic(), c.italic) << c.name;
        QWidget* box = section->readOnly()->parentWidget();
        ASSERT_NE(box, section) << c.name;
        const QImage image = box->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        const QColor corner = image.pixelColor(QPoint(1, 1) * ratio);
        const QColor inside = image.pixelColor(QPoint(box->width() / 2, 2) * ratio);
        EXPECT_NE(corner, inside) << c.name << ": the corner is cut round";
        EXPECT_EQ(inside, zt(box).colors.surfaceMuted) << c.name;
    }
}

}  // namespace
}  // namespace zt
