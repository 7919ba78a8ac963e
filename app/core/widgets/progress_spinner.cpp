#include "core/widgets/progress_spinner.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "core/theme/theme_scope.h"

namespace zt {

namespace {
constexpr int kCycleMs = 1333;
}

ProgressSpinner::ProgressSpinner(int diameter, qreal strokeWidth, std::optional<QColor> colour,
                                 QWidget* parent)
    : QWidget(parent), strokeWidth_(strokeWidth), colour_(colour), turn_(new QVariantAnimation(this)) {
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

QColor ProgressSpinner::effectiveColor() const {
    if (colour_) {
        return *colour_;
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
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(effectiveColor(), strokeWidth_);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const qreal inset = strokeWidth_ / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // The arc's length breathes between a short and a long sweep while the whole turns.
    const double breathe = 0.5 - 0.5 * std::cos(phase_ * 2 * M_PI);
    const double sweep = 30 + 240 * breathe;
    const double start = -phase_ * 360 * 2 - 90;
    painter.drawArc(box, static_cast<int>(start * 16), static_cast<int>(-sweep * 16));
}

}  // namespace zt
