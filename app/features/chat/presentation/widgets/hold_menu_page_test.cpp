// The hold menu as a route: no picture means no lift and a centred group; an entry runs after the pop,
// a reaction only once the picture has landed; the handle follows the route; landing happens once;
// a person's sender header opens (after the menu closes) and the AI's has nothing to open.

#include "features/chat/presentation/widgets/hold_menu_page.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QTest>

#include "core/widgets/controls_test_support.h"
#include "core/widgets/prepared_text.h"
#include "features/chat/presentation/widgets/message_hold_menu.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// The tests find the menu through the window's top content, not through a pointer of their own:
// the page belongs to the route and is gone once that has closed.
class HoldMenuTest : public ::testing::Test {
protected:
    // The switch is a free function and outlives the fixture, so TearDown resets it for whatever
    // test runs next.
    void SetUp() override { setHoldMenuAnimationsDisabled(true); }
    void TearDown() override { setHoldMenuAnimationsDisabled(false); }

    // Null while no content is on top or the top content is of another class, so it can be polled
    // in spinUntil before the route is up and after it has gone.
    HoldMenuPage* page() const {
        QWidget* top = window_.topContent();
        return top ? qobject_cast<HoldMenuPage*>(top) : nullptr;
    }
    // Looks the button up by object name. Null means either no page or no such button, so a test
    // waits for the page before it takes null as "not shown".
    QPushButton* button(const QString& key) const {
        return page() ? page()->findChild<QPushButton*>(key) : nullptr;
    }
    HoldPreviewBoundary boundary(QRectF rect) {
        HoldPreviewBoundary b;
        b.rect = rect;
        b.takesMargin = true;
        b.capture = [this, rect](double margin) {
            captured_ = margin;
            // The margin goes on both sides: a 200 x 60 rect with margin 21 gives a 242 x 102
            // picture.
            QImage image((rect.size() + QSizeF(2 * margin, 2 * margin)).toSize(),
                         QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::red);
            return image;
        };
        return b;
    }

    testing::ControlsWindow window_;
    // Empty until the menu calls the capture, so comparing it with 21 also proves that the call
    // was made.
    std::optional<double> captured_;
};

TEST_F(HoldMenuTest, WithoutAPictureTheMenuOpensCentredAndNothingIsLifted) {
    // Counts calls with either value, so zero at the end rules out a landing as well as a lift.
    int lifts = 0;
    bool picked = false;
    const QList<HoldMenuAction> actions = {
        {Glyph::copy, u"Copy"_s, [&] { picked = true; }, std::nullopt, u"copy"_s, {}}};
    async::detach(showMessageHoldMenu(
                      window_.home(), actions, false, [&](bool) { ++lifts; }, HoldPreviewBoundary{}, 21),
                  u"test"_s);
    // The placement is read only at full progress, when the page surely exists and has finished
    // opening.
    ASSERT_TRUE(testing::spinUntil([&] { return page() && page()->progress() >= 1; }));
    const HoldMenuPlacement p = page()->placement();
    EXPECT_FALSE(p.preview);
    EXPECT_DOUBLE_EQ(p.menu.left(), 12);
    EXPECT_NEAR(p.menu.center().y(), window_.navigator()->height() / 2.0, 1);
    QTest::mouseClick(button(u"copy"_s), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return picked; }));
    EXPECT_EQ(lifts, 0);
}

TEST_F(HoldMenuTest, AReactionWaitsForTheLandingAnEntryDoesNot) {
    QStringList log;
    HoldMenuOptions options;
    // The test keeps its own share of the handle, so it can still ask it after the menu is gone.
    auto handle = std::make_shared<HoldMenuHandle>();
    options.handle = handle;
    options.reactions = HoldMenuReactions{{u"👍"_s, u"❤️"_s},
                                          {u"❤️"_s},
                                          [&](const QString& key) { log << u"pick "_s + key; },
                                          [&] { log << u"more"_s; }};
    // Both directions go into the same log as the picks, which turns the order of events into one
    // list comparison.
    const auto onLift = [&](bool up) { log << (up ? u"lift"_s : u"land"_s); };
    async::detach(showMessageHoldMenu(window_.home(), {}, true, onLift, boundary(QRectF(400, 300, 200, 60)),
                                      21, options),
                  u"test"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return button(u"reaction-option-👍"_s) != nullptr; }));
    EXPECT_EQ(captured_, 21.0) << "the picture takes the margin around the bubble";
    EXPECT_TRUE(handle->isOpen());
    ASSERT_NE(button(u"reaction-more"_s), nullptr);
    QTest::mouseClick(button(u"reaction-option-👍"_s), Qt::LeftButton);
    // No event loop turn lies between the click and this check: the handle must report closed
    // within the click itself, while the landing may still be due.
    EXPECT_FALSE(handle->isOpen()) << "a closing menu counts as closed";
    ASSERT_TRUE(testing::spinUntil([&] { return log.size() == 3; }));
    EXPECT_EQ(log, (QStringList{u"lift"_s, u"land"_s, u"pick 👍"_s}));
    EXPECT_EQ(handle->route(), nullptr);
}

TEST_F(HoldMenuTest, EntriesAndMoreRunRightAfterThePop) {
    QStringList log;
    HoldMenuOptions options;
    // The pick handler logs nothing, so the log can only hold the lift, the landing and "more".
    options.reactions = HoldMenuReactions{{u"👍"_s}, {}, [&](const QString&) {}, [&] { log << u"more"_s; }};
    const auto onLift = [&](bool up) { log << (up ? u"lift"_s : u"land"_s); };
    setHoldMenuAnimationsDisabled(false);  // a real closing motion: the entry runs before it ends
    async::detach(showMessageHoldMenu(window_.home(), {}, false, onLift, boundary(QRectF(20, 20, 200, 60)),
                                      21, options),
                  u"test"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return page() && page()->progress() >= 1; }));
    QTest::mouseClick(button(u"reaction-more"_s), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return log.contains(u"more"_s); }));
    // The exact list matters: had the entry waited for the landing, "land" would stand before
    // "more" here.
    EXPECT_EQ(log, (QStringList{u"lift"_s, u"more"_s}));
    ASSERT_TRUE(testing::spinUntil([&] { return log.size() == 3; }));
    EXPECT_EQ(log.last(), u"land"_s);
}

TEST_F(HoldMenuTest, APersonsSenderHeaderOpensAfterTheMenuClosesAndTheAisHasNothingToOpen) {
    // Both passes share one window, so each must end with its page gone, or the next would find
    // the old menu's buttons.
    for (const bool ai : {false, true}) {
        SCOPED_TRACE(ai ? "the AI" : "a person");
        QStringList log;
        auto handle = std::make_shared<HoldMenuHandle>();
        HoldMenuOptions options;
        options.handle = handle;
        // The callback notes whether the handle still counts as open at that moment; "tap while
        // open" would show that it ran ahead of the close.
        options.header = MessageSenderHeader{ai, u"Ann"_s, std::nullopt, u"IC · 08:00"_s, [&] {
                                                 log << (handle->isOpen() ? u"tap while open"_s : u"tap"_s);
                                             }};
        async::detach(
            showMessageHoldMenu(
                window_.home(), {}, false, [](bool) {}, boundary(QRectF(40, 200, 200, 60)), 21, options),
            u"test"_s);
        ASSERT_TRUE(testing::spinUntil([&] { return page() && page()->progress() >= 1; }));
        QPushButton* header = button(QString(MessageSenderHeader::kKey));
        if (ai) {
            EXPECT_EQ(header, nullptr);
            EXPECT_EQ(options.header->title(AppLocalizations::of(page())), u"Written by AI"_s);
            // With no header to click, this pass closes the menu by a click on the page's corner,
            // well away from the bubble at (40, 200).
            QTest::mouseClick(page(), Qt::LeftButton, {}, QPoint(5, 5));
        } else {
            ASSERT_NE(header, nullptr);
            EXPECT_EQ(options.header->title(AppLocalizations::of(page())), u"Sent by Ann"_s);
            QTest::mouseClick(header, Qt::LeftButton);
            // Compared straight after the click, so the callback has to run inside it and not on a
            // later turn.
            EXPECT_EQ(log, QStringList{u"tap"_s});
        }
        ASSERT_TRUE(testing::spinUntil([&] { return handle->route() == nullptr && !page(); }));
        EXPECT_EQ(log.isEmpty(), ai);
    }
}

TEST_F(HoldMenuTest, ThePageLandsOnceAlsoWhenItGoesAwayFirst) {
    int closed = 0;
    {
        HoldMenuPage::Setup setup;
        setup.onClosed = [&] { ++closed; };
        HoldMenuPage page(setup);
        // The second argument marks closing frames: closeFrom gives 0.5, the first value passed
        // with true, not the 1 passed with false before it.
        page.setProgress(1, false);
        page.setProgress(0.5, true);
        EXPECT_DOUBLE_EQ(page.closeFrom(), 0.5);
        page.setProgress(0, true);
        EXPECT_EQ(closed, 1);
    }
    // The page is destroyed by now; a second landing queued by its destructor would arrive in this
    // turn.
    QCoreApplication::processEvents();
    EXPECT_EQ(closed, 1);
    {
        HoldMenuPage::Setup setup;
        setup.onClosed = [&] { ++closed; };
        HoldMenuPage page(setup);
        // Destroyed while open, with no closing frame reported. The counter lives outside the
        // block because the callback runs after the page has gone.
        page.setProgress(1, false);
    }
    EXPECT_EQ(closed, 1) << "disposal lands on the next turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(closed, 2);
}

// The reaction bar repaints every frame of its spring: its emoji are laid out on the first frame and
// drawn from there on, at every scale the spring gives the bar.
TEST_F(HoldMenuTest, TheBarsReactionsAreLaidOutOnceForAllItsFrames) {
    HoldMenuPage::Setup setup;
    setup.reactions = HoldMenuReactions{{u"👍"_s, u"❤️"_s, u"😂"_s}, {}, {}, {}};
    setup.rect = QRectF(200, 200, 200, 60);
    setup.margin = 21;
    HoldMenuPage page(setup);
    page.resize(800, 600);
    QImage frame(page.size(), QImage::Format_ARGB32_Premultiplied);
    // The counter belongs to a shared store that other tests use too, so only differences between
    // readings mean anything.
    const int before = PreparedTexts::shared().layouts();
    page.setProgress(0.4, false);
    page.render(&frame);
    const int laidOut = PreparedTexts::shared().layouts();
    EXPECT_GT(laidOut, before) << "the bar's emoji go through the prepared texts";
    // Each step has a progress not drawn before, so an unchanged count shows that a new scale
    // needs no new layout.
    for (const double t : {0.6, 0.8, 1.0}) {
        page.setProgress(t, false);
        page.render(&frame);
    }
    EXPECT_EQ(PreparedTexts::shared().layouts(), laidOut);
}

}  // namespace
}  // namespace zt
