/*
 * Turns an entrance's progress and spring value into a look, and the look into a slot height and a
 * row position. MessageEntrance::layout joins these calculations, stores the result and hands the
 * same box and scale to its flight target. Its paint() works from what the last layout stored, so
 * layout has to run first in a frame. EntranceRows keeps one such object per painted row that is
 * entering, and drops it at the first height query or paint that finds no entrance.
 */
#include "features/chat/presentation/motion/message_entrance.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTransform>
#include <QWidget>
#include <algorithm>

namespace zt {

PopLook PopLook::at(const SpringCurve& curve, double progress) {
    PopLook look;
    look.grow = curve.transform(std::clamp(progress / 0.7, 0.0, 1.0));
    // Scale and fade run on their own time q, which starts at progress 0.15. At progress 0.3, q is
    // 0.15 / 0.85 ≈ 0.176 and the opacity 0.176 / 0.18 ≈ 0.98.
    const double q = std::clamp((progress - 0.15) / 0.85, 0.0, 1.0);
    look.scale = 0.5 + 0.5 * curve.transform(q);
    look.opacity = std::clamp(q / 0.18, 0.0, 1.0);
    return look;
}

EntranceLook EntranceLook::of(const Entrance& entrance, bool mine, double progress, double value) {
    // Limits the spring's overshoot: 1.3 becomes 1.2, which gives a sent row the scale 0.9 + 0.12
    // = 1.02. A received row ignores this value and runs the entrance's curve on progress instead.
    const double c = std::clamp(value, 0.0, 1.2);
    EntranceLook look;
    switch (entrance.kind) {
        case EntranceKind::sent:
            look.value = c;
            look.scale = 0.9 + 0.1 * c;
            look.alignment = Qt::AlignBottom | Qt::AlignRight;
            look.opacity = entrance.flies ? 1.0 : std::clamp(progress / 0.2, 0.0, 1.0);
            break;
        case EntranceKind::received: {
            const PopLook pop = PopLook::at(entrance.curve, progress);
            look.value = pop.grow;
            look.anchorBottom = true;
            look.scale = pop.scale;
            look.alignment = Qt::AlignBottom | (mine ? Qt::AlignRight : Qt::AlignLeft);
            look.opacity = pop.opacity;
            break;
        }
        case EntranceKind::fromTyping:
            look.value = c;
            look.fromHeight = entrance.fromHeight;
            look.alignment = Qt::AlignTop | Qt::AlignLeft;
            break;
        case EntranceKind::line:
            // Clamped again, to 1, so a line's slot does not overshoot the row's height as the
            // other kinds may.
            look.value = std::clamp(c, 0.0, 1.0);
            look.anchorBottom = true;
            look.opacity = std::clamp((progress - 0.2) / 0.6, 0.0, 1.0);
            break;
    }
    return look;
}

EntranceAlign::Box EntranceAlign::layout(double childHeight, double minHeight, double maxHeight) const {
    // Growing from 94 to a row of 60 at value 0.5 gives 94 + (60 − 94) × 0.5 = 77, so the slot may
    // also shrink.
    const double target =
        fromHeight ? *fromHeight + (childHeight - *fromHeight) * value : value * childHeight;
    Box box;
    // std::clamp needs an upper bound no lower than the lower one, so minHeight wins when
    // maxHeight is smaller.
    box.height = std::clamp(std::max(0.0, target), minHeight, std::max(minHeight, maxHeight));
    box.childY = anchorBottom ? box.height - childHeight : 0.0;
    return box;
}

QPointF alignedPoint(const QRectF& box, Qt::Alignment alignment) {
    double x = box.center().x();
    double y = box.center().y();
    // An axis that names no edge keeps the centre.
    if (alignment & Qt::AlignLeft) {
        x = box.left();
    } else if (alignment & Qt::AlignRight) {
        x = box.right();
    }
    if (alignment & Qt::AlignTop) {
        y = box.top();
    } else if (alignment & Qt::AlignBottom) {
        y = box.bottom();
    }
    return {x, y};
}

EntranceClock EntranceClock::read(const ChatMotion& motion, const QString& rowKey) {
    EntranceClock clock;
    clock.entrance = motion.entranceFor(rowKey);
    if (clock.entrance) {
        // One clock reading serves both, so progress and value belong to the same moment.
        const MotionTime now = motion.now();
        clock.progress = clock.entrance->progressAt(now);
        clock.value = clock.entrance->valueAt(now);
    }
    return clock;
}

MessageEntrance::MessageEntrance(ChatMotion& motion, QString rowKey, bool mine)
    : motion_(motion), mine_(mine), target_(motion.flights(), std::move(rowKey)) {}

void MessageEntrance::setRowKey(const QString& rowKey) {
    target_.setRowKey(rowKey);
}

EntranceAlign::Box MessageEntrance::layout(QWidget* host, const QPointF& topLeft, double width,
                                           double rowHeight) {
    // Arming comes before the entrance is read, so the first frame shows it at its start.
    motion_.arm(target_.rowKey());
    const std::optional<Entrance> entrance = motion_.entranceFor(target_.rowKey());
    if (entrance) {
        const MotionTime now = motion_.now();
        look_ = EntranceLook::of(*entrance, mine_, entrance->progressAt(now), entrance->valueAt(now));
    } else {
        look_ = EntranceLook::resting();
    }
    const EntranceAlign align{look_.value, look_.fromHeight, look_.anchorBottom};
    const EntranceAlign::Box box = align.layout(rowHeight);
    rowBox_ = QRectF(topLeft.x(), topLeft.y() + box.childY, width, rowHeight);

    const bool flies = entrance && entrance->flies;
    // The place is set before the target can enter the registry, so it enters with this frame's
    // box. Without content a flying row is marked hidden but not entered, and nothing paints it.
    target_.setPlace(host, rowBox_, look_.scale, alignedPoint(rowBox_, look_.alignment));
    target_.setFlying(flies ? content_ : Painter());
    target_.setHidden(flies);
    return box;
}

QRectF MessageEntrance::paintedBox() const {
    if (look_.scale == 1.0) {
        return rowBox_;
    }
    const QPointF origin = alignedPoint(rowBox_, look_.alignment);
    QTransform t;
    t.translate(origin.x(), origin.y());
    t.scale(look_.scale, look_.scale);
    t.translate(-origin.x(), -origin.y());
    // Uses the same transform as paint(). At scale 1.02 a row 300 wide paints 306, so rowBox_
    // alone would be too small a repaint region.
    return t.mapRect(rowBox_);
}

void MessageEntrance::paint(QPainter& painter) const {
    if (!content_ || target_.hidden() || look_.opacity <= 0) {
        return;
    }
    painter.save();
    if (look_.scale != 1.0) {
        const QPointF origin = alignedPoint(rowBox_, look_.alignment);
        painter.translate(origin);
        painter.scale(look_.scale, look_.scale);
        painter.translate(-origin);
    }
    // Multiplied, so an opacity the caller has already set on the painter still counts.
    painter.setOpacity(painter.opacity() * look_.opacity);
    content_(painter, rowBox_);
    painter.restore();
}

MessageEntrance& EntranceRows::entranceOf(const QString& key, bool mine) {
    auto it = rows_.find(key);
    if (it == rows_.end()) {
        it = rows_.insert(key, std::make_shared<MessageEntrance>(motion_, key, mine));
    }
    (*it)->setMine(mine);
    return **it;
}

double EntranceRows::shownHeight(const QString& key, bool mine, double rowHeight, qint64 nowMs) {
    motion_.arm(key);
    const std::optional<Entrance> entrance = motion_.entranceFor(key);
    if (!entrance) {
        // Dropping the object also destroys its flight target, which leaves the registry.
        rows_.remove(key);
        return rowHeight;
    }
    // The look is taken at the caller's nowMs, not at motion_.now() as in MessageEntrance::layout.
    const MotionTime now = motion_.timeAt(nowMs);
    const EntranceLook look =
        EntranceLook::of(*entrance, mine, entrance->progressAt(now), entrance->valueAt(now));
    return EntranceAlign{look.value, look.fromHeight, look.anchorBottom}.layout(rowHeight).height;
}

void EntranceRows::paint(QPainter& painter, const QString& key, bool mine, double width, double rowHeight,
                         const MessageEntrance::Painter& content) {
    if (!motion_.entranceFor(key)) {
        rows_.remove(key);
        if (content) {
            content(painter, QRectF(0, 0, width, rowHeight));
        }
        return;
    }
    MessageEntrance& entrance = entranceOf(key, mine);
    entrance.setContent(content);
    // Lay the row out in the coordinates of the widget being painted (the list's viewport), so the flight
    // layer finds it there, then paint it in those coordinates.
    auto* host = dynamic_cast<QWidget*>(painter.device());
    const QTransform toDevice = painter.transform();
    // If the painter's device is not a QWidget, host is null and the target's isLaidOut() stays
    // false.
    entrance.layout(host, toDevice.map(QPointF(0, 0)), width, rowHeight);
    painter.save();
    // rowBox_ already includes the painter's shift, so that shift is cancelled here. With the
    // painter at (0, 480), the row would otherwise be painted at 960.
    painter.setTransform(QTransform::fromTranslate(toDevice.dx(), toDevice.dy()).inverted() * toDevice);
    entrance.paint(painter);
    painter.restore();
}

}  // namespace zt
