#pragma once
// The indeterminate circular progress mark: an arc that grows, shrinks and turns while work runs.
// Drawn in the theme's progress colour unless given one; a colour given from the theme stays that token
// of the theme in effect when painted. It animates only while shown.

#include <QColor>
#include <QWidget>
#include <optional>

#include "core/widgets/followed_colour.h"

class QPainter;
class QRectF;
class QVariantAnimation;

namespace zt {

class ProgressSpinner : public QWidget {
    Q_OBJECT

public:
    // `diameter` and `strokeWidth` in logical pixels.
    explicit ProgressSpinner(int diameter = 20, qreal strokeWidth = 2,
                             std::optional<QColor> colour = std::nullopt, QWidget* parent = nullptr);

    static constexpr int kCycleMs = 1333;
    // The mark at `phase` (0 … 1 of a cycle) in `box`, for painted rows that show one without a widget
    // (the phase from their clock: the time modulo kCycleMs over kCycleMs).
    static void paintArc(QPainter& painter, const QRectF& box, qreal strokeWidth, const QColor& colour,
                         double phase);

    // Another colour (none: the theme's progress colour), taken as the constructor takes it.
    void setColor(std::optional<QColor> colour);

    qreal strokeWidth() const { return strokeWidth_; }
    QColor effectiveColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qreal strokeWidth_;
    FollowedColour colour_;
    QVariantAnimation* turn_;
    double phase_ = 0;
};

}  // namespace zt
