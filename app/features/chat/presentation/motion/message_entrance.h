#pragma once
// How an entering row looks at one moment, and the per-row helper that plays it inside the painted list.
//
//     MessageEntrance entrance(motion, motion.keyFor(message), mine);   // kept with the row
//     entrance.setContent(paintRow);                                    // the row's own painter
//     // each layout of the row (every motion frame while it enters):
//     const EntranceAlign::Box slot = entrance.layout(viewport, rowTopLeft, width, rowHeight);
//     // paint, from a const context:
//     entrance.paint(painter);
//
// The look is a pure function of the entrance's progress and spring value (`EntranceLook.of`, with
// `PopLook.at` for received messages): the row's slot grows from 0 (or from the typing row's height) to the
// row's height, the row scales about a fixed point and fades. A sent bubble that flies is not painted by
// the list at all: its `FlightTarget` is entered in the motion's registry and the send flight layer paints
// the copy above the list and the composer, where the row is.
//
// The first layout of a row that has an entrance arms it (the entrance's time starts at the row's first
// frame); `EntranceClock` reads the same entrance without arming it, for parts of a row (avatar, bubble)
// that follow the entrance.

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "features/chat/presentation/motion/chat_motion.h"
#include "features/chat/presentation/motion/flight_registry.h"

class QPainter;
class QWidget;

namespace zt {

struct PopLook {
    double grow = 1;
    double scale = 1;
    double opacity = 1;

    // Full height at 70 % of the time; invisible and at half size for the first 15 %; opaque from 30.3 %.
    static PopLook at(const SpringCurve& curve, double progress);

    bool operator==(const PopLook&) const = default;
};

struct EntranceLook {
    double value = 1;                  // the slot's height factor
    std::optional<double> fromHeight;  // the height the slot grows from instead of 0
    bool anchorBottom = false;         // the row hangs from the bottom of its slot
    double scale = 1;
    Qt::Alignment alignment = Qt::AlignCenter;  // the fixed point of the scale
    double opacity = 1;

    static EntranceLook resting() { return EntranceLook{}; }
    // The look of `entrance` at `progress` with the spring `value` there; `mine`: the row is the user's own.
    static EntranceLook of(const Entrance& entrance, bool mine, double progress, double value);

    bool operator==(const EntranceLook&) const = default;
};

// The growing slot of an entering row. The row is never clipped: while the slot grows it may reach past it.
struct EntranceAlign {
    double value = 1;
    std::optional<double> fromHeight;
    bool anchorBottom = false;

    struct Box {
        double height = 0;  // the slot's height
        double childY = 0;  // the row's top inside the slot
    };
    // value × h (or fromHeight + (h − fromHeight) × value), at least 0, within minHeight..maxHeight; the row
    // sits at the top, or with its bottom on the slot's bottom when anchorBottom.
    Box layout(double childHeight, double minHeight = 0,
               double maxHeight = std::numeric_limits<double>::infinity()) const;
};

// The point of `box` that `alignment` names (its centre for Qt::AlignCenter).
QPointF alignedPoint(const QRectF& box, Qt::Alignment alignment);

// What a row part sees of its entrance: none with progress 1 and value 1 when nothing plays.
struct EntranceClock {
    std::optional<Entrance> entrance;
    double progress = 1;
    double value = 1;

    static EntranceClock read(const ChatMotion& motion, const QString& rowKey);
};

class MessageEntrance {
public:
    // Paints the row into its box (the row's own box: width × its laid-out height).
    using Painter = FlightTarget::Painter;

    MessageEntrance(ChatMotion& motion, QString rowKey, bool mine);

    const QString& rowKey() const { return target_.rowKey(); }
    // A recycled row: the entrance of the new key plays from its own start.
    void setRowKey(const QString& rowKey);
    void setMine(bool mine) { mine_ = mine; }
    void setContent(Painter content) { content_ = std::move(content); }

    // Arms the entrance at its first frame, takes the look at the motion's now, and places the row: its slot
    // starts at `topLeft` in `host` (the list's viewport). Returns the slot's height and the row's offset.
    EntranceAlign::Box layout(QWidget* host, const QPointF& topLeft, double width, double rowHeight);

    const EntranceLook& look() const { return look_; }
    // The row is in flight: the list leaves it to the flight layer.
    bool flying() const { return target_.hidden(); }
    // The row's box as last laid out (before the entrance's scale).
    const QRectF& rowBox() const { return rowBox_; }
    // The box the row may paint into this frame, scale included (for repaint regions).
    QRectF paintedBox() const;
    // Paints the row with the entrance's scale and opacity; nothing while it flies.
    void paint(QPainter& painter) const;

private:
    ChatMotion& motion_;
    bool mine_;
    Painter content_;
    FlightTarget target_;
    EntranceLook look_;
    QRectF rowBox_;
};

// The entrances of a painted list's message rows, for the row kinds' delegates (whose methods are const):
// one MessageEntrance per row that is entering, made when the row first asks and dropped when its entrance
// is over.
//
//     double shownHeight(row, layout, nowMs) const override {
//         return entrances_->shownHeight(key, mine, layout.height, nowMs);
//     }
//     bool movingAt(row, layout, nowMs) const override { return entrances_->movingAt(key); }
//     void paint(QPainter& p, row, layout, context) const override {
//         entrances_->paint(p, key, mine, context.width, layout.height, paintRowContent);
//     }
//
// `paint` takes the row's place in the list's viewport from the painter (the list paints each row into its
// viewport, translated to the row's slot), so a flying row's copy lands where the row is. The content
// painter is kept for the flight layer until the flight ends: it must own what it paints (capture the row's
// data and layout by shared pointer, not by reference).
class EntranceRows {
public:
    explicit EntranceRows(ChatMotion& motion) : motion_(motion) {}

    // The slot's height at `nowMs` (the list's clock) for a row laid out `rowHeight` high; arms the row's
    // entrance at its first frame.
    double shownHeight(const QString& key, bool mine, double rowHeight, qint64 nowMs);
    // The row's entrance still plays.
    bool movingAt(const QString& key) const { return motion_.entranceFor(key).has_value(); }
    // Paints the row into its slot (the painter at the slot's top-left): unchanged without an entrance, else
    // with the entrance's scale and opacity, or not at all while it flies.
    void paint(QPainter& painter, const QString& key, bool mine, double width, double rowHeight,
               const MessageEntrance::Painter& content);

    // Rows with an entrance object now (tests).
    int entering() const { return static_cast<int>(rows_.size()); }

private:
    MessageEntrance& entranceOf(const QString& key, bool mine);

    ChatMotion& motion_;
    QHash<QString, std::shared_ptr<MessageEntrance>> rows_;
};

}  // namespace zt
