// The decoration view drawing its next frame ahead: every border and effect shows the same pixels
// whether its passes are composed from frames drawn on a worker or painted on the UI thread, over
// light and dark, at two sizes and at the window's pixel ratio (1, and 2 in the run with the screen
// scaled by 2), over several clock steps; the first frame, drawn on a worker while the window shows,
// is the one painted there; a new dressing, size, radius, a hide or a clock jump while a frame is out
// never shows that frame; a view destroyed with a frame out waits for it; painters a worker must not
// use, the glitch and stills keep painting here; a clock step repaints only where its frame drawn
// ahead differs from the one shown, and the window then holds what a whole repaint draws.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/cosmetics/avatar_art.h"
#include "core/cosmetics/avatar_decoration.h"
#include "core/cosmetics/avatar_effect_registry.h"
#include "core/cosmetics/avatar_frames_test_support.h"
#include "core/cosmetics/borders/border_registry.h"
#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/decoration_pass.h"
#include "core/cosmetics/frame_ahead.h"
#include "core/cosmetics/shader_images.h"
#include "libs/async/fake_clock.h"

namespace zt::cosmetics {
namespace {

using namespace Qt::StringLiterals;

using namespace avatar_frames_test;

// The avatar picture: a flat disc filling its box.
class Disc final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 120, 60));
        p.drawEllipse(QRectF(rect()));
    }
};

// One dressed avatar on a window of its own with a clock scope the test steps.
class Dressed {
public:
    // `shownAt`: the clock's time as the window shows.
    Dressed(const Worn& worn, double radius, std::optional<double> shownAt = std::nullopt) : radius_(radius) {
        root.setAutoFillBackground(true);
        scope = new CosmeticClockScope(&root, 30, fake);
        child = new Disc;
        view = new AvatarDecoration(child, radius, worn.border, worn.effect, true, true, &root);
        place(radius);
        if (shownAt) {
            at(*shownAt);
        }
        root.show();
        QApplication::processEvents();
    }

    // The avatar's box at `radius`, with the decoration's reach round it and an odd margin.
    void place(double radius) {
        radius_ = radius;
        const int reach = int(std::ceil(AvatarArt::reachBeyond(radius)));
        const int side = int(2 * radius);
        root.resize(side + 2 * reach + 23, side + 2 * reach + 22);
        child->setFixedSize(side, side);
        view->setGeometry(reach + 11, reach + 10, side, side);
    }

    void at(double seconds) { scope->shared().clock().setSeconds(seconds); }

    // The window as its backing store would show it, at its pixel ratio, over `background`.
    QImage paint(const QColor& background) {
        QPalette palette = root.palette();
        palette.setColor(QPalette::Window, background);
        root.setPalette(palette);
        const double ratio = root.devicePixelRatioF();
        QImage image(int(root.width() * ratio), int(root.height() * ratio),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(0);
        root.render(&image);
        return image;
    }

    QWidget root;
    async::FakeClock fake;
    CosmeticClockScope* scope = nullptr;
    QWidget* child = nullptr;
    AvatarDecoration* view = nullptr;

private:
    double radius_;
};

class AvatarWidgetFramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (ahead::pool().maxThreadCount() < 1) {
            GTEST_SKIP() << "no worker thread on this machine";
        }
        ahead::setEnabled(true);
        SharedAvatarArts::clear();
    }
    void TearDown() override {
        ahead::setEnabled(true);
        SharedAvatarArts::clear();
    }

    // The view over `steps` clock steps from `start`, light and dark, once the sprites of the first
    // frame have arrived; the frame before `start` is painted too, so the first step may come from
    // ahead.
    static std::vector<QImage> run(Dressed& d, double start, int steps) {
        d.at(start - 2 * kStep);
        for (int i = 0; i < 3; ++i) {
            d.paint(kDark);
            drain();
        }
        d.at(start - kStep);
        d.paint(kDark);
        std::vector<QImage> images;
        for (int k = 0; k < steps; ++k) {
            d.at(start + k * kStep);
            images.push_back(d.paint(kLight));
            images.push_back(d.paint(kDark));
        }
        return images;
    }
};

TEST_F(AvatarWidgetFramesTest, EveryDecorationComposesThePixelsItPaintsWithoutDrawingAhead) {
    int ahead = 0;
    int cases = 0;
    for (const Worn& worn : everyDecoration()) {
        for (const double radius : {24.0, 54.0}) {
            ahead::setEnabled(false);
            std::vector<QImage> alone;
            {
                Dressed d(worn, radius);
                alone = run(d, 3.1, 3);
                EXPECT_EQ(d.view->passesFromAhead(), 0);
            }
            ahead::setEnabled(true);
            Dressed d(worn, radius);
            const std::vector<QImage> drawnAhead = run(d, 3.1, 3);
            ++cases;
            ahead += d.view->passesFromAhead() > 0 ? 1 : 0;
            for (size_t i = 0; i < alone.size(); ++i) {
                // The pass drawn in place goes through an image of the overlay too, so a frame
                // composed on the same device pixels is the same bytes.
                EXPECT_EQ(maxDifference(drawnAhead[i], alone[i]), 0)
                    << nameOf(worn).toStdString() << " at r " << radius << " @" << d.root.devicePixelRatioF()
                    << ", step " << i / 2 << (i % 2 == 0 ? " light" : " dark");
            }
        }
    }
    // The painters a worker must not use are few: the rest composed frames drawn ahead.
    EXPECT_GT(ahead, cases * 3 / 4) << ahead << " of " << cases;
    std::printf("%d decorations and sizes, %d drawn ahead\n", cases, ahead);
}

TEST_F(AvatarWidgetFramesTest, AViewsFirstFrameIsDrawnWhileItsWindowShowsWithThePixelsItPaints) {
    for (const Worn& worn :
         {Worn{u"border.gold"_s, std::nullopt}, Worn{u"border.whitethorn"_s, std::nullopt}}) {
        for (const double radius : {24.0, 54.0}) {
            const std::string name = nameOf(worn).toStdString() + " at r " + std::to_string(int(radius));
            {
                // The sprites of that frame arrive first: a frame drawn without one is not used.
                Dressed warm(worn, radius, 2.0);
                warm.paint(kDark);
                drain();
            }
            ahead::setEnabled(false);
            QImage alone;
            {
                Dressed d(worn, radius, 2.0);
                alone = d.paint(kLight);
                EXPECT_EQ(d.view->passesFromAhead(), 0) << name;
            }
            ahead::setEnabled(true);
            Dressed d(worn, radius, 2.0);
            // Nothing painted it on this thread: the passes were composed from the frame handed out
            // at the show, at the same time, whether the window or the picture took it first.
            const QImage first = d.paint(kLight);
            EXPECT_GE(d.view->passesFromAhead(), 2) << name;
            EXPECT_EQ(maxDifference(first, alone), 0) << name << " @" << d.root.devicePixelRatioF();
        }
    }
}

TEST_F(AvatarWidgetFramesTest, WhatChangesWhileAFrameIsOutIsPaintedAsItNowIs) {
    const Worn worn{u"border.neon"_s, u"avatar.sparkle"_s};
    constexpr double t0 = 2.0;
    struct Case {
        const char* name;
        std::function<void(Dressed&)> change;
        double from = t0 + 2 * kStep;  // the first time painted after the change
    };
    const std::vector<Case> cases = {
        {"another border",
         [](Dressed& d) { d.view->set(24, u"border.frost"_s, u"avatar.sparkle"_s, true, true); }},
        {"another effect", [](Dressed& d) { d.view->set(24, u"border.neon"_s, std::nullopt, true, true); }},
        {"another radius",
         [](Dressed& d) {
             d.view->set(30, u"border.neon"_s, u"avatar.sparkle"_s, true, true);
             d.place(30);
         }},
        {"a wider box", [](Dressed& d) { d.view->resize(d.view->width() + 3, d.view->height()); }},
        {"hidden and shown",
         [](Dressed& d) {
             d.view->hide();
             QApplication::processEvents();
             d.view->show();
         }},
        {"a jump of the clock", [](Dressed&) {}, 9.0},
        {"a step back", [](Dressed&) {}, t0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The frames after the change, and how many passes of them were composed from ahead.
        auto frames = [&](bool drawAhead) {
            ahead::setEnabled(drawAhead);
            Dressed d(worn, 24);
            d.at(t0);
            d.paint(kDark);
            drain();
            d.at(t0 + kStep);
            d.paint(kDark);  // the frame of t0 + 2 steps goes out
            c.change(d);
            const int before = d.view->passesFromAhead();
            std::vector<QImage> images;
            for (int k = 0; k < 3; ++k) {
                d.at(c.from + k * kStep);
                images.push_back(d.paint(kLight));
            }
            return std::make_pair(images, d.view->passesFromAhead() - before);
        };
        const auto [alone, none] = frames(false);
        const auto [shown, composed] = frames(true);
        EXPECT_EQ(none, 0);
        EXPECT_GT(composed, 0) << "nothing was drawn ahead after the change";
        for (size_t i = 0; i < alone.size(); ++i) {
            EXPECT_EQ(maxDifference(shown[i], alone[i]), 0) << "step " << i;
        }
    }
}

TEST_F(AvatarWidgetFramesTest, AViewDestroyedWhileItsFrameIsOutWaitsForIt) {
    // Whitethorn at the profile's size is the slowest border there.
    for (int i = 0; i < 4; ++i) {
        auto d = std::make_unique<Dressed>(Worn{u"border.whitethorn"_s, std::nullopt}, 54);
        d->at(1);
        d->paint(kDark);
        d->at(1 + kStep);
        d->paint(kDark);
        if (i % 2 == 1) {
            QThread::msleep(2);  // let a worker start on it
        }
        d.reset();
    }
    SUCCEED();
}

// A ring no registry knows, put into the pair cache by hand, counting its fronts.
class CountingRing final : public AvatarArt {
public:
    void paintFront(canvas::Canvas& c, QPointF centre, double r, double) override {
        ++fronts;
        c.drawCircle(centre, r + 2, canvas::Paint::stroke(3, 0xFF3070F0));
    }
    int fronts = 0;
};

TEST_F(AvatarWidgetFramesTest, PaintersAWorkerMustNotUseAndStillsKeepPaintingOnTheUiThread) {
    auto ring = std::make_shared<CountingRing>();
    SharedAvatarArts::use(u"border.gold"_s, std::nullopt, 24, {ring, nullptr});
    // The hand-put ring is the views' shared one; the pocket dragon paces its frames by what it drew
    // before; the glitch redraws the picture itself.
    for (const Worn& worn : {Worn{u"border.gold"_s, std::nullopt}, Worn{std::nullopt, u"avatar.dragon"_s},
                             Worn{std::nullopt, u"avatar.glitch"_s}}) {
        SCOPED_TRACE(nameOf(worn).toStdString());
        Dressed d(worn, 24);
        const int fronts = ring->fronts;
        for (int k = 0; k < 4; ++k) {
            d.at(1 + k * kStep);
            d.paint(kDark);
        }
        EXPECT_TRUE(d.view->animating());
        EXPECT_EQ(d.view->passesFromAhead(), 0);
        if (worn.border) {
            EXPECT_EQ(ring->fronts - fronts, 4);  // every frame painted here
        }
    }

    // A still (not animating) is the still cache's, not a frame drawn ahead (the first paint, shown
    // moving, may have been).
    Dressed still({u"border.neon"_s, std::nullopt}, 24);
    still.view->set(24, u"border.neon"_s, std::nullopt, false, true);
    const int moving = still.view->passesFromAhead();
    for (int k = 0; k < 4; ++k) {
        still.at(1 + k * kStep);
        still.paint(kDark);
    }
    EXPECT_FALSE(still.view->animating());
    EXPECT_EQ(still.view->passesFromAhead(), moving);
}

// Records the area of the paint events a widget gets.
class PaintedArea : public QObject {
public:
    explicit PaintedArea(QWidget* watched) { watched->installEventFilter(this); }
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            region |= static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

TEST_F(AvatarWidgetFramesTest, AStepRepaintsWhereItsFrameChangedAndTheWindowShowsWhatAWholeRepaintDraws) {
    {
        QWidget probe;
        if (probe.devicePixelRatioF() != 1) {
            // Steps repaint their change on a surface of one device pixel per unit only, and the
            // screen's grab of a scaled window is not its surface's pixels.
            GTEST_SKIP() << "a window at pixel ratio " << probe.devicePixelRatioF();
        }
    }
    int narrowed = 0;
    int cases = 0;
    for (const Worn& worn : everyDecoration()) {
        SCOPED_TRACE(nameOf(worn).toStdString());
        Dressed d(worn, 54);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.root));
        if (!d.view->frontPass()) {
            continue;
        }
        PaintedArea painted(d.view->frontPass());
        const QRect whole = d.view->frontPass()->rect();
        d.at(3.0 - kStep);
        drain();
        QApplication::processEvents();
        bool less = false;
        for (int k = 0; k < 4; ++k) {
            ahead::pool().waitForDone();  // the next frame is there when the step comes
            painted.region = QRegion();
            d.at(3.0 + k * kStep);
            QApplication::processEvents();
            QApplication::processEvents();
            // Read before the grab below paints the whole.
            qint64 area = 0;
            for (const QRect& r : painted.region) {
                area += qint64(r.width()) * r.height();
            }
            less = less || (area > 0 && area < qint64(whole.width()) * whole.height());
            const QImage shown = d.root.screen()
                                     ->grabWindow(d.root.winId())
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // The whole window drawn again, on the surface's pixels.
            QImage drawn(shown.size(), QImage::Format_ARGB32_Premultiplied);
            drawn.setDevicePixelRatio(double(shown.width()) / d.root.width());
            drawn.fill(0);
            d.root.render(&drawn);
            drawn.setDevicePixelRatio(shown.devicePixelRatio());
            EXPECT_EQ(maxDifference(shown, drawn), 0) << "step " << k;
        }
        ++cases;
        narrowed += less ? 1 : 0;
    }
    // Most decorations move in a part of their square: their steps repaint less than the whole.
    EXPECT_GT(narrowed, 0) << narrowed << " of " << cases;
    std::printf("%d of %d decorations repainted less than their square on a step\n", narrowed, cases);
}

}  // namespace
}  // namespace zt::cosmetics
