#pragma once
// The small round mark of unread or new things. Its fill is the theme's notice colour unless one is
// given; a ring in the colour of the surface behind it separates it from what it overlaps.

#include <QColor>
#include <QWidget>
#include <optional>

namespace zt {

class NoticeDot : public QWidget {
    Q_OBJECT

public:
    // `size`: the diameter without the ring. With `semanticLabel` the dot is read by screen readers.
    explicit NoticeDot(qreal size, std::optional<QColor> color = std::nullopt,
                       std::optional<QColor> ringColor = std::nullopt, qreal ringWidth = 2,
                       QString semanticLabel = {}, QWidget* parent = nullptr);

    // size + 2 × ring width with a ring colour, else size.
    qreal diameter() const;
    bool hasRing() const { return ringColor_.has_value(); }
    // The fill in effect (the given colour, else the theme's notice colour).
    QColor fillColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal size_;
    std::optional<QColor> color_;
    std::optional<QColor> ringColor_;
    qreal ringWidth_;
};

}  // namespace zt
