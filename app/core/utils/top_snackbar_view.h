#pragma once
// The pieces of a top snackbar pill: its message, its layout, the painted pill and its shadow, and
// the view that runs its life (entrance, leave timer, exit, tap and swipe). Used by top_snackbar.cpp;
// public here for tests.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/theme/zt_tokens.h"

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class TimedAnimation;

namespace flash {

struct FlashSpec {
    QString message;
    QString title;
    std::optional<QColor> backgroundColor;
    QIcon icon;
    qint64 durationMs = 0;
    std::function<void()> onTap;
    QString actionLabel;

    // What is announced, and what makes two messages the same: the message, or "title: message".
    QString said() const;
};

struct FlashFonts {
    QFont title;    // 14 px, weight 700
    QFont message;  // 14 px, weight 500
    QFont action;   // 14 px, weight 700

    static FlashFonts forFamily(const QString& family);
};

// The pill's content laid out at its own size, left to right (mirrored when drawn right to left).
struct FlashLayout {
    static constexpr qreal kLineHeight = 14 * 1.3;
    static constexpr qreal kDisc = 26;
    static constexpr qreal kRadius = 22;

    QSizeF size;
    bool actionBelow = false;
    bool chevron = false;
    std::optional<QRectF> disc;
    QRectF column;  // title, message and (below) the action
    QString title;  // elided to one line; empty: none
    QPointF titleAt;
    QStringList messageLines;  // the last one elided when the text is longer
    QPointF messageAt;
    QString action;
    QRectF actionRect;
    QRectF chevronRect;

    // Lays the spec out for a pill at most `maxWidth` wide (as narrow as its content).
    static FlashLayout compute(const FlashSpec& spec, const FlashFonts& fonts, qreal maxWidth);
    // Whether the action label fits beside the message within `inner` (the width inside the padding).
    static bool fitsBesideAction(const FlashSpec& spec, const FlashFonts& fonts, qreal inner);
};

class FlashView;

// Tells assistive technology what a new pill says (an alert event of the pill, whose accessible name
// is `said`). Tests replace it to listen in; an empty function restores the default.
using Announcer = std::function<void(QWidget* pill, const QString& said)>;
void setAnnouncer(Announcer announcer);
void announce(QWidget* pill, const QString& said);

// The pill itself: painted, tappable, swipeable, and the semantic container that is announced.
class FlashPill : public QWidget {
    Q_OBJECT

public:
    explicit FlashPill(FlashView* view, QWidget* parent);

    FlashView* view() const { return view_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    FlashView* view_;
    std::optional<QPointF> pressedAt_;
    bool dragged_ = false;
};

// The soft shadow under the pill; clicks pass through it.
class FlashShadow : public QWidget {
    Q_OBJECT

public:
    explicit FlashShadow(FlashView* view, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FlashView* view_;
};

// One pill's life in an overlay. `gone` runs once, when the pill has left (or was swiped away).
class FlashView : public QObject {
    Q_OBJECT

public:
    static constexpr qreal kEdge = 16;
    static constexpr qreal kMaxWidth = 480;
    static constexpr qreal kSwipeDistance = 24;

    FlashView(FlashSpec spec, FlashColors colors, FlashFonts fonts, qreal top, QWidget* overlay,
              Qt::LayoutDirection direction, std::function<void(FlashView*)> gone, async::Clock& clock);
    ~FlashView() override;

    const FlashSpec& spec() const { return spec_; }
    const FlashColors& colors() const { return colors_; }
    const FlashLayout& layout() const { return layout_; }
    const FlashFonts& fonts() const { return fonts_; }
    FlashPill* pill() const { return pill_; }
    QWidget* overlay() const { return overlay_; }
    qreal top() const { return top_; }

    // Starts the entrance and the leave timer.
    void start();
    // Leaves (once): the reverse animation over 180 ms, or 110 ms when `fast`; then `gone`.
    void leave(bool fast = false);
    // Restarts the leave timer with `durationMs`.
    void extend(qint64 durationMs);
    // Gone at once (swiped away).
    void dismiss();
    void tap();

    bool leaving() const { return leaving_; }
    bool isGone() const { return gone_ == nullptr; }
    // The animation value through its curve (ease-out cubic entering, ease-in cubic leaving).
    double visibility() const;
    qint64 remainingMs() const;

    void setDragOffset(qreal dy);

    // Largest pill width for an overlay `width` wide: min(width − 32, 480).
    static qreal maxWidthFor(qreal width);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void place();
    void finish();

    FlashSpec spec_;
    FlashColors colors_;
    FlashFonts fonts_;
    qreal top_;
    QPointer<QWidget> overlay_;
    std::function<void(FlashView*)> gone_;
    FlashLayout layout_;
    QPointer<FlashShadow> shadow_;
    QPointer<FlashPill> pill_;
    TimedAnimation* animation_;
    std::unique_ptr<async::Timer> leaveTimer_;
    bool leaving_ = false;
    qreal dragOffset_ = 0;
};

}  // namespace flash
}  // namespace zt
