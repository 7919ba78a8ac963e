/*
 * Paints a filled circle, with an optional ring around it, in a widget fixed to a whole-pixel
 * square that lets mouse events through. The fixed size, the size hint and the painting all start
 * from the same diameter, so they agree.
 */
#include "core/theme/notice_dot.h"

#include <QPainter>
#include <cmath>

#include "core/theme/zt_tokens.h"

namespace zt {

NoticeDot::NoticeDot(qreal size, std::optional<QColor> color, std::optional<QColor> ringColor,
                     qreal ringWidth, QString semanticLabel, QWidget* parent)
    : QWidget(parent), size_(size), color_(color), ringColor_(ringColor), ringWidth_(ringWidth) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!semanticLabel.isEmpty()) {
        setAccessibleName(semanticLabel);
    }
    // Rounded up so the edge is not cut: size 7.5 with a ring of 2 is 11.5 across and gets 12
    // pixels.
    const int side = int(std::ceil(diameter()));
    setFixedSize(side, side);
}

qreal NoticeDot::diameter() const {
    return size_ + 2 * (ringColor_ ? ringWidth_ : 0);
}

QColor NoticeDot::fillColor() const {
    return color_ ? *color_ : zt(this).notice();
}

QSize NoticeDot::sizeHint() const {
    const int side = int(std::ceil(diameter()));
    return QSize(side, side);
}

void NoticeDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal d = diameter();
    // Centred, since the rounding can leave a margin: 0.25 on each side for 11.5 in 12.
    const QRectF circle((width() - d) / 2, (height() - d) / 2, d, d);
    if (ringColor_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*ringColor_);
        painter.drawEllipse(circle);
        painter.setBrush(fillColor());
        // Drawn over the ring's full disc; the inset brings the diameter back to `size_`.
        painter.drawEllipse(circle.adjusted(ringWidth_, ringWidth_, -ringWidth_, -ringWidth_));
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawEllipse(circle);
}

}  // namespace zt
