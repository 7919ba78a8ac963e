/*
 * Paints the registry's flying rows on a widget laid over the chat body. A registry change asks
 * for a repaint, and so does a motion frame while the registry has targets; paintEvent then walks
 * the targets and draws those that qualify. An event filter on the body keeps the layer's size and
 * stacking in step with it.
 */
#include "features/chat/presentation/motion/send_flight_layer.h"

#include <QChildEvent>
#include <QEvent>
#include <QPainter>

#include "features/chat/presentation/motion/chat_motion.h"
#include "features/chat/presentation/motion/flight_registry.h"

namespace zt {

SendFlightLayer::SendFlightLayer(ChatMotion& motion, QWidget* body) : QWidget(body), motion_(&motion) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    if (body) {
        body->installEventFilter(this);
        setGeometry(body->rect());
    }
    raise();
    connect(&motion.flights(), &FlightRegistry::changed, this, [this] { update(); });
    connect(&motion, &ChatMotion::frame, this, [this] {
        if (motion_ && !motion_->flights().isEmpty()) {
            update();
        }
    });
}

SendFlightLayer::~SendFlightLayer() = default;

bool SendFlightLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        } else if (event->type() == QEvent::ChildAdded) {
            // A widget added to the body later must not cover the flights.
            follow();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SendFlightLayer::follow() {
    // Queued because ChildAdded can arrive while the new child is still being constructed; the
    // raise runs once control is back in the event loop.
    QMetaObject::invokeMethod(
        this, [this] { raise(); }, Qt::QueuedConnection);
}

void SendFlightLayer::paintEvent(QPaintEvent*) {
    if (!motion_ || motion_->flights().isEmpty()) {
        return;
    }
    QPainter painter(this);
    QWidget* top = window();
    const QPoint here = mapTo(top, QPoint(0, 0));
    for (const FlightTarget* target : motion_->flights().targets()) {
        // mapTo() needs an ancestor, so a host in another window is skipped before its position is
        // mapped. Both positions are in window coordinates: a host at (10, 50) and a layer at (0,
        // 20) give a shift of (10, 30).
        if (!target->hidden() || !target->hasFlying() || !target->isLaidOut() ||
            target->host()->window() != top) {
            continue;
        }
        painter.save();
        painter.translate(QPointF(target->host()->mapTo(top, QPoint(0, 0)) - here));
        target->paintFlying(painter);
        painter.restore();
        ++painted_;
    }
}

}  // namespace zt
