/*
 * Lets rows above the composer step aside and measures whether the chat column still has room for
 * them. HiddenAboveChat wraps a content widget and can be hidden while still reporting the
 * content's height. chatColumnAbove climbs from a widget to the column with a flexible child and
 * adds up the fixed heights there; FitAboveKeyboard::fits compares that sum with the window height
 * left by the keyboard. measure turns the answer into showing or hiding, while
 * HiddenWhilePickerSearch simply follows a notifier.
 */
#include "features/chat/presentation/widgets/fit_above_keyboard.h"

#include <QBoxLayout>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "core/utils/bool_notifier.h"

namespace zt {

namespace {

bool isColumn(const QBoxLayout* layout) {
    return layout != nullptr &&
           (layout->direction() == QBoxLayout::TopToBottom || layout->direction() == QBoxLayout::BottomToTop);
}

// A widget's natural height at the width it would get: its own when shown, else what it asks for.
int naturalHeight(const QWidget* widget, int width) {
    if (widget->isVisible()) {
        return widget->height();
    }
    // A height for a width is asked for only when a width is known; otherwise the size hint has to
    // do. A widget without a layout can return a negative hint, which the next check catches.
    int height = widget->hasHeightForWidth() && width > 0 ? widget->heightForWidth(width)
                                                          : widget->sizeHint().height();
    if (height < 0) {
        height = widget->height();  // what it had when last laid out
    }
    // The layout would honour these limits too: a hint of 30 with a minimum of 48 counts as 48.
    return std::clamp(height, widget->minimumHeight(), widget->maximumHeight());
}

}  // namespace

HiddenAboveChat::HiddenAboveChat(QWidget* content, bool offstage, QWidget* parent)
    : QWidget(parent), content_(content) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (content) {
        column->addWidget(content);
    }
    setOffstage(offstage);
}

void HiddenAboveChat::setOffstage(bool offstage) {
    // Stored even when nothing can be shown yet, because event() reads it once a parent arrives.
    offstage_ = offstage;
    // A hidden widget takes no room in its layout, paints nothing and takes no input. Without a
    // parent a shown widget would become a window: it is shown once it has one.
    if (offstage) {
        hide();
    } else if (parentWidget() != nullptr) {
        show();
    }
}

// Qt hides a widget when its parent changes, so a row that should be on stage has to be shown
// again here.
bool HiddenAboveChat::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange && !offstage_ && parentWidget() != nullptr && isHidden()) {
        show();
    }
    return QWidget::event(event);
}

int HiddenAboveChat::contentHeight() const {
    if (!content_) {
        return 0;
    }
    // Wrappers can be nested, so the question goes down to the innermost content; otherwise a
    // hidden inner wrapper would answer with its own size.
    if (const auto* inner = qobject_cast<const HiddenAboveChat*>(content_.data())) {
        return inner->contentHeight();
    }
    // While hidden, this widget's own width may be out of date, so the parent's width stands in
    // for it.
    int width = isVisible() ? this->width() : 0;
    if (width <= 0 && parentWidget()) {
        width = parentWidget()->width();
    }
    return naturalHeight(content_, width);
}

std::optional<double> laidOutTop(const QWidget* box) {
    if (box == nullptr || !box->isVisible()) {
        return std::nullopt;
    }
    // Measured from the top of the window, the same frame in which fits() uses the window's
    // height.
    return double(box->mapTo(box->window(), QPoint(0, 0)).y());
}

double aboveChatHeight(const QWidget* box, bool throughHidden) {
    if (box == nullptr) {
        return 0;
    }
    if (throughHidden) {
        if (const auto* hidden = qobject_cast<const HiddenAboveChat*>(box)) {
            return hidden->contentHeight();
        }
    }
    return box->isVisible() ? box->height() : 0;
}

// Example: a column holds a 56 high header, a stretching list, a 40 high notice and the 60 high
// composer. Walking from the composer skips the list and gives fixedHeights 156 and branchHeight
// 60.
std::optional<ChatColumn> chatColumnAbove(const QWidget* box, bool throughHidden, const QWidget* stop) {
    if (box == nullptr) {
        return std::nullopt;
    }
    const QWidget* from = box;
    // from trails one step behind at, so it is the direct child of at through which the walk came.
    // The continue below still advances both.
    for (const QWidget* at = box->parentWidget(); at != nullptr && at != stop;
         from = at, at = at->parentWidget()) {
        const auto* column = qobject_cast<const QBoxLayout*>(at->layout());
        if (!isColumn(column) || !at->isVisible()) {
            continue;
        }
        double sum = 0;
        double branch = 0;
        bool anyFlexible = false;
        for (int i = 0; i < column->count(); ++i) {
            QLayoutItem* item = column->itemAt(i);
            const QWidget* child = item->widget();
            // The branch is counted by its height even if it stretches, so a column whose only
            // stretching child is the branch does not end the walk.
            const bool walkedFrom = child != nullptr && child == from;
            if (!walkedFrom && column->stretch(i) >= 1) {
                anyFlexible = true;
                continue;
            }
            double height = 0;
            if (child != nullptr) {
                height = aboveChatHeight(child, throughHidden);
            } else if (!item->isEmpty()) {
                height = item->geometry().height();
            }
            sum += height;
            if (walkedFrom) {
                branch = height;
            }
        }
        if (anyFlexible) {
            const std::optional<double> top = laidOutTop(at);
            if (!top) {
                return std::nullopt;
            }
            return ChatColumn{sum, branch, *top};
        }
    }
    return std::nullopt;
}

FitAboveKeyboard::FitAboveKeyboard(QWidget* content, double room, QWidget* parent)
    : HiddenAboveChat(content, false, parent), room_(room) {}

bool FitAboveKeyboard::fits(double inset) const {
    if (parentWidget() == nullptr) {
        return true;
    }
    // Measured through hidden rows, so this row's height is included even while it is offstage and
    // hiding it does not change the answer.
    const std::optional<ChatColumn> column = chatColumnAbove(this, true);
    if (!column) {
        return true;
    }
    // Example: top 0, fixed heights 156 and room 48 need 204. In a 500 high window an inset of 290
    // leaves 210.5 and fits, while 300 leaves 200.5 and does not.
    const double needed = column->top + column->fixedHeights + room_;
    const double available = window()->height() - inset + 0.5;
    // A comparison with a not-a-number side is false: it does not fit.
    return needed <= available;
}

void FitAboveKeyboard::measure(double inset) {
    if (parentWidget() == nullptr) {
        return;
    }
    // An unchanged inset counts as growing, so measuring again at the same inset can still hide a
    // row whose column has become taller.
    const bool grew = inset > 0 && inset >= lastInset_;
    lastInset_ = inset;
    bool hide = offstage();
    // Written as a negation so that a not-a-number inset also ends up here and shows the row.
    if (!(inset > 0)) {
        hide = false;
    } else if (grew) {
        // Once hidden, the row stays hidden while the inset is above 0, even if it would fit
        // again; this avoids flicker as the keyboard moves.
        hide = hide || !fits(inset);
    }
    if (hide != offstage()) {
        setOffstage(hide);
    }
}

void FitAboveKeyboard::showEvent(QShowEvent* event) {
    HiddenAboveChat::showEvent(event);
    // The row may be shown again in another window, so the filter moves along and the old window
    // stops reporting to it.
    if (QWidget* w = window(); w != watchedWindow_) {
        if (watchedWindow_) {
            watchedWindow_->removeEventFilter(this);
        }
        watchedWindow_ = w;
        w->installEventFilter(this);
    }
    if (!measuredOnce_) {
        measuredOnce_ = true;
        // After the first layout, so the column has its place.
        const QPointer<FitAboveKeyboard> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) {
                self->measure(0);
            }
        });
    }
}

bool FitAboveKeyboard::eventFilter(QObject* watched, QEvent* event) {
    // A desktop window has no on-screen keyboard: its bottom inset is always 0.
    if (watched == watchedWindow_ && event->type() == QEvent::Resize) {
        measure(0);
    }
    return HiddenAboveChat::eventFilter(watched, event);
}

HiddenWhilePickerSearch::HiddenWhilePickerSearch(BoolNotifier* searchOpen, QWidget* content, QWidget* parent)
    : HiddenAboveChat(content, searchOpen != nullptr && searchOpen->value(), parent) {
    if (searchOpen) {
        connect(searchOpen, &BoolNotifier::valueChanged, this, [this](bool open) { setOffstage(open); });
    }
}

}  // namespace zt
