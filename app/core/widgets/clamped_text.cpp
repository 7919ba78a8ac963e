#include "core/widgets/clamped_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace zt {

ClampedText::ClampedText(QString text, int maxLines, int pixelSize, QFont::Weight weight,
                         std::optional<QColor> colour, QWidget* parent)
    : QWidget(parent),
      text_(std::move(text)),
      maxLines_(std::max(1, maxLines)),
      pixelSize_(pixelSize),
      weight_(weight),
      colour_(colour) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text_);
}

void ClampedText::setText(const QString& text) {
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

void ClampedText::setColor(std::optional<QColor> colour) {
    colour_ = colour;
    update();
}

QFont ClampedText::textFont() const {
    QFont f = font();
    f.setPixelSize(pixelSize_);
    f.setWeight(weight_);
    return f;
}

QStringList ClampedText::linesAt(int width) const {
    QStringList lines;
    if (width <= 0 || text_.isEmpty()) {
        return lines;
    }
    const QFontMetrics metrics(textFont());
    QTextLayout layout(text_, textFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        if (lines.size() == maxLines_ - 1) {
            // The last line takes everything that is left, cut with an ellipsis.
            const QString rest = text_.mid(line.textStart()).simplified();
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text_.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QSize ClampedText::sizeHint() const {
    const QFontMetrics metrics(textFont());
    const int w = std::min(metrics.horizontalAdvance(text_), 560);
    return QSize(w, heightForWidth(std::max(1, w)));
}

QSize ClampedText::minimumSizeHint() const {
    return QSize(0, QFontMetrics(textFont()).height());
}

int ClampedText::heightForWidth(int width) const {
    const QFontMetrics metrics(textFont());
    const int lines = std::max<qsizetype>(1, linesAt(width).size());
    return lines * metrics.lineSpacing();
}

void ClampedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(textFont());
    painter.setPen(colour_ ? *colour_ : palette().color(QPalette::WindowText));
    const QFontMetrics metrics(textFont());
    int y = 0;
    for (const QString& line : linesAt(width())) {
        painter.drawText(QRect(0, y, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}

}  // namespace zt
