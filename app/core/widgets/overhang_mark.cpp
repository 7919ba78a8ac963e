/*
 * Keeps a mark widget placed over an anchor by watching the anchor's events. Each relevant event,
 * and each call of setWanted(), ends in follow(), which works out parent, size, position,
 * visibility and stacking afresh, so no step depends on an earlier one.
 */
#include "core/widgets/overhang_mark.h"

#include <QEvent>

namespace zt {

OverhangMark::OverhangMark(QWidget* anchor, QWidget* mark, Placement place)
    : QObject(anchor), anchor_(anchor), mark_(mark), place_(std::move(place)) {
    mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark_->hide();
    anchor_->installEventFilter(this);
    follow();
}

OverhangMark::~OverhangMark() {
    // The mark's Qt parent is the anchor's parent, which may have deleted it already; the guarded
    // pointer is null then and the delete does nothing.
    delete mark_.data();
}

void OverhangMark::setWanted(bool wanted) {
    wanted_ = wanted;
    follow();
}

void OverhangMark::follow() {
    if (!anchor_ || !mark_) {
        return;
    }
    QWidget* parent = anchor_->parentWidget();
    if (!parent) {
        // Without a parent the mark would be a window of its own, so it stays hidden until a
        // ParentChange event brings it back here.
        mark_->setParent(nullptr);
        mark_->hide();
        return;
    }
    if (mark_->parentWidget() != parent) {
        mark_->setParent(parent);
    }
    mark_->resize(mark_->sizeHint());
    // The placement is in the anchor's coordinates and the move in the parent's: an anchor at
    // (100, 20) with a placement of (12, −8) puts the mark at (112, 12).
    mark_->move(anchor_->pos() + place_(anchor_->size(), mark_->size()));
    // Tests isHidden() and not isVisible(), which is false for everything until the window shows;
    // the mark is thus ready to appear together with its parent.
    const bool shown = wanted_ && !anchor_->isHidden();
    mark_->setVisible(shown);
    if (shown) {
        mark_->raise();
    }
}

bool OverhangMark::eventFilter(QObject* watched, QEvent* event) {
    if (watched == anchor_) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            // Sent even while the parent is not shown yet, when Show and Hide are not: an anchor hidden
            // before its window first shows must take its mark along.
            case QEvent::ShowToParent:
            case QEvent::HideToParent:
            case QEvent::ParentChange:
            case QEvent::ZOrderChange:
            case QEvent::LayoutDirectionChange:
                follow();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace zt
