// dice_gallery [output.png] [--scale N] [--theme ID] [--material]: renders d4 … d100 in every built-in
// theme (or one), at rest and a third into the throw, through the plain path and through a face atlas
// baked here the way the atlas baker does (each face head-on, `flat`), to one PNG for review by eye.
// With --material the plain rows use a synthesised material texture (the textured plain path).
//
// What to look for: labels upright on the resting face, light from the upper left, edge lines, soft
// shadows under every die, and the same look from both paths.

#include <QGuiApplication>
#include <QImage>
#include <QStringList>
#include <cmath>
#include <cstdio>

#include "features/dice/domain/entities/dice_theme_spec.h"
#include "features/dice/presentation/painting/dice_material_synth.h"
#include "features/dice/presentation/painting/dice_renderer.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"

namespace {

using namespace zt;
using namespace zt::canvas;

constexpr int kSides[] = {4, 6, 8, 10, 12, 20, 100};
constexpr int kCell = 110;
constexpr double kDieSize = 30;
constexpr qint64 kSeed = 20261227;
constexpr int kTile = 128;

int valueFor(int sides) {
    return sides == 100 ? 37 : std::max(1, sides - 1);
}

// One face per tile, head-on and flat, as the atlas baker lays them out: 5 columns from 5 faces on.
std::shared_ptr<const DiceFaceAtlas> bakeAtlas(const DiceMesh& mesh, const DiceThemeSpec& theme, int value,
                                               const QImage& material) {
    const int faces = mesh.faceCount();
    const int columns = faces >= 5 ? 5 : faces;
    const int rows = (faces + columns - 1) / columns;
    QImage level0(columns * kTile, rows * kTile, QImage::Format_ARGB32_Premultiplied);
    level0.fill(0);
    auto atlas = std::make_shared<DiceFaceAtlas>();
    atlas->facePixels = 0.90625 * kTile;
    {
        RasterCanvas canvas(level0);
        std::vector<DieRender> dice;
        for (int f = 0; f < faces; ++f) {
            const double c = mesh.faces()[size_t(f)].centre.length();
            const double k = 3.4 / (3.4 - c);
            const double r = mesh.frames()[size_t(f)].outerRadius;
            DieRender d;
            d.mesh = &mesh;
            d.orientation = mesh.orientationForFace(f);
            d.value = value;
            d.centre = QPointF((f % columns + 0.5) * kTile, (f / columns + 0.5) * kTile);
            d.size = atlas->facePixels / 2 / (r * k);
            // Each tile shows its own face as the settled one only for the rolled value.
            dice.push_back(d);
            std::vector<QPointF> outline;
            for (int vi : mesh.faces()[size_t(f)].indices) {
                outline.push_back(
                    dice_paint::project(d.orientation.rotate(mesh.vertices()[size_t(vi)]), d.centre, d.size));
            }
            atlas->outlines.push_back(outline);
        }
        DicePainter{.dice = DicePainter::list(dice), .theme = theme, .materialImage = material, .flat = true}
            .paint(canvas, QSizeF(level0.size()));
    }
    atlas->levels.push_back(level0);
    while (atlas->levels.back().width() >= 64) {
        const QImage& last = atlas->levels.back();
        atlas->levels.push_back(last.scaled(last.width() / 2, last.height() / 2, Qt::IgnoreAspectRatio,
                                            Qt::SmoothTransformation));
    }
    return atlas;
}

// A material texture tinted with the theme's body colours, as the texture cache makes it.
QImage tintedMaterial(const DiceThemeSpec& theme) {
    const QByteArray bytes =
        synthesizeMaterialBytes(MaterialRequest{int(theme.pattern), theme.seed, kMaterialSize});
    QImage out(kMaterialSize, kMaterialSize, QImage::Format_ARGB32_Premultiplied);
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    for (int y = 0; y < kMaterialSize; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < kMaterialSize; ++x) {
            const double h = p[4 * (y * kMaterialSize + x) + 3] / 255.0;
            const QColor c = Color::lerp(Color(theme.bodyAlt), Color(theme.body), h).toQColor();
            line[x] = qPremultiply(c.rgba());
        }
    }
    return out;
}

void drawCell(Canvas& c, const DiceThemeSpec& theme, int sides, bool atlasPath, double t,
              const QImage& material, const QImage& bakeMaterial) {
    const DiceMesh& mesh = DiceMesh::forSides(sides);
    const int value = valueFor(sides);
    const DiceTumble tumble = DiceTumble::forDie(0, mesh, kSeed + sides, value);
    const double size = kDieSize * tumble.scaleAt(t);
    const QPointF offset = tumble.offsetAt(t, kDieSize);
    DieRender d;
    d.mesh = &mesh;
    const double swing = tumble.swingAt(t);
    d.orientation = swing != 0 ? Quat::axisAngle({0, 0, 1}, swing) * tumble.at(t) : tumble.at(t);
    d.value = value;
    d.centre = QPointF(kCell / 2.0, kCell / 2.0 - 6) + offset;
    d.size = size;
    d.lift = std::max(0.0, -offset.y());
    if (atlasPath) {
        d.faceAtlas = bakeAtlas(mesh, theme, value, bakeMaterial);
    }
    DicePainter{.dice = DicePainter::list({d}),
                .theme = theme,
                .materialImage = atlasPath ? QImage() : material,
                .time = t * 1.5,
                .pixelRatio = 1}
        .paint(c, QSizeF(kCell, kCell));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString out = QStringLiteral("dice_gallery.png");
    QString only;
    double scale = 1.0;
    bool withMaterial = false;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--scale") && i + 1 < args.size()) {
            scale = std::max(0.25, args[++i].toDouble());
        } else if (args[i] == QLatin1String("--theme") && i + 1 < args.size()) {
            only = args[++i];
        } else if (args[i] == QLatin1String("--material")) {
            withMaterial = true;
        } else {
            out = args[i];
        }
    }
    QList<DiceThemeSpec> themes;
    for (const DiceThemeSpec& t : builtInDiceThemes()) {
        if (only.isEmpty() || t.id == only) {
            themes.push_back(t);
        }
    }
    if (themes.isEmpty()) {
        std::fprintf(stderr, "dice_gallery: no theme %s\n", qPrintable(only));
        return 1;
    }
    constexpr int kColumns = int(std::size(kSides)) * 2;
    const int rows = int(themes.size()) * 2;
    QImage sheet(int(std::ceil(kColumns * kCell * scale)), int(std::ceil(rows * kCell * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    sheet.fill(0xFFF4F1EA);
    {
        RasterCanvas c(sheet);
        c.scale(scale);
        for (int ti = 0; ti < int(themes.size()); ++ti) {
            const DiceThemeSpec& theme = themes[ti];
            // The baker draws tiles unlit (the atlas path lights them), so it always takes a texture.
            const QImage bakeMaterial = tintedMaterial(theme);
            const QImage material = withMaterial ? bakeMaterial : QImage();
            for (int path = 0; path < 2; ++path) {
                for (int si = 0; si < int(std::size(kSides)); ++si) {
                    for (int phase = 0; phase < 2; ++phase) {
                        c.save();
                        c.translate((si * 2 + phase) * kCell, (ti * 2 + path) * kCell);
                        c.clipRect(QRectF(0, 0, kCell, kCell));
                        drawCell(c, theme, kSides[si], path == 1, phase == 0 ? 1.0 : 0.3, material,
                                 bakeMaterial);
                        TextStyle style;
                        style.fontSize = 9;
                        style.color = 0xFF404040;
                        const QString title =
                            QStringLiteral("%1 d%2 %3 %4")
                                .arg(theme.id)
                                .arg(kSides[si])
                                .arg(path == 1 ? QStringLiteral("atlas") : QStringLiteral("plain"))
                                .arg(phase == 0 ? QStringLiteral("rest") : QStringLiteral("t=0.3"));
                        c.drawParagraph(Paragraph(title, style), QPointF(3, kCell - 13));
                        c.restore();
                    }
                }
            }
        }
    }
    if (!sheet.save(out)) {
        std::fprintf(stderr, "dice_gallery: cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s (%d themes)\n", qPrintable(out), int(themes.size()));
    return 0;
}
