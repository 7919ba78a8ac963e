/*
 * Shapes and places a popup menu and turns a click on one of its rows into the row's action. The
 * row finds its menu as its parent widget, closes it first and triggers afterwards.
 */
#include "features/chat/presentation/widgets/rounded_menu.h"

#include <QAction>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/theme/theme_scope.h"

namespace zt {

RoundedMenu::RoundedMenu(const QString& name, QWidget* owner) : QMenu(owner) {
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlag(Qt::NoDropShadowWindowHint);
    setPalette(owner->palette());
}

void RoundedMenu::popupUnder(QWidget* anchor) {
    // A 200 wide menu under a 40 wide anchor starts at x = -160, which lines up the right edges.
    popup(anchor->mapToGlobal(QPoint(anchor->width() - sizeHint().width(), anchor->height())));
}

void RoundedMenu::resizeEvent(QResizeEvent* event) {
    QMenu::resizeEvent(event);
    const qreal radius = ThemeScope::of(this)->popupMenu.radius;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    // The mask has a fixed size, so it is rebuilt on each resize.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

MenuActionRow::MenuActionRow(QAction* action, QWidget* parent) : QWidget(parent), action_(action) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(48);
}

void MenuActionRow::paintEvent(QPaintEvent*) {
    if (!underMouse()) {
        return;
    }
    QPainter painter(this);
    QColor hover = ThemeScope::of(this)->scheme.onSurface;
    hover.setAlphaF(0.08);
    painter.fillRect(rect(), hover);
}

void MenuActionRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_) {
        // Closing deletes the menu later, from the event loop, so an action it owns can still be
        // triggered below.
        QAction* action = action_;
        if (auto* menu = qobject_cast<QMenu*>(parentWidget())) {
            menu->close();
        }
        action->trigger();
    }
}

}  // namespace zt
