#pragma once
// A background blur for small floating labels over scrolling content (a date chip over the message
// list, a count over a grid). What lies behind the label is captured small, blurred and drawn under
// it; the label (a child) is drawn on top.
//
// On slow devices (low-end mode on) the blur is dropped while the list below scrolls and a flat
// tint shows instead: the blur goes at once when scrolling starts and fades back in over 220 ms
// once it has settled (150 ms after the last scroll step). Without low-end mode, or outside a
// cosmetic clock scope, the blur always stays.
//
// The capture is taken again (on the next event-loop turn) when something behind repaints; the
// blur's own fade reuses it.
// Grouped blurs under one BackdropGroup share one capture per paint.

#include <QColor>
#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>

namespace zt::async {
class Clock;
}

namespace zt {

class BoolNotifier;
class TimedAnimation;

// Marks a widget whose grouped blurs share one backdrop capture.
class BackdropGroup : public QObject {
    Q_OBJECT

public:
    // Lives as a child of `owner`.
    explicit BackdropGroup(QWidget* owner);

    static BackdropGroup* of(const QWidget* widget);

    QWidget* owner() const;
    // What the window paints over the owner's area at `scale`, without any blur; taken once per
    // event-loop turn and shared by the members.
    const QImage& capture(qreal scale);
    // The owner's area in window coordinates (the capture's origin).
    QRect areaInWindow() const;

private:
    QImage capture_;
    qreal scale_ = 0;
    bool fresh_ = false;
};

class SettledBlur : public QWidget {
    Q_OBJECT

public:
    static constexpr qint64 kFadeInMs = 220;

    // `child` (may be null) is laid out to fill the blur.
    SettledBlur(qreal sigma, QColor tint, bool grouped, QWidget* child = nullptr, QWidget* parent = nullptr);
    SettledBlur(qreal sigma, QColor tint, bool grouped, QWidget* child, QWidget* parent, async::Clock& clock);
    ~SettledBlur() override;

    qreal sigma() const { return sigma_; }
    QColor tint() const { return tint_; }
    bool grouped() const { return grouped_; }

    // Low-end mode is on and the nearest cosmetic clock scope reports scrolling.
    bool held() const;
    // The blur animation: 1 = full blur, 0 = the tint alone.
    double blurValue() const;
    // What is drawn at the current animation value: sigma × t (through an ease-out curve; 0 = no
    // blur) and the tint's alpha × (1 − t).
    qreal effectiveSigma() const;
    QColor effectiveTint() const;
    // Number of backdrop captures taken (tests and benchmarks).
    int captureCount() const { return captures_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void resubscribe();
    void onFlag();
    void requestPaint();
    void scheduleCapture();
    void takeCapture();

    qreal sigma_;
    QColor tint_;
    bool grouped_;
    TimedAnimation* animation_;
    QPointer<const BoolNotifier> lowEnd_;
    QPointer<const BoolNotifier> scrolling_;
    QMetaObject::Connection scrollingConnection_;

    QImage raw_;         // the capture of what lies behind, downscaled
    QRect rawGeometry_;  // where it was taken, in window coordinates
    qreal rawScale_ = 0;
    QImage blurred_;
    qreal blurredSigma_ = -1;
    bool selfPaint_ = false;
    bool capturePending_ = false;
    int captures_ = 0;
};

}  // namespace zt
