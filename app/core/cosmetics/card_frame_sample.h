#pragma once
// The thumbnail of a card frame: a miniature profile card (a header, an avatar disc and three
// placeholder bars in the theme's colours) in the frame's decoration, scaled to fit the widget and
// centred. The customize screen shows it at 44 × 44 (animated), the cosmetic strip and the shop at
// 72 × 64.
//
//     auto* thumb = new CardFrameSample(QStringLiteral("card.gilded"), /*animate=*/false);
//     thumb->setFixedSize(72, 64);
//
// The card is 150 × 180 with a 10 px margin for the frame's overhang (170 × 200 at scale 1). No
// keep-clear rects are passed, so every frame draws its ornament all round. An id that names no
// frame shows the plain card. UI thread only.

#include <QString>
#include <QWidget>
#include <optional>

namespace zt::cosmetics {

class CardFrameDecoration;

class CardFrameSample : public QWidget {
    Q_OBJECT

public:
    static constexpr double kCardWidth = 150;
    static constexpr double kCardHeight = 180;
    static constexpr double kMargin = 10;

    CardFrameSample(std::optional<QString> frameId, bool animate, QWidget* parent = nullptr);
    ~CardFrameSample() override;

    // The card's corner radius: the profile card's 24 × `radiusScale` scaled from 340 px to 150.
    static double cornerRadius(double radiusScale);
    // The natural size, 170 × 200, scaled uniformly to fit `box`.
    static double fitScale(QSizeF box);

    CardFrameDecoration* decoration() const { return decoration_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    class Card;

    void syncTheme();
    void watch(QWidget* widget);

    CardFrameDecoration* decoration_;
    bool rendering_ = false;
};

}  // namespace zt::cosmetics
