#include "engine/engine_view.h"

namespace zt::engine {

EngineView::EngineView(QWidget* parent) : QWidget(parent) {}

void EngineView::setAnimationsDisabled(bool disabled) {
    if (disabled == animationsDisabled_) {
        return;
    }
    animationsDisabled_ = disabled;
    Q_EMIT animationsDisabledChanged(disabled);
}

void EngineView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!painted_) {
        painted_ = true;
        Q_EMIT firstPaint();
    }
}

}  // namespace zt::engine
