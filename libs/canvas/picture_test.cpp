/*
 * Checks recording and replay mainly by comparing pixels: one scene drawn directly and through a
 * picture, and one busy picture against copies with their own paths, also on several threads.
 * Other tests read the recording canvas's tracked state, the size limits of rasterising and the
 * signals of the raster job, which need a running event loop. The two scene builders at the top
 * are shared setup and leave the checking to the tests.
 */
#include "libs/canvas/picture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>
#include <thread>
#include <vector>

#include "libs/canvas/canvas_test_support.h"
#include "libs/canvas/picture_raster_job.h"
#include "libs/canvas/raster_canvas.h"
#include "testing/support/test_support.h"

namespace zt::canvas {
namespace {

using testing::blank;
using testing::px;
using testing::sameBytes;

// A scene that touches most kinds of canvas call.
void scene(Canvas& c, Paint& paint, Path& path) {
    // The caller owns `paint` and `path`, so it can change them after recording; `path` gains a
    // rectangle here.
    c.save();
    c.translate(10, 8);
    c.drawCircle(QPointF(20, 20), 15, paint);
    path.addRect(QRectF(30, 5, 20, 12));
    c.clipPath(path, ClipOp::Difference);
    Paint layer;
    layer.color = Color(0xA0000000);
    layer.imageFilter = ImageFilter::blur(2, 2, TileMode::Decal);
    c.saveLayer(QRectF(0, 0, 60, 40), layer);
    c.drawRect(QRectF(25, 0, 30, 30), Paint::fill(0xFF00C0FF));
    c.restore();
    const std::vector<QPointF> pos = {{0, 40}, {30, 30}, {60, 40}};
    c.drawVertices(Vertices::make(VertexMode::Triangles, pos, {}, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}),
                   BlendMode::Modulate, Paint::fill(0xFFFFFFFF));
    TextStyle style;
    style.fontSize = 9;
    c.drawParagraph(Paragraph(QStringLiteral("ok"), style), QPointF(2, 2));
    c.restore();
}

// The direct drawing is the reference, and the replay has to match it byte for byte.
TEST(PictureTest, ReplayDrawsWhatDirectDrawingDraws) {
    QImage direct = blank(80, 60, 0xFFFFFFFF);
    {
        RasterCanvas canvas(direct);
        Paint paint = Paint::fill(0xFF336699);
        Path path;
        scene(canvas, paint, path);
    }
    PictureRecorder recorder;
    Paint paint = Paint::fill(0xFF336699);
    Path path;
    scene(recorder.beginRecording(), paint, path);
    // Changes after recording reach nothing that was recorded.
    paint.color = Color(0xFFFF0000);
    // If the recorded clip still shared this path, the added rectangle would change the Difference
    // clip and with it the replayed pixels.
    path.addRect(QRectF(0, 0, 80, 60));
    const Picture picture = recorder.endRecording();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_GT(picture.operationCount(), 5);
    QImage replayed = blank(80, 60, 0xFFFFFFFF);
    {
        RasterCanvas canvas(replayed);
        canvas.drawPicture(picture);
        // The replay must leave the target's save stack as it found it.
        EXPECT_EQ(canvas.saveCount(), 1);
    }
    EXPECT_TRUE(sameBytes(direct, replayed));
}

// A drawing of many small shapes, clipped by paths, with a picture inside it that leaves a save open.
Picture busyPicture(bool withText) {
    PictureRecorder inner;
    Canvas& n = inner.beginRecording();
    // Never restored in this recording. If the save leaked out, the shift by (3, 2) would move
    // whatever is drawn after the nested picture.
    n.save();
    n.translate(3, 2);
    Path ring;
    ring.addCircle(QPointF(30, 20), 14);
    ring.addCircle(QPointF(30, 20), 9);
    // Points within radius 9 lie in both circles and so count as outside, which leaves a ring from
    // 9 to 14.
    ring.setFillType(FillType::EvenOdd);
    n.drawPath(ring, Paint::fill(0xC0F0A020));
    if (withText) {
        TextStyle style;
        style.fontSize = 9;
        n.drawParagraph(Paragraph(QStringLiteral("ok"), style), QPointF(2, 2));
    }
    const Picture nested = inner.endRecording();

    PictureRecorder recorder;
    Canvas& c = recorder.beginRecording();
    Path band;
    band.addRRect(RRect::fromRectAndRadius(QRectF(1, 1, 78, 58), 9));
    band.addRRect(RRect::fromRectAndRadius(QRectF(9, 9, 62, 42), 5));
    band.setFillType(FillType::EvenOdd);
    c.save();
    c.clipPath(band, ClipOp::Intersect, true);
    Path dots;
    for (int i = 0; i < 300; ++i) {
        // The remainders scatter the circles over 80 × 60 the same way on every run. Circle 11
        // gets centre (0.41, 34.87) and radius 0.93.
        dots.addCircle(QPointF(std::fmod(i * 7.31, 80), std::fmod(i * 3.17, 60)),
                       0.4 + std::fmod(i * 0.13, 0.9));
    }
    c.drawPath(dots, Paint::fill(0x8040200Au));
    c.restore();
    c.drawPicture(nested);
    c.drawPath(band, Paint::stroke(1.3, 0xFF203040u));
    // Drawn a second time after the stroke, so a leaked transform would show in both.
    c.drawPicture(nested);
    return recorder.endRecording();
}

// A copy with paths of its own replays the same pixels, and copies replayed at once on several
// threads each give them too; whether text is drawn is kept through nested pictures and copies.
TEST(PictureTest, ACopyWithOwnPathsReplaysTheSamePixels) {
    const Picture picture = busyPicture(false);
    const Picture own = picture.withOwnPaths();
    const QImage expected = picture.toImage(80, 60);
    // Guards the comparisons below: two blank images would also be equal.
    EXPECT_FALSE(sameBytes(expected, blank(80, 60)));
    EXPECT_TRUE(sameBytes(own.toImage(80, 60), expected));
    EXPECT_FALSE(picture.drawsText());
    EXPECT_FALSE(own.drawsText());

    // The copies are all made on this thread before any other starts, because withOwnPaths itself
    // replays the source picture.
    std::vector<Picture> copies;
    for (int i = 0; i < 4; ++i) {
        copies.push_back(picture.withOwnPaths());
    }
    // Sized up front so that the vector never grows while threads run; each thread writes only its
    // own element and needs no lock.
    std::vector<QImage> images(copies.size());
    {
        std::vector<std::thread> threads;
        for (size_t i = 0; i < copies.size(); ++i) {
            // `i` is captured by value because the loop goes on changing it. The vectors taken by
            // reference outlive the threads, which are joined below.
            threads.emplace_back([&, i] {
                for (int round = 0; round < 3; ++round) {
                    images[i] = copies[i].toImage(80, 60);
                }
            });
        }
        // Destroying a std::thread that was not joined would end the program.
        for (std::thread& t : threads) {
            t.join();
        }
    }
    for (const QImage& image : images) {
        EXPECT_TRUE(sameBytes(image, expected));
    }

    const Picture text = busyPicture(true);
    EXPECT_TRUE(text.drawsText());
    EXPECT_TRUE(text.withOwnPaths().drawsText());
    // Rendered one after the other on this thread, since copies still share glyph outlines.
    EXPECT_TRUE(sameBytes(text.withOwnPaths().toImage(80, 60), text.toImage(80, 60)));
}

TEST(PictureTest, RecordingCanvasTracksItsState) {
    PictureRecorder recorder;
    Canvas& c = recorder.beginRecording(QRectF(0, 0, 100, 50));
    c.translate(10, 0);
    c.save();
    c.scale(2);
    EXPECT_EQ(c.saveCount(), 2);
    // The scale acts on points before the translation, so the offset stays 10: x = 1 lands on 2 ×
    // 1 + 10 = 12.
    EXPECT_EQ(c.getTransform(), QTransform(2, 0, 0, 2, 10, 0));
    // The cull rectangle seen from local space: the left edge is (0 - 10) / 2 = -5, and 100 × 50
    // halves to 50 × 25.
    EXPECT_EQ(c.localClipBounds(), QRectF(-5, 0, 50, 25));
    c.restore();
    c.restore();  // nothing more to restore: ignored, not recorded
    const Picture p = recorder.endRecording();
    EXPECT_EQ(p.cullRect(), QRectF(0, 0, 100, 50));
    // translate, save, scale and one restore.
    EXPECT_EQ(p.operationCount(), 4);
    // Without a recording there is nothing to give.
    EXPECT_TRUE(recorder.endRecording().isEmpty());
}

TEST(PictureTest, RasterisesAtOnePixelPerUnit) {
    PictureRecorder recorder;
    Canvas& c = recorder.beginRecording();
    c.drawRect(QRectF(2, 2, 3, 3), Paint::fill(0xFF00FF00));
    const Picture picture = recorder.endRecording();
    const QImage image = picture.toImage(8, 6);
    ASSERT_EQ(image.size(), QSize(8, 6));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    // The rectangle covers 2 to 5 on both axes, so (3, 3) is inside it, while (6, 3) keeps the
    // transparent fill.
    EXPECT_EQ(px(image, 3, 3), 0xFF00FF00u);
    EXPECT_EQ(px(image, 6, 3), 0u);
    struct Case {
        int w;
        int h;
    };
    // The first two are empty and the third exceeds the side limit. The last is within the side
    // limit on both axes and fails on its pixel count alone.
    for (const Case& bad : {Case{0, 5}, Case{5, -1}, Case{20000, 10}, Case{16384, 16384}}) {
        QString error;
        EXPECT_TRUE(picture.toImage(bad.w, bad.h, &error).isNull());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(PictureTest, RasterJobReportsOnALaterTurn) {
    PictureRecorder recorder;
    recorder.beginRecording().drawColor(0xFF102030);
    const Picture picture = recorder.endRecording();

    PictureRasterJob* job = PictureRasterJob::start(picture, QSize(4, 4));
    // Connecting after start() is early enough, because the job runs only once the event loop
    // turns.
    QSignalSpy ready(job, &PictureRasterJob::ready);
    QSignalSpy finished(job, &PictureRasterJob::finished);
    EXPECT_EQ(ready.count(), 0);  // never inside the call
    ASSERT_TRUE(zt::testing::spinUntil([&] { return finished.count() == 1; }));
    ASSERT_EQ(ready.count(), 1);
    // Taken from the spy, not from the job, which has already asked for its own deletion by now.
    const QImage image = ready.takeFirst().at(0).value<QImage>();
    EXPECT_EQ(px(image, 1, 1), 0xFF102030u);

    // A width of 0 makes toImage return a null image; `finished` has to follow a failure as well.
    PictureRasterJob* failing = PictureRasterJob::start(picture, QSize(0, 4));
    QSignalSpy failed(failing, &PictureRasterJob::failed);
    QSignalSpy done(failing, &PictureRasterJob::finished);
    ASSERT_TRUE(zt::testing::spinUntil([&] { return done.count() == 1; }));
    EXPECT_EQ(failed.count(), 1);
}

}  // namespace
}  // namespace zt::canvas
