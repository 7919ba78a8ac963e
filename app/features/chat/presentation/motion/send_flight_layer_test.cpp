// The send flight layer over a chat body (a list area and a composer): nothing painted without flights;
// a flying row's copy painted where the row is, above the composer; one frame behind the registry.

#include "features/chat/presentation/motion/send_flight_layer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>
#include <QWidget>

#include "features/chat/presentation/motion/chat_motion.h"
#include "features/chat/presentation/motion/flight_registry.h"
#include "libs/async/fake_clock.h"

namespace zt {
namespace {

class Filled final : public QWidget {
public:
    Filled(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QColor colour_;
};

TEST(SendFlightLayerTest, PaintsTheFlyingCopyAboveListAndComposer) {
    async::FakeClock clock;
    ChatMotion motion(clock);
    QWidget body;
    body.resize(300, 400);
    auto* listArea = new Filled(Qt::white, &body);
    listArea->setGeometry(0, 0, 300, 340);
    auto* composer = new Filled(Qt::gray, &body);
    composer->setGeometry(0, 340, 300, 60);
    auto* layer = new SendFlightLayer(motion, &body);
    EXPECT_EQ(layer->geometry(), body.rect());
    EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));

    QImage shot = body.grab().toImage();
    EXPECT_EQ(layer->paintedFlights(), 0);
    EXPECT_EQ(shot.pixelColor(150, 370), QColor(Qt::gray));

    // A row laid out low in the list, reaching down over the composer while its slot grows.
    FlightTarget target(motion.flights(), QStringLiteral("temp_1"));
    target.setFlying([](QPainter& p, const QRectF& box) { p.fillRect(box, Qt::blue); });
    target.setPlace(listArea, QRectF(100, 320, 180, 60), 1.0, QPointF(280, 380));
    target.setHidden(true);
    QCoreApplication::processEvents();  // the registry tells the layer after the frame
    shot = body.grab().toImage();
    EXPECT_GT(layer->paintedFlights(), 0);
    EXPECT_EQ(shot.pixelColor(150, 330), QColor(Qt::blue));  // over the list
    EXPECT_EQ(shot.pixelColor(150, 370), QColor(Qt::blue));  // over the composer: not clipped by the list
    EXPECT_EQ(shot.pixelColor(50, 370), QColor(Qt::gray));

    // Shown again in the list: the layer paints nothing.
    target.setHidden(false);
    QCoreApplication::processEvents();
    const int before = layer->paintedFlights();
    shot = body.grab().toImage();
    EXPECT_EQ(layer->paintedFlights(), before);
    EXPECT_EQ(shot.pixelColor(150, 370), QColor(Qt::gray));

    // Resizing the body resizes the layer.
    body.show();
    body.resize(320, 420);
    QCoreApplication::processEvents();
    EXPECT_EQ(layer->geometry(), body.rect());
}

}  // namespace
}  // namespace zt
