/*
 * Shows a count as a pill, alone or over the corner of another widget. NoticeCount derives its
 * text, accessible name and size from the count and paints itself from the theme's tokens.
 * NoticeBadge wraps a child and gives a NoticeCount to an OverhangMark, which places the pill
 * beside the badge in the badge's parent. A new count passes from the badge to the pill first and
 * then to the overhang, so that the placement works with the new width.
 */
#include "core/widgets/notice_badge.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "core/theme/zt_tokens.h"
#include "core/widgets/overhang_mark.h"

namespace zt {

QString noticeCountText(int count) {
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

NoticeCount::NoticeCount(int count, qreal size, std::optional<QColor> ringColor, QString semanticsSuffix,
                         QWidget* parent)
    : QWidget(parent),
      count_(count),
      size_(size),
      ringColor_(ringColor),
      suffix_(std::move(semanticsSuffix)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    updateName();
}

// Resizes itself because the text, and so the width, may have changed, and a pill over a badge
// sits in no layout that would do it.
void NoticeCount::setCount(int count) {
    if (count != count_) {
        count_ = count;
        updateName();
        updateGeometry();
        resize(sizeHint());
        update();
    }
}

void NoticeCount::updateName() {
    setAccessibleName(suffix_.isEmpty() ? text() : text() + QStringLiteral(", ") + suffix_);
}

QFont NoticeCount::textFont() const {
    QFont f = font();
    // Size 16 gives 9.6, rounded to 10. The floor of 1 is there because QFont refuses a pixel size
    // of 0 or less.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size_ * 0.6))));
    f.setWeight(QFont::Bold);
    return f;
}

// The pill is never narrower than it is high. With size 16 and a ring of 2 the least side is 20: a
// text 6 wide needs 6 + 2 × 7 = 20 and gives a circle, a text 18 wide gives a pill of 32 by 20.
QSize NoticeCount::sizeHint() const {
    const qreal r = ringWidth();
    const QFontMetricsF metrics(textFont());
    const qreal minSide = size_ + 2 * r;
    const qreal w = std::max(minSide, metrics.horizontalAdvance(text()) + 2 * (5 + r));
    const qreal h = std::max(minSide, textFont().pixelSize() + 2 * r);
    return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
}

void NoticeCount::paintEvent(QPaintEvent*) {
    const ZtTokens tokens = zt(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const qreal radius = std::min(size_, box.height() / 2);
    const qreal r = ringWidth();
    painter.setPen(Qt::NoPen);
    if (ringColor_) {
        painter.setBrush(*ringColor_);
        painter.drawRoundedRect(box, radius, radius);
    }
    const QRectF inner = box.adjusted(r, r, -r, -r);
    painter.setBrush(tokens.notice());
    // The inner corner radius is smaller by the ring's width, which keeps the ring equally thick
    // around the curves: 10 outside and 8 inside for a pill 20 high.
    painter.drawRoundedRect(inner, std::max<qreal>(0, radius - r), std::max<qreal>(0, radius - r));
    painter.setFont(textFont());
    painter.setPen(tokens.onNotice());
    painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, text());
}

NoticeBadge::NoticeBadge(int count, QWidget* child, std::optional<QColor> ringColor, QWidget* parent)
    : QWidget(parent), count_(count), child_(child), pill_(new NoticeCount(count, kSize, ringColor)) {
    if (child_) {
        child_->setParent(this);
        child_->show();
    }
    overhang_ = new OverhangMark(this, pill_, [this](const QSize& anchor, const QSize& mark) {
        // In a right-to-left layout the start edge is the right one: for an anchor 24 wide and a
        // pill 20 wide, x is 24 − 12 − 20 = −8, the mirror image of 12.
        const int x =
            layoutDirection() == Qt::RightToLeft ? anchor.width() - kFromStart - mark.width() : kFromStart;
        return QPoint(x, -kAbove);
    });
    overhang_->setWanted(count_ >= 1);
    // The badge lies around its child, so it must let clicks through when the child does, or it
    // would catch them itself. The child's attribute is read just once, here.
    setAttribute(Qt::WA_TransparentForMouseEvents,
                 child_ && child_->testAttribute(Qt::WA_TransparentForMouseEvents));
}

void NoticeBadge::setCount(int count) {
    // The pill takes the count before setWanted(), which places it again by its size hint; in the
    // other order a right-to-left pill would be placed by its former width.
    count_ = count;
    pill_->setCount(count);
    overhang_->setWanted(count >= 1);
}

QSize NoticeBadge::sizeHint() const {
    return child_ ? child_->sizeHint() : QSize(0, 0);
}

void NoticeBadge::resizeEvent(QResizeEvent*) {
    if (child_) {
        child_->setGeometry(rect());
    }
}

}  // namespace zt
