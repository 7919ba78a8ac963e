#include "core/widgets/flow_box.h"

#include <QEvent>
#include <algorithm>

namespace zt {

FlowBox::FlowBox(int spacing, int runSpacing, QWidget* parent)
    : QWidget(parent), spacing_(spacing), runSpacing_(runSpacing) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

FlowBox::FlowBox(int spacing, QWidget* parent) : FlowBox(spacing, spacing, parent) {}

void FlowBox::add(QWidget* child) {
    child->setParent(this);
    child->show();
    items_.append(child);
    updateGeometry();
    place(width(), true);
}

void FlowBox::setCentred(bool centred) {
    centred_ = centred;
    place(width(), true);
}

int FlowBox::place(int width, bool move) const {
    int y = 0;
    QList<QWidget*> run;
    int runWidth = 0;
    int runHeight = 0;
    const auto lay = [&] {
        int x = centred_ ? std::max(0, (width - runWidth) / 2) : 0;
        for (QWidget* child : run) {
            const QSize hint = child->sizeHint();
            if (move) {
                child->setGeometry(x, y, hint.width(), hint.height());
            }
            x += hint.width() + spacing_;
        }
    };
    for (const QPointer<QWidget>& child : items_) {
        if (!child || child->isHidden()) {
            continue;
        }
        const QSize hint = child->sizeHint();
        if (!run.isEmpty() && runWidth + spacing_ + hint.width() > width) {
            lay();
            y += runHeight + runSpacing_;
            run.clear();
            runWidth = 0;
            runHeight = 0;
        }
        runWidth += (run.isEmpty() ? 0 : spacing_) + hint.width();
        runHeight = std::max(runHeight, hint.height());
        run.append(child);
    }
    lay();
    return y + runHeight;
}

int FlowBox::heightForWidth(int width) const {
    return place(std::max(1, width), false);
}

QSize FlowBox::sizeHint() const {
    return {320, heightForWidth(320)};
}

QSize FlowBox::minimumSizeHint() const {
    // The widest child decides how narrow the box may get.
    int widest = 1;
    int tallest = 0;
    for (const QPointer<QWidget>& child : items_) {
        if (child && !child->isHidden()) {
            widest = std::max(widest, child->sizeHint().width());
            tallest = std::max(tallest, child->sizeHint().height());
        }
    }
    // Until a layout has given the box a width, one run: counted at the default width every child
    // would stand on a run of its own, and a column sized by that would start out too tall (in a
    // scroll area, with a scroll bar that then narrows it into more runs and stays).
    const int height = testAttribute(Qt::WA_Resized) ? heightForWidth(std::max(widest, width())) : tallest;
    reportedHeight_ = height;
    return {widest, height};
}

bool FlowBox::event(QEvent* event) {
    // A child that changed its size hint (or showed or hid) asks its parent for a new layout: without
    // a layout of its own the box places the runs again itself, or the child keeps its old size.
    if (event->type() == QEvent::LayoutRequest) {
        place(width(), true);
        updateGeometry();
    }
    return QWidget::event(event);
}

void FlowBox::resizeEvent(QResizeEvent*) {
    place(width(), true);
    // The least height is the runs' height at the width in effect, and the layouts above keep the
    // hint they were last given: tell them when the new width changed it, or a column laid out while
    // this box was still narrow keeps the room of its narrow runs (gaps, a needless scroll bar).
    const int reported = reportedHeight_;
    if (reported >= 0 && minimumSizeHint().height() != reported) {
        updateGeometry();
    }
}

}  // namespace zt
