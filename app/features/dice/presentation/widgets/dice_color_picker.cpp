#include "features/dice/presentation/widgets/dice_color_picker.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace zt {

DiceColorPicker::DiceColorPicker(QColor colour, std::function<void(const QColor&)> onChanged, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("dice-color-picker"));
    const QColor hsv = colour.toHsv();
    hue_ = std::max<qreal>(0, hsv.hsvHueF());
    saturation_ = hsv.hsvSaturationF();
    value_ = hsv.valueF();
    setMinimumHeight(kAreaHeight + kGap + kHueHeight);
}

QColor DiceColorPicker::color() const {
    return QColor::fromHsvF(float(hue_), float(saturation_), float(value_));
}

QRect DiceColorPicker::area() const {
    return {0, 0, width(), kAreaHeight};
}

QRect DiceColorPicker::strip() const {
    return {0, kAreaHeight + kGap, width(), kHueHeight};
}

void DiceColorPicker::pickAt(const QPoint& point) {
    const qreal across = std::clamp(qreal(point.x()) / std::max(1, width() - 1), 0.0, 1.0);
    if (draggingHue_ || strip().contains(point)) {
        hue_ = std::min<qreal>(across, 0.9999);
    } else {
        saturation_ = across;
        value_ = 1.0 - std::clamp(qreal(point.y()) / (kAreaHeight - 1), 0.0, 1.0);
    }
    update();
    if (onChanged_) {
        onChanged_(color());
    }
}

void DiceColorPicker::mousePressEvent(QMouseEvent* event) {
    draggingHue_ = strip().contains(event->position().toPoint());
    pickAt(event->position().toPoint());
}

void DiceColorPicker::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        pickAt(event->position().toPoint());
    }
}

void DiceColorPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = area();
    QLinearGradient across(box.topLeft(), box.topRight());
    across.setColorAt(0, Qt::white);
    across.setColorAt(1, QColor::fromHsvF(float(hue_), 1, 1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(across);
    painter.drawRoundedRect(box, 8, 8);
    QLinearGradient down(box.topLeft(), box.bottomLeft());
    down.setColorAt(0, QColor(0, 0, 0, 0));
    down.setColorAt(1, Qt::black);
    painter.setBrush(down);
    painter.drawRoundedRect(box, 8, 8);
    const QPointF mark(box.left() + saturation_ * box.width(), box.top() + (1 - value_) * box.height());
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawEllipse(mark, 7, 7);

    const QRectF hues = strip();
    QLinearGradient rainbow(hues.topLeft(), hues.topRight());
    for (int i = 0; i <= 6; ++i) {
        rainbow.setColorAt(i / 6.0, QColor::fromHsvF(std::min(0.9999f, float(i / 6.0)), 1, 1));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(rainbow);
    painter.drawRoundedRect(hues, kHueHeight / 2.0, kHueHeight / 2.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawEllipse(QPointF(hues.left() + hue_ * hues.width(), hues.center().y()), 8, 8);
}

}  // namespace zt
