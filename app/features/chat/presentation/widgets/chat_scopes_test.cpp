// The chat's scopes: a chat's theme carried to a widget pushed from inside the chat (and following its
// changes), `carry` outside a chat, one scope per widget (a second carry or background scope replaces
// the first), the background scope's flag and colours; the rows above the chat
// (no keyboard, room to spare, the half pixel of slack, a shrinking keyboard, all-fixed columns, no
// column, not laid out); the new-in-chat marks for owners, members, direct chats and nobody, and the
// direct-chat speaker dot following the discovery service.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "core/services/feature_discovery_service.h"
#include "core/theme/chat_themes.h"
#include "core/theme/theme_scope.h"
#include "core/theme/theme_test_support.h"
#include "core/utils/bool_notifier.h"
#include "features/chat/presentation/widgets/chat_theme_scope.h"
#include "features/chat/presentation/widgets/fit_above_keyboard.h"
#include "features/chat/presentation/widgets/new_in_chat.h"
#include "features/chat/presentation/widgets/row_pieces.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// Chat themes over a temporary preferences file, with one light and two dark themes in the
// catalogue. The member order matters: the directory must exist before the preferences take a path
// in it, and the themes, built last from the others, are destroyed first.
class ChatThemeScopeTest : public ::testing::Test {
protected:
    ChatThemeScopeTest() : prefs_(dir_.filePath(u"prefs.json"_s)) {
        // Written before the ChatThemes object is made, so the user id is already there when it is
        // constructed.
        prefs_.setString(u"cached_user_id"_s, u"u1"_s);
        themes_ = std::make_unique<ChatThemes>(
            catalog_, [](const QString&) { return true; }, prefs_);
    }

    QTemporaryDir dir_;
    prefs::Preferences prefs_;
    ThemeCatalog catalog_ = ThemeCatalog::fromSpecs({
        ThemeSpec::fromJson(testing::themeJson(u"zantux"_s)),
        ThemeSpec::fromJson(testing::themeJson(u"zantux_dark"_s, u"dark"_s)),
        ThemeSpec::fromJson(testing::themeJson(u"ember"_s, u"dark"_s)),
    });
    std::unique_ptr<ChatThemes> themes_;
};

// The page has no parent, so the chat's theme can reach it only through `carry`. The theme is
// chosen before the scope exists, which checks that a scope picks up an earlier choice and not
// just later changes.
TEST_F(ChatThemeScopeTest, APushedWidgetWearsTheChatsThemeAndFollowsIt) {
    testing::await(themes_->select(u"c1"_s, u"ember"_s));
    QWidget chat;
    auto* inside = new QWidget(&chat);
    new ChatThemeScope(&chat, u"c1"_s, themes_.get());
    EXPECT_TRUE(ThemeScope::of(inside)->isDark());

    QWidget* page = new QWidget;
    std::unique_ptr<QWidget> owned(page);
    EXPECT_EQ(ChatThemeScope::carry(inside, page), page);
    EXPECT_TRUE(ThemeScope::of(page)->isDark());
    ASSERT_NE(ChatThemeScope::markerOf(page), nullptr);
    EXPECT_EQ(ChatThemeScope::markerOf(page)->chatId(), u"c1"_s);

    // Clearing the choice returns both widgets to the light theme, the page without a second
    // `carry`.
    testing::await(themes_->select(u"c1"_s, std::nullopt));
    EXPECT_FALSE(ThemeScope::of(page)->isDark());
    EXPECT_FALSE(ThemeScope::of(inside)->isDark());
}

// Besides returning the same pointer, `carry` must leave neither a marker nor a theme scope of its
// own on the page.
TEST_F(ChatThemeScopeTest, CarryOutsideAChatGivesTheWidgetBackUntouched) {
    QWidget outside;
    QWidget page;
    EXPECT_EQ(ChatThemeScope::carry(&outside, &page), &page);
    EXPECT_EQ(ChatThemeScope::markerOf(&page), nullptr);
    EXPECT_EQ(ThemeScope::ownedBy(&page), nullptr);
}

// The two chats wear a dark and a light theme, so the page's brightness tells which scope is in
// force.
TEST_F(ChatThemeScopeTest, ASecondScopeOnOneWidgetReplacesTheFirst) {
    testing::await(themes_->select(u"c1"_s, u"ember"_s));
    testing::await(themes_->select(u"c2"_s, u"zantux"_s));
    QWidget first;
    QWidget second;
    new ChatThemeScope(&first, u"c1"_s, themes_.get());
    new ChatThemeScope(&second, u"c2"_s, themes_.get());
    QWidget page;
    ChatThemeScope::carry(&first, &page);
    ChatThemeScope::carry(&second, &page);
    // No events are processed after the second `carry`, so the first scope must already be gone
    // from the page's children when the call returns; a merely postponed deletion would make this
    // count 2.
    EXPECT_EQ(page.findChildren<ChatThemeScope*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    ASSERT_NE(ChatThemeScope::markerOf(&page), nullptr);
    EXPECT_EQ(ChatThemeScope::markerOf(&page)->chatId(), u"c2"_s);
    EXPECT_FALSE(ThemeScope::of(&page)->isDark());
    // Turns the first chat dark while the page wears the second's light theme. A replaced scope
    // that still listened would darken the page here.
    testing::await(themes_->select(u"c1"_s, u"zantux_dark"_s));  // the replaced chat's change
    EXPECT_FALSE(ThemeScope::of(&page)->isDark()) << "only the carried chat's theme applies";

    QWidget body;
    new ChatBackgroundTheme(&body, false);
    // Created with the opposite flag to the first, so the last check shows that the newer scope
    // answers.
    new ChatBackgroundTheme(&body, true);
    EXPECT_EQ(body.findChildren<ChatBackgroundTheme*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_TRUE(ChatBackgroundTheme::hasBackgroundOf(&body));
}

// One scope stays in place while its chat changes themes, so each step checks that the font of the
// step before has been undone.
TEST_F(ChatThemeScopeTest, AThemeWithoutAFontWearsTheFontAroundIt) {
    ThemeSpec quill = ThemeSpec::fromJson(testing::themeJson(u"quill"_s));
    quill.font = u"Quill Test Serif"_s;
    // The fixture's catalogue has no theme with a font, so this test builds its own, with the same
    // preferences.
    const ThemeCatalog catalog = ThemeCatalog::fromSpecs({
        ThemeSpec::fromJson(testing::themeJson(u"zantux"_s)),
        ThemeSpec::fromJson(testing::themeJson(u"zantux_dark"_s, u"dark"_s)),
        ThemeSpec::fromJson(testing::themeJson(u"ember"_s, u"dark"_s)),
        quill,
    });
    ChatThemes themes(
        catalog, [](const QString&) { return true; }, prefs_);
    QWidget window;
    auto* chat = new QWidget(&window);
    auto* inside = new QWidget(chat);
    new ChatThemeScope(chat, u"c1"_s, &themes);
    // Taken from the window, outside the scope, as the family to fall back to. The assertion below
    // keeps the test meaningful: were the two families equal, a font that was never reset would
    // pass.
    const QString around = window.font().family();
    ASSERT_NE(around, u"Quill Test Serif"_s);

    // The font is left twice, once for a theme without one and once by clearing the choice, and it
    // must come back in between.
    const std::pair<std::optional<QString>, QString> steps[] = {
        {u"quill"_s, u"Quill Test Serif"_s},
        {u"ember"_s, around},
        {u"quill"_s, u"Quill Test Serif"_s},
        {std::nullopt, around},
    };
    for (const auto& [theme, family] : steps) {
        testing::await(themes.select(u"c1"_s, theme));
        EXPECT_EQ(inside->font().family(), family) << theme.value_or(u"none"_s).toStdString();
    }
}

// Covers the answers with no scope at all, with a picture and without one, and checks that
// `changed` fires on a real change only.
TEST(ChatBackgroundThemeTest, TheFlagPicksColoursAndTellsOnlyChanges) {
    QWidget outside;
    EXPECT_FALSE(ChatBackgroundTheme::hasBackgroundOf(&outside));
    // Without a scope the shadow is the fainter one: alpha 0x33 is 51 of 255, or 20 %, against
    // 0x99, or 60 %, over a picture.
    EXPECT_EQ(ChatBackgroundTheme::metadataShadows(&outside).front().color, QColor::fromRgba(0x33000000));

    QWidget body;
    auto* row = new QWidget(&body);
    auto* scope = new ChatBackgroundTheme(&body, true);
    QSignalSpy changed(scope, &ChatBackgroundTheme::changed);
    EXPECT_TRUE(ChatBackgroundTheme::hasBackgroundOf(row));
    EXPECT_EQ(ChatBackgroundTheme::metadataColor(row), QColor(0xE0, 0xE0, 0xE0));  // a light theme
    EXPECT_EQ(ChatBackgroundTheme::dividerColor(row), QColor(255, 255, 255, 138));
    const QList<ChatBackgroundTheme::Shadow> shadows = ChatBackgroundTheme::metadataShadows(row);
    ASSERT_EQ(shadows.size(), 1);
    EXPECT_EQ(shadows.front(), (ChatBackgroundTheme::Shadow{QColor::fromRgba(0x99000000), QPointF(0, 1), 3}));
    // Sets the value the scope already has, so the spy must stay at 0; the next call flips it and
    // counts 1.
    scope->setHasBackground(true);
    EXPECT_EQ(changed.count(), 0);
    scope->setHasBackground(false);
    EXPECT_EQ(changed.count(), 1);
    // `of` returns a shared pointer, held here so that the reference taken from it stays valid
    // through the comparison.
    const std::shared_ptr<const ToolkitTheme> heldTheme = ThemeScope::of(row);
    const ToolkitTheme& theme = *heldTheme;
    EXPECT_EQ(ChatBackgroundTheme::metadataColor(row), theme.scheme.onSurfaceVariant.isValid()
                                                           ? theme.scheme.onSurfaceVariant
                                                           : theme.scheme.onSurface);
}

// The day divider drawn straight on the background: its lines and label in the colours the scope
// gives, with or without a picture behind.
TEST(ChatBackgroundThemeTest, TheDayDividerWearsTheBackgroundsColours) {
    QWidget body;
    auto* viewport = new QWidget(&body);
    auto* scope = new ChatBackgroundTheme(&body, true);
    // Draws the divider on a transparent image and reads one pixel at x 20, half way down, where
    // the left-hand line is expected and not the label. With nothing underneath, the pixel carries
    // the line's own colour and alpha.
    const auto lineAt = [&] {
        QImage image(300, DateDivider::kHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        DateDivider::paint(painter, QRectF(0, 0, 300, DateDivider::kHeight), u"Today"_s, viewport);
        painter.end();
        return image.pixelColor(20, int(DateDivider::kHeight / 2));
    };
    for (const bool picture : {true, false}) {
        SCOPED_TRACE(picture);
        scope->setHasBackground(picture);
        const QColor want = ChatBackgroundTheme::dividerColor(viewport);
        const QColor got = lineAt();
        // The tolerance allows for premultiplied storage, which rounds the channels: at alpha 138
        // one stored step is about 255 / 138, or 1.8, once converted back.
        EXPECT_NEAR(got.alpha(), want.alpha(), 3);
        EXPECT_NEAR(got.red(), want.red(), 3);
        EXPECT_NEAR(got.blue(), want.blue(), 3);
    }
}

// A window 400 high: a column of a 100-high header, the notice (60 high) in a FitAboveKeyboard and a
// flexible list; the column's top sits 40 below the window's.
class FitAboveKeyboardTest : public ::testing::Test {
protected:
    // With 40 taken by the top margin the column is 360 high: 100 for the header, 60 for the
    // notice and 200 for the list, the only child with a stretch. The events are processed at the
    // end so that the tests measure a finished layout.
    void SetUp() override {
        window_.setFixedSize(300, 400);
        auto* outer = new QVBoxLayout(&window_);
        outer->setContentsMargins(0, 40, 0, 0);
        outer->setSpacing(0);
        column_ = new QWidget(&window_);
        outer->addWidget(column_);
        auto* layout = new QVBoxLayout(column_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* header = new QWidget;
        header->setFixedHeight(100);
        layout->addWidget(header);
        auto* notice = new QWidget;
        notice->setFixedHeight(60);
        fit_ = new FitAboveKeyboard(notice, 48);
        layout->addWidget(fit_);
        layout->addWidget(new QWidget, 1);
        window_.show();
        QApplication::processEvents();
    }

    QWidget window_;
    QWidget* column_ = nullptr;
    FitAboveKeyboard* fit_ = nullptr;
};

// The 160 is the fixed heights, 100 + 60; the 60 is the notice's own height and the 40 the
// column's top in the window. Passing false leaves the notice out, hence 160 - 60 = 100.
TEST_F(FitAboveKeyboardTest, TheColumnIsMeasuredThroughTheHiddenNotice) {
    const std::optional<ChatColumn> column = chatColumnAbove(fit_, true);
    ASSERT_TRUE(column.has_value());
    EXPECT_EQ(*column, (ChatColumn{160, 60, 40}));
    // A hidden notice must measure the same as a shown one. If its 60 vanished on hiding, the
    // height needed would drop from 248 to 188 and the notice could come straight back.
    fit_->setOffstage(true);
    EXPECT_EQ(chatColumnAbove(fit_, true), column);
    EXPECT_EQ(chatColumnAbove(fit_, false)->fixedHeights, 100);
    EXPECT_EQ(aboveChatHeight(fit_, true), 60);
    fit_->setOffstage(false);
}

TEST_F(FitAboveKeyboardTest, HidesOnlyWhileAGrowingKeyboardLeavesNoRoom) {
    // needed = 40 + 160 + 48 = 248; available = 400 - inset + 0.5.
    struct Step {
        double inset;
        bool hidden;
    };
    // The steps run on one widget and each is judged against the inset before it, so their order
    // is part of the test. At 152.5 the room is 400 - 152.5 + 0.5 = 248, just enough; at 153 it is
    // 247.5 and the notice hides. At 120 there would be room again, 280.5, yet it stays hidden
    // until the keyboard closes.
    const Step steps[] = {
        {0, false},      // no keyboard: shown whatever the room
        {100, false},    // room to spare
        {152.5, false},  // exactly the half pixel of slack
        {140, false},    // a shrinking keyboard changes nothing
        {153, true},     // growing past the room hides it
        {120, true},     // shrinking while open keeps it hidden
        {0, false},      // closed: back
    };
    for (const Step& step : steps) {
        fit_->measure(step.inset);
        EXPECT_EQ(fit_->hidden(), step.hidden) << step.inset;
    }
}

// The probe climbs from the row through its ancestors' columns. The inner column holds only the
// fixed row, so a result can come only from the outer one, and only once that has a stretching
// child.
TEST(ChatColumnProbe, WalksPastAllFixedColumnsAndFindsNothingWithoutAFlexibleOne) {
    QWidget window;
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* fixedColumn = new QWidget;
    auto* inner = new QVBoxLayout(fixedColumn);
    inner->setContentsMargins(0, 0, 0, 0);
    auto* row = new QWidget;
    row->setFixedHeight(30);
    inner->addWidget(row);
    outer->addWidget(fixedColumn);
    EXPECT_FALSE(chatColumnAbove(row, true).has_value());  // not laid out yet
    EXPECT_FALSE(laidOutTop(row).has_value());
    window.resize(200, 300);
    window.show();
    QApplication::processEvents();
    EXPECT_FALSE(chatColumnAbove(row, true).has_value());  // nothing flexible anywhere
    // This child makes the outer column flexible. The events are processed again because the probe
    // needs the new layout.
    outer->addWidget(new QWidget, 1);
    QApplication::processEvents();
    const std::optional<ChatColumn> column = chatColumnAbove(row, true);
    ASSERT_TRUE(column.has_value());
    // The branch is the found column's child that contains the row, here the whole inner column
    // and not the row itself.
    EXPECT_EQ(column->branchHeight, fixedColumn->height());
}

TEST(HiddenWhilePickerSearchTest, FollowsTheSearchFlag) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    BoolNotifier open(false);
    auto* rows = new HiddenWhilePickerSearch(&open, new QWidget);
    layout->addWidget(rows);
    // `isVisible` is false for any child of a window that is not shown, so the host has to be
    // shown for these checks to say anything about the flag.
    host.show();
    EXPECT_TRUE(rows->isVisible());
    open.setValue(true);
    EXPECT_TRUE(rows->offstage());
    EXPECT_FALSE(rows->isVisible());
    open.setValue(false);
    EXPECT_TRUE(rows->isVisible());
}

// The roles rule is a static shared by the whole test process. It is saved before and put back
// after each test, so a rule set in one cannot leak into the next.
class NewInChatTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = NewInChat::rolesShown;
        chat_.id = u"c1"_s;
        chat_.createdBy = u"owner"_s;
    }
    void TearDown() override { NewInChat::rolesShown = saved_; }
    NewInChat::Rule saved_;
    Chat chat_;
};

TEST_F(NewInChatTest, IdsByUserAndChat) {
    EXPECT_TRUE(NewInChat::menuButton(chat_, u"owner"_s) == QStringList{u"jump_to_author.menu_item"_s})
        << "the roles rule starts off";
    // Lets everyone through, so the differences that remain between owner, member and nobody come
    // from NewInChat's own conditions.
    NewInChat::rolesShown = [](const Chat&, const QString&) { return true; };
    EXPECT_EQ(NewInChat::menuButton(chat_, u"owner"_s),
              (QStringList{u"roles.chat_menu"_s, u"jump_to_author.menu_item"_s}));
    EXPECT_EQ(NewInChat::settingsItem(chat_, u"owner"_s), QStringList{u"roles.settings_item"_s});
    EXPECT_EQ(NewInChat::rolesRow(chat_, u"owner"_s), QStringList{u"roles.row"_s});
    // A member loses the roles mark even though the rule says yes, but keeps the one for jumping
    // to the author.
    EXPECT_EQ(NewInChat::menuButton(chat_, u"member"_s), QStringList{u"jump_to_author.menu_item"_s});
    EXPECT_TRUE(NewInChat::settingsItem(chat_, u"member"_s).isEmpty());
    EXPECT_TRUE(NewInChat::menuButton(chat_, QString()).isEmpty());
    Chat direct = chat_;
    // A copy turned into a direct chat, with the same creator: even the owner gets no marks there.
    direct.kind = ChatKind::direct;
    direct.direct = DirectInfo{};
    EXPECT_TRUE(NewInChat::menuButton(direct, u"owner"_s).isEmpty());
    // Channel backgrounds start with the channel's creator; a plain chat is no channel.
    EXPECT_TRUE(NewInChat::channelBackgroundsRow(chat_, u"owner"_s).isEmpty());
}

// Drives the marks through a real discovery service on its own preferences file, initialised
// before it is wired so that its state is loaded when the first question comes.
TEST_F(NewInChatTest, MarksGoThroughTheWiredServiceAndTheSpeakerDotFollowsIt) {
    QTemporaryDir dir;
    prefs::Preferences prefs(dir.filePath(u"prefs.json"_s));
    // An install that ran before: the features are new to it.
    prefs.setBool(FeatureDiscoveryService::kBaselineKey, true);
    FeatureDiscoveryService discovery(prefs);
    testing::await(discovery.initialize());
    NewInChat::wire(discovery);
    EXPECT_TRUE(DmSpeakAsDot::shows().value());
    // Set before the settings are opened, so that the owner has a roles mark there to be used up.
    NewInChat::rolesShown = [](const Chat&, const QString&) { return true; };
    NewInChat::settingsOpened(chat_, u"owner"_s);
    EXPECT_FALSE(discovery.isUnseen(u"roles.settings_item"_s));
    // Opening the settings uses up only the mark of the settings item; the chat menu's mark for
    // the same feature must survive.
    EXPECT_TRUE(discovery.isUnseen(u"roles.chat_menu"_s));
    NewInChat::jumpToAuthorOpened();
    EXPECT_FALSE(discovery.isUnseen(u"jump_to_author.menu_item"_s));
    // The speaker dot reads a live value: it was true after wiring and must turn false here
    // without being wired again.
    DmSpeakAsDot::seen();
    EXPECT_FALSE(DmSpeakAsDot::shows().value());
}

}  // namespace
}  // namespace zt
