#pragma once
// The page on which a banner picture is placed: drag to move it, pinch or use the slider to zoom,
// reset to the middle, then confirm, on a preview of the profile card the caller builds.
//
//     const QVariant framed = co_await BannerFramingScreen::open(this, std::move(options));
//     // a BannerFraming when confirmed, null when left
//
// What confirming does is the caller's (`onConfirm`): while it runs the controls are off and the
// page cannot be left; true closes the page with the framing, false keeps it open with the same
// framing, and a failure reaches the app's error handler with the page left open and enabled.
// Gestures do nothing until the picture's size is known; only two pointers zoom. The card is scaled
// down to fit the page, and gestures on the banner are read through the scale. UI thread only.

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/cosmetics/banner_framing.h"

class QLabel;
class QPushButton;
class QSlider;

namespace zt {

class FittedPreview;
class ProfileBanner;

// The pan and pinch arithmetic of the banner, in the banner's coordinates.
class BannerGesture {
public:
    void start(QPointF focal, double zoom);
    // The framing after an update; none when nothing changes (no size yet, no earlier point, busy,
    // or the same framing).
    std::optional<BannerFraming> update(QPointF focal, int pointers, double scale, QSizeF box,
                                        const BannerFraming& framing, std::optional<QSizeF> pictureSize,
                                        bool busy);
    void end() { lastFocal_.reset(); }

private:
    std::optional<QPointF> lastFocal_;
    double startZoom_ = 1;
};

class BannerFramingScreen : public QWidget {
    Q_OBJECT

public:
    struct Options {
        std::optional<QImage> image;  // a picked picture
        std::optional<QString> url;   // else the saved banner's address
        // The logical width the saved banner's picture is fetched at, whatever the zoom; none: the
        // banner's own rule (340 times the zoom).
        std::optional<double> fetchWidth;
        // Given the banner view, the card preview that holds it.
        std::function<QWidget*(QWidget* banner)> cardBuilder;
        QString confirmLabel;
        std::function<QCoro::Task<bool>(BannerFraming)> onConfirm;
        BannerFraming initial;
        std::optional<QString> note;
        std::optional<QString> busyNote;
    };

    static inline const QString kRouteName = QStringLiteral("BannerFramingScreen");

    explicit BannerFramingScreen(Options options, QWidget* parent = nullptr);

    // Pushes the page under "BannerFramingScreen"; the result is the confirmed framing or null.
    static QCoro::Task<QVariant> open(QWidget* context, Options options);

    const BannerFraming& framing() const { return framing_; }
    bool busy() const { return busy_; }
    std::optional<QSizeF> pictureSize() const { return pictureSize_; }
    void setPictureSize(QSizeF size);
    bool resetEnabled() const;
    ProfileBanner* banner() const { return banner_; }
    // The card preview, scaled down to fit the page.
    FittedPreview* cardPreview() const { return fitted_; }

    // What the controls and gestures run (tests call them too).
    void setZoom(double zoom);
    void reset();
    QCoro::Task<void> confirm();
    void gestureStart(QPointF focal);
    void gestureUpdate(QPointF focal, int pointers, double scale);
    void gestureEnd();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void sync();

    Options options_;
    BannerFraming framing_;
    bool busy_ = false;
    std::optional<QSizeF> pictureSize_;
    BannerGesture gesture_;
    ProfileBanner* banner_ = nullptr;
    FittedPreview* fitted_ = nullptr;
    bool pressed_ = false;
    QSlider* slider_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QLabel* note_ = nullptr;
    QWidget* backButton_ = nullptr;
    std::optional<QPointF> touchStart_;
    double touchSpan_ = 0;
};

}  // namespace zt
