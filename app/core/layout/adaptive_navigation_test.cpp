/*
 * Drives a real AdaptiveNavigation in a shown window, mostly by resizing that window and then
 * asking the frame which part is visible. The fixture holds a frame whose body contains a line
 * edit; the two tests outside it build their own window, because they need a theme and navigators
 * or a frame made before the window first shows. Clicks and keys are sent with QTest, so the focus
 * and selection rules are exercised through the widgets' own event handling. The tests cover
 * layout thresholds, body state, label sizes, focus frames, reported taps, in-place updates and
 * badge pills.
 */
#include "core/layout/adaptive_navigation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <cstdlib>
#include <functional>

#include "core/layout/window_class.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/theme_spec.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/navigation_bar.h"
#include "core/widgets/notice_badge.h"

namespace zt {
namespace {

// Five destinations in a fixed order; the tests address them by index, from 0 for Chats to 4 for
// Profile. The icons are given as functions because bar, rail and sidebar each need widgets of
// their own.
QList<AdaptiveDestination> destinations() {
    QList<AdaptiveDestination> list;
    for (const char* label : {"Chats", "World", "Friends", "Characters", "Profile"}) {
        list.append({QString::fromLatin1(label), [] { return new GlyphIcon(Glyph::personOutline); },
                     [] { return new GlyphIcon(Glyph::person); }});
    }
    return list;
}

class AdaptiveNavigationTest : public ::testing::Test {
protected:
    // The window owns the frame, and the frame owns the body with the field, so the raw pointers
    // stay valid for the whole test. At 500 wide each test starts with the bottom bar.
    void SetUp() override {
        auto* body = new QWidget;
        field_ = new QLineEdit(body);
        frame_ = new AdaptiveNavigation(body, &window_);
        frame_->setDestinations(destinations());
        auto* layout = new QVBoxLayout(&window_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(frame_);
        window_.resize(500, 700);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    void resizeTo(int width) {
        window_.resize(width, 700);
        // Lets the resize and the layout work it causes be delivered before the test looks at the
        // result.
        QCoreApplication::processEvents();
    }

    QWidget window_;
    AdaptiveNavigation* frame_ = nullptr;
    QLineEdit* field_ = nullptr;
};

TEST_F(AdaptiveNavigationTest, BarRailOrSidebarByWindowWidth) {
    struct Case {
        int width;
        AdaptiveNavigation::Mode mode;
    };
    // The widths sit on both sides of each threshold: 599 and 600, 1199 and 1200. The last one,
    // 700, follows 1600, so the way back from sidebar to rail is covered as well.
    const Case cases[] = {
        {380, AdaptiveNavigation::Mode::bar},      {599, AdaptiveNavigation::Mode::bar},
        {600, AdaptiveNavigation::Mode::rail},     {1199, AdaptiveNavigation::Mode::rail},
        {1200, AdaptiveNavigation::Mode::sidebar}, {1600, AdaptiveNavigation::Mode::sidebar},
        {700, AdaptiveNavigation::Mode::rail}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        resizeTo(c.width);
        EXPECT_EQ(frame_->mode(), c.mode);
        EXPECT_EQ(frame_->bar()->isVisible(), c.mode == AdaptiveNavigation::Mode::bar);
        EXPECT_EQ(frame_->rail()->isVisible(), c.mode == AdaptiveNavigation::Mode::rail);
        EXPECT_EQ(frame_->sidebar()->isVisible(), c.mode == AdaptiveNavigation::Mode::sidebar);
        // Ties two separate calculations together: the box relayout gives the body and the width
        // bodyWidthFor promises to screens that ask for it.
        EXPECT_EQ(frame_->body()->width(), static_cast<int>(bodyWidthFor(c.width)));
    }
}

TEST_F(AdaptiveNavigationTest, TheBodyKeepsItsStateAcrossLayoutSwitches) {
    QWidget* body = frame_->body();
    field_->setText(QStringLiteral("half-written"));
    // Passes through rail, sidebar, bar and sidebar again. The same body pointer, the field's
    // parent and its text together show that the body was moved and not rebuilt.
    for (int width : {900, 1300, 450, 1250}) {
        resizeTo(width);
        EXPECT_EQ(frame_->body(), body);
        EXPECT_EQ(field_->parentWidget(), body);
        EXPECT_EQ(field_->text(), QStringLiteral("half-written"));
    }
}

TEST_F(AdaptiveNavigationTest, BarLabelsShrinkBelow390) {
    resizeTo(380);
    EXPECT_TRUE(frame_->bar()->shrinksLabels());
    EXPECT_EQ(frame_->bar()->button(0)->labelPixelSize(), 11);
    // The limit itself belongs to the normal size: 390 is not below 390, so the labels no longer
    // shrink.
    resizeTo(390);
    EXPECT_FALSE(frame_->bar()->shrinksLabels());
    EXPECT_NE(frame_->bar()->button(0)->labelPixelSize(), 11);
}

TEST_F(AdaptiveNavigationTest, ARailLabelTooWideForTheRailStepsDownBeforeItIsCut) {
    QList<AdaptiveDestination> list = destinations();
    // A longer label for one destination only. Chats, which fits, serves as the control that must
    // keep its full size.
    list[3].label = QStringLiteral("Personagens");
    frame_->setDestinations(list);
    resizeTo(900);
    ASSERT_EQ(frame_->mode(), AdaptiveNavigation::Mode::rail);
    const NavigationDestinationButton* chats = frame_->rail()->button(0);
    const NavigationDestinationButton* characters = frame_->rail()->button(3);
    EXPECT_EQ(chats->shownLabelPixelSize(), chats->labelPixelSize());
    EXPECT_LT(characters->shownLabelPixelSize(), characters->labelPixelSize());
    // The label may lose at most 2 px of its nominal size.
    EXPECT_GE(characters->shownLabelPixelSize(), characters->labelPixelSize() - 2);
    QFont shown = characters->font();
    shown.setPixelSize(characters->shownLabelPixelSize());
    // Measures the whole label in the size actually shown. It has to fit into the button's width
    // less 4, which proves the smaller size was enough and nothing was cut.
    EXPECT_LE(QFontMetrics(shown).horizontalAdvance(characters->label()), characters->width() - 4);
}

// A focus that lands on a destination by itself (the focused page went away) draws no frame for a
// mouse user; after a key press it does, and the next click takes it away again. The rail's
// destinations and the sidebar's items alike.
TEST_F(AdaptiveNavigationTest, TheFocusFrameFollowsTheKeyboardOnly) {
    struct Case {
        int width;
        AdaptiveNavigation::Mode mode;
        // Functions and not pointers, so the widget is looked up when the case runs, after the
        // window has its width.
        std::function<QWidget*()> destination;
        std::function<bool()> framed;
    };
    const Case cases[] = {
        {900, AdaptiveNavigation::Mode::rail, [&] { return frame_->rail()->button(0); },
         [&] { return frame_->rail()->button(0)->showsFocusFrame(); }},
        {1200, AdaptiveNavigation::Mode::sidebar, [&] { return frame_->sidebar()->item(0); },
         [&] { return frame_->sidebar()->item(0)->showsFocusFrame(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        resizeTo(c.width);
        ASSERT_EQ(frame_->mode(), c.mode);
        QWidget* chats = c.destination();
        // Makes the mouse the last input. The focus set next by code, even with the Tab reason,
        // must not count as use of the keyboard.
        QTest::mouseClick(field_, Qt::LeftButton);
        chats->setFocus(Qt::TabFocusReason);  // as the focus chain moves it when the focused page hides
        ASSERT_TRUE(chats->hasFocus());
        EXPECT_FALSE(c.framed());
        // Shift counts as a key press but neither moves the focus nor clicks the destination, so
        // the frame is the only thing that can change.
        QTest::keyClick(chats, Qt::Key_Shift);
        EXPECT_TRUE(c.framed());
        QTest::mousePress(field_, Qt::LeftButton);
        QTest::mouseRelease(field_, Qt::LeftButton);
        // The press on the field can take the focus along, so it is put back. Without focus
        // showsFocusFrame would be false anyway and the check would prove nothing about the mouse.
        chats->setFocus(Qt::TabFocusReason);
        EXPECT_FALSE(c.framed());
    }
}

// As in the app: the frame is a page of the root navigator and the body holds a navigator of its own
// (the chat pane) whose empty placeholder has the focus. Tab reaches the rail, whose destination
// draws its focus frame in the dark theme's colour.
TEST(AdaptiveNavigationKeyboard, TabFromAnEmptyPaneReachesTheRailThatFramesItInTheThemesColour) {
    QWidget window;
    QFile file(QStringLiteral(ZT_THEMES_DIR "/zantux_dark.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto dark =
        ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object()));
    // Installed on the window before the navigator and frame exist, so they are built under the
    // dark theme.
    ThemeScope::install(&window, dark);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* root = new Navigator;
    layout->addWidget(root);
    window.resize(900, 700);
    window.show();
    // Keyboard focus needs an active window; without one QApplication::focusWidget() would have
    // nothing to report.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    AdaptiveNavigation* frame = nullptr;
    Navigator* pane = nullptr;
    // The builder fills in frame and pane. The next push already uses pane, so this relies on the
    // route building its page during push.
    root->push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{QStringLiteral("home"), {}}, [&] {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        pane = new Navigator;
        column->addWidget(pane);
        frame = new AdaptiveNavigation(body);
        frame->setDestinations(destinations());
        return frame;
    }));
    pane->push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{QStringLiteral("placeholder"), {}},
                                                      [] { return new QWidget; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->mode(), AdaptiveNavigation::Mode::rail);
    // The starting point matters: Tab has to begin on the host of the empty page inside the pane,
    // so the test waits for the focus to arrive there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == pane->top()->host(); }));

    NavigationDestinationButton* reached = nullptr;
    // The pane may have focus stops of its own, so up to six presses are allowed. The loop ends at
    // the first destination button and leaves reached null if none comes.
    for (int i = 0; i < 6 && !reached; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached = qobject_cast<NavigationDestinationButton*>(QApplication::focusWidget());
    }
    ASSERT_NE(reached, nullptr) << "Tab never left the pane";
    EXPECT_EQ(reached->parentWidget(), frame->rail());
    ASSERT_TRUE(reached->showsFocusFrame());
    // The frame's top edge, 2 px above the indicator (which starts 4 px down), in the rail's
    // selected-icon colour of the dark theme.
    const QImage shot = reached->grab().toImage();
    const QColor ring = shot.pixelColor(reached->width() / 2, 2);
    const QColor wanted = dark->navigationRail.selectedIcon;
    // Adds up the differences of the three channels and allows 6 in total, so being off by 2 in
    // each still passes while a different colour does not.
    EXPECT_LE(std::abs(ring.red() - wanted.red()) + std::abs(ring.green() - wanted.green()) +
                  std::abs(ring.blue() - wanted.blue()),
              6)
        << ring.name().toStdString() << " for " << wanted.name().toStdString();
}

TEST_F(AdaptiveNavigationTest, EveryPlaceReportsTapsAlsoOnTheSelectedDestination) {
    QSignalSpy spy(frame_, &AdaptiveNavigation::destinationSelected);
    // Index 2 is selected first and then tapped in the bar, which shows that a tap on the current
    // destination is reported too. The rail and sidebar taps use other indices, so each place can
    // be told apart in the spy.
    frame_->setSelectedIndex(2);
    resizeTo(500);
    QTest::mouseClick(frame_->bar()->button(2), Qt::LeftButton);
    resizeTo(900);
    QTest::mouseClick(frame_->rail()->button(4), Qt::LeftButton);
    resizeTo(1300);
    QTest::mouseClick(frame_->sidebar()->item(1), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 4);
    EXPECT_EQ(spy.at(2).at(0).toInt(), 1);
    // Selection belongs to the owner: a tap does not move it by itself.
    EXPECT_TRUE(frame_->sidebar()->item(2)->isSelected());
    EXPECT_FALSE(frame_->sidebar()->item(1)->isSelected());
    // The tap on item 1 goes through a checkable button. Item 2 must still be both selected and
    // checked, as nobody called setSelectedIndex in between.
    EXPECT_TRUE(frame_->sidebar()->item(2)->isChecked());
}

// A tap whose handling hands the frame new destinations (the first tap on a destination marks its
// feature seen, which drops its badge) is still being delivered when they arrive: the tapped button
// is updated in place, and one that is no longer wanted is deleted only after its click returned.
TEST_F(AdaptiveNavigationTest, DestinationsHandedOverInsideAClickKeepTheTappedButton) {
    const struct {
        const char* place;
        int width;
        // Looks the button up by index on each call, so after the hand-over it returns the current
        // button at that place, or null when the place is gone.
        std::function<QAbstractButton*(int)> button;
    } places[] = {
        {"bar", 500, [this](int i) -> QAbstractButton* { return frame_->bar()->button(i); }},
        {"rail", 900, [this](int i) -> QAbstractButton* { return frame_->rail()->button(i); }},
        {"sidebar", 1300, [this](int i) -> QAbstractButton* { return frame_->sidebar()->item(i); }},
    };
    for (const auto& place : places) {
        // Each place is run twice: once with all five destinations relabelled, once with the last
        // one dropped as well. The tapped button is the last, so the second run removes the very
        // button whose click is being delivered.
        for (const bool fewer : {false, true}) {
            // Undoes the previous run, which may have left four destinations and changed labels.
            frame_->setDestinations(destinations());
            resizeTo(place.width);
            QList<AdaptiveDestination> next = destinations();
            for (AdaptiveDestination& d : next) {
                d.label += QStringLiteral(" (seen)");
            }
            if (fewer) {
                next.removeLast();
            }
            // A QPointer turns null when its object is deleted, so the test can ask whether the
            // button is alive without touching freed memory.
            QPointer<QAbstractButton> tapped(place.button(4));
            ASSERT_TRUE(tapped) << place.place;
            bool aliveAfterHandOver = false;
            const QMetaObject::Connection handOver =
                QObject::connect(frame_, &AdaptiveNavigation::destinationSelected, frame_, [&] {
                    // Runs inside the button's own click: the mouse release emits clicked, the
                    // place emits destinationSelected and the frame forwards it to this handler.
                    frame_->setDestinations(next);
                    aliveAfterHandOver = !tapped.isNull();
                });
            QTest::mouseClick(tapped, Qt::LeftButton);
            // The handler refers to variables of this round, so it must be gone before they are.
            QObject::disconnect(handOver);
            EXPECT_TRUE(aliveAfterHandOver) << place.place << fewer;
            ASSERT_TRUE(tapped) << place.place << fewer << ": alive when its click returned";
            if (fewer) {
                EXPECT_FALSE(tapped->isVisible()) << place.place;
                // The place has already forgotten the button although the object itself still
                // exists.
                EXPECT_EQ(place.button(4), nullptr) << place.place;
                // Deferred deletions have to be sent explicitly here: a plain processEvents call
                // does not run them, and the test never returns to an outer event loop.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                EXPECT_TRUE(tapped.isNull()) << place.place << ": gone once the loop is back";
            } else {
                EXPECT_EQ(place.button(4), tapped.data()) << place.place << ": the same button";
                EXPECT_EQ(tapped->text(), QStringLiteral("Profile (seen)")) << place.place;
            }
            // The first button was not tapped, yet its label has to be updated too.
            EXPECT_EQ(place.button(0)->text(), QStringLiteral("Chats (seen)")) << place.place;
        }
    }
    // Back to more destinations: the missing one is built anew and reports its own index.
    frame_->setDestinations(destinations());
    resizeTo(1300);
    // The last round left four destinations, so the fifth item is new. Its click must report 4,
    // the index captured when it was inserted.
    ASSERT_EQ(frame_->sidebar()->count(), 5);
    QSignalSpy spy(frame_, &AdaptiveNavigation::destinationSelected);
    QTest::mouseClick(frame_->sidebar()->item(4), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 4);
}

TEST_F(AdaptiveNavigationTest, BodyWidthOfMeasuresTheWindow) {
    resizeTo(1000);
    // The field is only a way to reach its window; its own width plays no part. At 1000 the rail
    // and divider take 81, at 1300 the sidebar and divider take 232 + 1 = 233, and at 500 the bar
    // leaves the full width.
    EXPECT_EQ(AdaptiveNavigation::bodyWidthOf(field_), 919);
    resizeTo(1300);
    EXPECT_EQ(AdaptiveNavigation::bodyWidthOf(field_), 1067);
    resizeTo(500);
    EXPECT_EQ(AdaptiveNavigation::bodyWidthOf(field_), 500);
}

// A destination's icons carry a count pill that sits outside the icon; only the icon on show has
// its pill on show, also when the frame was built and its icons hidden before the window first showed.
TEST(AdaptiveNavigationBadges, OnlyTheShownIconsPillShows) {
    QWidget window;
    auto* frame = new AdaptiveNavigation(new QWidget, &window);
    QList<AdaptiveDestination> list = destinations();
    // Both icons of the first destination get a pill, so swapping icons on selection must swap the
    // pills as well.
    list[0].icon = [] { return new NoticeBadge(1, new GlyphIcon(Glyph::personOutline)); };
    list[0].selectedIcon = [] { return new NoticeBadge(1, new GlyphIcon(Glyph::person)); };
    frame->setDestinations(list);
    // The selection is set while nothing is on screen yet, so the hidden icon and its pill must
    // stay hidden through the first show.
    frame->setSelectedIndex(0);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    // Sidebar, rail and bar in turn. The two places not in use hold badges of their own, which
    // must not be counted.
    for (const int width : {1300, 700, 400}) {
        window.resize(width, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        int shown = 0;
        for (NoticeCount* pill : window.findChildren<NoticeCount*>()) {
            // isVisible is false when a parent is hidden, so pills inside a hidden icon or a
            // hidden bar count as 0. One visible pill in the whole window is the expected sum.
            shown += pill->isVisible() ? 1 : 0;
        }
        EXPECT_EQ(shown, 1) << "at " << width << " px";
    }
}

}  // namespace
}  // namespace zt
