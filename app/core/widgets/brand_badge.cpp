/*
 * Paints the gradient square first and then lends the same painter to the caller's mark, which
 * therefore starts with antialiasing on, no pen and the gradient as its brush.
 */
#include "core/widgets/brand_badge.h"

#include <QPainter>

#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"

namespace zt {

BrandBadge::BrandBadge(int side, qreal cornerRadius, DrawMark drawMark, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius), drawMark_(std::move(drawMark)) {
    setFixedSize(side, side);
}

void BrandBadge::paintEvent(QPaintEvent*) {
    const ZtTokens tokens = zt(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF box(rect());
    painter.setBrush(tokens.brandGradient(box));
    const qreal radius = tokens.borderRadius(cornerRadius_);
    painter.drawRoundedRect(box, radius, radius);
    // An empty function leaves the bare square; calling it unchecked would throw
    // `std::bad_function_call`.
    if (drawMark_) {
        drawMark_(painter, tokens);
    }
}

}  // namespace zt
