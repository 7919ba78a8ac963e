/*
 * Tells one child to hold still while the scope's scrolling flag is up. The flag is looked up on
 * construction and again on each show or change of parent, since either can bring the wrapper
 * under another scope. From then on the flag's signal drives the child.
 */
#include "core/layout/hold_while_scrolling.h"

#include <QEvent>
#include <QLabel>
#include <QMovie>

#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/utils/bool_notifier.h"

namespace zt {

HoldableAnimation::~HoldableAnimation() = default;

HoldWhileScrolling::HoldWhileScrolling(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
    if (child_) {
        child_->setParent(this);
        child_->show();
    }
    findScope();
}

void HoldWhileScrolling::findScope() {
    const BoolNotifier* flag = CosmeticClockScope::scrollingOf(this);
    // Showing the wrapper again under the same scope stops here, so the child gets no repeated
    // call.
    if (flag == scrolling_) {
        return;
    }
    // The old connection goes first, or two scopes would both drive the child.
    disconnect(watch_);
    scrolling_ = flag;
    if (flag) {
        watch_ = connect(flag, &BoolNotifier::valueChanged, this, &HoldWhileScrolling::apply);
    }
    // The signal reports later changes only, so the present value is applied at once; with no
    // scope the child is released.
    apply(flag && flag->value());
}

void HoldWhileScrolling::apply(bool scrolling) {
    held_ = scrolling;
    if (!child_) {
        return;
    }
    if (auto* holdable = dynamic_cast<HoldableAnimation*>(child_.data())) {
        holdable->setHeld(scrolling);
    } else if (auto* label = qobject_cast<QLabel*>(child_.data()); label && label->movie()) {
        label->movie()->setPaused(scrolling);
    }
}

QSize HoldWhileScrolling::sizeHint() const {
    return child_ ? child_->sizeHint() : QSize(0, 0);
}

bool HoldWhileScrolling::hasHeightForWidth() const {
    return child_ && child_->hasHeightForWidth();
}

int HoldWhileScrolling::heightForWidth(int width) const {
    return child_ ? child_->heightForWidth(width) : 0;
}

void HoldWhileScrolling::resizeEvent(QResizeEvent*) {
    if (child_) {
        child_->setGeometry(rect());
    }
}

bool HoldWhileScrolling::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        findScope();
    }
    return QWidget::event(event);
}

}  // namespace zt
