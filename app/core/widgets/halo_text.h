#pragma once
// What a painted text view tells a halo baker (cosmetics/baked_halo.h) about the text it shows: the
// paragraph with its style and layout options, and the boxes of its inline objects. The baker lays
// the paragraph out again with `paintParagraph`, the very routine the view paints with, so the halo
// lands exactly under the glyphs.
//
//     class Caption : public QWidget, public HaloText {
//         HaloParagraph haloParagraph() const override { … }
//         void paintEvent(QPaintEvent*) override { QPainter p(this); paintParagraph(p, haloParagraph(), {});
//         }
//     };
//
// Pure values and one pure drawing routine; UI thread only.

#include <QColor>
#include <QFont>
#include <QList>
#include <QLocale>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/theme/toolkit_theme.h"

class QPainter;

namespace zt {

struct HaloParagraph {
    QString text;
    QFont font;
    QColor colour;
    // The style's shadows: a list compared by identity (the halo marker asks for the baked halo).
    TextShadows shadows;
    QPointF offset;       // where the paragraph's box starts, in the coordinates of whoever asks
    QSizeF size;          // the box as laid out
    double width = 0;     // the widest the layout may be
    double minWidth = 0;  // the narrowest
    Qt::Alignment alignment = Qt::AlignLeft;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    double textScale = 1;
    int maxLines = 0;  // 0: no limit
    bool ellipsis = true;
    bool softWrap = true;
    QLocale locale;
    std::optional<double> lineHeight;  // a fixed line height (a strut); none: the font's line spacing
    // The boxes of the inline objects, one per U+FFFC in order: each stands in its line as wide as
    // its box (the view paints the object itself; the paragraph leaves the room). Without them an
    // object takes no room.
    QList<QSizeF> objects;

    bool operator==(const HaloParagraph&) const = default;

    // How many inline objects the text holds (U+FFFC characters).
    int placeholderCount() const;
    // The lines as shown: wrapped at `width` when it wraps, at most `maxLines`, the last one cut with
    // U+2026 when the text goes on and the paragraph elides. Each object keeps its U+FFFC in its line.
    QStringList lines() const;
    // The width of a line of `lines()` whose first object is object `firstObject`.
    double lineWidth(const QString& line, int firstObject) const;
    double lineSpacing() const;
};

// Paints the paragraph's lines in `colour` (the paragraph's own when none) with its box at `offset`,
// leaving each inline object's room empty.
void paintParagraph(QPainter& painter, const HaloParagraph& paragraph, QPointF offset,
                    std::optional<QColor> colour = std::nullopt);

// A painted text view that may carry the baked halo.
class HaloText {
public:
    virtual ~HaloText() = default;
    // The paragraph as shown now, its offset relative to the view itself.
    virtual HaloParagraph haloParagraph() const = 0;
    // The boxes of the inline objects placed in the text (embedded views), in order; the halo is
    // baked only when they match the paragraph's placeholders one by one.
    virtual QList<QSizeF> haloObjectBoxes() const { return {}; }
};

}  // namespace zt
