#pragma once
// The profile card of a chat, as a visitor would see it: the banner (the chat's picture, else the
// brand gradient), the title, the owner, the message count and creation date, the description and
// the background story. It springs into view over 400 ms (scale through an ease-out-back curve,
// opacity through an ease-in one) and leans towards the pointer while it is dragged.
//
//     showChatProfile(this, chat);   // from the chat screen's title
//
// A tap beside the card closes it; a tap on it does nothing. Every text is plain text. UI thread only.

#include <QImage>
#include <QPointF>
#include <QTransform>
#include <QWidget>

#include "features/chat/domain/chat.h"

class QScrollArea;

namespace zt::async {
class Clock;
}

namespace zt {

class TimedAnimation;

class ChatProfileDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr qint64 kOpenMs = 400;
    static constexpr int kCardWidth = 340;
    static constexpr int kCardMaxHeight = 650;
    static constexpr int kBannerHeight = 180;
    static constexpr double kMaxTilt = 20;
    static constexpr double kRadiansPerTilt = 0.01;

    // `clock` defaults to the default clock.
    explicit ChatProfileDialog(Chat chat, QWidget* parent = nullptr, async::Clock* clock = nullptr);
    ~ChatProfileDialog() override;

    const QPointF& tilt() const { return tilt_; }
    // Adds a drag's movement to the tilt, each coordinate kept within ±20.
    void dragBy(QPointF delta);
    // The drag ended: upright at once.
    void endDrag();
    double scaleValue() const;
    double opacityValue() const;
    // The card's transform about its centre: perspective 0.001, the two rotations, the scale.
    QTransform cardTransform() const;
    // The card's own widget (rendered through the transform, never shown itself).
    QWidget* card() const { return card_; }
    QRect cardGeometry() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void build();
    void place();
    void invalidateSnapshot();

    Chat chat_;
    async::Clock& clock_;
    TimedAnimation* opening_ = nullptr;
    QWidget* card_ = nullptr;
    QScrollArea* body_ = nullptr;
    QPointF tilt_;
    QPointF lastDrag_;
    bool dragging_ = false;
    bool pressedOnCard_ = false;
    QImage snapshot_;
    bool snapshotDirty_ = true;
};

// The transform of a card tilted by `tilt` (logical pixels) at `scale`: a 4×4 matrix with the
// perspective entry 0.001 (fourth row, third column), a turn of −0.01 × tilt.y radians about the
// horizontal axis and 0.01 × tilt.x about the vertical one, then the scale; mapped to the plane.
QTransform tiltedCardTransform(QPointF tilt, double scale);

// Shows the chat's card over `context` inside the chat's theme.
void showChatProfile(QWidget* context, const Chat& chat);

}  // namespace zt
