#pragma once
// The application's standard icon ("assets/app_icons/default.png") as a fixed square with rounded
// corners, decoded at the side times the device pixel ratio (rounded): from its 128 px copy when that
// is large enough. The decoding begins on a worker thread when the icon is made, at the ratio of the
// screen it will most likely show on; its first paint takes that picture (waiting for it if need be),
// or decodes anew for another ratio. Decorative: it has no accessible name, so assistive technology
// passes over it.

#include <QFuture>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace zt {

class AppIconImage final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kAsset = QStringLiteral(":/assets/app_icons/default.png");
    static inline const QString kSmallAsset = QStringLiteral(":/assets/app_icons/default_128.png");
    static constexpr int kSmallSide = 128;

    AppIconImage(int side, qreal cornerRadius, QWidget* parent = nullptr);

    // The icon decoded `pixels` wide (null when the asset is missing); the image may be read on any
    // thread.
    static QPixmap decoded(int pixels);
    static QImage decodedImage(int pixels);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
    QPixmap picture_;
    qreal pictureDpr_ = 0;
    // The picture begun when the icon was made, for a ratio its first paint may have.
    QFuture<QImage> early_;
    int earlyPixels_ = 0;
};

}  // namespace zt
