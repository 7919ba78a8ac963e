/*
 * Funnels mouse, keyboard and assistive presses into `tap()`, which runs the stored callback.
 * Whether that callback is set decides the cursor, the focus policy, the accessible role and the
 * offered actions, so `setTap` changes them all together. The constructor also registers the
 * factory through which Qt finds the card's accessible interface.
 */
#include "core/widgets/card_button.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <mutex>

namespace zt {

namespace {

// One element without children: a button while the card has a tap.
class CardButtonInterface : public QAccessibleWidget {
public:
    explicit CardButtonInterface(CardButton* card) : QAccessibleWidget(card, QAccessible::Button) {}

    CardButton* card() const { return static_cast<CardButton*>(widget()); }

    QAccessible::Role role() const override {
        return card()->tappable() ? QAccessible::Button : QAccessible::Grouping;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (card()->tappable()) {
            names.prepend(pressAction());
        }
        return names;
    }
    void doAction(const QString& name) override {
        if (name == pressAction() && card()->tappable()) {
            card()->tap();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

// Qt asks with the object's class name and then with those of its base classes, so a subclass with
// its own meta-object still arrives here under the base's name. Null lets Qt go on looking.
QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className == QLatin1String("zt::CardButton") && object && object->isWidgetType()) {
        return new CardButtonInterface(static_cast<CardButton*>(object));
    }
    return nullptr;
}

void installFactory() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(factory); });
}

}  // namespace

CardButton::CardButton(std::function<void()> onTap, QWidget* parent) : QWidget(parent) {
    installFactory();
    setTap(std::move(onTap));
}

void CardButton::setTap(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
    if (onTap_) {
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the card, but a click does not pull the keyboard focus onto it.
        setFocusPolicy(Qt::TabFocus);
    } else {
        unsetCursor();
        setFocusPolicy(Qt::NoFocus);
    }
}

void CardButton::tap() {
    if (onTap_) {
        // A copy: the tap may rebuild the page and take this card away.
        const auto run = onTap_;
        run();
    }
}

void CardButton::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that took the press, even with the pointer elsewhere, so
    // the rectangle is checked: a press dragged off the card is given up.
    if (event->button() == Qt::LeftButton && onTap_ && rect().contains(event->position().toPoint())) {
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CardButton::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Repeats of a held key are left out, so holding Enter taps once.
    if (onTap_ && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
        !event->isAutoRepeat()) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace zt
