// dice_gallery [output.png] [--scale N] [--theme ID] [--material] [--atlases DIR]: renders d4 … d100 in
// every built-in theme (or one), at rest and a third into the throw, through the plain path and through
// the face atlases of the face atlas cache, baked once with the material program and once without it
// (the textured plain path, as when the program's asset does not load), to one PNG for review by eye.
// With --material the plain rows use a synthesised material texture (the textured plain path); with
// --atlases every baked atlas's level 0 is written to DIR as well.
//
// What to look for: labels upright on the resting face, light from the upper left, edge lines, soft
// shadows under every die, and the same look from both paths.

#include <qcoro/qcorotask.h>

#include <QGuiApplication>
#include <QImage>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <map>

#include "features/dice/domain/entities/dice_theme_spec.h"
#include "features/dice/presentation/painting/dice_caches.h"
#include "features/dice/presentation/painting/dice_material_synth.h"
#include "features/dice/presentation/painting/dice_renderer.h"
#include "libs/canvas/picture.h"
#include "libs/canvas/raster_canvas.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace zt;
using namespace zt::canvas;

constexpr int kSides[] = {4, 6, 8, 10, 12, 20, 100};
constexpr int kCell = 110;
constexpr double kDieSize = 30;
constexpr qint64 kSeed = 20261227;

int valueFor(int sides) {
    return sides == 100 ? 37 : std::max(1, sides - 1);
}

// The face atlases of every die in `themes`, baked by the face atlas cache: with the material program,
// or (`program` false) on the painter's textured plain path, as when its asset does not load.
using AtlasTable = std::map<QString, std::shared_ptr<const DiceFaceAtlas>>;

QString cellKey(const DiceThemeSpec& theme, int sides) {
    return theme.id + u'|' + QString::number(sides);
}

AtlasTable bakeAll(const QList<DiceThemeSpec>& themes, bool program) {
    DiceFaceAtlasCache::instance().resetForTests();
    DiceGlyphCache::instance().resetForTests();
    DiceTextureCache::instance().resetForTests();
    DiceShaderProgram::instance().resetForTests();
    DiceShaderProgram::instance().setLoadFailsForTests(!program);
    AtlasTable table;
    for (const DiceThemeSpec& theme : themes) {
        for (int sides : kSides) {
            DiceFaceAtlasKey key{DiceFaceAtlasKey::themeKeyOf(theme), sides, std::nullopt,
                                 DiceFaceAtlasCache::tileFor(sides, kDieSize, 1)};
            if (DiceMesh::forSides(sides).faceCount() < sides) {
                key.faceValue = valueFor(sides);
            }
            try {
                table[cellKey(theme, sides)] =
                    QCoro::waitFor(DiceFaceAtlasCache::instance().atlasFor(key, theme));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "dice_gallery: %s d%d not baked: %s\n", qPrintable(theme.id), sides,
                             e.what());
            }
        }
    }
    return table;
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

void drawCell(Canvas& c, const DiceThemeSpec& theme, int sides, const AtlasTable* atlases, double t,
              const QImage& material) {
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
    if (atlases) {
        const auto it = atlases->find(cellKey(theme, sides));
        if (it != atlases->end()) {
            d.faceAtlas = it->second;
        }
    }
    DicePainter{.dice = DicePainter::list({d}),
                .theme = theme,
                .materialImage = atlases ? QImage() : material,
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
    QString atlasDir;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--scale") && i + 1 < args.size()) {
            scale = std::max(0.25, args[++i].toDouble());
        } else if (args[i] == QLatin1String("--theme") && i + 1 < args.size()) {
            only = args[++i];
        } else if (args[i] == QLatin1String("--atlases") && i + 1 < args.size()) {
            atlasDir = args[++i];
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
    const AtlasTable withProgram = bakeAll(themes, true);
    const AtlasTable withoutProgram = bakeAll(themes, false);
    if (!atlasDir.isEmpty()) {
        for (const auto& [name, table] : {std::pair{QStringLiteral("program"), &withProgram},
                                          std::pair{QStringLiteral("plain"), &withoutProgram}}) {
            for (const auto& [key, atlas] : *table) {
                QString file = key;
                file.replace(u'|', u'_').replace(u':', u'_');
                atlas->levels[0].save(atlasDir + u'/' + name + u'_' + file + u".png"_s);
            }
        }
    }
    const int rows = int(themes.size()) * 3;
    QImage sheet(int(std::ceil(kColumns * kCell * scale)), int(std::ceil(rows * kCell * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    sheet.fill(0xFFF4F1EA);
    {
        RasterCanvas c(sheet);
        c.scale(scale);
        for (int ti = 0; ti < int(themes.size()); ++ti) {
            const DiceThemeSpec& theme = themes[ti];
            const QImage material = withMaterial ? tintedMaterial(theme) : QImage();
            for (int path = 0; path < 3; ++path) {
                const AtlasTable* atlases = path == 1 ? &withProgram : path == 2 ? &withoutProgram : nullptr;
                for (int si = 0; si < int(std::size(kSides)); ++si) {
                    for (int phase = 0; phase < 2; ++phase) {
                        c.save();
                        c.translate((si * 2 + phase) * kCell, (ti * 3 + path) * kCell);
                        c.clipRect(QRectF(0, 0, kCell, kCell));
                        drawCell(c, theme, kSides[si], atlases, phase == 0 ? 1.0 : 0.3, material);
                        TextStyle style;
                        style.fontSize = 9;
                        style.color = 0xFF404040;
                        const QString title =
                            QStringLiteral("%1 d%2 %3 %4")
                                .arg(theme.id)
                                .arg(kSides[si])
                                .arg(path == 1   ? QStringLiteral("program atlas")
                                     : path == 2 ? QStringLiteral("plain atlas")
                                                 : QStringLiteral("plain"))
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
