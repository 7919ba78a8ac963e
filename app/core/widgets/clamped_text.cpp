/*
 * Measuring and painting share one description of the text: `paragraphAt` carries font, width and
 * line limit, and `haloParagraph` adds colour and shadows for painting. The size hints therefore
 * count the same lines that are painted. A new text or line height calls `updateGeometry()`
 * because the height may change; colour and alignment need only a repaint.
 */
#include "core/widgets/clamped_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

#include "core/theme/theme_scope.h"

namespace zt {

ClampedText::ClampedText(QString text, int maxLines, int pixelSize, QFont::Weight weight,
                         std::optional<QColor> colour, QWidget* parent)
    : QWidget(parent),
      text_(std::move(text)),
      maxLines_(std::max(1, maxLines)),
      pixelSize_(pixelSize),
      weight_(weight) {
    colour_.set(this, colour);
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
    colour_.set(this, colour);
    update();
}

void ClampedText::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void ClampedText::setLineHeight(std::optional<double> factor) {
    lineHeight_ = factor;
    updateGeometry();
    update();
}

QFont ClampedText::textFont() const {
    QFont f = font();
    f.setPixelSize(pixelSize_);
    f.setWeight(weight_);
    return f;
}

HaloParagraph ClampedText::paragraphAt(int width) const {
    HaloParagraph p;
    p.text = text_;
    p.font = textFont();
    p.size = QSizeF(width, height());
    p.width = width;
    p.maxLines = maxLines_;
    p.alignment = alignment_;
    if (lineHeight_) {
        p.lineHeight = *lineHeight_ * pixelSize_;
    }
    p.direction = layoutDirection();
    p.locale = locale();
    return p;
}

HaloParagraph ClampedText::haloParagraph() const {
    HaloParagraph p = paragraphAt(width());
    p.colour = colour_.at(this).value_or(palette().color(QPalette::WindowText));
    p.shadows = ThemeScope::of(this)->textShadows;
    return p;
}

QStringList ClampedText::linesAt(int width) const {
    return paragraphAt(width).lines();
}

QSize ClampedText::sizeHint() const {
    // Lines are laid out in fractional pixels: a width rounded down would cut a text that fits.
    const QFontMetricsF metrics(textFont());
    // The hint is the text on one line, capped at 560: a text 900 wide asks for 560 and the height
    // of its wrapped lines.
    const int w = std::min(int(std::ceil(metrics.horizontalAdvance(text_))), 560);
    return QSize(w, heightForWidth(std::max(1, w)));
}

QSize ClampedText::minimumSizeHint() const {
    // Zero width lets a layout squeeze the text as far as it likes, while one line's height is
    // kept.
    return QSize(0,
                 lineHeight_ ? int(std::ceil(*lineHeight_ * pixelSize_)) : QFontMetrics(textFont()).height());
}

int ClampedText::heightForWidth(int width) const {
    const HaloParagraph p = paragraphAt(width);
    // An empty text still takes one line. Rounding up comes after the multiplication: three lines
    // of 18.2 make 54.6 and so 55, not three times 19.
    const int lines = std::max<qsizetype>(1, p.lines().size());
    return int(std::ceil(lines * p.lineSpacing()));
}

void ClampedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintParagraph(painter, haloParagraph(), QPointF(0, 0));
}

}  // namespace zt
