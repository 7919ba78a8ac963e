#pragma once
// The throw of a die and the painter that draws posed dice on the processor.
//
//     const DiceMesh& mesh = DiceMesh::forSides(20);
//     const DiceTumble tumble = DiceTumble::forDie(0, mesh, roll.seed, roll.dice[0].value);
//     DieRender die{&mesh, tumble.at(t), value, centre + tumble.offsetAt(t, r), r * tumble.scaleAt(t)};
//     DicePainter painter{.dice = DicePainter::list({die}), .theme = theme, .time = t * 1.5};
//     painter.paint(canvas, size);
//
// A tumble is a pure function of (index, mesh, seed, value): every client draws the same throw, so its
// generator and its order of draws are part of the wire contract and must not change.
//
// The painter projects each die with a fixed perspective (viewpoint at z = 3.4 model units), drops the
// faces turned away, paints the rest back to front under a light from the upper left, outlines the
// edges, labels the faces and puts a soft shadow under each die. Faces are filled one of four ways:
// plain colour, a tinted material texture, the material fragment program, or a die's baked face atlas.
// The images it reads belong to their caches; the painter only reads them during one paint.
// Interface thread only.

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "features/dice/domain/entities/dice_theme_spec.h"
#include "features/dice/presentation/painting/dice_mesh.h"
#include "libs/canvas/canvas.h"
#include "libs/canvas/shader.h"

namespace zt {

struct DiceTumble {
    Quat start;
    Vec3 spinAxis;
    double turns = 0;
    Quat rest;
    double throwX = 0;
    double throwY = 0;
    double delay = 0;
    double bounce = 0;
    double swing = 0;
    Vec3 wobbleAxis;
    double wobble = 0;

    // The value that replaces a generator state of 0. Every client must use this same value, or the
    // one seed per die that reaches it tumbles differently on different clients. Deliberately not the
    // coin's constant: the two generators are separate contracts.
    static constexpr std::uint64_t kZeroStateReplacement = 0x6D2B79F5;  // 1831565813

    // The 31-bit xorshift of the throw; states stay in 1 … 2^31 − 1.
    class Random {
    public:
        Random(int index, qint64 seed);
        std::uint64_t next();
        double unit() { return double(next()) / 2147483647.0; }
        double signedUnit() { return unit() * 2 - 1; }

    private:
        std::uint64_t x_;
    };

    static DiceTumble forDie(int index, const DiceMesh& mesh, qint64 seed, int value);

    // The orientation at animation fraction t; exactly `rest` at t = 1.
    Quat at(double t) const;
    // Logical pixels to add to the resting centre; a negative y lifts the die.
    QPointF offsetAt(double t, double size) const;
    double scaleAt(double t) const;
    // Radians about the viewing axis, applied by the caller on the left of `at`.
    double swingAt(double t) const;

private:
    double local(double t) const;
};

// A die's baked face pictures (filled by the face atlas cache).
struct DiceFaceAtlas {
    std::vector<QImage> levels;                  // largest first, each half the previous
    std::vector<std::vector<QPointF>> outlines;  // per face: its corners in level-0 pixels, winding order
    double facePixels = 0;                       // a face's span in level-0 pixels

    // The level for a face spanning x device pixels: at least 1.5 atlas pixels per screen pixel
    // whenever level 0 gives that.
    int levelFor(double x) const;
};

// Relief labels in a grid of columns × rows cells, face i in cell (i mod columns, i ÷ columns).
struct DiceGlyphAtlas {
    QImage image;
    int columns = 1;
    int rows = 1;
};

// A custom theme's painted artwork and its relief, at decreasing sizes, largest first.
struct DiceArtwork {
    std::vector<QImage> colorMips;
    std::vector<QImage> reliefMips;
};

// One die for one frame.
struct DieRender {
    const DiceMesh* mesh = nullptr;  // meshes live for the whole run
    Quat orientation;
    int value = 1;
    QPointF centre;
    double size = 0;  // logical pixels per model unit
    double lift = 0;  // height above the resting place, logical pixels; only the shadow uses it
    std::shared_ptr<const DiceGlyphAtlas> glyphAtlas;
    std::shared_ptr<const DiceFaceAtlas> faceAtlas;

    // The face carrying the rolled value.
    int settledFace() const { return mesh->wrapFace(qint64(value) - 1); }
};

struct DicePainter {
    std::shared_ptr<const std::vector<DieRender>> dice{};  // drawing order; compared by identity
    DiceThemeSpec theme{};
    QImage materialImage{};  // the flat tinted texture, or null
    QImage baseImage{};      // the normal and height map for the shader, or null
    std::shared_ptr<const std::vector<QImage>> materialMips{};
    std::shared_ptr<const DiceArtwork> artwork{};
    std::shared_ptr<canvas::FragmentShader> shader{};  // its uniforms are set per face while painting
    double time = 0;                                   // seconds; drifts the iridescent finishes
    bool flat = false;                                 // atlas tiles: no shadows, no edges, unlit texture
    double pixelRatio = 1;

    static std::shared_ptr<const std::vector<DieRender>> list(std::vector<DieRender> dice) {
        return std::make_shared<const std::vector<DieRender>>(std::move(dice));
    }

    // The area's size is not used: dice are placed by their centres.
    void paint(canvas::Canvas& canvas, QSizeF size) const;
    // `flat` is not compared; images and lists compare by identity, the theme by value.
    bool shouldRepaint(const DicePainter& previous) const;

    // Where face `faceIndex` of a die with `sides` takes its texture patch, in uv; within
    // [0.3, 0.7] on both axes, the same on every client.
    static QPointF facePatchOffset(int sides, qint64 faceIndex);
};

// The uv centre and the uv span of a face's outer radius: a decal shows the centre of the uploaded
// art on every face; other themes take each face's own patch of the material.
struct FaceArtMapping {
    QPointF offset;
    double scale = 0;
};
FaceArtMapping faceArtMapping(const DiceThemeSpec& theme, int sides, int faceIndex);

// The painter's steps that tests and the atlas baker check against each other.
namespace dice_paint {

constexpr double kViewDistance = 3.4;
Vec3 lightDirection();
Vec3 halfVector();

QPointF project(const Vec3& p, QPointF centre, double size);
// Maps the face plane (x along the face's right, y downwards) into screen space with the perspective
// of `project`, as a matrix for Canvas::transform.
canvas::Matrix4 facePlaneMatrix(const DieRender& die, int face);
QString labelFor(const DieRender& die, int face);
// The affine map uv = A·screen + t through three (screen, uv) pairs; none when they are (nearly)
// collinear. Order: u per x, v per x, u per y, v per y, u offset, v offset.
std::optional<std::array<double, 6>> solveAffine(const std::array<std::pair<QPointF, QPointF>, 3>& pairs);
std::array<double, 3> hueToRgb(double x);
std::vector<std::array<int, 3>> triangleFan(int n);
QPointF facePatchCentre(int sides, int faceIndex);

// The float uniforms and samplers the material program reads, by position.
constexpr int kShaderFloatCount = 53;
constexpr int kShaderSamplerCount = 3;
// Faces smaller than this (logical pixels across) get no highlight batch on the atlas path.
constexpr double kAtlasHighlightMinPixels = 42;

// The two halves of `DicePainter::paint`, in its order: the contact shadows under every die (none for
// flat atlas tiles), then the dice. A caller that keeps the shadows' pixels lays them and paints the rest.
void paintShadows(const DicePainter& painter, canvas::Canvas& canvas);
void paintBodies(const DicePainter& painter, canvas::Canvas& canvas);

}  // namespace dice_paint

}  // namespace zt
