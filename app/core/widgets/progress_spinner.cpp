/*
 * Drives a looping 0-to-1 animation whose value is stored as the phase, and each new value queues
 * a repaint. Painting hands that phase to the static arc routine, which keeps no state and so also
 * serves callers without a widget. The colour is worked out afresh on each paint, from the given
 * colour if there is one and the theme otherwise.
 */
#include "core/widgets/progress_spinner.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "core/theme/theme_scope.h"

namespace zt {

ProgressSpinner::ProgressSpinner(int diameter, qreal strokeWidth, std::optional<QColor> colour,
                                 QWidget* parent)
    : QWidget(parent), strokeWidth_(strokeWidth), turn_(new QVariantAnimation(this)) {
    colour_.set(this, colour);
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    turn_->setStartValue(0.0);
    turn_->setEndValue(1.0);
    turn_->setDuration(kCycleMs);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        phase_ = value.toDouble();
        update();
    });
}

void ProgressSpinner::setColor(std::optional<QColor> colour) {
    colour_.set(this, colour);
    update();
}

QColor ProgressSpinner::effectiveColor() const {
    if (const std::optional<QColor> given = colour_.at(this)) {
        return *given;
    }
    const auto theme = ThemeScope::of(this);
    return theme->progress.color.isValid() ? theme->progress.color : theme->scheme.primary;
}

void ProgressSpinner::showEvent(QShowEvent*) {
    turn_->start();
}

void ProgressSpinner::hideEvent(QHideEvent*) {
    turn_->stop();
}

void ProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintArc(painter, QRectF(rect()), strokeWidth_, effectiveColor(), phase_);
}

void ProgressSpinner::paintArc(QPainter& painter, const QRectF& area, qreal strokeWidth, const QColor& colour,
                               double phase) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen straddles its path, so half its width is taken off each side: a 20-pixel area with a
    // stroke of 2 gives an 18-pixel box.
    const qreal inset = strokeWidth / 2;
    const QRectF box = area.adjusted(inset, inset, -inset, -inset);
    // The arc's length breathes between a short and a long sweep while the whole turns.
    const double breathe = 0.5 - 0.5 * std::cos(phase * 2 * M_PI);
    const double sweep = 30 + 240 * breathe;
    // Qt counts sixteenths of a degree anticlockwise from three o'clock, so negative angles run
    // clockwise from six o'clock. Two whole turns per cycle make phase 1 meet phase 0 without a
    // jump.
    const double start = -phase * 360 * 2 - 90;
    painter.drawArc(box, static_cast<int>(start * 16), static_cast<int>(-sweep * 16));
    painter.restore();
}

}  // namespace zt
