#pragma once
// The navigation frame of the main screen, which follows the window's width:
// - compact (below 600): the body with a bottom navigation bar under it; the bar's labels shrink
//   to 11 in windows narrower than 390;
// - wide (600 to below 1200): a navigation rail on the left;
// - large (1200 and more): the sidebar with the brand and one wide item per destination.
// On wide layouts the side part sits on the theme's navigation colour with a 1-wide divider in the
// line colour between it and the body.
//
// The body is one widget for the frame's whole life: switching between bar, rail and sidebar
// moves it, never rebuilds it, so every tab screen keeps its state. New destinations (a badge that
// went, another label) update the buttons in place, so a click may hand its destinations over
// while it is still being delivered, and a focused button keeps the focus.
//
//     auto* frame = new AdaptiveNavigation(body);
//     frame->setDestinations(destinations);
//     connect(frame, &AdaptiveNavigation::destinationSelected, this, &Home::select);

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "core/widgets/navigation_bar.h"

class QVariantAnimation;

namespace zt {

// One wide item of the sidebar (internal to the sidebar).
class SidebarItem : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kHeight = 48;

    SidebarItem(const AdaptiveDestination& destination, QWidget* parent);

    // Shows another destination in place (label and icons), keeping the selection and the focus.
    void setDestination(const AdaptiveDestination& destination);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QColor background() const { return background_; }
    QColor foreground() const;
    // As a rail destination's: framed while focused and the keyboard is what the user last used.
    bool showsFocusFrame() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QColor targetBackground() const;
    void applyColours(bool animate);
    void placeIcons();

    QWidget* icon_ = nullptr;
    QWidget* selectedIcon_ = nullptr;
    bool selected_ = false;
    QColor background_;
    QVariantAnimation* fade_;
};

class AdaptiveSidebar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 232;
    static constexpr char kProductName[] = "Zantux";
    static constexpr char kAppIconAsset[] = ":/assets/app_icons/default.png";

    explicit AdaptiveSidebar(QWidget* parent = nullptr);

    void setDestinations(const QList<AdaptiveDestination>& destinations);
    void setSelectedIndex(int index);
    int selectedIndex() const { return selected_; }
    int count() const { return static_cast<int>(items_.size()); }
    SidebarItem* item(int index) const;

Q_SIGNALS:
    void destinationSelected(int index);

private:
    QList<SidebarItem*> items_;
    int selected_ = 0;
};

class AdaptiveNavigation : public QWidget {
    Q_OBJECT

public:
    enum class Mode { bar, rail, sidebar };

    // Takes `body` over (it becomes a child of the frame).
    explicit AdaptiveNavigation(QWidget* body, QWidget* parent = nullptr);

    void setDestinations(const QList<AdaptiveDestination>& destinations);
    void setSelectedIndex(int index);
    int selectedIndex() const { return selected_; }

    QWidget* body() const { return body_; }
    Mode mode() const { return mode_; }
    NavigationBar* bar() const { return bar_; }
    NavigationRail* rail() const { return rail_; }
    AdaptiveSidebar* sidebar() const { return sidebar_; }

    // The width left for the body beside the navigation of the window that holds `context`.
    static double bodyWidthOf(const QWidget* context);

Q_SIGNALS:
    // A destination was chosen (also the one already selected).
    void destinationSelected(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void followWindow();
    void relayout();

    QPointer<QWidget> body_;
    NavigationBar* bar_;
    NavigationRail* rail_;
    AdaptiveSidebar* sidebar_;
    QPointer<QWidget> watchedWindow_;
    Mode mode_ = Mode::bar;
    int selected_ = 0;
};

}  // namespace zt
