/*
 * Breaks a paragraph into lines and paints them, leaving room for boxes that stand in the text as
 * object replacement characters. The lines keep those characters, and the n-th one in the text
 * belongs to the n-th entry of objects, so both lines() and paintParagraph carry a count of
 * objects from line to line. Breaking uses the paragraph's width, while alignment uses its size,
 * which must therefore be set before painting.
 */
#include "core/widgets/halo_text.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace zt {

int HaloParagraph::placeholderCount() const {
    return int(text.count(QChar::ObjectReplacementCharacter));
}

double HaloParagraph::lineSpacing() const {
    return lineHeight ? *lineHeight : QFontMetrics(font).lineSpacing();
}

namespace {

constexpr QChar kObject = QChar::ObjectReplacementCharacter;

double objectWidth(const QList<QSizeF>& objects, int index) {
    // A character without an entry, or a box of negative width, takes no room, so text and objects
    // may differ in count.
    return index >= 0 && index < objects.size() ? std::max(0.0, objects[index].width()) : 0.0;
}

// Cuts `line` from its end until it and an ellipsis fit `width` (objects taking their room).
QString elided(const HaloParagraph& p, const QString& line, int firstObject, double width) {
    if (p.lineWidth(line, firstObject) <= width) {
        return line;
    }
    const QString ellipsis(QChar(0x2026));
    QString cut = line;
    while (!cut.isEmpty()) {
        // A surrogate pair is removed whole, so no half character is left before the ellipsis. If
        // nothing fits, the loop empties the text and the ellipsis is returned alone, even when it
        // is wider than the room.
        cut.chop(cut.size() >= 2 && cut.back().isLowSurrogate() ? 2 : 1);
        if (p.lineWidth(cut + ellipsis, firstObject) <= width) {
            break;
        }
    }
    return cut + ellipsis;
}

}  // namespace

double HaloParagraph::lineWidth(const QString& line, int firstObject) const {
    const QFontMetricsF metrics(font);
    double width = 0;
    int object = firstObject;
    qsizetype start = 0;
    // The loop runs one step past the end so that the text after the last object is measured too.
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == kObject) {
            width += metrics.horizontalAdvance(line.mid(start, i - start));
            if (i < line.size()) {
                width += objectWidth(objects, object++);
            }
            start = i + 1;
        }
    }
    return width;
}

QStringList HaloParagraph::lines() const {
    QStringList lines;
    // Rounded down, so a line never gets more than the real width; under one pixel there are no
    // lines.
    const int w = int(std::floor(width));
    if (w <= 0 || text.isEmpty()) {
        return lines;
    }
    const QFontMetrics metrics(font);
    const bool withObjects = !objects.isEmpty() && text.contains(kObject);
    if (!softWrap) {
        // simplified turns line breaks into spaces, which makes the text a single line.
        const QString line = text.simplified();
        if (withObjects) {
            // elidedText would measure an object character by the font, not by its box.
            lines.append(ellipsis ? elided(*this, line, 0, w) : line);
        } else {
            lines.append(ellipsis ? metrics.elidedText(line, Qt::ElideRight, w) : line);
        }
        return lines;
    }
    // Objects are laid out as no-break spaces spaced out to their box's width, so the lines break
    // where the view shows them; the lines keep the object characters.
    QString laid = text;
    QList<QTextLayout::FormatRange> ranges;
    if (withObjects) {
        const double space = QFontMetricsF(font).horizontalAdvance(QChar(QChar::Nbsp));
        int object = 0;
        for (qsizetype i = 0; i < laid.size(); ++i) {
            if (laid[i] != kObject) {
                continue;
            }
            // One character replaces one, so positions in the layout are also positions in text.
            laid[i] = QChar(QChar::Nbsp);
            QTextLayout::FormatRange range;
            range.start = int(i);
            range.length = 1;
            QFont spaced = font;
            // The spacing is added to the space's own advance: a box of 20 and a space of 4 give
            // 16. A box narrower than the space gives a negative spacing.
            spaced.setLetterSpacing(QFont::AbsoluteSpacing, objectWidth(objects, object++) - space);
            range.format.setFont(spaced);
            ranges.append(range);
        }
    }
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.setFormats(ranges);
    layout.beginLayout();
    int firstObject = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(w);
        // With maxLines 3 this holds once two lines are stored; 0 means no limit.
        if (maxLines > 0 && lines.size() == maxLines - 1) {
            // The last line takes everything that is left, cut with an ellipsis.
            const QString rest = text.mid(line.textStart()).simplified();
            if (withObjects) {
                lines.append(ellipsis ? elided(*this, rest, firstObject, w) : rest);
            } else {
                lines.append(ellipsis ? metrics.elidedText(rest, Qt::ElideRight, w) : rest);
            }
            break;
        }
        const QString shown = text.mid(line.textStart(), line.textLength());
        // Counts the objects already placed, so that a cut last line is measured with the right
        // boxes.
        firstObject += int(shown.count(kObject));
        lines.append(shown.trimmed());
    }
    layout.endLayout();
    return lines;
}

void paintParagraph(QPainter& painter, const HaloParagraph& paragraph, QPointF offset,
                    std::optional<QColor> colour) {
    painter.save();
    painter.setFont(paragraph.font);
    painter.setPen(colour ? *colour : paragraph.colour);
    painter.setLayoutDirection(paragraph.direction);
    const double spacing = paragraph.lineSpacing();
    const double width = paragraph.size.width();
    const Qt::Alignment horizontal = paragraph.alignment & Qt::AlignHorizontal_Mask;
    const bool withObjects = !paragraph.objects.isEmpty();
    double y = offset.y();
    int object = 0;
    for (const QString& line : paragraph.lines()) {
        if (!withObjects || !line.contains(kObject)) {
            painter.drawText(QRectF(offset.x(), y, width, spacing),
                             int((horizontal ? horizontal : Qt::AlignLeft) | Qt::AlignVCenter), line);
        } else {
            // Piece by piece, each object's room left empty, the whole line placed by the alignment.
            const double lineWidth = paragraph.lineWidth(line, object);
            // With a width of 200 and a line of 150, centring starts 25 in and right alignment 50
            // in.
            double x = offset.x();
            if (horizontal & Qt::AlignHCenter) {
                x += (width - lineWidth) / 2;
            } else if (horizontal & Qt::AlignRight) {
                x += width - lineWidth;
            }
            const QFontMetricsF metrics(paragraph.font);
            qsizetype start = 0;
            for (qsizetype i = 0; i <= line.size(); ++i) {
                if (i < line.size() && line[i] != kObject) {
                    continue;
                }
                const QString piece = line.mid(start, i - start);
                // The piece may use the room up to the right edge, and at least 1, so the
                // rectangle is never empty.
                painter.drawText(QRectF(x, y, std::max(1.0, offset.x() + width - x + 1), spacing),
                                 int(Qt::AlignLeft | Qt::AlignVCenter), piece);
                x += metrics.horizontalAdvance(piece);
                if (i < line.size()) {
                    x += objectWidth(paragraph.objects, object);
                }
                start = i + 1;
            }
        }
        // Both branches pass here, so lineWidth starts the next line at its own first object.
        object += int(line.count(kObject));
        y += spacing;
    }
    painter.restore();
}

}  // namespace zt
