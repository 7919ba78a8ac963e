#pragma once
// A colour picker of two parts: the saturation and value area (160 high; across is saturation, down
// lowers the value) and the hue strip (22 high) beneath it. It starts at the given colour and reports
// every change with the new, fully opaque colour.

#include <QColor>
#include <QWidget>
#include <functional>

namespace zt {

class DiceColorPicker : public QWidget {
    Q_OBJECT

public:
    static constexpr int kAreaHeight = 160;
    static constexpr int kHueHeight = 22;
    static constexpr int kGap = 12;

    DiceColorPicker(QColor colour, std::function<void(const QColor&)> onChanged, QWidget* parent = nullptr);

    QColor color() const;
    // Picks the colour at a point of the widget (the area or the strip), as a press there would.
    void pickAt(const QPoint& point);

    QSize sizeHint() const override { return {320, kAreaHeight + kGap + kHueHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QRect area() const;
    QRect strip() const;

    qreal hue_ = 0;
    qreal saturation_ = 0;
    qreal value_ = 1;
    bool draggingHue_ = false;
    std::function<void(const QColor&)> onChanged_;
};

}  // namespace zt
