/*
 * Drives a real navigator in a shown 800 by 600 window with key and mouse events, and checks the
 * stack, the settled results, the focus and the sheet's geometry. Most tests share a fixture whose
 * observer records every change by route name, and they build routes from small two-field forms
 * whose object names let them be found again. Stack changes are checked straight after the call;
 * focus, entering and layout may need the event loop and are mostly waited for with spinUntil. The
 * lifetime tests run without the fixture, because they need a navigator that dies or none at all.
 */
#include "core/navigation/navigator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/navigation/route_host.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

// One observed change, kept as names and not as pointers, because a route that has left is deleted
// later while the record is still compared.
struct Event {
    QString kind;
    QString route;
    QString other;
    bool operator==(const Event&) const = default;
};

class RecordingObserver : public NavigatorObserver {
public:
    std::vector<Event> events;
    // A null route, such as the one below the very first push, is written as "-".
    static QString nameOf(Route* r) { return r ? r->name() : QStringLiteral("-"); }
    void didPush(Route* r, Route* p) override { events.push_back({"push", nameOf(r), nameOf(p)}); }
    void didPop(Route* r, Route* p) override { events.push_back({"pop", nameOf(r), nameOf(p)}); }
    void didRemove(Route* r, Route* p) override { events.push_back({"remove", nameOf(r), nameOf(p)}); }
    void didReplace(Route* n, Route* o) override { events.push_back({"replace", nameOf(n), nameOf(o)}); }
};

// A form with two fields, for focus tests.
QWidget* form(const QString& name) {
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    auto* a = new QLineEdit;
    // The names "<name>-a" and "<name>-b" are what find() looks up; a is added first and so is the
    // first to get the focus.
    a->setObjectName(name + "-a");
    auto* b = new QLineEdit;
    b->setObjectName(name + "-b");
    layout->addWidget(a);
    layout->addWidget(b);
    return w;
}

// This kind of page counts as entered as soon as it is pushed, so a test can check at once that it
// hides what it covers.
std::unique_ptr<Route> page(const QString& name) {
    return std::make_unique<ShownAtOncePageRoute>(RouteSettings{name, {}}, [name] { return form(name); });
}

std::unique_ptr<Route> dialog(const QString& name, bool barrierDismissible = true) {
    return std::make_unique<DialogRoute>(
        RouteSettings{name, {}},
        [name] {
            QWidget* w = form(name);
            // The fixed size leaves plenty of scrim around the dialog in the 800 by 600 window,
            // which the tap tests need.
            w->setFixedSize(300, 120);
            return w;
        },
        barrierDismissible);
}

class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        window_->resize(800, 600);
        auto* layout = new QVBoxLayout(window_.get());
        // Without margins the navigator is exactly as large as the window, so the sheet tests can
        // work out heights as shares of 600.
        layout->setContentsMargins(0, 0, 0, 0);
        navigator_ = new Navigator;
        layout->addWidget(navigator_);
        observer_ = std::make_shared<RecordingObserver>();
        // Added before any push, so the record begins with the first route.
        navigator_->addObserver(observer_);
        window_->show();
        // Keyboard focus exists only in the active window; without this and the wait below,
        // focusWidget() could stay null.
        QApplication::setActiveWindow(window_.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    QWidget* find(const QString& name) { return window_->findChild<QWidget*>(name); }

    std::unique_ptr<QWidget> window_;
    // Owned by the window, which became its parent through the layout.
    Navigator* navigator_ = nullptr;
    std::shared_ptr<RecordingObserver> observer_;
};

TEST_F(NavigatorTest, PushAndPopSettleResultsAndTellObserversInOrder) {
    navigator_->push(page("home"));
    auto settings = navigator_->push(page("settings"));
    auto dlg = navigator_->push(dialog("confirm"));
    EXPECT_EQ(navigator_->depth(), 3);
    // Being covered by the dialog does not settle a route; only leaving the stack does.
    EXPECT_FALSE(settings.isReady());

    EXPECT_TRUE(navigator_->pop(QVariant(true)));
    ASSERT_TRUE(dlg.isReady());
    EXPECT_EQ(testing::await(dlg.task()), QVariant(true));

    EXPECT_TRUE(navigator_->pop());
    ASSERT_TRUE(settings.isReady());
    // An invalid QVariant is how "no value" looks to the one who waits.
    EXPECT_FALSE(testing::await(settings.task()).isValid());

    // The first route stays.
    EXPECT_FALSE(navigator_->pop());
    EXPECT_EQ(navigator_->depth(), 1);

    // The refused pop leaves no event behind. In each pop the second name is the route that
    // becomes the top again.
    const std::vector<Event> expected = {
        {"push", "home", "-"},          {"push", "settings", "home"}, {"push", "confirm", "settings"},
        {"pop", "confirm", "settings"}, {"pop", "settings", "home"},
    };
    EXPECT_EQ(observer_->events, expected);
}

// The stack a, b, c turns into a, b2, c and then a, c. Both changes happen below the top, so they
// also show that c stays where it is.
TEST_F(NavigatorTest, RemoveAndReplaceSettleWithoutValueAndKeepTheOrder) {
    navigator_->push(page("a"));
    auto b = navigator_->push(page("b"));
    navigator_->push(page("c"));
    // The list is bottom first, so index 1 is the middle route.
    Route* routeB = navigator_->routes().at(1);

    auto fresh = navigator_->replace(routeB, page("b2"));
    ASSERT_TRUE(b.isReady());
    EXPECT_FALSE(testing::await(b.task()).isValid());
    QStringList names;
    for (Route* r : navigator_->routes()) {
        names << r->name();
    }
    EXPECT_EQ(names, QStringList({"a", "b2", "c"}));

    navigator_->removeRoute(navigator_->routes().at(1));
    ASSERT_TRUE(fresh.isReady());
    EXPECT_EQ(navigator_->depth(), 2);
    EXPECT_EQ(observer_->events.back(), (Event{"remove", "b2", "a"}));
    // Entries 0 to 2 are the three pushes, which puts the replacement at 3 and the removal after
    // it. A replacement names the new route first.
    EXPECT_EQ(observer_->events.at(3), (Event{"replace", "b2", "b"}));
}

TEST_F(NavigatorTest, APageHidesTheRoutesItCoversAndShowsThemAgainWhenPopped) {
    navigator_->push(page("home"));
    // The host widget is held directly, since top() answers with another route once something
    // covers home.
    QWidget* homeHost = navigator_->top()->host();
    navigator_->push(dialog("over"));
    EXPECT_TRUE(homeHost->isVisible()) << "a dialog lets the page below show";
    navigator_->pop();
    navigator_->push(page("next"));
    // Visibility changes only once the covering page has entered, which this kind of page does
    // within push.
    EXPECT_FALSE(homeHost->isVisible()) << "a page covers the one below once it has entered";
    navigator_->pop();
    EXPECT_TRUE(homeHost->isVisible());
}

TEST_F(NavigatorTest, FocusMovesIntoThePushedRouteAndComesBackWhenItLeaves) {
    navigator_->push(page("home"));
    // The second field is chosen on purpose: the route's default would be the first one, so coming
    // back to home-b proves that the focus was remembered.
    find("home-b")->setFocus();
    ASSERT_TRUE(testing::spinUntil([&] { return QApplication::focusWidget() == find("home-b"); }));

    navigator_->push(dialog("ask"));
    EXPECT_TRUE(testing::spinUntil([&] { return QApplication::focusWidget() == find("ask-a"); }));

    navigator_->pop();
    EXPECT_TRUE(testing::spinUntil([&] { return QApplication::focusWidget() == find("home-b"); }));
}

// A route covered while none of its widgets had the keyboard (a tap took it away) gets it back on the
// route itself: its first button would otherwise take a key meant for nothing.
TEST_F(NavigatorTest, ARouteCoveredWithoutFocusGetsItBackOnItself) {
    navigator_->push(page("home"));
    ASSERT_TRUE(testing::spinUntil([&] { return QApplication::focusWidget() == find("home-a"); }));
    // Leaves the window with no focused widget at all, the state that push then remembers for
    // home.
    QApplication::focusWidget()->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);

    navigator_->push(dialog("ask"));
    EXPECT_TRUE(testing::spinUntil([&] { return QApplication::focusWidget() == find("ask-a"); }));
    navigator_->pop();
    // The host itself takes the keys, not home-a, which is the first field and would be the
    // default of a newly pushed route.
    EXPECT_TRUE(testing::spinUntil([&] { return QApplication::focusWidget() == navigator_->top()->host(); }))
        << "on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "-");

    // Covered again with a widget focused, that widget comes back.
    find("home-b")->setFocus();
    navigator_->push(dialog("again"));
    navigator_->pop();
    EXPECT_TRUE(testing::spinUntil([&] { return QApplication::focusWidget() == find("home-b"); }));
}

TEST_F(NavigatorTest, TabCyclesInsideTheTopRoute) {
    navigator_->push(page("home"));
    navigator_->push(dialog("ask"));
    ASSERT_TRUE(testing::spinUntil([&] { return QApplication::focusWidget() == find("ask-a"); }));
    // From ask-a three Tabs give b, a, b: the second one wraps round. Had Tab left the dialog, a
    // field of home would have the focus instead.
    for (const char* expected : {"ask-b", "ask-a", "ask-b"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), find(expected));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), find("ask-a"));
}

// A navigator inside a page (a chat pane beside the list): Tab leaves its page for the rest of the
// enclosing route, but never for a route covered in either navigator, and a dialog in it keeps Tab.
TEST_F(NavigatorTest, TabLeavesANestedNavigatorsPageButNotItsDialog) {
    // The builder runs inside push, so `inner` is set by the time push returns.
    Navigator* inner = nullptr;
    navigator_->push(
        std::make_unique<ShownAtOncePageRoute>(RouteSettings{QStringLiteral("outer"), {}}, [&inner] {
            QWidget* w = form(QStringLiteral("list"));
            inner = new Navigator;
            // Added after the two list fields, so the pane follows list-b in the Tab order.
            w->layout()->addWidget(inner);
            return w;
        }));
    // An empty placeholder: its route takes the focus itself.
    inner->push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{QStringLiteral("placeholder"), {}},
                                                       [] { return new QWidget; }));
    ASSERT_TRUE(testing::spinUntil([&] { return QApplication::focusWidget() == inner->top()->host(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), find("list-a")) << "out of the empty pane";

    inner->push(page("pane"));
    ASSERT_TRUE(testing::spinUntil([&] { return QApplication::focusWidget() == find("pane-a"); }));
    QStringList order;
    // Starting on pane-a, four Tabs go once round: to the pane's second field, out to both list
    // fields and back in. The covered placeholder never gets the focus.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.append(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(order, (QStringList{"pane-b", "list-a", "list-b", "pane-a"}));

    inner->push(dialog("ask"));
    ASSERT_TRUE(testing::spinUntil([&] { return QApplication::focusWidget() == find("ask-a"); }));
    for (const char* expected : {"ask-b", "ask-a"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), find(expected));
    }
    // Puts the focus outside the inner navigator by hand, since Tab cannot leave its dialog. The
    // next stop after list-b must be the dialog, not the pane's fields below it.
    find("list-b")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), find("ask-a")) << "the page under the dialog is passed over";
}

TEST_F(NavigatorTest, EscapeClosesWhatIsDismissibleAndNeverTheFirstPage) {
    navigator_->push(page("home"));
    navigator_->push(page("details"));
    auto dlg = navigator_->push(dialog("ask"));
    ASSERT_TRUE(testing::spinUntil([&] { return QApplication::focusWidget() == find("ask-a"); }));

    // Stands for a dialog that is at work; its own flag decides, whatever is below it.
    navigator_->top()->setDismissible(false);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(navigator_->depth(), 3) << "a busy dialog stays";

    navigator_->top()->setDismissible(true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(navigator_->depth(), 2);
    EXPECT_FALSE(testing::await(dlg.task()).isValid());

    // The key is sent to the focused widget, so one must exist again before the next press.
    ASSERT_TRUE(testing::spinUntil([&] { return QApplication::focusWidget() != nullptr; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(navigator_->depth(), 1) << "Escape goes back from a page";
    ASSERT_TRUE(testing::spinUntil([&] { return QApplication::focusWidget() != nullptr; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(navigator_->depth(), 1);
}

TEST_F(NavigatorTest, APageWithAPopResultAnswersItHoweverItIsClosed) {
    navigator_->push(page("home"));
    // Counts how often the page is asked for its value, which tells a skipped question apart from
    // an ignored answer.
    int asked = 0;
    auto open = [&] {
        auto route = page("settings");
        route->setPopResult([&asked] {
            ++asked;
            return QVariant(QStringLiteral("current"));
        });
        return navigator_->push(std::move(route));
    };

    auto byEscape = open();
    ASSERT_TRUE(testing::spinUntil([&] { return QApplication::focusWidget() == find("settings-a"); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(testing::await(byEscape.task()), QVariant(QStringLiteral("current")));

    auto byPlainPop = open();
    EXPECT_TRUE(navigator_->pop());
    EXPECT_EQ(testing::await(byPlainPop.task()), QVariant(QStringLiteral("current")));

    // An explicit value is handed over as it is, and the page's own function does not run.
    auto byOwnValue = open();
    EXPECT_TRUE(navigator_->pop(QVariant(7)));
    EXPECT_EQ(testing::await(byOwnValue.task()), QVariant(7)) << "a named value wins";

    auto byRemoval = open();
    navigator_->removeRoute(navigator_->top());
    EXPECT_FALSE(testing::await(byRemoval.task()).isValid()) << "a removed page is not asked";
    // Asked for Escape and for the plain pop, but neither for the pop with 7 nor for the removal:
    // 2 of 4 openings.
    EXPECT_EQ(asked, 2);
}

TEST_F(NavigatorTest, ATapOnTheScrimClosesOnlyABarrierDismissibleDialog) {
    navigator_->push(page("home"));
    navigator_->push(dialog("sticky", false));
    QWidget* host = navigator_->top()->host();
    // The point (5, 5) lies in the host's corner, far from the dialog, and so on the scrim.
    QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(navigator_->depth(), 2);
    // Not tap-dismissible does not mean locked: the program can still pop it.
    navigator_->pop();

    navigator_->push(dialog("loose"));
    host = navigator_->top()->host();
    // A click on the dialog itself keeps it.
    QTest::mouseClick(host, Qt::LeftButton, {}, navigator_->top()->content()->geometry().center());
    EXPECT_EQ(navigator_->depth(), 2);
    QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(navigator_->depth(), 1);
}

// A mouse event at `local` of `widget`, with the left button held while it moves.
void mouse(QWidget* widget, QEvent::Type type, QPointF local) {
    // Qt's convention for mouse events: the button is the one that caused the event, so a move has
    // none, while the held buttons of a release no longer include the one let go.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, held, Qt::NoModifier);
    // Delivered straight to `widget` and at once, without a search for the widget under the point,
    // so the caller must give coordinates local to that widget.
    QApplication::sendEvent(widget, &event);
}

// In a navigator 600 high the factors mean 300 to start with, 240 at the least and 540 at the
// most. While held, the sheet may follow the pointer below its lower bound; what happens then is
// decided on release.
TEST_F(NavigatorTest, ADraggableSheetFollowsItsHandleWithinItsBoundsAndClosesWellBelow) {
    navigator_->push(page("home"));
    BottomSheetOptions options;
    options.showDragHandle = true;
    options.heightFactor = 0.5;
    options.minHeightFactor = 0.4;
    options.maxHeightFactor = 0.9;
    navigator_->push(std::make_unique<BottomSheetRoute>(
        RouteSettings{"sheet", {}}, [] { return form("sheet"); }, options));
    auto* host = static_cast<RouteHost*>(navigator_->top()->host());
    // Measured only after entering, when the sheet has its final place and height.
    ASSERT_TRUE(testing::spinUntil([host] { return host->entered(); }));
    QWidget* panel = host->foreground();
    EXPECT_EQ(panel->height(), 300);
    // Ten pixels from the top edge, inside the band that starts a drag.
    const QPointF handle(panel->width() / 2.0, 10);

    // Up by 120 px of 600: 0.7; further up stops at 0.9; down again, to the lower bound when let go
    // a little below it.
    mouse(panel, QEvent::MouseButtonPress, handle);
    mouse(panel, QEvent::MouseMove, handle + QPointF(0, -120));
    // 120 of 600 is 0.2, added to 0.5 gives 0.7, which is 420.
    EXPECT_EQ(panel->height(), 420);
    mouse(panel, QEvent::MouseMove, handle + QPointF(0, -400));
    EXPECT_EQ(panel->height(), 540);
    mouse(panel, QEvent::MouseButtonRelease, handle + QPointF(0, -400));
    EXPECT_DOUBLE_EQ(host->sheetFactor().value(), 0.9);

    // The grip is taken again at the panel's new top, since the points are local to the panel.
    QPointF at = QPointF(panel->width() / 2.0, 10);
    mouse(panel, QEvent::MouseButtonPress, at);
    mouse(panel, QEvent::MouseMove, at + QPointF(0, 330));  // 0.35: below 0.4, above 0.3
    // 540 less 330 is 210. The sheet follows below its lower bound of 240 as long as the button is
    // held.
    EXPECT_EQ(panel->height(), 210);
    mouse(panel, QEvent::MouseButtonRelease, at + QPointF(0, 330));
    // Three quarters of 0.4 is 0.3, or 180 pixels; 210 is above that, so the sheet goes back to
    // 240 and stays open.
    EXPECT_EQ(panel->height(), 240);
    EXPECT_EQ(navigator_->depth(), 2);

    // A press below the handle's band drags nothing.
    at = QPointF(panel->width() / 2.0, SheetPanel::kHandleArea + 20);
    mouse(panel, QEvent::MouseButtonPress, at);
    mouse(panel, QEvent::MouseMove, at + QPointF(0, -100));
    mouse(panel, QEvent::MouseButtonRelease, at + QPointF(0, -100));
    EXPECT_EQ(panel->height(), 240);

    // Let go under three quarters of the lower bound: the sheet closes.
    at = QPointF(panel->width() / 2.0, 10);
    // 240 less 100 leaves 140 pixels, about 0.23 and thus under 0.3, so this release closes the
    // sheet.
    mouse(panel, QEvent::MouseButtonPress, at);
    mouse(panel, QEvent::MouseMove, at + QPointF(0, 100));
    mouse(panel, QEvent::MouseButtonRelease, at + QPointF(0, 100));
    EXPECT_EQ(navigator_->depth(), 1);
}

// A sheet is as tall as its content asks, up to the whole window (not a share of it); past that its
// content scrolls at its own height instead of being squeezed, so the last button can be reached.
TEST_F(NavigatorTest, ASheetTakesTheHeightItsContentAsksAndScrollsOnAShortWindow) {
    // Each row is 48 high. Three rows ask for 144 and eight for 384, plus the handle's area; eight
    // exceed 9/16 of 600, which is 337.5, yet still fit the window, and only the window of 300
    // makes them scroll.
    struct Case {
        const char* name;
        int rows;
        int windowHeight;
        bool scrolls;
    } cases[] = {{"short content", 3, 600, false},
                 {"taller than 9/16 of the window", 8, 600, false},
                 {"taller than the window", 8, 300, true}};
    navigator_->push(page("home"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window_->resize(800, c.windowHeight);
        // Lets the navigator take the new window height before the sheet measures itself against
        // it.
        QApplication::processEvents();
        // Filled by the builder during push with the lowest button, the first one to be squeezed
        // or cut off if the layout went wrong.
        QPushButton* last = nullptr;
        navigator_->push(std::make_unique<BottomSheetRoute>(
            RouteSettings{"sheet", {}},
            [&last, rows = c.rows] {
                auto* w = new QWidget;
                auto* column = new QVBoxLayout(w);
                column->setContentsMargins(0, 0, 0, 0);
                column->setSpacing(0);
                for (int i = 0; i < rows; ++i) {
                    auto* button = new QPushButton(QStringLiteral("Entry %1").arg(i));
                    button->setFixedHeight(48);
                    column->addWidget(button);
                    last = button;
                }
                return w;
            },
            BottomSheetOptions{std::nullopt, false, true}));
        auto* host = static_cast<RouteHost*>(navigator_->top()->host());
        ASSERT_TRUE(testing::spinUntil([host] { return host->entered(); }));
        auto* panel = static_cast<SheetPanel*>(host->foreground());
        const int wanted = c.rows * 48 + SheetPanel::kHandleArea;
        EXPECT_EQ(panel->height(), std::min(wanted, c.windowHeight));
        EXPECT_EQ(last->height(), 48) << "never squeezed";
        QScrollArea* scroll = panel->scrollArea();
        // A scroll bar whose maximum is 0 has nowhere to go, so this tells whether the content is
        // taller than its view.
        EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, c.scrolls);
        scroll->ensureWidgetVisible(last);
        // The button's rectangle in the view's coordinates; after scrolling it must lie inside
        // completely, not just touch the edge.
        const QRect inView(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(inView)) << "the last button can be reached";
        navigator_->pop();
        ASSERT_TRUE(testing::spinUntil([this] { return navigator_->depth() == 1; }));
    }
}

// A text block that takes two lines below 480 px and one at 480 or more, as a sheet's body text does.
class WrappingBlock : public QWidget {
public:
    // A layout asks heightForWidth() only if the size policy says that the height depends on the
    // width.
    WrappingBlock() {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    // The step sits exactly at the width the test window has. If a scroll bar took even one pixel,
    // the text would grow from 40 to 60, and the bar could become the cause of its own need.
    int heightForWidth(int width) const override { return width >= 480 ? 40 : 60; }
    // Matches heightForWidth at 480, so the hint and the real height agree at that width.
    QSize sizeHint() const override { return {480, 40}; }
};

TEST_F(NavigatorTest, ASheetThatFitsItsWidthOnlyJustShowsNoScrollBarAndFollowsItsContent) {
    navigator_->push(page("home"));
    window_->resize(480, 640);
    QApplication::processEvents();
    // Filled by the builder and resized later, to change the content while the sheet is up.
    QWidget* grower = nullptr;
    navigator_->push(std::make_unique<BottomSheetRoute>(
        RouteSettings{"sheet", {}},
        [&grower] {
            auto* w = new QWidget;
            auto* column = new QVBoxLayout(w);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            column->addWidget(new WrappingBlock);
            grower = new QWidget;
            grower->setFixedHeight(100);
            column->addWidget(grower);
            return w;
        },
        BottomSheetOptions{std::nullopt, false, true}));
    auto* host = static_cast<RouteHost*>(navigator_->top()->host());
    ASSERT_TRUE(testing::spinUntil([host] { return host->entered(); }));
    auto* panel = static_cast<SheetPanel*>(host->foreground());
    QScrollArea* scroll = panel->scrollArea();
    QApplication::processEvents();
    // 40 for the text at full width and 100 for the block below it.
    EXPECT_EQ(panel->height(), 140 + SheetPanel::kHandleArea);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "the text has its full width and fits";
    // The full 480 shows that no bar has taken room from the content.
    EXPECT_EQ(scroll->widget()->width(), 480);

    // Content that grows after the sheet is up gets the room, up to the window, and then scrolls.
    struct Step {
        // With the text's 40, a block of 300 makes 340 and fits. One of 900 asks for more than the
        // window's 640, so the panel stops there and scrolls. Back at 100 the panel must shrink
        // and the bar go away again.
        int grown;
        int panel;
        bool scrolls;
    } steps[] = {{300, 340 + SheetPanel::kHandleArea, false}, {900, 640, true}, {100, 140 + 36, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.grown);
        grower->setFixedHeight(step.grown);
        // The panel follows its content through later events, so the new height is waited for and
        // not read at once.
        EXPECT_TRUE(testing::spinUntil([&] { return panel->height() == step.panel; })) << panel->height();
        QApplication::processEvents();
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), step.scrolls);
        EXPECT_EQ(grower->height(), step.grown) << "never squeezed";
    }
}

TEST_F(NavigatorTest, FindsTheRouteAndNavigatorOfAWidget) {
    // The dialog is opened from a widget inside home; the navigator is found by walking up from
    // there.
    navigator_->push(page("home"));
    auto result = showAppDialog(
        find("home-a"), [] { return form("sheetish"); }, true, "dlg");
    QWidget* inside = find("sheetish-b");
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(Route::of(inside)->name(), "dlg");
    EXPECT_EQ(Navigator::of(inside), navigator_);
    // The window is above the navigator, so no route holds it.
    EXPECT_EQ(Route::of(window_.get()), nullptr);

    // Any widget inside the route will do to close it, and the value goes to whoever opened it.
    EXPECT_TRUE(closeRoute(inside, QVariant(7)));
    EXPECT_EQ(testing::await(result.task()), QVariant(7));
    EXPECT_FALSE(closeRoute(find("home-a"))) << "the first route does not close";
}

TEST(NavigatorLifetime, RoutesLeftOnAGoneNavigatorSettleWithoutValue) {
    // Never shown and without a window: settling the results must not depend on either.
    auto navigator = std::make_unique<Navigator>();
    navigator->push(page("home"));
    auto pending = navigator->push(dialog("ask"));
    // The result is shared, so it can still be read after the navigator and its routes are gone.
    navigator.reset();
    ASSERT_TRUE(pending.isReady());
    // Whoever waits sees the same as after a dismissal, not an error.
    EXPECT_FALSE(pending.hasError());
    EXPECT_FALSE(testing::await(pending.task()).isValid());
}

TEST(NavigatorLifetime, WithoutANavigatorNothingIsShown) {
    // Nothing above this widget is a navigator, so there is no stack to push on and the result has
    // settled on return.
    QWidget alone;
    auto result = showAppDialog(&alone, [] { return new QWidget; });
    ASSERT_TRUE(result.isReady());
    EXPECT_FALSE(testing::await(result.task()).isValid());
}

}  // namespace
}  // namespace zt

namespace zt {
namespace {

// A closing menu has left the stack but is still drawn. It must stay over home while it fades, and
// must not cover the dialog that choosing an entry opened.
TEST_F(NavigatorTest, AnOverlayLeavesUnderWhatItsChoiceOpenedButOverWhatWasThere) {
    navigator_->push(page("home"));
    QWidget* homeHost = navigator_->top()->host();
    // The long exit keeps the menu's host alive and leaving through all checks below.
    navigator_->push(std::make_unique<OverlayRoute>(
        RouteSettings{"menu", {}}, [] { return form("menu"); }, 0, 10'000));
    // Becomes null if the host is deleted, so "still closing" is really checked and no dangling
    // pointer is compared.
    QPointer<QWidget> menuHost = navigator_->top()->host();
    ASSERT_NE(menuHost, nullptr);
    // Sibling widgets are drawn in the order of their parent's child list, and raise() moves one
    // to the end, so a higher index means further up.
    const auto above = [&](QWidget* a, QWidget* b) {
        const QList<QObject*> order = navigator_->children();
        return order.indexOf(a) > order.indexOf(b);
    };
    EXPECT_TRUE(navigator_->pop());
    ASSERT_TRUE(menuHost) << "still closing";
    EXPECT_TRUE(above(menuHost, homeHost)) << "over the page it was opened on";
    // Pushed after the menu left the stack, but during its exit, as a menu entry's action would
    // do.
    navigator_->push(dialog("confirm"));
    QWidget* dialogHost = navigator_->top()->host();
    EXPECT_TRUE(above(dialogHost, menuHost)) << "the dialog the choice opened comes over the closing menu";
    // Raising the dialog must not have let home slip over the menu.
    EXPECT_TRUE(above(menuHost, homeHost));
}

}  // namespace
}  // namespace zt
