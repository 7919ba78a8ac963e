#include "libs/canvas/text.h"

#include <gtest/gtest.h>

#include <QThread>
#include <functional>
#include <memory>

#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::canvas {
namespace {

using testing::blank;
using testing::px;

TEST(TextTest, LineHeightFollowsTheFontSize) {
    for (double size : {64.0, 11.5}) {
        SCOPED_TRACE(size);
        TextStyle style;
        style.fontSize = size;
        style.height = 1.0;
        const Paragraph p(QStringLiteral("37"), style);
        EXPECT_NEAR(p.height(), size, 1e-9);
        EXPECT_EQ(p.lineCount(), 1);
        EXPECT_GT(p.width(), size * 0.5);
        EXPECT_GT(p.alphabeticBaseline(), size * 0.5);
        EXPECT_LT(p.alphabeticBaseline(), size);
        // The glyph outlines sit inside the paragraph's box; digits end at the baseline (round ones overshoot
        // it a little).
        const QRectF ink = p.outline().boundingRect();
        EXPECT_GE(ink.left(), -0.5);
        EXPECT_LE(ink.right(), p.width() + 0.5);
        EXPECT_NEAR(ink.bottom(), p.alphabeticBaseline(), 0.02 * size);
    }
    TextStyle two;
    two.fontSize = 10;
    two.height = 1.5;
    EXPECT_NEAR(Paragraph(QStringLiteral("a\nb"), two).height(), 30, 1e-9);
}

TEST(TextTest, AlignmentAndWrapping) {
    TextStyle style;
    style.fontSize = 20;
    const Paragraph left(QStringLiteral("1"), style, TextAlign::Left, 200);
    const Paragraph centred(QStringLiteral("1"), style, TextAlign::Center, 200);
    EXPECT_EQ(centred.width(), 200);
    EXPECT_NEAR(centred.outline().boundingRect().center().x(), 100, 1.0);
    EXPECT_LT(left.outline().boundingRect().right(), 30);
    const Paragraph wrapped(QStringLiteral("one two three four five six"), style, TextAlign::Left, 60);
    EXPECT_GT(wrapped.lineCount(), 2);
    EXPECT_LE(wrapped.longestLine(), 60.5);
}

TEST(TextTest, FilledAndOutlinedTextBothDraw) {
    TextStyle fill;
    fill.fontSize = 30;
    fill.fontWeight = 800;
    fill.color = Color(0xFF0000FF);
    TextStyle outline = fill;
    Paint stroke = Paint::stroke(2, 0xFFFF0000);
    stroke.strokeJoin = StrokeJoin::Round;
    outline.foreground = stroke;
    auto inkOf = [](const QImage& image, QRgb color) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                n += px(image, x, y) == color;
            }
        }
        return n;
    };
    QImage image = blank(120, 80);
    {
        RasterCanvas canvas(image);
        canvas.drawParagraph(Paragraph(QStringLiteral("H"), fill), QPointF(5, 5));
        canvas.drawParagraph(Paragraph(QStringLiteral("H"), outline), QPointF(60, 5));
    }
    EXPECT_GT(inkOf(image, 0xFF0000FF), 50);
    EXPECT_GT(inkOf(image, 0xFFFF0000), 50);
    // The outline's counter-space stays empty: the letter is stroked, not filled.
    const Paragraph h(QStringLiteral("H"), outline);
    const QRectF ink = h.outline().boundingRect().translated(60, 5);
    EXPECT_EQ(qAlpha(px(image, int(ink.left() + ink.width() * 0.5), int(ink.top() + ink.height() * 0.25))),
              0);
}

// Runs `work` on a thread of its own and waits for it.
void onAnotherThread(const std::function<void()>& work) {
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    thread->wait();
}

QImage drawn(const Paragraph& paragraph) {
    QImage image = blank(200, 60);
    RasterCanvas canvas(image);
    canvas.drawParagraph(paragraph, QPointF(4, 4));
    return image;
}

// A paragraph travels between threads (laid out on the UI thread and drawn ahead on a worker, or baked
// on a worker and painted on the UI thread): each thread draws it through font engines of its own,
// since a painter fills an engine's glyph cache without a lock, and the pixels are the same.
TEST(TextTest, AParagraphDrawnOnAnotherThreadUsesThatThreadsFontEnginesAndTheSamePixels) {
    TextStyle style;
    style.fontSize = 24;
    style.color = Color(0xFF204080);
    for (const bool laidOutHere : {true, false}) {
        SCOPED_TRACE(laidOutHere ? "laid out on this thread" : "laid out on a worker");
        std::unique_ptr<Paragraph> paragraph;
        const auto layOut = [&] {
            paragraph = std::make_unique<Paragraph>(QStringLiteral("Hello, 37 worlds"), style, TextAlign::Center, 180);
        };
        if (laidOutHere) {
            layOut();
        } else {
            onAnotherThread(layOut);
        }
        const std::vector<QGlyphRun> here = paragraph->glyphRuns();
        const QImage hereImage = drawn(*paragraph);
        ASSERT_FALSE(here.empty());
        std::vector<QGlyphRun> there;
        std::vector<bool> sameEngine;
        QImage thereImage;
        onAnotherThread([&] {
            there = paragraph->glyphRuns();
            for (size_t i = 0; i < there.size() && i < here.size(); ++i) {
                sameEngine.push_back(there[i].rawFont() == here[i].rawFont());
            }
            thereImage = drawn(*paragraph);
            // Asked again on the same thread: the runs shaped for it the first time.
            EXPECT_EQ(&paragraph->glyphRuns(), &paragraph->glyphRuns());
        });
        ASSERT_EQ(there.size(), here.size());
        for (size_t i = 0; i < here.size(); ++i) {
            EXPECT_FALSE(sameEngine[i]) << "run " << i << " shares a font engine with another thread";
            EXPECT_EQ(there[i].glyphIndexes(), here[i].glyphIndexes());
            EXPECT_EQ(there[i].positions(), here[i].positions());
        }
        EXPECT_EQ(thereImage, hereImage);
        there.clear();
    }
}

}  // namespace
}  // namespace zt::canvas
