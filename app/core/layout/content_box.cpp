/*
 * Places a single child inside a wider box so that its width stays under a cap. The content box
 * measures and places its child through the same capped width, so the height it reports matches
 * the width the child gets. The app bar wrapper derives its inset from the window's width class
 * and a cap rule, then uses that inset both to place the bar and to decide whether a band is
 * painted. Both re-place the child on a resize and on a layout request.
 */
#include "core/layout/content_box.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/layout/window_class.h"
#include "core/theme/theme_scope.h"

namespace zt {

ContentBox::ContentBox(double maxWidth, QWidget* child, QWidget* parent)
    : QWidget(parent), maxWidth_(maxWidth), child_(child) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes a layout holding the box ask heightForWidth(), so the height follows the capped width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (child_) {
        child_->setParent(this);
        // Sized before it is shown: a child shown unsized is first measured whole for a size of its own
        // (every label of a form laid out), which the box's placement then replaces anyway.
        child_->setGeometry(childRectFor(size()));
        child_->show();
    }
}

int ContentBox::childHeightAt(int width) const {
    if (!child_) {
        return 0;
    }
    const int h = child_->hasHeightForWidth() ? child_->heightForWidth(width) : child_->sizeHint().height();
    // The clamp applies limits that a size hint ignores: a bare widget hints a height of -1, and a
    // fixed height of 120 raises that to 120.
    return std::clamp(h, child_->minimumHeight(), child_->maximumHeight());
}

QRect ContentBox::childRectFor(const QSize& size) const {
    const int w = static_cast<int>(std::min<double>(maxWidth_, size.width()));
    // The division drops half pixels: a box 901 wide with a cap of 600 puts the child at 150 and
    // leaves 151 on the right.
    return QRect((size.width() - w) / 2, 0, w, size.height());
}

QSize ContentBox::sizeHint() const {
    const QSize hint = child_ ? child_->sizeHint() : QSize(0, 0);
    const int w = static_cast<int>(std::min<double>(maxWidth_, hint.width()));
    return QSize(w, childHeightAt(w));
}

QSize ContentBox::minimumSizeHint() const {
    return QSize(0, 0);
}

int ContentBox::heightForWidth(int width) const {
    return childHeightAt(static_cast<int>(std::min<double>(maxWidth_, width)));
}

void ContentBox::resizeEvent(QResizeEvent*) {
    if (child_) {
        child_->setGeometry(childRectFor(size()));
    }
}

bool ContentBox::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        // The child sits in no layout, so its changed hint arrives here as an event and has to be
        // passed up by hand. The box may keep its size and get no resize event, hence the direct
        // placement as well.
        updateGeometry();
        if (child_) {
            child_->setGeometry(childRectFor(size()));
        }
    }
    return QWidget::event(event);
}

ContentAppBar::ContentAppBar(double maxWidth, QWidget* appBar, std::optional<QColor> backgroundColor,
                             QWidget* parent)
    : ContentAppBar([maxWidth](double) { return maxWidth; }, appBar, std::move(backgroundColor), parent) {}

ContentAppBar::ContentAppBar(MaxWidthFor maxWidthFor, QWidget* appBar, std::optional<QColor> backgroundColor,
                             QWidget* parent)
    : QWidget(parent), maxWidthFor_(std::move(maxWidthFor)), appBar_(appBar) {
    background_.set(this, backgroundColor, true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (appBar_) {
        appBar_->setParent(this);
        appBar_->show();
    }
}

double ContentAppBar::maxWidth() const {
    return maxWidthFor_(windowWidthOf(this));
}

int ContentAppBar::sideInset(int width) const {
    if (!isLargeLayout(this)) {
        return 0;
    }
    // With 1401 across and a cap of 720, 340.5 floors to 340 and place() gives the bar 721. A cap
    // wider than the bar would go negative, so it stops at 0.
    return std::max(0, static_cast<int>(std::floor((width - maxWidth()) / 2)));
}

QColor ContentAppBar::bandColor() const {
    // A colour that is set but invalid counts as none and falls through to the theme.
    if (const std::optional<QColor> own = background_.at(this); own && own->isValid()) {
        return *own;
    }
    const auto theme = ThemeScope::of(this);
    if (theme->appBar.background.isValid()) {
        return theme->appBar.background;
    }
    return theme->scheme.surface;
}

QSize ContentAppBar::sizeHint() const {
    // The bar's own least and greatest size count, as a layout holding it would count them.
    return appBar_ ? QLayout::closestAcceptableSize(appBar_, appBar_->sizeHint()) : QSize(0, 0);
}

QSize ContentAppBar::minimumSizeHint() const {
    return appBar_ ? appBar_->minimumSizeHint() : QSize(0, 0);
}

void ContentAppBar::place() {
    if (!appBar_) {
        return;
    }
    const int x = sideInset(width());
    appBar_->setGeometry(x, 0, width() - 2 * x, height());
}

void ContentAppBar::resizeEvent(QResizeEvent*) {
    place();
}

void ContentAppBar::paintEvent(QPaintEvent*) {
    // Without an inset the bar covers the whole wrapper, so no band would show.
    if (sideInset(width()) == 0) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), bandColor());
}

bool ContentAppBar::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

}  // namespace zt
