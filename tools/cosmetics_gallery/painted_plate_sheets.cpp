/*
 * Pictures the painted nameplates in two ways. One draws a plate's art straight onto a raster
 * canvas at chosen sizes and times; the other builds real decoration widgets under a theme and
 * grabs their window. Both take their ids from the registry, filtered by a fixed list. Both also
 * paint twice with a drain of the sprites in between, because the first paint only asks for the
 * sprites and the second one shows them.
 */
#include "tools/cosmetics_gallery/painted_plate_sheets.h"

#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/cosmetics/nameplate_art.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/theme/theme_catalog.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_style.h"
#include "core/widgets/clamped_text.h"
#include "libs/canvas/raster_canvas.h"
#include "libs/canvas/text.h"
#include "tools/cosmetics_gallery/cosmetic_review.h"
#include "tools/cosmetics_gallery/plate_review.h"

namespace zt::cosmetics::review {

namespace {

void label(canvas::Canvas& c, const QString& text, QPointF at, canvas::Color colour, double size = 11) {
    canvas::TextStyle style;
    style.fontSize = size;
    style.color = colour;
    c.drawParagraph(canvas::Paragraph(text, style), at);
}

// A plate with a name on its left and two round buttons in its corner, as a row shows them.
void plateWithName(canvas::Canvas& c, NameplateArt& art, QSizeF size, double ratio, double t) {
    paintPlate(c, art, size, ratio, t);
    const double h = size.height();
    label(c, QStringLiteral("Ada Lovelace"), QPointF(12, h / 2 - 10), art.ink(), 15);
    canvas::Paint ring = canvas::Paint::stroke(1.2, art.inkMuted());
    // The radius stays at 12 for heights of 40 and more and shrinks below that, so the rings keep
    // inside a low plate.
    const double r = std::min(12.0, 0.3 * h);
    for (const double x : {size.width() - 18, size.width() - 48}) {
        // A ring that would reach into the name's space is left out. At width 150 the outer ring
        // has its left edge at 132 - 12 = 120, which fails the test, so that plate shows no rings;
        // at width 200 the edges are 170 and 140 and both are drawn.
        if (x - r > 120) {
            c.drawCircle(QPointF(x, h / 2), r, ring);
        }
    }
}

QCoro::Task<std::optional<ThemeCatalog>> loadCatalog() {
    // A load that throws passes through to the caller's catch; otherwise the optional is filled,
    // which is why callers dereference it unchecked.
    auto loading = ThemeCatalog::load();
    ThemeCatalog catalog = co_await std::move(loading);
    co_return catalog;
}

}  // namespace

std::vector<QString> paintedPlateIds() {
    const QString ours[] = {
        "nameplate.aurora",  "nameplate.sakura",   "nameplate.hearth",     "nameplate.synthwave",
        "nameplate.nebula",  "nameplate.tide",     "nameplate.velvet",     "nameplate.glacier",
        "nameplate.hollow",  "nameplate.cloudsea", "nameplate.dragonhide", "nameplate.inkpeaks",
        "nameplate.village", "nameplate.reef",     "nameplate.meadow",     "nameplate.neonalley"};
    std::vector<QString> ids;
    // The loop runs over the registry and not over the list, so the ids come out in registry order
    // and a listed id without a painter drops out.
    for (const ReviewedPlate& plate : plateArts()) {
        if (std::find(std::begin(ours), std::end(ours), plate.id) != std::end(ours)) {
            ids.push_back(plate.id);
        }
    }
    return ids;
}

QImage paintedPlateSheet(const QString& id, double ratio) {
    const double width = 960;
    // The terms follow the steps of y below and come to 658; the last strip row ends at 596, so a
    // taller or added row needs this sum raised too.
    const double height = 30 + 3 * 74 + 110 + 74 + 3 * 74;
    QImage sheet(int(std::ceil(width * ratio)), int(std::ceil(height * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    for (int pass = 0; pass < 2; ++pass) {
        // Refilling the ground wipes the first pass, so its unfinished plates don't show under the
        // second.
        sheet.fill(0xFFF4F1EA);
        canvas::RasterCanvas c(sheet);
        c.scale(ratio);
        label(c, id + QStringLiteral(" @") + QString::number(ratio), QPointF(10, 8), 0xFF202020);
        // A negative t asks for the art's own still time. The art is fetched anew for each plate,
        // and the id must have a painter, since the result is dereferenced directly.
        const auto at = [&](QSizeF size, QPointF where, double t) {
            auto art = nameplateArtFor(id);
            c.save();
            c.translate(where.x(), where.y());
            plateWithName(c, *art, size, ratio, t < 0 ? art->stillTime() : t);
            c.restore();
        };
        double y = 30;
        at({150, 64}, {10, y}, -1);
        at({200, 64}, {170, y}, -1);
        at({300, 64}, {380, y}, -1);
        y += 74;
        at({600, 64}, {10, y}, -1);
        y += 74;
        at({800, 64}, {10, y}, -1);
        y += 74;
        at({300, 48}, {10, y}, -1);
        at({300, 100}, {320, y}, -1);
        y += 110;
        label(c, QStringLiteral("t = 0, 0.5, … 3 s at 300 × 64"), QPointF(10, y + 4), 0xFF202020);
        y += 22;
        for (int k = 0; k < 7; ++k) {
            // Three frames to a row by whole division: k = 4 lands in column 1 of row 1, at x =
            // 320 and 74 below the first row, with t = 2.
            at({300, 64}, {10 + (k % 3) * 310.0, y + (k / 3) * 74.0}, 0.5 * k);
        }
        c.end();
        drainSprites();
    }
    return sheet;
}

QImage paintedPlateViewsSheet(bool dark) {
    std::shared_ptr<const ToolkitTheme> theme;
    try {
        const std::optional<ThemeCatalog> catalog = QCoro::waitFor(loadCatalog());
        theme = ThemeEngine::build(dark ? catalog->dark() : catalog->light());
    } catch (const std::exception&) {
        // If the catalogue can't be loaded or built, the sheet is still made, with a theme from
        // the default palette, and then dark and light look the same.
        theme = std::make_shared<const ToolkitTheme>(ToolkitTheme::fromPalette(QPalette()));
    }
    ThemeScope::setAppTheme(theme);
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    ThemeScope::install(&window, theme);
    window.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    const QSize sizes[] = {{200, 48}, {300, 64}, {600, 64}, {800, 100}};
    for (const QString& id : paintedPlateIds()) {
        column->addWidget(new QLabel(id));
        auto* pair = new QHBoxLayout();
        for (int k = 0; k < 4; ++k) {
            auto* row = new QWidget();
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(14, 4, 10, 4);
            layout->addWidget(
                new ClampedText(QStringLiteral("Ada Lovelace · the Countess"), 1, 16, QFont::DemiBold), 1,
                Qt::AlignVCenter);
            auto* icon = new QToolButton();
            icon->setText(QStringLiteral("♥"));
            icon->setFixedSize(30, 30);
            layout->addWidget(icon);
            auto* outlined = new QPushButton(QStringLiteral("Follow"));
            outlined->setProperty(ZtStyle::kButtonKind, QStringLiteral("outlined"));
            layout->addWidget(outlined);
            auto* plate = new NameplateDecoration(row, id, QMarginsF(), std::nullopt, true, false, nullptr);
            // The fixed size holds the plate to the listed dimensions whatever its row or the
            // layout would ask for.
            plate->setFixedSize(sizes[k]);
            if (k < 2) {
                // The two narrow plates share a line. They have no parent until the pair goes into
                // the window's column, which then adopts them.
                pair->addWidget(plate);
            } else {
                column->addWidget(plate);
            }
        }
        pair->addStretch(1);
        // By now the column ends with the two wide plates, so count - 2 is the place just after
        // the id label. For the first id the count is 3 and the pair goes in at index 1.
        column->insertLayout(column->count() - 2, pair);
    }
    // Less the margins of 12 on each side this leaves 806, just enough for the plate 800 wide.
    window.setFixedWidth(830);
    window.adjustSize();
    window.show();
    // The first grab starts the sprites (the aurora's curtains) of every size; the second shows them.
    drainSprites();
    window.grab();
    drainSprites();
    const QImage sheet = window.grab().toImage();
    window.hide();
    return sheet;
}

}  // namespace zt::cosmetics::review
