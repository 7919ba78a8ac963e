/*
 * Makes two sheets for the nameplates. The first draws each registered plate and two probe plates
 * on a raster canvas, as stills at three sizes and as a strip of times, in two passes so that
 * sprites asked for in the first are there in the second. The second sheet puts the probe plates
 * into real widgets and grabs the window, under both themes and with both a free and a slowed
 * pace. For that it registers the probes under temporary ids, which must stay registered until the
 * grab is done.
 */
#include "tools/cosmetics_gallery/plate_sheets.h"

#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/cosmetics/cosmetic_pace.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/performance/frame_timings.h"
#include "core/theme/theme_catalog.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_style.h"
#include "core/widgets/clamped_text.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/text.h"
#include "libs/prefs/preferences.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"
#include "tools/cosmetics_gallery/plate_review.h"
#include "tools/cosmetics_gallery/sheet_label.h"

namespace zt::cosmetics::review {

namespace {

std::vector<ReviewedPlate> reviewedPlates() {
    std::vector<ReviewedPlate> plates = plateArts();
    // The probes come last and don't depend on the registry, so the sheet has two rows even when
    // no plate has a painter.
    plates.push_back(probePlate(false));
    plates.push_back(probePlate(true));
    return plates;
}

// A name with an icon button and an outlined button, on the plate of `id`.
QWidget* nameRow(const QString& id, QWidget* parent) {
    // The row is built without a parent and handed to the decoration. Callers here pass a null
    // parent too and leave it to the layout they add the result to to adopt it.
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 10, 12, 10);
    // The stretch of 1 gives the name the spare width and pushes both buttons to the right end.
    layout->addWidget(new ClampedText(QStringLiteral("Ada Lovelace · the Countess"), 1, 17, QFont::DemiBold),
                      1);
    auto* icon = new QToolButton();
    icon->setText(QStringLiteral("♥"));
    icon->setFixedSize(34, 34);
    layout->addWidget(icon);
    auto* outlined = new QPushButton(QStringLiteral("Follow"));
    outlined->setProperty(ZtStyle::kButtonKind, QStringLiteral("outlined"));
    layout->addWidget(outlined);
    return new NameplateDecoration(row, id, QMarginsF(), std::nullopt, true, false, parent);
}

QCoro::Task<std::optional<ThemeCatalog>> loadCatalog() {
    // A load that throws surfaces at the waitFor in the caller's try block; a finished one always
    // yields a filled optional.
    auto loading = ThemeCatalog::load();
    ThemeCatalog catalog = co_await std::move(loading);
    co_return catalog;
}

}  // namespace

QImage plateSheet(double scale) {
    const auto plates = reviewedPlates();
    constexpr int kStrip = 7;  // t = 0, 0.5, … 3
    constexpr double kRow = 300;
    const double width = 150 + 4 * 210;
    // Each plate gets a band 300 high, and the extra 30 holds the heading line.
    QImage sheet(int(std::ceil(width * scale)), int(std::ceil((plates.size() * kRow + 30) * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    for (int pass = 0; pass < 2; ++pass) {
        sheet.fill(0xFFF4F1EA);
        canvas::RasterCanvas c(sheet);
        c.scale(scale);
        sheetLabel(
            c, QStringLiteral("still at 120 × 40, 300 × 64, 600 × 64; then 200 × 56 at t = 0, 0.5, … 3 s"),
            QPointF(10, 8), 0xFF202020);
        for (size_t i = 0; i < plates.size(); ++i) {
            const double y = 30 + double(i) * kRow;
            sheetLabel(c, plates[i].id, QPointF(10, y + 10), 0xFF202020);
            const QSizeF stills[] = {{120, 40}, {300, 64}, {600, 64}};
            double x = 150;
            double rowY = y;
            for (const QSizeF size : stills) {
                // Each still gets fresh art, so nothing kept from one size reaches the next.
                auto art = plates[i].make();
                c.save();
                c.translate(x, rowY);
                // The sheet's scale is passed on as the pixel ratio, so the plate's rasters are
                // made at the resolution they are shown at.
                paintPlate(c, *art, size, scale, art->stillTime());
                c.restore();
                // The first two stills share a line and the third has its own: 120 × 40 sits at x
                // = 150, 300 × 64 at x = 290, then rowY moves down by 74 and 600 × 64 starts again
                // at x = 150. After it rowY is y + 148, where the strip begins.
                if (size.width() < 600) {
                    x += size.width() + 20;
                } else {
                    x = 150;
                }
                if (size.width() >= 300) {
                    rowY += size.height() + 10;
                    x = 150;
                }
            }
            // One art serves the whole strip, so whatever pixels it keeps between frames are
            // reused as time moves on, as in a running animation.
            auto art = plates[i].make();
            for (int k = 0; k < kStrip; ++k) {
                // Four frames to a line: k = 5 goes to x = 360 on the second line at t = 2.5. That
                // line ends at y + 148 + 66 + 56 = y + 270, inside the band of 300.
                const double sx = 150 + (k % 4) * 210;
                const double sy = rowY + (k / 4) * 66;
                c.save();
                c.translate(sx, sy);
                paintPlate(c, *art, QSizeF(200, 56), scale, 0.5 * k);
                c.restore();
            }
        }
        c.end();
        drainSprites();
    }
    return sheet;
}

QImage nameplateViewsSheet() {
    // The decorations and samples below find their art by id, so the probes need ids before any of
    // those widgets is made.
    debugNameplateArts().insert(QStringLiteral("debug.night"), probePlate(false).make);
    debugNameplateArts().insert(QStringLiteral("debug.morning"), probePlate(true).make);
    std::shared_ptr<const ToolkitTheme> light;
    std::shared_ptr<const ToolkitTheme> dark;
    try {
        const std::optional<ThemeCatalog> catalog = QCoro::waitFor(loadCatalog());
        light = ThemeEngine::build(catalog->light());
        dark = ThemeEngine::build(catalog->dark());
    } catch (const std::exception&) {
        // A failure in either theme replaces both, so the two groups then look alike though their
        // captions still say light and dark.
        light = std::make_shared<const ToolkitTheme>(ToolkitTheme::fromPalette(QPalette()));
        dark = light;
    }
    ThemeScope::setAppTheme(light);

    // A pace judged slow hands out the capped mode.
    QTemporaryDir dir;
    // The preferences live in a temporary folder, so the run doesn't touch a user's own file; the
    // folder is declared first and so outlives them.
    prefs::Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    FrameTimings timings;
    // The pace is declared before the window and is thus destroyed after it, which matters because
    // the capped scopes hold a pointer to it.
    CosmeticPace pace(QStringLiteral("gallery"), &preferences, &timings, [] { return 1; });
    // Watching starts before the timings are delivered, so that the two batches of 60 slow frames
    // count towards the judgement.
    pace.watch();
    for (int w = 0; w < 2; ++w) {
        timings.deliver(QList<FrameTiming>(60, FrameTiming{0, 0, 0, 30000}));
    }

    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    for (const bool darkTheme : {false, true}) {
        auto* group = new QWidget();
        // Each group carries its own theme over the light one set for the application, which lets
        // one window show both.
        ThemeScope::install(group, darkTheme ? dark : light);
        group->setAutoFillBackground(true);
        auto* inner = new QVBoxLayout(group);
        inner->setContentsMargins(10, 10, 10, 10);
        for (const bool capped : {false, true}) {
            auto* scope = new QWidget();
            // Only the capped scope gets the slow pace; the other gets null. The rows are made
            // twice per theme so the two modes can be compared one above the other.
            new CosmeticMotionScope(scope, nullptr, capped ? &pace : nullptr);
            auto* rows = new QVBoxLayout(scope);
            rows->setContentsMargins(0, 0, 0, 0);
            auto* caption = new QLabel(QStringLiteral("%1 theme, %2")
                                           .arg(darkTheme ? QStringLiteral("dark") : QStringLiteral("light"))
                                           .arg(capped ? QStringLiteral("capped") : QStringLiteral("full")));
            rows->addWidget(caption);
            rows->addWidget(nameRow(QStringLiteral("debug.night"), nullptr));
            rows->addWidget(nameRow(QStringLiteral("debug.morning"), nullptr));
            inner->addWidget(scope);
        }
        auto* samples = new QHBoxLayout();
        // The samples go into the group and not into a scope, so they follow its theme but sit
        // outside both pace settings.
        samples->addWidget(new NameplateSample(QStringLiteral("debug.night"), 300, 64, false));
        samples->addWidget(new NameplateSample(QStringLiteral("debug.morning"), 120, 40, false));
        samples->addWidget(new NameplateSample(QStringLiteral("debug.night"), 120, 40, false));
        samples->addStretch(1);
        inner->addLayout(samples);
        column->addWidget(group);
    }
    window.setFixedWidth(600);
    window.adjustSize();
    window.show();
    drainSprites();
    const QImage sheet = window.grab().toImage();
    window.hide();
    // The table of debug arts is shared, so the temporary ids are taken out again once the picture
    // exists.
    debugNameplateArts().remove(QStringLiteral("debug.night"));
    debugNameplateArts().remove(QStringLiteral("debug.morning"));
    return sheet;
}

}  // namespace zt::cosmetics::review
