/*
 * Tests the pill messages at the top of a window from the calls that show them down to reading
 * time, layout, colours and mouse handling. The fixture makes a FakeClock the default clock, so
 * entrances, waits and exits move when a test advances it. Flash::current() gives the pill widget,
 * while view() and views() find the FlashView objects behind the pills, including those on their
 * way out. TearDown() lets the remaining pills run out, since the current pill is state that would
 * reach into the next test.
 */
#include "core/utils/top_snackbar.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>

#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/utils/top_snackbar_view.h"
#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

// Shared by the tests and filled while an Announcements object lives; its constructor empties the
// list, so a test starts from nothing.
QStringList announced;

// Listens in on what is announced while alive.
struct Announcements {
    Announcements() {
        announced.clear();
        flash::setAnnouncer([](QWidget* pill, const QString& said) {
            // What is announced must also be the name a screen reader finds on the pill.
            EXPECT_EQ(pill->accessibleName(), said);
            announced.append(said);
        });
    }
    // An empty announcer goes back in, so later tests add nothing to the list.
    ~Announcements() { flash::setAnnouncer({}); }
};

QString repeat(const QString& piece, int times) {
    QString text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST(FlashReadingTimeTest, CountsUserPerceivedCharacters) {
    // These three are 4, 8 and 4 UTF-16 units long but count as one character each, so counting
    // units or code points would fail the rows below.
    const QString flag = QStringLiteral("\U0001F1EF\U0001F1F5");                          // one flag
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");  // one family
    const QString toned = QStringLiteral("\U0001F44D\U0001F3FD");                         // one thumb
    struct Case {
        QString text;
        qint64 ms;
    };
    // The rows fit 1500 ms + 45 ms per character, held between 2500 and 6000: 23 characters give
    // 1500 + 1035 = 2535. 100 characters reach 6000 exactly, and 400 would need 19500, which shows
    // the upper limit.
    const Case cases[] = {
        {QString(), 2500},
        {repeat(u"a"_qs, 22), 2500},  // 2490 is raised to the minimum
        {repeat(u"a"_qs, 23), 2535},
        {repeat(u"a"_qs, 21) + flag + family, 2535},
        {repeat(u"a"_qs, 22) + toned, 2535},
        {repeat(u"a"_qs, 100), 6000},
        {repeat(u"a"_qs, 400), 6000},
        {repeat(flag, 23), 2535},
        {repeat(family, 22), 2500},
    };
    for (const Case& c : cases) {
        // Names the row's text in a failure, as the loop shares one expectation.
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Flash::readingTime(c.text), c.ms);
    }
}

// A shown window with a fake clock; the pills of a test are gone before the next one.
class TopSnackBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThemeScope::setAppTheme(ThemeEngine::build(lightSpec()));
        window_.resize(800, 600);
        // page_ has a fixed geometry and no layout in the window, so resizing window_ later does
        // not resize it.
        page_ = new QWidget(&window_);
        page_->setGeometry(window_.rect());
        // Shown here because a pill for a window that is not visible waits until it is.
        window_.show();
    }

    void TearDown() override {
        // A minute is longer than the longest time used here, 8000 ms, plus the exit, so what is
        // still up leaves by itself.
        clock_.advance(60'000);
        QCoreApplication::processEvents();
        EXPECT_EQ(Flash::current(), nullptr);
        // Carries out pending deleteLater() calls while window_ and clock_ still exist;
        // processEvents() alone may leave them queued.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static ThemeSpec lightSpec() {
        QJsonObject colors;
        // Required keys are filled with white first to make the spec complete. The accents set
        // afterwards differ from one another, so a test can tell which one a pill took.
        for (const QString& key : ThemeColors::requiredKeys()) {
            colors[key] = "#FFFFFF";
        }
        colors["ink"] = "#111111";
        colors["primary"] = "#3366CC";
        colors["danger"] = "#C62828";
        colors["success"] = "#2E7D32";
        colors["navBar"] = "#EEEEEE";
        return ThemeSpec::fromJson(QJsonObject{{"id", "flash-light"}, {"colors", colors}});
    }

    QList<QWidget*> pills() const { return window_.findChildren<QWidget*>(QStringLiteral("flash-pill")); }
    flash::FlashView* view() const {
        // During a replacement two views are live; this takes the last in the window's child
        // order, and null when there is none.
        const QList<flash::FlashView*> live = views();
        return live.isEmpty() ? nullptr : live.last();
    }
    QList<flash::FlashView*> views() const {
        QList<flash::FlashView*> live;
        for (auto* v : window_.findChildren<flash::FlashView*>()) {
            // A view that has finished is left out even if it is still a child of the window; one
            // that is leaving still counts.
            if (!v->isGone()) {
                live.append(v);
            }
        }
        return live;
    }

    // A press, an optional move and a release at points fixed on the screen (the pill follows a drag).
    void click(QWidget* pill, QPoint from, QPoint to) {
        // Both points are mapped before the press: once the pill follows the drag, mapToGlobal()
        // would give a different place for the same local point.
        const QPoint globalFrom = pill->mapToGlobal(from);
        const QPoint globalTo = pill->mapToGlobal(to);
        QMouseEvent press(QEvent::MouseButtonPress, from, globalFrom, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(pill, &press);
        // With equal points no move is sent, which makes it a tap rather than a drag.
        if (from != to) {
            QMouseEvent move(QEvent::MouseMove, to, globalTo, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(pill, &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, to, globalTo, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(pill, &release);
    }

    // Declared first and so destroyed last: the default clock's scope and the window with its
    // views go while the clock is still there.
    async::FakeClock clock_;
    async::ScopedDefaultClock useClock_{clock_};
    QWidget window_;
    QWidget* page_ = nullptr;
};

TEST_F(TopSnackBarTest, OnePillLeavesAfterItsReadingTime) {
    showTopSnackBar(page_, u"Saved"_qs);
    ASSERT_EQ(views().size(), 1);
    QWidget* pill = Flash::current();
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->parentWidget(), &window_);
    EXPECT_EQ(pill->accessibleName(), u"Saved");
    clock_.advance(Flash::kEnterMs);
    EXPECT_DOUBLE_EQ(view()->visibility(), 1.0);
    // Five characters would give 1725 ms, raised to 2500. That time runs from the call and
    // includes the entrance, so kEnterMs is taken off here.
    clock_.advance(2500 - Flash::kEnterMs - 1);
    EXPECT_FALSE(view()->leaving());
    clock_.advance(1);
    EXPECT_TRUE(view()->leaving());
    // The pill stays current during its exit and is dropped when that ends.
    clock_.advance(Flash::kLeaveMs);
    EXPECT_EQ(Flash::current(), nullptr);
}

TEST_F(TopSnackBarTest, TheSameMessageExtendsTheCurrentPill) {
    Announcements listening;
    showTopSnackBar(page_, u"Copied"_qs);
    clock_.advance(2000);
    showTopSnackBar(page_, u"Copied"_qs, {.durationMs = 5000});
    EXPECT_EQ(views().size(), 1);
    // 500 of the 2500 ms were left; the new duration counts from now and replaces them instead of
    // adding to them.
    EXPECT_EQ(view()->remainingMs(), 5000);
    clock_.advance(4999);
    EXPECT_FALSE(view()->leaving());
    clock_.advance(1);
    EXPECT_TRUE(view()->leaving());
    // Once it is leaving, the same text is a new pill.
    showTopSnackBar(page_, u"Copied"_qs);
    // The leaving view and the new one, both live until the exit is over.
    EXPECT_EQ(views().size(), 2);
    EXPECT_EQ(announced, (QStringList{u"Copied"_qs, u"Copied"_qs}));  // the extension is not announced
}

TEST_F(TopSnackBarTest, ANewMessageReplacesTheCurrentOneFast) {
    showTopSnackBar(page_, u"First"_qs);
    clock_.advance(1000);
    // Kept now, because view() gives the second one after the next call.
    flash::FlashView* first = view();
    showTopSnackBar(page_, u"Second"_qs);
    EXPECT_TRUE(first->leaving());
    EXPECT_EQ(Flash::current()->accessibleName(), u"Second");
    EXPECT_EQ(views().size(), 2);  // both show during the exit
    // A replaced pill leaves in kFastLeaveMs; the view count pins the end of that exit to the
    // millisecond.
    clock_.advance(Flash::kFastLeaveMs - 1);
    EXPECT_EQ(views().size(), 2);
    clock_.advance(1);
    ASSERT_EQ(views().size(), 1);
    EXPECT_EQ(Flash::current()->accessibleName(), u"Second");  // the late exit did not forget it
}

TEST_F(TopSnackBarTest, TitlesAreAnnouncedAndReadWithTheMessage) {
    Announcements listening;
    const QString title = repeat(u"t"_qs, 10);
    const QString message = repeat(u"m"_qs, 12);
    showTopSnackBar(page_, message, {.title = title});
    EXPECT_EQ(announced, QStringList{title + u": " + message});
    // The time is taken with one space between the parts, 10 + 1 + 12 = 23. Counted with the
    // announced colon and space it would be 24 characters and 2580 ms.
    EXPECT_EQ(view()->spec().durationMs, Flash::readingTime(title + u" " + message));  // 23 characters
    EXPECT_EQ(view()->spec().durationMs, 2535);
}

TEST_F(TopSnackBarTest, PresetsPickTheirColoursAndTimes) {
    const auto theme = ThemeScope::appTheme();
    showTopErrorSnackBar(page_, u"No connection"_qs);
    // 13 characters would give 2085 ms, so the error preset has a higher floor than the plain
    // 2500.
    EXPECT_EQ(view()->spec().durationMs, 4000);
    EXPECT_EQ(view()->colors().accent, theme->scheme.error);
    EXPECT_FALSE(view()->spec().icon.isNull());
    // Ends the pill without moving the clock, so the next view() is the one shown next.
    view()->dismiss();
    showTopErrorSnackBar(page_, repeat(u"x"_qs, 300), u"Retry"_qs, [] {});
    // 300 characters would come to 15000 ms.
    EXPECT_EQ(view()->spec().durationMs, 8000);
    view()->dismiss();
    showTopErrorSnackBar(page_, repeat(u"x"_qs, 80));
    // Between the limits the usual sum holds: 1500 + 80 × 45 = 5100.
    EXPECT_EQ(view()->spec().durationMs, 5100);
    view()->dismiss();
    showTopSuccessSnackBar(page_, u"Done"_qs);
    EXPECT_EQ(view()->colors().accent, theme->tokens->colors.success);
    view()->dismiss();
    showTopInfoSnackBar(page_, u"Heads up"_qs);
    EXPECT_EQ(view()->colors().accent, theme->tokens->colors.primary);
    EXPECT_EQ(view()->spec().durationMs, 2500);
    view()->dismiss();
}

TEST_F(TopSnackBarTest, APillInsideAChatWearsTheChatsTheme) {
    QJsonObject colors;
    for (const QString& key : ThemeColors::requiredKeys()) {
        colors[key] = "#202020";
    }
    colors["ink"] = "#EEEEEE";
    colors["primary"] = "#FF8800";
    const auto chat = ThemeEngine::build(
        ThemeSpec::fromJson(QJsonObject{{"id", "flash-chat"}, {"brightness", "dark"}, {"colors", colors}}));
    // The theme is installed on page_ while the pill is a child of window_, so its colours must
    // come from the context passed in, not from the pill's own parent.
    ThemeScope::install(page_, chat);
    showTopInfoSnackBar(page_, u"In the chat"_qs);
    EXPECT_EQ(view()->colors().background, chat->tokens->overlay());
    EXPECT_EQ(view()->colors().accent, chat->tokens->colors.primary);
    ThemeScope::install(page_, nullptr);
}

TEST_F(TopSnackBarTest, PlacedUnderTheHeaderOfTheTopMostScreen) {
    // No header anywhere: the top inset (none on the desktop) + 56 + 8.
    EXPECT_EQ(Flash::topFor(page_), 64);

    auto* layout = new QVBoxLayout(page_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget();
    bar->setFixedHeight(72);
    auto* body = new QWidget();
    layout->addWidget(bar);
    layout->addWidget(body);
    Flash::setAppBar(page_, bar);
    // Showing the window and running the events gives the layout its pass; before that the bar has
    // no reliable height to measure.
    window_.show();
    QCoreApplication::processEvents();
    // The bar's bottom at 72 plus the gap of 8.
    EXPECT_EQ(Flash::topFor(body), 80);
    EXPECT_EQ(Flash::topFor(&window_), 80);  // found below the window

    // A sheet's page on top of it with its own, lower header wins from the root.
    auto* sheet = new QWidget(&window_);
    sheet->setGeometry(0, 100, 800, 500);
    auto* sheetBar = new QWidget(sheet);
    sheetBar->setGeometry(0, 0, 800, 50);
    Flash::setAppBar(sheet, sheetBar);
    sheet->show();
    // The sheet starts at 100 and its bar is 50 high: 100 + 50 + 8.
    EXPECT_EQ(Flash::topFor(&window_), 158);
    sheet->hide();  // hidden pages are off stage
    EXPECT_EQ(Flash::topFor(&window_), 80);
    bar->hide();  // a screen whose header is hidden has none
    EXPECT_EQ(Flash::topFor(body), 64);

    showTopSnackBar(body, u"Here"_qs);
    // y is compared after the entrance, when the pill has come to rest.
    clock_.advance(Flash::kEnterMs);
    EXPECT_EQ(Flash::current()->y(), 64);
}

TEST_F(TopSnackBarTest, WidthFollowsTheWindow) {
    // 16 px stay free on either side, 400 − 32 = 368, until the limit of 480 takes over.
    EXPECT_EQ(flash::FlashView::maxWidthFor(400), 368);
    EXPECT_EQ(flash::FlashView::maxWidthFor(1200), 480);
    window_.resize(400, 600);
    showTopSnackBar(page_, repeat(u"long words "_qs, 30));
    clock_.advance(Flash::kEnterMs);
    QWidget* pill = Flash::current();
    EXPECT_LE(pill->width(), 368);
    // The text is long enough to wrap, so the pill should fill nearly the full width; the bounds
    // leave room for different fonts.
    EXPECT_GT(pill->width(), 330);
    EXPECT_GE(pill->x(), 16);
    // The pill on show must be laid out again by the resize itself, without a new message.
    window_.resize(1200, 600);
    QCoreApplication::processEvents();
    EXPECT_LE(pill->width(), 480);
    EXPECT_GT(pill->width(), 440);
    EXPECT_EQ(pill->x(), (1200 - pill->width()) / 2);
    view()->dismiss();
    showTopSnackBar(page_, u"Hi"_qs);
    EXPECT_LT(Flash::current()->width(), 120);  // as narrow as its content
}

TEST_F(TopSnackBarTest, AnActionLabelGoesBelowWhenTheMessageNeedsTheRoom) {
    // compute() works from a spec, fonts and a width, so the cases below need no pill on screen.
    const flash::FlashFonts fonts = flash::FlashFonts::forFamily(QString());
    flash::FlashSpec spec;
    spec.message = repeat(u"a fairly long message "_qs, 6);
    spec.actionLabel = u"Undo"_qs;
    spec.icon = Flash::infoIcon();
    const flash::FlashLayout narrow = flash::FlashLayout::compute(spec, fonts, 288);  // a 320 window
    EXPECT_TRUE(narrow.actionBelow);
    EXPECT_NEAR(narrow.actionRect.right(), narrow.column.right(), 0.5);  // aligned to the end
    EXPECT_GT(narrow.actionRect.top(), narrow.messageAt.y());
    EXPECT_LE(narrow.messageLines.size(), 3);

    spec.message = u"Message deleted"_qs;
    const flash::FlashLayout wide = flash::FlashLayout::compute(spec, fonts, 480);
    EXPECT_FALSE(wide.actionBelow);
    // Beside the text, the action starts after the column ends; below it, as above, the two share
    // their right edge.
    EXPECT_GT(wide.actionRect.left(), wide.column.right());
    // A label with no room at all.
    spec.actionLabel = repeat(u"W"_qs, 60);
    EXPECT_FALSE(flash::FlashLayout::fitsBesideAction(spec, fonts, 300));

    // A title with a tap handler and no action shows the chevron; messages under a title keep two lines.
    flash::FlashSpec titled;
    titled.title = u"New message"_qs;
    titled.message = repeat(u"word "_qs, 80);
    titled.onTap = [] {};
    const flash::FlashLayout chevron = flash::FlashLayout::compute(titled, fonts, 480);
    EXPECT_TRUE(chevron.chevron);
    // 400 characters do not fit, so the text is cut after the second line with an ellipsis, where
    // a message without a title may take three.
    EXPECT_EQ(chevron.messageLines.size(), 2);
    EXPECT_TRUE(chevron.messageLines.last().endsWith(QChar(0x2026)));
}

TEST_F(TopSnackBarTest, TappingRunsTheHandlerOnceAndSwipingOnlyDismisses) {
    int taps = 0;
    showTopSnackBar(page_, u"Open chat"_qs, {.onTap = [&taps] { ++taps; }});
    clock_.advance(Flash::kEnterMs);
    QWidget* pill = Flash::current();
    click(pill, QPoint(20, 10), QPoint(20, 10));
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(view()->leaving());
    // The pill still receives the mouse while it leaves, so the handler itself has to be kept from
    // running again.
    click(pill, QPoint(20, 10), QPoint(20, 10));  // leaving: no second run of the handler
    EXPECT_EQ(taps, 1);
    clock_.advance(Flash::kLeaveMs - 1);
    EXPECT_NE(Flash::current(), nullptr);
    clock_.advance(1);
    EXPECT_EQ(Flash::current(), nullptr);

    showTopSnackBar(page_, u"Swipe me"_qs, {.onTap = [&taps] { ++taps; }});
    clock_.advance(Flash::kEnterMs);
    pill = Flash::current();
    // 40 px upwards is a swipe: it skips the exit, and the handler is not called, so taps stays at
    // 1.
    click(pill, QPoint(30, 30), QPoint(30, -10));
    EXPECT_EQ(Flash::current(), nullptr);  // gone at once
    EXPECT_EQ(taps, 1);
    // A short drag puts the pill back and keeps it.
    showTopSnackBar(page_, u"Stay"_qs);
    clock_.advance(Flash::kEnterMs);
    pill = Flash::current();
    const int y = pill->y();
    // 12 px upwards is too little to dismiss, and the pill returns to the y it had.
    click(pill, QPoint(30, 30), QPoint(30, 18));
    EXPECT_EQ(Flash::current(), pill);
    EXPECT_EQ(pill->y(), y);
}

TEST_F(TopSnackBarTest, StaysAbovePagesOpenedLater) {
    showTopSnackBar(page_, u"On top"_qs);
    auto* sheet = new QWidget(&window_);
    sheet->setGeometry(window_.rect());
    sheet->show();
    QCoreApplication::processEvents();
    const QObjectList& order = window_.children();
    // Qt draws children in list order, so the higher index is on top, although the sheet was added
    // after the pill.
    EXPECT_GT(order.indexOf(Flash::current()), order.indexOf(sheet));
}

TEST_F(TopSnackBarTest, WaitsForTheWindowAndDropsWithoutAContext) {
    showTopSnackBar(nullptr, u"Nowhere"_qs);
    EXPECT_EQ(Flash::current(), nullptr);

    QWidget later;
    later.resize(600, 400);
    auto* inside = new QWidget(&later);
    showTopSnackBar(inside, u"Once shown"_qs);
    EXPECT_EQ(Flash::current(), nullptr);
    later.show();
    // show() alone brings the waiting pill, with no event pass or clock step in between.
    ASSERT_NE(Flash::current(), nullptr);
    EXPECT_EQ(Flash::current()->parentWidget(), &later);
    // Ended here because it belongs to another window, and the check for no current pill further
    // down would find it.
    later.findChild<flash::FlashView*>()->dismiss();

    auto* hidden = new QWidget();
    auto* gone = new QWidget(hidden);
    showTopSnackBar(gone, u"Never"_qs);
    // The context goes before its window is shown, and the waiting message must go with it.
    delete gone;
    hidden->show();
    EXPECT_EQ(Flash::current(), nullptr);
    delete hidden;
}

}  // namespace
}  // namespace zt
