// The first-run tour on a real navigator: 7 or 8 pages in their order, the keys and buttons at both
// ends, exactly one event and one pop however it is closed (Escape twice, a pop from outside), the
// wide and narrow layouts and the bottom bar's two forms; the automatic opening with its 6 s limit,
// its preparation step and the completion recorded whatever the tour returned.

#include "features/onboarding/presentation/first_run_tour.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include "core/analytics/analytics.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "features/onboarding/data/tour_service.h"
#include "features/onboarding/presentation/tour_pages.h"
#include "features/onboarding/presentation/tour_stage.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// One analytics event as the sink received it.
struct Event {
    QString name;
    QJsonObject parameters;
};

// Answers for the account's tour record and counts the calls. With `hold` filled, completedAt()
// stays suspended until the test completes it, which is how a slow answer is played.
class FakeTourApi final : public HttpTourApi {
public:
    QCoro::Task<qint64> completedAt() override {
        ++reads;
        if (hold) {
            const async::SharedResult<void> wait = hold->result();
            co_await wait;
        }
        co_return value;
    }
    QCoro::Task<void> complete() override {
        ++completions;
        co_return;
    }
    // The completion time to report. In these tests 0 leaves the tour due, and a time in
    // milliseconds means it was already taken.
    qint64 value = 0;
    int reads = 0;
    int completions = 0;
    std::optional<async::Completer<void>> hold;
};

// Finds the title by its accessible description instead of its position in the page. A page
// without such a label gives an empty string, which fails the title comparison.
QString headingOf(QWidget* page) {
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (label->accessibleDescription() == u"heading"_s) {
            return label->text();
        }
    }
    return {};
}

// Puts a home page on a real navigator and collects the tour's events, so a test can check both
// what was sent and what is left on the route stack.
class FirstRunTourTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With motion reduced goTo() jumps, so tests can read the index and the layout right after
        // a key or click without waiting for a slide.
        TourMotion::setReduced(true);
        Analytics::setSink([this](const QString& name, const QJsonObject& parameters) {
            // Keeps the tour's own events, so the exact counts below do not depend on what other
            // code reports.
            if (name.startsWith(u"tour_"_s)) {
                events_.push_back({name, parameters});
            }
        });
        // The expected titles and the "Page 1 of 7" label are English.
        new LocalizationScope(u"en", &navigator_);
        window_.resize(1280, 800);
        base_ = new QWidget;
        navigator_.push(
            std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"home"_s, {}}, [this] { return base_; }));
        window_.show();
    }
    void TearDown() override {
        // The sink captures this fixture and is set process-wide, so it has to go before the
        // fixture does.
        Analytics::setSink({});
        TourMotion::setReduced(false);
    }

    // Opens the tour on request and hands it back once it is on screen.
    FirstRunTour* open(bool withAi, const QString& via = u"profile"_s) {
        // Cleared because a test may open the tour more than once, and an old result would look
        // like the new one.
        result_.reset();
        done_ = false;
        // The lambda takes its values as parameters, not captures. A coroutine copies its
        // parameters into its own frame, while captures would vanish with the temporary lambda at
        // the first suspension.
        async::detach(
            [](FirstRunTourTest* self, QWidget* context, QString v, bool ai) -> QCoro::Task<void> {
                self->result_ = co_await showFirstRunTour(context, v, ai);
                self->done_ = true;
            }(this, base_, via, withAi),
            u"tour"_s);
        // The coroutine has already run as far as the push when detach() returns, so the tour can
        // be looked up at once.
        return tour();
    }
    // Null when another route is on top, which the tests also use to show that no tour was opened.
    FirstRunTour* tour() const {
        Route* top = navigator_.top();
        return top && top->name() == u"first_run_tour"_s ? qobject_cast<FirstRunTour*>(top->content())
                                                         : nullptr;
    }
    // Needs an open tour, since the widget is looked up afresh on each call.
    void press(Qt::Key key) { QTest::keyClick(tour(), key); }

    Navigator navigator_;
    // The navigator is itself the window. The reference binds to navigator_, which therefore has
    // to be declared first.
    QWidget& window_ = navigator_;
    QWidget* base_ = nullptr;
    std::vector<Event> events_;
    std::optional<TourAction> result_;
    bool done_ = false;
};

TEST_F(FirstRunTourTest, PagesInOrderWithAndWithoutAi) {
    struct Case {
        bool withAi;
        QStringList titles;
    };
    // The AI page is the fifth of eight; without it the later pages move up by one.
    const Case cases[] = {
        {false,
         {u"Welcome to Zantux"_s, u"Create your characters"_s, u"Write the story together"_s,
          u"Add your character to a chat"_s, u"Find people to write with"_s, u"Filter what World shows"_s,
          u"You're all set"_s}},
        {true,
         {u"Welcome to Zantux"_s, u"Create your characters"_s, u"Write the story together"_s,
          u"Add your character to a chat"_s, u"Add AI characters"_s, u"Find people to write with"_s,
          u"Filter what World shows"_s, u"You're all set"_s}},
    };
    for (const Case& c : cases) {
        FirstRunTour* shown = open(c.withAi);
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->count(), c.titles.size());
        for (int i = 0; i < shown->count(); ++i) {
            EXPECT_EQ(headingOf(shown->page(i)), c.titles.at(i)) << i;
        }
        EXPECT_EQ(shown->bottomBar()->dots()->accessibleName(), u"Page 1 of %1"_s.arg(c.titles.size()));
        // Each round closes its tour and waits for the coroutine to end, so the next one opens
        // from the home page again.
        press(Qt::Key_Escape);
        ASSERT_TRUE(testing::spinUntil([this] { return done_; }));
    }
}

TEST_F(FirstRunTourTest, KeysAndButtonsAtBothEnds) {
    FirstRunTour* shown = open(false);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->window()->focusWidget(), shown);
    EXPECT_FALSE(shown->bottomBar()->backButton()->isVisible());
    // Left on the first page asks for page -1, which goTo() ignores.
    press(Qt::Key_Left);
    EXPECT_EQ(shown->index(), 0);
    press(Qt::Key_Right);
    EXPECT_EQ(shown->index(), 1);
    EXPECT_TRUE(shown->bottomBar()->backButton()->isVisible());
    QTest::keyClick(shown, Qt::Key_Right, Qt::NoModifier);
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);  // a held key
    // Two presses, one plain and one marked as auto-repeat, take the index from 1 to 3: held keys
    // page as well.
    QApplication::sendEvent(shown, &repeated);
    EXPECT_EQ(shown->index(), 3);
    // Three clicks go from 3 to 6, the last of seven pages, where Next and Skip disappear.
    shown->bottomBar()->nextButton()->click();
    shown->bottomBar()->nextButton()->click();
    shown->bottomBar()->nextButton()->click();
    EXPECT_EQ(shown->index(), 6);
    EXPECT_TRUE(shown->onLast());
    EXPECT_FALSE(shown->bottomBar()->nextButton()->isVisible());
    EXPECT_FALSE(shown->topBar()->skipButton()->isVisible());
    press(Qt::Key_Right);
    EXPECT_EQ(shown->index(), 6);
    shown->bottomBar()->backButton()->click();
    EXPECT_EQ(shown->index(), 5);
    press(Qt::Key_Right);
    // Escape closes the ready page too, as a skip on its page; a second Escape changes nothing.
    press(Qt::Key_Escape);
    ASSERT_TRUE(testing::spinUntil([this] { return done_; }));
    EXPECT_FALSE(result_);
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].name, u"tour_skipped"_s);
    // Events count pages from 1, so index 6 is reported as 7.
    EXPECT_EQ(events_[0].parameters.value("page"_L1).toInt(), 7);
    EXPECT_EQ(events_[0].parameters.value("via"_L1).toString(), u"profile"_s);
    // A depth of 1 means that just the home page is left.
    EXPECT_EQ(navigator_.depth(), 1);
}

TEST_F(FirstRunTourTest, EscapeTwiceSendsOneEventAndPopsOnce) {
    FirstRunTour* shown = open(true);
    ASSERT_TRUE(shown);
    QKeyEvent first(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent second(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Both events go straight to the same widget with no event loop turn between them, so the
    // second one meets a tour that is closed but may not be gone yet. press() would look the tour
    // up again and might find none.
    QApplication::sendEvent(shown, &first);
    QApplication::sendEvent(shown, &second);
    ASSERT_TRUE(testing::spinUntil([this] { return done_; }));
    EXPECT_EQ(events_.size(), 1u);
    EXPECT_EQ(navigator_.depth(), 1);
    EXPECT_EQ(navigator_.top()->name(), u"home"_s);
}

TEST_F(FirstRunTourTest, StartAChatFinishesOnceWithTheAction) {
    FirstRunTour* shown = open(false, u"first_sign_in"_s);
    ASSERT_TRUE(shown);
    // The action tiles belong to the last page, so it has to be the one on screen before a tile is
    // clicked.
    shown->goTo(shown->count() - 1);
    auto* chat = shown->findChild<TourActionTile*>(u"tour_action_chat"_s);
    ASSERT_TRUE(chat);
    QTest::mouseClick(chat, Qt::LeftButton);
    QTest::mouseClick(chat, Qt::LeftButton);  // a second tap while it leaves
    ASSERT_TRUE(testing::spinUntil([this] { return done_; }));
    // The action crosses the route as an integer in a QVariant, so this also checks that it comes
    // back as the same enum value.
    EXPECT_EQ(result_, TourAction::startChat);
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].name, u"tour_finished"_s);
    EXPECT_EQ(events_[0].parameters.value("action"_L1).toString(), u"chat"_s);
    EXPECT_EQ(events_[0].parameters.value("via"_L1).toString(), u"first_sign_in"_s);
}

TEST_F(FirstRunTourTest, APopFromOutsideCountsAsASkip) {
    FirstRunTour* shown = open(false);
    ASSERT_TRUE(shown);
    // Index 2 is reported as page 3.
    shown->goTo(2);
    // Goes past skip(), so the session is still open when the route ends. showFirstRunTour()
    // notices that and sends the skip event itself.
    navigator_.pop();
    ASSERT_TRUE(testing::spinUntil([this] { return done_; }));
    EXPECT_FALSE(result_);
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].name, u"tour_skipped"_s);
    EXPECT_EQ(events_[0].parameters.value("page"_L1).toInt(), 3);
}

TEST_F(FirstRunTourTest, WideAndNarrowLayoutsAndTheBottomBar) {
    struct Case {
        int width;
        bool wide;
        bool oneRow;
    };
    // The widths lie on both sides of the two limits: 800 and 700 around 760 for the pages, 700
    // and 400 around 440 for the bar. At 700 the page is narrow while the bar still has one row.
    const Case cases[] = {{1280, true, true}, {800, true, true}, {700, false, true}, {400, false, false}};
    FirstRunTour* shown = open(false);
    ASSERT_TRUE(shown);
    for (const Case& c : cases) {
        window_.resize(c.width, 800);
        // Lets pending layout work run before the geometry is read.
        QApplication::processEvents();
        EXPECT_EQ(shown->pageIsWide(0), c.wide) << c.width;
        auto* page = qobject_cast<TourInfoPage*>(shown->page(0));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->wide(), c.wide) << c.width;
        if (!c.wide) {
            // The text never takes more than 58 % of the page; the sample sits above it.
            EXPECT_LE(page->textArea()->height(), page->height() * 0.58 + 1) << c.width;
            EXPECT_LT(page->stage()->geometry().bottom(), page->textArea()->geometry().top()) << c.width;
        } else {
            EXPECT_LT(page->stage()->geometry().right(), page->textArea()->geometry().left()) << c.width;
        }
        EXPECT_EQ(shown->bottomBar()->oneRow(), c.oneRow) << c.width;
    }
}

TEST_F(FirstRunTourTest, WithMotionThePagesSlideAndTheDotsMoveOnTheClock) {
    TourMotion::setReduced(false);
    async::FakeClock clock;
    // Built directly, because showFirstRunTour() has no parameter for a clock.
    auto shown = std::make_unique<FirstRunTour>(u"profile"_s, false, base_, &clock);  // gone before the clock
    FirstRunTour& tour = *shown;
    tour.resize(1000, 700);
    // goTo() jumps while the tour is not visible, so without this there would be no slide to
    // measure.
    tour.show();
    QApplication::processEvents();
    TourDots* dots = tour.bottomBar()->dots();
    tour.next();
    // The index changes at once; the offset and the dots wait for the clock.
    EXPECT_EQ(tour.index(), 1);
    EXPECT_DOUBLE_EQ(tour.offset(), 0);
    EXPECT_DOUBLE_EQ(dots->emphasis(1), 0);
    clock.advance(110);
    // 110 of 320 ms is about 0.34 of the time, and the curve makes that 1 - 0.66^3, roughly 0.71.
    // The dots are not eased and take 220 ms, so they stand near one half.
    EXPECT_GT(tour.offset(), 0.5);  // eased out: well past half way after a third of the time
    EXPECT_LT(tour.offset(), 1);
    EXPECT_NEAR(dots->emphasis(1), 0.5, 0.08);  // a tick about every 16 ms
    EXPECT_DOUBLE_EQ(dots->emphasis(0), 1 - dots->emphasis(1));
    // At 220 ms the dots are done while the slide still has 100 ms to go.
    clock.advance(110);
    EXPECT_DOUBLE_EQ(dots->emphasis(1), 1);
    EXPECT_DOUBLE_EQ(dots->emphasis(0), 0);
    clock.advance(100);
    EXPECT_DOUBLE_EQ(tour.offset(), 1);
    // Back in the middle of a slide starts from where the pager stands.
    tour.next();
    // Half of the slide from page 1 to page 2 puts the pager near 1.875, so a restart from a whole
    // page would show up in the next check.
    clock.advance(160);
    const double midway = tour.offset();
    tour.back();
    EXPECT_DOUBLE_EQ(tour.offset(), midway);
    clock.advance(FirstRunTour::kSlideMs);
    EXPECT_DOUBLE_EQ(tour.offset(), 1);
}

// Adds a real TourService over the fake API, with its preferences in a temporary directory, to
// test the automatic opening.
class TourIfDueTest : public FirstRunTourTest {
protected:
    void SetUp() override {
        FirstRunTourTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        auto api = std::make_unique<FakeTourApi>();
        // The service takes ownership in the next statement; this pointer stays behind to steer
        // and count calls, and is good for as long as the service lives.
        api_ = api.get();
        service_ = std::make_unique<TourService>(std::move(api), *prefs_);
    }

    void openIfDue(QWidget* context) {
        done_ = false;
        async::detach(
            [](TourIfDueTest* self, QWidget* at) -> QCoro::Task<void> {
                // This callback may capture, unlike the outer lambda: showFirstRunTourIfDue()
                // holds it in a by-value parameter while it awaits the preparation.
                self->result_ = co_await showFirstRunTourIfDue(
                    at,
                    [self](QWidget*) -> QCoro::Task<> {
                        ++self->prepared_;
                        co_return;
                    },
                    u"u-1"_s, self->service_.get(), false, &self->clock_);
                self->done_ = true;
            }(this, context),
            u"tourIfDue"_s);
    }

    // Members are destroyed in reverse order, so the service goes before the preferences it was
    // given, and those go before the directory with their file.
    QTemporaryDir dir_;
    std::unique_ptr<prefs::Preferences> prefs_;
    FakeTourApi* api_ = nullptr;
    std::unique_ptr<TourService> service_;
    async::FakeClock clock_;
    int prepared_ = 0;
};

TEST_F(TourIfDueTest, ASkipOnPageThreeStillCompletes) {
    openIfDue(base_);
    // The due check and the preparation are awaited first, so the tour may not be there right
    // after the call.
    ASSERT_TRUE(testing::spinUntil([this] { return tour() != nullptr; }));
    EXPECT_EQ(prepared_, 1);
    tour()->goTo(2);
    tour()->topBar()->skipButton()->click();
    ASSERT_TRUE(testing::spinUntil([this] { return done_; }));
    EXPECT_FALSE(result_);
    // A skip gives no action but still counts as taken, both at the API and in the local
    // preferences.
    EXPECT_EQ(api_->completions, 1);
    EXPECT_TRUE(prefs_->getBool(TourService::doneKey(u"u-1"_s)).value_or(false));
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].parameters.value("page"_L1).toInt(), 3);
    EXPECT_EQ(events_[0].parameters.value("via"_L1).toString(), u"first_sign_in"_s);
}

TEST_F(TourIfDueTest, NotDueOrTooSlowShowsNothingAndRecordsNothing) {
    api_->value = 1735689600000;  // taken on another device
    openIfDue(base_);
    ASSERT_TRUE(testing::spinUntil([this] { return done_; }));
    EXPECT_FALSE(tour());

    // Clears a mark the first half may have left on this device, so that the held answer alone
    // decides the second half.
    prefs_->remove(TourService::doneKey(u"u-1"_s));
    api_->value = 0;
    // An empty completer keeps the answer pending until the test completes it.
    api_->hold.emplace();
    openIfDue(base_);
    // One millisecond short of the 6 000 ms limit the call is still waiting; the next one ends it
    // as not due.
    clock_.advance(5'999);
    EXPECT_FALSE(done_);
    clock_.advance(1);
    ASSERT_TRUE(testing::spinUntil([this] { return done_; }));
    EXPECT_FALSE(tour());
    // Covers both halves: neither a tour already taken nor a slow answer starts the preparation.
    EXPECT_EQ(prepared_, 0);
    EXPECT_EQ(api_->completions, 0);
    api_->hold->complete();  // the late answer changes nothing
    EXPECT_FALSE(tour());
}

// The context is fine when the due check ends and goes away inside the preparation, which
// exercises the second mounted() check in showFirstRunTourIfDue().
TEST_F(TourIfDueTest, AContextGoneDuringPreparationShowsNoTour) {
    auto* page = new QWidget;
    navigator_.push(
        std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"other"_s, {}}, [page] { return page; }));
    done_ = false;
    // Started by hand because openIfDue() has a fixed preparation, and this one has to remove the
    // route.
    async::detach(
        [](auto* self, QWidget* at) -> QCoro::Task<void> {
            self->result_ = co_await showFirstRunTourIfDue(
                at,
                [self](QWidget* context) -> QCoro::Task<> {
                    // Takes the page's own route off the navigator, as when a user leaves the
                    // screen during this step.
                    self->navigator_.removeRoute(Route::of(context));
                    co_return;
                },
                u"u-1"_s, self->service_.get(), false, &self->clock_);
            self->done_ = true;
        }(this, page),
        u"tourIfDue"_s);
    ASSERT_TRUE(testing::spinUntil([this] { return done_; }));
    EXPECT_FALSE(tour());
    // With no tour shown nothing is recorded, so the tour stays due for the next time.
    EXPECT_EQ(api_->completions, 0);
}

}  // namespace
}  // namespace zt
