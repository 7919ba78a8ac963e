// The dice painter on a canvas that logs its calls: culling and the single face of a cube at rest with
// its label, contact shadows at rest and lifted, `flat`, d100 labels, the face-plane matrix against the
// projection, the texture patch offsets, the shader path's uniforms and its collinear guard, the atlas
// path's highlight threshold, and what makes a painter repaint. A pixel probe checks the light.

#include "features/dice/presentation/painting/dice_renderer.h"

#include <gtest/gtest.h>

#include <QTransform>
#include <cmath>

#include "libs/canvas/raster_canvas.h"

namespace zt {
namespace {

using namespace canvas;

// Logs what the painter draws, with the transform in force.
class LogCanvas final : public Canvas {
public:
    // The four kinds of call these tests look at. The other drawing calls are accepted and
    // dropped, so a test can't notice them.
    enum class Kind { Path, Circle, Paragraph, Vertices };
    // One logged call. The members are filled by position in the overrides below, so their order
    // matters; those that don't apply to a kind stay empty.
    struct Call {
        Kind kind;
        Paint paint;
        Path path;
        std::optional<Paragraph> paragraph;
        std::optional<Vertices> vertices;
        BlendMode vertexMode = BlendMode::SrcOver;
        QTransform transform;
        double radius = 0;
    };
    std::vector<Call> calls;

    // Returns pointers into calls in drawing order. They hold only while this canvas lives and
    // nothing more is drawn on it.
    std::vector<const Call*> of(Kind kind) const {
        std::vector<const Call*> out;
        for (const Call& c : calls) {
            if (c.kind == kind) {
                out.push_back(&c);
            }
        }
        return out;
    }

    void save() override { stack_.push_back(t_); }
    // A layer counts as a plain save, so each restore still matches, but its paint is not logged.
    void saveLayer(const std::optional<QRectF>&, const Paint&) override { save(); }
    void restore() override {
        // A restore without a matching save is ignored, leaving the transform as it is.
        if (!stack_.empty()) {
            t_ = stack_.back();
            stack_.pop_back();
        }
    }
    // An untouched canvas reports 1, so the count is one more than the saved transforms.
    int saveCount() const override { return int(stack_.size()) + 1; }
    // QTransform multiplies row vectors, so putting the new step on the left applies it to points
    // first, as a canvas does. After translate(100, 100) and scale(2, 2), the point (1, 0) lands
    // on (102, 100).
    void translate(double dx, double dy) override { t_ = QTransform::fromTranslate(dx, dy) * t_; }
    void scale(double sx, double sy) override { t_ = QTransform::fromScale(sx, sy) * t_; }
    void rotate(double r) override { t_ = QTransform().rotateRadians(r) * t_; }
    // The second argument is m12 and the third m21, so sx shifts x in proportion to y, and sy
    // shifts y in proportion to x.
    void skew(double sx, double sy) override { t_ = QTransform(1, sy, sx, 1, 0, 0) * t_; }
    void transform(const Matrix4& m) override { t_ = toQTransform(m) * t_; }
    QTransform getTransform() const override { return t_; }
    void clipRect(const QRectF&, ClipOp, bool) override {}
    void clipRRect(const RRect&, ClipOp, bool) override {}
    void clipPath(const Path&, ClipOp, bool) override {}
    // Clips are ignored, and these huge bounds keep a painter that asks for them from skipping
    // anything as out of view.
    QRectF localClipBounds() const override { return QRectF(-1e6, -1e6, 2e6, 2e6); }
    void drawColor(Color, BlendMode) override {}
    void drawPaint(const Paint&) override {}
    void drawLine(QPointF, QPointF, const Paint&) override {}
    void drawRect(const QRectF&, const Paint&) override {}
    void drawRRect(const RRect&, const Paint&) override {}
    void drawDRRect(const RRect&, const RRect&, const Paint&) override {}
    void drawOval(const QRectF&, const Paint&) override {}
    void drawCircle(QPointF, double radius, const Paint& paint) override {
        calls.push_back({Kind::Circle, paint, {}, {}, {}, BlendMode::SrcOver, t_, radius});
    }
    void drawArc(const QRectF&, double, double, bool, const Paint&) override {}
    void drawPath(const Path& path, const Paint& paint) override {
        calls.push_back({Kind::Path, paint, path, {}, {}, BlendMode::SrcOver, t_, 0});
    }
    void drawPoints(PointMode, std::span<const QPointF>, const Paint&) override {}
    void drawImage(const QImage&, QPointF, const Paint&) override {}
    void drawImageRect(const QImage&, const QRectF&, const QRectF&, const Paint&) override {}
    void drawPicture(const Picture&) override {}
    // The position argument is dropped, so tests can check a label's text and style and the
    // transform in force, but not its offset.
    void drawParagraph(const Paragraph& p, QPointF) override {
        calls.push_back({Kind::Paragraph, {}, {}, p, {}, BlendMode::SrcOver, t_, 0});
    }
    void drawVertices(const Vertices& v, BlendMode mode, const Paint& paint) override {
        calls.push_back({Kind::Vertices, paint, {}, {}, v, mode, t_, 0});
    }
    void drawAtlas(const QImage&, std::span<const RSTransform>, std::span<const QRectF>,
                   std::span<const Color>, BlendMode, const std::optional<QRectF>&, const Paint&) override {}

private:
    QTransform t_;
    std::vector<QTransform> stack_;
};

// Builds a die at the middle of the 200 by 200 area that paintOne uses. The orientation and value
// are set independently, so the caller must pick a value that fits the face turned to the viewer.
DieRender die(int sides, Quat orientation, int value, double size = 40, QPointF centre = {100, 100}) {
    DieRender d;
    d.mesh = &DiceMesh::forSides(sides);
    d.orientation = orientation;
    d.value = value;
    d.centre = centre;
    d.size = size;
    return d;
}

// Returns the log by value. Keep it in a named variable before holding pointers from of() or
// fills(), since they point into it.
LogCanvas paintOne(const DieRender& d, const DiceThemeSpec& theme = resolveDiceTheme(kDefaultDiceThemeId),
                   bool flat = false) {
    LogCanvas canvas;
    DicePainter painter{.dice = DicePainter::list({d}), .theme = theme, .flat = flat};
    painter.paint(canvas, QSizeF(200, 200));
    return canvas;
}

// The filled paths, which are the face bodies; stroked paths such as the bevel are left out.
std::vector<const LogCanvas::Call*> fills(const LogCanvas& c) {
    std::vector<const LogCanvas::Call*> out;
    for (const auto* call : c.of(LogCanvas::Kind::Path)) {
        if (call->paint.style == PaintStyle::Fill) {
            out.push_back(call);
        }
    }
    return out;
}

// Turning face index 3 to the viewer puts the other five edge-on or behind, so one fill remains.
// The value 4 is that face's index plus one.
TEST(DicePainter, CubeAtRestShowsOneFaceLabelledWithWeight800) {
    const DiceMesh& cube = DiceMesh::forSides(6);
    const LogCanvas c = paintOne(die(6, cube.orientationForFace(3), 4));
    ASSERT_EQ(fills(c).size(), 1u);
    const auto labels = c.of(LogCanvas::Kind::Paragraph);
    ASSERT_EQ(labels.size(), 2u);  // the outline, then the fill
    EXPECT_TRUE(labels[0]->paragraph->style().foreground.has_value());
    // The outline's width is 0.18 of the font size of 64, which gives 11.52.
    EXPECT_DOUBLE_EQ(labels[0]->paragraph->style().foreground->strokeWidth, 11.52);
    EXPECT_EQ(labels[0]->paragraph->style().foreground->strokeJoin, StrokeJoin::Round);
    const Paragraph& fill = *labels[1]->paragraph;
    EXPECT_EQ(fill.text(), QStringLiteral("4"));
    EXPECT_EQ(fill.style().fontWeight, 800);
    EXPECT_EQ(fill.style().fontSize, 64);
    EXPECT_TRUE(fill.style().fontFamily.isEmpty());
    // One bevel path: the four edges of the one face.
    const auto paths = c.of(LogCanvas::Kind::Path);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[1]->paint.style, PaintStyle::Stroke);
    // At size 40 the width is 0.022 * 40 = 0.88, just above the 0.8 floor, so this checks the
    // proportional part.
    EXPECT_DOUBLE_EQ(paths[1]->paint.strokeWidth, std::max(0.022 * 40, 0.8));
}

TEST(DicePainter, ContactShadowFadesAndWidensAsTheDieRises) {
    struct Case {
        double lift;
        double alpha;
        double radius;
    };
    // Lifts of 30 and 90 expect the same opacity and radius, which pins down that both stop
    // changing by a lift of 30.
    for (const Case& k : {Case{0, 0.3, 0.86}, Case{30, 0.11, 1.28}, Case{90, 0.11, 1.28}}) {
        SCOPED_TRACE(k.lift);
        DieRender d = die(6, Quat::identity, 1);
        d.lift = k.lift;
        const LogCanvas c = paintOne(d);
        const auto circles = c.of(LogCanvas::Kind::Circle);
        ASSERT_EQ(circles.size(), 1u);
        EXPECT_NEAR(circles[0]->radius, k.radius * 40, 1e-9);
        // The shadow's distance below the die's centre grows by the full lift: 34.4 pixels at rest
        // and 64.4 at a lift of 30, even where its size has stopped changing.
        EXPECT_EQ(circles[0]->transform.map(QPointF(0, 0)), QPointF(100, 100 + k.lift + 0.86 * 40));
        // The vertical scale squashes the circle into an ellipse, as if seen on the ground.
        EXPECT_NEAR(circles[0]->transform.m22(), 0.34, 1e-12);
        const Premul centre = circles[0]->paint.shader->sample(QPointF(0, 0));
        // The tolerance is about one step of an 8-bit channel, 1 / 255.
        EXPECT_NEAR(centre.a, k.alpha, 0.004);
        EXPECT_EQ(c.calls.front().kind, LogCanvas::Kind::Circle);  // under the die
    }
}

TEST(DicePainter, FlatDrawsNoShadowOrEdges) {
    const LogCanvas c =
        paintOne(die(20, Quat::axisAngle({1, 1, 0}, 0.5), 3), resolveDiceTheme("obsidian"), true);
    EXPECT_TRUE(c.of(LogCanvas::Kind::Circle).empty());
    for (const auto* p : c.of(LogCanvas::Kind::Path)) {
        EXPECT_EQ(p->paint.style, PaintStyle::Fill);
    }
    // Without this, a painter that drew nothing at all would pass the checks above.
    EXPECT_FALSE(fills(c).empty());
}

// The settled face shows the rolled value, while the others show (index + 1) * 5. With 37 rolled,
// face 16 reads 37 instead of 85, and faces 0, 1 and 19 keep 5, 10 and 100.
TEST(DicePainter, D100Labels) {
    DieRender d = die(100, Quat::identity, 37);
    EXPECT_EQ(dice_paint::labelFor(d, 16), QStringLiteral("37"));
    EXPECT_EQ(dice_paint::labelFor(d, 19), QStringLiteral("100"));
    EXPECT_EQ(dice_paint::labelFor(d, 0), QStringLiteral("5"));
    EXPECT_EQ(dice_paint::labelFor(d, 1), QStringLiteral("10"));
    d.value = 100;
    EXPECT_EQ(d.settledFace(), 19);
    EXPECT_EQ(dice_paint::labelFor(d, 19), QStringLiteral("100"));
    d.value = 5;
    EXPECT_EQ(dice_paint::labelFor(d, 0), QStringLiteral("5"));
    // Other dice label a face with its index plus one.
    EXPECT_EQ(dice_paint::labelFor(die(20, Quat::identity, 3), 7), QStringLiteral("8"));
}

TEST(DicePainter, LabelsHideWhenTinyAndUseSerifForRunes) {
    const DiceMesh& cube = DiceMesh::forSides(6);
    // At size 5 the face is too small for a readable label, so no paragraph may be drawn.
    EXPECT_TRUE(paintOne(die(6, cube.orientationForFace(3), 4, 5)).of(LogCanvas::Kind::Paragraph).empty());
    DiceThemeSpec runic = resolveDiceTheme(kDefaultDiceThemeId);
    runic.glyph = DiceGlyph::runic;
    const LogCanvas painted = paintOne(die(6, cube.orientationForFace(3), 4), runic);
    const auto labels = painted.of(LogCanvas::Kind::Paragraph);  // points into `painted`
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.back()->paragraph->style().fontFamily, QStringLiteral("serif"));
}

// The matrix that places labels on a face must land on the same screen points as projecting the 3D
// points directly. Otherwise labels would slide off their faces as the die turns.
TEST(DicePainter, FacePlaneMatrixAgreesWithTheProjection) {
    for (int sides : {6, 10, 20}) {
        const DiceMesh& mesh = DiceMesh::forSides(sides);
        const DieRender d =
            die(sides, Quat::axisAngle({0.3, 1, 0.2}, 0.6) * mesh.orientationForFace(2), 3, 50, {120, 80});
        for (int f = 0; f < mesh.faceCount(); ++f) {
            LogCanvas canvas;
            // Going through the canvas also covers the conversion from Matrix4 to QTransform,
            // which is how the painter's labels reach this log.
            canvas.transform(dice_paint::facePlaneMatrix(d, f));
            const QTransform m = canvas.getTransform();
            const Vec3 r = d.orientation.rotate(mesh.frames()[size_t(f)].right);
            const Vec3 n = d.orientation.rotate(mesh.faces()[size_t(f)].normal);
            // The normal crossed with the right direction points up the face, so it is negated to
            // match a canvas, where y grows downwards.
            const Vec3 down = -Vec3::cross(n, r).normalized();
            const Vec3 c = d.orientation.rotate(mesh.faces()[size_t(f)].centre);
            // Five steps each way give 25 points per face. Faces turned away from the viewer are
            // checked too, as no visibility test is made.
            for (double u = -0.6; u <= 0.6; u += 0.3) {
                for (double v = -0.6; v <= 0.6; v += 0.3) {
                    const QPointF want = dice_paint::project(c + r * u + down * v, d.centre, d.size);
                    const QPointF got = m.map(QPointF(u, v));
                    EXPECT_NEAR(got.x(), want.x(), 1e-9);
                    EXPECT_NEAR(got.y(), want.y(), 1e-9);
                }
            }
        }
    }
}

TEST(DicePainter, FacePatchOffsets) {
    struct Case {
        int sides, face;
        double x, y;
    };
    // Fixed results of the hash, to four decimals. A change in its arithmetic would move the
    // material patch on every face, and these values would show it.
    for (const Case& k : {Case{6, 0, 0.6487, 0.3057}, Case{6, 1, 0.4175, 0.3058}, Case{20, 0, 0.3623, 0.4932},
                          Case{100, 1, 0.3589, 0.6444}}) {
        const QPointF o = DicePainter::facePatchOffset(k.sides, k.face);
        EXPECT_NEAR(o.x(), k.x, 5e-5);
        EXPECT_NEAR(o.y(), k.y, 5e-5);
    }
    for (int sides : {4, 6, 8, 10, 12, 20, 100}) {
        // The largest index makes the addition and multiplication pass the signed range, so this
        // checks that wrapped and possibly negative hashes still land in 0.3 to 0.7.
        for (qint64 f : {qint64(0), qint64(7), qint64(19), std::numeric_limits<qint64>::max()}) {
            const QPointF o = DicePainter::facePatchOffset(sides, f);
            EXPECT_GE(o.x(), 0.3);
            EXPECT_LE(o.x(), 0.7);
            EXPECT_GE(o.y(), 0.3);
            EXPECT_LE(o.y(), 0.7);
        }
    }
    DiceThemeSpec decal = resolveDiceTheme(kDefaultDiceThemeId);
    decal.origin = DiceArtOrigin::uploaded;
    decal.textureUrl = QStringLiteral("https://example.invalid/a.png");
    // A decal ignores the face index and uses the whole image about its middle, while the default
    // theme below gets the smaller material scale.
    EXPECT_EQ(faceArtMapping(decal, 20, 3).offset, QPointF(0.5, 0.5));
    EXPECT_EQ(faceArtMapping(decal, 20, 3).scale, 0.5);
    EXPECT_EQ(faceArtMapping(resolveDiceTheme(kDefaultDiceThemeId), 20, 3).scale, 0.28);
}

// Remembers the uniforms and samplers of every face it is asked to draw.
class ProbeProgram final : public FragmentShader {
public:
    // A constant colour will do, since these tests read the uniforms and not the pixels.
    Premul shade(double, double) const override { return {1, 0, 0, 1}; }
    // Copies the stored uniforms and samplers along with the object.
    std::unique_ptr<FragmentShader> clone() const override { return std::make_unique<ProbeProgram>(*this); }
    int floatCount() const { return int(floats_.size()); }
    int samplerCount() const { return int(samplers_.size()); }
};

// Checks the slot numbers that the painter and the fragment program must agree on. One visible
// face means one batch, and its four corners make two triangles. With a single face drawn, the
// stored uniforms belong to it.
TEST(DicePainter, ShaderPathSetsUniformsByPosition) {
    auto program = std::make_shared<ProbeProgram>();
    QImage base(64, 64, QImage::Format_RGBA8888);
    base.fill(Qt::gray);
    const DiceMesh& cube = DiceMesh::forSides(6);
    LogCanvas canvas;
    DicePainter painter{.dice = DicePainter::list({die(6, cube.orientationForFace(3), 4)}),
                        .theme = resolveDiceTheme("ruby"),
                        .baseImage = base,
                        .shader = program,
                        .time = 2.5,
                        .flat = true};
    painter.paint(canvas, {});
    const auto batches = canvas.of(LogCanvas::Kind::Vertices);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0]->vertices->triangleCount(), 2);
    // Catches a uniform that was added to or dropped from the painter without changing the
    // declared count.
    EXPECT_EQ(program->floatCount(), dice_paint::kShaderFloatCount);
    EXPECT_EQ(program->samplerCount(), dice_paint::kShaderSamplerCount);
    // Slots 15 to 17 hold the light direction, here (0, 0, 1).
    EXPECT_EQ(program->floatAt(15), 0);
    EXPECT_EQ(program->floatAt(17), 1);  // flat: light along the viewing axis
    EXPECT_EQ(program->floatAt(51), 1);
    EXPECT_FLOAT_EQ(program->floatAt(35), 2.5f);
    EXPECT_FLOAT_EQ(program->floatAt(43), 3.4f);
    EXPECT_EQ(program->floatAt(49), 0);
    // Slot 8 is the z part of the face's rotated normal.
    EXPECT_FLOAT_EQ(program->floatAt(8), 1);  // the face looks at the viewer
    // The affine map sends the projected corners to their uv.
    const QPointF corner = batches[0]->vertices->positions()[0];
    // The map's u and v rows are interleaved, so u uses slots 0, 2 and 4. A projected corner must
    // fall inside the texture.
    const double u =
        program->floatAt(0) * corner.x() + program->floatAt(2) * corner.y() + program->floatAt(4);
    EXPECT_GE(u, 0.0);
    EXPECT_LE(u, 1.0);
    // Labels come from the program only with a glyph atlas; without one the painter still labels.
    EXPECT_FALSE(canvas.of(LogCanvas::Kind::Paragraph).empty());
}

TEST(DicePainter, ShaderPathTakesTheMaterialMipForTheFaceSize) {
    auto program = std::make_shared<ProbeProgram>();
    std::vector<QImage> mips;
    // Listed from widest to narrowest, the order the mip choice depends on.
    for (int w : {512, 256, 128, 64}) {
        mips.emplace_back(w, w, QImage::Format_RGBA8888);
    }
    const DiceMesh& cube = DiceMesh::forSides(6);
    LogCanvas canvas;
    DicePainter{.dice = DicePainter::list({die(6, cube.orientationForFace(3), 4)}),
                .theme = resolveDiceTheme("ruby"),
                .baseImage = mips[0],
                .materialMips = std::make_shared<const std::vector<QImage>>(mips),
                .shader = program}
        .paint(canvas, {});
    // A face 0.8165 × 2 × 40 pixels across at 0.28 uv per outer radius needs 117 texture pixels.
    EXPECT_EQ(program->sampler(0).width(), 128);
    EXPECT_EQ(program->sampler(1).width(), 512);  // no glyph atlas: the base image
    // This painter is not flat, so slot 15 holds the real light direction instead of 0.
    EXPECT_EQ(program->floatAt(51), 0);
    EXPECT_NEAR(program->floatAt(15), dice_paint::lightDirection().x, 1e-6);
}

// With a material image but no shader or face atlas, the painter multiplies the image by one
// vertex colour per face.
TEST(DicePainter, TexturedPlainPathIsUnlitWhenFlat) {
    QImage material(512, 512, QImage::Format_ARGB32_Premultiplied);
    material.fill(0xFF808080);
    const DiceMesh& cube = DiceMesh::forSides(6);
    for (bool flat : {true, false}) {
        LogCanvas canvas;
        DicePainter{.dice = DicePainter::list({die(6, cube.orientationForFace(3), 4)}),
                    .theme = resolveDiceTheme(kDefaultDiceThemeId),
                    .materialImage = material,
                    .flat = flat}
            .paint(canvas, {});
        const auto batches = canvas.of(LogCanvas::Kind::Vertices);
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_EQ(batches[0]->vertexMode, BlendMode::Modulate);
        const Premul c = batches[0]->vertices->colors()[0];
        if (flat) {
            // White vertices leave the material unchanged; the lit case below must darken it even
            // for a face looking straight at the viewer.
            EXPECT_EQ(c, (Premul{1, 1, 1, 1}));
        } else {
            EXPECT_LT(c.r, 1.0f);
        }
        // The patch is centred on the face's own offset of the 512-pixel texture.
        QPointF mean;
        // The two triangles share corners 0 and 2, so these count twice in the mean. They lie
        // opposite each other on a square, so the mean is still its centre.
        for (const QPointF& t : batches[0]->vertices->textureCoordinates()) {
            mean += t;
        }
        mean /= double(batches[0]->vertices->textureCoordinates().size());
        const QPointF want = DicePainter::facePatchOffset(6, 3) * 512;
        EXPECT_NEAR(mean.x(), want.x(), 1e-6);
        EXPECT_NEAR(mean.y(), want.y(), 1e-6);
    }
}

TEST(DicePainter, SolveAffineRefusesCollinearPoints) {
    // These three points lie on the line y = x, so the determinant is 0 and there is no answer.
    EXPECT_FALSE(dice_paint::solveAffine({{{{0, 0}, {0, 0}}, {{1, 1}, {1, 0}}, {{2, 2}, {0, 1}}}}));
    const auto a =
        dice_paint::solveAffine({{{{0, 0}, {0.1, 0.2}}, {{10, 0}, {0.6, 0.2}}, {{0, 10}, {0.1, 0.9}}}});
    ASSERT_TRUE(a);
    // Ten units along x raise u by 0.5, hence 0.05; ten along y raise v by 0.7, hence 0.07. The
    // last two numbers are where the origin lands.
    EXPECT_NEAR((*a)[0], 0.05, 1e-12);
    EXPECT_NEAR((*a)[1], 0, 1e-12);
    EXPECT_NEAR((*a)[2], 0, 1e-12);
    EXPECT_NEAR((*a)[3], 0.07, 1e-12);
    EXPECT_NEAR((*a)[4], 0.1, 1e-12);
    EXPECT_NEAR((*a)[5], 0.2, 1e-12);
    EXPECT_EQ(dice_paint::hueToRgb(0), (std::array<double, 3>{0, 1, 1}));
    EXPECT_EQ(dice_paint::hueToRgb(0.5), (std::array<double, 3>{1, 0, 0}));
}

// Builds a blank white atlas of 5 by 4 tiles, 128 pixels each, with widths of 640, 320 and 160. It
// has room for up to 20 faces, which suits the d20 used here.
std::shared_ptr<const DiceFaceAtlas> atlasFor(const DiceMesh& mesh) {
    auto atlas = std::make_shared<DiceFaceAtlas>();
    QImage level0(5 * 128, 4 * 128, QImage::Format_ARGB32_Premultiplied);
    level0.fill(0xFFFFFFFF);
    atlas->levels = {level0, level0.scaled(320, 256), level0.scaled(160, 128)};
    atlas->facePixels = 0.90625 * 128;
    for (int f = 0; f < mesh.faceCount(); ++f) {
        std::vector<QPointF> outline;
        for (const QPointF& p : mesh.frames()[size_t(f)].outline) {
            // Places the outline around its tile's centre in level 0 pixels, with y flipped
            // because image rows run downwards. Face 7 is column 2, row 1, so its centre is (320,
            // 192).
            outline.push_back(QPointF((f % 5) * 128 + 64 + p.x() * 90, (f / 5) * 128 + 64 - p.y() * 90));
        }
        atlas->outlines.push_back(outline);
    }
    return atlas;
}

TEST(DicePainter, AtlasPathDrawsOneBatchAndHighlightsOnlyLargeFaces) {
    const DiceMesh& d20 = DiceMesh::forSides(20);
    DiceThemeSpec gloss = resolveDiceTheme(kDefaultDiceThemeId);
    gloss.finish = DiceFinish::gloss;
    // The two sizes lie on either side of the painter's smallest face width for highlights, so
    // just the larger die gets the second batch.
    for (double size : {30.0, 40.0}) {
        SCOPED_TRACE(size);
        DieRender d = die(20, d20.orientationForFace(19), 20, size);
        d.faceAtlas = atlasFor(d20);
        LogCanvas canvas;
        DicePainter painter{.dice = DicePainter::list({d}),
                            .theme = gloss,
                            .materialImage = QImage(8, 8, QImage::Format_ARGB32)};
        painter.paint(canvas, {});
        const auto batches = canvas.of(LogCanvas::Kind::Vertices);
        ASSERT_EQ(batches.size(), size >= 40 ? 2u : 1u);
        EXPECT_EQ(batches[0]->vertexMode, BlendMode::Modulate);
        EXPECT_EQ(batches[0]->paint.filterQuality, FilterQuality::Low);
        EXPECT_TRUE(batches[0]->vertices->hasTextureCoordinates());
        if (batches.size() == 2) {
            // The highlight batch is plain colour, with no image behind it.
            EXPECT_FALSE(batches[1]->paint.shader);
            EXPECT_FALSE(batches[1]->vertices->hasTextureCoordinates());
        }
        EXPECT_TRUE(canvas.of(LogCanvas::Kind::Paragraph).empty());  // the atlas carries the labels
        EXPECT_TRUE(fills(canvas).empty());
    }
    // The level: a face a quarter of facePixels wide takes level 1.
    const auto atlas = atlasFor(d20);
    EXPECT_EQ(atlas->levelFor(atlas->facePixels), 0);
    // Level 1 is half as wide, but a face of half facePixels needs 1.5 * 0.5 = 0.75 of the full
    // width, so level 0 stays.
    EXPECT_EQ(atlas->levelFor(atlas->facePixels / 2), 0);
    EXPECT_EQ(atlas->levelFor(atlas->facePixels / 4), 1);
}

TEST(DicePainter, IridescentHighlightDriftsWithTime) {
    const DiceMesh& d20 = DiceMesh::forSides(20);
    DiceThemeSpec holo = resolveDiceTheme(kDefaultDiceThemeId);
    holo.finish = DiceFinish::holographic;
    // Size 60 is above the highlight limit, so a second batch is there to compare.
    DieRender d = die(20, d20.orientationForFace(19), 20, 60);
    d.faceAtlas = atlasFor(d20);
    auto highlightAt = [&](double time) {
        LogCanvas canvas;
        DicePainter{.dice = DicePainter::list({d}), .theme = holo, .time = time}.paint(canvas, {});
        const auto batches = canvas.of(LogCanvas::Kind::Vertices);
        // An ASSERT can't be used in a lambda that returns a value, so a missing batch gives an
        // empty list, which the check on now reports.
        EXPECT_EQ(batches.size(), 2u);
        return batches.size() == 2 ? batches[1]->vertices->colors() : std::vector<Premul>{};
    };
    const auto now = highlightAt(0);
    // Five units of time move the hue by a quarter turn.
    const auto later = highlightAt(5);
    ASSERT_FALSE(now.empty());
    EXPECT_NE(now, later);
    // A full cycle of the hue every 20 seconds.
    EXPECT_EQ(now, highlightAt(20));
    // Faces differ from each other (three corners per triangle, one tint per face).
    EXPECT_NE(now.front(), now.back());
}

// Each b = a puts back the original inputs, so the expectation after it tests a single change.
TEST(DicePainter, ShouldRepaintComparesInputsButNotFlat) {
    const auto dice = DicePainter::list({die(6, Quat::identity, 1)});
    const DicePainter a{.dice = dice, .theme = resolveDiceTheme("ruby"), .time = 1};
    DicePainter b = a;
    b.flat = true;
    // A change of flat alone does not ask for a repaint, so whoever changes it must cause the
    // repaint some other way.
    EXPECT_FALSE(b.shouldRepaint(a));
    b.time = 2;
    EXPECT_TRUE(b.shouldRepaint(a));
    b = a;
    // A new list with equal dice still counts as a change: the comparison goes by the list object,
    // not its contents.
    b.dice = DicePainter::list(*dice);
    EXPECT_TRUE(b.shouldRepaint(a));
    b = a;
    b.theme.pip = 0xFF00FF00;
    EXPECT_TRUE(b.shouldRepaint(a));
    b = a;
    b.materialImage = QImage(4, 4, QImage::Format_ARGB32);
    EXPECT_TRUE(b.shouldRepaint(a));
}

TEST(DicePainter, LitFromTheUpperLeft) {
    // A cube turned so three faces show: the upper-left one is brightest.
    const Quat pose = Quat::axisAngle({1, 0, 0}, 0.6) * Quat::axisAngle({0, 1, 0}, 0.7);
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    {
        RasterCanvas canvas(image);
        DiceThemeSpec theme = resolveDiceTheme(kDefaultDiceThemeId);
        // With both body colours the same grey, brightness differences between faces come from the
        // light and not the theme.
        theme.body = theme.bodyAlt = 0xFF808080;
        DicePainter{.dice = DicePainter::list({die(6, pose, 9)}), .theme = theme}.paint(canvas, {});
    }
    const DiceMesh& cube = DiceMesh::forSides(6);
    double best = -1;  // the brightest visible face's red
    double bestLight = -1;
    QRgb bestPixel = 0;
    for (const DiceFace& f : cube.faces()) {
        const Vec3 n = pose.rotate(f.normal);
        // Skips faces turned away or nearly edge-on, which have no dependable pixel to read.
        if (n.z <= 0.05) {
            continue;
        }
        const QPointF p = dice_paint::project(pose.rotate(f.centre), {100, 100}, 40);
        const QRgb px = image.pixel(int(p.x()) + 8, int(p.y()) + 8);  // beside the label
        const double light = Vec3::dot(n, dice_paint::lightDirection());
        if (light > bestLight) {
            bestLight = light;
            bestPixel = px;
        }
        best = std::max(best, double(qRed(px)));
    }
    // The visible face whose normal is closest to the light's direction must also have the
    // brightest sampled pixel. A tie in brightness passes as well.
    EXPECT_EQ(qRed(bestPixel), int(best));
}

}  // namespace
}  // namespace zt
