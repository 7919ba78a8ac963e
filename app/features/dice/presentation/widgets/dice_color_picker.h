#pragma once
// Choosing any colour with the pointer: a saturation and value field (160 high; across is
// saturation, down lowers the value) over a hue bar (22 high), 10 apart, in the HSV model.
//
//     auto* picker = new DiceColorPicker(start, [](const QColor& c) { … }, parent);
//     const std::optional<QColor> ink = co_await showDiceInkPicker(this, theme.pip);   // none: cancelled
//
// The picker keeps its own colour from its creation on and reports every press and drag step with
// the new colour, the starting colour's alpha kept. A press beyond an area's edge counts as the edge;
// the right end of the hue bar is hue 0, like the left end. A grey start has hue 0. UI thread only.

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

namespace zt {

// "#rrggbb" in lower case, alpha left out.
QString diceColorHex(const QColor& colour);

class DiceColorPicker : public QWidget {
    Q_OBJECT

public:
    static constexpr int kAreaHeight = 160;
    static constexpr int kHueHeight = 22;
    static constexpr int kGap = 10;

    DiceColorPicker(QColor colour, std::function<void(const QColor&)> onChanged, QWidget* parent = nullptr);

    QColor color() const;
    double hue() const { return hue_; }
    double saturation() const { return saturation_; }
    double value() const { return value_; }
    // Black over light, greyish colours (value above 0.6, saturation below 0.5), else white.
    static QColor ringColorFor(double saturation, double value);
    QColor ringColor() const { return ringColorFor(saturation_, value_); }

    // A press at a point of the widget: in the hue bar it picks the hue, elsewhere saturation and value.
    void pickAt(const QPointF& point);
    // In the areas' own coordinates (`x` across the bar; `x`, `y` inside the field).
    void pickHue(double x);
    void pickSv(double x, double y);

    QSize sizeHint() const override { return {320, kAreaHeight + kGap + kHueHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QRectF field() const;
    QRectF bar() const;
    void changed();

    double hue_ = 0;
    double saturation_ = 0;
    double value_ = 1;
    double alpha_ = 1;
    bool draggingHue_ = false;
    std::function<void(const QColor&)> onChanged_;
};

// The ink dialog ("Pick a colour"): the picker, a preview circle with the hex code, "Cancel" and
// "Save". Answers the colour on Save; none on Cancel or when dismissed.
QCoro::Task<std::optional<QColor>> showDiceInkPicker(QWidget* context, QColor start);

}  // namespace zt
