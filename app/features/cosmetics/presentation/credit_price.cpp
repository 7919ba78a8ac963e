/*
 * Draws a number beside a 13 px diamond glyph and asks for just the room the two take. sizeHint()
 * and paintEvent() share labelFont() and the two constants, so a change to the drawing has to be
 * matched in the measuring or the digits are cut off.
 */
#include "features/cosmetics/presentation/credit_price.h"

#include <QPainter>

#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"

namespace zt {

namespace {
constexpr int kDiamond = 13;
constexpr int kGap = 3;
}  // namespace

CreditPrice::CreditPrice(int credits, QWidget* parent) : QWidget(parent), credits_(credits) {
    setObjectName(QStringLiteral("credit-price"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString::number(credits_));
}

QFont CreditPrice::labelFont() const {
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    f.setWeight(QFont::Bold);
    return f;
}

QSize CreditPrice::sizeHint() const {
    const QFontMetrics metrics(labelFont());
    // Digits that measure 20 px give a width of 13 + 3 + 20 = 36 px.
    return QSize(kDiamond + kGap + metrics.horizontalAdvance(QString::number(credits_)),
                 std::max(kDiamond, metrics.height()));
}

void CreditPrice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = zt(this).colors.primary;
    // Centres the glyph by height: in a widget 17 px high it starts at y = (17 - 13) / 2 = 2.
    paintGlyph(painter, Glyph::diamondOutline, QRectF(0, (height() - kDiamond) / 2.0, kDiamond, kDiamond),
               primary);
    painter.setFont(labelFont());
    painter.setPen(primary);
    painter.drawText(QRect(kDiamond + kGap, 0, width() - kDiamond - kGap, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, QString::number(credits_));
}

}  // namespace zt
