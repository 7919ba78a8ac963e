#pragma once
// Width caps that keep page content readable on wide windows.
//
// `ContentBox` holds one widget no wider than `maxWidth`, centred at the top of the box: as wide
// as the box allows up to the cap, as tall as the box (or, where the box's height is open, as
// tall as the widget wants at that width).
//
// `ContentAppBar` wraps a page's app bar so that, in a large window (1200 and more), the bar's
// content lines up with a `ContentBox` of the same `maxWidth` below it: the bar is inset by half of
// what exceeds the cap on each side, on a band of the bar's colour. Elsewhere, or when nothing
// exceeds the cap, the bar is shown as it is. It is as tall as the bar. A screen whose column is
// wider on a large layout gives the cap as a rule of the window's width, and the bar follows it.

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/widgets/followed_colour.h"

namespace zt {

class ContentBox : public QWidget {
    Q_OBJECT

public:
    ContentBox(double maxWidth, QWidget* child, QWidget* parent = nullptr);

    double maxWidth() const { return maxWidth_; }
    QWidget* child() const { return child_; }
    // The child's box inside a box of `size`.
    QRect childRectFor(const QSize& size) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    int childHeightAt(int width) const;

    double maxWidth_;
    QPointer<QWidget> child_;
};

class ContentAppBar : public QWidget {
    Q_OBJECT

public:
    // `backgroundColor`: the bar's own colour, when it has one (one of the theme's colours stays that
    // colour of the theme in effect, also after a theme change); else the theme's app-bar colour, else
    // the surface colour.
    ContentAppBar(double maxWidth, QWidget* appBar, std::optional<QColor> backgroundColor = std::nullopt,
                  QWidget* parent = nullptr);
    // The cap for a window `windowWidth` wide, asked again whenever the bar is placed.
    using MaxWidthFor = std::function<double(double windowWidth)>;
    ContentAppBar(MaxWidthFor maxWidthFor, QWidget* appBar,
                  std::optional<QColor> backgroundColor = std::nullopt, QWidget* parent = nullptr);

    QWidget* appBar() const { return appBar_; }
    // The cap in the window the bar is in now.
    double maxWidth() const;
    // The inset on each side for a bar `width` wide in this window (0: the plain bar).
    int sideInset(int width) const;
    QColor bandColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void place();

    MaxWidthFor maxWidthFor_;
    QPointer<QWidget> appBar_;
    FollowedColour background_;
};

}  // namespace zt
