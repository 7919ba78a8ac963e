#pragma once
// The application's standard icon ("assets/app_icons/default.png") as a fixed square with rounded
// corners, decoded at the side times the device pixel ratio (rounded): from its 128 px copy when that
// is large enough. Decorative: it has no
// accessible name, so assistive technology passes over it.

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

    // The icon decoded `pixels` wide (null when the asset is missing).
    static QPixmap decoded(int pixels);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
    QPixmap picture_;
    qreal pictureDpr_ = 0;
};

}  // namespace zt
