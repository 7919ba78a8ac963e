#pragma once
// The bottom navigation bar and the navigation rail: one button per destination with a pill
// indicator behind the selected icon and the label below it. Painted from the theme's
// navigation-bar and navigation-rail settings.
//
// Destinations carry builders for their icons, so each place that shows a destination (bar, rail,
// sidebar) gets its own icon widgets; icons paint in their palette's window-text colour, which the
// button sets to the icon colour of its state. Selecting a destination (click, Enter or Space)
// emits `destinationSelected`, also for the destination already selected.

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/theme/toolkit_theme.h"

namespace zt {

struct AdaptiveDestination {
    using IconBuilder = std::function<QWidget*()>;

    QString label;
    IconBuilder icon;
    IconBuilder selectedIcon;

    // Builds both icons as children of `button` that let its clicks through; either may stay null.
    void buildIcons(QWidget* button, QWidget*& built, QWidget*& builtSelected) const;
};

// One destination of a bar or a rail (internal to the two).
class NavigationDestinationButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Mode { bar, rail };

    NavigationDestinationButton(const AdaptiveDestination& destination, Mode mode, QWidget* parent);

    // Shows another destination in place (label and icons), keeping the selection and the focus.
    void setDestination(const AdaptiveDestination& destination);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setLabelPixelSize(int size);
    int labelPixelSize() const { return labelSize_; }
    // The size the label is painted at: up to two pixels smaller when the label is too wide.
    int shownLabelPixelSize() const;
    QString label() const { return text(); }
    // The focus frame shows while the button has the focus and the keyboard is what the user last
    // used: a focus that moved here by itself (the focused page went away) shows none to a mouse user.
    bool showsFocusFrame() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    NavigationStyle style() const;
    QRectF indicatorRect() const;
    QRectF labelRect() const;
    QFont labelFont() const;
    void placeIcons();
    void updateIconColours();

    Mode mode_;
    QWidget* icon_ = nullptr;
    QWidget* selectedIcon_ = nullptr;
    bool selected_ = false;
    bool overIndicator_ = false;
    int labelSize_ = 12;
};

class NavigationBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 80;

    explicit NavigationBar(QWidget* parent = nullptr);

    void setDestinations(const QList<AdaptiveDestination>& destinations);
    void setSelectedIndex(int index);
    int selectedIndex() const { return selected_; }
    // Labels at 11 instead of their theme size (narrow windows).
    void setShrinkLabels(bool shrink);
    bool shrinksLabels() const { return shrink_; }

    int count() const { return static_cast<int>(buttons_.size()); }
    NavigationDestinationButton* button(int index) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void destinationSelected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyLabelSize();

    QList<NavigationDestinationButton*> buttons_;
    int selected_ = 0;
    bool shrink_ = false;
};

class NavigationRail : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 80;
    static constexpr int kLeadingGap = 8;

    explicit NavigationRail(QWidget* parent = nullptr);

    void setDestinations(const QList<AdaptiveDestination>& destinations);
    void setSelectedIndex(int index);
    int selectedIndex() const { return selected_; }

    int count() const { return static_cast<int>(buttons_.size()); }
    NavigationDestinationButton* button(int index) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void destinationSelected(int index);

private:
    QList<NavigationDestinationButton*> buttons_;
    int selected_ = 0;
};

}  // namespace zt
