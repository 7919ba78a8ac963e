// The call-log canvas: transforms and saves tracked like a real canvas, and each call's paint,
// bounds, vertex counts and layer bounds recorded in order.

#include "libs/canvas/call_log_canvas.h"

#include <gtest/gtest.h>

namespace zt::canvas {
namespace {

// Drives a nested save, transform, layer and restore sequence through the log, then reads the
// recorded calls back by name. The drawing must come before the restores, since each entry keeps
// the transform current at its call and the final restore brings back the identity.
TEST(CallLogCanvas, RecordsCallsUnderTheirTransform) {
    CallLogCanvas log(2.0, true);
    EXPECT_EQ(log.deviceScale(), 2.0);
    log.save();
    log.translate(10, 20);
    log.scale(2);
    Paint stroke = Paint::stroke(3, 0x80FF0000);
    stroke.blendMode = BlendMode::Plus;
    stroke.maskFilter = MaskFilter::blur(BlurStyle::Normal, 1.5);
    log.drawCircle(QPointF(1, 1), 4, stroke);
    log.saveLayer(QRectF(0, 0, 5, 5), Paint());
    const float positions[] = {0, 0, 1, 0, 0, 1};
    log.drawVertices(Vertices::raw(VertexMode::Triangles, positions), BlendMode::Modulate, Paint());
    EXPECT_EQ(log.saveCount(), 3);
    log.restore();
    log.restore();
    EXPECT_EQ(log.saveCount(), 1);
    EXPECT_EQ(log.getTransform(), QTransform());

    const auto circle = log.named(QStringLiteral("drawCircle")).at(0);
    // The scale applies before the translation: 1 · 2 + 10 = 12 and 1 · 2 + 20 = 22.
    EXPECT_EQ(circle.transform.map(QPointF(1, 1)), QPointF(12, 22));
    EXPECT_EQ(circle.color, Color(0x80FF0000));
    EXPECT_EQ(circle.blendMode, BlendMode::Plus);
    EXPECT_EQ(circle.strokeWidth, 3);
    EXPECT_EQ(circle.blurSigma, 1.5);
    // Centre 1 and radius 4 span -3 to 5, 8 wide; the stroke width of 3 does not widen the bounds.
    EXPECT_EQ(circle.bounds, QRectF(-3, -3, 8, 8));
    EXPECT_EQ(log.named(QStringLiteral("saveLayer")).at(0).bounds, QRectF(0, 0, 5, 5));
    const auto mesh = log.named(QStringLiteral("drawVertices")).at(0);
    EXPECT_EQ(mesh.vertexCount, 3);
    EXPECT_EQ(mesh.indexCount, 3);
    EXPECT_EQ(mesh.vertexMode, BlendMode::Modulate);
    ASSERT_TRUE(mesh.vertices.has_value());
    EXPECT_EQ(log.count(QStringLiteral("restore")), 2);
}

}  // namespace
}  // namespace zt::canvas
