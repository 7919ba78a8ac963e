/*
 * Paints a round badge with a glyph and keeps it in the bottom end corner of a picture. The
 * painting and the corner arithmetic are free functions, so rows that draw themselves get the same
 * look as the widgets. The frame widget lays its child over its full area and places the badge
 * again whenever its size or the text direction changes.
 */
#include "core/images/generated_mark.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

#include "core/widgets/glyphs.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"

namespace zt {

void paintGeneratedMark(QPainter& painter, const QRectF& box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.5));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.35), 0.5));
    // Drawn in by half the 0.5 pen width, so the ring stays inside the box.
    painter.drawEllipse(box.adjusted(0.25, 0.25, -0.25, -0.25));
    const double icon = 0.6 * box.width();
    paintGlyph(painter, Glyph::autoAwesome,
               QRectF(box.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), Qt::white);
    painter.restore();
}

// For a 200 × 100 picture at the origin with side 22 and inset 6, the box starts at x = 172
// (right-to-left: 6) and y = 72.
QRectF generatedMarkBox(const QRectF& picture, double side, double inset, Qt::LayoutDirection direction) {
    const double x = direction == Qt::RightToLeft ? picture.left() + inset : picture.right() - inset - side;
    return QRectF(x, picture.bottom() - inset - side, side, side);
}

GeneratedMark::GeneratedMark(double side, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("generated-mark"));
    setFixedSize(QSize(std::ceil(side), std::ceil(side)));
    // Presses on the mark go through to the picture below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GeneratedMark::showEvent(QShowEvent*) {
    // Named once it stands under the screen's catalogue (it may be built before it has a parent).
    if (LocalizationScope::nearest(this)) {
        setAccessibleName(AppLocalizations::of(this).chatPictureGenerated());
    }
}

void GeneratedMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintGeneratedMark(painter, QRectF(rect()));
}

GeneratedMarked::GeneratedMarked(QWidget* child, double side, double inset, QWidget* parent)
    : QWidget(parent), child_(child), side_(side), inset_(inset) {
    child_->setParent(this);
    mark_ = new GeneratedMark(side, this);
    resize(child_->sizeHint());
    place();
}

QSize GeneratedMarked::sizeHint() const {
    return child_->sizeHint();
}

void GeneratedMarked::resizeEvent(QResizeEvent*) {
    place();
}

void GeneratedMarked::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange) {
        // A change of direction moves the mark to the other corner without any resize, so
        // resizeEvent would not catch it.
        place();
    }
    QWidget::changeEvent(event);
}

void GeneratedMarked::place() {
    child_->setGeometry(rect());
    mark_->setGeometry(generatedMarkBox(QRectF(rect()), side_, inset_, layoutDirection()).toRect());
    // Keeps the mark above the child, which fills the whole frame.
    mark_->raise();
}

}  // namespace zt
