#pragma once
// A picture view that appears at once when its picture is at hand: a picture from memory, or one that
// arrives within the threshold (64 ms), is shown without a fade; a later one fades in (180 ms) over
// the placeholder. On failure the error handler is called and the placeholder stays.
//
//     auto* image = new InstantImage(AppImages::avatar(ratio, url, 40, id), parent);
//     image->setPlaceholder([](QPainter& p, const QRectF& box) { … });
//     image->setClipPath(circle);
//     image->onError([this](const QString& why) { retryOnce(why); });
//
// The picture covers the view (fit cover, centred) inside the clip path. The widget draws nothing
// but the placeholder and the picture, so what is behind it shows through until then. UI thread.

#include <QImage>
#include <QPainterPath>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/images/app_images.h"

class QVariantAnimation;

namespace zt {

class InstantImage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 180;
    static constexpr int kFadeThresholdMs = 64;

    using Placeholder = std::function<void(QPainter&, const QRectF&)>;
    using ErrorHandler = std::function<void(const QString& error)>;

    explicit InstantImage(ImageRequest provider, QWidget* parent = nullptr);
    ~InstantImage() override;

    void setPlaceholder(Placeholder placeholder);
    void setClipPath(const QPainterPath& path);
    // Called at once when the picture has failed already.
    void onError(ErrorHandler handler);

    const ImageRequest& provider() const { return provider_; }
    bool hasPicture() const { return !picture_.isNull(); }
    bool failed() const { return failed_; }
    // 1 when shown in full (no fade or the fade ended).
    double opacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> start();

    ImageRequest provider_;
    Placeholder placeholder_;
    QPainterPath clip_;
    ErrorHandler onError_;
    QImage picture_;
    bool failed_ = false;
    QString failure_;
    double opacity_ = 1.0;
    QVariantAnimation* fade_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt
