// The dice tray in a window against the stand-in's dice routes: seeding from the composer's text or
// the chat's last notation (a text that is no roll takes nothing, not even its label), building a
// roll (kinds in first-tap order, 12 dice and 4 kinds at most, the modifier's bounds, a hyphen-minus
// for a negative modifier), the notation bar's range, clearing, what rolling stores and answers,
// dismissing, a stored own theme the user no longer owns, and a paid job ending while the studio
// lies on top, presented once the tray is the top route again.

#include "features/dice/presentation/widgets/dice_tray_sheet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/theme_spec.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/progress_spinner.h"
#include "features/dice/data/dice_theme_storage.h"
#include "features/dice/presentation/dice_stand_in_test.h"
#include "features/dice/presentation/screens/dice_theme_studio_screen.h"
#include "features/dice/presentation/widgets/dice_tray_parts.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Fixture for the tray tests. A test opens the sheet over the window's home with open(), drives it
// by mouse clicks or by its own methods, and ends it by rolling or by popping the route; the
// answer then arrives in tray_. The sheet and storage() work on the same preferences and the same
// chat id, so a test can plant stored values before opening and read back what rolling wrote.
class DiceTrayTest : public testing::DiceStandInTest {
protected:
    DiceTrayTest() : DiceStandInTest(Options{false, false}) {}

    // Discovery stays null, which the tray tolerates. The studio function is copied as it stands
    // now, so a test that needs one must set studio_ before it calls open().
    DiceTrayServices services() {
        DiceTrayServices s;
        s.preferences = prefs_.get();
        s.dice = dice_.get();
        s.purchases = purchases_.get();
        s.atlases = testing::noDiceAtlases();
        s.openStudio = studio_;
        return s;
    }
    DiceThemeStorage storage() { return DiceThemeStorage(*prefs_, u"chat-1"_s); }
    // Opens the tray and waits for its theme list.
    DiceTraySheet* open(std::optional<QString> initial = std::nullopt) {
        // Opening again replaces the pending answer of the former tray, so a test must read that
        // answer first.
        tray_ =
            testing::start(DiceTraySheet::show(window_.home(), u"chat-1"_s, std::move(initial), services()));
        EXPECT_TRUE(testing::spinUntil([&] { return sheet() != nullptr; }));
        // Null when the sheet never came up; callers assert on it before use, since an ASSERT
        // cannot leave a function that returns a value.
        DiceTraySheet* s = sheet();
        if (s) {
            // The tray starts out loading. Without this wait a test could look for theme tiles or
            // the selection before the catalogue has arrived.
            EXPECT_TRUE(testing::spinUntil([&] { return !s->loading(); }));
        }
        return s;
    }
    // Finds the tray only while it is the top content; with another page above it the cast gives
    // null. Tests that cover the tray keep the pointer from open().
    DiceTraySheet* sheet() { return qobject_cast<DiceTraySheet*>(window_.topContent()); }
    void tap(DiceTraySheet* s, std::initializer_list<int> sides) {
        for (int side : sides) {
            // Clicks the real chip instead of calling addDie, so the path from the control to the
            // sheet is tested as well.
            QTest::mouseClick(s->chip(side), Qt::LeftButton);
        }
    }

    std::function<QCoro::Task<std::optional<DiceStudioResult>>(QWidget*, QString)> studio_;
    testing::ControlsWindow window_;
    // The value holds the tray's answer, which is itself an optional: an empty inner one means
    // dismissed, and a double dereference reaches the request.
    std::shared_ptr<testing::Pending<std::optional<DiceRollRequest>>> tray_;
};

TEST_F(DiceTrayTest, TheStudioTilesSpinnerWearsTheThemesTertiary) {
    QFile file(testing::testDataDir() + u"/../../assets/themes/zantux.json"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The theme must be on the window before the tray opens, so that the sheet is built under it.
    ThemeScope::install(
        window_.window(),
        ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object())));
    DiceTraySheet* s = open();
    ASSERT_NE(s, nullptr);
    auto* tile = s->findChild<QWidget*>(u"dice-tray-studio-tile"_s);
    ASSERT_NE(tile, nullptr);
    // Searched from the tile and not from the sheet, because the sheet has another spinner for its
    // theme list.
    auto* spinner = tile->findChild<ProgressSpinner*>();
    ASSERT_NE(spinner, nullptr);
    const auto theme = ThemeScope::of(tile);
    ASSERT_TRUE(theme && theme->scheme.tertiary.isValid());
    // If both colours were equal, a spinner painted in the secondary colour would pass the last
    // check too.
    ASSERT_NE(theme->scheme.tertiary, theme->scheme.secondary);
    EXPECT_EQ(spinner->effectiveColor(), theme->scheme.tertiary);
}

TEST_F(DiceTrayTest, SeedsFromTheTextOrTheLastNotation) {
    // The expected range comes from the dice and the modifier: 2d6+3 gives 2+3=5 to 12+3=15, and
    // 1d20-2 gives 1-2=-1 to 20-2=18. In "3d7 sneak" the seven-sided die is not a kind the tray
    // has, so the whole text is refused.
    const struct {
        const char* what;
        std::optional<QString> initial;
        QString stored;
        QString notation, label, leading, trailing, button;
        bool canRoll;
    } cases[] = {
        {"nothing at all", std::nullopt, {}, {}, {}, "Nothing picked yet", {}, "Pick some dice", false},
        {"a roll with a label",
         u"2d6+3 fire bolt"_s,
         {},
         "2d6+3",
         "fire bolt",
         "2d6+3",
         "5 – 15",
         "Roll 2d6+3",
         true},
        {"plain chat text",
         u"see you at the inn"_s,
         {},
         {},
         {},
         "Nothing picked yet",
         {},
         "Pick some dice",
         false},
        {"a label after a bad die",
         u"3d7 sneak"_s,
         {},
         {},
         {},
         "Nothing picked yet",
         {},
         "Pick some dice",
         false},
        {"the chat's last notation",
         std::nullopt,
         u"1d20-2"_s,
         "1d20-2",
         {},
         "1d20-2",
         "-1 – 18",
         "Roll 1d20-2",
         true},
        {"the text over the last notation",
         u"1d8"_s,
         u"1d20-2"_s,
         "1d8",
         {},
         "1d8",
         "1 – 8",
         "Roll 1d8",
         true},
    };
    for (const auto& c : cases) {
        DiceThemeStorage(*prefs_, u"chat-1"_s).setLastNotation(c.stored);
        // The rows share one set of preferences. Removing the key makes a row without a stored
        // notation start as a chat that never rolled, not as one with an empty value.
        if (c.stored.isEmpty()) {
            prefs_->remove(u"dice_last_notation.chat-1"_s);
        }
        DiceTraySheet* s = open(c.initial);
        ASSERT_NE(s, nullptr) << c.what;
        EXPECT_EQ(s->notation(), c.notation) << c.what;
        EXPECT_EQ(s->labelField()->text(), c.label) << c.what;
        EXPECT_EQ(s->notationBar()->leading(), c.leading) << c.what;
        EXPECT_EQ(s->notationBar()->trailing(), c.trailing) << c.what;
        EXPECT_EQ(s->rollButton()->text(), c.button) << c.what;
        EXPECT_EQ(s->rollButton()->isEnabled(), c.canRoll) << c.what;
        EXPECT_EQ(s->clearButton()->isVisible(), !c.notation.isEmpty()) << c.what;
        window_.navigator()->pop();
        // The answer must be in before the next row opens a tray and replaces tray_.
        ASSERT_TRUE(testing::spinUntil([&] { return tray_->done; })) << c.what;
        EXPECT_FALSE(tray_->value->has_value()) << c.what << ": dismissed";
    }
}

TEST_F(DiceTrayTest, BuildsARollWithinItsLimits) {
    DiceTraySheet* s = open();
    ASSERT_NE(s, nullptr);
    tap(s, {20, 6, 20});
    EXPECT_EQ(s->notation(), u"2d20+1d6"_s) << "kinds keep the order of their first tap";
    EXPECT_EQ(s->chip(20)->count(), 2);

    // A fifth kind is refused without a word; the four kinds still take dice.
    tap(s, {8, 4, 100});
    EXPECT_EQ(s->notation(), u"2d20+1d6+1d8+1d4"_s);
    // Five dice at this point: the lowest roll is 5, the highest 2*20+6+8+4=58. The refused d100
    // adds nothing to either end.
    EXPECT_EQ(s->notationBar()->trailing(), u"5 – 58"_s);
    tap(s, {4});
    EXPECT_EQ(s->notation(), u"2d20+1d6+1d8+2d4"_s);

    // Twelve dice: the note, taps add nothing, a hold (here a right-click) still removes.
    for (int i = 0; i < 10; ++i) {
        // Six dice are in the tray before the loop, so the first six taps fill it up to twelve
        // (1d6 becomes 7d6) and the last four are refused.
        tap(s, {6});
    }
    EXPECT_EQ(s->diceCount(), 12);
    EXPECT_TRUE(s->maxNote()->isVisible());
    EXPECT_FALSE(s->chip(6)->canAdd());
    tap(s, {20});
    EXPECT_EQ(s->diceCount(), 12);
    QTest::mouseClick(s->chip(6), Qt::RightButton);
    EXPECT_EQ(s->diceCount(), 11);
    EXPECT_FALSE(s->maxNote()->isVisible());
    QTest::mouseClick(s->chip(12), Qt::RightButton);
    EXPECT_EQ(s->diceCount(), 11) << "no d12 to remove";
    s->removeDie(8);
    EXPECT_EQ(s->notation(), u"2d20+6d6+2d4"_s) << "the last d8 takes its group away";

    // Clearing keeps the label and the chosen theme.
    s->labelField()->setText(u"stealth"_s);
    s->selectTheme(u"ruby"_s);
    QTest::mouseClick(s->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(s->groups().isEmpty());
    EXPECT_EQ(s->modifier(), 0);
    EXPECT_EQ(s->labelField()->text(), u"stealth"_s);
    EXPECT_EQ(s->selectedThemeId(), u"ruby"_s);
}

// A chip that takes a die shows its count in a badge beside the label: the chip grows by the badge and
// the chips after it move along, instead of the badge covering the label of a chip left at its width.
TEST_F(DiceTrayTest, AChipGrowsByItsCountBadgeAndTheNextChipsMoveAlong) {
    DiceTraySheet* s = open();
    ASSERT_NE(s, nullptr);
    DiceShapeChip* d4 = s->chip(4);
    DiceShapeChip* d6 = s->chip(6);
    // The width without a badge, taken as the mark to which the chip must return at the end.
    const int plain = d4->width();
    tap(s, {4});
    // Guards the wait below: with an unchanged hint the width would match at once and prove
    // nothing.
    ASSERT_GT(d4->sizeHint().width(), plain);
    // The layout follows the new hint only when events are processed, hence the wait instead of a
    // direct comparison.
    EXPECT_TRUE(testing::spinUntil([&] { return d4->width() == d4->sizeHint().width(); }))
        << "the chip kept " << d4->width() << " px for a hint of " << d4->sizeHint().width();
    // QRect::right() is the last pixel inside the chip, so 1 is added to get the first one after
    // it, then the gap of 8.
    EXPECT_GE(d6->x(), d4->geometry().right() + 1 + 8) << "the next chip stands 8 px after the grown one";
    // Brings the count to two, so the two right-clicks pass through one die and end at none.
    tap(s, {4});
    QTest::mouseClick(d4, Qt::RightButton);
    QTest::mouseClick(d4, Qt::RightButton);
    EXPECT_TRUE(testing::spinUntil([&] { return d4->width() == plain; })) << "without dice it shrinks back";
}

TEST_F(DiceTrayTest, TheModifierStaysWithinItsBounds) {
    DiceTraySheet* s = open(u"1d6+998"_s);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->modifierValue()->text(), u"+998"_s);
    QTest::mouseClick(s->plusButton(), Qt::LeftButton);
    EXPECT_EQ(s->modifier(), 999);
    EXPECT_FALSE(s->plusButton()->isEnabled());
    // Called directly because the disabled button would swallow a click; the bound has to hold in
    // the method itself.
    s->raiseModifier();
    EXPECT_EQ(s->modifier(), 999);

    // Clearing also sets the modifier back to 0, so the five raises below end at 5.
    QTest::mouseClick(s->clearButton(), Qt::LeftButton);
    for (int i = 0; i < 5; ++i) {
        s->raiseModifier();
    }
    EXPECT_EQ(s->notation(), QString()) << "no notation while there are no dice";
    EXPECT_FALSE(s->rollButton()->isEnabled());
    EXPECT_EQ(s->notationBar()->trailing(), QString());
    tap(s, {20});
    EXPECT_EQ(s->notation(), u"1d20+5"_s);
    EXPECT_EQ(s->notationBar()->trailing(), u"6 – 25"_s);

    // Seven steps down from 5 cross zero and end at -2.
    for (int i = 0; i < 7; ++i) {
        QTest::mouseClick(s->minusButton(), Qt::LeftButton);
    }
    EXPECT_EQ(s->notation(), u"1d20-2"_s) << "a hyphen-minus";
    EXPECT_EQ(s->modifierValue()->text(), u"-2"_s);

    window_.navigator()->pop();
    DiceTraySheet* low = open(u"1d4-999"_s);
    ASSERT_NE(low, nullptr);
    EXPECT_FALSE(low->minusButton()->isEnabled());
    EXPECT_TRUE(low->plusButton()->isEnabled());
}

TEST_F(DiceTrayTest, RollingStoresTheNotationAndTheme) {
    storage().setSelectedThemeId(u"ruby"_s);
    DiceTraySheet* s = open(u"2d6+3 fire bolt"_s);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->selectedThemeId(), u"ruby"_s);
    // The spaces around the label must not reach the request.
    s->labelField()->setText(u"  fire bolt  "_s);
    QTest::mouseClick(s->rollButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return tray_->done; }));
    ASSERT_TRUE(tray_->value->has_value());
    EXPECT_EQ(**tray_->value, (DiceRollRequest{u"2d6+3"_s, u"fire bolt"_s, u"ruby"_s}));
    EXPECT_EQ(storage().lastNotation(), u"2d6+3"_s);
    EXPECT_EQ(storage().selectedThemeId(), u"ruby"_s);

    // Nothing chosen: classic-ivory is marked, the request carries no theme, and rolling with the
    // default forgets the stored choice.
    storage().setSelectedThemeId(QString());
    s = open(u"1d20"_s);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->selectedThemeId(), QString());
    ASSERT_NE(s->strip()->tileFor(u"classic-ivory"_s), nullptr);
    EXPECT_TRUE(s->strip()->tileFor(u"classic-ivory"_s)->selected());
    QTest::mouseClick(s->rollButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return tray_->done; }));
    // An empty label field is answered as no label at all, not as an empty string.
    EXPECT_EQ(**tray_->value, (DiceRollRequest{u"1d20"_s, std::nullopt, QString()}));

    storage().setSelectedThemeId(u"obsidian"_s);
    s = open(u"1d4"_s);
    ASSERT_NE(s, nullptr);
    QTest::mouseClick(s->strip()->tileFor(u"classic-ivory"_s), Qt::LeftButton);
    EXPECT_EQ(s->selectedThemeId(), u"classic-ivory"_s);
    EXPECT_EQ(storage().selectedThemeId(), u"obsidian"_s) << "a tap changes only the tray";
    QTest::mouseClick(s->rollButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return tray_->done; }));
    // Reads the raw key, because an empty id from the storage would not tell a removed choice from
    // a stored empty one.
    EXPECT_FALSE(prefs_->getString(u"dice_selected_theme_id.chat-1"_s).has_value());

    // Dismissing stores nothing.
    s = open(u"3d8"_s);
    ASSERT_NE(s, nullptr);
    QTest::mouseClick(s->strip()->tileFor(u"ruby"_s), Qt::LeftButton);
    window_.navigator()->pop();
    ASSERT_TRUE(testing::spinUntil([&] { return tray_->done; }));
    EXPECT_FALSE(tray_->value->has_value());
    // Still the notation of the last roll, not the dismissed 3d8.
    EXPECT_EQ(storage().lastNotation(), u"1d4"_s);
    EXPECT_EQ(storage().selectedThemeId(), QString());
}

TEST_F(DiceTrayTest, AStoredOwnThemeNoLongerOwnedIsDropped) {
    storage().setSelectedThemeId(u"custom:gone"_s);
    DiceTraySheet* s = open(u"1d6"_s);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->selectedThemeId(), QString());
    EXPECT_EQ(s->headerTheme().id, u"classic-ivory"_s);
    ASSERT_TRUE(purchases_->catalog().has_value()) << "the loaded catalogue is shared with later trays";
    EXPECT_EQ(s->catalog(), *purchases_->catalog());
    EXPECT_EQ(s->strip()->tiles().size(), s->catalog().all().size());
}

TEST_F(DiceTrayTest, AnOutcomeEndingUnderTheStudioShowsOnceTheTrayIsOnTop) {
    // The studio stands in as a plain page that answers nothing.
    studio_ = [this](QWidget* context, QString) -> QCoro::Task<std::optional<DiceStudioResult>> {
        auto page = std::make_unique<PageRoute>(RouteSettings{u"studio"_s, {}}, [] { return new QWidget; });
        // The pushed route's result completes when the page is popped, which keeps the studio call
        // open for as long as the test wants.
        async::SharedResult<QVariant> shown = Navigator::of(context)->push(std::move(page));
        co_await shown;
        co_return std::nullopt;
    };
    DiceTraySheet* s = open(u"1d20"_s);
    ASSERT_NE(s, nullptr);
    stub_.state<fake::DiceState>().pendingFetches = 0;
    purchases_->start(u"molten gold"_s);
    // The tile must show the running job before the studio covers the tray.
    ASSERT_TRUE(testing::spinUntil([&] { return s->strip()->studioTile()->busy(); }));
    EXPECT_EQ(s->strip()->studioTile()->caption(), u"Generating…"_s);
    // Stays pending until the studio page is popped.
    auto opened = testing::start(s->openStudio());
    ASSERT_TRUE(testing::spinUntil([&] { return window_.navigator()->top()->name() == u"studio"_s; }));

    // The job ends while the studio lies on top: the outcome waits.
    ASSERT_TRUE(
        testing::spinUntil([&] { return clock_.msUntilNextTimer().has_value() || !purchases_->busy(); }));
    // The step comes only after a timer is armed or the job is over; a clock moved earlier would
    // pass before there was a poll to fire.
    clock_.advance(DiceThemePurchaseController::kPollEveryMs);
    ASSERT_TRUE(testing::spinUntil([&] { return !purchases_->busy(); }));
    // The outcome is still with the controller and no message was shown, because the tray is not
    // the top route.
    EXPECT_TRUE(purchases_->outcome().has_value());
    EXPECT_TRUE(window_.said().isEmpty());

    window_.navigator()->pop();
    ASSERT_TRUE(testing::spinUntil([&] { return opened->done; }));
    EXPECT_EQ(window_.said(), QStringList{u"Your dice are ready"_s});
    EXPECT_FALSE(purchases_->outcome().has_value()) << "taken once";
    EXPECT_TRUE(s->selectedThemeId().startsWith(u"custom:"_s));
    // Unlike a tap on a tile, a finished job stores its theme for the chat at once, without a
    // roll.
    EXPECT_EQ(storage().selectedThemeId(), s->selectedThemeId());
    EXPECT_EQ(s->headerTheme().id, s->selectedThemeId()) << "the header follows the stored theme";
    EXPECT_NE(s->strip()->tileFor(s->selectedThemeId()), nullptr);
    EXPECT_FALSE(s->strip()->studioTile()->busy());
}

}  // namespace
}  // namespace zt
