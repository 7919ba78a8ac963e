#pragma once
// A plain panel with rounded corners, filled and optionally outlined, that holds a layout of its own
// (the slot sheet's numbers, the slot card, the earn page's cards and notes). Colours are given by
// the owner from the theme's tokens; the radius is in design pixels and scaled by the theme.

#include <QColor>
#include <QWidget>
#include <optional>

namespace zt {

class RoundedPanel : public QWidget {
    Q_OBJECT
public:
    explicit RoundedPanel(qreal radius = 12, QWidget* parent = nullptr);

    void setFill(const QColor& fill);
    void setBorder(std::optional<QColor> border);
    const QColor& fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
    QColor fill_ = Qt::transparent;
    std::optional<QColor> border_;
};

}  // namespace zt
