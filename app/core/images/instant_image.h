#pragma once
// The picture view for network pictures, in two forms over one state:
// - InstantImagePaint, the paint form, kept in a row layout of the painted list (the list paints it
//   with the row; it asks for a repaint through `setOnChanged`);
// - InstantImage, the widget form, for screens that are not lists.
//
//     // in a row kind's layout():
//     layout->picture = std::make_shared<InstantImagePaint>(AppImages::avatar(url, 40), options, clock);
//     layout->picture->setOnChanged([list, key] { if (list) list->updateRow(key); });
//     layout->picture->start(CosmeticClockScope::scrollingOf(list), lowEnd);
//     // in paint():
//     layout.picture->paint(painter, box, context.nowMs, placeholder);
//
// What callers rely on:
// - A picture already in memory shows in the first paint, with no fade and no placeholder.
// - A picture whose first frame arrives within `fadeThresholdMs` (64) of the view appearing shows at
//   once; a later one fades in over `fadeDurationMs` (180, ease-out) above the placeholder; a zero
//   duration never fades. A view released from its deferral always fades.
// - Deferral: a view of fixed width and height inside a scrolling list, on a low-end device, whose
//   picture is not in memory loads nothing and shows its placeholder until the scrolling stops.
// - A new provider keeps the previous picture until the new one's first frame, then decides the fade
//   afresh; an equal provider (same key) keeps everything.
// - Failures never throw: the error painter's drawing, else the placeholder.
// - Animated pictures (GIF, WebP) show the frame of the paint's time; `moving` holds while a fade or
//   an animation runs, so the list (or the widget's ticker) keeps painting.
// Time is monotonic ms from the injectable clock. UI thread only.

#include <QColor>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "libs/image_cache/image_pipeline.h"

namespace zt::async {
class Clock;
class Timer;
}  // namespace zt::async

namespace zt {

class BoolNotifier;

enum class ImageFit { cover, contain, fill };

struct InstantImageOptions {
    std::optional<double> width;
    std::optional<double> height;
    ImageFit fit = ImageFit::cover;
    Qt::Alignment alignment = Qt::AlignCenter;
    std::optional<QColor> color;
    QPainter::CompositionMode colorBlendMode = QPainter::CompositionMode_SourceAtop;
    qint64 fadeDurationMs = 180;
    qint64 fadeThresholdMs = 64;
};

// Draws into the box; used for the placeholder and for failures.
using ImageBoxPainter = std::function<void(QPainter&, const QRectF&)>;

class InstantImagePaint {
public:
    enum class Fade { undecided, instant, fading };

    InstantImagePaint(image_cache::ProviderPtr provider, InstantImageOptions options, async::Clock& clock);
    ~InstantImagePaint();
    InstantImagePaint(const InstantImagePaint&) = delete;
    InstantImagePaint& operator=(const InstantImagePaint&) = delete;

    // Called whenever what the view shows changed (a frame arrived, a deferral was released).
    void setOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }
    // The deferral test (once), then the load unless deferred. `scrolling` is the list's scroll flag
    // (none outside a list); `lowEnd` whether the device runs in low-end mode.
    void start(const BoolNotifier* scrolling, bool lowEnd);
    void setProvider(image_cache::ProviderPtr provider);
    const image_cache::ProviderPtr& provider() const { return provider_; }
    const InstantImageOptions& options() const { return options_; }

    void paint(QPainter& painter, const QRectF& box, qint64 nowMs, const ImageBoxPainter& placeholder = {},
               const ImageBoxPainter& error = {}) const;
    bool moving(qint64 nowMs) const;

    bool deferred() const { return deferred_; }
    bool released() const { return released_; }
    Fade fade() const { return fade_; }
    bool faded(qint64 nowMs) const;
    bool failed() const { return failed_; }
    QString error() const { return stream_ ? stream_->error() : QString(); }
    // The picture shown now (the previous one while a new provider loads), or null.
    const std::shared_ptr<const image_cache::DecodedImage>& shown() const { return shown_; }
    // The opacity of the picture at `nowMs` (1 when it shows alone).
    double opacityAt(qint64 nowMs) const;

private:
    void load();
    void onSettled();
    void settle(bool synchronous);
    void release();
    void changed();

    image_cache::ProviderPtr provider_;
    InstantImageOptions options_;
    async::Clock& clock_;
    std::function<void()> onChanged_;
    std::shared_ptr<image_cache::ImageStream> stream_;
    QMetaObject::Connection streamConnection_;
    std::shared_ptr<const image_cache::DecodedImage> shown_;
    qint64 stopwatchMs_ = 0;
    qint64 fadeStartMs_ = 0;
    qint64 animationStartMs_ = 0;
    Fade fade_ = Fade::undecided;
    bool deferralTested_ = false;
    bool deferred_ = false;
    bool released_ = false;
    bool failed_ = false;
    QPointer<const BoolNotifier> scrolling_;
    QMetaObject::Connection scrollingConnection_;
    QMetaObject::Connection destroyedConnection_;
    QObject guard_;  // the context of every connection: they end with this state
};

// The widget form: sized `width` × `height` when given (else it fills the geometry its parent
// gives it), painting an InstantImagePaint inside an optional clip path.
class InstantImage : public QWidget {
    Q_OBJECT
public:
    using ErrorHandler = std::function<void(const QString& error)>;

    // `clock` defaults to the default clock.
    explicit InstantImage(image_cache::ProviderPtr provider, InstantImageOptions options = {},
                          QWidget* parent = nullptr, async::Clock* clock = nullptr);
    InstantImage(image_cache::ProviderPtr provider, QWidget* parent);
    ~InstantImage() override;

    void setProvider(image_cache::ProviderPtr provider);
    void setPlaceholder(ImageBoxPainter placeholder);
    void setErrorPainter(ImageBoxPainter error);
    void setClipPath(const QPainterPath& path);
    // Called with the failure's text when loading fails (at once when it has failed already).
    void onError(ErrorHandler handler);
    InstantImagePaint& state() { return *state_; }
    const image_cache::ProviderPtr& provider() const { return state_->provider(); }
    bool hasPicture() const { return state_->shown() != nullptr; }
    bool failed() const { return state_->failed(); }
    // 1 when the picture shows in full (no fade, or the fade ended).
    double opacity() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // What the view shows changed (a frame arrived, a fade step, a failure).
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void begin();
    void sync();

    async::Clock& clock_;
    std::unique_ptr<InstantImagePaint> state_;
    ImageBoxPainter placeholder_;
    ImageBoxPainter error_;
    std::unique_ptr<async::Timer> ticker_;
    QPainterPath clip_;
    ErrorHandler onError_;
    bool started_ = false;
    bool errorTold_ = false;
};

// Where a picture of `imageSize` lands in `box` under `fit` and `alignment`, and which part of it.
struct FittedPicture {
    QRectF target;
    QRectF source;
};
FittedPicture fitPicture(QSizeF imageSize, const QRectF& box, ImageFit fit, Qt::Alignment alignment);

}  // namespace zt
