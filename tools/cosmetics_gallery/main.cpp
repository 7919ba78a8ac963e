// cosmetics_gallery [folder] [--scale N]: renders PNG sheets for review by eye: the drawing kit
// ("kit.png"), and every registered avatar art round a placeholder avatar at r 16, 24 and 54 at its
// still time with a strip of t from 0 to 3 s at r 24, on a light and a dark ground
// ("avatar_arts_light.png", "avatar_arts_dark.png"); the decoration sheet through the decoration
// view ("decorations_light.png", "decorations_dark.png"); every scene and the test scene in the
// profile effect layer at fade 0 and 24 ("scenes.png") and a closer look at some of them
// ("scene_study_a.png", "scene_study_b.png", alone with "--scenes"); every bubble art at two sizes, plain
// and mirrored, with a strip of times ("bubbles_light.png", "bubbles_dark.png"), and the sample
// bubbles ("bubble_samples.png"); every card frame round the sample's and the profile card, on a light
// and a dark surface ("cards_light.png", "cards_dark.png"), and the frame thumbnails
// ("card_samples.png", alone with "--cards"); the nameplates and their views ("nameplates.png",
// "nameplate_views.png", see plate_sheets.h); the headwear with and without a ring and the creature
// painters ("headwear_light.png", "headwear_dark.png", "creatures_light.png", "creatures_dark.png", alone
// with "--headwear"); the painted avatar effects ("effects_light.png", "effects_dark.png", alone with
// "--effects").

#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QStringList>
#include <cmath>
#include <cstdio>

#include "core/cosmetics/art_items.h"
#include "core/cosmetics/avatar_art.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/text.h"
#include "tools/cosmetics_gallery/border_sheets.h"
#include "tools/cosmetics_gallery/bubble_sheets.h"
#include "tools/cosmetics_gallery/card_sheets.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"
#include "tools/cosmetics_gallery/decoration_review.h"
#include "tools/cosmetics_gallery/headwear_sheets.h"
#include "tools/cosmetics_gallery/painted_plate_sheets.h"
#include "tools/cosmetics_gallery/plate_sheets.h"
#include "tools/cosmetics_gallery/sheet_label.h"

namespace {

using namespace zt;
using namespace zt::cosmetics;

bool save(const QImage& sheet, const QString& path) {
    if (!sheet.save(path)) {
        std::fprintf(stderr, "cosmetics_gallery: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

QImage kitSheet(double scale) {
    const auto scenes = review::kitScenes();
    constexpr int kCell = 220;
    constexpr int kColumns = 4;
    const int rows = int((scenes.size() + kColumns - 1) / kColumns);
    QImage sheet(int(std::ceil(kColumns * kCell * scale)), int(std::ceil(rows * kCell * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    // Sprites are made on the first paint; draw once, let them arrive, then draw the sheet.
    for (int pass = 0; pass < 2; ++pass) {
        sheet.fill(0xFFF4F1EA);
        canvas::RasterCanvas c(sheet);
        c.scale(scale);
        for (size_t i = 0; i < scenes.size(); ++i) {
            c.save();
            c.translate(double(int(i) % kColumns) * kCell + 10, double(int(i) / kColumns) * kCell + 4);
            c.drawRect(QRectF(0, 0, 200, 200), canvas::Paint::fill(scenes[i].dark ? 0xFF14161F : 0xFFFFFFFF));
            c.clipRect(QRectF(0, 0, 200, 200));
            c.save();
            scenes[i].draw(c);
            c.restore();
            c.drawRect(QRectF(0, 186, 200, 14), canvas::Paint::fill(0xD0FFFFFF));
            review::sheetLabel(c, scenes[i].title, QPointF(4, 186), 0xFF202020);
            c.restore();
        }
        c.end();
        review::drainSprites();
    }
    return sheet;
}

QImage artSheet(double scale, bool dark) {
    auto arts = review::avatarArts();
    arts.push_back(review::probeArt());  // the kit alone, so the sheet shows the frame before painters join
    const double radii[] = {16, 24, 54};
    constexpr int kStrip = 7;  // t = 0, 0.5, … 3
    constexpr double kRow = 190;
    const double width = 140 + 3 * 150 + kStrip * 90;
    const int rows = std::max<int>(1, int(arts.size()));
    QImage sheet(int(std::ceil(width * scale)), int(std::ceil((rows * kRow + 30) * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    const canvas::Color ground = dark ? 0xFF14161F : 0xFFF4F1EA;
    const canvas::Color ink = dark ? 0xFFE8E8EE : 0xFF202020;
    for (int pass = 0; pass < 2; ++pass) {
        sheet.fill(ground.argb);
        canvas::RasterCanvas c(sheet);
        c.scale(scale);
        review::sheetLabel(c, QStringLiteral("still at r 16, 24, 54; then r 24 at t = 0, 0.5, … 3 s"),
                           QPointF(10, 8), ink);
        for (size_t i = 0; i < arts.size(); ++i) {
            const double y = 30 + double(i) * kRow;
            review::sheetLabel(c, arts[i].id, QPointF(10, y + kRow / 2 - 8), ink);
            for (int k = 0; k < 3; ++k) {
                auto art = arts[i].make();
                const QPointF centre(140 + 150 * k + 75, y + kRow / 2);
                review::paintPasses(c, *art, centre, radii[k], art->stillTime(), true);
            }
            auto art = arts[i].make();
            for (int k = 0; k < kStrip; ++k) {
                const QPointF centre(140 + 3 * 150 + 90 * k + 45, y + kRow / 2);
                review::paintPasses(c, *art, centre, 24, 0.5 * k, true);
                review::sheetLabel(c, QString::number(0.5 * k) + QStringLiteral(" s"),
                                   centre + QPointF(-10, 62), ink);
            }
        }
        c.end();
        review::drainSprites();
    }
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // The shipped picture items, for the painted items that draw one (the lunar halo).
    QCoro::waitFor(zt::ArtItems::load());
    const QStringList args = app.arguments();
    QString folder = QStringLiteral(".");
    double scale = 1.0;
    bool cardsOnly = false;
    bool headwearOnly = false;
    bool effectsOnly = false;
    bool scenesOnly = false;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--scale") && i + 1 < args.size()) {
            scale = std::max(0.25, args[++i].toDouble());
        } else if (args[i] == QLatin1String("--cards")) {
            cardsOnly = true;
        } else if (args[i] == QLatin1String("--headwear")) {
            headwearOnly = true;
        } else if (args[i] == QLatin1String("--effects")) {
            effectsOnly = true;
        } else if (args[i] == QLatin1String("--scenes")) {
            scenesOnly = true;
        } else {
            folder = args[i];
        }
    }
    QDir().mkpath(folder);
    const QDir dir(folder);
    if (cardsOnly) {
        bool ok = save(review::cardSheet(scale, false), dir.filePath(QStringLiteral("cards_light.png")));
        ok = save(review::cardSheet(scale, true), dir.filePath(QStringLiteral("cards_dark.png"))) && ok;
        ok = save(review::cardSampleSheet(scale), dir.filePath(QStringLiteral("card_samples.png"))) && ok;
        return ok ? 0 : 1;
    }
    const auto saveHeadwear = [&] {
        bool ok =
            save(review::headwearSheet(scale, false), dir.filePath(QStringLiteral("headwear_light.png")));
        ok =
            save(review::headwearSheet(scale, true), dir.filePath(QStringLiteral("headwear_dark.png"))) && ok;
        ok = save(review::creatureSheet(scale, false), dir.filePath(QStringLiteral("creatures_light.png"))) &&
             ok;
        return save(review::creatureSheet(scale, true), dir.filePath(QStringLiteral("creatures_dark.png"))) &&
               ok;
    };
    const auto saveEffects = [&] {
        const auto& ids = review::paintedEffectIds();
        const bool ok =
            save(review::dressedSheet(ids, scale, false), dir.filePath(QStringLiteral("effects_light.png")));
        return save(review::dressedSheet(ids, scale, true),
                    dir.filePath(QStringLiteral("effects_dark.png"))) &&
               ok;
    };
    const auto saveScenes = [&] {
        const bool ok = save(
            review::sceneStudySheet({QStringLiteral("profile.jellyfish"), QStringLiteral("profile.sunbeams"),
                                     QStringLiteral("profile.dandelion")},
                                    scale),
            dir.filePath(QStringLiteral("scene_study_a.png")));
        return save(review::sceneStudySheet(
                        {QStringLiteral("profile.datastream"), QStringLiteral("profile.aurora"),
                         QStringLiteral("profile.lightleak")},
                        scale),
                    dir.filePath(QStringLiteral("scene_study_b.png"))) &&
               ok;
    };
    if (headwearOnly) {
        return saveHeadwear() ? 0 : 1;
    }
    if (effectsOnly) {
        return saveEffects() ? 0 : 1;
    }
    if (scenesOnly) {
        bool ok = save(review::sceneSheet(scale), dir.filePath(QStringLiteral("scenes.png")));
        ok = saveScenes() && ok;
        return ok ? 0 : 1;
    }
    bool ok = save(kitSheet(scale), dir.filePath(QStringLiteral("kit.png")));
    ok = saveHeadwear() && ok;
    ok = saveEffects() && ok;
    ok = save(artSheet(scale, false), dir.filePath(QStringLiteral("avatar_arts_light.png"))) && ok;
    ok = save(artSheet(scale, true), dir.filePath(QStringLiteral("avatar_arts_dark.png"))) && ok;
    ok = save(review::borderSheet(scale, false), dir.filePath(QStringLiteral("borders_light.png"))) && ok;
    ok = save(review::borderSheet(scale, true), dir.filePath(QStringLiteral("borders_dark.png"))) && ok;
    ok = save(review::decorationSheet(scale, false), dir.filePath(QStringLiteral("decorations_light.png"))) &&
         ok;
    ok = save(review::decorationSheet(scale, true), dir.filePath(QStringLiteral("decorations_dark.png"))) &&
         ok;
    ok = save(review::sceneSheet(scale), dir.filePath(QStringLiteral("scenes.png"))) && ok;
    ok = saveScenes() && ok;
    ok = save(review::bubbleSheet(scale, false), dir.filePath(QStringLiteral("bubbles_light.png"))) && ok;
    ok = save(review::bubbleSheet(scale, true), dir.filePath(QStringLiteral("bubbles_dark.png"))) && ok;
    ok = save(review::bubbleSampleSheet(scale), dir.filePath(QStringLiteral("bubble_samples.png"))) && ok;
    ok = save(review::cardSheet(scale, false), dir.filePath(QStringLiteral("cards_light.png"))) && ok;
    ok = save(review::cardSheet(scale, true), dir.filePath(QStringLiteral("cards_dark.png"))) && ok;
    ok = save(review::cardSampleSheet(scale), dir.filePath(QStringLiteral("card_samples.png"))) && ok;
    ok = save(review::plateSheet(scale), dir.filePath(QStringLiteral("nameplates.png"))) && ok;
    ok = save(review::nameplateViewsSheet(), dir.filePath(QStringLiteral("nameplate_views.png"))) && ok;
    QDir().mkpath(dir.filePath(QStringLiteral("plates")));
    for (const QString& id : review::paintedPlateIds()) {
        for (const double ratio : {1.0, 2.0}) {
            const QString name = id.mid(id.indexOf(u'.') + 1) + QStringLiteral("@%1.png").arg(ratio);
            ok = save(review::paintedPlateSheet(id, ratio), dir.filePath(QStringLiteral("plates/") + name)) &&
                 ok;
        }
    }
    ok = save(review::paintedPlateViewsSheet(false),
              dir.filePath(QStringLiteral("painted_plate_views_light.png"))) &&
         ok;
    ok = save(review::paintedPlateViewsSheet(true),
              dir.filePath(QStringLiteral("painted_plate_views_dark.png"))) &&
         ok;
    return ok ? 0 : 1;
}
