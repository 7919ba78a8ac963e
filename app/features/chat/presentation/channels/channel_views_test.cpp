// The channel views and confirmations: the name line's number sign or lock, the mature badge beside a
// name, the mature switch of a mature chat's channel, the action button's width caps, the search row
// stacking on a narrow row, and each confirmation answering false when dismissed and true only on its
// confirming button; look pictures of the unjoined tile, glyphs and badges in ZT_LOOK_DIR when set.

#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>

#include "core/widgets/clamped_text.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/search_field.h"
#include "core/widgets/toggles.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat/presentation/channels/channel_tiles.h"
#include "features/chat/presentation/widgets/participants_search_row.h"
#include "features/chat/roles/presentation/roles_test_support.h"
#include "features/world/presentation/listing_refusal_dialog.h"
#include "libs/async/detach.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Each test gets its own window with the light theme, and its dialogs open as routes above the
// home view.
class ChannelViewsTest : public ::testing::Test {
protected:
    void SetUp() override { testing::installTheme(window_.window(), false); }
    void TearDown() override {
        // Depth 1 is the home route alone. A test stopped by a failed ASSERT can leave its dialog
        // open, so whatever lies above home is removed here, the top being read again on each
        // round.
        while (window_.navigator()->depth() > 1) {
            window_.navigator()->removeRoute(window_.navigator()->top());
        }
        // Done while the window still exists: window_ is a member and is destroyed only after
        // TearDown has returned.
        ThemeScope::install(window_.window(), nullptr);
    }
    // The condition never holds, so the event loop runs for the full 30 instead of stopping early.
    // That gives layouts, posted events and resumed coroutines their turn before a test looks at
    // the result.
    void settle() {
        testing::spinUntil([] { return false; }, 30);
    }

    testing::ControlsWindow window_;
};

TEST_F(ChannelViewsTest, NameLineReadsHashOrLock) {
    auto* open =
        new ChannelNameLine(u"lore"_s, false, false, 12, QColor(), u"chat-subtitle"_s, window_.home());
    auto* asks =
        new ChannelNameLine(u"lore"_s, true, false, 12, QColor(), u"chat-subtitle"_s, window_.home());
    auto* mature =
        new ChannelNameLine(u"lore"_s, false, true, 12, QColor(), u"chat-subtitle"_s, window_.home());
    for (QWidget* w :
         {static_cast<QWidget*>(open), static_cast<QWidget*>(asks), static_cast<QWidget*>(mature)}) {
        window_.add(w);
    }
    settle();
    EXPECT_EQ(open->shownText(), u"# lore"_s);
    // An open channel has no lock widget at all, not a hidden one, so callers of lock() must
    // expect null.
    EXPECT_EQ(open->lock(), nullptr);
    EXPECT_EQ(asks->shownText(), u"lore"_s);
    ASSERT_NE(asks->lock(), nullptr);
    EXPECT_EQ(asks->lock()->objectName(), u"channel-name-lock"_s);
    EXPECT_EQ(asks->lock()->accessibleName(), u"Private"_s);
    auto* badge = mature->findChild<MatureBadge*>(u"channel-name-nsfw"_s);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), u"NSFW\u00A018+"_s);  // the rating never wraps away from the word
    // Searched by type without a name, so a badge under another object name would be found too.
    EXPECT_EQ(open->findChild<MatureBadge*>(), nullptr);
}

TEST_F(ChannelViewsTest, MatureChatLocksTheChannelSwitchOn) {
    int changes = 0;
    // The value is false and a handler is given, yet the switch must come out on and disabled:
    // inheritance wins over both.
    auto* inherited = new ChannelNsfwSwitch(
        false, true, [&](bool) { ++changes; }, false, {}, window_.home());
    auto* own = new ChannelNsfwSwitch(
        false, false, [&](bool) { ++changes; }, true, {}, window_.home());
    // The empty braces make an empty std::function, which by itself disables the switch although
    // nothing is inherited.
    auto* saving = new ChannelNsfwSwitch(true, false, {}, true, {}, window_.home());
    window_.add(inherited);
    window_.add(own);
    window_.add(saving);
    EXPECT_TRUE(inherited->toggle()->isChecked());
    EXPECT_FALSE(inherited->toggle()->isEnabled());
    EXPECT_EQ(inherited->subtitle()->text(), u"On because this chat is NSFW\u00A0(18+)"_s);
    EXPECT_EQ(own->subtitle()->text(), u"Shows this channel as NSFW\u00A0(18+)"_s);
    EXPECT_TRUE(own->toggle()->isEnabled());
    own->toggle()->click();
    // Both switches share the counter, so exactly 1 also shows that building the inherited one in
    // its on state reported no change.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(saving->toggle()->isEnabled());  // no handler while a change is saved
}

TEST_F(ChannelViewsTest, ActionButtonWidthAndBusy) {
    // 34 % of 200 is 68, raised to the minimum of 96; of 400 it is 136, within the range; of 1000
    // it is 340, cut to the maximum of 180.
    EXPECT_EQ(ChannelActionButton::widthCap(200), 96);
    EXPECT_EQ(ChannelActionButton::widthCap(400), 136);
    EXPECT_EQ(ChannelActionButton::widthCap(1000), 180);
    int presses = 0;
    auto* button = new ChannelActionButton(
        u"Join"_s, [&] { ++presses; }, false, false, window_.home());
    window_.add(button);
    settle();
    button->button()->click();
    button->setBusy(true);
    // QAbstractButton::click() does nothing on a disabled button, so the count stays at the one
    // press made before setBusy.
    button->button()->click();
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(button->button()->isEnabled());
    // The label is taken off the button while busy, as the spinner stands in its place.
    EXPECT_TRUE(button->button()->text().isEmpty());
}

TEST_F(ChannelViewsTest, ActionButtonCapFollowsTheWindowAsItIsResized) {
    auto* button = new ChannelActionButton(
        u"Ask to join"_s, [] {}, false, false, window_.home());
    window_.add(button);
    settle();
    struct Case {
        int windowWidth;
        int cap;
    };
    // The widths fall from the upper limit to the lower one and rise again, so a cap that could
    // only shrink, or that was read once at creation, would fail at 400 or at the last 1000.
    for (const Case c : {Case{1000, 180}, Case{200, 96}, Case{400, 136}, Case{1000, 180}}) {
        window_.window()->resize(c.windowWidth, window_.window()->height());
        settle();
        EXPECT_EQ(button->maximumWidth(), c.cap) << c.windowWidth;
        // The cap is an upper bound: a short label may leave the button narrower, so only
        // maximumWidth is compared exactly.
        EXPECT_LE(button->width(), c.cap) << c.windowWidth;
    }
}

TEST_F(ChannelViewsTest, ActionButtonLabelWrapsOntoTwoLinesThenCuts) {
    QFont f;
    f.setPixelSize(14);
    const QFontMetricsF metrics(f);
    // The room is measured from the font in use, so the cases hold whichever font the machine has.
    // "Ask to join" fits with 2 px to spare, which is too little for another word.
    const double room = metrics.horizontalAdvance(u"Ask to join"_s) + 2;
    struct Case {
        const char* name;
        QString label;
        QString shown;  // "…" marks a cut
    };
    const Case cases[] = {
        {"fits on one line", u"Join"_s, u"Join"_s},
        {"two lines at a word boundary", u"Ask to join now"_s, u"Ask to join\nnow"_s},
        {"the second line cut", u"Ask to join this channel of the chat"_s, u"Ask to join\n…"_s},
        {"one word wider than the room cut on one line", u"Abcdefghijklmnopqrstuvwxyz"_s, u"…"_s},
    };
    for (const Case& c : cases) {
        const QString shown = ChannelActionButton::shownLabel(c.label, f, room);
        const QStringList lines = shown.split(u'\n');
        EXPECT_LE(lines.size(), 2) << c.name;
        for (const QString& line : lines) {
            // Half a pixel of tolerance absorbs the fractions in text advances.
            EXPECT_LE(metrics.horizontalAdvance(line), room + 0.5) << c.name << ": " << line.toStdString();
        }
        if (c.shown.endsWith(u"…"_s)) {
            // How many letters fit before the cut depends on the font, so only the start and the
            // end are compared. For "Ask to join\n…" the result must begin with "Ask to join\n"
            // and end with the ellipsis; for the single long word the expected start is empty, and
            // the ellipsis and the width check decide.
            EXPECT_TRUE(shown.startsWith(c.shown.chopped(1)) && shown.endsWith(u"…"_s))
                << c.name << ": " << shown.toStdString();
        } else {
            EXPECT_EQ(shown, c.shown) << c.name;
        }
    }
    // The painted form grows to the two lines and keeps the minimum height for one.
    const QRectF one = ChannelActionButton::paintedBox(QRectF(0, 0, 400, 60), u"Join"_s, 96);
    const QRectF two =
        ChannelActionButton::paintedBox(QRectF(0, 0, 400, 60), u"Ask to join now please"_s, 96);
    EXPECT_EQ(one.height(), 36);
    EXPECT_GT(two.height(), one.height());
    EXPECT_LE(two.width(), 96);
    // QRectF::right() is x plus width, without the one-less rule of QRect, so a box ending flush
    // with the 400 wide row gives exactly 400.
    EXPECT_EQ(one.right(), 400) << "at the end of the row";
}

TEST_F(ChannelViewsTest, SearchRowStacksWhenNarrow) {
    ParticipantSort chosen = ParticipantSort::role;
    auto* row = new ParticipantsSearchRow(
        QString(), [](const QString&) {}, ParticipantSort::role,
        {ParticipantSort::role, ParticipantSort::name, ParticipantSort::recentlyActive},
        [&](ParticipantSort s) { chosen = s; }, window_.home());
    row->show();
    const int chip = row->chipWidthFor(u"Role"_s);
    // 190 is the least width the search field accepts beside the chip and the gap. One pixel less,
    // as in the next resize, puts the two on separate lines.
    row->resize(chip + ParticipantsSearchRow::kGap + 190, row->heightForWidth(400));
    EXPECT_TRUE(row->oneLine());
    row->resize(chip + ParticipantsSearchRow::kGap + 189, 100);
    EXPECT_FALSE(row->oneLine());
    // Chip plus 100 leaves the field less than 190, so the row stacks and needs more height than
    // at chip plus 400.
    EXPECT_GT(row->heightForWidth(chip + 100), row->heightForWidth(chip + 400));
    row->choose(ParticipantSort::recentlyActive);
    EXPECT_EQ(chosen, ParticipantSort::recentlyActive);
    EXPECT_EQ(row->field()->objectName(), u"participants-search"_s);
}

TEST_F(ChannelViewsTest, ConfirmationsAnswerFalseWhenDismissed) {
    struct Case {
        std::function<QCoro::Task<bool>(QWidget*)> ask;
        QString key;
    };
    // Leaving the main chat can be asked from two places, and both must offer the confirming
    // button under the same key.
    const QList<Case> cases = {
        {[](QWidget* c) { return confirmLeaveMainChat(c, true, u"The Guild"_s); },
         u"channel-leave-main-confirm"_s},
        {[](QWidget* c) { return confirmLeaveChannel(c, u"tavern"_s); }, u"channel-leave-confirm"_s},
        {[](QWidget* c) { return confirmDeleteChannel(c, u"tavern"_s); }, u"channel-delete-confirm"_s},
        {[](QWidget* c) { return confirmLeaveMainFromList(c, Chat{}); }, u"channel-leave-main-confirm"_s},
    };
    for (const Case& c : cases) {
        for (const bool confirm : {false, true}) {
            // Empty until the coroutine finishes, which keeps "not answered yet" apart from an
            // answer of false.
            std::optional<bool> answer;
            // The lambda captures nothing and takes its inputs as parameters, because a coroutine
            // copies its parameters into its frame, while captures would die with the temporary
            // lambda as soon as the co_await suspends. It writes through a pointer to answer, so
            // the dialog has to be closed and settled before answer goes out of scope.
            async::detach(
                [](std::function<QCoro::Task<bool>(QWidget*)> ask, QWidget* at,
                   std::optional<bool>* out) -> QCoro::Task<void> {
                    const bool said = co_await ask(at);
                    *out = said;
                }(c.ask, window_.home(), &answer),
                u"confirm"_s);
            settle();
            QWidget* dialog = window_.topContent();
            ASSERT_NE(dialog, nullptr) << c.key.toStdString();
            QPushButton* yes = dialog->findChild<QPushButton*>(c.key);
            ASSERT_NE(yes, nullptr) << c.key.toStdString();
            // A coloured answer is a pill of 18 px radius: shorter than twice that, Qt draws it square.
            EXPECT_GE(yes->height(), 36) << c.key.toStdString();
            if (confirm) {
                yes->click();
            } else {
                window_.navigator()->pop();  // Escape, the scrim or back
            }
            settle();
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(*answer, confirm) << c.key.toStdString();
        }
    }
}

TEST_F(ChannelViewsTest, LeaveMainNoteAndTexts) {
    std::optional<bool> answer;
    async::detach(
        [](QWidget* at, std::optional<bool>* out) -> QCoro::Task<void> {
            const bool said = co_await confirmLeaveMainChat(at, true, u"The Guild"_s);
            *out = said;
        }(window_.home(), &answer),
        u"confirm"_s);
    settle();
    QWidget* dialog = window_.topContent();
    ASSERT_NE(dialog, nullptr);
    bool noted = false;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (auto* text = qobject_cast<ClampedText*>(w)) {
            // The whole text is compared, so the quotes round the name and the blank line before
            // the channels sentence count too.
            noted =
                text->text() ==
                u"Are you sure you want to leave \"The Guild\"? It will be removed from your chat list.\n\n"
                u"You'll also leave all its channels."_s;
        }
    }
    EXPECT_TRUE(noted);
    // Closing the dialog lets the waiting coroutine finish and write to answer while that local
    // still exists.
    window_.navigator()->pop();
    settle();
}

TEST_F(ChannelViewsTest, LookPictures) {
    const QString folder = qEnvironmentVariable("ZT_LOOK_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "ZT_LOOK_DIR not set";
    }
    QDir().mkpath(folder);
    for (const bool dark : {false, true}) {
        testing::installTheme(window_.window(), dark);
        auto* box = new QWidget(window_.home());
        auto* column = new QVBoxLayout(box);
        Chat main;
        main.id = u"chat_guild"_s;
        main.mature = true;
        ChannelRef quests{u"chat_guild_quests"_s, u"quest-board"_s, 1, ChannelAccess::ask, false};
        // A name this long shows how the tile shares its width between name, badge and button,
        // above all in the 500 wide picture.
        ChannelRef tavern{u"chat_guild_tavern"_s, u"the-long-and-winding-tavern-of-stories"_s, 0,
                          ChannelAccess::open, false};
        column->addWidget(new ChannelSeatsNote(u"channel-seats-note"_s, box));
        column->addWidget(new ChannelNsfwSwitch(false, true, {}, true, {}, box));
        auto* glyphs = new QWidget(box);
        auto* row = new QHBoxLayout(glyphs);
        // Four glyphs cover every pairing of muted and asking.
        row->addWidget(new ChannelGlyph(36, false, false, glyphs));
        row->addWidget(new ChannelGlyph(36, true, false, glyphs));
        row->addWidget(new ChannelGlyph(36, false, true, glyphs));
        row->addWidget(new ChannelGlyph(36, true, true, glyphs));
        row->addWidget(new MatureBadge(glyphs));
        // The handlers are empty since nothing is pressed here; the second button is busy and so
        // shows its spinner, not its label.
        row->addWidget(new ChannelActionButton(u"Leave"_s, {}, true, false, glyphs));
        row->addWidget(new ChannelActionButton(u"Ask to join"_s, {}, false, true, glyphs));
        row->addStretch(1);
        column->addWidget(glyphs);
        column->addWidget(new ChannelNameLine(u"lore"_s, true, true, 12, QColor(), u"chat-subtitle"_s, box));
        column->addWidget(new UnjoinedChannelTile(main, tavern, box));
        column->addWidget(new UnjoinedChannelTile(main, quests, box));
        window_.add(box);
        // The two widths fall on either side of the button's upper limit: 34 % of 500 is 170,
        // while 34 % of 1100 is 374 and is held at 180.
        for (const int width : {500, 1100}) {
            window_.window()->resize(width, 600);
            settle();
            // Two themes by two widths give four files, such as channel-views-dark-500.png.
            window_.window()->grab().save(folder + u"/channel-views-"_s + (dark ? u"dark-"_s : u"light-"_s) +
                                          QString::number(width) + u".png"_s);
        }
        // Takes this theme's views out of the window; otherwise they would still be there in the
        // next theme's pictures.
        delete box;
    }
}

}  // namespace
}  // namespace zt
