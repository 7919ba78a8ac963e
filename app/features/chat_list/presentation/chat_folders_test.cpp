// The chat list's folders on the painted list, driven by synthesized mouse events on a fake clock:
// what the view lists (no folders, collapsed and emptied folders, the flat search view), dragging a
// folder into the gaps (none next to it), dragging unfiled and filed chats (the unfile bar, "Other
// chats" refusing an unfiled chat), the press timing that tells a drag from the hold menu, hovers that
// rebuild nothing, the edge scroller; the folder dialogs (the 41st grapheme, blank names, the delete
// counts and labels, the removal that cannot be dismissed and times out); and the folder commands
// over the real folders service (49 against 50 folders, a deletion whose removals all fail).

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/navigation/route_host.h"
#include "core/platform/platform_motion.h"
#include "core/services/chat_folders_service.h"
#include "core/services/testing/quiet_chat_apis.h"
#include "core/storage/account_prefs.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/haptics.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/folders/add_to_folder_sheet.h"
#include "core/widgets/folders/folder_dialogs.h"
#include "features/chat/roles/presentation/roles_test_support.h"
#include "features/chat_list/presentation/chat_folder_actions.h"
#include "features/chat_list/presentation/chat_folder_list_view.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

// Spins the event loop for up to 3 s until the task is done, then rethrows the task's own error or
// returns its value. The wait is a non-fatal expectation, so a task that never ends fails the test
// and yields T() instead of hanging it; T must therefore be default constructible.
template <typename T>
T finish(const std::shared_ptr<testing::Pending<T>>& pending) {
    EXPECT_TRUE(testing::spinUntil([&] { return pending->done; }, 3000));
    if (pending->error) {
        std::rethrow_exception(pending->error);
    }
    return pending->value.value_or(T());
}

// The overload for tasks without a result, which have no value to hand back. Being no template, it
// wins over the one above for Pending<void>, so callers write finish() for both kinds.
inline void finish(const std::shared_ptr<testing::Pending<void>>& pending) {
    EXPECT_TRUE(testing::spinUntil([&] { return pending->done; }, 3000));
}

// The creator is "other" while the fixtures' user is "me", so folder deletion leaves such a chat
// unless a test sets createdBy. The activity time counts back from the system clock, not the fake
// one: the default of 10 minutes gives 600 s ago. A test that needs exact ages against the fake
// clock sets updatedAt itself.
Chat chat(const QString& id, int minutesAgo = 10) {
    Chat c;
    c.id = id;
    c.title = u"Chat "_s + id;
    c.createdBy = u"other"_s;
    c.updatedAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
    return c;
}

// Wires a real list, its rows and the folder view to a fake clock, so press and colour timings
// pass only when a test advances them. Gestures go in as mouse events on the viewport; results
// come out through three logs: opened menus, callbacks of the view and haptics.
class ChatFolderViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_.clock = &clock_;
        env_.userId = [] { return u"me"_s; };
        list_ = new PaintedList(clock_);
        list_->setMinimumHeight(600);
        window_.add(list_);
        rows_ = std::make_unique<ChatListRows>(list_, env_);
        view_ = std::make_unique<ChatFolderListView>(*rows_);
        // Replaces the rows' own hold menu with a log of row keys, so a hold leaves no open menu
        // behind to take the next events.
        view_->setMenuOpener([this](const QString& key) { menus_.append(key); });
        // The recorder is set on the class, not on an object, and captures this fixture; TearDown
        // has to clear it or a later haptic would call into a destroyed test.
        Haptics::setRecorder([this](Haptics::Kind kind) { felt_.append(kind); });
    }
    void TearDown() override {
        Haptics::setRecorder({});
        // The view holds a reference to the rows, so it has to go first.
        view_.reset();
        rows_.reset();
    }

    // Builds the smallest usable inputs: a row builder that passes the chat and its folder name
    // through, and the three callbacks a drop can end in. Each callback logs one line, such as
    // "file a f2", "unfile b" or "move f0 3". canDrag stays unset, and the drag tests rely on
    // chats being draggable all the same.
    ChatFolderListView::Inputs inputs(QList<Chat> chats, QList<ChatFolder> folders,
                                      QSet<QString> collapsed = {}) {
        ChatFolderListView::Inputs in;
        in.chats = std::move(chats);
        in.folders.folders = std::move(folders);
        in.collapsed = std::move(collapsed);
        in.rowBuilder = [](const Chat& c, const ChatRowPlace& place) {
            ChatListRows::Entry entry;
            entry.chat = c;
            entry.folderName = place.folderName;
            return entry;
        };
        in.onDropOnFolder = [this](const QString& id, const ChatFolder& folder) {
            calls_.append(u"file "_s + id + u" " + folder.id);
        };
        in.unfile = [this](const QString& id) { calls_.append(u"unfile "_s + id); };
        in.moveToGap = [this](const QString& id, int gap) {
            calls_.append(u"move "_s + id + u" " + QString::number(gap));
        };
        return in;
    }
    // Lays the list out at once, because the rectangles that centreOf() reads and the events aimed
    // at them need the new rows in place.
    void show(ChatFolderListView::Inputs in) {
        view_->setInputs(std::move(in));
        list_->layoutNow();
    }
    // The row keys from top to bottom. The closing "folder-list-end" row is taken out so that the
    // expected lists name only chats, folders, gaps and headers.
    QStringList keys() const {
        QStringList all;
        for (const PaintedRow& row : rows_->model().rows()) {
            all.append(row.key);
        }
        all.removeAll(u"folder-list-end"_s);
        return all;
    }
    // The result goes straight into send() as a viewport position. Ask again after each layout:
    // gaps that open during a folder drag push the rows under them down.
    QPointF centreOf(const QString& key) const {
        const qsizetype index = list_->indexOf(key);
        EXPECT_GE(index, 0) << key.toStdString();
        return list_->rowRect(index).center();
    }
    // Gap rows are in the list even when nothing is dragged, so finding the row proves nothing;
    // its data says whether it is open. A gap without a row counts as closed.
    bool gapOpen(int gap) const {
        const qsizetype index = list_->indexOf(u"folder-gap-"_s + QString::number(gap));
        return index >= 0 && dataAs<FolderGapData>(rows_->model().at(index)).open;
    }
    // Qt's convention for mouse events: a move carries no button of its own, only the held ones,
    // and a release no longer counts its button as held. sendEvent delivers synchronously, so the
    // view has reacted by the time this returns and tests can check its state on the next line.
    void send(QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QWidget* viewport = list_->viewport();
        QMouseEvent event(type, at, viewport->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    void press(QPointF at) { send(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void moveTo(QPointF at) { send(QEvent::MouseMove, at, Qt::LeftButton); }
    void release(QPointF at) { send(QEvent::MouseButtonRelease, at, Qt::NoButton); }

    testing::ControlsWindow window_;
    async::FakeClock clock_;
    ChatListContext env_;
    PaintedList* list_ = nullptr;
    std::unique_ptr<ChatListRows> rows_;
    std::unique_ptr<ChatFolderListView> view_;
    // The logs only grow. A test with several gestures clears them in between or counts entries.
    QStringList menus_;
    QStringList calls_;
    QList<Haptics::Kind> felt_;
};

// The second case covers the three states of a card at once. f1 is open and shows b; f2 is
// collapsed and shows neither its chat nor a hint; f3 holds only "archived", which is not among
// the chats given, so it gets the hint although its id list is not empty. Three folders make four
// gaps, 0 to 3, and only a is left for "Other chats".
TEST_F(ChatFolderViewTest, ListsFoldersTheirChatsAndTheRest) {
    struct Case {
        const char* name;
        QList<ChatFolder> folders;
        QSet<QString> collapsed;
        bool flat;
        QStringList expected;
    } cases[] = {
        {"no folders", {}, {}, false, {u"chat-row-a"_s, u"chat-row-b"_s, u"chat-row-c"_s}},
        {"one open, one collapsed, one emptied",
         {ChatFolder{u"f1"_s, u"Work"_s, {u"b"_s}}, ChatFolder{u"f2"_s, u"Play"_s, {u"c"_s}},
          ChatFolder{u"f3"_s, u"Old"_s, {u"archived"_s}}},
         {u"f2"_s},
         false,
         {u"folder-gap-0"_s, u"folder-f1"_s, u"chat-row-b"_s, u"folder-gap-1"_s, u"folder-f2"_s,
          u"folder-gap-2"_s, u"folder-f3"_s, u"folder-empty-f3"_s, u"folder-gap-3"_s, u"unfiled-header"_s,
          u"chat-row-a"_s}},
        {"flat while searching",
         {ChatFolder{u"f1"_s, u"Work"_s, {u"b"_s}}},
         {},
         true,
         {u"chat-row-a"_s, u"chat-row-b"_s, u"chat-row-c"_s}},
    };
    // All cases go through the same view, so each one also checks that the rows of the case before
    // it are gone. The flat case has to stay last, since the checks after the loop read the rows
    // it leaves.
    for (const Case& c : cases) {
        ChatFolderListView::Inputs in =
            inputs({chat(u"a"_s), chat(u"b"_s), chat(u"c"_s)}, c.folders, c.collapsed);
        in.flat = c.flat;
        show(in);
        EXPECT_EQ(keys(), c.expected) << c.name;
    }
    // In the flat view a filed chat names its folder.
    ASSERT_TRUE(rows_->entryOf(u"chat-row-b"_s).has_value());
    EXPECT_EQ(rows_->entryOf(u"chat-row-b"_s)->folderName, u"Work"_s);
    EXPECT_FALSE(rows_->entryOf(u"chat-row-a"_s)->folderName.has_value());
}

// Asks the card's delegate directly for tip and cursor, with points relative to the row. The
// button boxes depend on the row's width, so they are computed from the viewport's current one
// instead of being written down as numbers.
TEST_F(ChatFolderViewTest, TheCardsButtonsNameThemselvesAndShowAHand) {
    show(inputs({chat(u"a"_s), chat(u"b"_s)}, {ChatFolder{u"f1"_s, u"Work"_s, {u"b"_s}}}, {}));
    const qsizetype index = list_->indexOf(u"folder-f1"_s);
    ASSERT_GE(index, 0);
    const PaintedRow& row = rows_->model().at(index);
    const PaintedRowDelegate* kind = list_->delegateFor(row.kind);
    const PaintedRowLayout& layout = *list_->layoutOf(index);
    const int width = list_->viewport()->width();
    struct Case {
        QPointF at;
        QString tip;
        bool hand;
    } cases[] = {
        {FolderRowCardKind::addBox(layout, width).center(), u"Add chats"_s, true},
        {FolderRowCardKind::menuBox(layout, width).center(), u"Folder options"_s, true},
        {QPointF(30, layout.height / 2), QString(), false},  // the card itself
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kind->toolTipAt(row, layout, c.at), c.tip) << c.at.x();
        // An empty optional means the row asks for no cursor of its own, which is what the card's
        // body at x = 30 has to answer.
        EXPECT_EQ(kind->cursorAt(row, layout, c.at).has_value(), c.hand) << c.at.x();
    }
}

// A folder card at rest is the scheme's secondary container (the palette's primary container) at
// 45 % in a light theme, 32 % in a dark one; flat in a light theme, lifted in a dark one like a
// standard card (its shadow falls into the margin under it, not through its translucent fill).
TEST_F(ChatFolderViewTest, ACardAtRestWearsTheSecondaryContainer) {
    show(inputs({chat(u"a"_s)}, {ChatFolder{u"f1"_s, u"Work"_s, {}}}, {}));
    const qsizetype index = list_->indexOf(u"folder-f1"_s);
    ASSERT_GE(index, 0);
    const PaintedRow& row = rows_->model().at(index);
    const PaintedRowDelegate* kind = list_->delegateFor(row.kind);
    // Both themes are installed only to get their tokens. The light one comes second and so stays
    // on the window, but the painting below takes its tokens from the context, not from the
    // window.
    const auto darkTheme = testing::installTheme(window_.window(), true);
    const auto lightTheme = testing::installTheme(window_.window(), false);
    ASSERT_TRUE(darkTheme && lightTheme && darkTheme->tokens && lightTheme->tokens);
    ASSERT_TRUE(darkTheme->tokens->isDark());
    list_->layoutNow();  // after the theme change, which lays the rows out again
    const PaintedRowLayout& layout = *list_->layoutOf(index);
    const int width = list_->viewport()->width();
    for (const ZtTokens* tokens : {&*lightTheme->tokens, &*darkTheme->tokens}) {
        SCOPED_TRACE(tokens->isDark() ? "dark" : "light");
        // Painting onto a transparent image keeps the card's own alpha readable; over a list
        // background the translucent fill would already be mixed with it.
        QImage image(width, int(layout.height), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        RowPaintContext context;
        context.tokens = tokens;
        context.width = width;
        context.height = layout.height;
        kind->paint(painter, row, layout, context);
        painter.end();
        QColor expected = tokens->colors.primaryContainer;
        expected.setAlphaF(tokens->isDark() ? 0.32 : 0.45);
        const QColor got = image.pixelColor(width / 2, int(layout.height) - 6);  // the card's lower strip
        // The tolerance is the sum over four channels and allows for 8-bit premultiplied storage.
        // At 32 % the alpha is about 82 of 255, so one stored step stands for about three steps of
        // colour, and each channel can come back one or two off.
        EXPECT_LE(std::abs(got.red() - expected.red()) + std::abs(got.green() - expected.green()) +
                      std::abs(got.blue() - expected.blue()) + std::abs(got.alpha() - expected.alpha()),
                  8)
            << got.name(QColor::HexArgb).toStdString();
        const int below = int(layout.height) - 3;  // in the bottom margin, 1 px under the card's edge
        EXPECT_EQ(qAlpha(image.pixel(width / 2, below)) > 0, tokens->isDark());
    }
}

// Folding or unfolding a folder turns its chevron over 180 ms, or at once while the system asks for
// no animations.
TEST_F(ChatFolderViewTest, TheChevronTurnsAtOnceWithoutAnimations) {
    const QList<ChatFolder> folders{ChatFolder{u"f1"_s, u"Work"_s, {u"a"_s}}};
    // Returns a copy and looks the row up anew on each call, because show() replaces the rows'
    // data between the checks.
    const auto card = [&] {
        return dataAs<FolderRowCardData>(rows_->model().at(list_->indexOf(u"folder-f1"_s)));
    };
    show(inputs({chat(u"a"_s)}, folders));
    // A folder seen for the first time has not turned: -1 means no turn to animate, so cards don't
    // spin their chevrons when the list first appears.
    EXPECT_EQ(card().turnedAtMs, -1);
    // The same folder, now in the collapsed set. The view compares with the state of its last
    // build and stamps the turn with the list's clock.
    show(inputs({chat(u"a"_s)}, folders, {u"f1"_s}));
    EXPECT_EQ(card().turnedAtMs, list_->nowMs());
    const PaintedRowDelegate* kind = list_->delegateFor(FolderRowCard::kKind);
    const qsizetype index = list_->indexOf(u"folder-f1"_s);
    EXPECT_TRUE(kind->movingAt(rows_->model().at(index), *list_->layoutOf(index), list_->nowMs()));
    // Lets the first turn run out, so the -1 below can only come from the disabled animations and
    // not from a turn still under way.
    clock_.advance(FolderRowCard::kTurnMs);
    PlatformMotion::setAnimationsDisabled(true);
    show(inputs({chat(u"a"_s)}, folders));
    EXPECT_TRUE(card().expanded);
    EXPECT_EQ(card().turnedAtMs, -1) << "turned at once";
    // The switch is static and would otherwise carry over into the tests that follow.
    PlatformMotion::setAnimationsDisabled(false);
}

// The limit is 24 hours back from the list's clock, that moment excluded: 23 h 59 min (1439
// minutes) counts, 1440 minutes does not. In the mixed case 120, 1439 and 10 minutes count while
// 1800 and 3000 do not, which makes 3.
TEST_F(ChatFolderViewTest, ACardCountsItsChatsActiveInTheLastDay) {
    // Local times, as the chats state holds them, given in no order of activity.
    const auto ago = [&](const QString& id, int minutes) {
        Chat c = chat(id);
        // Overrides the time set by chat() with one from the fake clock, since the cases sit a
        // single minute from the limit.
        c.updatedAt = clock_.now().addSecs(-60 * minutes).toLocalTime();
        return c;
    };
    const AppLocalizations& texts = AppLocalizations::of(list_);
    struct Case {
        const char* name;
        QList<int> minutesAgo;
        int activeToday;
    } cases[] = {
        {"mixed", {30 * 60, 2 * 60, 50 * 60, 23 * 60 + 59, 10}, 3},
        {"none today", {25 * 60, 48 * 60}, 0},
        {"all today", {1, 24 * 60 - 1}, 2},
        {"a day to the minute is not today", {24 * 60}, 0},
    };
    for (const Case& c : cases) {
        QList<Chat> chats;
        ChatFolder folder{u"f1"_s, u"Work"_s, {}};
        for (int i = 0; i < c.minutesAgo.size(); ++i) {
            const QString id = u"c"_s + QString::number(i);
            chats.append(ago(id, c.minutesAgo.at(i)));
            folder.chatIds.append(id);
        }
        show(inputs(chats, {folder}));
        const auto& card = dataAs<FolderRowCardData>(rows_->model().at(list_->indexOf(u"folder-f1"_s)));
        QString expected = texts.folderChatCount(c.minutesAgo.size());
        // With nobody active the card shows the chat count alone, without the separator or a zero.
        if (c.activeToday > 0) {
            expected += u" · "_s + texts.folderActiveToday(c.activeToday);
        }
        EXPECT_EQ(card.counts, expected) << c.name;
    }
}

// f0 stands between gaps 0 and 1, so a drop in either would leave the order as it is and both stay
// closed. Gap 2 puts it between One and Two, gap 3 after Two.
TEST_F(ChatFolderViewTest, DraggingTheFirstOfThreeFoldersOpensOnlyGapsThatMoveIt) {
    show(inputs({chat(u"a"_s)}, {ChatFolder{u"f0"_s, u"Zero"_s, {}}, ChatFolder{u"f1"_s, u"One"_s, {}},
                                 ChatFolder{u"f2"_s, u"Two"_s, {}}}));
    for (int gap = 0; gap <= 3; ++gap) {
        EXPECT_FALSE(gapOpen(gap));
    }
    press(centreOf(u"folder-f0"_s));
    // A folder needs no movement to be carried: the held press alone starts the drag at 500 ms,
    // with one medium impact.
    clock_.advance(ChatFolderListView::kPressMs);
    ASSERT_TRUE(view_->drag().has_value());
    EXPECT_EQ(felt_, QList<Haptics::Kind>{Haptics::Kind::mediumImpact});
    EXPECT_FALSE(gapOpen(0));
    EXPECT_FALSE(gapOpen(1));
    EXPECT_TRUE(gapOpen(2));
    EXPECT_TRUE(gapOpen(3));
    // The gaps grow over kOpenMs. Only after that time and a fresh layout do they have their full
    // height and settled centres to aim at.
    clock_.advance(FolderGap::kOpenMs);
    list_->layoutNow();
    // Taken after the drag has begun, so the comparison below covers the two hovers alone.
    const int builds = view_->builds();
    moveTo(centreOf(u"folder-gap-2"_s));
    moveTo(centreOf(u"folder-gap-3"_s));
    EXPECT_EQ(view_->builds(), builds) << "hovering rebuilds nothing";
    EXPECT_EQ(view_->hoverKey(), u"gap-3"_s);
    EXPECT_EQ(felt_.count(Haptics::Kind::selectionClick), 2);
    release(centreOf(u"folder-gap-3"_s));
    // The gap goes to the callback as numbered with the dragged folder still in the list: 3 is the
    // end of three folders, not index 2 of the remaining order.
    EXPECT_EQ(calls_, QStringList{u"move f0 3"_s});
    EXPECT_FALSE(view_->drag().has_value());
    EXPECT_FALSE(gapOpen(3));
    EXPECT_TRUE(menus_.isEmpty());
}

// Drives the same gestures once with a chat in no folder and once with a chat in f1. What lights
// up differs because a target is offered only if dropping there would change the chat's folder.
TEST_F(ChatFolderViewTest, UnfiledAndFiledChatsGoWhereADropChangesSomething) {
    show(inputs({chat(u"a"_s), chat(u"b"_s)},
                {ChatFolder{u"f1"_s, u"Work"_s, {u"b"_s}}, ChatFolder{u"f2"_s, u"Play"_s, {}}}));
    // An unfiled chat: no bar, "Other chats" refuses it, any folder takes it.
    view_->dragStarted(ChatDrag{u"a"_s, std::nullopt});
    EXPECT_FALSE(view_->showsUnfileBar());
    press(QPointF(-100, -100));  // no gesture of its own: drive the drag directly
    view_->dragEnded(false);

    press(centreOf(u"chat-row-a"_s));
    clock_.advance(ChatFolderListView::kPressMs);
    QPointF at = centreOf(u"chat-row-a"_s);
    // 12 px is past the 10 px threshold and comes at once after the 500 ms press, so this move
    // turns the press into a drag before the menu's 250 ms run out.
    moveTo(at + QPointF(0, 12));
    ASSERT_TRUE(view_->drag().has_value());
    EXPECT_FALSE(view_->showsUnfileBar());
    moveTo(centreOf(u"unfiled-header"_s));
    // The chat is already among the other chats, so their header must not light up.
    EXPECT_TRUE(rows_->dropState().hovered.isEmpty());
    moveTo(centreOf(u"folder-f2"_s));
    EXPECT_EQ(rows_->dropState().hovered, u"folder-f2"_s);
    release(centreOf(u"folder-f2"_s));
    EXPECT_EQ(calls_, QStringList{u"file a f2"_s});
    EXPECT_EQ(felt_.count(Haptics::Kind::lightImpact), 1);

    // A filed chat: its own folder does not light up; the bar and "Other chats" take it out.
    calls_.clear();
    press(centreOf(u"chat-row-b"_s));
    clock_.advance(ChatFolderListView::kPressMs);
    at = centreOf(u"chat-row-b"_s);
    moveTo(at + QPointF(0, 12));
    ASSERT_TRUE(view_->showsUnfileBar());
    moveTo(centreOf(u"folder-f1"_s));
    // Its own folder card is under the pointer, but b is already filed there.
    EXPECT_TRUE(rows_->dropState().hovered.isEmpty());
    // The box is read during the drag, while the bar is showing.
    const QPointF bar = view_->unfileBarBox().center();
    moveTo(bar);
    EXPECT_EQ(rows_->dropState().hovered, u"unfile-bar"_s);
    release(bar);
    EXPECT_EQ(calls_, QStringList{u"unfile b"_s});
}

// The unfile bar turns primary over 200 ms when a filed chat hovers it, and the chip eases to a new
// theme's surface; with the platform's animations off both change at once.
TEST_F(ChatFolderViewTest, TheBarAndTheChipChangeColourOver200Ms) {
    // The chat is filed, because the bar shows only while a chat that has a folder is dragged.
    show(inputs({chat(u"b"_s)}, {ChatFolder{u"f1"_s, u"Work"_s, {u"b"_s}}}));
    const auto darkTheme = testing::installTheme(window_.window(), true);
    const auto lightTheme = testing::installTheme(window_.window(), false);
    ASSERT_TRUE(darkTheme && lightTheme && darkTheme->tokens && lightTheme->tokens);
    const ZtTokens& light = *lightTheme->tokens;
    const ZtTokens& dark = *darkTheme->tokens;
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // Preconditions of the halfway checks. Two colours 60 apart leave about 30 on either side of
    // their middle, enough for it to be more than 20 from both; with closer colours those checks
    // would say nothing.
    ASSERT_GT(distance(light.colors.surfaceMuted, light.colors.primary), 60);
    ASSERT_GT(distance(light.colors.surface, dark.colors.surface), 60);
    // Grabbing the viewport paints the overlay, and that paint is what moves the eased colours on.
    // So each reading also brings the colour up to the clock's current time. The sample lies 8 px
    // in from the bar's left end at half its height.
    const auto barColour = [&] {
        const QRectF box = view_->unfileBarBox();
        return list_->viewport()->grab().toImage().pixelColor(
            QPointF(box.left() + 8, box.center().y()).toPoint());
    };
    // Has to match the font the chip is painted with, since the chip's size, and through it the
    // sampled point above the pointer, is computed from it.
    QFont chipFont;
    chipFont.setPixelSize(14);
    chipFont.setWeight(QFont::Medium);
    const auto chipColour = [&](QPointF pointer) {
        const QSizeF size = FolderDragChip::sizeOf(u"Chat b"_s, chipFont);
        const QPointF at = dragAboveFinger(size, pointer) + QPointF(6, size.height() / 2);
        return list_->viewport()->grab().toImage().pixelColor(at.toPoint());
    };

    press(centreOf(u"chat-row-b"_s));
    clock_.advance(ChatFolderListView::kPressMs);
    moveTo(centreOf(u"chat-row-b"_s) + QPointF(0, 12));
    ASSERT_TRUE(view_->showsUnfileBar());
    list_->viewport()->grab();  // the first grab gives the unshown window its size
    EXPECT_LE(distance(barColour(), light.colors.surfaceMuted), 6) << "idle at once";
    clock_.advance(300);  // the rows' looks after the theme change settle: nothing moves
    const QPointF bar = view_->unfileBarBox().center();
    int frames = 0;
    QObject::connect(list_, &PaintedList::framePainted, list_, [&frames] { ++frames; });
    moveTo(bar);
    ASSERT_EQ(rows_->dropState().hovered, u"unfile-bar"_s);
    // The hover's one repaint starts the change; the list goes on painting while the colour eases,
    // though nothing else moves.
    ASSERT_TRUE(testing::spinUntil([&] { return frames > 0; }, 1000));
    EXPECT_TRUE(view_->movingAt(list_->nowMs()));
    frames = 0;
    // 100 ms is half of the 200 ms change. The frame awaited next must come from the list itself,
    // as no event is sent and nothing else asks for a repaint.
    clock_.advance(100);
    EXPECT_TRUE(testing::spinUntil([&] { return frames > 0; }, 1000));
    const QColor halfway = barColour();
    EXPECT_GT(distance(halfway, light.colors.surfaceMuted), 20) << halfway.name().toStdString();
    EXPECT_GT(distance(halfway, light.colors.primary), 20) << halfway.name().toStdString();
    clock_.advance(100);
    EXPECT_LE(distance(barColour(), light.colors.primary), 6);
    EXPECT_FALSE(view_->movingAt(list_->nowMs()));

    // A theme change while dragging: the chip eases from the old surface to the new one.
    EXPECT_LE(distance(chipColour(bar), light.colors.surface), 6);
    testing::installTheme(window_.window(), true);
    // This reading is more than a check: its paint is the one that meets the new theme and starts
    // the change from the old surface. Without it the 100 ms below could pass before the change
    // had begun.
    EXPECT_LE(distance(chipColour(bar), light.colors.surface), 6);
    clock_.advance(100);
    const QColor chipHalfway = chipColour(bar);
    EXPECT_GT(distance(chipHalfway, light.colors.surface), 20) << chipHalfway.name().toStdString();
    EXPECT_GT(distance(chipHalfway, dark.colors.surface), 20) << chipHalfway.name().toStdString();
    clock_.advance(100);
    EXPECT_LE(distance(chipColour(bar), dark.colors.surface), 6);

    // Animations off: the bar goes back to idle and the chip to the light surface at once.
    PlatformMotion::setAnimationsDisabled(true);
    testing::installTheme(window_.window(), false);
    // Leaves the bar for the dragged chat's own row, which is no target, so the bar has to return
    // to its idle colour.
    moveTo(centreOf(u"chat-row-b"_s) + QPointF(0, 12));
    EXPECT_TRUE(rows_->dropState().hovered.isEmpty());
    EXPECT_LE(distance(barColour(), light.colors.surfaceMuted), 6);
    EXPECT_LE(distance(chipColour(centreOf(u"chat-row-b"_s) + QPointF(0, 12)), light.colors.surface), 6);
    EXPECT_FALSE(view_->movingAt(list_->nowMs()));
    PlatformMotion::setAnimationsDisabled(false);
    // Ends the drag over no target, so nothing is filed or taken out.
    release(centreOf(u"chat-row-b"_s) + QPointF(0, 12));
}

// The steps walk through the two limits of a press: 500 ms, when a drag becomes possible, and 750
// ms (kPressMs + kMenuMs), when the menu opens by itself. They share one list, so each also needs
// the step before it to have left no press or drag behind.
TEST_F(ChatFolderViewTest, PressTimingTellsTheMenuFromADrag) {
    show(inputs({chat(u"a"_s)}, {}));
    const QPointF at = centreOf(u"chat-row-a"_s);
    struct Step {
        const char* name;
        std::function<void()> run;
        QStringList menus;
        bool dragged;
    } steps[] = {
        {"released at 600 ms",
         [&] {
             // 600 ms lies between the two limits: a release there, without movement, opens the
             // menu early.
             press(at);
             clock_.advance(600);
             release(at);
         },
         {u"chat-row-a"_s},
         false},
        {"held 2 s",
         [&] {
             press(at);
             // One millisecond before the limit there is no menu, at 750 ms there is exactly one.
             clock_.advance(749);
             EXPECT_TRUE(menus_.isEmpty());
             clock_.advance(1);
             EXPECT_EQ(menus_.size(), 1);
             clock_.advance(1250);
             // Once the menu is open the press is used up. 30 px is three times the threshold and
             // still must not start a drag, nor may the release open a second menu.
             moveTo(at + QPointF(0, 30));
             release(at + QPointF(0, 30));
         },
         {u"chat-row-a"_s},
         false},
        {"10 px within 250 ms",
         [&] {
             press(at);
             clock_.advance(600);
             moveTo(at + QPointF(0, 6));
             // Brings the pointer to exactly 10 px from the press, so the threshold itself already
             // counts as a drag.
             moveTo(at + QPointF(0, 10));
             EXPECT_TRUE(view_->drag().has_value());
             // The press is now 1100 ms old, well past the 750 ms at which the menu would open.
             // The empty menu list shows that starting the drag called the menu off.
             clock_.advance(500);
             release(at + QPointF(0, 10));
         },
         {},
         true},
        {"released before 500 ms",
         [&] {
             press(at);
             clock_.advance(499);
             release(at);
             // A release at 499 ms has to cancel the press. If its timer went on, it would fire
             // within this second and leave a drag or a menu without a held button.
             clock_.advance(1000);
         },
         {},
         false},
    };
    for (Step& step : steps) {
        menus_.clear();
        felt_.clear();
        step.run();
        EXPECT_EQ(menus_, step.menus) << step.name;
        // By now the release has emptied drag(), so the medium impact felt when a drag begins is
        // the remaining evidence that there was one.
        EXPECT_EQ(felt_.contains(Haptics::Kind::mediumImpact), step.dragged) << step.name;
        EXPECT_FALSE(view_->drag().has_value()) << step.name;
    }
}

// A main chat shown as a channel group is carried into a folder by its header, as a plain row is.
TEST_F(ChatFolderViewTest, AGroupIsCarriedIntoAFolderByItsHeader) {
    Chat main = chat(u"m"_s);
    main.channels = {ChannelRef{u"c1"_s, u"lore"_s}};
    Chat lore = chat(u"c1"_s);
    lore.channel = ChannelInfo{};
    lore.channel->parentId = u"m"_s;
    lore.channel->name = u"lore"_s;
    ChatFolderListView::Inputs in = inputs({main}, {ChatFolder{u"f1"_s, u"Work"_s, {}}});
    // Wraps the chat in a group entry with its channel. The view keeps the builder for later
    // builds, hence the capture by value.
    in.rowBuilder = [lore](const Chat& c, const ChatRowPlace&) {
        ChatListRows::Entry entry;
        entry.chat = c;
        entry.group = QList<GroupEntry>{JoinedEntry{lore}};
        return entry;
    };
    show(std::move(in));
    const QString key = ChannelGroup::keyFor(u"m"_s);
    ASSERT_GE(list_->indexOf(key), 0);
    // A point near the top of the group's row, on its header. The centre used for plain rows could
    // fall on the channel entries below it, which do not carry the group.
    const QPointF header = list_->rowRect(list_->indexOf(key)).topLeft() + QPointF(120, 30);
    press(header);
    clock_.advance(ChatFolderListView::kPressMs);
    moveTo(header + QPointF(0, 12));
    ASSERT_TRUE(view_->drag().has_value()) << "the header carries the group";
    moveTo(centreOf(u"folder-f1"_s));
    EXPECT_EQ(rows_->dropState().hovered, u"folder-f1"_s);
    release(centreOf(u"folder-f1"_s));
    // The payload is the main chat's id, not the group's row key and not the channel's id.
    EXPECT_EQ(calls_, QStringList{u"file m f1"_s});
}

// Makes pictures for a person to look at and checks no appearance itself; it is skipped unless
// ZT_LOOK_DIR names a directory. Each width gives three images: at rest, a chat over the empty
// folder, and a folder over the last gap.
TEST_F(ChatFolderViewTest, Looks) {
    const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
    if (dir.isEmpty()) {
        GTEST_SKIP() << "ZT_LOOK_DIR not set";
    }
    QList<Chat> chats;
    for (int i = 0; i < 8; ++i) {
        Chat c = chat(QString::number(i), i * 50);
        c.description = u"A story about number "_s + QString::number(i);
        c.lastMessage = u"See you at the harbour"_s;
        chats.append(c);
    }
    auto in = inputs(chats,
                     {ChatFolder{u"w"_s, u"Work"_s, {u"0"_s, u"1"_s}},
                      ChatFolder{u"p"_s, u"Play"_s, {u"2"_s}}, ChatFolder{u"e"_s, u"Empty for now"_s, {}}},
                     {u"p"_s});
    for (int width : {500, 900}) {
        window_.window()->resize(width, 800);
        QApplication::processEvents();
        show(in);
        list_->viewport()->grab().save(dir + u"/folders-"_s + QString::number(width) + u".png"_s);
        press(centreOf(u"chat-row-1"_s));
        clock_.advance(ChatFolderListView::kPressMs);
        moveTo(centreOf(u"chat-row-1"_s) + QPointF(0, 12));
        moveTo(centreOf(u"folder-e"_s));
        list_->layoutNow();
        list_->viewport()->grab().save(dir + u"/folders-drag-chat-"_s + QString::number(width) + u".png"_s);
        // Lets go outside the list, where there is no target, so the drag ends without a change
        // and the next gesture starts afresh.
        release(QPointF(-10, -10));
        press(centreOf(u"folder-w"_s));
        // One advance covers both the press that starts the folder drag and the opening of the
        // gaps after it.
        clock_.advance(ChatFolderListView::kPressMs + FolderGap::kOpenMs);
        list_->layoutNow();
        moveTo(centreOf(u"folder-gap-3"_s));
        list_->viewport()->grab().save(dir + u"/folders-drag-folder-"_s + QString::number(width) + u".png"_s);
        release(QPointF(-10, -10));
    }
}

// The speed rises evenly over the 72 px next to each edge: at y = 36 it is half of 14, upwards and
// so negative. In a height of 600 the lower zone begins at 528, and 564 gives +7. Beyond an edge
// the speed stays at 14 however far the pointer goes.
TEST(FolderDragScrollerTest, SpeedsByDistanceFromTheEdges) {
    struct Case {
        double y;
        double speed;
    } cases[] = {{72, 0}, {36, -7}, {0, -14}, {-40, -14}, {300, 0}, {528, 0}, {564, 7}, {600, 14}, {700, 14}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(FolderDragScroller::speedFor(c.y, 600), c.speed) << c.y;
    }
    // A short list: the top zone wins where both overlap.
    EXPECT_LT(FolderDragScroller::speedFor(70, 100), 0);
}

TEST_F(ChatFolderViewTest, TheScrollerMovesTheListUntilItsEnd) {
    QList<Chat> many;
    for (int i = 0; i < 40; ++i) {
        many.append(chat(QString::number(i)));
    }
    show(inputs(many, {}));
    FolderDragScroller& scroller = view_->scroller();
    // 20 px below the list is past the edge, which means full speed. The scroller takes global
    // positions, so the pointer may well be outside the list.
    const QPoint bottom = list_->mapToGlobal(QPoint(20, list_->height() + 20));
    scroller.moved(bottom);
    EXPECT_TRUE(scroller.running());
    clock_.advance(FolderDragScroller::kTickMs * 3);
    EXPECT_DOUBLE_EQ(list_->offset(), 3 * FolderDragScroller::kTopSpeed);
    // With the list already at its end, the next tick must not push the offset past the maximum.
    list_->setOffset(list_->maxOffset());
    clock_.advance(FolderDragScroller::kTickMs);
    EXPECT_DOUBLE_EQ(list_->offset(), list_->maxOffset());
    // The middle of the list lies outside both edge zones, where the speed is 0 and the ticking
    // stops.
    scroller.moved(list_->mapToGlobal(QPoint(20, list_->height() / 2)));
    EXPECT_FALSE(scroller.running());
}

class FolderDialogsTest : public ::testing::Test {
protected:
    // Null when nothing is open or when the top content is of another type, so an ASSERT_NE on the
    // result checks both.
    template <typename T>
    T* top() {
        return qobject_cast<T*>(window_.topContent());
    }
    testing::ControlsWindow window_;
};

TEST_F(FolderDialogsTest, TheNameDialogCleansAndLimitsTheName) {
    auto renaming = testing::start(showFolderNameDialog(window_.home(), u"Work"_s));
    auto* dialog = top<FolderNameDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), u"Rename folder"_s);
    EXPECT_EQ(dialog->confirmButton()->text(), u"Save"_s);
    // Tabs, spaces and a control character together still count as a blank name.
    dialog->field()->setText(u"  \t \u0007 "_s);
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    // Calls confirm() directly, past the disabled button, as another way of confirming could: the
    // method has to refuse a blank name by itself.
    dialog->confirm();
    EXPECT_EQ(window_.topContent(), dialog) << "a blank name confirms nothing";
    // Forty graphemes but more than forty QChars, as the thumb with its skin tone alone takes four
    // UTF-16 units. A limit on QString::size() would refuse this name.
    const QString forty = QString(u"é"_s).repeated(39) + u"👍🏽"_s;
    dialog->field()->setText(forty);
    dialog->field()->setText(forty + u"x"_s);
    EXPECT_EQ(dialog->field()->text(), forty) << "the 41st grapheme is refused";
    // Outer blanks are dropped and inner runs shrink to a single space, so the result is "Side
    // quests".
    dialog->field()->setText(u"  Side   quests  "_s);
    dialog->confirm();
    EXPECT_EQ(finish((renaming)), u"Side quests"_s);

    auto creating = testing::start(showFolderNameDialog(window_.home()));
    dialog = top<FolderNameDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), u"New folder"_s);
    EXPECT_EQ(dialog->confirmButton()->text(), u"Create"_s);
    // Closing without confirming yields no name, which callers can tell apart from an entered one.
    closeRoute(dialog);
    EXPECT_FALSE(finish((creating)).has_value());
}

TEST_F(FolderDialogsTest, DeleteTextsFollowTheCounts) {
    const AppLocalizations& texts = AppLocalizations::of(window_.home());
    // The first count is the chats to leave, the second the chats to delete: 3 and 0 give "Leave",
    // 0 and 3 give "Delete". The dialog below takes its two counts after the folder.
    EXPECT_EQ(deleteFolderChatsAction(texts, 1, 2), u"Delete and leave"_s);
    EXPECT_EQ(deleteFolderChatsAction(texts, 3, 0), u"Leave"_s);
    EXPECT_EQ(deleteFolderChatsAction(texts, 0, 3), u"Delete"_s);
    EXPECT_EQ(texts.deleteFolderWithChats(3), u"Delete folder and its 3 chats"_s);
    EXPECT_EQ(texts.deleteFolderJoinedDetail(1), u"You leave 1 chat you joined."_s);

    auto empty =
        testing::start(showDeleteFolderDialog(window_.home(), ChatFolder{u"f"_s, u"Old"_s, {}}, 0, 0));
    QWidget* dialog = window_.topContent();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->findChild<QPushButton*>(u"delete-folder-only"_s), nullptr);
    EXPECT_EQ(dialog->findChild<QPushButton*>(u"delete-folder-with-chats"_s), nullptr);
    dialog->findChild<QPushButton*>(u"delete-folder-only"_s)->click();
    EXPECT_EQ(finish((empty)), DeleteFolderChoice::folderOnly);

    // The folder's id list is empty here too. It is the counts, 1 and 2, that bring up the second
    // button.
    auto full =
        testing::start(showDeleteFolderDialog(window_.home(), ChatFolder{u"f"_s, u"Old"_s, {}}, 1, 2));
    dialog = window_.topContent();
    ASSERT_NE(dialog->findChild<QPushButton*>(u"delete-folder-with-chats"_s), nullptr);
    dialog->findChild<QPushButton*>(u"delete-folder-with-chats"_s)->click();
    EXPECT_EQ(finish((full)), DeleteFolderChoice::withChats);
}

TEST_F(FolderDialogsTest, TheRemovalCannotBeDismissedAndReportsTimeOuts) {
    async::FakeClock clock;
    ChatListContext context;
    context.clock = &clock;
    QStringList sent;
    // Stands in for the chats state. Removing "ok" succeeds at once, done(nullptr) meaning no
    // error, while "slow" never gets an answer and can end only by its timeout.
    context.sendToChats = [&sent](ChatsEvent event) {
        if (auto* leave = std::get_if<ChatLeaveRequested>(&event)) {
            sent.append(leave->chatId);
            if (leave->chatId == u"ok"_s) {
                leave->done(nullptr);
            }
        }
    };
    auto removal = testing::start(runFolderChatRemoval(
        window_.home(), {chat(u"ok"_s), chat(u"slow"_s)},
        [context](Chat c) { return ChatFolderActions::removeOne(context, std::move(c), u"me"_s); }));
    auto* dialog = qobject_cast<FolderRemovalProgress*>(window_.topContent());
    ASSERT_NE(dialog, nullptr);
    // Lets the removals start and the first result reach the label: one of the two is finished,
    // hence "1 of 2".
    QApplication::processEvents();
    EXPECT_EQ(sent, (QStringList{u"ok"_s, u"slow"_s}));
    EXPECT_EQ(dialog->label()->text(), u"Removing chats… 1 of 2"_s);
    ASSERT_NE(Route::of(dialog), nullptr);
    EXPECT_FALSE(Route::of(dialog)->dismissible());
    // The timeout runs on the fake clock and ends the unanswered removal, which is reported as
    // failed; only then can the dialog's task finish.
    clock.advance(ChatFolderActions::kRemovalTimeoutMs);
    const QList<Chat> failed = finish((removal));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().id, u"slow"_s);
}

// Runs the folder commands over the real service, with a quiet backend and preferences in a
// temporary directory. The chats side refuses each leave or delete request, so whatever succeeds
// here does so without any chat having been removed.
class ChatFolderActionsTest : public FolderDialogsTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        auto api = std::make_unique<testing::QuietFoldersApi>();
        // The service takes ownership of the backend on the next line; this plain pointer is valid
        // only as long as folders_ lives.
        api_ = api.get();
        folders_ = std::make_unique<ChatFoldersService>(std::move(api), *prefs_);
        // The service has to have the user's folders loaded before a test adds to them or reads
        // them.
        testing::await(folders_->load(u"me"_s));
        context_.clock = &clock_;
        context_.userId = [] { return u"me"_s; };
        context_.sendToChats = [this](ChatsEvent event) {
            // Every removal fails.
            if (auto* leave = std::get_if<ChatLeaveRequested>(&event)) {
                leave->done(std::make_exception_ptr(std::runtime_error("refused")));
            } else if (auto* remove = std::get_if<ChatDeleteRequested>(&event)) {
                remove->done(std::make_exception_ptr(std::runtime_error("refused")));
            }
        };
        actions_ = std::make_unique<ChatFolderActions>(window_.home(), folders_.get(), context_);
        // The counter moves into the lambda, whose mutable copy does the counting, so the ids are
        // new-0, new-1 and so on and tests can name them.
        int next = 0;
        actions_->setIdMaker([next]() mutable -> QString { return u"new-"_s + QString::number(next++); });
    }
    // Waits for each folder before creating the next, so the ids f0, f1 and so on are in the
    // service when this returns.
    void addFolders(int count) {
        for (int i = 0; i < count; ++i) {
            testing::await(folders_->create(u"f"_s + QString::number(i), u"Folder "_s + QString::number(i)));
        }
    }

    // Members are destroyed from the bottom up: actions_ before the folders_ it points to,
    // folders_ before the prefs_ it was given, and those before the directory with the preferences
    // file.
    QTemporaryDir dir_;
    std::unique_ptr<prefs::Preferences> prefs_;
    testing::QuietFoldersApi* api_ = nullptr;
    std::unique_ptr<ChatFoldersService> folders_;
    async::FakeClock clock_;
    ChatListContext context_;
    std::unique_ptr<ChatFolderActions> actions_;
};

// Checks both sides of the limit: with 49 folders one more can be made, which gives 50, and with
// 50 the command ends with a message before it opens a dialog.
TEST_F(ChatFolderActionsTest, FiftyFoldersIsTheLimit) {
    addFolders(49);
    auto creating = testing::start(actions_->createFolder());
    auto* dialog = top<FolderNameDialog>();
    ASSERT_NE(dialog, nullptr) << "49 folders: the dialog opens";
    dialog->field()->setText(u"Fiftieth"_s);
    dialog->confirm();
    EXPECT_EQ(finish((creating)), u"new-0"_s);
    EXPECT_EQ(folders_->folders().folders.size(), 50);

    auto refused = testing::start(actions_->createFolder());
    EXPECT_EQ(window_.topContent(), nullptr) << "50 folders: no dialog";
    EXPECT_FALSE(finish((refused)).has_value());
    EXPECT_EQ(window_.said().value(0), u"You can have up to 50 folders."_s);
}

TEST_F(ChatFolderActionsTest, ADeletionWhoseRemovalsAllFailStillDeletesTheFolder) {
    addFolders(1);
    // Only "mine" and "theirs" are in the folder. "elsewhere" is handed over with the chats below
    // but must be neither removed nor counted, so the closing message speaks of 2 chats, not 3.
    testing::await(folders_->addChats(u"f0"_s, {u"mine"_s, u"theirs"_s}, u"sheet"_s));
    Chat mine = chat(u"mine"_s);
    // The user's own chat is deleted and the other one is left; having both kinds gives the button
    // its "Delete and leave" text.
    mine.createdBy = u"me"_s;
    auto deleting = testing::start(actions_->deleteFolder(
        folders_->folders().folders.first(), {mine, chat(u"theirs"_s), chat(u"elsewhere"_s)}, u"me"_s));
    window_.topContent()->findChild<QPushButton*>(u"delete-folder-with-chats"_s)->click();
    // Choosing to delete the chats leads to a second question. The events have to run for the
    // first dialog to give way to it.
    QApplication::processEvents();
    QPushButton* confirm = window_.topContent()->findChild<QPushButton*>(u"delete-folder-chats-confirm"_s);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), u"Delete and leave"_s);
    confirm->click();
    finish((deleting));
    // Waits until the service has no work under way, so the check below sees the folder's deletion
    // completed.
    testing::await(folders_->idle().task());
    EXPECT_TRUE(folders_->folders().folders.isEmpty());
    EXPECT_EQ(window_.said().value(0), u"2 chats couldn't be removed. They're back in your list."_s);
}

TEST_F(FolderDialogsTest, TheChooseSheetListsTheOtherFoldersUnderATitleInsetLikeItsTiles) {
    ChatFolderSet set;
    set.folders = {ChatFolder{u"a"_s, u"Campaigns"_s, {u"x"_s, u"y"_s}}, ChatFolder{u"b"_s, u"Side"_s, {}}};
    window_.window()->resize(480, 640);
    auto choosing = testing::start(showChooseFolderSheet(window_.home(), u"a"_s, set));
    QWidget* sheet = window_.topContent();
    ASSERT_NE(sheet, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(sheet->findChild<QWidget*>(u"choose-folder-a"_s), nullptr) << "not the chat's own folder";
    auto* other = sheet->findChild<QPushButton*>(u"choose-folder-b"_s);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(sheet->findChild<QWidget*>(u"choose-folder-new"_s), nullptr);
    ClampedText* title = nullptr;
    // Looks among the sheet's direct children only, so a text inside a tile cannot be taken for
    // the title.
    for (auto* text : sheet->findChildren<ClampedText*>(Qt::FindDirectChildrenOnly)) {
        if (text->text() == u"Choose a folder"_s) {
            title = text;
        }
    }
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->x(), 20) << "the title stands 20 in from the edge, as the tiles' icons do";
    // 20 px stay free on the right as well, hence the width less 40.
    EXPECT_EQ(title->width(), sheet->width() - 40);
    other->click();
    EXPECT_EQ(finish(choosing), std::optional<QString>(u"b"_s));
}

// Compares two rows that differ only in the description. "plain" has a title alone, which must
// stand in the middle of the row; "told" has a line under its title, so there the pair is centred
// and the title sits higher.
TEST_F(FolderDialogsTest, TheAddSheetCentresARowsTitleWhetherOrNotALineStandsUnderIt) {
    Chat plain = chat(u"plain"_s);
    Chat told = chat(u"told"_s);
    told.description = u"A rain-soaked inn"_s;
    ChatFolderSet set;
    set.folders = {ChatFolder{u"t"_s, u"Campaigns"_s, {}}};
    window_.window()->resize(480, 900);
    QApplication::processEvents();
    auto picking =
        testing::start(showAddChatsToFolderSheet(window_.home(), {plain, told}, set.folders.first(), set));
    auto* sheet = qobject_cast<AddToFolderSheet*>(window_.topContent());
    ASSERT_NE(sheet, nullptr);
    QApplication::processEvents();
    for (const QString& id : {u"plain"_s, u"told"_s}) {
        SCOPED_TRACE(id.toStdString());
        auto* row = sheet->findChild<QWidget*>(u"add-to-folder-"_s + id);
        auto* title = sheet->findChild<QWidget*>(u"add-to-folder-title-"_s + id);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(title, nullptr);
        if (id == u"plain"_s) {
            // The text paints from its widget's top: the widget is as tall as its line, in the middle.
            EXPECT_LE(title->height(), title->sizeHint().height());
            EXPECT_NEAR(title->geometry().center().y(), row->height() / 2, 1)
                << "a title alone in the middle";
        } else {
            EXPECT_LE(title->height(), title->sizeHint().height());
            EXPECT_GT(title->y(), 6) << "with its line, the pair in the middle";
        }
    }
    window_.navigator()->pop();
    QApplication::processEvents();
}

TEST_F(FolderDialogsTest, TheAddSheetKeepsItsButtonInSightOnAShortWindowAndScrollsItsList) {
    QList<Chat> chats;
    for (int i = 0; i < 14; ++i) {
        chats.append(chat(u"c"_s + QString::number(i), i));
    }
    ChatFolderSet set;
    set.folders = {ChatFolder{u"t"_s, u"Campaigns"_s, {}}};
    // The three windows are a narrow one, a wide and low one, and one only 360 high. Fourteen
    // chats are more than the sheet can show in any of them, so the list has to give way and not
    // the button.
    for (const QSize window : {QSize(480, 640), QSize(1000, 600), QSize(480, 360)}) {
        SCOPED_TRACE(window.height());
        window_.window()->resize(window);
        QApplication::processEvents();
        auto picking =
            testing::start(showAddChatsToFolderSheet(window_.home(), chats, set.folders.first(), set));
        auto* sheet = qobject_cast<AddToFolderSheet*>(window_.topContent());
        ASSERT_NE(sheet, nullptr);
        auto* host = static_cast<RouteHost*>(window_.navigator()->top()->host());
        // The sheet moves while it enters; measured earlier, the button's place in the window
        // would be that of a frame in mid-flight.
        ASSERT_TRUE(testing::spinUntil([&] { return host->entered(); }));
        QApplication::processEvents();
        QPushButton* confirm = sheet->confirmButton();
        EXPECT_GE(confirm->height(), 48);
        const QRect onWindow(confirm->mapTo(window_.window(), QPoint(0, 0)), confirm->size());
        EXPECT_TRUE(window_.window()->rect().contains(onWindow))
            << "the button is in sight without scrolling";
        QScrollArea* list = sheet->findChild<QScrollArea*>();
        ASSERT_NE(list, nullptr);
        EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "the rows scroll inside the sheet";
        // Closes the sheet and waits for its task, so the next size starts with no sheet open.
        window_.navigator()->pop();
        finish(picking);
    }
}

// A chat's picture in the add sheet is asked for at the thumbnail size the list and the warm-up use,
// so it is the same decoded picture.
TEST_F(FolderDialogsTest, TheAddSheetAsksForTheListsThumbnail) {
    Chat pictured = chat(u"p"_s);
    pictured.thumbnail = u"https://pictures.example/p.png"_s;
    ChatFolderSet set;
    set.folders = {ChatFolder{u"t"_s, u"Target"_s, {}}};
    auto picking =
        testing::start(showAddChatsToFolderSheet(window_.home(), {pictured}, set.folders.first(), set));
    auto* sheet = qobject_cast<AddToFolderSheet*>(window_.topContent());
    ASSERT_NE(sheet, nullptr);
    auto* row = sheet->findChild<QWidget*>(u"add-to-folder-p"_s);
    ASSERT_NE(row, nullptr);
    auto* image = row->findChild<InstantImage*>();
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->provider());
    // The picture's key depends on the pixel ratio, so the expected one is made with the ratio of
    // the very widget that shows it.
    const auto expected = AppImages::thumbnail(*pictured.thumbnail, image->devicePixelRatioF());
    EXPECT_EQ(image->provider()->immediateKey(), expected->immediateKey());
    // Two empty keys would compare equal too. This makes sure the equality above is between real
    // ones.
    EXPECT_TRUE(expected->immediateKey().has_value());
    window_.navigator()->pop();
    finish(picking);
}

// Of the four chats "in" already belongs to the target folder, which leaves three to offer. "c" is
// in another folder and is still offered, with that folder's name on its row.
TEST_F(FolderDialogsTest, TheAddSheetKeepsTicksThroughASearchInTickOrder) {
    QList<Chat> chats{chat(u"a"_s, 1), chat(u"b"_s, 2), chat(u"c"_s, 3), chat(u"in"_s, 4)};
    chats[1].description = u"the second"_s;
    ChatFolderSet set;
    set.folders = {ChatFolder{u"t"_s, u"Target"_s, {u"in"_s}}, ChatFolder{u"o"_s, u"Other"_s, {u"c"_s}}};
    auto picking = testing::start(showAddChatsToFolderSheet(window_.home(), chats, set.folders.first(), set));
    auto* sheet = qobject_cast<AddToFolderSheet*>(window_.topContent());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->candidates().size(), 3);
    EXPECT_NE(sheet->findChild<QWidget*>(u"add-to-folder-in-c"_s), nullptr) << "names the other folder";
    // Ticks c, b and a, then unticks b, which leaves c before a. That is not the display order, so
    // the result can tell the two orders apart.
    sheet->toggle(u"c"_s);
    sheet->toggle(u"b"_s);
    sheet->toggle(u"a"_s);
    sheet->toggle(u"b"_s);
    // A search that matches nothing hides the rows but must not drop their ticks: after it is
    // cleared the button still says "Add 2".
    sheet->setQuery(u"nothing like it"_s);
    EXPECT_TRUE(sheet->shown().isEmpty());
    EXPECT_NE(sheet->findChild<QWidget*>(u"add-to-folder-empty"_s), nullptr);
    sheet->setQuery(QString());
    EXPECT_EQ(sheet->shown().size(), 3);
    EXPECT_EQ(sheet->confirmButton()->text(), u"Add 2"_s);
    sheet->confirmButton()->click();
    EXPECT_EQ(finish((picking)), (QStringList{u"c"_s, u"a"_s}));
}

}  // namespace
}  // namespace zt
