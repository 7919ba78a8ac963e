/*
 * Reports to outside listeners when the view gains a child widget and when it first paints with
 * content. A paint of a view without content leaves painted_ false, so the next paint checks
 * again.
 */
#include "engine/engine_view.h"

#include <QChildEvent>

namespace zt::engine {

EngineView::EngineView(QWidget* parent) : QWidget(parent) {}

void EngineView::setAnimationsDisabled(bool disabled) {
    if (disabled == animationsDisabled_) {
        return;
    }
    // The value is stored before the signal goes out, so a slot that reads the property sees the
    // new one.
    animationsDisabled_ = disabled;
    Q_EMIT animationsDisabledChanged(disabled);
}

bool EngineView::hasContent() const {
    for (const QObject* child : children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        // A child the application has not hidden on purpose shows with the view.
        if (widget != nullptr &&
            (!widget->isHidden() || !widget->testAttribute(Qt::WA_WState_ExplicitShowHide))) {
            return true;
        }
    }
    return false;
}

void EngineView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!painted_ && hasContent()) {
        painted_ = true;
        Q_EMIT firstPaint();
    }
}

bool EngineView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // ChildAdded can arrive while the child is still under construction, so nothing beyond
    // isWidgetType() is asked of it here.
    if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(event)->child()->isWidgetType()) {
        Q_EMIT contentAdded();
    }
    return handled;
}

}  // namespace zt::engine
