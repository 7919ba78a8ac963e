#pragma once
// The layer that draws sent messages in flight above the whole chat body, the list and the composer.
//
//     auto* layer = new SendFlightLayer(motion, chatBody);   // fills chatBody, stays above its children
//
// While a just-sent row enters, the list leaves it unpainted (its FlightTarget is hidden) and this layer
// paints the row's copy exactly where the row is laid out, with the entrance's scale, so the bubble rises
// out of the composer's place past the list's lower edge without being clipped by the list. The layer
// follows the motion's FlightRegistry (its notifications come after the frame that moved a row, so the copy
// follows one frame later) and repaints on every motion frame while something flies; with nothing in
// flight it paints nothing. It takes no pointer events and no focus. UI thread only.

#include <QPointer>
#include <QWidget>

namespace zt {

class ChatMotion;

class SendFlightLayer final : public QWidget {
    Q_OBJECT

public:
    SendFlightLayer(ChatMotion& motion, QWidget* body);
    ~SendFlightLayer() override;

    // Flights painted so far (tests).
    int paintedFlights() const { return painted_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QPointer<ChatMotion> motion_;
    int painted_ = 0;
};

}  // namespace zt
