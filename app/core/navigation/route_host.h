#pragma once
// The frame of one route inside its navigator (internal to the navigator): it fills the navigator,
// places the route's content (full size, centred as a dialog, or in a sheet panel at the bottom),
// paints the scrim under dialogs and sheets, runs the entrance and exit, keeps the keyboard inside
// the route and closes it on Escape, the back button or a tap on the scrim.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/navigation/route.h"

class QScrollArea;
class QVariantAnimation;

namespace zt {

class Route;
class Navigator;

// The panel a bottom sheet's content sits in: the sheet colour, rounded top corners and, when
// asked, the drag handle.
class SheetPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHandleArea = 36;  // the default handle's band: 16 + 4 + 16
    static constexpr double kHandleThickness = 4;

    SheetPanel(QWidget* content, bool dragHandle, QWidget* parent, SheetHandleLook handle = {});

    bool hasDragHandle() const { return dragHandle_; }
    // What holds the content: it scrolls once the panel is shorter than the content's least height.
    QScrollArea* scrollArea() const { return scroll_; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    // Whether a press on the handle's band drags the sheet (told through the signals).
    void setDraggable(bool draggable);
    bool draggable() const { return draggable_; }

Q_SIGNALS:
    // The pointer moved `dy` logical pixels down (negative: up) since the press on the handle.
    void dragged(double dy);
    void dragEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int topArea() const;
    void fitScrollBar();

    bool dragHandle_;
    SheetHandleLook handle_;
    QPointer<QWidget> content_;
    QScrollArea* scroll_ = nullptr;
    bool draggable_ = false;
    std::optional<double> pressY_;  // in global coordinates, while a drag runs
};

class RouteHost : public QWidget {
    Q_OBJECT

public:
    RouteHost(Route* route, QWidget* content, Navigator* navigator);
    ~RouteHost() override;

    Route* route() const { return route_; }
    QWidget* content() const { return content_; }
    // The widget the scrim does not cover: the content of a dialog, the panel of a sheet, the
    // content of a page.
    QWidget* foreground() const;

    // Entrance over `ms` milliseconds (0: at once); `done` runs when it has finished.
    void enter(int ms, std::function<void()> done);
    // Exit over `ms` milliseconds; the host deletes itself (and the content) at the end.
    void leave(int ms);
    bool entered() const { return entered_; }
    bool leaving() const { return leaving_; }

    // Gives the keyboard to the widget that last had it in this route, else to its first
    // focusable widget, else to the route itself. A route that had no widget with the keyboard when
    // it was covered gets it back on the route itself.
    void takeFocus();
    // Remembers which widget of the route has the keyboard, or that none has (before a route covers
    // it).
    void rememberFocus();

    // Lays the content out again (the navigator was resized).
    void relayout();

    // The entrance's progress, 0 (gone) to 1 (shown); linear in time for overlays.
    double progress() const { return progress_; }
    // A draggable sheet's height now, as a share of the navigator's height (none: not dragged yet).
    std::optional<double> sheetFactor() const { return sheetFactor_; }
    // Hosts made later have larger numbers.
    quint64 order() const { return order_; }
    // Whether it frames an overlay route (it draws its own exit, under what was pushed after it).
    bool framesOverlay() const { return overlay_; }

Q_SIGNALS:
    // Every step of the entrance and the exit (`leaving()` tells which).
    void progressChanged(double progress);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* event) override;

private:
    void setProgress(double t);
    void applyProgress();
    bool tryDismiss();
    void dragSheet(double dy);
    void endSheetDrag();

    QPointer<Route> route_;
    QPointer<Navigator> navigator_;
    QPointer<QWidget> content_;
    SheetPanel* panel_ = nullptr;
    QPointer<QWidget> savedFocus_;
    // Covered while no widget had the keyboard (a tap on a list takes it away on purpose).
    bool coveredWithoutFocus_ = false;
    QVariantAnimation* animation_ = nullptr;
    double progress_ = 1.0;
    bool entered_ = false;
    bool leaving_ = false;
    bool pressOnScrim_ = false;
    quint64 order_ = 0;
    bool overlay_ = false;
    std::optional<double> sheetFactor_;
    double dragFrom_ = 0;  // the factor when the drag began
    bool dragging_ = false;
};

// Follows the entrance and exit of the route whose host holds `content`, for an overlay's content
// that draws its own motion: `value` is the host's progress (1 outside a route) and `changed` runs
// at each of its steps. The host is found again whenever `content` moves to another parent.
class RouteProgress : public QObject {
    Q_OBJECT

public:
    RouteProgress(QWidget* content, std::function<void(double)> changed);
    ~RouteProgress() override;

    double value() const { return value_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();

    QWidget* content_;
    std::function<void(double)> changed_;
    QPointer<RouteHost> host_;
    QMetaObject::Connection connection_;
    double value_ = 1;
};

}  // namespace zt
