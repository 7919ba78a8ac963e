#pragma once
// The rows whose just-sent message is in flight, and where each of them is.
//
//     FlightTarget target(motion.flights(), rowKey);         // kept with the row while it is built
//     target.setFlying([row](QPainter& p, const QRectF& box) { row->paintContent(p, box); });
//     target.setHidden(look.flies);                            // the list skips the row's own paint
//     target.setPlace(viewport, rowBox, look.scale, origin);  // after every layout of the row
//
// While a target is hidden and has something to fly it is entered in its registry under its row key, and
// the flight layer (send_flight_layer.h) paints the copy over the list and the composer, exactly where the
// row is. Entering, leaving and moving targets notify the registry's listeners once, on the event-loop turn
// after the change (after the frame being laid out or painted): changes made while painting never reach a
// listener in the middle of that paint, and a burst of changes within one frame gives one notification.
//
// A target leaves the registry when it is destroyed, when it is shown again, when its flying content is
// cleared and, under its old key, when its row key changes. The registry never holds a destroyed target.
// UI thread only.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

class QPainter;

namespace zt {

class FlightRegistry;

class FlightTarget {
public:
    // Paints the row's content into its box (in the host's coordinates, before the entrance's scale).
    using Painter = std::function<void(QPainter& painter, const QRectF& box)>;

    FlightTarget(FlightRegistry& registry, QString rowKey);
    ~FlightTarget();
    FlightTarget(const FlightTarget&) = delete;
    FlightTarget& operator=(const FlightTarget&) = delete;

    const QString& rowKey() const { return rowKey_; }
    bool hidden() const { return hidden_; }
    bool hasFlying() const { return static_cast<bool>(flying_); }
    const Painter& flying() const { return flying_; }
    // Where the row was last laid out: the widget it is painted in, its box there, and the entrance's scale
    // about `scaleOrigin` (in the host's coordinates). None before the first setPlace.
    QWidget* host() const { return host_; }
    const QRectF& box() const { return box_; }
    double scale() const { return scale_; }
    const QPointF& scaleOrigin() const { return scaleOrigin_; }
    bool isLaidOut() const { return laidOut_ && host_; }

    // A changed key leaves the registry under the old key, then enters under the new one if it qualifies.
    void setRowKey(const QString& rowKey);
    // Setting the value it already has changes nothing.
    void setHidden(bool hidden);
    void setFlying(Painter flying);
    // A moved or rescaled target tells the registry's listeners (after the frame), so the copy follows.
    void setPlace(QWidget* host, const QRectF& box, double scale, const QPointF& scaleOrigin);

    // The row (and so its copy) is painted from the box and scale of its last layout.
    void paintFlying(QPainter& painter) const;

private:
    void sync();

    QPointer<FlightRegistry> registry_;  // a target may outlive the motion that made its registry
    QString rowKey_;
    bool hidden_ = false;
    Painter flying_;
    QPointer<QWidget> host_;
    QRectF box_;
    double scale_ = 1;
    QPointF scaleOrigin_;
    bool laidOut_ = false;
};

class FlightRegistry : public QObject {
    Q_OBJECT

public:
    explicit FlightRegistry(QObject* parent = nullptr);
    ~FlightRegistry() override;

    // Enters `target` under `key` unless this very target is already there (another target under the key
    // is replaced).
    void attach(const QString& key, const FlightTarget* target);
    // Removes the entry of `key` only when it holds this very target.
    void detach(const QString& key, const FlightTarget* target);
    // A registered target moved; its copy must be painted anew.
    void moved(const FlightTarget* target);

    bool isEmpty() const { return entries_.empty(); }
    // The targets in flight, in the order they entered.
    std::vector<const FlightTarget*> targets() const;
    // The target under `key`, or null.
    const FlightTarget* target(const QString& key) const;

    // Drops every entry and every pending notification; later changes are ignored.
    void dispose();

Q_SIGNALS:
    // The set of targets or a target's place changed (at most once per event-loop turn).
    void changed();

private:
    void notifyAfterFrame();

    std::vector<std::pair<QString, const FlightTarget*>> entries_;
    bool scheduled_ = false;
    bool disposed_ = false;
};

}  // namespace zt
