#include "core/widgets/halo_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace zt {

int HaloParagraph::placeholderCount() const {
    return int(text.count(QChar::ObjectReplacementCharacter));
}

double HaloParagraph::lineSpacing() const {
    return lineHeight ? *lineHeight : QFontMetrics(font).lineSpacing();
}

QStringList HaloParagraph::lines() const {
    QStringList lines;
    const int w = int(std::floor(width));
    if (w <= 0 || text.isEmpty()) {
        return lines;
    }
    const QFontMetrics metrics(font);
    if (!softWrap) {
        const QString line = text.simplified();
        lines.append(ellipsis ? metrics.elidedText(line, Qt::ElideRight, w) : line);
        return lines;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(w);
        if (maxLines > 0 && lines.size() == maxLines - 1) {
            // The last line takes everything that is left, cut with an ellipsis.
            const QString rest = text.mid(line.textStart()).simplified();
            lines.append(ellipsis ? metrics.elidedText(rest, Qt::ElideRight, w) : rest);
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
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
    double y = offset.y();
    for (const QString& line : paragraph.lines()) {
        painter.drawText(QRectF(offset.x(), y, width, spacing),
                         int((horizontal ? horizontal : Qt::AlignLeft) | Qt::AlignVCenter), line);
        y += spacing;
    }
    painter.restore();
}

}  // namespace zt
