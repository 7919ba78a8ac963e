/*
 * Checks the button layout with widgets of known size, so every expected box can be worked out by
 * hand. Most tests build a Row, lay it out directly at a chosen width and compare geometries; the
 * last one shows the host and counts the layout requests that reach it.
 */
#include "core/widgets/adaptive_button_row.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <cmath>
#include <limits>

namespace zt {
namespace {

// A button stand-in with a chosen natural size.
class Natural : public QWidget {
public:
    Natural(int w, int h) : natural_(w, h) {}
    QSize sizeHint() const override { return natural_; }
    // Half the natural width, so that minimumSize and sizeHint give different answers in the
    // tests.
    QSize minimumSizeHint() const override { return QSize(natural_.width() / 2, natural_.height()); }

private:
    QSize natural_;
};

// The host owns the layout and, once they are added, the buttons; the raw pointers here are valid
// only as long as the Row.
struct Row {
    QWidget host;
    AdaptiveButtonRow* row;
    QList<QWidget*> buttons;

    Row(std::initializer_list<QSize> sizes, double spacing = 12, double run = 10) {
        row = new AdaptiveButtonRow(spacing, run, &host);
        for (const QSize& s : sizes) {
            auto* b = new Natural(s.width(), s.height());
            row->addWidget(b);
            buttons.append(b);
        }
    }
    // Sets the geometry by hand, so the host need not be shown or resized.
    void layOut(int width) { row->setGeometry(QRect(0, 0, width, row->heightForWidth(width))); }
};

// The cell is (300 − 12) / 2 = 144, enough for 140; the second button starts at 144 + 12 = 156.
TEST(AdaptiveButtonRowLayout, SideBySideWhileEveryButtonFitsItsShare) {
    Row r({QSize(100, 40), QSize(140, 40)});
    r.layOut(300);
    EXPECT_TRUE(r.row->fitsInRow(300));
    EXPECT_EQ(r.buttons[0]->geometry(), QRect(0, 0, 144, 40));
    EXPECT_EQ(r.buttons[1]->geometry(), QRect(156, 0, 144, 40));
    EXPECT_EQ(r.row->heightForWidth(300), 40);
}

// The cell is (280 − 12) / 2 = 134, too narrow for 140. The last button takes the top 36 pixels
// and the first follows at 36 + 10 = 46.
TEST(AdaptiveButtonRowLayout, StacksInReverseWhenOneDoesNotFit) {
    Row r({QSize(100, 40), QSize(140, 36)});
    r.layOut(280);
    EXPECT_FALSE(r.row->fitsInRow(280));
    EXPECT_EQ(r.buttons[1]->geometry(), QRect(0, 0, 280, 36)) << "the main action on top";
    EXPECT_EQ(r.buttons[0]->geometry(), QRect(0, 46, 280, 40));
    EXPECT_EQ(r.row->heightForWidth(280), 36 + 10 + 40);
}

TEST(AdaptiveButtonRowLayout, CentresShorterButtonsAndTakesTheTallest) {
    Row r({QSize(80, 30), QSize(80, 50)});
    r.layOut(300);
    // Half of the spare height: (50 − 30) / 2.
    EXPECT_EQ(r.buttons[0]->geometry().top(), 10);
    EXPECT_EQ(r.buttons[1]->geometry().top(), 0);
    EXPECT_EQ(r.row->heightForWidth(300), 50);
}

// A single button has no gap to subtract, so its cell is the whole width. At 150 it counts as
// stacked, at 200 and 260 as a row, with the same box either way.
TEST(AdaptiveButtonRowLayout, OneButtonAlwaysGetsTheFullWidth) {
    for (int width : {150, 200, 260}) {
        Row r({QSize(200, 40)});
        r.layOut(width);
        EXPECT_EQ(r.row->fitsInRow(width), width >= 200);
        EXPECT_EQ(r.buttons[0]->geometry(), QRect(0, 0, width, 40));
    }
}

TEST(AdaptiveButtonRowLayout, IntrinsicSizes) {
    Row r({QSize(100, 40), QSize(140, 40)});
    // Every button at the widest one's width, side by side.
    EXPECT_EQ(r.row->sizeHint(), QSize(140 * 2 + 12, 40));
    // Half of 140, the widest minimum.
    EXPECT_EQ(r.row->minimumSize().width(), 70);
    EXPECT_TRUE(r.row->fitsInRow(std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(r.row->fitsInRow(std::nan("")));

    Row empty({});
    EXPECT_EQ(empty.row->sizeHint(), QSize(0, 0));
    EXPECT_EQ(empty.row->minimumSize(), QSize(0, 0));
    EXPECT_EQ(empty.row->heightForWidth(300), 0);
    EXPECT_TRUE(empty.row->boxesFor(300).isEmpty());
}

// Counts the layout requests a widget receives.
class LayoutRequests : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            ++count;
        }
        // Returning false lets the host still handle the request.
        return false;
    }
};

TEST(AdaptiveButtonRowLayout, ASpacingThatDoesNotChangeRequestsNoLayout) {
    Row r({QSize(100, 40)});
    r.host.show();
    // Delivers the requests caused by building and showing the host before counting starts.
    QCoreApplication::processEvents();
    LayoutRequests requests;
    r.host.installEventFilter(&requests);

    r.row->setButtonSpacing(12);
    r.row->setRunSpacing(10);
    QCoreApplication::processEvents();
    EXPECT_EQ(requests.count, 0);

    r.row->setButtonSpacing(8);
    QCoreApplication::processEvents();
    EXPECT_EQ(requests.count, 1);
    EXPECT_EQ(r.row->buttonSpacing(), 8);

    r.row->setRunSpacing(std::nan(""));
    // Events are processed after each change because Qt merges pending layout requests; one for
    // the spacing of 8 and one for each NaN make 3.
    QCoreApplication::processEvents();
    r.row->setRunSpacing(std::nan(""));
    QCoreApplication::processEvents();
    EXPECT_EQ(requests.count, 3) << "a NaN always counts as a change";
}

}  // namespace
}  // namespace zt
