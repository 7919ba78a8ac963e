// canvas_gallery [output.png] [--scale N] [--only I]: renders every scene of the gallery onto one sheet (or
// only scene I, counted from 0), at N device pixels per unit.

#include <QGuiApplication>
#include <QImage>
#include <QStringList>
#include <cmath>
#include <cstdio>

#include "libs/canvas/raster_canvas.h"
#include "tools/canvas_gallery/gallery_scenes.h"

// Options are read in any order, and a plain argument names the output file, the last one winning.
// The exit code is 1 when the sheet can't be written, else 0.
int main(int argc, char** argv) {
    // The sheet is rendered offscreen; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Qt picks its platform plugin while this object is built, so the variable has to be set
    // before this line. A value already set by the user is kept.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString out = QStringLiteral("canvas_gallery.png");
    double scale = 1.0;
    int only = -1;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--scale") && i + 1 < args.size()) {
            // Held at 0.25 or more; text that is no number converts to 0 and so gives 0.25 too.
            scale = std::max(0.25, args[++i].toDouble());
        } else if (args[i] == QLatin1String("--only") && i + 1 < args.size()) {
            only = args[++i].toInt();
        } else {
            out = args[i];
        }
    }
    using namespace zt;
    auto all = gallery::scenes();
    // An index outside the list leaves the whole gallery on the sheet.
    if (only >= 0 && only < int(all.size())) {
        all = {all[size_t(only)]};
    }
    constexpr int kCell = 220;
    const int kColumns = std::min<int>(4, int(all.size()));
    // Rounds up, so a part-filled row gets its height: 13 scenes in 4 columns give (13 + 3) / 4 =
    // 4 rows.
    const int rows = int((all.size() + kColumns - 1) / kColumns);
    QImage sheet(int(std::ceil(kColumns * kCell * scale)), int(std::ceil(rows * kCell * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    sheet.fill(0xFFF4F1EA);
    {
        canvas::RasterCanvas c(sheet);
        c.scale(scale);
        for (size_t i = 0; i < all.size(); ++i) {
            // Cells fill row by row: with 4 columns, scene 5 lands in column 1 of row 1, at (220,
            // 220).
            const double x = double(int(i) % kColumns) * kCell;
            const double y = double(int(i) / kColumns) * kCell;
            c.save();
            c.translate(x + 10, y + 4);
            c.drawRect(QRectF(0, 0, 200, 200), canvas::Paint::stroke(1, 0x40000000));
            c.clipRect(QRectF(0, 0, 200, 200));
            // The inner save keeps a scene's own transform and clip from reaching the title, while
            // the cell's clip still holds for both.
            c.save();
            all[i].draw(c);
            c.restore();
            canvas::TextStyle style;
            style.fontSize = 11;
            style.color = 0xFF202020;
            const canvas::Paragraph title(all[i].title, style);
            // A nearly opaque strip covers the scene's lowest 14 units, so the title stays legible
            // over whatever was drawn there.
            c.drawRect(QRectF(0, 186, 200, 14), canvas::Paint::fill(0xD0FFFFFF));
            c.drawParagraph(title, QPointF(4, 186));
            c.restore();
        }
    }
    if (!sheet.save(out)) {
        std::fprintf(stderr, "canvas_gallery: cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s (%d scenes)\n", qPrintable(out), int(all.size()));
    return 0;
}
